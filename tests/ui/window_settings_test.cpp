// The settings file against damage: only the window's own keys are read and written back, so a
// damaged file heals at the next close, and only a write that failed is reported.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

#include <random>

#include "tests/support/program_run.h"
#include "tests/ui/ui_fixture.h"
#include "ui/window_settings.h"

namespace kvb::test {
namespace {

// Turns a filesystem path into the QString the settings functions take.
QString PathOf(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

TEST(WindowSettingsFile, EachKeyIsReadFromItsOwnLine) {
    struct Case {
        const char* label;
        const char* text;
        int top;
        QString interval;
        QString slave;
    };
    // Keys missing from a case read as the defaults: Top 100, Interval "1000" and Slave "1";
    // section and key names match in any case, blanks around them and around values are dropped,
    // and CR LF line ends are accepted.
    const Case cases[] = {
        {"plain", "[Form]\nTop=120\n[Rejestracja]\nInterval=250\n[Data]\nSlave=7\n", 120, "250", "7"},
        {"names in any case, blanks around", "[ form ]\r\n  TOP = 130 \r\n[DATA]\r\nslave=\t8\r\n", 130, "1000", "8"},
        {"the first of two counts", "[Form]\nTop=140\nTop=5\n", 140, "1000", "1"},
        {"enclosing quotes go", "[Data]\nSlave=\"3,5\"\n[Rejestracja]\nInterval=\"\"\n", 100, "", "3,5"},
        // Once the rest of the file became the period's text, 32 KB of it.
        {"an unclosed quote spoils its own line only",
         "[Rejestracja]\nInterval=\"250\n[Form]\nTop=150\n[Data]\nSlave=9\n", 150, "\"250", "9"},
        {"a key outside its section", "[Data]\nTop=160\nInterval=5\n", 100, "1000", "1"},
        {"no section at all", "Top=170\nSlave=4\n", 100, "1000", "1"},
        {"a broken section line", "[Form\nTop=180\n", 100, "1000", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        dir.WriteFile("s.INI", c.text);
        // Each case gets a directory of its own, so nothing carries over from one file to the
        // next.
        const WindowSettings s = ReadWindowSettings(PathOf(dir / "s.INI"));
        EXPECT_EQ(s.Top, c.top);
        EXPECT_EQ(s.Interval, c.interval);
        EXPECT_EQ(s.Slave, c.slave);
    }
}

TEST(WindowSettingsFile, WritesItsKeysAndNothingElse) {
    TempDir dir;
    // Neither the foreign section nor the 40000-character line appears in the result: the write
    // puts back only the window's own keys.
    dir.WriteFile("s.INI", "[Form]\nTop=1\n[Obce]\nKlucz=wartość\n" + std::string(40000, 'x') + "\n");
    WindowSettings s;
    s.Top = 12;
    // Line breaks inside a value become blanks, so the text cannot open a section or a key of its
    // own: "25\n[Form]\nTop=999" is written as "25 [Form] Top=999", and CR LF in the device name
    // gives two blanks.
    s.Interval = "25\n[Form]\nTop=999";  // a line break cannot start a line of its own
    s.Slave = "3,5";
    s.Timeout = 150;
    s.Blocks = false;
    s.Csv = true;
    s.Port = "tcp://[::1]:1502";
    s.Device = "Przetwornik\r\n[Data]";
    // An empty optional means the write succeeded; otherwise it carries the error text.
    EXPECT_EQ(WriteWindowSettings(PathOf(dir / "s.INI"), s), std::nullopt);
    // Fields left unset are written as their defaults, including Left 100, Height 340, Width 800,
    // Split 240, Baud 19200 and Parity even; booleans are written as 0 or 1, and each section is
    // followed by an empty line.
    EXPECT_EQ(ReadWholeFile(dir / "s.INI"),
              "[Form]\nTop=12\nLeft=100\nHeight=340\nWidth=800\nSplit=240\n\n[Rejestracja]\nInterval=25 [Form] Top=999\nCsv=1\n\n"
              "[Data]\nSlave=3,5\nTimeout=150\nBlocks=0\n\n[Connection]\nPort=tcp://[::1]:1502\nBaud=19200\nParity=even\n"
              "Device=Przetwornik  [Data]\n");
    const WindowSettings read = ReadWindowSettings(PathOf(dir / "s.INI"));
    EXPECT_EQ(read.Top, 12);
    EXPECT_FALSE(read.Blocks);
    EXPECT_TRUE(read.Csv);
    EXPECT_EQ(read.Port, "tcp://[::1]:1502");
    EXPECT_EQ(read.Baud, "19200");
    EXPECT_EQ(read.Parity, "even");
    EXPECT_EQ(read.Device, "Przetwornik  [Data]");
}

// Block reads stay on unless the file says 0.
TEST(WindowSettingsFile, BlockReadsAreOnUnlessTurnedOff) {
    // Only an integer 0 under [Data] turns block reads off; an absent key, the text "nie", or the
    // key placed in [Form] all leave them on.
    const std::pair<const char*, bool> cases[] = {
        {"", true}, {"[Data]\nBlocks=0\n", false}, {"[Data]\nBlocks=1\n", true}, {"[Data]\nblocks = 0\n", false},
        {"[Data]\nBlocks=nie\n", true}, {"[Form]\nBlocks=0\n", true},
    };
    for (const auto& [text, blocks] : cases) {
        SCOPED_TRACE(text);
        TempDir dir;
        dir.WriteFile("s.INI", text);
        EXPECT_EQ(ReadWindowSettings(PathOf(dir / "s.INI")).Blocks, blocks);
    }
}

// Root may write anywhere, so a child process running as the user nobody tries.
TEST(WindowSettingsFile, AFileThatCannotBeWrittenIsReportedAndKept) {
    TempDir dir;
    dir.WriteFile("s.INI", "[Form]\nTop=1\n");
    // 0755 keeps the directory writable only by the test's own user, so the child running as
    // another user cannot create the file.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const QString path = PathOf(dir / "s.INI");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const auto error = WriteWindowSettings(path, WindowSettings{});
        // The child reports through its exit status whether the write failed with a "Cannot create
        // file" message naming the path.
        _exit(error && error->startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The failed write leaves the old file exactly as it was.
    EXPECT_EQ(ReadWholeFile(dir / "s.INI"), "[Form]\nTop=1\n");
}

using WindowSettingsTest = WindowTest;

// Once the window said "Cannot create file" although it had rewritten the file well.
TEST_F(WindowSettingsTest, AFileOfRandomBytesIsRewrittenWithoutComplaint) {
    // The fixed seed makes the noise the same on every run.
    std::mt19937 random(11);
    std::string noise(4096, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    dir.WriteFile("kvb10cfg.INI", noise);

    OpenWindow();
    Find<QLineEdit>("ePeriod").setText("250");
    CloseWindow();
    EXPECT_TRUE(presenter.errors.isEmpty()) << presenter.errors.join(u'|').toStdString();

    const QStringList lines = QString::fromStdString(ReadWholeFile(dir / "kvb10cfg.INI")).split(u'\n', Qt::SkipEmptyParts);
    QStringList keys;
    // The text before the first '=' of each line, so section headers come out whole and the list
    // shows the order of sections and keys written.
    for (const QString& line : lines) keys << line.section(u'=', 0, 0);
    EXPECT_EQ(keys, QStringList({"[Form]", "Top", "Left", "Height", "Width", "Split", "[Rejestracja]", "Interval", "Csv",
                                 "[Data]", "Slave", "Timeout", "Blocks", "[Connection]", "Port", "Baud", "Parity",
                                 "Device"}));
    EXPECT_TRUE(lines.contains("Interval=250"));

    // A second start reads back the period that was saved over the noise.
    OpenWindow();
    EXPECT_EQ(Find<QLineEdit>("ePeriod").text(), "250");
}

// "Odczyt blokami" unchecked by a click stays so at the next start, and reaches the engine.
TEST_F(WindowSettingsTest, BlockReadsCheckBoxIsKept) {
    TForm1& w = OpenWindow();
    auto& blocks = Find<QCheckBox>("cbxBlocks");
    ASSERT_TRUE(blocks.isChecked());
    // Clicks at mid-height, 8 pixels in from the box's left edge.
    QTest::mouseClick(&blocks, Qt::LeftButton, {}, QPoint(8, blocks.height() / 2));
    EXPECT_FALSE(blocks.isChecked());
    // The engine's options follow the check box at once, before any close or restart.
    EXPECT_FALSE(w.CurrentExchangeOptions().blockReads);
    CloseWindow();

    TForm1& again = OpenWindow();
    EXPECT_FALSE(Find<QCheckBox>("cbxBlocks").isChecked());
    EXPECT_FALSE(again.CurrentExchangeOptions().blockReads);
}

TEST_F(WindowSettingsTest, AWriteThatFailedIsReported) {
    // A directory at the settings path lets the window start, but makes the write at close fail.
    std::filesystem::create_directory(dir / "kvb10cfg.INI");
    OpenWindow();
    CloseWindow();
    // Only the write at close is reported: starting with an unreadable settings path adds no
    // error.
    ASSERT_EQ(presenter.errors.size(), 1);
    EXPECT_TRUE(presenter.errors[0].startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(PathOf(dir / "kvb10cfg.INI"))))
        << presenter.errors.join(u'|').toStdString();
}

}  // namespace
}  // namespace kvb::test
