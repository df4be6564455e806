#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A private home for one test process: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CONFIG_DIRS,
// XDG_RUNTIME_DIR stays as it was (a pulse test needs the server's), TMPDIR points inside it.
// Created before any test runs and removed when the process ends, so no test touches the
// real user's files and no two test processes share a registry hive or a trash.
class TestEnvironment {
public:
    // Creates the folders and sets the environment; called once by the test mains.
    static void install();
    // Removes the folder tree; called by the test mains after the tests ran.
    static void uninstall();

    static std::filesystem::path root();
    static std::filesystem::path home();
    static std::filesystem::path configHome(); // $XDG_CONFIG_HOME
    static std::filesystem::path dataHome(); // $XDG_DATA_HOME
    static std::filesystem::path configDirs(); // the single folder of $XDG_CONFIG_DIRS
    static std::filesystem::path tempDir(); // $TMPDIR

    // Points HOME, the XDG variables and TMPDIR at the private folders again, as install() left
    // them, for a test that changes them.
    static void restoreVariables();
    // Removes the registry hives of the private folders (the user hive and the machine hive), so
    // the next test starts with an empty registry. See FreshHivesTest.
    static void clearHives();

    // A fresh, empty folder under the private root for one test's own files.
    static std::filesystem::path makeScratchDir(const std::string& hint = "scratch");
};

} // namespace testing_support
