// The scan dialog driven by a hand against the simulator: a device serving addresses 5 and 17 at
// 38400 baud is found there and nowhere else while the window keeps handling its events; Stop and
// closing end the scan and its thread; a double-click on a device sets the window's line settings
// and address, connects, and a register then reads; a Modbus TCP server has only its addresses
// scanned; the results go to a CSV file.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <filesystem>

#include "tests/support/loopback_listener.h"
#include "tests/support/program_run.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

using namespace std::chrono_literals;

// Compared with Indicator() wherever a test expects the window to be connected to the simulator.
const QColor kGreen(0, 255, 0);
// A scan of a few settings here lasts seconds; a busy machine under the sanitizers needs slack.
constexpr int kScanWaitMs = 60000;

// Counts the entries of /proc/self/task, one per thread of this process on Linux, so a test can
// tell whether a scan's thread has ended.
std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Every test starts with the test map saved and the window open; each test that needs a device
// starts its own simulator with the line settings it wants.
class ScanDialogTest : public WindowTest {
protected:
    ScanDialogTest() {
        SaveTestMap();
        OpenWindow();
    }

    // Opens the dialog through the window's own btScan button and returns the one the form holds;
    // a second opening returns the same object, as the double-click test checks.
    ScanDialog& OpenScanDialog() {
        ClickButton(&Find<QPushButton>("btScan"));
        ScanDialog* dialog = form->ScanForm();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return *dialog;
    }

    // A click on the box's own square, so it toggles whatever width the layout gave the widget.
    static void ClickCheckBox(QCheckBox* box) {
        // initFrom gives the option the box's rect, state and direction, so subElementRect puts
        // the indicator where the style draws it for this widget.
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, square.center());
        // Pending events are handled so that whatever the dialog does on a toggle has run before
        // the caller's next step.
        QApplication::processEvents();
    }

    // Clicks only when the state differs, because a click toggles; the check names the box by
    // objectName if the click missed the square.
    static void SetChecked(QCheckBox* box, bool on) {
        if (box->isChecked() != on) ClickCheckBox(box);
        EXPECT_EQ(box->isChecked(), on) << box->objectName().toStdString();
    }

    // Only these rates and even parity ticked, addresses `first` to `last`, through the controls.
    void Choose(ScanDialog& d, std::initializer_list<std::uint32_t> rates, int first, int last) {
        // Box i stands for kScanRates[i], so a rate ends up ticked exactly when it appears in
        // `rates` and every other rate is unticked.
        for (std::size_t i = 0; i < d.cbRates.size(); ++i)
            SetChecked(d.cbRates[i], std::find(rates.begin(), rates.end(), kScanRates[i]) != rates.end());
        SetChecked(d.cbParities[0], false);
        SetChecked(d.cbParities[1], true);
        SetChecked(d.cbParities[2], false);
        // The asserts stop the caller at once if either typed number did not land in its spin box,
        // rather than scanning a range other than the one the test names.
        TypeInto(d.seLastAddress, QString::number(last));
        TypeInto(d.seFirstAddress, QString::number(first));
        ASSERT_EQ(d.seFirstAddress->value(), first);
        ASSERT_EQ(d.seLastAddress->value(), last);
    }

    void UsePort(ScanDialog& d, const std::string& port) { TypeInto(d.cbxScanPort->lineEdit(), QString::fromStdString(port)); }

    // qWaitFor keeps handling events while it polls, so the scan's progress and results reach the
    // dialog; the assert fails after kScanWaitMs.
    static void WaitForEnd(ScanDialog& d) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Scanning(); }, kScanWaitMs)) << "the scan ends";
    }

    // Takes every column but the last, the reply time, which depends on timing and so is not
    // compared; a row reads as rate, parity, address and answer.
    static QStringList Row(const ScanDialog& d, int row) {
        QStringList cells;
        for (int column = 0; column < ScanResultsModel::ColumnCount - 1; ++column)
            cells << d.Results()->index(row, column).data().toString();
        return cells;
    }

    // As a mouse does it: press, release, the second press as a double click, release.
    static void DoubleClickRow(ScanDialog& d, int row) {
        // The answer cell is the target; scrollTo first so that visualRect lies inside the
        // viewport, which is the widget that takes an item view's mouse input.
        const QModelIndex index = d.Results()->index(row, ScanResultsModel::AnswerColumn);
        d.tvResults->scrollTo(index);
        const QPoint at = d.tvResults->visualRect(index).center();
        QWidget* viewport = d.tvResults->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        // Handling events afterwards lets the dialog act on the activation before the test looks
        // at the window.
        QApplication::processEvents();
    }

    // Only addresses 5 and 17 answer, and only at 38400 baud, so a scan over more rates and
    // addresses has exactly two rows to find.
    std::unique_ptr<SimProcess> StartDevices() { return StartSimulator("test.dat", {"--baud", "38400", "--slave", "5,17"}); }
};

// Four rates, even parity and addresses 1 to 20 make 80 probes, of which only 38400 baud at
// addresses 5 and 17 get answers.
TEST_F(ScanDialogTest, FindsTheDevicesAtExactlyTheirRateAndAddressesWhileTheWindowKeepsItsPace) {
    const auto sim = StartDevices();
    ChooseDevice("test.dat");
    ScanDialog& d = OpenScanDialog();
    EXPECT_EQ(d.windowTitle(), "Szukaj urządzenia");
    // The defaults: the five rates of "Szybkość:", every parity, every address, the map's first register.
    for (std::size_t i = 0; i < d.cbRates.size(); ++i)
        EXPECT_EQ(d.cbRates[i]->isChecked(), kScanRates[i] >= 9600) << kScanRates[i];
    EXPECT_EQ(d.seFirstAddress->value(), 1);
    EXPECT_EQ(d.seLastAddress->value(), 247);
    EXPECT_EQ(d.seProbeAddress->value(), 0);
    EXPECT_EQ(d.lbProbe->text(), "(W1 z mapy test.dat)");

    UsePort(d, sim->PortName());
    ASSERT_NO_FATAL_FAILURE(Choose(d, {9600, 19200, 38400, 57600}, 1, 20));

    // A 10 ms timer of the window's thread keeps firing while the scan runs.
    QTimer pulse;
    QElapsedTimer sincePulse;
    qint64 longestGap = 0;
    // Each tick stores the time since the previous tick; the largest of these shows whether the
    // window's thread was ever held up by the scan.
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sincePulse.restart());
    });
    ClickButton(d.btStart);
    ASSERT_TRUE(d.Scanning());
    EXPECT_FALSE(d.btStart->isEnabled());
    EXPECT_TRUE(d.btStop->isEnabled());
    // The clock starts only after Start has returned, so the first measured gap begins after the
    // click was handled.
    sincePulse.start();
    pulse.start(10);
    // The first progress text is waited for, then checked to carry both the time elapsed and the
    // most time left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.lbProgress->text().isEmpty(); }, kScanWaitMs));
    EXPECT_TRUE(d.lbProgress->text().contains("upłynęło") && d.lbProgress->text().contains("pozostało najwyżej"))
        << d.lbProgress->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(d));
    pulse.stop();
    // 100 ms is ten periods of the 10 ms timer.
    EXPECT_LT(longestGap, 100) << "the window's thread waited for the line";
    // RecordProperty puts the measured gap into the test's report.
    RecordProperty("longest_timer_gap_ms", static_cast<int>(longestGap));

    ASSERT_EQ(d.Results()->rowCount(), 2);
    // Rows come in address order, each with the value the probe register returned.
    EXPECT_EQ(Row(d, 0), (QStringList{"38400", "even", "5", "wartość 42"}));
    EXPECT_EQ(Row(d, 1), (QStringList{"38400", "even", "17", "wartość 42"}));
    EXPECT_TRUE(d.lbScanStatus->text().startsWith("Znaleziono 2 urządzenia w ")) << d.lbScanStatus->text().toStdString();
    // After a full scan the bar is at its maximum; after Stop it is short of it.
    EXPECT_EQ(d.pbScan->value(), d.pbScan->maximum());
    EXPECT_TRUE(d.btStart->isEnabled());
    EXPECT_TRUE(d.btSaveCsv->isEnabled());
}

// The window is connected to the simulator first, so the scan has to take the port from it; rates
// 19200 and 38400 with addresses 15 to 20 leave address 17 at 38400 as the only answer.
TEST_F(ScanDialogTest, ADoubleClickedDeviceSetsTheWindowsLineAndAddressAndItsRegistersRead) {
    const auto sim = StartDevices();
    ChooseDevice("test.dat");
    PickPort(QString::fromStdString(sim->PortName()));
    ASSERT_EQ(Indicator(), kGreen);
    ScanDialog& d = OpenScanDialog();
    EXPECT_EQ(d.cbxScanPort->currentText().toStdString(), sim->PortName()) << "the window's port";
    ASSERT_NO_FATAL_FAILURE(Choose(d, {19200, 38400}, 15, 20));
    ClickButton(d.btStart);
    EXPECT_FALSE(form->Connected()) << "the window lets go of the port the scan opens";
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(d));
    ASSERT_EQ(d.Results()->rowCount(), 1);

    // The double-click carries the row's rate, parity, address and port into the window's
    // controls, and the window connects with them.
    DoubleClickRow(d, 0);
    EXPECT_FALSE(d.isVisible()) << "the dialog closes";
    EXPECT_EQ(Find<QComboBox>("cbxBaud").currentText(), "38400");
    EXPECT_EQ(Find<QComboBox>("cbxParity").currentText(), "even");
    EXPECT_EQ(Find<QLineEdit>("eSlave").text(), "17");
    EXPECT_EQ(Find<QComboBox>("ComCBox").currentText().toStdString(), sim->PortName());
    // Settle lets the connect finish before the indicator and the read of I1 are checked.
    Settle();
    ASSERT_EQ(Indicator(), kGreen);
    DoubleClick(IndexOf(u"I1"));
    EXPECT_EQ(Value(u"I1"), "-2");
    EXPECT_TRUE(LogLines().contains("I1\t-2")) << LogLines().join('\n').toStdString();

    // Opened again, it shows the last results; Enter on one takes it as a double-click does.
    PickWithMouse(&Find<QComboBox>("cbxBaud"), "9600");
    ScanDialog& again = OpenScanDialog();
    EXPECT_EQ(&again, &d);
    ASSERT_EQ(again.Results()->rowCount(), 1);
    again.tvResults->setFocus(Qt::TabFocusReason);
    // Down makes the single row current and Return activates it.
    QTest::keyClick(again.tvResults, Qt::Key_Down);
    QTest::keyClick(again.tvResults, Qt::Key_Return);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(Find<QComboBox>("cbxBaud").currentText(), "38400");
    Settle();
    EXPECT_EQ(Indicator(), kGreen);
}

// No map is chosen here, so the probe falls back to register 0, one register long.
TEST_F(ScanDialogTest, ADeviceTakenDuringTheScanIsConnectedOnceTheScanHasLetThePortGo) {
    const auto sim = StartDevices();
    ScanDialog& d = OpenScanDialog();
    EXPECT_EQ(d.seProbeAddress->value(), 0) << "register 0 without a map";
    EXPECT_EQ(d.seProbeCount->value(), 1);
    UsePort(d, sim->PortName());
    // 38400 first of these, then the slow rates: the device is found long before the end.
    ASSERT_NO_FATAL_FAILURE(Choose(d, {1200, 2400, 38400}, 1, 247));
    ClickButton(d.btStart);
    // Both devices are found while the slower rates are still to come, so the scan is still
    // running when a row is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.Results()->rowCount() == 2; }, kScanWaitMs));
    ASSERT_TRUE(d.Scanning());
    DoubleClickRow(d, 0);
    // The dialog first has to stop the scan and free the port, which is why the close is waited
    // for instead of checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 5000)) << "the scan stops and the dialog closes";
    EXPECT_EQ(Find<QLineEdit>("eSlave").text(), "5");
    Settle();
    EXPECT_EQ(Indicator(), kGreen);
    EXPECT_EQ(Find<QComboBox>("cbxBaud").currentText(), "38400");
}

// The only device sits at address 200, at 1200 baud, so half a second after Start the scan is
// still probing low addresses that never answer.
TEST_F(ScanDialogTest, StopEndsTheScanWithin100MsOfTheProbeUnderWay) {
    // At an address the scan does not reach before Stop.
    const auto sim = StartSimulator("test.dat", {"--baud", "1200", "--slave", "200"});
    ScanDialog& d = OpenScanDialog();
    UsePort(d, sim->PortName());
    ASSERT_NO_FATAL_FAILURE(Choose(d, {1200}, 1, 247));
    ClickButton(d.btStart);
    QTest::qWait(500);
    ASSERT_TRUE(d.Scanning());
    QElapsedTimer took;
    took.start();
    ClickButton(d.btStop);
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(d));
    // One probe at 1200 baud: 8 bytes out, 7 back, the 40 ms reply time-out; then 100 ms, and slack.
    EXPECT_LT(took.elapsed(), 140 + 40 + 100 + 300);
    RecordProperty("stop_ms", static_cast<int>(took.elapsed()));
    // The status says the scan was stopped and found nothing.
    EXPECT_TRUE(d.lbScanStatus->text().startsWith("Przerwano. Nie znaleziono żadnego urządzenia w "))
        << d.lbScanStatus->text().toStdString();
    EXPECT_LT(d.pbScan->value(), d.pbScan->maximum());
}

TEST_F(ScanDialogTest, ClosingTheDialogOrTheWindowDuringAScanEndsItAndItsThread) {
    const auto sim = StartSimulator("test.dat", {"--baud", "1200"});
    // Counted before the dialog opens, so the scan's thread is not included.
    const std::size_t threadsBefore = ThreadCount();
    ScanDialog& d = OpenScanDialog();
    UsePort(d, sim->PortName());
    ASSERT_NO_FATAL_FAILURE(Choose(d, {1200}, 1, 247));
    ClickButton(d.btStart);
    QTest::qWait(300);
    // Close during a scan ends it: the dialog hides at once, and the thread is gone once
    // Scanning() turns false.
    ClickButton(d.btClose);
    EXPECT_FALSE(d.isVisible());
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(d));
    EXPECT_EQ(ThreadCount(), threadsBefore);

    // The reopened dialog is the same object, so `d` still refers to it.
    OpenScanDialog();
    ClickButton(d.btStart);
    QTest::qWait(300);
    ASSERT_TRUE(d.Scanning());
    QElapsedTimer took;
    took.start();
    // Closing the whole window mid-scan must end the scan's thread and the window's own worker
    // within a second.
    CloseWindow();
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_EQ(ThreadCount(), threadsBefore - 1) << "the scan's thread and the window's line worker are gone";
}

TEST_F(ScanDialogTest, OnAModbusTcpServerOnlyAddressesAreScanned) {
    // A port taken from FreeLoopbackPort, so the simulator can listen on it; --no-pty makes it
    // serve over TCP only.
    const std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    const auto sim = StartSimulator("test.dat", {"--no-pty", "--slave", "5,17", "--tcp", address});
    ScanDialog& d = OpenScanDialog();
    UsePort(d, "tcp://" + address);
    EXPECT_FALSE(d.cbRates[0]->isEnabled());
    EXPECT_FALSE(d.cbParities[0]->isEnabled());
    TypeInto(d.seScanTimeout, "100");
    TypeInto(d.seLastAddress, "20");
    ClickButton(d.btStart);
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(d));
    ASSERT_EQ(d.Results()->rowCount(), 2);
    // A network row has empty rate and parity cells.
    EXPECT_EQ(Row(d, 0), (QStringList{"", "", "5", "wartość 42"}));
    EXPECT_EQ(Row(d, 1), (QStringList{"", "", "17", "wartość 42"}));

    DoubleClickRow(d, 1);
    EXPECT_EQ(Find<QComboBox>("ComCBox").currentText().toStdString(), "tcp://" + address);
    EXPECT_EQ(Find<QLineEdit>("eSlave").text(), "17");
    // The time-out used by the scan is carried into the window along with the port and address.
    EXPECT_EQ(Find<QLineEdit>("eTimeout").text(), "100") << "the time-out the device answered within";
    Settle();
    EXPECT_EQ(Indicator(), kGreen);
}

// "sim-none" names a port that does not exist; the first two starts are refused before any port is
// opened.
TEST_F(ScanDialogTest, WhatCannotBeScannedIsSaidAndNothingStarts) {
    ScanDialog& d = OpenScanDialog();
    UsePort(d, "sim-none");
    for (QCheckBox* box : d.cbParities) SetChecked(box, false);
    ClickButton(d.btStart);
    EXPECT_FALSE(d.Scanning());
    EXPECT_EQ(d.lbScanStatus->text(), "Zaznacz co najmniej jedną szybkość i jedną parzystość.");

    SetChecked(d.cbParities[1], true);
    TypeInto(d.seLastAddress, "3");
    // First 9 and last 3 are accepted by the spin boxes; the dialog refuses the range when Start
    // is clicked.
    TypeInto(d.seFirstAddress, "9");
    ClickButton(d.btStart);
    EXPECT_FALSE(d.Scanning());
    EXPECT_EQ(d.lbScanStatus->text(), "Adres początkowy jest większy niż końcowy.");

    // A port that is not there fails at every setting: the scan says so.
    TypeInto(d.seFirstAddress, "1");
    ClickButton(d.btStart);
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(d));
    EXPECT_TRUE(d.lbScanStatus->text().startsWith("Nie można otworzyć portu: nie ma takiego portu"))
        << d.lbScanStatus->text().toStdString();
}

// Addresses 4 to 6 at 38400 find address 5 alone.
TEST_F(ScanDialogTest, TheResultsAreSavedAsCsv) {
    const auto sim = StartDevices();
    ScanDialog& d = OpenScanDialog();
    UsePort(d, sim->PortName());
    ASSERT_NO_FATAL_FAILURE(Choose(d, {38400}, 4, 6));
    ClickButton(d.btStart);
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(d));
    const std::filesystem::path csv = dir / "wyniki.csv";
    // The chooser is replaced by a function that returns the path, so no file dialog opens.
    d.SetCsvFileChooser([&](QWidget*) { return QString::fromStdString(csv.string()); });
    ClickButton(d.btSaveCsv);
    const std::string text = ReadWholeFile(csv);
    // The header is taken up to the first CR, since the lines end in CR LF.
    EXPECT_EQ(text.substr(0, text.find('\r')), "baud,parity,address,answer,value,exception,reply_ms,received");
    // In the address-5 row the exception field is empty; the reply time and received bytes that
    // follow it are not compared.
    EXPECT_NE(text.find("\r\n38400,even,5,value,42,,"), std::string::npos) << text;
    EXPECT_EQ(d.lbScanStatus->text(), QString("Zapisano %1.").arg(QString::fromStdString(csv.string())));
}

}  // namespace
}  // namespace kvb::test
