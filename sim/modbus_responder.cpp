/*
 * Answers whole requests for the simulated device under one mutex, so the serial and network
 * threads take turns. Function 8 goes to Diagnostics and every other function to RegisterAccess.
 * RegisterAccess checks block size, counts, injected failures and the map before libmodbus's
 * modbus_reply builds the reply from the store's mapping. That reply is written into a pipe and
 * read straight back. A broadcast is carried out in full, so its writes take effect, and only its
 * reply is thrown away.
 */
#include "sim/modbus_responder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>

#include "modbus/frame.h"
#include "modbus/function_codes.h"
#include "sim/function_codes.h"
#include "sim/register_range.h"

namespace kvb::sim {
namespace {

// The reply is the slave address, the function with its high bit set, the exception code, then the
// CRC low byte first: slave 1, function 3, code 2 gives 01 83 02 and two CRC bytes.
std::vector<std::uint8_t> ExceptionReply(const std::vector<std::uint8_t>& request, std::uint8_t code) {
    std::vector<std::uint8_t> reply{request[0], static_cast<std::uint8_t>(request[1] | 0x80), code};
    const std::uint16_t crc = CrcModbus(reply.data(), static_cast<std::uint16_t>(reply.size()));
    reply.push_back(static_cast<std::uint8_t>(crc));
    reply.push_back(static_cast<std::uint8_t>(crc >> 8));
    return reply;
}

[[noreturn]] void ThrowSystemError(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

ModbusResponder::ModbusResponder(RegisterStore& store, const std::set<std::uint8_t>& slaves, const FaultPlan& faults)
    : store_(store), slaves_(slaves), faults_(faults) {
    // The pipe is non-blocking, so a read from an empty pipe fails at once and yields an empty
    // reply instead of hanging.
    if (pipe2(replyPipe_, O_CLOEXEC | O_NONBLOCK) != 0) ThrowSystemError("pipe2");
    // The device name is never opened: the context only formats replies.
    context_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (context_ == nullptr) {
        close(replyPipe_[0]);
        close(replyPipe_[1]);
        ThrowSystemError("modbus_new_rtu");
    }
    modbus_set_socket(context_, replyPipe_[1]);
}

ModbusResponder::~ModbusResponder() {
    modbus_set_socket(context_, -1);
    modbus_free(context_);
    close(replyPipe_[0]);
    close(replyPipe_[1]);
}

bool ModbusResponder::Addressed(const std::vector<std::uint8_t>& request) const {
    return slaves_.contains(request[0]) || request[0] == MODBUS_BROADCAST_ADDRESS;
}

std::vector<std::uint8_t> ModbusResponder::Answer(const std::vector<std::uint8_t>& request) {
    const std::lock_guard lock(answering_);
    // One lock covers the store, the libmodbus context and the pipe, which every caller shares.
    std::vector<std::uint8_t> reply = request[1] == kFunctionDiagnostics ? Diagnostics(request) : RegisterAccess(request);
    if (request[0] == MODBUS_BROADCAST_ADDRESS) reply.clear();
    return reply;
}

std::vector<std::uint8_t> ModbusResponder::Diagnostics(const std::vector<std::uint8_t>& request) const {
    // The sub-function is the word after the function code; the echoed request keeps its own valid
    // CRC.
    const std::uint16_t subFunction = WordAt(request, 2);
    // Both sub-functions answer with the request itself; a restart has nothing else to reset here.
    if (subFunction == kReturnQueryData || subFunction == kRestartCommunications) return request;
    return ExceptionReply(request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
}

std::vector<std::uint8_t> ModbusResponder::RegisterAccess(const std::vector<std::uint8_t>& request) {
    const std::uint8_t function = request[1];
    const RegisterRange range = RangeOf(request);
    const auto [first, count] = range;
    // A small device refuses a long request before it looks at anything else.
    if (faults_.maxBlock != 0 && count > faults_.maxBlock) {
        if (faults_.blockRefusal == 0) return {};
        return ExceptionReply(request, faults_.blockRefusal);
    }
    // libmodbus 3.1.6 answers a bad count only after sleeping its response time-out (500 ms), to
    // flush a line it does not have here: checked here instead.
    if (function == MODBUS_FC_READ_HOLDING_REGISTERS) {
        if (count < 1 || count > MODBUS_MAX_READ_REGISTERS)
            return ExceptionReply(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
    } else if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
        // Byte 6 is the request's byte count, which must be twice the register count: writing 2
        // registers needs 4.
        if (count < 1 || count > MODBUS_MAX_WRITE_REGISTERS || request[6] != 2 * count)
            return ExceptionReply(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
    }
    const std::set<std::uint16_t>& failing = faults_.failingAddresses;
    // This is checked before the map, so an injected failing address answers 04 even where the map
    // holds nothing.
    if (FirstIn(failing, range) != failing.end()) return ExceptionReply(request, MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
    if (!store_.Holds(first, count)) return ExceptionReply(request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);

    // The store hears of a read before modbus_reply copies the mapping into the reply, and of a
    // write only after modbus_reply has stored the new values.
    if (function == MODBUS_FC_READ_HOLDING_REGISTERS) store_.PrepareRead(first, count);
    std::vector<std::uint8_t> reply = ReplyFromLibrary(request);
    if (function != MODBUS_FC_READ_HOLDING_REGISTERS) store_.NoteWrite(first, count);
    return reply;
}

std::vector<std::uint8_t> ModbusResponder::ReplyFromLibrary(const std::vector<std::uint8_t>& request) {
    if (modbus_reply(context_, request.data(), static_cast<int>(request.size()), store_.Mapping()) <= 0) return {};
    std::vector<std::uint8_t> reply(MODBUS_RTU_MAX_ADU_LENGTH);
    const ssize_t got = read(replyPipe_[0], reply.data(), reply.size());
    // A failed read leaves the reply empty, the same as no answer.
    reply.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return reply;
}

}  // namespace kvb::sim
