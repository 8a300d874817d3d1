// The log pane's commands and options.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetricsF>

#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

class LogPaneTest : public WindowTest {
protected:
    // Every test starts with four lines in the pane: tab-separated pairs, an empty line and a
    // degree sign, which is what the save test needs to show CRLF endings, kept empty lines and
    // UTF-8.
    LogPaneTest() {
        OpenWindow();
        form->AppendLogLine(u"W1\t42");
        form->AppendLogLine(u"ADR:\t5");
        form->AppendLogLine(u"");
        form->AppendLogLine(u"Temperatura [0,1 °C]\t231");
    }
};

TEST_F(LogPaneTest, ThePaneIsInsetWithTabStopsEvery45DialogUnits) {
    const auto& pane = Find<QPlainTextEdit>("Memo1");
    EXPECT_EQ(pane.document()->documentMargin(), 10);
    const QFontMetricsF metrics(pane.font());
    // A horizontal dialog unit is a quarter of the average character width, so 45 units come to 45
    // × width / 4; with an average width of 8 px the stop is 90 px.
    EXPECT_DOUBLE_EQ(pane.tabStopDistance(), 45 * metrics.averageCharWidth() / 4);
    EXPECT_EQ(pane.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(pane.tabChangesFocus());
}

TEST_F(LogPaneTest, WyczyscEmptiesThePaneAndHidesTheChart) {
    // Calibration view is switched on first so there is a chart for the clear command to hide.
    form->SetCalibrationView(true);
    LogMenu("Wyczy1");
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_FALSE(Find<QWidget>("Chart1").isVisible());
    EXPECT_EQ(Find<QGroupBox>("GroupBox1").title(), " Kalibracja ") << "the caption is left alone";
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1").document()->documentMargin(), 10);
}

TEST_F(LogPaneTest, KopiujSelectsAllAndLeavesTheClipboard) {
    // The clipboard is preset so that finding it unchanged proves the command only selects and
    // does not copy.
    QApplication::clipboard()->setText("before");
    LogMenu("Kopiuj1");
    const auto& pane = Find<QPlainTextEdit>("Memo1");
    EXPECT_EQ(pane.textCursor().selectedText().size(), pane.toPlainText().size());
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(LogPaneTest, ZapiszWritesTheLinesWithCrLfInUtf8) {
    QString startedIn;
    const std::filesystem::path target = dir / "zapis.txt";
    // A longer old file shows that saving replaces the contents rather than overwriting them in
    // place and leaving a tail.
    dir.WriteFile("zapis.txt", "old content that is longer than the new one ...........................");
    form->SetSaveFileChooser([&](QWidget*, const QString& start) {
        startedIn = start;
        return QString::fromStdString(target.string());
    });
    LogMenu("Zapiszdopliku1");
    // The chooser records its start folder, which must be the folder the program's files live in.
    EXPECT_EQ(startedIn, QString::fromStdString(dir.Path().string()));
    QFile file(QString::fromStdString(target.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every line ends in CRLF, the last one included, and the degree sign is written as UTF-8.
    EXPECT_EQ(file.readAll(), QString("W1\t42\r\nADR:\t5\r\n\r\nTemperatura [0,1 °C]\t231\r\n").toUtf8());
    EXPECT_TRUE(presenter.errors.isEmpty());
}

TEST_F(LogPaneTest, EmptyLinesAtTheStartOfAnEmptyPaneAreKept) {
    LogMenu("Wyczy1");
    EXPECT_TRUE(form->Log().LogPaneEmpty());
    form->AppendLogLine(u"");
    // If an empty line did not count as content, the pane would still report empty and the leading
    // empty lines could be dropped; the expected file starts with two bare CRLFs.
    EXPECT_FALSE(form->Log().LogPaneEmpty()) << "one empty line is a line";
    form->AppendLogLine(u"");
    form->AppendLogLine(u"SIG\t4,05");
    const std::filesystem::path target = dir / "zapis.txt";
    form->SetSaveFileChooser([&](QWidget*, const QString&) { return QString::fromStdString(target.string()); });
    LogMenu("Zapiszdopliku1");
    QFile file(QString::fromStdString(target.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\r\n\r\nSIG\t4,05\r\n"));
}

TEST_F(LogPaneTest, CancellingTheDialogWritesNothing) {
    // An empty name from the chooser counts as cancel: no file is made and no error is shown.
    form->SetSaveFileChooser([](QWidget*, const QString&) { return QString(); });
    LogMenu("Zapiszdopliku1");
    EXPECT_TRUE(presenter.errors.isEmpty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

TEST_F(LogPaneTest, AFailedWriteReportsTheSystemsErrorAndKeepsThePane) {
    const QString before = Find<QPlainTextEdit>("Memo1").toPlainText();
    // The folder "missing" does not exist, so creating the file fails and the system's reason must
    // reach the error box unchanged.
    const QString target = QString::fromStdString((dir / "missing" / "log.txt").string());
    form->SetSaveFileChooser([&](QWidget*, const QString&) { return target; });
    LogMenu("Zapiszdopliku1");
    ASSERT_EQ(presenter.errors.size(), 1);
    EXPECT_EQ(presenter.errors[0], QString("Cannot create file \"%1\". No such file or directory").arg(target));
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1").toPlainText(), before);
}

// Each option is clicked once, so the expectations mean Debug starts off while Log and
// clear-on-start start on, and that no click moves another option's mark.
TEST_F(LogPaneTest, OptionsToggleTheirOwnMarks) {
    LogMenu("logDebug");
    LogMenu("logMemo");
    EXPECT_TRUE(form->CurrentExchangeOptions().debug);
    EXPECT_FALSE(form->CurrentExchangeOptions().log);
    LogMenu("logClearOnStart");
    EXPECT_FALSE(Find<QAction>("logClearOnStart").isChecked());
}

}  // namespace
}  // namespace kvb::test
