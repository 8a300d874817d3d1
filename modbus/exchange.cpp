#include "modbus/exchange.h"

#include <algorithm>
#include <span>

#include "modbus/cleared_on_exit.h"
#include "modbus/function_codes.h"
#include "modbus/link_exchange.h"
#include "modbus/log_lines.h"
#include "modbus/reply_decoder.h"
#include "modbus/reply_match.h"
#include "modbus/request_builders.h"
#include "regmap/number_text.h"

namespace kvb {

namespace {

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Ends a begun batch update of the tree even when a step throws.
class TreeUpdate {
public:
    explicit TreeUpdate(ExchangeHost& host) : host_(host) { host_.BeginTreeUpdate(); }
    ~TreeUpdate() { host_.EndTreeUpdate(); }
    TreeUpdate(const TreeUpdate&) = delete;
    TreeUpdate& operator=(const TreeUpdate&) = delete;

private:
    ExchangeHost& host_;
};

}  // namespace

ModbusMaster::ModbusMaster(RegisterMap& map, ExchangeHost& host, Link* link) : map_(map), host_(host), link_(link) {}

ExchangeOutcome ModbusMaster::ReadNode(RegisterNode* node, const ExchangeOptions& options) {
    if (node == nullptr) return ExchangeOutcome::NothingSent;
    // A slave text that does not convert ends the action before anything changes.
    frame_.Bytes[0] = SlaveAddressOf(options.slaveText);
    options_ = options;
    if (NodeAccess(node) != kAccessGroup) {
        state_.CurNode = node;
        return ReadRegister(*node);
    }
    if (options_.log) host_.AppendLogLine(node->descriptor.Name + u":");
    state_.CurNode = RegisterMap::FirstChild(*node);
    if (state_.CurNode == nullptr) return ExchangeOutcome::NothingSent;
    state_.GroupRead = true;
    return ReadRegister(*state_.CurNode);
}

ExchangeOutcome ModbusMaster::ReadRegister(RegisterNode& node) {
    // However the walk ends, by its last register, a failure or an exception, nothing of it stays
    // pending: a broken walk would otherwise hold every later click and read of the tree.
    const ClearedOnExit walkEnd(state_.GroupRead);
    ExchangeOutcome outcome = ExchangeOutcome::NothingSent;
    for (RegisterNode* next = &node; next != nullptr;) {
        if (next != &node && host_.StopRequested()) break;
        nextInWalk_ = nullptr;
        outcome = state_.GroupRead && options_.blockReads ? ReadBlockFrom(*next, kAnyRegisterCount).outcome
                                                          : ReadOneRegister(*next);
        next = nextInWalk_;
    }
    return outcome;
}

void ModbusMaster::BeginRead(RegisterNode& node) {
    state_.CurDesc = &node.descriptor;
    // Empty until a reply fills it; it stays empty when the read fails.
    state_.CurDesc->Value.clear();
    host_.ReadStarting(node);
}

ExchangeOutcome ModbusMaster::ReadOneRegister(RegisterNode& node) {
    BeginRead(node);
    state_.Log.Separator.clear();
    state_.Log.RegName = node.descriptor.Name;
    state_.Log.RegAddress = node.descriptor.Address;
    BuildReadRequest(frame_, node, options_.slaveText);
    return Exchange();
}

ExchangeOutcome ModbusMaster::WriteNode(RegisterNode& node, const ExchangeOptions& options) {
    const RegisterDescriptor& desc = node.descriptor;
    if (AccessCodeOf(desc.Access) != kAccessRW) return ExchangeOutcome::NothingSent;
    options_ = options;
    frame_.TypeCode = static_cast<std::uint8_t>(DataTypeCodeOf(desc.DataType));
    if (ParseIntegerText(desc.Count) == 1 && options_.singleRegisterWrite) {
        BuildSingleWrite(frame_, node, options_.slaveText);
    } else {
        BuildMultipleWrite(frame_, node, options_.slaveText);
    }
    state_.WrittenText = desc.Value;
    state_.Log.Separator = u":";
    state_.Log.RegAddress = desc.Address;
    state_.Log.RegName = desc.Name;
    state_.Log.RegValue = desc.Value;
    return Exchange();
}

ExchangeOutcome ModbusMaster::WriteCurrentNode(const ExchangeOptions& options) {
    return state_.CurNode != nullptr ? WriteNode(*state_.CurNode, options) : ExchangeOutcome::NothingSent;
}

ExchangeOutcome ModbusMaster::ResetCommunications(const ExchangeOptions& options) {
    options_ = options;
    state_.DiagSubFunction = u"$0001";
    state_.DiagData = u"$FF00";
    // Slave address 0 (broadcast) would get no answer: nothing is sent and nothing is shown.
    if (!BuildDiagnostics(frame_, options_.slaveText, state_.DiagSubFunction, state_.DiagData))
        return ExchangeOutcome::NothingSent;
    return Exchange();
}

ExchangeOutcome ModbusMaster::Exchange() {
    if (!Connected()) return ExchangeOutcome::NotConnected;
    state_.Log.TxHex = Widen(HexText(frame_.Bytes, frame_.FrameLength));
    const LinkReceipt receipt = SendAndReceive(*link_, frame_);
    const ExchangeOutcome outcome = TakeReply(receipt.received, receipt.echoLength);
    EndExchange(frame_, outcome);
    return outcome;
}

void ModbusMaster::EndExchange(const RequestFrame& request, ExchangeOutcome outcome) {
    // A reply still on its way must not pass for the next request's.
    silentInRow_ = outcome == ExchangeOutcome::NoReply ? silentInRow_ + 1 : 0;
    if (outcome != ExchangeOutcome::Ok && outcome != ExchangeOutcome::ExceptionReply)
        link_->AfterFailedExchange(ExpectedReplyLength(request));
}

ExchangeOutcome ModbusMaster::TakeReply(std::span<const std::uint8_t> received, std::size_t echoLength) {
    const std::span<const std::uint8_t> reply = received.subspan(std::min(echoLength, received.size()));
    // Nothing, or the adapter's echo alone: the device did not answer.
    if (reply.empty()) return ExchangeOutcome::NoReply;
    state_.Log.StatusText.clear();
    // The echo is shown too, so a user can see that the adapter echoes.
    state_.Log.RxHex = Widen(HexText(received.data(), static_cast<std::uint16_t>(received.size())));
    if (const std::size_t length = AnsweringLength(frame_, reply); length > 0) {
        reply_ = reply.first(length);
        MsgReplyOk();
        reply_ = {};
        return state_.Rslt.Ok == 1 ? ExchangeOutcome::Ok : ExchangeOutcome::ExceptionReply;
    }
    MsgCrcError();
    return CheckCrc(reply.data(), static_cast<std::uint16_t>(reply.size())) ? ExchangeOutcome::WrongReply
                                                                          : ExchangeOutcome::CrcError;
}

bool ModbusMaster::DecodeReply() {
    if (reply_[1] & kExceptionBit) {
        state_.Rslt.ErrorText = u"błąd !";
        state_.Rslt.Ok = 0;
        return false;
    }
    state_.Rslt.Ok = 1;
    state_.Rslt.ResultText.clear();
    // What was asked decides, not the function code the reply claims.
    switch (frame_.Bytes[1]) {
        case kFunctionReadHoldingRegisters:
            // The data only: a byte count is never trusted past the frame, nor the CRC taken for data.
            state_.Rslt.ResultText = DecodeReadReply(frame_.TypeCode, reply_.first(reply_.size() - 2));
            StoreValue();
            break;
        case kFunctionWriteSingleRegister:
        case kFunctionWriteMultipleRegisters:
            state_.Rslt.ResultText = state_.WrittenText;
            break;
        default:
            break;
    }
    return true;
}

void ModbusMaster::StoreValue() {
    TreeUpdate update(host_);
    RegisterDescriptor* desc = state_.CurDesc;
    if (desc == nullptr) return;
    desc->Value = state_.Rslt.ResultText;
    host_.SetValueText(desc->Value);
    RegisterNode* node = state_.CurNode;
    if (desc->DataType == u"HEX" && node != nullptr && RegisterMap::FirstChild(*node) != nullptr) {
        SyncOptionChecks(map_, *node, ParseIntegerText(state_.Rslt.ResultText));
    }
    if (node != nullptr) host_.RegisterChanged(*node);
}

bool ModbusMaster::NextGroupSibling() {
    RegisterNode* sibling = state_.CurNode ? map_.NextSibling(*state_.CurNode) : nullptr;
    state_.CurNode = sibling;
    return sibling != nullptr;
}

void ModbusMaster::MsgReplyOk() {
    if (DecodeReply()) {
        state_.Log.RegValue = state_.Rslt.ResultText;
        host_.RestartHighlightTimer();
    }
    MsgLogStep();
}

void ModbusMaster::MsgCrcError() {
    state_.Rslt.Ok = 0;
    state_.Log.StatusText = u"crc_error";
    MsgLogStep();
}

void ModbusMaster::MsgLogStep() {
    const std::u16string line = ComposeExchangeLine(state_, host_, options_, LocalTimeNow());
    if (!tickRunning_ || options_.debug) host_.AppendLogLine(line);
    if (frame_.Bytes[1] != kFunctionReadHoldingRegisters || !state_.GroupRead || state_.Rslt.Ok != 1) return;
    const bool more = NextGroupSibling();
    state_.GroupRead = more;
    if (more) {
        nextInWalk_ = state_.CurNode;
    } else if (options_.log) {
        host_.AppendLogLine(u"");
    }
}

}  // namespace kvb
