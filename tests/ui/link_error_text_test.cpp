// Why a link did not open, in the window's words: the red square's tooltip.
#include "ui/link_error_text.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

// Each case pairs a LinkError of kind, subject and system reason with the exact tooltip expected,
// and a failure prints the kind's number so the failing row can be found.
TEST(LinkErrorText, EachKindInTheWindowsWords) {
    // A device node of the group tty stands for a port of that group.
    const group* tty = getgrnam("tty");
    // The tty group must exist on this machine, because the first permission case needs a port
    // file owned by that group.
    ASSERT_NE(tty, nullptr);
    TempDir dir;
    dir.WriteFile("ttyUSB0", "");
    const std::string device = (dir / "ttyUSB0").string();
    // The temporary file gets group tty, and the assert stops the test if chown fails, since
    // otherwise the tty hint below could not be expected.
    ASSERT_EQ(chown(device.c_str(), 0, tty->gr_gid), 0);
    // The two NoPermission rows differ only in path: the tty-owned file expects the tty group in
    // the advice, and a path that does not exist expects dialout.
    const struct {
        LinkError error;
        QString text;
    } cases[] = {
        {{LinkErrorKind::None, {}, {}}, ""},
        {{LinkErrorKind::AddressMalformed, "tcp://::1", {}},
         "nieprawidłowy adres sieciowy \"tcp://::1\": oczekiwano HOST:PORT (adres IPv6 w nawiasach [ ])"},
        {{LinkErrorKind::AddressNoHost, "tcp://", {}}, "nieprawidłowy adres sieciowy \"tcp://\": brak nazwy hosta"},
        {{LinkErrorKind::AddressNoPort, "rtu+tcp://h", {}}, "nieprawidłowy adres sieciowy \"rtu+tcp://h\": brak numeru portu"},
        {{LinkErrorKind::AddressPortOutOfRange, "tcp://h:0", {}},
         "nieprawidłowy adres sieciowy \"tcp://h:0\": numer portu poza zakresem 1..65535"},
        {{LinkErrorKind::NoSuchPort, "/dev/x", "No such file or directory"}, "nie ma takiego portu (No such file or directory)"},
        {{LinkErrorKind::PortBusy, device, "Device or resource busy"},
         "port zajęty przez inny program (Device or resource busy)"},
        {{LinkErrorKind::NoPermission, device, "Permission denied"},
         "brak uprawnień do portu (Permission denied); dodaj użytkownika do grupy tty (sudo usermod -aG tty $USER) i "
         "zaloguj się ponownie"},
        {{LinkErrorKind::NoPermission, "/dev/kvb-no-such-port", "Permission denied"},
         "brak uprawnień do portu (Permission denied); dodaj użytkownika do grupy dialout (sudo usermod -aG dialout "
         "$USER) i zaloguj się ponownie"},
        {{LinkErrorKind::NotATerminal, "/dev/null", {}}, "to nie jest port szeregowy"},
        {{LinkErrorKind::Multiplexer, "/dev/ptmx", {}}, "to multiplekser pseudoterminali, nie port"},
        {{LinkErrorKind::PortFailed, device, "Input/output error"}, "nie można otworzyć portu (Input/output error)"},
        {{LinkErrorKind::BadLineSettings, "fast,e,8,1", {}}, "nieprawidłowe ustawienia linii \"fast,e,8,1\""},
        {{LinkErrorKind::ConnectFailed, "127.0.0.1:1502", "Connection refused"},
         "brak połączenia z 127.0.0.1:1502 (Connection refused)"},
        {{LinkErrorKind::NotConnected, {}, {}}, "brak połączenia"},
    };
    // The kind is printed as a number because the enum has no printer of its own here.
    for (const auto& c : cases) EXPECT_EQ(LinkErrorText(c.error), c.text) << static_cast<int>(c.error.kind);
}

TEST(LinkErrorText, EveryKindButNoneHasWords) {
    // Walking the integers from 1 up to NotConnected relies on the kinds being numbered without
    // gaps, with None as 0 and NotConnected last, so a kind added after NotConnected would escape
    // this check.
    for (int kind = 1; kind <= static_cast<int>(LinkErrorKind::NotConnected); ++kind)
        EXPECT_FALSE(LinkErrorText({static_cast<LinkErrorKind>(kind), "x", "y"}).isEmpty()) << kind;
}

}  // namespace
}  // namespace kvb::test
