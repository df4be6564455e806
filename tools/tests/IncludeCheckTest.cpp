#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "testing/TestEnvironment.h"
#include "tools/includecheck/IncludeChecker.h"

using includecheck::LayerTable;
using testing_support::TestEnvironment;
namespace fs = std::filesystem;

namespace {

// A small tree with the layers of the real one: platform below recorder below common below
// sounds, the recorder's public header under its own include root, testing/ for tests only.
const char* const kTable = R"(# a comment
area 0 platform
area 1 recorder
area 2 common
area 3 sounds
include-root recorder/include
folder platform/registry uses
folder platform/com uses platform/registry
folder platform/media uses platform/com
folder recorder uses platform/media
folder recorder/include uses platform/com
folder common uses recorder/include platform/registry
folder sounds uses common
test-support testing
)";

LayerTable table(const std::string& text)
{
    std::istringstream in(text);
    std::string error;
    auto read = LayerTable::read(in, error);
    EXPECT_TRUE(read) << error;
    return read.value_or(LayerTable {});
}

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

} // namespace

TEST(IncludeCheck, EachIncludeIsJudgedByTheLayersOfBothEnds)
{
    struct Case {
        const char* file;
        const char* include;
        const char* reason; // a part of the reason; empty: allowed
    };
    const std::vector<Case> cases = {
        { "platform/media/AboveIt.cpp", "sounds/Sound.h", "'sounds' sits above 'platform'" },
        { "platform/media/Missing.cpp", "sounds/NotThere.h", "sits above" },
        { "platform/media/Through.cpp", "platform/registry/Hive.h", "" },
        { "platform/registry/Sideways.cpp", "platform/com/Guid.h",
            "'platform/registry' does not use 'platform/com'" },
        { "platform/media/Beside.cpp", "Local.h", "" },
        { "common/Public.cpp", "zavrec/VoiceRecorder.h", "" },
        { "common/Inner.cpp", "recorder/wma/Wav2Wma.h", "'common' does not use 'recorder'" },
        { "sounds/Fake.cpp", "testing/Fake.h", "test support is for tests only" },
        { "sounds/tests/FakeTest.cpp", "testing/Fake.h", "" },
        { "sounds/tests/OwnTest.cpp", "sounds/Sound.h", "" },
        { "sounds/Borrowed.cpp", "common/tests/Dialogs.h", "a tests/ file is for tests only" },
        { "sounds/tests/Borrowed.cpp", "common/tests/Dialogs.h", "" },
        { "common/tests/Lent.cpp", "sounds/tests/Fixture.h", "'sounds' sits above 'common'" },
        { "recorder/tests/Sibling.cpp", "recorder/include/zavrec/VoiceRecorder.h", "" },
        { "sounds/tests/Unlinked.cpp", "recorder/wma/Wav2Wma.h", "" },
        { "sounds/tests/Below.cpp", "platform/com/Guid.h", "" },
        { "testing/Anything.h", "sounds/Sound.h", "" },
        { "sounds/Library.cpp", "QWidget", "" },
    };
    const fs::path root = TestEnvironment::makeScratchDir("tree");
    for (const char* header : { "sounds/Sound.h", "platform/registry/Hive.h", "platform/com/Guid.h",
             "platform/media/Local.h", "recorder/include/zavrec/VoiceRecorder.h", "recorder/wma/Wav2Wma.h",
             "testing/Fake.h", "common/tests/Dialogs.h", "sounds/tests/Fixture.h" })
        write(root / header, "#pragma once\n");
    for (const Case& c : cases)
        write(root / c.file, std::string("#include <vector>\n  #  include \"") + c.include + "\"\n");
    // A build folder inside the tree is not read.
    write(root / "platform/build-x/CMakeCache.txt", "");
    write(root / "platform/build-x/Generated.cpp", "#include \"sounds/Sound.h\"\n");

    std::map<std::string, includecheck::Violation> found;
    for (const auto& violation : includecheck::checkIncludes(root, table(kTable)))
        found[violation.file] = violation;
    for (const Case& c : cases) {
        const auto it = found.find(c.file);
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(it, found.end()) << c.file << ": " << it->second.reason;
            continue;
        }
        ASSERT_NE(it, found.end()) << c.file << " including " << c.include << " passed";
        EXPECT_EQ(it->second.line, 2) << c.file;
        EXPECT_EQ(it->second.included, c.include);
        EXPECT_NE(it->second.reason.find(c.reason), std::string::npos) << c.file << ": " << it->second.reason;
        found.erase(it);
    }
    EXPECT_TRUE(found.empty()) << found.begin()->first;
}

TEST(IncludeCheck, ATableLineItDoesNotUnderstandIsAnError)
{
    for (const char* text : { "area x platform\n", "area 0\n", "folder a b\n", "include-root a b\n",
             "test-support\n", "layer 0 platform\n" }) {
        std::istringstream in(text);
        std::string error;
        EXPECT_FALSE(LayerTable::read(in, error)) << text;
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}
