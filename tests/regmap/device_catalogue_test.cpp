/*
 * Checks the device-type catalogue. It lists map files ending in .dat in any letter case across
 * one or more folders, and resolves a name to a file path. LoadDeviceType opens the map, reads it,
 * collapses every node and reports calibration nodes through a callback. The fixture loads a known
 * two-node map first, so each open failure can show that the previous map is left untouched. A
 * read fault, by contrast, keeps what was partly read. A forked child holding an exclusive flock
 * shows that a locked file is refused at once rather than waited for.
 */
#include "regmap/device_catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "regmap/errors.h"
#include "tests/regmap/map_test_bytes.h"
#include "tests/support/temp_dir.h"

namespace kvb {
namespace {

// Runs `call`; returns its MapLoadError message, or "" when it succeeded.
template <typename Call>
std::string ErrorOf(Call&& call) {
    // Only MapLoadError is turned into its message. Any other exception escapes and fails the
    // test.
    try {
        call();
    } catch (const MapLoadError& error) {
        return error.what();
    }
    return "";
}

// The text must match LoadDeviceType's open-failure message exactly, with strerror of the expected
// errno.
std::string CannotOpen(const std::filesystem::path& path, int error) {
    return "Cannot open file \"" + path.string() + "\". " + std::strerror(error);
}

// A map whose nodes are all expanded, one of them hidden below a collapsed parent.
std::string ExpandedMapBytes(const std::u16string& tag = u"") {
    // The group is saved expanded, while its register is collapsed with an expanded option below
    // it. Loading must clear the expanded flag even on a node that is hidden.
    RegisterMap map;
    RegisterNode& group = map.AppendTopLevel();
    group.descriptor.Name = u"Pomiary";
    group.states = kStateVisible | kStateHasChildren | kStateExpanded;
    RegisterNode& reg = RegisterMap::AppendChild(group);
    // The last descriptor field is the tag. With "CAL" it makes this register a calibration node,
    // reported on load.
    reg.descriptor = {u"Tryb", u"", u"5", u"HEX", u"1", u"RW", u"$0001", tag};
    reg.states = kStateVisible | kStateHasChildren;  // collapsed: its option is hidden
    RegisterNode& option = RegisterMap::AppendChild(reg);
    option.descriptor = {u"wł.", u"", u"", u"BIT", u"", u"", u"1", u""};
    option.states = kStateVisible | kStateExpanded;
    return test::SaveToBytes(map);
}

class DeviceCatalogue : public ::testing::Test {
protected:
    // The previous map that a failed open must leave alone.
    void LoadPrevious() {
        // test::kWorkedExample holds two nodes: group "G" and one register.
        dir_.WriteFile("previous.dat", test::kWorkedExample);
        LoadDeviceType(map_, dir_.Path().string(), "previous.dat");
        ASSERT_EQ(map_.NodeCount(), 2u);
    }
    void ExpectPreviousKept() {
        ASSERT_EQ(map_.NodeCount(), 2u);
        EXPECT_EQ(map_.TopLevel()[0]->descriptor.Name, u"G");
    }

    test::TempDir dir_;
    RegisterMap map_;
};

TEST_F(DeviceCatalogue, ListsMapFilesOfAnyCaseInDirectoryOrder) {
    // Every file ends in .dat in some letter case, a hidden file and the bare name ".dat"
    // included. x.txt, dat, x.dat.bak and xdat must be left out.
    for (const char* name : {"a.dat", "b.DAT", "c.Dat", ".hidden.dat", "with blank, \"quote\".dat", ".dat", "x.txt",
                             "dat", "x.dat.bak", "xdat"})
        dir_.WriteFile(name, "");
    // A directory whose name ends in .dat is listed too, which makes seven entries.
    std::filesystem::create_directory(dir_ / "folder.dat");

    // The expected order is whatever readdir yields, since ListDeviceTypes does not sort.
    std::vector<std::string> expected;
    DIR* listing = opendir(dir_.Path().c_str());
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "x.txt" || name == "dat" || name == "x.dat.bak" || name == "xdat" || name == "." || name == "..")
            continue;
        expected.push_back(name);
    }
    closedir(listing);

    const std::vector<std::string> names = ListDeviceTypes(dir_.Path().string());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.size(), 7u);
}

TEST_F(DeviceCatalogue, ListIsEmptyWithoutMapFilesOrWithoutTheDirectory) {
    EXPECT_TRUE(ListDeviceTypes(dir_.Path().string()).empty());
    // A missing directory gives an empty list, with no error.
    EXPECT_TRUE(ListDeviceTypes((dir_ / "missing").string()).empty());
}

// An installed copy lists the user's maps and the shared ones: each name once, the user's file wins.
TEST(DeviceCatalogueFolders, UserMapsComeFirstAndHideSharedMapsOfTheSameName) {
    // Folders are searched in order: the user's, a missing one and the shared one. demo.dat counts
    // once, from the user's folder. Demo.DAT differs by case, so it is a separate name.
    test::TempDir user;
    test::TempDir shared;
    user.WriteFile("demo.dat", "user's");
    user.WriteFile("own.dat", "");
    shared.WriteFile("demo.dat", "shared");
    shared.WriteFile("simple.dat", "");
    shared.WriteFile("Demo.DAT", "");  // another file on a case-sensitive file system
    const std::vector<std::string> folders = {user.Path().string(), (user / "missing").string(),
                                              shared.Path().string()};

    std::vector<std::string> names = ListDeviceTypes(folders);
    ASSERT_EQ(names.size(), 4u);
    // The first two names come from the user's folder, but their order within it follows the
    // directory, so they are sorted before comparing.
    std::vector<std::string> userNames(names.begin(), names.begin() + 2);
    std::sort(userNames.begin(), userNames.end());
    EXPECT_EQ(userNames, (std::vector<std::string>{"demo.dat", "own.dat"})) << "the user's maps come first";
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Demo.DAT", "demo.dat", "own.dat", "simple.dat"}));

    struct Case {
        const char* name;
        std::filesystem::path path;
    } cases[] = {
        {"demo.dat", user / "demo.dat"},
        {"own.dat", user / "own.dat"},
        {"simple.dat", shared / "simple.dat"},
        {"gone.dat", user / "gone.dat"},  // the error then names the user's folder
        {"/elsewhere/x.dat", "/elsewhere/x.dat"},
    };
    // A name resolves to the first folder holding it. A name found nowhere resolves into the first
    // folder, an absolute name stays as it is, and an empty folder list joins onto "/".
    for (const Case& c : cases) EXPECT_EQ(FindDeviceType(folders, c.name), c.path.string()) << c.name;
    EXPECT_EQ(FindDeviceType({}, "demo.dat"), "/demo.dat");
}

TEST(DeviceTypePath, JoinsNamesAndKeepsFullPaths) {
    struct Case {
        const char* directory;
        const char* name;
        const char* path;
    } cases[] = {
        {"/opt/kvb", "demo.dat", "/opt/kvb/demo.dat"},
        {"/opt/kvb/", "demo.dat", "/opt/kvb/demo.dat"},
        {"/opt/kvb", "z odstępem.dat", "/opt/kvb/z odstępem.dat"},
        {"/opt/kvb", "/elsewhere/x.dat", "/elsewhere/x.dat"},
        {"/opt/kvb", "sub/x.dat", "/opt/kvb/sub/x.dat"},
        {"/opt/kvb", "", "/opt/kvb/"},
    };
    // A trailing slash is not doubled, a relative path with a subfolder is appended, an absolute
    // name is kept, and an empty name gives the directory with a trailing slash.
    for (const Case& c : cases) EXPECT_EQ(DeviceTypePath(c.directory, c.name), c.path);
}

TEST_F(DeviceCatalogue, LoadingCollapsesEveryNodeAndReportsCalibration) {
    dir_.WriteFile("z odstępem.dat", ExpandedMapBytes(u"CAL"));
    int calibration = 0;
    // The callback runs once, for the single node tagged "CAL".
    LoadDeviceType(map_, dir_.Path().string(), "z odstępem.dat", [&] { ++calibration; });
    EXPECT_EQ(calibration, 1);
    EXPECT_EQ(map_.NodeCount(), 3u);
    // Every node ends up collapsed, the hidden option saved as expanded included.
    map_.ForEachNode([](const RegisterNode& n) { EXPECT_FALSE(n.HasState(kStateExpanded)); });
    // Collapsing clears only the expanded flag, and the other state bits stay.
    EXPECT_TRUE(map_.TopLevel()[0]->HasState(kStateVisible | kStateHasChildren));
}

TEST_F(DeviceCatalogue, FullPathIsUsedUnchanged) {
    test::TempDir other;
    other.WriteFile("elsewhere.dat", test::kWorkedExample);
    LoadDeviceType(map_, dir_.Path().string(), (other / "elsewhere.dat").string());
    EXPECT_EQ(map_.NodeCount(), 2u);
}

TEST_F(DeviceCatalogue, OpenFailureKeepsThePreviousMap) {
    LoadPrevious();
    std::filesystem::create_directory(dir_ / "folder.dat");
    // mkfifo makes a named pipe, on which a plain open for reading could block until a writer
    // appears.
    ASSERT_EQ(mkfifo((dir_ / "pipe.dat").c_str(), 0600), 0);
    // Each case must fail at open with its own errno. An empty name points at the directory
    // itself.
    struct Case {
        const char* name;
        int error;
    } cases[] = {
        {"folder.dat", EISDIR},
        {"missing.dat", ENOENT},
        {"", EISDIR},               // the directory itself
        {"pipe.dat", EINVAL},       // would never end or never start
    };
    for (const Case& c : cases) {
        int calibration = 0;
        EXPECT_EQ(ErrorOf([&] { LoadDeviceType(map_, dir_.Path().string(), c.name, [&] { ++calibration; }); }),
                  CannotOpen(dir_ / c.name, c.error))
            << c.name;
        ExpectPreviousKept();
        // No calibration is reported when the file never opened.
        EXPECT_EQ(calibration, 0);
    }
}

// Holds an exclusive lock on a file from another process until destroyed.
class ExclusiveLockHolder {
public:
    // Two pipes coordinate with the child. Through ready, the child tells whether it took the
    // lock. Closing release tells it to exit. flock locks belong to an open file description, so
    // the lock is held in another process, where the test's own open of the file conflicts with
    // it.
    explicit ExclusiveLockHolder(const std::filesystem::path& path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) throw std::runtime_error("pipe");
        child_ = fork();
        if (child_ == 0) {
            const int fd = open(path.c_str(), O_RDWR);
            // The child reports 'y' only when both the open and the exclusive lock succeeded.
            const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &ok, 1);
            char ignored;
            // The child must close its copy of the write end, or its read would never see
            // end-of-file when the parent closes its own copy.
            close(release_[1]);
            (void)!read(release_[0], &ignored, 1);  // returns when the parent closes its end
            _exit(0);
        }
        // The parent keeps only the read end of ready and the write end of release.
        close(ready[1]);
        close(release_[0]);
        char ok = 'n';
        (void)!read(ready[0], &ok, 1);
        // The constructor returns only after the child has answered, so the lock is known to be
        // held before the test tries the file. If the child dies first, the read returns nothing
        // and ok stays 'n'.
        close(ready[0]);
        locked_ = ok == 'y';
    }
    // Closing the last write end ends the child's read, and waitpid then reaps it so no zombie is
    // left.
    ~ExclusiveLockHolder() {
        close(release_[1]);
        waitpid(child_, nullptr, 0);
    }
    bool Locked() const { return locked_; }

private:
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool locked_ = false;
};

TEST_F(DeviceCatalogue, FileLockedByAWriterCannotBeOpenedUntilReleased) {
    LoadPrevious();
    dir_.WriteFile("busy.dat", ExpandedMapBytes());
    {
        ExclusiveLockHolder writer(dir_ / "busy.dat");
        ASSERT_TRUE(writer.Locked());
        EXPECT_EQ(ErrorOf([&] { LoadDeviceType(map_, dir_.Path().string(), "busy.dat"); }),
                  CannotOpen(dir_ / "busy.dat", EWOULDBLOCK));
        ExpectPreviousKept();
    }
    // Other readers are welcome while we read.
    const int reader = open((dir_ / "busy.dat").c_str(), O_RDONLY);
    // LOCK_NB makes the test fail rather than hang if the shared lock is refused. A shared lock
    // held elsewhere must not stop the load.
    ASSERT_EQ(flock(reader, LOCK_SH | LOCK_NB), 0);
    LoadDeviceType(map_, dir_.Path().string(), "busy.dat");
    EXPECT_EQ(map_.NodeCount(), 3u);
    close(reader);
}

TEST_F(DeviceCatalogue, InvalidMapKeepsWhatWasReadAndIsNotCollapsed) {
    LoadPrevious();
    const std::string bytes = ExpandedMapBytes(u"CAL");
    // Cutting the last 20 bytes breaks the file partway through.
    dir_.WriteFile("broken.dat", bytes.substr(0, bytes.size() - 20));
    int calibration = 0;
    EXPECT_EQ(ErrorOf([&] { LoadDeviceType(map_, dir_.Path().string(), "broken.dat", [&] { ++calibration; }); }),
              "Stream read error");
    // The calibration node lies before the cut, so it is reported although the load fails.
    EXPECT_EQ(calibration, 1);
    ASSERT_EQ(map_.TopLevel().size(), 1u);
    EXPECT_EQ(map_.TopLevel()[0]->children[0]->descriptor.Tag, u"CAL");
    // Collapsing follows only a successful read, so the partial tree keeps its saved expanded
    // flag.
    EXPECT_TRUE(map_.TopLevel()[0]->HasState(kStateExpanded));

    dir_.WriteFile("short.dat", "tiny");
    // LoadRegisterMap with a header fault empties the map, unlike an open failure, which keeps it.
    EXPECT_EQ(ErrorOf([&] { LoadRegisterMap(map_, (dir_ / "short.dat").string()); }),
              "Unable to load tree structure, not enough data available.");
    EXPECT_TRUE(map_.Empty());
}

}  // namespace
}  // namespace kvb
