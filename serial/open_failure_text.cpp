/*
 * Turns the error number of a failed port call into Polish text for the user, with the system's
 * own strerror words appended in brackets. Each group of related numbers (missing device, busy, no
 * permission) shares one text, and any other number gets a general one. Permission failures also
 * name the group that owns the device node.
 */
#include "serial/open_failure_text.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kvb {

const char* const kNotATerminalText = "to nie jest port szeregowy";
const char* const kMultiplexerText = "to multiplekser pseudoterminali, nie port";

namespace {

// Reads the node's group through stat and getgrgid. When stat fails, the group has no entry, or
// the group id is 0, the text falls back to dialout, so it never tells the user to join root.
std::string GroupOf(const std::string& devicePath) {
    struct stat info {};
    if (stat(devicePath.c_str(), &info) == 0)
        if (const group* owner = getgrgid(info.st_gid); owner != nullptr && info.st_gid != 0) return owner->gr_name;
    return "dialout";
}

}  // namespace

std::string PortErrorText(int error, const std::string& devicePath) {
    const std::string system = std::string(" (") + std::strerror(error) + ")";
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return "nie ma takiego portu" + system;
        case EBUSY:
        case EWOULDBLOCK:
            return "port zajęty przez inny program" + system;
        case EACCES:
        case EPERM: {
            const std::string group = GroupOf(devicePath);
            return "brak uprawnień do portu" + system + "; dodaj użytkownika do grupy " + group +
                   " (sudo usermod -aG " + group + " $USER) i zaloguj się ponownie";
        }
        default:
            return "nie można otworzyć portu" + system;
    }
}

std::string ModeRefusedText(const std::string& mode) { return "nieprawidłowe ustawienia linii \"" + mode + '"'; }

}  // namespace kvb
