/*
 * Checks that the test process is cut off from the user's own folders, and that this state can be
 * brought back after a test has disturbed it. The second test changes real process variables and
 * files under the private root, then relies on restoreVariables() and clearHives() to undo both.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TestEnvironment.h"

using testing_support::TestEnvironment;

TEST(TestEnvironment, EveryUserFolderPointsIntoThePrivateRoot)
{
    const std::string root = TestEnvironment::root().string();
    ASSERT_FALSE(root.empty());
    for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "TMPDIR" }) {
        const char* value = std::getenv(name);
        // Fatal, because building a std::string from a null pointer below is undefined.
        ASSERT_NE(value, nullptr) << name;
        // rfind with position 0 matches only at the start, so this is a prefix check.
        EXPECT_EQ(std::string(value).rfind(root, 0), 0u) << name << "=" << value;
        EXPECT_TRUE(std::filesystem::is_directory(value)) << name;
    }
}

// What a registry test may leave behind: moved XDG folders, a hive that is a link to a user's own
// file. The next test starts from the private folders and no hives; the linked file stays.
TEST(TestEnvironment, RestoringAndClearingUndoWhatATestLeft)
{
    namespace fs = std::filesystem;
    const fs::path dotfile = TestEnvironment::makeScratchDir("dotfiles") / "user.reg";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link is made.
    std::ofstream(dotfile) << "[Software]\n";
    const fs::path userHive = TestEnvironment::configHome() / "Brellion" / "user.reg";
    const fs::path machineHive = TestEnvironment::configDirs() / "Brellion" / "machine.reg";
    fs::create_directories(userHive.parent_path());
    fs::create_directories(machineHive.parent_path());
    fs::create_symlink(dotfile, userHive);
    std::ofstream(machineHive) << "[Software]\n";
    ::setenv("XDG_CONFIG_HOME", "/elsewhere", 1);
    ::unsetenv("XDG_CONFIG_DIRS");

    TestEnvironment::restoreVariables();
    TestEnvironment::clearHives();

    EXPECT_EQ(fs::path(std::getenv("XDG_CONFIG_HOME")), TestEnvironment::configHome());
    ASSERT_NE(std::getenv("XDG_CONFIG_DIRS"), nullptr);
    EXPECT_EQ(fs::path(std::getenv("XDG_CONFIG_DIRS")), TestEnvironment::configDirs());
    // symlink_status looks at the link itself; following it would also report a dangling link as
    // gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(userHive)));
    EXPECT_FALSE(fs::exists(machineHive));
    // Clearing must remove the link and not the file behind it.
    EXPECT_TRUE(fs::is_regular_file(dotfile));
    EXPECT_TRUE(fs::is_directory(TestEnvironment::configHome()));
}
