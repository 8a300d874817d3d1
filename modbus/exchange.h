#pragma once
// The Modbus RTU master: every exchange of the tool and the chain of steps after a reply (check,
// decode, store, log, continue a group read). It owns the request frame and the working state;
// the window (or the command-line front end) hands each action its options and gets back the
// outcome, other outputs going through ExchangeHost; the devices are reached through the link
// its owner hands it.
//
// Conversion errors (ConversionError) and requests the frame cannot carry (RequestError) end the
// action that asked for them and propagate to the caller; nothing is sent then.
#include <cstdint>
#include <span>

#include "link/link.h"
#include "modbus/block_plan.h"
#include "modbus/exchange_host.h"
#include "modbus/exchange_outcome.h"
#include "modbus/exchange_options.h"
#include "modbus/frame.h"
#include "modbus/recording_tick.h"
#include "modbus/work_state.h"
#include "regmap/register_model.h"

namespace kvb {

class ModbusMaster {
public:
    // `link` may be null (no connection); the owner keeps it alive while it is in use.
    ModbusMaster(RegisterMap& map, ExchangeHost& host, Link* link);
    ModbusMaster(const ModbusMaster&) = delete;
    ModbusMaster& operator=(const ModbusMaster&) = delete;

    // The link the next exchanges go through, or none. What was learnt of the devices on the
    // previous one is forgotten.
    void UseLink(Link* link) {
        link_ = link;
        state_.LearntBlocks.Forget();
    }
    Link* CurrentLink() const { return link_; }

    WorkState& State() { return state_; }
    const WorkState& State() const { return state_; }
    // The last request built.
    const RequestFrame& Frame() const { return frame_; }

    // The actions. Each reads the controls it needs from `options`, taken when it starts.
    // A register is read; a group is read register by register, or, with blockReads, each run of
    // registers that follow one another in as few requests as the device takes, showing the same.
    ExchangeOutcome ReadNode(RegisterNode* node, const ExchangeOptions& options);
    // Writes the node's Value when it is a writable (RW) register.
    ExchangeOutcome WriteNode(RegisterNode& node, const ExchangeOptions& options);
    ExchangeOutcome WriteCurrentNode(const ExchangeOptions& options);
    // "Reset": restart-communications diagnostics.
    ExchangeOutcome ResetCommunications(const ExchangeOptions& options);

    // One tick of a recording: every one of `registers` is read, each run of them that follow one
    // another among siblings in blocks as a group walk reads them (with blockReads), and a failed
    // read ends no other register's. One register is read, and logged, as ReadNode does it. For
    // several, the log gets one line: the time, then every value TAB-separated, a failed read's
    // empty (the debug form adds each exchange's line before it). Once the link is lost, or three
    // exchanges in a row got no reply, the tick's remaining registers fail without being asked, so
    // a device gone quiet costs a tick a few time-outs rather than one per register.
    RecordingTick ReadRecordingTick(std::span<RegisterNode* const> registers, const ExchangeOptions& options);

private:
    // Reads the register, and on through its group while a group read goes on.
    ExchangeOutcome ReadRegister(RegisterNode& node);
    // ReadRegister's steps for one register: descriptor, log record, request, exchange.
    ExchangeOutcome ReadOneRegister(RegisterNode& node);
    // The first steps of a register's read: it becomes the current descriptor, its value empty.
    void BeginRead(RegisterNode& node);
    // Sends the request frame and runs the steps after the reply.
    ExchangeOutcome Exchange();

    bool Connected() const { return link_ != nullptr && link_->Opened(); }
    // After the steps: a failed exchange keeps a late reply from passing for the next one's.
    void EndExchange(const RequestFrame& request, ExchangeOutcome outcome);

    // The group walk in blocks (block_walk.cpp). Reads as many registers from `node` on as one
    // request can carry and the device takes, and shows them as reading each alone would; the
    // walk goes on with nextInWalk_.
    struct BlockAnswer;
    // How a read from a register on ended, and how many registers it covered.
    struct BlockRead {
        ExchangeOutcome outcome = ExchangeOutcome::NothingSent;
        unsigned registers = 1;
    };
    // At most `mostRegisters` registers from `node` on.
    BlockRead ReadBlockFrom(RegisterNode& node, unsigned mostRegisters);
    ExchangeOutcome ReadAlone(RegisterNode& node, BlockLimit& limit);
    BlockAnswer ExchangeBlock(const Block& block);
    void ShowBlock(const Block& block, const BlockAnswer& answer);
    void LogRefusedBlock(const Block& block, const BlockAnswer& answer);
    unsigned WordsTheLinkHolds() const;

    // The steps after the read: `received` is everything that came, the first `echoLength` bytes
    // being the adapter's echo of the request. Only a frame that answers the request is decoded;
    // anything else is logged as a CRC error.
    ExchangeOutcome TakeReply(std::span<const std::uint8_t> received, std::size_t echoLength);

    // The steps after a reply that answers the request, in the order TakeReply runs them.
    bool DecodeReply();
    void StoreValue();
    bool NextGroupSibling();
    void MsgReplyOk();
    void MsgCrcError();
    void MsgLogStep();

    // A tick's read of the registers from `first` on (recording_tick.cpp).
    BlockRead ReadTickRun(std::span<RegisterNode* const> run);
    bool TickGivesUp() const;

    RegisterMap& map_;
    ExchangeHost& host_;
    Link* link_;
    RequestFrame frame_;
    // The last block read request.
    RequestFrame blockFrame_;
    WorkState state_;
    // The running action's options.
    ExchangeOptions options_;
    // The frame that answered the request, CRC included, while the steps after it run.
    std::span<const std::uint8_t> reply_;
    // A group walk runs as a loop in ReadRegister; a log step only names the next register, so a
    // group of any size never deepens the stack.
    RegisterNode* nextInWalk_ = nullptr;
    // A tick of several registers runs: its exchanges leave no line of their own but in the debug form.
    bool tickRunning_ = false;
    // Exchanges in a row that got no reply at all.
    unsigned silentInRow_ = 0;
};

}  // namespace kvb
