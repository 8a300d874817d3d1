/*
 * Answers lookups against the last report that parsed. Find scans one top-level array for the
 * first item a predicate accepts and returns a pointer into data_. Such pointers stay valid only
 * until the next successful Refresh.
 */
#include "tests/e2e/window_report.h"

#include <thread>

#include "tests/support/program_run.h"

namespace kvb::test {

ScreenRect ScreenRect::From(const nlohmann::json& rect) {
    // Anything but a four-element array yields the all-zero rect, which Empty reports as empty.
    if (!rect.is_array() || rect.size() != 4) return {};
    return {rect[0].get<int>(), rect[1].get<int>(), rect[2].get<int>(), rect[3].get<int>()};
}

bool ScreenRect::Inside(const ScreenRect& outer) const {
    // Edges may touch: {10,10,5,5} is inside {0,0,15,15}, since 10+5 is not past 15.
    return x >= outer.x && y >= outer.y && x + w <= outer.x + outer.w && y + h <= outer.y + outer.h;
}

bool WindowReport::Refresh() {
    // The program replaces the file by rename, so a read sees one whole report.
    const std::string text = ReadWholeFile(path_);
    // Parsed without exceptions: text that is not a JSON object leaves the previous report in
    // data_ and returns false.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return false;
    data_ = std::move(parsed);
    return true;
}

const nlohmann::json* WindowReport::Find(const char* kind,
                                         const std::function<bool(const nlohmann::json&)>& match) const {
    const auto list = data_.find(kind);
    if (list == data_.end()) return nullptr;
    // The first match wins, so duplicate names return the earliest item.
    for (const nlohmann::json& item : *list)
        if (match(item)) return &item;
    return nullptr;
}

const nlohmann::json* WindowReport::Widget(const std::string& name) const {
    return Find("widgets", [&](const nlohmann::json& w) { return w.value("name", "") == name; });
}

const nlohmann::json* WindowReport::Cell(const std::string& path, int column) const {
    return Find("rows", [&](const nlohmann::json& r) {
        // A row without a column gets -1, so it never matches a column of 0 or above.
        return r.value("path", "") == path && r.value("column", -1) == column;
    });
}

const nlohmann::json* WindowReport::Entry(const std::string& list, const std::string& text) const {
    return Find("entries", [&](const nlohmann::json& e) {
        return e.value("list", "") == list && e.value("text", "") == text;
    });
}

bool WindowReport::AnyEntryOf(const std::string& list) const {
    return Find("entries", [&](const nlohmann::json& e) { return e.value("list", "") == list; }) != nullptr;
}

std::string WindowReport::Text(const std::string& name) const {
    const nlohmann::json* widget = Widget(name);
    return widget != nullptr ? widget->value("text", "") : "";
}

ScreenRect WindowReport::Screen() const { return ScreenRect::From(data_.value("screen", nlohmann::json())); }

const nlohmann::json& WindowReport::Focus() const {
    // A static empty object, so the returned reference stays valid when the report has no focus.
    static const nlohmann::json none = nlohmann::json::object();
    const auto focus = data_.find("focus");
    return focus != data_.end() ? *focus : none;
}

bool WaitUntil(WindowReport& report, const std::function<bool(const WindowReport&)>& condition,
               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // A failed read skips the condition and retries after 50 ms. The deadline is checked after
        // each attempt, so even a zero timeout reads once.
        if (report.Refresh() && condition(report)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace kvb::test
