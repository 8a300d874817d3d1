// The port field on a network link: a Modbus TCP address typed into "Port szer:" connects to the
// simulator's server and reads the demo map as the serial port does; a dropped connection is a
// vanished device (red with its reason, the recording stopped), and picking the address again
// reconnects.
#include <gtest/gtest.h>

#include <filesystem>

#include <QTest>

#include "tests/support/loopback_listener.h"
#include "tests/ui/ui_fixture.h"

namespace kvb::test {
namespace {

const QColor kGreen(0, 255, 0), kRed(255, 0, 0);

class NetworkPortTest : public WindowTest {
protected:
    NetworkPortTest() {
        std::filesystem::copy_file(std::filesystem::path(KVB_BIN_DIR) / "demo.dat", dir / "demo.dat");
        dir.WriteFile("kvb10cfg.INI", "[Rejestracja]\nInterval=20\n");
        OpenWindow();
        StartServer();
    }

    void StartServer() { sim = StartSimulator("demo.dat", {"--no-publish", "--tcp", address, "--rtu-tcp", gateway}); }

    // Typed into the port field, as a user enters an address that no list offers.
    void TypeAddress(const std::string& text) { PickPort(QString::fromStdString(text)); }

    std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    std::string gateway = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    std::unique_ptr<SimProcess> sim;
};

TEST_F(NetworkPortTest, ATypedAddressConnectsAndReadsTheDemoMap) {
    ChooseDevice("demo.dat");
    for (const std::string& text : {"tcp://" + address, "rtu+tcp://" + gateway}) {
        SCOPED_TRACE(text);
        LogMenu("Wyczy1");
        TypeAddress(text);
        ASSERT_EQ(Indicator(), kGreen) << IndicatorReason().toStdString();
        EXPECT_TRUE(IndicatorReason().isEmpty());

        DoubleClick(IndexOf(u"Identyfikacja"));
        const QStringList lines = LogLines();
        for (const char* line : {"Identyfikacja:", "Numer seryjny\tKV10-00042", "Wersja oprogramowania\t112",
                                 "Kod producenta\t$4B56"})
            EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << lines.join('\n').toStdString();
    }
}

TEST_F(NetworkPortTest, ADroppedConnectionShowsRedStopsTheRecordingAndPickingAgainReconnects) {
    ChooseDevice("demo.dat");
    TypeAddress("tcp://" + address);
    ASSERT_EQ(Indicator(), kGreen);
    RowMenu(IndexOf(u"SIG"), &Find<QAction>("mnRejestracja"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogLines().size() >= 3; }, 10000));

    sim->Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Indicator() == kRed; }, 10000));
    EXPECT_FALSE(form->Connected());
    EXPECT_TRUE(IndicatorReason().contains("Połączenie zerwane"))
        << "the red square says why";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->WinState().Recording; }, 10000));
    EXPECT_EQ(LogLines().last(), "") << "the recording ends with its closing empty line";

    StartServer();
    TypeAddress("tcp://" + address);
    EXPECT_EQ(Indicator(), kGreen);
    EXPECT_TRUE(form->Connected());
}

}  // namespace
}  // namespace kvb::test
