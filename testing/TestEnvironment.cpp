/*
 * Keeps one private folder tree per process and points the environment at it. The paths are all
 * derived from gRoot, so they are meaningful only between install() and uninstall(); with gRoot
 * empty, home() would be the relative path "home".
 */
#include "testing/TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace testing_support {
namespace fs = std::filesystem;

namespace {
fs::path gRoot;

void setEnv(const char* name, const fs::path& value)
{
    ::setenv(name, value.c_str(), 1);
}
} // namespace

void TestEnvironment::install()
{
    if (!gRoot.empty())
        return;
    // Read before restoreVariables() replaces it, so the tree lies in the caller's temporary
    // folder; an empty TMPDIR counts as unset.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tellora-test-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the test folder " + pattern);
    gRoot = pattern;
    for (const fs::path& p : { home(), configHome(), dataHome(), configDirs(), tempDir() })
        fs::create_directories(p);
    restoreVariables();
}

void TestEnvironment::restoreVariables()
{
    setEnv("HOME", home());
    setEnv("XDG_CONFIG_HOME", configHome());
    setEnv("XDG_DATA_HOME", dataHome());
    setEnv("XDG_CONFIG_DIRS", configDirs());
    setEnv("TMPDIR", tempDir());
}

void TestEnvironment::clearHives()
{
    // The folders that hold the hives, whatever a test left in them (a lock file, a symbolic
    // link in place of a hive, a folder where a file should be); remove_all never follows links.
    for (const fs::path& folder : { configHome() / "Brellion", configDirs() / "Brellion" }) {
        // A folder that does not exist is no error for remove_all, so clearing twice is fine. A
        // real failure throws, as a leftover hive would reach the next test.
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (ec)
            throw std::runtime_error(
                "cannot clear the registry hives in " + folder.string() + ": " + ec.message());
    }
}

void TestEnvironment::uninstall()
{
    if (gRoot.empty())
        return;
    std::error_code ec;
    // The error is dropped: a folder that cannot be removed does not change the outcome of the
    // tests.
    fs::remove_all(gRoot, ec);
    gRoot.clear();
}

fs::path TestEnvironment::root()
{
    return gRoot;
}
fs::path TestEnvironment::home()
{
    return gRoot / "home";
}
fs::path TestEnvironment::configHome()
{
    return gRoot / "config";
}
fs::path TestEnvironment::dataHome()
{
    return gRoot / "data";
}
fs::path TestEnvironment::configDirs()
{
    return gRoot / "etc-xdg";
}
fs::path TestEnvironment::tempDir()
{
    return gRoot / "tmp";
}

fs::path TestEnvironment::makeScratchDir(const std::string& hint)
{
    // One counter serves every hint: "openbox" then "scratch" give openbox-0 and scratch-1. Being
    // atomic, it gives threads different numbers.
    static std::atomic<int> counter { 0 };
    fs::path dir = gRoot / "scratch" / (hint + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    return dir;
}

} // namespace testing_support
