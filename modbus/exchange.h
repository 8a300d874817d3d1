#pragma once
// The Modbus RTU master: every exchange of the tool and the chain of steps after a reply (check,
// decode, store, log, continue a group read). It owns the request frame and the working state;
// the window (or the command-line front end) is reached only through ExchangeHost, and the
// devices through the link its owner hands it.
//
// Conversion errors (ConversionError) and requests the frame cannot carry (RequestError) end the
// action that asked for them and propagate to the caller; nothing is sent then.
#include <cstdint>
#include <functional>
#include <span>

#include "link/link.h"
#include "modbus/exchange_host.h"
#include "modbus/frame.h"
#include "modbus/work_state.h"
#include "regmap/register_model.h"

namespace kvb {

// How the last exchange ended, for callers that report it (the command-line front end).
// WrongReply: a frame whose CRC checks but that does not answer the request (another slave,
// function, byte count or echoed field); it is logged as a CRC error is.
enum class ExchangeOutcome { NotConnected, NoReply, CrcError, WrongReply, ExceptionReply, Ok };

class ModbusMaster {
public:
    // `link` may be null (no connection); the owner keeps it alive while it is in use.
    ModbusMaster(RegisterMap& map, ExchangeHost& host, Link* link);
    ModbusMaster(const ModbusMaster&) = delete;
    ModbusMaster& operator=(const ModbusMaster&) = delete;

    // The link the next exchanges go through, or none.
    void UseLink(Link* link) { link_ = link; }
    Link* CurrentLink() const { return link_; }

    WorkState& State() { return state_; }
    const WorkState& State() const { return state_; }
    RequestFrame& Frame() { return frame_; }
    const RequestFrame& Frame() const { return frame_; }

    // Called once at the end of every exchange that was attempted (sent or refused for want of
    // a connection), whatever its origin: a group walk makes one call per register.
    void SetOutcomeObserver(std::function<void(ExchangeOutcome)> observer) { observer_ = std::move(observer); }

    // A register is read; a group is read register by register (none: nothing happens).
    void ReadNode(RegisterNode* node);
    void ReadRegister(RegisterNode& node);
    // Writes the node's Value when it is a writable (RW) register; otherwise nothing happens.
    void WriteNode(RegisterNode& node);
    void WriteCurrentNode();
    // "Reset": restart-communications diagnostics.
    void btResetClick();
    void SendDiagnostics();
    // Sends the request frame and runs the steps after the reply.
    void Exchange();

    // The steps after the read: `received` is everything that came, the first `echoLength` bytes
    // being the adapter's echo of the request. Only a frame that answers the request is decoded;
    // anything else is logged as a CRC error. Sends nothing and does not report the outcome.
    ExchangeOutcome TakeReply(std::span<const std::uint8_t> received, std::size_t echoLength);

    // The steps after a reply that answers the request, in the order TakeReply runs them.
    bool DecodeReply();
    void StoreValue();
    bool NextGroupSibling();
    void MsgReplyOk();
    void MsgCrcError();
    void MsgLogStep();

private:
    // ReadRegister's steps before the walk goes on: descriptor, log record, request, exchange.
    void ReadOneRegister(RegisterNode& node);
    void Report(ExchangeOutcome outcome);

    RegisterMap& map_;
    ExchangeHost& host_;
    Link* link_;
    RequestFrame frame_;
    WorkState state_;
    std::function<void(ExchangeOutcome)> observer_;
    // The frame that answered the request, CRC included, while the steps after it run.
    std::span<const std::uint8_t> reply_;

    // A group walk runs as a loop in the outermost ReadRegister; a log step inside it only
    // names the next register, so a group of any size never deepens the stack.
    bool walking_ = false;
    RegisterNode* nextInWalk_ = nullptr;
};

}  // namespace kvb
