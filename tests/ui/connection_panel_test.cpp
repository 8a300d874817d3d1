// The connection panel against the simulator and a pseudo-terminal pair.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

#include "serial/port_names.h"
#include "serial/serial_link.h"
#include "tests/support/pty_pair.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

const QColor kGreen(0, 255, 0), kRed(255, 0, 0), kGrey(128, 128, 128);

class ConnectionPanelTest : public WindowTest {
protected:
    ConnectionPanelTest() {
        SaveTestMap();
        OpenWindow();
    }

    // The serial link the window has open; each connect opens a new one.
    const SerialLink& Serial() const {
        const auto* serial = dynamic_cast<const SerialLink*>(form->CurrentLink());
        if (serial == nullptr) throw std::runtime_error("the window has no serial link open");
        return *serial;
    }

    QComboBox& PortList() const { return Find<QComboBox>("ComCBox"); }
};

TEST_F(ConnectionPanelTest, ThePortListStartsWithOdlaczonyAndKeepsTheTextShown) {
    TypeInto(PortList().lineEdit(), "typed");
    LeaveField(&PortList());
    QTest::mouseClick(PortList().lineEdit(), Qt::LeftButton);
    ASSERT_GE(PortList().count(), 1);
    EXPECT_EQ(PortList().itemText(0), "odłączony");
    EXPECT_EQ(PortList().currentText(), "typed");
}

// A pick through the open pop-up, by mouse or by keyboard, takes the entry: the focus that comes
// back from the pop-up must not rebuild the list under it.
TEST_F(ConnectionPanelTest, APickFromTheOpenListConnectsAndLoads) {
    auto sim = StartSimulator();
    const QString port = QString::fromStdString(sim->PortName());
    for (const bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "keyboard" : "mouse");
        if (form->Connected()) PickWithMouse(&PortList(), "odłączony");
        Find<QComboBox>("cbxDevice").setFocus(Qt::OtherFocusReason);  // not yet listed: entering the list fills it
        Tree().setFocus(Qt::OtherFocusReason);
        if (keyboard) {
            PickWithKeyboard(&PortList(), port);
            PickWithKeyboard(&Find<QComboBox>("cbxDevice"), "test.dat");
        } else {
            PickWithMouse(&PortList(), port);
            PickWithMouse(&Find<QComboBox>("cbxDevice"), "test.dat");
        }
        EXPECT_EQ(PortList().currentText(), port);
        EXPECT_EQ(Indicator(), kGreen);
        EXPECT_TRUE(form->Connected());
        EXPECT_EQ(Find<QComboBox>("cbxDevice").currentText(), "test.dat");
        EXPECT_EQ(form->TreeModel()->rowCount(), 3) << "the map is loaded";
    }
}

TEST_F(ConnectionPanelTest, PickingTheSimulatorsPortConnectsWithTheLineSettingsShown) {
    auto sim = StartSimulator();
    QTest::mouseClick(PortList().lineEdit(), Qt::LeftButton);
    EXPECT_GE(PortList().findText(QString::fromStdString(sim->PortName())), 1) << "the published port is listed";

    PickPort(QString::fromStdString(sim->PortName()));
    EXPECT_EQ(Indicator(), kGreen);
    EXPECT_TRUE(form->Connected());
    EXPECT_EQ(Serial().Com().PortPath, PortPathForName(sim->PortName()));
    EXPECT_EQ(Serial().Com().Mode, "19200,e,8,1");

    // Every pick in the baud or parity list reconnects with what is shown; a typed baud rate
    // counts at the next pick.
    struct Case {
        const char* parity;
        const char* baud;
        const char* mode;
    };
    for (const Case& c : {Case{"odd", "9600", "9600,o,8,1"}, Case{"none", "115200", "115200,n,8,2"},
                          Case{"even", "38400", "38400,e,8,1"}}) {
        TypeInto(Find<QComboBox>("cbxBaud").lineEdit(), c.baud);
        PickWithMouse(&Find<QComboBox>("cbxParity"), c.parity);
        EXPECT_EQ(Serial().Com().Mode, c.mode);
        EXPECT_EQ(Indicator(), kGreen) << c.mode;
    }
}

// A port typed into the field is taken with Enter: a listed port's name as if picked, and a path
// that no entry offers as it stands.
TEST_F(ConnectionPanelTest, APortTypedAndEnteredConnects) {
    auto sim = StartSimulator();
    for (const std::string& typed : {sim->PortName(), PortPathForName(sim->PortName())}) {
        SCOPED_TRACE(typed);
        PickPort(QStringLiteral("odłączony"));
        ASSERT_EQ(Indicator(), kGrey);
        TypeInto(PortList().lineEdit(), QString::fromStdString(typed));
        QTest::keyClick(PortList().lineEdit(), Qt::Key_Return);
        Settle();
        EXPECT_EQ(Indicator(), kGreen) << IndicatorReason().toStdString();
        EXPECT_EQ(Serial().Com().PortPath, PortPathForName(sim->PortName()));
    }
}

// The reply time-out typed beside the lists counts from the next connect; the interval follows the rate.
TEST_F(ConnectionPanelTest, TheReplyTimeoutFieldTakesEffectAtTheNextConnect) {
    auto sim = StartSimulator();
    EXPECT_EQ(Find<QLineEdit>("eTimeout").text(), "40");
    struct Case {
        const char* typed;
        const char* baud;
        std::uint32_t total;
        std::uint32_t interval;
    };
    for (const Case& c : {Case{"150", "19200", 150, 30}, Case{"abc", "19200", 40, 30}, Case{"20", "600", 40, 55}}) {
        SCOPED_TRACE(c.typed);
        Find<QLineEdit>("eTimeout").setText(c.typed);
        Find<QComboBox>("cbxBaud").setEditText(c.baud);
        PickPort(QString::fromStdString(sim->PortName()));
        EXPECT_EQ(Indicator(), kGreen);
        EXPECT_EQ(Serial().Timeouts().ReadTotalTimeoutConstant, c.total);
        EXPECT_EQ(Serial().Timeouts().ReadIntervalTimeout, c.interval);
    }
}

TEST_F(ConnectionPanelTest, ABaudOrParityPickActsOnThePortTextShown) {
    // No port chosen yet: the bare device prefix cannot be opened.
    PickWithMouse(&Find<QComboBox>("cbxBaud"), "38400");
    EXPECT_EQ(Indicator(), kRed);
    TypeInto(PortList().lineEdit(), "odłączony");
    PickWithMouse(&Find<QComboBox>("cbxParity"), "even");
    EXPECT_EQ(Indicator(), kGrey) << "only disconnects, even with nothing open";

    auto sim = StartSimulator();
    PickPort(QString::fromStdString(sim->PortName()));
    PickPort(QString::fromStdString(sim->PortName()));
    EXPECT_EQ(Indicator(), kGreen) << "the same port again reopens it";
    EXPECT_TRUE(form->Connected());
}

TEST_F(ConnectionPanelTest, APortThatCannotBeOpenedShowsRed) {
    for (const char* name : {"kvb-no-such-port", "", "tcp://", "rtu+tcp://127.0.0.1"}) {
        PickPort(QString::fromLatin1(name));
        EXPECT_EQ(Indicator(), kRed) << name;
        EXPECT_FALSE(form->Connected());
        EXPECT_FALSE(IndicatorReason().isEmpty()) << "the red square says why: " << name;
    }
}

TEST_F(ConnectionPanelTest, OdlaczonyClosesThePortAndShowsGrey) {
    auto sim = StartSimulator();
    PickPort(QString::fromStdString(sim->PortName()));
    ASSERT_EQ(Indicator(), kGreen);
    PickPort("odłączony");
    EXPECT_EQ(Indicator(), kGrey);
    EXPECT_EQ(IndicatorReason(), "") << "no reason to give once disconnected";
    EXPECT_FALSE(form->Connected());
}

TEST_F(ConnectionPanelTest, APulledAdapterClosesThePortAndShowsRed) {
    PtyPair line;
    ChooseDevice("test.dat");
    PickPort(QString::fromStdString(line.SlavePath()));
    ASSERT_EQ(Indicator(), kGreen);
    line.CloseMaster();
    DoubleClick(IndexOf(u"Odczyty"));
    EXPECT_EQ(Indicator(), kRed);
    EXPECT_FALSE(form->Connected());
}

TEST_F(ConnectionPanelTest, APulledAdapterShowsRedWithoutAnyExchange) {
    PtyPair line;
    PickPort(QString::fromStdString(line.SlavePath()));
    ASSERT_EQ(Indicator(), kGreen);
    QTest::qWait(1200);
    EXPECT_EQ(Indicator(), kGreen) << "an idle, present device stays green";
    line.CloseMaster();
    const QDeadlineTimer patience(5000);
    while (Indicator() != kRed && !patience.hasExpired()) QTest::qWait(50);
    EXPECT_EQ(Indicator(), kRed);
    EXPECT_FALSE(form->Connected());
}

TEST_F(ConnectionPanelTest, AStoppedSimulatorShowsRedAndPickingThePortAgainReconnects) {
    auto sim = ConnectToSimulator();
    ASSERT_EQ(Indicator(), kGreen);
    const std::string name = sim->PortName();
    sim->Stop();
    DoubleClick(IndexOf(u"Odczyty"));
    DoubleClick(IndexOf(u"W1"));
    EXPECT_EQ(Indicator(), kRed);
    EXPECT_FALSE(form->Connected());
    EXPECT_TRUE(IndicatorReason().contains("zniknął")) << "the red square says why";

    auto again = StartSimulator("test.dat", {"--name", name});
    PickPort(QString::fromStdString(name));
    EXPECT_EQ(PortList().currentText(), QString::fromStdString(name)) << "the field keeps the port picked";
    EXPECT_EQ(Indicator(), kGreen);
    DoubleClick(IndexOf(u"W1"));
    EXPECT_EQ(Value(u"W1"), "42");
}

// Enter in the field takes the port shown even when the list offers it: after the simulator
// stopped and started again, the square turns green again. The key goes where a hand's goes, to
// the widget with the focus.
TEST_F(ConnectionPanelTest, EnterOnThePortShownReconnectsARestartedSimulator) {
    auto sim = ConnectToSimulator();
    const std::string name = sim->PortName();
    sim->Stop();
    DoubleClick(IndexOf(u"W1"));
    ASSERT_EQ(Indicator(), kRed);

    auto again = StartSimulator("test.dat", {"--name", name});
    QTest::mouseClick(PortList().lineEdit(), Qt::LeftButton);
    ASSERT_GE(PortList().findText(QString::fromStdString(name)), 1) << "the restarted port is listed";
    ASSERT_EQ(PortList().currentText(), QString::fromStdString(name));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Indicator(), kGreen) << IndicatorReason().toStdString();
    DoubleClick(IndexOf(u"W1"));
    EXPECT_EQ(Value(u"W1"), "42");

    // Enter on the open port reopens it; a name the list completes is taken whole.
    QTest::mouseClick(PortList().lineEdit(), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Indicator(), kGreen);
    TypeInto(PortList().lineEdit(), QString::fromStdString(name.substr(0, name.size() - 1)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(PortList().currentText(), QString::fromStdString(name));
    EXPECT_EQ(Indicator(), kGreen) << IndicatorReason().toStdString();
}

// The red indicator's tooltip tells why the port did not open; a green one has none.
TEST_F(ConnectionPanelTest, TheRedIndicatorsTooltipSaysWhy) {
    PtyPair line;
    const struct {
        QString port;
        QString reason;
    } cases[] = {
        {"kvb-no-such-port", "nie ma takiego portu (No such file or directory)"},
        {"/dev/ptmx", "to multiplekser pseudoterminali, nie port"},
        {"/dev/null", "to nie jest port szeregowy"},
        {QString::fromStdString(line.SlavePath()), ""},
    };
    for (const auto& c : cases) {
        PickPort(c.port);
        EXPECT_EQ(Indicator(), c.reason.isEmpty() ? kGreen : kRed) << c.port.toStdString();
        EXPECT_EQ(IndicatorReason(), c.reason) << c.port.toStdString();
    }
}

}  // namespace
}  // namespace kvb::test
