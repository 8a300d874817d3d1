// Where the window finds its maps and keeps its files: beside the program in the build tree, in the
// user's XDG folders when installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <optional>

#include "tests/ui/ui_fixture.h"
#include "ui/program_files.h"

namespace kvb::test {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for the test's lifetime.
class ScopedVariable {
public:
    // The prior value is saved before anything changes, and a null value unsets the variable
    // instead of setting it.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The text is copied into old_ because a later setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that was absent before is unset again rather than left empty, so later tests see
    // the environment as it was.
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Copying is deleted so that the restore runs exactly once.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the caller's pointer is kept, so the name must outlive the object; string literals do
    // here.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserFoldersTest, XdgVariablesWinOnlyWithAnAbsolutePath) {
    struct Case {
        // Only the absolute case gets a per-variable ending: "/xdg" becomes "/xdg/data", while
        // rejected values such as "relative/dir" are set as they stand for all three variables.
        const char* value;  // of every XDG variable, before its own ending; null: unset
        bool taken;
    } cases[] = {{nullptr, false}, {"", false}, {"relative/dir", false}, {"/xdg", true}};
    // HOME is fixed so that the fallbacks are known paths under /home/anna.
    const ScopedVariable home("HOME", "/home/anna");
    for (const Case& c : cases) {
        const auto value = [&](const char* ending) {
            return c.value == nullptr ? std::optional<std::string>() : std::string(c.value) + (c.taken ? ending : "");
        };
        const auto data = value("/data"), config = value("/config"), state = value("/state");
        // These objects live inside the loop body, so each case restores the variables before the
        // next one sets them.
        const ScopedVariable dataVariable("XDG_DATA_HOME", data ? data->c_str() : nullptr);
        const ScopedVariable configVariable("XDG_CONFIG_HOME", config ? config->c_str() : nullptr);
        const ScopedVariable stateVariable("XDG_STATE_HOME", state ? state->c_str() : nullptr);
        const UserFolders user = UserFoldersFromEnvironment();
        const std::string shown = c.value != nullptr ? c.value : "(unset)";
        EXPECT_EQ(user.home, "/home/anna");
        EXPECT_EQ(user.dataHome, c.taken ? "/xdg/data" : "/home/anna/.local/share") << shown;
        EXPECT_EQ(user.configHome, c.taken ? "/xdg/config" : "/home/anna/.config") << shown;
        EXPECT_EQ(user.stateHome, c.taken ? "/xdg/state" : "/home/anna/.local/state") << shown;
    }
}

TEST(UserFoldersTest, WithoutHomeThePasswordEntryGivesIt) {
    // With HOME unset the home folder must come from elsewhere; the test only checks that it is
    // absolute and that the config folder is derived from it.
    const ScopedVariable home("HOME", nullptr);
    const UserFolders user = UserFoldersFromEnvironment();
    EXPECT_TRUE(user.home.is_absolute()) << user.home;
    EXPECT_EQ(user.configHome, user.home / ".config");
}

TEST(InstalledCopyTest, OnlyTheInstalledBinDirectoryWithTheSharedMapsCounts) {
    TempDir prefix;
    const InstallLayout layout{prefix / "usr/bin", prefix / "usr/share/kvb10cfg/maps"};
    fs::create_directories(layout.binDirectory);
    fs::create_directories(prefix / "build/release/bin");
    // The relative link makes prefix/bin lead to prefix/usr/bin, and the cases expect it and the
    // trailing-slash spelling to count, so the comparison cannot be a plain string match.
    fs::create_directory_symlink("usr/bin", prefix / "bin");  // a merged /usr

    struct Case {
        fs::path executableDirectory;
        bool mapsPresent;
        bool installed;
    } cases[] = {
        {layout.binDirectory, true, true},
        {prefix / "bin", true, true},
        {prefix / "usr/bin/", true, true},
        {layout.binDirectory, false, false},  // maps removed by hand: run as from a build tree
        {prefix / "build/release/bin", true, false},
        {prefix / "usr", true, false},
        {prefix / "missing/bin", true, false},
    };
    for (const Case& c : cases) {
        // The map directory is made or removed before every case, so each case sees its own state
        // whatever ran before it.
        if (c.mapsPresent) {
            fs::create_directories(layout.mapDirectory);
        } else {
            fs::remove_all(layout.mapDirectory);
        }
        EXPECT_EQ(IsInstalledCopy(c.executableDirectory, layout), c.installed) << c.executableDirectory;
    }
    // The executable's folder has to be the layout's bin directory itself; present maps alone are
    // not enough.
    EXPECT_FALSE(IsInstalledCopy(layout.binDirectory, {prefix / "missing", layout.mapDirectory}));
}

TEST(InstalledCopyTest, TheBuildTreeIsNoInstalledCopy) {
    // The build output folder, checked against the layout the program was built with.
    EXPECT_FALSE(IsInstalledCopy(KVB_BIN_DIR, BuiltInstallLayout()));
}

// The real window of an installed copy: the user's maps and the shared ones in "Typ:", the user's
// map of a shared name chosen, settings and log written into folders that do not exist yet.
class InstalledWindowTest : public WindowTest {
protected:
    // The window's file lookups go to an installed layout and user folders rooted in the temporary
    // directory, so the real home is never touched.
    ProgramFiles Files() const override { return InstalledProgramFiles(layout, "kvb10cfg", user); }

    InstallLayout layout{dir / "usr/bin", dir / "usr/share/kvb10cfg/maps"};
    UserFolders user{dir / "home", dir / "home/.local/share", dir / "home/.config", dir / "home/.local/state"};
};

TEST_F(InstalledWindowTest, UserMapsJoinTheSharedOnesAndFilesGoToTheXdgFolders) {
    fs::create_directories(layout.mapDirectory);
    fs::create_directories(user.dataHome / "kvb10cfg/maps");
    SaveTestMap("usr/share/kvb10cfg/maps/test.dat");
    SaveTestMap("usr/share/kvb10cfg/maps/shared.dat");
    RegisterMap own;
    own.AppendTopLevel().descriptor.Name = u"Własna";
    SaveMap("home/.local/share/kvb10cfg/maps/test.dat", own);
    SaveMap("home/.local/share/kvb10cfg/maps/own.dat", own);

    OpenWindow();
    auto& devices = Find<QComboBox>("cbxDevice");
    devices.setFocus();
    QApplication::processEvents();
    // test.dat exists in both the shared and the user folder yet is listed once, so three names
    // are expected.
    ASSERT_EQ(devices.count(), 3);
    for (const char* name : {"test.dat", "shared.dat", "own.dat"}) EXPECT_GE(devices.findText(name), 0) << name;

    ChooseDevice("test.dat");
    // Here the user's map holds only "Własna", so finding it and not finding "Odczyty" shows which
    // copy was loaded.
    EXPECT_NE(Node(u"Własna"), nullptr) << "the user's map of the same name wins";
    EXPECT_EQ(Node(u"Odczyty"), nullptr);
    ChooseDevice("shared.dat");
    EXPECT_NE(Node(u"Odczyty"), nullptr);
    EXPECT_TRUE(presenter.errors.isEmpty()) << presenter.errors.join("; ").toStdString();

    form->AppendLogLine(u"SIG\t1");
    // The settings and log folders do not exist before closing, so closing must create them under
    // the XDG config and state folders.
    CloseWindow();
    EXPECT_TRUE(fs::is_regular_file(user.configHome / "kvb10cfg/kvb10cfg.INI"));
    EXPECT_TRUE(fs::is_regular_file(user.stateHome / "kvb10cfg/kvb10cfg.log"));
    EXPECT_FALSE(fs::exists(layout.binDirectory)) << "nothing is written beside an installed program";
}

}  // namespace
}  // namespace kvb::test
