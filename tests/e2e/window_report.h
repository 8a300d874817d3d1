#pragma once
// Reads the report the program writes in its test-only mode (KVB10CFG_GEOMETRY_REPORT): where its
// controls, tree rows, list entries and menu actions are on the screen, and what they show.
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kvb::test {

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;

    static ScreenRect From(const nlohmann::json& rect);
    bool Empty() const { return w <= 0 || h <= 0; }
    int CentreX() const { return x + w / 2; }
    int CentreY() const { return y + h / 2; }
    bool Inside(const ScreenRect& outer) const;
};

class WindowReport {
public:
    explicit WindowReport(std::filesystem::path path) : path_(std::move(path)) {}

    // Reads the latest report; false while there is none or it cannot be parsed.
    bool Refresh();

    // The named widget shown now, a tree row's cell by name path ("Pomiary/SIG") and column, an
    // entry of an open list's pop-up, an action of an open menu; null when not shown.
    const nlohmann::json* Widget(const std::string& name) const;
    const nlohmann::json* Cell(const std::string& path, int column) const;
    const nlohmann::json* Entry(const std::string& list, const std::string& text) const;
    bool AnyEntryOf(const std::string& list) const;
    // The text a widget shows ("" when it is not shown).
    std::string Text(const std::string& name) const;
    ScreenRect Screen() const;
    const nlohmann::json& Focus() const;

private:
    const nlohmann::json* Find(const char* kind, const std::function<bool(const nlohmann::json&)>& match) const;

    std::filesystem::path path_;
    nlohmann::json data_ = nlohmann::json::object();
};

// Re-reads the report every 50 ms until `condition` holds or `timeout` passes; says which.
bool WaitUntil(WindowReport& report, const std::function<bool(const WindowReport&)>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace kvb::test
