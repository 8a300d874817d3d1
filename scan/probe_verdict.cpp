/*
 * Sorts the bytes received after a probe into silence, value, exception or noise: empty input is
 * silence, bytes in which AnsweringLength finds no answer are noise, and a matched frame is judged
 * by its function byte's exception bit and then its exception code.
 */
#include "scan/probe_verdict.h"

#include "modbus/function_codes.h"
#include "modbus/reply_match.h"

namespace kvb {
namespace {

constexpr std::uint8_t kGatewayPathUnavailable = 0x0A;
constexpr std::uint8_t kGatewayTargetFailed = 0x0B;

}  // namespace

ProbeVerdict JudgeProbe(const RequestFrame& probe, std::span<const std::uint8_t> reply) {
    ProbeVerdict verdict;
    if (reply.empty()) return verdict;
    const std::size_t length = AnsweringLength(probe, reply);
    if (length == 0) {
        verdict.answer = ProbeAnswer::Noise;
        return verdict;
    }
    verdict.frame = reply.first(length);
    if ((reply[1] & kExceptionBit) == 0) {
        verdict.answer = ProbeAnswer::Value;
        return verdict;
    }
    verdict.exceptionCode = reply[2];
    // Codes 0A and 0B still leave frame and exceptionCode set, but the answer becomes Silence, so
    // Device() is false for them.
    const bool gatewayAlone = reply[2] == kGatewayPathUnavailable || reply[2] == kGatewayTargetFailed;
    verdict.answer = gatewayAlone ? ProbeAnswer::Silence : ProbeAnswer::Exception;
    return verdict;
}

}  // namespace kvb
