#pragma once
// How one action of the engine ended.
namespace kvb {

// How an action ended: its exchange's outcome, or for a group read that of the last register
// read (the walk stops at the first that fails). NothingSent: the action had nothing to send (no
// register, an empty group, a register that is not writable, a reset of slave 0 whose broadcast
// would get no answer). WrongReply: a frame whose CRC checks but that does not answer the request
// (another slave, function, byte count or echoed field); it is logged as a CRC error is.
enum class ExchangeOutcome { NothingSent, NotConnected, NoReply, CrcError, WrongReply, ExceptionReply, Ok };

}  // namespace kvb
