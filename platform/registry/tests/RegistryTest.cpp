/*
 * Drives the registry through its public calls against real hive files in the XDG folders. Some
 * tests write values and read them back; others lay down a hive text with writeFile, check what
 * the registry makes of it and use readFile to show that the bytes stayed the same. The
 * cross-process tests fork with spawnChild and collect the result with childSucceeded, so a
 * child's verdict travels as its exit status. Hive paths come from environment variables, which
 * one test changes while it runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/Registry.h"
#include "testing/FreshHivesTest.h"
#include "testing/TestEnvironment.h"

using platform::registry::Hive;
using platform::registry::Registry;
using platform::registry::RegistryError;
using platform::registry::Value;
using platform::registry::ValueType;
using testing_support::TestEnvironment;
namespace fs = std::filesystem;

namespace {

using RegistryHives = testing_support::FreshHivesTest;
using RegistryProcesses = testing_support::FreshHivesTest;

// Three keys deep, so a first write here also creates Software and Brellion. The line count in
// OddCharactersRoundTrip depends on this depth.
const std::string kKey = "Software\\Brellion\\Tellora";

// A file that cannot be opened gives an empty string, so a comparison with a non-empty text fails
// instead of throwing.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces earlier content. The unnamed stream is closed at the end of its statement, so the text
// is in the file before the next registry call opens it.
void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Must agree with where the registry looks for LocalMachine: Brellion/machine.reg below a folder
// listed in XDG_CONFIG_DIRS.
fs::path machineHive()
{
    return TestEnvironment::configDirs() / "Brellion" / "machine.reg";
}

// Runs `body` in a child process that cannot outlive the test by more than a few seconds.
// The child leaves through _exit, so it never runs the parent's test clean-up.
template <class Body> pid_t spawnChild(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);
        // Starts false so that a body that throws exits with 1, just like one that returns false.
        bool ok = false;
        // No exception may leave this block: it would unwind into the child's copy of the running
        // test, and the child would go on as a second test runner.
        try {
            ok = body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

// waitpid is bounded by the child's alarm.
::testing::AssertionResult childSucceeded(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return ::testing::AssertionFailure() << "waitpid failed";
    // Asked before the exit status, because WEXITSTATUS only has a meaning for a child that
    // exited. A child that hung and was ended by its alarm is reported here.
    if (WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "child killed by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "child exited with " << WEXITSTATUS(status);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(RegistryProcesses, ValueWrittenByOneProcessIsReadByAnotherAtOnce)
{
    const pid_t writer = spawnChild([] {
        Registry::setValue(Hive::CurrentUser, kKey, "FromChild", Value(std::string("hello")));
        return true;
    });
    // Waiting here puts the child's write before the parent's read, so the next line cannot pass
    // or fail by timing.
    ASSERT_TRUE(childSucceeded(writer));
    EXPECT_EQ(Registry::getValue(Hive::CurrentUser, kKey, "FromChild"), Value(std::string("hello")));

    Registry::setValue(Hive::CurrentUser, kKey, "FromParent", Value(7));
    // The child returns the comparison instead of using EXPECT_EQ, since a failure recorded in the
    // child's memory would never reach the parent's test result.
    const pid_t reader
        = spawnChild([] { return Registry::getValue(Hive::CurrentUser, kKey, "FromParent") == Value(7); });
    EXPECT_TRUE(childSucceeded(reader));
}

TEST_F(RegistryProcesses, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kPerProcess = 200;
    // A pipe used as a starting gate. Nothing is ever written to it; the children wait for its end
    // of file.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char prefix : { 'A', 'B' }) {
        children.push_back(spawnChild([&, prefix] {
            ::close(gate[1]);
            // read returns 0 only when no process holds the write end any more. That is why the
            // child closed its own copy first: with it open, the child would wait for itself until
            // the alarm.
            char byte;
            // Both writers start together when the parent closes the gate.
            if (::read(gate[0], &byte, 1) != 0)
                return false;
            // Each call rewrites the whole hive, so the two loops interleave value by value.
            // Without the re-read under the lock, one child would write back a file that lacks the
            // other's latest value.
            for (int i = 0; i < kPerProcess; ++i)
                Registry::setValue(Hive::CurrentUser, kKey, prefix + std::to_string(i), Value(i));
            return true;
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // Comes after the parent has closed its write end; waiting any earlier would block on children
    // that are still held at the gate.
    for (const pid_t child : children)
        ASSERT_TRUE(childSucceeded(child));

    // A0 to A199 and B0 to B199 never collide, so 400 names must be there, and a lost update shows
    // as a smaller count. The loop below then checks that each name holds its own index.
    EXPECT_EQ(Registry::valueNames(Hive::CurrentUser, kKey).size(), 2u * kPerProcess);
    for (const char prefix : { 'A', 'B' })
        for (int i = 0; i < kPerProcess; ++i)
            ASSERT_EQ(Registry::getValue(Hive::CurrentUser, kKey, prefix + std::to_string(i)), Value(i))
                << prefix << i;
}

TEST_F(RegistryHives, ValuesKeepTheirTypes)
{
    // The first three look alike as text and must come back as three types. The two empty values
    // must be present yet distinct, and the last two are the ends of the 32-bit range.
    const std::vector<std::pair<std::string, Value>> cases = {
        { "StringOne", Value(std::string("1")) },
        { "IntOne", Value(1) },
        { "BinaryOne", Value(std::vector<std::uint8_t> { 1 }) },
        { "EmptyString", Value(std::string()) },
        { "EmptyBinary", Value(std::vector<std::uint8_t> {}) },
        { "Min", Value(std::numeric_limits<std::int32_t>::min()) },
        { "Max", Value(std::numeric_limits<std::int32_t>::max()) },
    };
    // Everything is written before anything is read, so the earlier values must also survive the
    // rewrites made by the later ones.
    for (const auto& [name, value] : cases)
        Registry::setValue(Hive::CurrentUser, kKey, name, value);
    for (const auto& [name, value] : cases) {
        const std::optional<Value> read = Registry::getValue(Hive::CurrentUser, kKey, name);
        ASSERT_TRUE(read.has_value()) << name;
        EXPECT_EQ(*read, value) << name;
        EXPECT_EQ(platform::registry::typeOf(*read), platform::registry::typeOf(value)) << name;
    }
    // A missing value would be unequal too, but the loop above has already shown that StringOne is
    // there.
    EXPECT_NE(Registry::getValue(Hive::CurrentUser, kKey, "StringOne"), Value(1));

    // Overwriting with another type replaces the type too.
    Registry::setValue(Hive::CurrentUser, kKey, "IntOne", Value(std::string("now text")));
    EXPECT_EQ(platform::registry::typeOf(*Registry::getValue(Hive::CurrentUser, kKey, "IntOne")),
        ValueType::String);
}

TEST_F(RegistryHives, NamesMatchIgnoringCaseAndKeepTheirFirstSpelling)
{
    Registry::setValue(Hive::CurrentUser, kKey + "\\Paths", "LameEncoder", Value(std::string("a")));
    // Names the same key and value in other case. It must change the existing entry: the data
    // becomes "b" while the stored names keep the spelling of the first write.
    Registry::setValue(
        Hive::CurrentUser, "SOFTWARE\\brellion\\TELLORA\\paths", "LAMEENCODER", Value(std::string("b")));

    EXPECT_EQ(Registry::getValue(Hive::CurrentUser, "software\\BRELLION\\tellora\\PATHS", "lameencoder"),
        Value(std::string("b")));
    EXPECT_EQ(Registry::valueNames(Hive::CurrentUser, kKey + "\\Paths"),
        std::vector<std::string> { "LameEncoder" });
    // A single entry shows that SOFTWARE\brellion did not grow a second branch beside
    // Software\Brellion.
    EXPECT_EQ(Registry::subKeyNames(Hive::CurrentUser, "software"), std::vector<std::string> { "Brellion" });
    EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, "SoFtWaRe\\BrElLiOn"));
    EXPECT_TRUE(Registry::deleteValue(Hive::CurrentUser, kKey + "\\PATHS", "lameENCODER"));
    EXPECT_TRUE(Registry::valueNames(Hive::CurrentUser, kKey + "\\Paths").empty());
}

TEST_F(RegistryHives, SubKeysAndValuesListInCreationOrder)
{
    // Neither this list nor the next is in alphabetical order, so a listing that sorted its names
    // would fail.
    for (const char* name : { "Paths", "PreferredEncoding", "AlternateFileAssociations", "Export" })
        ASSERT_TRUE(Registry::createKey(Hive::CurrentUser, kKey + "\\" + name));
    for (const char* name : { "Zeta", "Alpha", "", "Mid" })
        Registry::setValue(Hive::CurrentUser, kKey, name, Value(1));
    EXPECT_EQ(Registry::subKeyNames(Hive::CurrentUser, kKey),
        (std::vector<std::string> { "Paths", "PreferredEncoding", "AlternateFileAssociations", "Export" }));
    // The default value gets no special place: written third, it is listed third.
    EXPECT_EQ(Registry::valueNames(Hive::CurrentUser, kKey),
        (std::vector<std::string> { "Zeta", "Alpha", "", "Mid" }));
    // The empty name is the key's default value.
    EXPECT_EQ(Registry::getValue(Hive::CurrentUser, kKey, ""), Value(1));
}

TEST_F(RegistryHives, MissingHiveReadsEmptyAndFirstWriteCreatesIt)
{
    const fs::path file = Registry::hiveFile(Hive::CurrentUser);
    // An assertion rather than an expectation, because the rest proves nothing about creating the
    // file if one is already there.
    ASSERT_FALSE(fs::exists(file));
    EXPECT_FALSE(Registry::getValue(Hive::CurrentUser, kKey, "X").has_value());
    EXPECT_FALSE(Registry::keyExists(Hive::CurrentUser, kKey));
    // Deleting from a hive that has no file is not an error: both calls find nothing to remove and
    // return false.
    EXPECT_FALSE(Registry::deleteValue(Hive::CurrentUser, kKey, "X"));
    EXPECT_FALSE(Registry::deleteKeyTree(Hive::CurrentUser, kKey));

    Registry::setValue(Hive::CurrentUser, kKey, "X", Value(1));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, "Software\\Brellion"));
    // Only the hive and its lock file live beside each other; no temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no particular order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "user.reg", "user.reg.lock" }));
}

TEST_F(RegistryHives, HiveFilesFollowTheXdgFolders)
{
    const fs::path home = TestEnvironment::home();
    // Both folders hold a machine.reg, and the value From tells which of the two was read.
    const fs::path dirA = TestEnvironment::makeScratchDir("xdgA");
    const fs::path dirB = TestEnvironment::makeScratchDir("xdgB");
    writeFile(dirA / "Brellion" / "machine.reg", "[Software]\n\"From\"=str:\"A\"\n");
    writeFile(dirB / "Brellion" / "machine.reg", "[Software]\n\"From\"=str:\"B\"\n");

    struct Case {
        const char* configHome; // nullptr: unset
        std::string configDirs;
        fs::path user;
        fs::path machine;
    };
    // An unset, empty or relative XDG_CONFIG_HOME falls back to .config in the home folder. In
    // XDG_CONFIG_DIRS a relative entry is passed over and a folder without the file is skipped, so
    // /nowhere, dirB, dirA gives dirB. When no folder has the file, the first one is named, and an
    // empty list means /etc/xdg.
    const std::vector<Case> cases = {
        { "/custom/config", dirA.string(), "/custom/config/Brellion/user.reg",
            dirA / "Brellion/machine.reg" },
        { nullptr, "/nowhere:" + dirB.string() + ":" + dirA.string(), home / ".config/Brellion/user.reg",
            dirB / "Brellion/machine.reg" },
        { "", "relative/dir:" + dirA.string(), home / ".config/Brellion/user.reg",
            dirA / "Brellion/machine.reg" },
        { "relative/config", "/nowhere:/also/nowhere", home / ".config/Brellion/user.reg",
            "/nowhere/Brellion/machine.reg" },
        { "/c", "", "/c/Brellion/user.reg", "/etc/xdg/Brellion/machine.reg" },
    };
    for (const Case& c : cases) {
        if (c.configHome)
            ::setenv("XDG_CONFIG_HOME", c.configHome, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("XDG_CONFIG_DIRS", c.configDirs.c_str(), 1);
        // The paths are worked out from the environment at each call, so a change takes effect
        // within the process. Only paths are compared and nothing is written, so folders such as
        // /custom/config need not exist.
        EXPECT_EQ(Registry::hiveFile(Hive::CurrentUser), c.user) << c.configDirs;
        EXPECT_EQ(Registry::hiveFile(Hive::LocalMachine), c.machine) << c.configDirs;
    }

    ::setenv("XDG_CONFIG_DIRS", ("/nowhere:" + dirB.string() + ":" + dirA.string()).c_str(), 1);
    // Reading must choose the same file as hiveFile: dirB comes before dirA, hence "B".
    EXPECT_EQ(Registry::getValue(Hive::LocalMachine, "Software", "From"), Value(std::string("B")));
    EXPECT_TRUE(Registry::hiveFile(Hive::ClassesRoot).empty());
    EXPECT_TRUE(Registry::hiveFile(Hive::Users).empty());
}

TEST_F(RegistryHives, MachineHiveIsReadOnlyAndMergedIntoClassesRoot)
{
    // The CLSID and MachineOnly sections hold no values; a section line alone is enough to make a
    // key exist.
    const std::string machineText = "[Software\\Brellion\\Tellora\\Paths]\n"
                                    "\"LameEncoder\"=str:\"/opt/lame/libmp3lame.so.0\"\n"
                                    "[Software\\Classes\\.wav]\n"
                                    "@=str:\"MachineWav\"\n"
                                    "\"Content Type\"=str:\"audio/wav\"\n"
                                    "[Software\\Classes\\CLSID\\{3B4818CA-FE8B-4752-83F4-4F055E1CCEA7}]\n"
                                    "[Software\\Classes\\MachineOnly]\n";
    writeFile(machineHive(), machineText);

    EXPECT_EQ(Registry::getValue(Hive::LocalMachine, kKey + "\\Paths", "LameEncoder"),
        Value(std::string("/opt/lame/libmp3lame.so.0")));
    // On a read-only hive setValue and both deletions throw, while createKey reports false.
    // LameEncoder does exist, so its deletion is refused because of the hive and not for want of a
    // value.
    EXPECT_THROW(Registry::setValue(Hive::LocalMachine, kKey, "X", Value(1)), RegistryError);
    EXPECT_FALSE(Registry::createKey(Hive::LocalMachine, "Software\\New"));
    EXPECT_THROW(Registry::deleteValue(Hive::LocalMachine, kKey + "\\Paths", "LameEncoder"), RegistryError);
    EXPECT_THROW(Registry::deleteKeyTree(Hive::LocalMachine, "Software"), RegistryError);
    EXPECT_THROW(Registry::setValue(Hive::Users, "X", "X", Value(1)), RegistryError);
    EXPECT_FALSE(Registry::createKey(Hive::CurrentConfig, "X"));

    // The user's classes win value by value; what the user lacks comes from the machine.
    Registry::setValue(Hive::ClassesRoot, ".WAV", "", Value(std::string("UserWav")));
    Registry::setValue(Hive::ClassesRoot, "UserOnly", "", Value(std::string("u")));
    EXPECT_EQ(Registry::getValue(Hive::ClassesRoot, ".wav", ""), Value(std::string("UserWav")));
    // The user's .WAV holds only a default value, so this one comes from the machine's .wav
    // although the user has a key of that name.
    EXPECT_EQ(Registry::getValue(Hive::ClassesRoot, ".wav", "content type"), Value(std::string("audio/wav")));
    EXPECT_EQ(
        Registry::getValue(Hive::CurrentUser, "Software\\Classes\\.wav", ""), Value(std::string("UserWav")));
    EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, "CLSID\\{3b4818ca-fe8b-4752-83f4-4f055e1ccea7}"));
    // The user's keys come first, in their own spelling and order, then the machine's keys that
    // the user lacks. The machine's .wav matches .WAV and is not listed again.
    EXPECT_EQ(Registry::subKeyNames(Hive::ClassesRoot, ""),
        (std::vector<std::string> { ".WAV", "UserOnly", "CLSID", "MachineOnly" }));
    EXPECT_EQ(
        Registry::valueNames(Hive::ClassesRoot, ".wav"), (std::vector<std::string> { "", "Content Type" }));

    // Deleting through ClassesRoot removes the user's entry; the machine's shows through again.
    EXPECT_TRUE(Registry::deleteKeyTree(Hive::ClassesRoot, ".wav"));
    EXPECT_EQ(Registry::getValue(Hive::ClassesRoot, ".wav", ""), Value(std::string("MachineWav")));
    // The key is visible in the merged view but lives only in the machine hive, so there is
    // nothing to remove in the user's. That gives false, not an exception, and the key stays.
    EXPECT_FALSE(Registry::deleteKeyTree(Hive::ClassesRoot, "MachineOnly"));
    EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, "MachineOnly"));

    // None of the refused writes, nor the writes and deletions through ClassesRoot, may have
    // touched the machine's file.
    EXPECT_EQ(readFile(machineHive()), machineText);
}

TEST_F(RegistryHives, DeleteKeyTreeRemovesTheKeyAndEverythingBelowIt)
{
    Registry::setValue(Hive::CurrentUser, "App\\Sub\\Deep", "V", Value(1));
    Registry::setValue(Hive::CurrentUser, "App\\Sub", "V", Value(2));
    Registry::setValue(Hive::CurrentUser, "App\\Other", "V", Value(3));
    // Apple begins with the letters of App and has a Sub of its own, so a deletion that compared
    // paths as plain text prefixes could be caught out here.
    Registry::setValue(Hive::CurrentUser, "Apple\\Sub", "V", Value(4));

    EXPECT_TRUE(Registry::deleteKeyTree(Hive::CurrentUser, "APP\\sub"));
    EXPECT_FALSE(Registry::keyExists(Hive::CurrentUser, "App\\Sub"));
    EXPECT_FALSE(Registry::keyExists(Hive::CurrentUser, "App\\Sub\\Deep"));
    EXPECT_EQ(Registry::getValue(Hive::CurrentUser, "App\\Other", "V"), Value(3));
    EXPECT_EQ(Registry::getValue(Hive::CurrentUser, "Apple\\Sub", "V"), Value(4));
    // The first call already removed the key, so a second one finds nothing and says so.
    EXPECT_FALSE(Registry::deleteKeyTree(Hive::CurrentUser, "App\\Sub"));

    // A re-created key starts empty rather than finding its old values.
    Registry::createKey(Hive::CurrentUser, "App\\Sub\\Deep");
    EXPECT_TRUE(Registry::valueNames(Hive::CurrentUser, "App\\Sub\\Deep").empty());

    // An empty path and a lone separator both mean the whole hive. Both are refused, and Apple is
    // looked up afterwards to show that nothing was lost.
    EXPECT_THROW(Registry::deleteKeyTree(Hive::CurrentUser, ""), RegistryError);
    EXPECT_THROW(Registry::deleteKeyTree(Hive::CurrentUser, "\\"), RegistryError);
    EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, "Apple"));
}

TEST_F(RegistryHives, OddCharactersRoundTrip)
{
    // Each text carries something with a meaning in the hive format or outside printable ASCII.
    // "100%25" must not come back as "100%", and the text with a NUL gives its length of 10
    // because a plain literal would end at the NUL.
    const std::vector<std::string> texts = {
        "line one\nline two\r\n",
        "a=b",
        "[bracketed]",
        "quote \" percent % 100%25",
        "Grüße, 日本語, 🎙",
        " leading and trailing ",
        std::string("nul\0inside", 10),
        "tab\there;semicolon#hash",
        "C:\\Windows\\path",
        "@",
        ";not a comment",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        // Key names cannot hold the separator; everything else may appear in them.
        std::string keyName = text;
        // Only the key name is changed; the value name and the data keep their backslashes. The
        // reading loop below must make the same replacement to find the key again.
        std::replace(keyName.begin(), keyName.end(), '\\', '/');
        const std::string key = kKey + "\\" + keyName;
        // Puts the text to use as key name, value name and data at once. The next line stores it
        // under a plain name as well, so a failure there points to the data alone.
        Registry::setValue(Hive::CurrentUser, key, text, Value(text));
        Registry::setValue(Hive::CurrentUser, kKey, "value " + std::to_string(i), Value(text));
    }

    // Holds each byte value from 0 to 255 once, so no byte can be mangled unnoticed.
    std::vector<std::uint8_t> allBytes(256);
    std::iota(allBytes.begin(), allBytes.end(), 0);
    Registry::setValue(Hive::CurrentUser, kKey, "bytes", Value(allBytes));

    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        std::string keyName = text;
        std::replace(keyName.begin(), keyName.end(), '\\', '/');
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, kKey + "\\" + keyName, text), Value(text)) << i;
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, kKey, "value " + std::to_string(i)), Value(text))
            << i;
    }
    // One key for each text: no name was split into two keys and no two names fell together.
    EXPECT_EQ(Registry::subKeyNames(Hive::CurrentUser, kKey).size(), texts.size());
    EXPECT_EQ(Registry::getValue(Hive::CurrentUser, kKey, "bytes"), Value(allBytes));

    // The file stays plain ASCII text with one entry a line.
    const std::string file = readFile(Registry::hiveFile(Hive::CurrentUser));
    // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it is
    // unsigned they fail the upper one. The cast only makes the message show the byte as 0 to 255.
    for (const char c : file)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(static_cast<unsigned char>(c));
    const auto lines = std::count(file.begin(), file.end(), '\n');
    // With 11 texts: 1 header, 3 sections, 12 values in Tellora (11 numbered ones and "bytes") and
    // 22 lines for the 11 sub-keys, 38 in all. A blank line between sections or a value spread
    // over two lines would break the sum.
    const auto expected = 1 /* header */ + 3 /* Software, Brellion, Tellora */ + (texts.size() + 1)
        + 2 * texts.size() /* one key with one value each */;
    EXPECT_EQ(static_cast<std::size_t>(lines), expected);
}

TEST_F(RegistryHives, DamagedHiveIsReadAroundAndNeverOverwritten)
{
    const std::string good = "[Software\\Brellion\\Tellora]\n\"Good\"=int:5\n";
    // Each damage lands between two good sections. 4294967296 is 2^32, one more than even an
    // unsigned 32-bit integer holds; GOOD repeats Good, since names match ignoring case; and the
    // broken section has an empty name between two separators.
    const std::vector<std::pair<std::string, std::string>> damages = {
        { "garbage line", "this is not a registry line\n" },
        { "bad escape", "\"Bad%Z1\"=int:1\n" },
        { "integer too big", "\"Big\"=int:4294967296\n" },
        { "unknown type", "\"Odd\"=dword:00000001\n" },
        { "unterminated string", "\"Open\"=str:\"no end\n" },
        { "duplicate value", "\"GOOD\"=int:6\n" },
        { "broken section", "[Software\\\\Empty]\n\"Lost\"=int:1\n" },
        { "unclosed section", "[Software\n\"Lost\"=int:1\n" },
    };
    const fs::path file = Registry::hiveFile(Hive::CurrentUser);
    for (const auto& [label, damage] : damages) {
        const std::string text = good + damage + "[Software\\Later]\n\"After\"=str:\"x\"\n";
        writeFile(file, text);

        // In the duplicate case this also shows that the first value wins: 5, not the later 6.
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, kKey, "Good"), Value(5)) << label;
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, "Software\\Later", "After"), Value(std::string("x")))
            << label;
        // Lost follows a section line that cannot be read. It must not be credited to Software,
        // the part of that line which could still be made out.
        EXPECT_FALSE(Registry::getValue(Hive::CurrentUser, "Software", "Lost").has_value()) << label;

        EXPECT_THROW(Registry::setValue(Hive::CurrentUser, kKey, "New", Value(1)), RegistryError) << label;
        // createKey throws here, unlike on a read-only hive, where it returns false: the user hive
        // takes writes in principle, but this file must not be rewritten.
        EXPECT_THROW(Registry::createKey(Hive::CurrentUser, "Software\\New"), RegistryError) << label;
        EXPECT_THROW(Registry::deleteKeyTree(Hive::CurrentUser, "Software"), RegistryError) << label;
        EXPECT_EQ(readFile(file), text) << label;
    }

    // A hive that cannot be opened at all reads as empty and is not replaced either.
    fs::remove(file);
    // A folder in the file's place cannot be read as a file whatever rights the tests run with,
    // which removing permissions would not ensure for root.
    fs::create_directories(file);
    EXPECT_FALSE(Registry::getValue(Hive::CurrentUser, kKey, "Good").has_value());
    EXPECT_THROW(Registry::setValue(Hive::CurrentUser, kKey, "New", Value(1)), RegistryError);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(RegistryHives, KeyPathsDeeperThanAHiveHoldsAreRefusedAndTheFileStays)
{
    // Counts keys, not separators: the path starts with one K, so the loop adds depth - 1 more,
    // and pathOf(3) is K\K\K.
    const auto pathOf = [](std::size_t depth) {
        std::string path = "K";
        for (std::size_t i = 1; i < depth; ++i)
            path += "\\K";
        return path;
    };
    struct Case {
        std::size_t depth;
        bool readable;
    };
    // 512 keys are far beyond any real key and still read and written; deeper files, up to one
    // whose destruction used to run the stack out, are read around and never rewritten.
    const Case cases[] = { { 512, true }, { 513, false }, { 10000, false }, { 100000, false } };
    const fs::path file = Registry::hiveFile(Hive::CurrentUser);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const std::string text
            = "[" + pathOf(c.depth) + "]\n\"Deep\"=int:1\n[Software\\Later]\n\"After\"=str:\"x\"\n";
        writeFile(file, text);
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, "Software\\Later", "After"), Value(std::string("x")));
        // For the deeper files the lookup stops at 512 keys. It must find nothing, which shows
        // that Deep was not hung on the key where the path passes the limit.
        EXPECT_EQ(Registry::getValue(Hive::CurrentUser, pathOf(std::min<std::size_t>(c.depth, 512)), "Deep")
                      .has_value(),
            c.readable);
        if (c.readable) {
            // This write re-reads and rewrites the whole file, so finding Deep again on the next
            // line shows that a path of exactly 512 keys survives both directions.
            Registry::setValue(Hive::CurrentUser, kKey, "New", Value(1));
            EXPECT_EQ(Registry::getValue(Hive::CurrentUser, pathOf(c.depth), "Deep"), Value(1));
            continue;
        }
        // Written out instead of EXPECT_THROW because the message is checked as well: the refusal
        // must be for the depth and not for some other failure.
        try {
            Registry::setValue(Hive::CurrentUser, kKey, "New", Value(1));
            ADD_FAILURE() << "the hive was written";
        } catch (const RegistryError& e) {
            EXPECT_NE(std::string(e.what()).find("deeper than 512 keys"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(file), text);
    }

    // Nor does the registry make such a key itself.
    fs::remove(file);
    // The file was just removed, so its absence after these two calls shows that a path that is
    // too deep is refused before a hive is created.
    EXPECT_THROW(Registry::createKey(Hive::CurrentUser, pathOf(513)), RegistryError);
    EXPECT_THROW(Registry::setValue(Hive::CurrentUser, pathOf(600), "V", Value(1)), RegistryError);
    EXPECT_FALSE(fs::exists(file));
    Registry::createKey(Hive::CurrentUser, pathOf(512));
    EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, pathOf(512)));
}

// Programs tell the user why their settings will not be kept: the reason a write is refused,
// asked without writing.
TEST_F(RegistryHives, TheReasonWritesAreRefusedIsToldBeforeWriting)
{
    // 600 keys, well past the limit of 512.
    std::string deep = "K";
    for (int i = 1; i < 600; ++i)
        deep += "\\K";
    struct Case {
        const char* name;
        std::optional<std::string> text; // nothing: no file
        std::string refusal;
    };
    // The refusals are compared word for word, since callers put them after the file's name to
    // complete a sentence.
    const Case cases[] = {
        { "no file", std::nullopt, "" },
        { "a clean file", "[Software]\n\"Kept\"=int:1\n", "" },
        { "a line that cannot be read", "[Software]\n\"Kept\"=int:x\n", "has lines that cannot be read" },
        { "a key path too deep", "[" + deep + "]\n\"Deep\"=int:1\n",
            "holds a key path deeper than 512 keys" },
    };
    const fs::path file = Registry::hiveFile(Hive::CurrentUser);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error, so the first case passes here too, and
        // each case starts without the previous one's file.
        fs::remove(file);
        if (c.text)
            writeFile(file, *c.text);
        EXPECT_EQ(Registry::writeRefusal(Hive::CurrentUser), c.refusal);
        // Writes to ClassesRoot go to the user hive, so it shares that hive's refusal.
        // LocalMachine is never written and has none to report.
        EXPECT_EQ(Registry::writeRefusal(Hive::ClassesRoot), c.refusal);
        EXPECT_EQ(Registry::writeRefusal(Hive::LocalMachine), "");
        // Asking must leave no trace in the hive: an existing file keeps its bytes and a missing
        // one is not created.
        if (c.text)
            EXPECT_EQ(readFile(file), *c.text);
        else
            EXPECT_FALSE(fs::exists(file));
    }
    // The last case left a regular file here, and a folder cannot be created until it is gone.
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_EQ(Registry::writeRefusal(Hive::CurrentUser), "cannot be read");
    fs::remove(file);
}

TEST_F(RegistryHives, SymlinkedHiveStaysALink)
{
    // The real file lies in another folder than the link, as with settings kept in one place and
    // linked from where programs look.
    const fs::path real = TestEnvironment::makeScratchDir("dotfiles") / "user.reg";
    writeFile(real, "[Software]\n\"Kept\"=int:1\n");
    const fs::path file = Registry::hiveFile(Hive::CurrentUser);
    fs::create_directories(file.parent_path());
    fs::create_symlink(real, file);

    Registry::setValue(Hive::CurrentUser, "Software", "Added", Value(2));
    // Renaming the new file over the link itself would leave a plain file here and the old text in
    // the target. The link must stay, and the last check finds the new value in the target.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Registry::getValue(Hive::CurrentUser, "Software", "Kept"), Value(1));
    EXPECT_NE(readFile(real).find("\"Added\"=int:2"), std::string::npos);
}
