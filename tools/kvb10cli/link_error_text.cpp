/*
 * Turns a LinkError into an English sentence by handing the error and the table of sentences
 * below, one per error kind, to WordLinkError.
 */
#include "tools/kvb10cli/link_error_text.h"

#include "connect/link_error_words.h"

namespace kvb::cli {

namespace {

// LinkErrorKind::None has no entry here. The braced names {subject}, {system} and {group} stand in
// the sentences as written, and {group} occurs twice in the permission sentence.
constexpr LinkErrorSentence kSentences[] = {
    {LinkErrorKind::AddressMalformed, "bad network address \"{subject}\": expected HOST:PORT (an IPv6 address in brackets [ ])"},
    {LinkErrorKind::AddressNoHost, "bad network address \"{subject}\": no host name"},
    {LinkErrorKind::AddressNoPort, "bad network address \"{subject}\": no port number"},
    {LinkErrorKind::AddressPortOutOfRange, "bad network address \"{subject}\": port number out of range 1..65535"},
    {LinkErrorKind::NoSuchPort, "no such port ({system})"},
    {LinkErrorKind::PortBusy, "port in use by another program ({system})"},
    {LinkErrorKind::NoPermission,
     "no permission to use the port ({system}); add the user to the group {group} (sudo usermod -aG {group} $USER) "
     "and log in again"},
    {LinkErrorKind::NotATerminal, "not a serial port"},
    {LinkErrorKind::Multiplexer, "the pseudo-terminal multiplexer, not a port"},
    {LinkErrorKind::PortFailed, "cannot open the port ({system})"},
    {LinkErrorKind::BadLineSettings, "bad line settings \"{subject}\""},
    {LinkErrorKind::ConnectFailed, "no connection to {subject} ({system})"},
    {LinkErrorKind::NotConnected, "not connected"},
};

}  // namespace

std::string LinkErrorText(const LinkError& error) { return WordLinkError(error, kSentences); }

}  // namespace kvb::cli
