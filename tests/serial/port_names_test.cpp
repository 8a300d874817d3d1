// Port names: their device paths, their order, and where the list comes from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "serial/natural_order.h"
#include "serial/port_names.h"
#include "serial/port_scan.h"
#include "serial/virtual_port_lock.h"
#include "tests/support/temp_dir.h"

namespace kvb {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

struct OrderCase {
    const char* smaller;
    const char* larger;
};

class NaturalOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrder, PutsTheSmallerFirst) {
    EXPECT_TRUE(NaturalLess(GetParam().smaller, GetParam().larger));
    EXPECT_FALSE(NaturalLess(GetParam().larger, GetParam().smaller));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, NaturalOrder,
    ::testing::Values(OrderCase{"ttyS2", "ttyS10"}, OrderCase{"ttyS9", "ttyS10"}, OrderCase{"ttyS0", "ttyS1"},
                      OrderCase{"ttyACM0", "ttyS0"}, OrderCase{"ttyS10", "ttyUSB0"}, OrderCase{"ttyS", "ttyS0"},
                      OrderCase{"", "a"}, OrderCase{"ttyS1", "ttyS01"}, OrderCase{"ttyS01", "ttyS2"},
                      OrderCase{"a2b3", "a2b10"}, OrderCase{"a10b1", "a11b0"}, OrderCase{"1", "a"},
                      // Digit runs longer than any integer type.
                      OrderCase{"port99999999999999999999998", "port99999999999999999999999"},
                      OrderCase{"port9", "port10000000000000000000000"}));

TEST(NaturalOrderEquality, SameNameIsNotLess) {
    EXPECT_FALSE(NaturalLess("ttyS10", "ttyS10"));
    EXPECT_FALSE(NaturalLess("", ""));
}

// The probe stands in for the kernel; it answers from a fixed set and records what it was asked.
Names probedNames;
bool FakeProbe(const std::string& name) {
    probedNames.push_back(name);
    return name == "ttyS2" || name == "ttyS10" || name == "ttyS0";
}

class FakeTtyClass : public ::testing::Test {
protected:
    void SetUp() override { probedNames.clear(); }

    void AddTty(const std::string& name, bool withDevice) {
        fs::create_directories(tree_ / name);
        if (withDevice) fs::create_directories(tree_ / name / "device");
    }

    test::TempDir tree_;
};

TEST_F(FakeTtyClass, ListsDevicesInNaturalOrderAndProbesOnlyNumberedUarts) {
    for (const char* name : {"ttyS10", "ttyUSB1", "ttyS2", "ttyS3", "ttyACM0", "ttyUSB0", "ttyAMA0", "ttyS0"})
        AddTty(name, true);
    for (const char* name : {"tty0", "tty10", "console", "ptmx", "ttyS7"}) AddTty(name, false);

    EXPECT_EQ(ListSerialDeviceNames(tree_.Path(), FakeProbe),
              (Names{"ttyACM0", "ttyAMA0", "ttyS0", "ttyS2", "ttyS10", "ttyUSB0", "ttyUSB1"}));
    std::sort(probedNames.begin(), probedNames.end());
    EXPECT_EQ(probedNames, (Names{"ttyS0", "ttyS10", "ttyS2", "ttyS3"}));
}

TEST_F(FakeTtyClass, NamesOnlyStartingLikeUartsAreNotProbed) {
    AddTty("ttySAC0", true);
    AddTty("ttyS", true);
    EXPECT_EQ(ListSerialDeviceNames(tree_.Path(), FakeProbe), (Names{"ttyS", "ttySAC0"}));
    EXPECT_TRUE(probedNames.empty());
}

TEST_F(FakeTtyClass, MissingOrEmptyTreeListsNothing) {
    EXPECT_TRUE(ListSerialDeviceNames(tree_.Path(), FakeProbe).empty());
    EXPECT_TRUE(ListSerialDeviceNames(tree_ / "absent", FakeProbe).empty());
}

TEST(UartProbe, AbsentDeviceHasNoUart) { EXPECT_FALSE(HasUartBehind("ttyS4095")); }

// XDG_RUNTIME_DIR set or unset for one test, restored after it.
class RuntimeDirVariable : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv("XDG_RUNTIME_DIR")) saved_ = value;
    }
    void TearDown() override {
        if (saved_) setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    std::optional<std::string> saved_;
};

TEST_F(RuntimeDirVariable, VirtualPortDirectoryFollowsTheVariable) {
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(VirtualPortDirectory(), "/run/user/1234/kvb10cfg/ports");

    const std::string fallback = "/tmp/kvb10cfg-" + std::to_string(getuid()) + "/ports";
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(VirtualPortDirectory(), fallback);
    setenv("XDG_RUNTIME_DIR", "", 1);
    EXPECT_EQ(VirtualPortDirectory(), fallback);
}

// A published port directory in the private runtime directory, emptied after each test.
class PublishedPorts : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsurePrivateRuntimeDir();
        directory_ = VirtualPortDirectory();
        fs::create_directories(directory_);
        chmod(directory_.c_str(), 0700);
    }
    void TearDown() override {
        for (const int lock : locks_) close(lock);
        chmod(directory_.c_str(), 0700);
        for (const auto& entry : fs::directory_iterator(directory_)) fs::remove_all(entry.path());
    }

    // As a running simulator does: the name's lock held, then the link.
    void Publish(const std::string& name, const fs::path& target) {
        const int lock = TakePortNameLock(PortLockPath(directory_.string(), name));
        ASSERT_GE(lock, 0) << name;
        locks_.push_back(lock);
        PublishDead(name, target);
    }
    // As a killed simulator leaves it: the link, and the lock file that nobody holds.
    void PublishDead(const std::string& name, const fs::path& target) {
        fs::create_symlink(target, directory_ / name);
        std::ofstream(PortLockPath(directory_.string(), name)).put('x');
    }

    fs::path directory_;
    std::vector<int> locks_;
    test::TempDir targets_;
};

TEST_F(PublishedPorts, PathRule) {
    targets_.WriteFile("device", "");
    Publish("sim1", targets_ / "device");
    Publish("gone", targets_ / "absent");
    PublishDead("dead", targets_ / "device");
    std::ofstream(directory_ / "plain").put('x');
    const std::string links = directory_.string();

    const std::vector<std::pair<std::string, std::string>> cases{
        {"/dev/pts/7", "/dev/pts/7"},         // a path is used as it is
        {"/tmp/some link", "/tmp/some link"},
        {"sim1", links + "/sim1"},             // a published port: its link
        {"gone", links + "/gone"},             // even when its target is gone: the open then fails
        {"dead", "/dev/dead"},                 // its simulator has ended
        {"ttyUSB0", "/dev/ttyUSB0"},           // any other name: a device
        {"plain", "/dev/plain"},               // not a link, so not published
        {"", "/dev/"},
        {"../sim1", "/dev/../sim1"},           // never a way out of the port directory
        {"sub/sim1", "/dev/sub/sim1"},
        {".", "/dev/."},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(PortPathForName(name), path) << name;
    EXPECT_FALSE(fs::is_symlink(directory_ / "dead")) << "a dead port is removed when found";
    EXPECT_TRUE(fs::is_symlink(directory_ / "gone"));
}

TEST_F(PublishedPorts, DirectoryOthersMayWriteIsNotTrusted) {
    targets_.WriteFile("device", "");
    Publish("sim1", targets_ / "device");
    chmod(directory_.c_str(), 0777);
    EXPECT_EQ(PortPathForName("sim1"), "/dev/sim1");
    EXPECT_TRUE(ListVirtualPortNames(directory_).empty());
}

TEST_F(PublishedPorts, ListsLiveLinksInNaturalOrder) {
    targets_.WriteFile("device", "");
    for (const char* name : {"sim10", "sim2", "Sim 3", "sim1"}) Publish(name, targets_ / "device");
    std::ofstream(directory_ / "plain").put('x');
    fs::create_directory(directory_ / "folder");

    EXPECT_EQ(ListVirtualPortNames(directory_), (Names{"Sim 3", "sim1", "sim2", "sim10"}));
    EXPECT_TRUE(ListVirtualPortNames(directory_ / "absent").empty());
}

// A killed simulator leaves its link, whose device number the system may give to another program
// since: such links, and lock files nobody holds, are removed rather than listed.
TEST_F(PublishedPorts, LinksOfEndedSimulatorsAreRemovedNotListed) {
    targets_.WriteFile("device", "");
    Publish("live", targets_ / "device");
    PublishDead("reused", "/dev/null");
    PublishDead("dangling", targets_ / "absent");
    fs::create_symlink(targets_ / "device", directory_ / "lockless");

    EXPECT_EQ(ListVirtualPortNames(directory_), (Names{"live"}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(directory_)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (Names{".live.lock", "live"}));
}

// The lock of a live name is held elsewhere; looking at it takes nothing away.
TEST_F(PublishedPorts, LookingDoesNotDisturbALivePort) {
    targets_.WriteFile("device", "");
    Publish("sim1", targets_ / "device");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(VirtualPortAlive(directory_.string(), "sim1"));
        EXPECT_EQ(PortPathForName("sim1"), (directory_ / "sim1").string());
    }
    EXPECT_EQ(TakePortNameLock(PortLockPath(directory_.string(), "sim1")), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
}

TEST_F(PublishedPorts, VirtualPortsFollowTheRealOnes) {
    targets_.WriteFile("device", "");
    Publish("zz-sim2", targets_ / "device");
    Publish("aa sim10", targets_ / "device");

    Names expected = ListSerialDeviceNames("/sys/class/tty", HasUartBehind);
    expected.insert(expected.end(), {"aa sim10", "zz-sim2"});
    EXPECT_EQ(ListPortNames(), expected);
    EXPECT_EQ(ComListPorts(), JoinCommaText(expected));
    EXPECT_NE(ComListPorts().find("\"aa sim10\""), std::string::npos);
}

}  // namespace
}  // namespace kvb
