// Start and close of the main window: settings file, log file, where they go, help window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/ui/ui_fixture.h"
#include "ui/help_window.h"
#include "ui/program_files.h"
#include "ui/window_settings.h"

namespace kvb::test {
namespace {

QByteArray ReadAll(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// LenientInteger takes plain decimal with an optional sign, or hexadecimal after "0x", "0X" or "$"
// (so "0x1F" gives 31 and "$FF" gives 255); an empty text, trailing letters, a leading blank, a
// signed hexadecimal part or a number too big for an int all give the default, here 7.
TEST(LenientIntegerTest, ReadsDecimalAndHexadecimalElseTheDefault) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"250", 250},   {"-20", -20}, {"0x1F", 31}, {"0X1f", 31}, {"$FF", 255}, {"", 7},
                          {"abc", 7},     {"12a", 7},   {"0x", 7},    {"$-1", 7},   {" 5", 7},    {"99999999999", 7},
                          {"0x-5", 7},    {"+8", 8}};
    for (const Case& c : cases) EXPECT_EQ(LenientInteger(QString::fromLatin1(c.text), 7), c.expected) << c.text;
}

// ErrorBoxText adds a period only when the last character sorts above '.', so "x 1" gains one
// because '1' is above it, while "koniec." and "wartość!" stay as they are and an empty text stays
// empty.
TEST(ErrorBoxTextTest, APeriodIsAppendedAfterCharactersAboveIt) {
    EXPECT_EQ(ErrorBoxText("brak"), "brak.");
    EXPECT_EQ(ErrorBoxText("koniec."), "koniec.");
    EXPECT_EQ(ErrorBoxText("wartość!"), "wartość!");  // '!' sorts below '.'
    EXPECT_EQ(ErrorBoxText("x 1"), "x 1.");
    EXPECT_EQ(ErrorBoxText(""), "");
}

using WindowLifecycleTest = WindowTest;

// With no settings file in the fixture's directory the window starts from its built-in defaults,
// and the close must write every key listed below.
TEST_F(WindowLifecycleTest, FirstRunShowsTheDefaultsAndCloseWritesEveryKey) {
    TForm1& w = OpenWindow();
    EXPECT_EQ(w.windowTitle(), "kvb10cfg");
    // No stored geometry: a size that shows every control, centred on the screen's free area.
    const QRect available = w.screen()->availableGeometry();
    // The first-run size, less what a small screen takes off (room for the frame included).
    EXPECT_EQ(w.size().boundedTo(QSize(1120, 560)), w.size());
    // On a screen narrower than 1136 pixels the width may drop to the free width less 16 for the
    // frame; a free width of 1024, for example, still allows no less than 1008.
    EXPECT_GE(w.width(), std::min(1120, available.width() - 16));
    EXPECT_GE(w.height(), std::min(560, available.height() - 40));
    const int firstWidth = w.width();
    // Centred horizontally within 16 pixels of the free area's centre, with the whole frame inside
    // that area.
    EXPECT_LE(std::abs(w.frameGeometry().center().x() - available.center().x()), 16);
    EXPECT_TRUE(available.contains(w.frameGeometry()));
    EXPECT_EQ(Find<QLineEdit>("ePeriod").text(), "1000");
    EXPECT_EQ(Find<QLineEdit>("eSlave").text(), "1");
    EXPECT_EQ(w.WinState().RecPeriod, 1000);
    EXPECT_FALSE(Find<QWidget>("Chart1").isVisible());
    EXPECT_EQ(Find<QGroupBox>("GroupBox1").title(), " ");
    EXPECT_EQ(Find<QComboBox>("cbxBaud").currentText(), "19200");
    EXPECT_EQ(Find<QComboBox>("cbxParity").currentText(), "even");
    EXPECT_EQ(Find<QComboBox>("ComCBox").currentText(), "");
    // The indicator starts in the grey expected whenever no port is open.
    EXPECT_EQ(Indicator(), QColor(160, 160, 164));
    EXPECT_TRUE(Find<QCheckBox>("cbxSingleReg").isChecked());
    EXPECT_FALSE(Find<QCheckBox>("cbCal").isChecked());
    // Until a register or a recording is chosen, these fields and buttons stay disabled.
    for (const char* disabled : {"ePeriod", "eNode", "spbRec", "eVal", "Button1"})
        EXPECT_FALSE(Find<QWidget>(disabled).isEnabled()) << disabled;
    EXPECT_TRUE(Find<QAction>("logMemo").isChecked());
    EXPECT_TRUE(Find<QAction>("logClearOnStart").isChecked());
    EXPECT_FALSE(Find<QAction>("logDebug").isChecked());
    CloseWindow();

    // The settings file the close wrote into the fixture's directory, read as an INI file so keys
    // are "Section/Key".
    const QSettings ini(QString::fromStdString((dir / "kvb10cfg.INI").string()), QSettings::IniFormat);
    for (const char* key : {"Form/Top", "Form/Left", "Form/Height", "Form/Width", "Form/Split",
                            "Rejestracja/Interval", "Data/Slave", "Data/Timeout", "Connection/Port", "Connection/Baud",
                            "Connection/Parity", "Connection/Device"})
        EXPECT_TRUE(ini.contains(key)) << key;
    // The saved width is the one the first run chose, not a fixed number.
    EXPECT_EQ(ini.value("Form/Width").toInt(), firstWidth);
    EXPECT_EQ(ini.value("Data/Slave").toString(), "1");
    // The time-out is saved as 40 although the test never typed one.
    EXPECT_EQ(ini.value("Data/Timeout").toInt(), 40);
}

TEST_F(WindowLifecycleTest, ASecondRunRestoresWhatTheFirstLeft) {
    TForm1& first = OpenWindow();
    first.move(130, 150);
    first.resize(900, 500);
    Find<QLineEdit>("ePeriod").setText("250");
    Find<QLineEdit>("eSlave").setText("17");
    Find<QLineEdit>("eTimeout").setText("250");
    // Runs pending events so the move, the resize and the typed texts have taken effect before the
    // close saves them.
    QApplication::processEvents();
    CloseWindow();

    TForm1& second = OpenWindow();
    EXPECT_EQ(second.x(), 130);
    EXPECT_EQ(second.y(), 150);
    EXPECT_EQ(second.width(), 900);
    EXPECT_EQ(second.height(), 500);
    EXPECT_EQ(Find<QLineEdit>("ePeriod").text(), "250");
    EXPECT_EQ(second.WinState().RecPeriod, 250);
    EXPECT_EQ(Find<QLineEdit>("eSlave").text(), "17");
    EXPECT_EQ(Find<QLineEdit>("eTimeout").text(), "250");
}

// The port, the line settings and the device type chosen come back, the device's map loaded; the
// port opens only when the user takes it.
TEST_F(WindowLifecycleTest, ASecondRunShowsTheLastPortLineAndDeviceType) {
    SaveTestMap();
    OpenWindow();
    ChooseDevice("test.dat");
    PickWithMouse(&Find<QComboBox>("cbxBaud"), "57600");
    PickWithMouse(&Find<QComboBox>("cbxParity"), "odd");
    // A TCP address typed into the port list's own line edit; it is only kept, never opened, in
    // this run.
    TypeInto(Find<QComboBox>("ComCBox").lineEdit(), "tcp://127.0.0.1:1");
    CloseWindow();

    TForm1& second = OpenWindow();
    EXPECT_EQ(Find<QComboBox>("ComCBox").currentText(), "tcp://127.0.0.1:1");
    EXPECT_EQ(Find<QComboBox>("cbxBaud").currentText(), "57600");
    EXPECT_EQ(Find<QComboBox>("cbxParity").currentText(), "odd");
    EXPECT_EQ(Find<QComboBox>("cbxParity").currentIndex(), 2) << "the entry itself, which the line settings take";
    EXPECT_EQ(Find<QComboBox>("cbxDevice").currentText(), "test.dat");
    EXPECT_EQ(second.TreeModel()->rowCount(), 3) << "the map is loaded";
    // The port comes back as text only: nothing connects until the user picks it, so the indicator
    // is still grey.
    EXPECT_FALSE(second.Connected());
    EXPECT_EQ(Indicator(), QColor(160, 160, 164));
    CloseWindow();

    // A device type whose map has gone since comes back as a first run's: nothing chosen, no box.
    std::filesystem::remove(dir / "test.dat");
    // With its map file removed, the stored device type is dropped without an error, while the
    // stored port text still comes back.
    TForm1& third = OpenWindow();
    EXPECT_EQ(Find<QComboBox>("cbxDevice").currentText(), "");
    EXPECT_EQ(third.TreeModel()->rowCount(), 0);
    EXPECT_EQ(Find<QComboBox>("ComCBox").currentText(), "tcp://127.0.0.1:1");
    EXPECT_TRUE(presenter.errors.isEmpty()) << presenter.errors.join(u'|').toStdString();
}

// The reply time-out: an integer as the others, kept within 40 to 10000 ms.
TEST_F(WindowLifecycleTest, StoredTimeoutIsReadLenientlyWithinItsRange) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // "abc" and "" fall back to 40, "5" is raised to the minimum of 40, "$64" is hexadecimal for
    // 100, and "99999" is cut to the maximum of 10000.
    for (const Case& c : {Case{"abc", "40"}, Case{"", "40"}, Case{"5", "40"}, Case{"$64", "100"}, Case{"99999", "10000"}}) {
        SCOPED_TRACE(c.stored);
        // Each case starts from a settings file holding nothing but the time-out key.
        dir.WriteFile("kvb10cfg.INI", std::string("[Data]\nTimeout=") + c.stored + "\n");
        OpenWindow();
        EXPECT_EQ(Find<QLineEdit>("eTimeout").text(), c.shown);
        CloseWindow();
    }
}

TEST_F(WindowLifecycleTest, StoredTextsThatAreNoIntegersGiveTheDefaults) {
    // Top is not a number and falls back to 100, Left "$40" is hexadecimal 64, Height "0x190" is
    // 400, and the empty Width falls back to 800.
    dir.WriteFile("kvb10cfg.INI",
                  "[Form]\nTop=abc\nLeft=$40\nHeight=0x190\nWidth=\n[Rejestracja]\nInterval=szybko\n"
                  "[Data]\nSlave=3,5\n");
    TForm1& w = OpenWindow();
    EXPECT_EQ(w.y(), 100);
    EXPECT_EQ(w.x(), 64);
    EXPECT_EQ(w.height(), 400);
    EXPECT_EQ(w.width(), 800);
    EXPECT_EQ(Find<QLineEdit>("ePeriod").text(), "szybko");  // kept as typed
    // The period field keeps the stored text, but the recording period falls back to 1000 because
    // that text is no integer.
    EXPECT_EQ(w.WinState().RecPeriod, 1000);
    EXPECT_EQ(Find<QLineEdit>("eSlave").text(), "3,5");
}

TEST_F(WindowLifecycleTest, CloseWritesANonEmptyLogPaneOnly) {
    // An older log with Windows line ends that the first close must leave alone.
    dir.WriteFile("kvb10cfg.log", "earlier\r\n");
    OpenWindow();
    CloseWindow();
    EXPECT_EQ(ReadAll(dir / "kvb10cfg.log"), "earlier\r\n") << "an empty pane leaves the old log";

    TForm1& w = OpenWindow();
    w.AppendLogLine(u"SIG\t12,5");
    w.AppendLogLine(u"Żółw\t1");
    CloseWindow();
    // Each pane line is written with a CR LF ending and encoded as UTF-8, so the Polish letters
    // come out as multi-byte sequences.
    EXPECT_EQ(ReadAll(dir / "kvb10cfg.log"), QByteArray("SIG\t12,5\r\n") + QString("Żółw\t1\r\n").toUtf8());
}

TEST(ProgramFilesTest, FilesAreNamedAfterTheExecutable) {
    TempDir programDir;
    // The program directory can be written, so the user configuration directory passed in is never
    // used, not even checked for existence.
    const ProgramFiles files = ProgramFilesFor(programDir.Path(), "kvb10cfg", "/nonexistent/config");
    EXPECT_EQ(files.mapDirectories, std::vector<std::filesystem::path>{programDir.Path()});
    EXPECT_EQ(files.saveDirectory, programDir.Path());
    EXPECT_EQ(files.settingsFile, programDir / "kvb10cfg.INI");
    EXPECT_EQ(files.logFile, programDir / "kvb10cfg.log");
}

// Root may write anywhere, so the unwritable case runs as the user nobody in a child process,
// which only checks the directory.
TEST(ProgramFilesTest, AnUnwritableProgramDirectorySendsTheFilesToTheUserConfiguration) {
    TempDir programDir;
    TempDir openDir;
    // 0755 lets only the owner write the program directory, whereas 0777 lets any user, the child
    // included, write the other one.
    ASSERT_EQ(::chmod(programDir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(openDir.Path().c_str(), 0777), 0);
    // Failures inside the child cannot reach the test's report, so the child sums up its checks in
    // its exit status: 0 for all correct, 1 for a wrong path, 3 when it could not drop its group
    // and user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is set before the user, because after setuid the process would no longer have
        // the right to change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const ProgramFiles locked = ProgramFilesFor(programDir.Path(), "kvb10cfg", "/home/nobody/.config/kvb10cfg");
        const ProgramFiles open = ProgramFilesFor(openDir.Path(), "kvb10cfg", "/home/nobody/.config/kvb10cfg");
        // Only the settings and the log move to the user configuration; maps are still looked for
        // in the program directory, and a directory anyone may write keeps its files there.
        const bool ok = locked.settingsFile == "/home/nobody/.config/kvb10cfg/kvb10cfg.INI" &&
                        locked.logFile == "/home/nobody/.config/kvb10cfg/kvb10cfg.log" &&
                        locked.mapDirectories.front() == programDir.Path() &&
                        open.settingsFile == openDir / "kvb10cfg.INI";
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // The parent waits for the child and demands a normal exit with status 0.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WindowLifecycleTest, TheHelpWindowHoldsTheGuideAndF1ShowsIt) {
    // The help window is built on its own and stays hidden until asked for.
    TForm2 help;
    EXPECT_EQ(help.windowTitle(), "Pomoc");
    EXPECT_EQ(help.width(), 853);
    EXPECT_EQ(help.height(), 750);
    EXPECT_TRUE(help.Memo2->isReadOnly());
    EXPECT_EQ(help.Memo2->font().family(), "Cousine");
    const QStringList lines = help.Memo2->toPlainText().split(u'\n');
    EXPECT_GE(lines.size(), 70);
    EXPECT_TRUE(lines.front().startsWith("kvb10cfg ")) << lines.front().toStdString();
    EXPECT_TRUE(lines.contains("I. KOMUNIKACJA"));
    EXPECT_TRUE(lines.contains("II. ZAPIS I ODCZYT WARTOŚCI REJESTRÓW MODBUS"));
    EXPECT_TRUE(lines.contains("III. REJESTRACJA"));
    EXPECT_TRUE(lines.contains("IV CZAS REJESTRACJI"));
    // The guide contains a rule line of exactly 57 equals signs.
    EXPECT_TRUE(lines.contains(QString(57, u'=')));
    // The guide ends with the updates line followed by the contact line.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("aktualizacje:"));
    EXPECT_TRUE(lines.back().startsWith("kontakt:"));
    EXPECT_FALSE(help.isVisible());

    TForm1& w = OpenWindow();
    // F1 shows the help only when the main window has been given one.
    w.SetHelpWindow(&help);
    w.activateWindow();
    w.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_TRUE(help.isVisible());
    // Larger than the screen at its design place: it is moved and shrunk to lie wholly on it.
    EXPECT_TRUE(w.screen()->availableGeometry().contains(help.frameGeometry()));
    // Waits until the help window is active so the Escape press reaches it and not the main
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    QTest::keyClick(help.Memo2, Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible()) << "Escape closes it";
}

// A box with a short text is still wide enough for its whole title beside the frame's buttons.
TEST_F(WindowLifecycleTest, MessageBoxesLeaveRoomForTheWholeTitle) {
    // A box with no parent still takes the application's name as its title.
    const auto box = ApplicationBox(QMessageBox::NoIcon, "brak połączenia !", nullptr);
    box->show();
    QApplication::processEvents();
    EXPECT_EQ(box->windowTitle(), "kvb10cfg");
    // 160 pixels beyond the title's text width leave room for the frame's buttons.
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance("kvb10cfg") + 160);
}

// Qt's own dialogs and buttons speak Polish like the rest of the window.
TEST_F(WindowLifecycleTest, QtsOwnTextsArePolish) {
    // These texts come from the Polish translations that the test program's main function installs
    // on the application.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Anuluj");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), "Nazwa &pliku:");
}

}  // namespace
}  // namespace kvb::test
