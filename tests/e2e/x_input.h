#pragma once
// Real X input for a test, sent through the XTEST extension by xdotool as a hand's would be, and
// pictures of the whole screen. Each call throws std::runtime_error when its tool fails.
#include <QColor>
#include <QRect>
#include <filesystem>
#include <string>

namespace kvb::test {

class XInput {
public:
    explicit XInput(std::filesystem::path scratchDir) : scratchDir_(std::move(scratchDir)) {}

    void MoveTo(int x, int y) const;
    // The pointer moves there first, as a hand's does before it clicks.
    void Click(int x, int y, int button = 1) const;
    void DoubleClick(int x, int y) const;
    // Key names as X knows them, with modifiers: "F1", "ctrl+a", "alt+F4", "Return".
    void Key(const std::string& keys) const;
    void Type(const std::string& text) const;

    // The whole screen as a PNG file.
    void Screenshot(const std::filesystem::path& file) const;

private:
    void Run(const std::vector<std::string>& argv) const;

    std::filesystem::path scratchDir_;
};

// The colour of one pixel of a picture (invalid when the file cannot be read or has no such pixel).
QColor PixelAt(const std::filesystem::path& picture, int x, int y);
// How many pixels of the picture's `area` have exactly `colour`.
int PixelsOfColour(const std::filesystem::path& picture, const QRect& area, const QColor& colour);

}  // namespace kvb::test
