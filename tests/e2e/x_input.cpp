/*
 * Drives the X display by running xdotool or ImageMagick's import as separate commands. Every
 * action goes through Run, which throws with the tool's output on a non-zero exit. The pixel
 * helpers load the picture file afresh on each call.
 */
#include "tests/e2e/x_input.h"

#include <QImage>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace kvb::test {

void XInput::Run(const std::vector<std::string>& argv) const {
    const CommandResult result = RunCommand(argv, scratchDir_ / "input.out");
    // The message carries the tool's name and whatever it printed, so a failing step explains
    // itself.
    if (result.status != 0) throw std::runtime_error(argv[0] + " failed: " + result.output);
}

void XInput::MoveTo(int x, int y) const {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

void XInput::Click(int x, int y, int button) const {
    MoveTo(x, y);
    Run({"xdotool", "click", std::to_string(button)});
}

void XInput::DoubleClick(int x, int y) const {
    MoveTo(x, y);
    // Well within the toolkit's double-click interval (400 ms), even on a slow machine.
    Run({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
}

// 50 ms between keystrokes gives the application time to handle each one.
void XInput::Key(const std::string& keys) const { Run({"xdotool", "key", "--delay", "50", keys}); }

void XInput::Type(const std::string& text) const { Run({"xdotool", "type", "--delay", "50", text}); }

void XInput::Screenshot(const std::filesystem::path& file) const {
    Run({"import", "-window", "root", file.string()});
}

QColor PixelAt(const std::filesystem::path& picture, int x, int y) {
    const QImage image(QString::fromStdString(picture.string()));
    // A file that cannot be read gives a null image, for which valid() is false, so both failure
    // cases return an invalid colour.
    return image.valid(x, y) ? image.pixelColor(x, y) : QColor();
}

int PixelsOfColour(const std::filesystem::path& picture, const QRect& area, const QColor& colour) {
    const QImage image(QString::fromStdString(picture.string()));
    // Clipping to the image keeps the loops in range; an unreadable file has an empty rect, so the
    // count is 0. QRect's bottom() and right() are inclusive, hence <=: a 10x10 area over a 4x4
    // image checks 16 pixels.
    const QRect inside = area.intersected(image.rect());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    return count;
}

}  // namespace kvb::test
