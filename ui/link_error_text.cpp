/*
 * Turns a LinkError into the window's Polish message. A table pairs each error kind with a
 * sentence whose {subject}, {system} and {group} marks stand for the error's details. The whole
 * table goes to WordLinkError, and its std::string result becomes the QString the window shows.
 */
#include "ui/link_error_text.h"

#include "connect/link_error_words.h"

namespace kvb {

namespace {

// Each listed kind has one sentence, and LinkErrorKind::None has no row. NoPermission names
// {group} twice: once in the advice and once in the usermod command.
constexpr LinkErrorSentence kSentences[] = {
    {LinkErrorKind::AddressMalformed, "nieprawidłowy adres sieciowy \"{subject}\": oczekiwano HOST:PORT (adres IPv6 w nawiasach [ ])"},
    {LinkErrorKind::AddressNoHost, "nieprawidłowy adres sieciowy \"{subject}\": brak nazwy hosta"},
    {LinkErrorKind::AddressNoPort, "nieprawidłowy adres sieciowy \"{subject}\": brak numeru portu"},
    {LinkErrorKind::AddressPortOutOfRange, "nieprawidłowy adres sieciowy \"{subject}\": numer portu poza zakresem 1..65535"},
    {LinkErrorKind::NoSuchPort, "nie ma takiego portu ({system})"},
    {LinkErrorKind::PortBusy, "port zajęty przez inny program ({system})"},
    {LinkErrorKind::NoPermission,
     "brak uprawnień do portu ({system}); dodaj użytkownika do grupy {group} (sudo usermod -aG {group} $USER) "
     "i zaloguj się ponownie"},
    {LinkErrorKind::NotATerminal, "to nie jest port szeregowy"},
    {LinkErrorKind::Multiplexer, "to multiplekser pseudoterminali, nie port"},
    {LinkErrorKind::PortFailed, "nie można otworzyć portu ({system})"},
    {LinkErrorKind::BadLineSettings, "nieprawidłowe ustawienia linii \"{subject}\""},
    {LinkErrorKind::ConnectFailed, "brak połączenia z {subject} ({system})"},
    {LinkErrorKind::NotConnected, "brak połączenia"},
};

}  // namespace

// QString::fromStdString reads the bytes as UTF-8, which the Polish letters in these sentences
// need.
QString LinkErrorText(const LinkError& error) { return QString::fromStdString(WordLinkError(error, kSentences)); }

}  // namespace kvb
