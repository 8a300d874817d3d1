// The built program on its own X display with a window manager, driven only by real X input as a
// person drives it: the README's first steps, reading, writing, a recording, the help, and closing
// through the window manager; finding a device with the scan dialog. Widgets are found through the
// program's test-only geometry report; a picture of the screen at each step goes to e2e/TEST/ in
// the build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/loopback_listener.h"
#include "tests/e2e/window_report.h"
#include "tests/e2e/x_display.h"
#include "tests/e2e/x_input.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

const std::string kOffset = "Konfiguracja/Przesunięcie zera";
constexpr int kNameColumn = 0;
constexpr int kValueColumn = 2;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool HasLine(const std::string& text, const std::string& wanted) {
    for (const std::string& line : LinesOf(text))
        if (line == wanted) return true;
    return false;
}

// Where the group walk whose name line starts at `start` ends: at the empty line after its last
// register (the pane's last line, or one before others); npos while it goes on.
std::size_t WalkEnd(const std::string& pane, std::size_t start) {
    const std::size_t empty = pane.find("\n\n", start);
    if (empty != std::string::npos) return empty;
    return !pane.empty() && pane.back() == '\n' ? pane.size() - 1 : std::string::npos;
}

// How often `part` occurs in `text`.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Lines of a recording: "hh:mm:ss", a tab, the value.
int RecordedLineCount(const std::string& text) {
    static const std::regex recorded(R"(\d\d:\d\d:\d\d\t\S.*)");
    int count = 0;
    for (const std::string& line : LinesOf(text)) count += std::regex_match(line, recorded) ? 1 : 0;
    return count;
}

ScreenRect RectOf(const Json* item, const char* key = "rect") {
    return item != nullptr ? ScreenRect::From(item->value(key, Json())) : ScreenRect{};
}

bool IsGreen(const QColor& c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; }

class WindowEndToEnd : public ::testing::Test {
protected:
    WindowEndToEnd() : report_(scratch_ / "report.json"), input_(scratch_.Path()) {}
    // The simulator's options besides its port name.
    explicit WindowEndToEnd(std::vector<std::string> simOptions) : WindowEndToEnd() { simOptions_ = std::move(simOptions); }

    void SetUp() override;
    void TearDown() override;

    // The next picture's file in the build tree, "NN-name.png".
    fs::path ShotPath(const std::string& name);
    fs::path Shot(const std::string& name);
    std::string LogPane() const { return report_.Text("Memo1"); }
    void PickFromList(const std::string& list, const std::string& text);
    void ExpandGroup(const std::string& path, const std::string& firstChild);
    // Turns the mouse wheel over the tree until the row's cell is on view, as a hand scrolls.
    ScreenRect RevealCell(const std::string& path, int column, const char* key = "rect");

    void PickPort();
    // The square beside "Port szer:" turns green; the picture of it is `shotName`.
    void ExpectGreenSquare(const std::string& shotName);
    void PickMap();
    // Clicks "Odczyt blokami" and waits until the window shows it `checked`.
    void SetBlockReads(bool checked);
    // Clicks the check box or toggle button and waits until it shows `checked`.
    void ClickToggle(const std::string& name, bool checked);
    // Types into "Okres:" and leaves it.
    void TypePeriod(const std::string& milliseconds);
    // Names `file` in the save dialog open now, with Enter.
    void SaveThroughDialog(const fs::path& file);
    // The first-run window holds the whole right-hand column: nothing is cut at its edge.
    void ExpectRightColumnInside();
    void ReadSig();
    void WriteOffset();
    // Clicks the row at `path`; the record button takes the node named `name`.
    void PickToRecord(const std::string& path, const std::string& name);
    void RecordSig();
    // The group's walk in blocks, then with "Odczyt blokami" unchecked: the same lines and values.
    void ReadGroupBothWays();
    void ScanAndConnect();
    // Double-clicks the group's name and waits for its walk's lines; they and the values it left.
    std::pair<std::string, std::vector<std::string>> ReadGroup(const std::string& group, const std::vector<std::string>& registers);
    void OpenHelp();
    void CloseThroughWindowManager();

    TempDir scratch_;
    fs::path programDir_ = scratch_ / "program";
    fs::path programPath_;
    fs::path settingsFile_;
    fs::path logFile_;
    fs::path shots_ = KVB_E2E_SHOT_DIR;
    std::string portName_ = "e2e" + std::to_string(getpid());
    std::vector<std::string> simOptions_;
    WindowReport report_;
    XInput input_;
    int shotCount_ = 0;
    // Ended in reverse order: the program, the simulator, then the display.
    std::unique_ptr<XDisplay> display_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<ChildProcess> program_;
};

void WindowEndToEnd::SetUp() {
    // Settings and log go beside a private copy of the program; nothing touches the user's own.
    EnsurePrivateRuntimeDir();
    fs::create_directories(scratch_ / "home");
    setenv("HOME", (scratch_ / "home").c_str(), 1);
    for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) unsetenv(xdg);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("KVB10CFG_GEOMETRY_REPORT", (scratch_ / "report.json").c_str(), 1);
    // KVB_E2E_INSTALLED_PROGRAM runs an installed copy in place (the package's install test): it
    // lists the shared maps itself and keeps its files in the XDG folders under HOME.
    if (const char* installed = std::getenv("KVB_E2E_INSTALLED_PROGRAM")) {
        programPath_ = installed;
        settingsFile_ = scratch_ / "home/.config/kvb10cfg/kvb10cfg.INI";
        logFile_ = scratch_ / "home/.local/state/kvb10cfg/kvb10cfg.log";
    } else {
        fs::create_directories(programDir_);
        programPath_ = programDir_ / "kvb10cfg";
        fs::copy_file(fs::path(KVB_BIN_DIR) / "kvb10cfg", programPath_);
        for (const char* map : {"demo", "simple"})
            fs::copy_file(SampleMapPath(map), programDir_ / (std::string(map) + ".dat"));
        settingsFile_ = programDir_ / "kvb10cfg.INI";
        logFile_ = programDir_ / "kvb10cfg.log";
    }
    // A folder per test: the tests may run side by side.
    shots_ /= ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(shots_);
    fs::create_directories(shots_);

    display_ = std::make_unique<XDisplay>(scratch_.Path());
    std::vector<std::string> simOptions = simOptions_;
    simOptions.insert(simOptions.end(), {"--name", portName_});
    sim_ = std::make_unique<SimProcess>(SampleMapPath("demo"), simOptions);
    // libxkbcommon-x11 copies names out of X replies with strndup from buffers that have no NUL,
    // which strndup allows; the strict string checks of the test runs make the sanitizer look for a
    // NUL past the buffer and stop the program at start. Only that interceptor is left out.
    // The toolkit's libraries keep no frame pointers: the slow unwinder follows an allocation's
    // stack through them to the function tests/lsan.supp names (on X the program opens a D-Bus
    // connection, which the window tests on the offscreen platform never do).
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(sanitizer != nullptr ? sanitizer : "") + ":intercept_strndup=0:fast_unwind_on_malloc=0").c_str(),
           1);
    program_ = std::make_unique<ChildProcess>(std::vector<std::string>{programPath_.string()},
                                              scratch_ / "kvb10cfg.out");
    // The first start under the sanitizers is slow on a busy machine.
    ASSERT_TRUE(WaitUntil(
        report_, [](const WindowReport& r) { return r.Widget("Form1") != nullptr && r.Widget("Form1")->value("active", false); },
        40s))
        << "the main window did not appear and get the focus";
    Shot("start");
    ExpectRightColumnInside();
}

void WindowEndToEnd::ExpectRightColumnInside() {
    const ScreenRect window = RectOf(report_.Widget("Form1"));
    for (const char* name : {"shConnect", "btScan", "ComCBox", "cbxBlocks", "GroupBox1", "GroupBox2", "Serial"}) {
        const ScreenRect control = RectOf(report_.Widget(name), "whole");
        EXPECT_FALSE(control.Empty()) << name << " is not shown";
        EXPECT_TRUE(control.Inside(window)) << name << " at " << control.x << "," << control.y << " " << control.w
                                            << "x" << control.h << " reaches past the window " << window.x << ","
                                            << window.y << " " << window.w << "x" << window.h;
    }
}

void WindowEndToEnd::TearDown() {
    if (HasFailure()) {
        std::cerr << "--- kvb10cfg output:\n" << ReadWholeFile(scratch_ / "kvb10cfg.out") << "--- log pane:\n"
                  << LogPane() << "\n";
    }
}

fs::path WindowEndToEnd::ShotPath(const std::string& name) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", ++shotCount_);
    return shots_ / (number + name + ".png");
}

fs::path WindowEndToEnd::Shot(const std::string& name) {
    const fs::path file = ShotPath(name);
    input_.Screenshot(file);
    return file;
}

// Opens the list with its button, moves onto the entry and clicks it, as a hand does.
void WindowEndToEnd::PickFromList(const std::string& list, const std::string& text) {
    const ScreenRect button = RectOf(report_.Widget(list), "arrow");
    ASSERT_FALSE(button.Empty()) << list << ": its button is not on the screen";
    input_.Click(button.CentreX(), button.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) { return r.Entry(list, text) != nullptr; }))
        << list << ": the pop-up did not open with the entry \"" << text << "\"";
    const ScreenRect entry = RectOf(report_.Entry(list, text));
    input_.MoveTo(entry.CentreX(), entry.CentreY());
    // The pop-up marks the entry under the pointer: the toolkit got the motion.
    ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) {
        const Json* e = r.Entry(list, text);
        return e != nullptr && e->value("current", false);
    })) << list << ": the pop-up did not follow the pointer to \"" << text << "\"";
    Shot(list + "-popup");
    input_.Click(entry.CentreX(), entry.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) { return !r.AnyEntryOf(list); }, 10s))
        << list << ": the pop-up stayed open after the click";
    EXPECT_TRUE(WaitUntil(report_, [&](const WindowReport& r) { return r.Text(list) == text; }, 3s))
        << list << ": picking \"" << text << "\" left the field at \"" << report_.Text(list) << "\"";
}

ScreenRect WindowEndToEnd::RevealCell(const std::string& path, int column, const char* key) {
    constexpr int kWheelSteps = 12;
    const auto shown = [&](const WindowReport& r) {
        const Json* cell = r.Cell(path, column);
        return cell != nullptr && cell->value("whole", false);
    };
    const ScreenRect tree = RectOf(report_.Widget("VT"));
    // Down first, then all the way up: rows off the view are not in the report.
    for (const int button : {5, 4}) {
        for (int step = 0; step < (button == 5 ? kWheelSteps : 2 * kWheelSteps); ++step) {
            if (WaitUntil(report_, shown, 300ms)) return RectOf(report_.Cell(path, column), key);
            input_.Click(tree.CentreX(), tree.CentreY(), button);
        }
    }
    return {};
}

// A click on the group's expand mark.
void WindowEndToEnd::ExpandGroup(const std::string& path, const std::string& firstChild) {
    const ScreenRect mark = RevealCell(path, kNameColumn, "branch");
    ASSERT_FALSE(mark.Empty()) << path << ": no expand mark on the screen";
    input_.Click(mark.CentreX(), mark.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) { return r.Cell(path + "/" + firstChild, 0) != nullptr; }))
        << path << " did not open";
}

void WindowEndToEnd::PickPort() {
    ASSERT_NO_FATAL_FAILURE(PickFromList("ComCBox", portName_));
    ExpectGreenSquare("port");
}

void WindowEndToEnd::ExpectGreenSquare(const std::string& shotName) {
    const ScreenRect square = RectOf(report_.Widget("shConnect"));
    ASSERT_FALSE(square.Empty());
    // The square is painted a moment after the pick; the last picture taken stays.
    QColor seen;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const fs::path shot = ShotPath(shotName);
    do {
        input_.Screenshot(shot);
        seen = PixelAt(shot, square.CentreX(), square.CentreY());
    } while (!IsGreen(seen) && std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(IsGreen(seen)) << "the square beside \"Port szer:\" shows " << seen.name().toStdString() << " in "
                               << shot;
}

void WindowEndToEnd::PickMap() {
    ASSERT_NO_FATAL_FAILURE(PickFromList("cbxDevice", "demo.dat"));
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) { return r.Cell("Pomiary", kNameColumn) != nullptr; }))
        << "the register tree did not appear";
    Shot("map");
}

void WindowEndToEnd::ReadSig() {
    ASSERT_NO_FATAL_FAILURE(ExpandGroup("Pomiary", "SIG"));
    const ScreenRect name = RevealCell("Pomiary/SIG", kNameColumn);
    ASSERT_FALSE(name.Empty()) << "SIG is not on the screen";
    input_.DoubleClick(name.CentreX(), name.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* value = r.Cell("Pomiary/SIG", kValueColumn);
        return value != nullptr && HasLine(r.Text("Memo1"), "SIG\t" + value->value("text", ""));
    })) << "no line \"SIG<TAB>value\" in the log pane";
    EXPECT_EQ("SIG", report_.Text("eNode"));
    Shot("read");
}

void WindowEndToEnd::WriteOffset() {
    ASSERT_NO_FATAL_FAILURE(ExpandGroup("Konfiguracja", "Wzmocnienie"));
    const ScreenRect value = RevealCell(kOffset, kValueColumn);
    ASSERT_FALSE(value.Empty()) << kOffset << ": its value is not on the screen";
    input_.DoubleClick(value.CentreX(), value.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        return r.Focus().value("class", "").find("LineEdit") != std::string::npos && r.Focus().value("name", "").empty();
    })) << "double-clicking the value did not open an editor";
    input_.Key("ctrl+a");
    input_.Type("7");
    Shot("editing");
    input_.Key("Return");
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        return HasLine(r.Text("Memo1"), "Przesunięcie zera:\t7");
    })) << "no written line \"Przesunięcie zera:<TAB>7\" in the log pane";
    EXPECT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* cell = r.Cell(kOffset, kValueColumn);
        return cell != nullptr && cell->value("text", "") == "7";
    }, 3s)) << "the tree does not show the written value";
    Shot("written");
}

void WindowEndToEnd::PickToRecord(const std::string& path, const std::string& name) {
    const ScreenRect row = RevealCell(path, kNameColumn);
    ASSERT_FALSE(row.Empty()) << path << " is not on the screen";
    input_.Click(row.CentreX(), row.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) {
        const Json* button = r.Widget("spbRec");
        return r.Text("eNode") == name && button != nullptr && button->value("enabled", false);
    })) << "clicking " << path << " did not make it the node to record";
}

void WindowEndToEnd::RecordSig() {
    ASSERT_NO_FATAL_FAILURE(PickToRecord("Pomiary/SIG", "SIG"));

    ASSERT_NO_FATAL_FAILURE(TypePeriod("200"));
    ASSERT_NO_FATAL_FAILURE(ClickToggle("spbRec", true));
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(started + 1s);
    Shot("recording");
    std::this_thread::sleep_until(started + 2s);
    ASSERT_NO_FATAL_FAILURE(ClickToggle("spbRec", false));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const std::string pane = LogPane();
    EXPECT_TRUE(HasLine(pane, "Czas\tSIG(16)")) << pane;
    // One read at the start, then one every 200 ms; a busy machine may lose some ticks.
    const int lines = RecordedLineCount(pane);
    EXPECT_GE(lines, 5) << pane;
    EXPECT_LE(lines, static_cast<int>(seconds / 0.2) + 2) << pane;
    Shot("recorded");
}

std::pair<std::string, std::vector<std::string>> WindowEndToEnd::ReadGroup(const std::string& group,
                                                                          const std::vector<std::string>& registers) {
    const std::string header = group + ":\n";
    const std::size_t walksBefore = CountOf(LogPane(), header);
    const ScreenRect name = RevealCell(group, kNameColumn);
    EXPECT_FALSE(name.Empty()) << group << " is not on the screen";
    input_.DoubleClick(name.CentreX(), name.CentreY());
    EXPECT_TRUE(WaitUntil(report_, [&](const WindowReport& r) {
        const std::string pane = r.Text("Memo1");
        return CountOf(pane, header) > walksBefore && WalkEnd(pane, pane.rfind(header)) != std::string::npos;
    })) << "the walk of " << group << " did not end in the log pane:\n" << LogPane();
    const std::string pane = LogPane();
    const std::size_t start = pane.rfind(header);
    std::vector<std::string> values;
    for (const std::string& reg : registers) {
        const Json* cell = report_.Cell(group + "/" + reg, kValueColumn);
        values.push_back(cell != nullptr ? cell->value("text", "") : "(no cell)");
    }
    return {pane.substr(start, WalkEnd(pane, start) - start), values};
}

void WindowEndToEnd::ReadGroupBothWays() {
    const std::vector<std::string> registers{"Wzmocnienie", "Przesunięcie zera", "Tryb pracy", "Filtr",
                                             "Wyjście analogowe", "Nazwa punktu"};
    const auto inBlocks = ReadGroup("Konfiguracja", registers);
    Shot("group-in-blocks");
    ASSERT_NO_FATAL_FAILURE(SetBlockReads(false));
    const auto oneByOne = ReadGroup("Konfiguracja", registers);
    EXPECT_EQ(inBlocks, oneByOne);
    EXPECT_TRUE(HasLine(inBlocks.first, "Przesunięcie zera\t7")) << inBlocks.first;
    // Checked again, as the settings file then keeps it.
    ASSERT_NO_FATAL_FAILURE(SetBlockReads(true));
}

void WindowEndToEnd::SetBlockReads(bool checked) { ClickToggle("cbxBlocks", checked); }

void WindowEndToEnd::ClickToggle(const std::string& name, bool checked) {
    const ScreenRect box = RectOf(report_.Widget(name));
    ASSERT_FALSE(box.Empty()) << name << " is not on the screen";
    // A check box takes the click on its mark, a button anywhere.
    input_.Click(name.starts_with("cb") ? box.x + 8 : box.CentreX(), box.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) {
        const Json* b = r.Widget(name);
        return b != nullptr && b->value("checked", !checked) == checked;
    })) << name << " did not turn " << (checked ? "on" : "off");
}

void WindowEndToEnd::TypePeriod(const std::string& milliseconds) {
    const ScreenRect period = RectOf(report_.Widget("ePeriod"));
    ASSERT_FALSE(period.Empty()) << "\"Okres:\" is not on the screen";
    input_.Click(period.CentreX(), period.CentreY());
    input_.Key("ctrl+a");
    input_.Type(milliseconds);
    input_.Key("Tab");
    ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) {
        const Json* field = r.Widget("ePeriod");
        return field != nullptr && !field->value("focus", true) && field->value("text", "") == milliseconds;
    })) << "\"Okres:\" does not hold " << milliseconds << " after leaving it";
}

void WindowEndToEnd::SaveThroughDialog(const fs::path& file) {
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* name = r.Widget("fileNameEdit");
        return name != nullptr && name->value("focus", false);
    })) << "no save dialog with its file name field";
    Shot("save-dialog");
    input_.Key("ctrl+a");
    input_.Type(file.string());
    input_.Key("Return");
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) { return r.Widget("fileNameEdit") == nullptr; }))
        << "the save dialog did not close";
}

void WindowEndToEnd::OpenHelp() {
    input_.Key("F1");
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* help = r.Widget("Form2");
        return help != nullptr && help->value("active", false);
    })) << "F1 did not show the help window";
    Shot("help");
    const ScreenRect frame = RectOf(report_.Widget("Form2"), "frame");
    const ScreenRect screen = report_.Screen();
    EXPECT_TRUE(frame.Inside(screen)) << "the help window " << frame.x << "," << frame.y << " " << frame.w << "x"
                                      << frame.h << " is not wholly on the screen " << screen.w << "x" << screen.h;
    // Escape closes it; the window manager gives the main window the focus back.
    input_.Key("Escape");
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* main = r.Widget("Form1");
        return r.Widget("Form2") == nullptr && main != nullptr && main->value("active", false);
    })) << "the help window did not close, or the main window did not get the focus back";
}

void WindowEndToEnd::CloseThroughWindowManager() {
    input_.Key("alt+F4");
    const std::optional<int> exitCode = program_->WaitForExit(30s);
    Shot("closed");
    ASSERT_TRUE(exitCode.has_value()) << "the program did not end when its window was closed";
    EXPECT_EQ(0, *exitCode);

    const std::string settings = ReadWholeFile(settingsFile_);
    for (const char* section : {"[Form]", "[Rejestracja]", "[Data]"}) EXPECT_TRUE(HasLine(settings, section)) << settings;
    for (const char* key : {"Top=", "Left=", "Height=", "Width=", "Split="}) {
        EXPECT_TRUE(std::regex_search(settings, std::regex(std::string("(^|\n)") + key + "-?\\d+")))
            << key << " missing in\n" << settings;
    }
    EXPECT_TRUE(HasLine(settings, "Interval=200")) << settings;
    EXPECT_TRUE(HasLine(settings, "Slave=1")) << settings;
    EXPECT_TRUE(HasLine(settings, "Blocks=1")) << settings;

    const std::string log = ReadWholeFile(logFile_);
    EXPECT_TRUE(HasLine(log, "Czas\tSIG(16)")) << log;
    EXPECT_GE(RecordedLineCount(log), 5) << log;
}

// A device at 38400 baud, even parity, addresses 5 and 17, found through the scan dialog: two rates
// and one parity ticked, addresses 4 to 6 typed, Start; its row double-clicked sets the window's
// line and address and connects; a register then reads at those settings.
void WindowEndToEnd::ScanAndConnect() {
    const std::string scanPort = portName_ + "s";
    const SimProcess device(SampleMapPath("demo"), {"--name", scanPort, "--baud", "38400", "--slave", "5,17"});
    const ScreenRect search = RectOf(report_.Widget("btScan"));
    ASSERT_FALSE(search.Empty()) << "\"Szukaj\" is not on the screen";
    input_.Click(search.CentreX(), search.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* dialog = r.Widget("ScanForm");
        return dialog != nullptr && dialog->value("active", false);
    })) << "\"Szukaj\" did not open the scan dialog";

    const ScreenRect port = RectOf(report_.Widget("cbxScanPort"));
    input_.Click(port.x + 20, port.CentreY());
    input_.Key("ctrl+a");
    input_.Type(scanPort);
    for (const char* box : {"cbRate9600", "cbRate57600", "cbRate115200", "cbParity_none", "cbParity_odd"}) {
        const ScreenRect rect = RectOf(report_.Widget(box));
        ASSERT_FALSE(rect.Empty()) << box << " is not on the screen";
        input_.Click(rect.x + 8, rect.CentreY());
        ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) {
            const Json* b = r.Widget(box);
            return b != nullptr && !b->value("checked", true);
        })) << box << " did not get unchecked";
    }
    for (const auto& [spin, value] : {std::pair{"seLastAddress", "6"}, std::pair{"seFirstAddress", "4"}}) {
        const ScreenRect rect = RectOf(report_.Widget(spin));
        input_.Click(rect.x + 10, rect.CentreY());
        input_.Key("ctrl+a");
        input_.Type(value);
    }
    EXPECT_TRUE(WaitUntil(report_, [&](const WindowReport& r) { return r.Text("cbxScanPort") == scanPort; }, 3s));
    Shot("scan-dialog");

    const ScreenRect start = RectOf(report_.Widget("btStart"));
    input_.Click(start.CentreX(), start.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        return r.Text("lbScanStatus").rfind("Znaleziono 1 urządzenie", 0) == 0;
    }, 30s)) << "the scan did not end with one device: " << report_.Text("lbScanStatus");
    const Json* address = report_.Cell("38400", 2);
    ASSERT_NE(address, nullptr) << "no result row at 38400";
    EXPECT_EQ(address->value("text", ""), "5");
    Shot("scan-found");

    const ScreenRect row = RectOf(report_.Cell("38400", 3));
    input_.DoubleClick(row.CentreX(), row.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [&](const WindowReport& r) {
        return r.Widget("ScanForm") == nullptr && r.Text("eSlave") == "5" && r.Text("cbxBaud") == "38400" &&
               r.Text("cbxParity") == "even" && r.Text("ComCBox") == scanPort;
    })) << "the double-click did not set the window's port, line and address";
    ASSERT_NO_FATAL_FAILURE(ExpectGreenSquare("scan-connected"));
    ASSERT_NO_FATAL_FAILURE(ReadSig());
}

TEST_F(WindowEndToEnd, ScanFindsTheDeviceAndADoubleClickConnectsToItByRealInput) {
    ASSERT_NO_FATAL_FAILURE(PickMap());
    ASSERT_NO_FATAL_FAILURE(ScanAndConnect());
    input_.Key("alt+F4");
    const std::optional<int> exitCode = program_->WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << "the program did not end when its window was closed";
    EXPECT_EQ(0, *exitCode);
}

TEST_F(WindowEndToEnd, FirstStepsEditRecordHelpAndCloseByRealInput) {
    ASSERT_NO_FATAL_FAILURE(PickPort());
    ASSERT_NO_FATAL_FAILURE(PickMap());
    ASSERT_NO_FATAL_FAILURE(ReadSig());
    ASSERT_NO_FATAL_FAILURE(WriteOffset());
    ASSERT_NO_FATAL_FAILURE(ReadGroupBothWays());
    ASSERT_NO_FATAL_FAILURE(RecordSig());
    ASSERT_NO_FATAL_FAILURE(OpenHelp());
    ASSERT_NO_FATAL_FAILURE(CloseThroughWindowManager());
}

// The line colours of the trend's first registers, as the program paints them.
const QColor kLineColours[] = {QColor(0, 64, 128), QColor(200, 30, 30), QColor(0, 140, 60), QColor(230, 130, 0),
                               QColor(120, 40, 160)};

// The trend view's plot, inside its axes and legend: its margins as the program lays them out.
QRect PlotOf(const ScreenRect& view) { return QRect(view.x + 64, view.y + 24, view.w - 76, view.h - 50); }

// Which of the line colours show in `area` of `picture` as a line: along at least a third of its width.
std::vector<int> LinesShown(const fs::path& picture, const QRect& area) {
    std::vector<int> shown;
    for (int reg = 0; reg < static_cast<int>(std::size(kLineColours)); ++reg)
        if (PixelsOfColour(picture, area, kLineColours[reg]) >= area.width() / 3) shown.push_back(reg);
    return shown;
}

// "Pomiary" recorded by real input with a CSV file and the trend window: the group clicked, "CSV"
// ticked, ">" pressed and the file named in the save dialog; stopped after a while, the trend
// saved as a picture from its window. The CSV file holds a row per tick line of the log pane with
// the simulator's values; the screen and the saved picture show the lines.
TEST_F(WindowEndToEnd, RecordAGroupWithItsCsvFileAndTrendByRealInput) {
    ASSERT_NO_FATAL_FAILURE(PickPort());
    ASSERT_NO_FATAL_FAILURE(PickMap());
    ASSERT_NO_FATAL_FAILURE(ExpandGroup("Pomiary", "SIG"));
    ASSERT_NO_FATAL_FAILURE(PickToRecord("Pomiary", "Pomiary"));
    ASSERT_NO_FATAL_FAILURE(TypePeriod("200"));
    ASSERT_NO_FATAL_FAILURE(ClickToggle("cbCsv", true));

    const fs::path csv = scratch_ / "pomiary.csv";
    const ScreenRect record = RectOf(report_.Widget("spbRec"));
    input_.Click(record.CentreX(), record.CentreY());
    ASSERT_NO_FATAL_FAILURE(SaveThroughDialog(csv));
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* trend = r.Widget("TrendWindow");
        const Json* main = r.Widget("Form1");
        return trend != nullptr && trend->value("title", "") == "Wykres – Pomiary" && main != nullptr &&
               main->value("active", false);
    })) << "the trend window did not come up beside an active main window";
    std::this_thread::sleep_for(2500ms);
    Shot("group-recording");
    input_.Click(record.CentreX(), record.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* b = r.Widget("spbRec");
        return b != nullptr && !b->value("checked", true);
    })) << "\">\" did not come up";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(report_.Refresh());

    const ScreenRect view = RectOf(report_.Widget("TrendView"));
    ASSERT_FALSE(view.Empty()) << "the trend view is not on the screen";
    const fs::path screen = Shot("group-recorded");
    // Temperature and count stand apart; SIG, the measured value and the status share the bottom.
    const std::vector<int> onScreen = LinesShown(screen, PlotOf(view));
    for (const int reg : {2, 3}) EXPECT_NE(std::find(onScreen.begin(), onScreen.end(), reg), onScreen.end()) << reg;
    EXPECT_GE(onScreen.size(), 3U) << "a line of the bottom three shows";

    const fs::path png = scratch_ / "wykres.png";
    const ScreenRect savePng = RectOf(report_.Widget("btSavePng"));
    ASSERT_FALSE(savePng.Empty()) << "\"Zapisz PNG…\" is not on the screen";
    input_.Click(savePng.CentreX(), savePng.CentreY());
    ASSERT_NO_FATAL_FAILURE(SaveThroughDialog(png));
    ASSERT_TRUE(fs::exists(png)) << "no picture saved";
    EXPECT_EQ(LinesShown(png, PlotOf({0, 0, view.w, view.h})), onScreen) << "the picture is the view";

    // A row per tick line, each with the simulator's values.
    const std::string pane = LogPane();
    EXPECT_TRUE(HasLine(pane, "Czas\tSIG(16)\tWartość mierzona(18)\tTemperatura [0,1 °C](20)\tLicznik pomiarów(21)\t"
                              "Status(22)"))
        << pane;
    const int ticks = RecordedLineCount(pane);
    EXPECT_GE(ticks, 8) << pane;
    const std::vector<std::string> rows = LinesOf(ReadWholeFile(csv));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(ticks) + 1) << ReadWholeFile(csv);
    EXPECT_EQ(rows[0], "Czas,Czas od startu [s],SIG (16),Wartość mierzona (18),\"Temperatura [0,1 °C] (20)\","
                       "Licznik pomiarów (21),Status (22)");
    static const std::regex row(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3},\d+\.\d{3},(\d+(?:\.\d+)?),12\.57,231,1523,0)");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(rows[i], match, row)) << rows[i];
        EXPECT_NEAR(std::stod(match[1]), 4.02, 0.5) << rows[i];
    }

    // The trend window closes alone; the main window then closes the program.
    input_.Key("alt+F4");
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        const Json* main = r.Widget("Form1");
        return r.Widget("TrendWindow") == nullptr && main != nullptr && main->value("active", false);
    })) << "the trend window did not close, or the main window did not get the focus back";
    input_.Key("alt+F4");
    const std::optional<int> exitCode = program_->WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << "the program did not end when its window was closed";
    EXPECT_EQ(0, *exitCode);
    EXPECT_TRUE(HasLine(ReadWholeFile(settingsFile_), "Csv=1"));
}

// A device that takes half a second to answer, reached over Modbus TCP.
class SlowDeviceEndToEnd : public WindowEndToEnd {
protected:
    SlowDeviceEndToEnd() : SlowDeviceEndToEnd(FreeLoopbackPort()) {}

    const std::uint16_t port_;

private:
    explicit SlowDeviceEndToEnd(std::uint16_t port)
        : WindowEndToEnd({"--turnaround", "500", "--tcp", "127.0.0.1:" + std::to_string(port)}), port_(port) {}
};

// While a slow group read runs, the window keeps painting: the first values show before the last
// register is read, the status bar counts, and Esc ends the walk before its next request.
TEST_F(SlowDeviceEndToEnd, ASlowGroupReadRepaintsWhileItRunsAndEscStopsIt) {
    const ScreenRect field = RectOf(report_.Widget("ComCBox"));
    ASSERT_FALSE(field.Empty());
    input_.Click(field.x + field.w / 3, field.CentreY());
    input_.Key("ctrl+a");
    input_.Type("tcp://127.0.0.1:" + std::to_string(port_));
    input_.Key("Return");
    ASSERT_NO_FATAL_FAILURE(PickMap());
    // A request per register, so that the walk shows its values one by one and Esc has a next
    // request to come before.
    ASSERT_NO_FATAL_FAILURE(SetBlockReads(false));

    const ScreenRect group = RevealCell("Pomiary", kNameColumn);
    ASSERT_FALSE(group.Empty()) << "Pomiary is not on the screen";
    input_.DoubleClick(group.CentreX(), group.CentreY());
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        return r.Text("Memo1").find("SIG\t") != std::string::npos;
    }, 10s)) << "the first value did not show";
    EXPECT_EQ(LogPane().find("Status\t"), std::string::npos) << "the last register is not read yet";
    EXPECT_NE(report_.Text("StatusBar").find("/ 5"), std::string::npos) << report_.Text("StatusBar");
    Shot("slow-group-read");

    input_.Key("Escape");
    ASSERT_TRUE(WaitUntil(report_, [](const WindowReport& r) {
        return r.Text("StatusBar").find("Odczyt przerwany") != std::string::npos;
    }, 10s)) << "Esc did not end the walk: " << report_.Text("StatusBar");
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(report_.Refresh());
    EXPECT_EQ(LogPane().find("Status\t"), std::string::npos) << LogPane();
    Shot("slow-group-stopped");
    input_.Key("alt+F4");
    ASSERT_TRUE(program_->WaitForExit(30s).has_value());
}

}  // namespace
}  // namespace kvb::test
