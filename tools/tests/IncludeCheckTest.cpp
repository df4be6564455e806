/*
 * Checks the include checker at three depths: its verdicts on a scratch tree, its refusal of
 * malformed layer tables, and its effect on a real CMake build. The first test writes one file per
 * case, runs checkIncludes once over the whole tree, and matches the violations back to the cases
 * by file name. Whatever is left unmatched counts as a failure. The last test builds a tiny
 * project three times in the same build folder, and each build depends on the state the one before
 * it left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"
#include "tools/includecheck/IncludeChecker.h"

using includecheck::LayerTable;
using testing_support::runProgram;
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
area 4 shell
include-root recorder/include
folder platform/registry uses
folder platform/com uses platform/registry
folder platform/media uses platform/com
folder recorder uses platform/media
folder recorder/include uses platform/com
folder common uses recorder/include platform/registry
folder sounds uses common
folder shell uses sounds
test-support testing
)";

// A table that does not parse is recorded as a failure but does not stop the test: the caller then
// gets an empty LayerTable, so later mismatches may only follow from that first error.
LayerTable table(const std::string& text)
{
    std::istringstream in(text);
    std::string error;
    auto read = LayerTable::read(in, error);
    EXPECT_TRUE(read) << error;
    return read.value_or(LayerTable {});
}

// Makes the missing parent folders first, because opening an ofstream does not create them. An
// existing file is replaced, which the build test relies on to mend Helper.h. The temporary stream
// closes at the end of its statement, so the text is written out before a checker or a build reads
// it.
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
        bool angled = false; // written #include <...>
    };
    // Each case needs a file name of its own, because the file is written from its case and its
    // violation is looked up by that name. Missing.cpp names a header that is never created: a
    // path into a higher layer is expected to be refused even when nothing is there.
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
        // The project's folders are on the include path: <...> reaches them as "..." does.
        { "common/AngledUp.cpp", "shell/X.h", "'shell' sits above 'common'", true },
        { "platform/registry/AngledSideways.cpp", "platform/com/Guid.h",
            "'platform/registry' does not use 'platform/com'", true },
        { "common/AngledPublic.cpp", "zavrec/VoiceRecorder.h", "", true },
        { "shell/AngledBelow.cpp", "sounds/Sound.h", "", true },
        { "sounds/AngledSystem.cpp", "vector", "", true },
        { "common/tests/AngledLent.cpp", "sounds/tests/Fixture.h", "'sounds' sits above 'common'", true },
    };
    const fs::path root = TestEnvironment::makeScratchDir("tree");
    // The headers hold no includes, so they can add no violation of their own. NotThere.h, QWidget
    // and vector are left out on purpose, as their cases are about names the tree does not
    // contain.
    for (const char* header : { "sounds/Sound.h", "platform/registry/Hive.h", "platform/com/Guid.h",
             "platform/media/Local.h", "recorder/include/zavrec/VoiceRecorder.h", "recorder/wma/Wav2Wma.h",
             "testing/Fake.h", "common/tests/Dialogs.h", "sounds/tests/Fixture.h", "shell/X.h" })
        write(root / header, "#pragma once\n");
    for (const Case& c : cases) {
        const std::string written
            = c.angled ? std::string("<") + c.include + ">" : std::string("\"") + c.include + "\"";
        write(root / c.file, "#include <vector>\n  #  include " + written + "\n");
    }
    // A build folder inside the tree is not read.
    write(root / "platform/build-x/CMakeCache.txt", "");
    // Platform including sounds would be a violation if this file were read. No case names the
    // file, so its entry would stay in the map and fail the last check of the test.
    write(root / "platform/build-x/Generated.cpp", "#include \"sounds/Sound.h\"\n");

    std::map<std::string, includecheck::Violation> found;
    // One entry per file: a second violation in the same file would overwrite the first. That is
    // enough here, since each case file has a single include under judgement.
    for (const auto& violation : includecheck::checkIncludes(root, table(kTable)))
        found[violation.file] = violation;
    for (const Case& c : cases) {
        const auto it = found.find(c.file);
        if (std::string(c.reason).empty()) {
            // The message is only evaluated when the check fails, which is when the iterator
            // points at an entry, so reading its reason is valid there.
            EXPECT_EQ(it, found.end()) << c.file << ": " << it->second.reason;
            continue;
        }
        // An ASSERT, because the lines below dereference the iterator.
        ASSERT_NE(it, found.end()) << c.file << " including " << c.include << " passed";
        EXPECT_EQ(it->second.line, 2) << c.file;
        EXPECT_EQ(it->second.included, c.include);
        EXPECT_EQ(it->second.angled, c.angled) << c.file;
        EXPECT_NE(it->second.reason.find(c.reason), std::string::npos) << c.file << ": " << it->second.reason;
        // Matched violations are taken out, so that what remains after the loop is a violation no
        // case expected.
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

// A tiny tree built with the real layer functions and the real check: a wrong-way include in a
// header no program compiles still stops `cmake --build` before the program is linked, and the
// mended tree builds.
TEST(IncludeCheck, AWrongWayIncludeFailsTheBuild)
{
    const fs::path tree = TestEnvironment::makeScratchDir("tiny");
    // The checker comes in as an imported executable, the one already built, so the tiny project
    // does not have to compile it. The layer and check functions are called after both
    // subdirectories have declared their libraries.
    write(tree / "CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(Tiny LANGUAGES C)\n"
        "include(" TELLORA_SOURCE_DIR "/cmake/TelloraLibrary.cmake)\n"
        "include(" TELLORA_SOURCE_DIR "/cmake/IncludeCheck.cmake)\n"
        "add_executable(tellora-includecheck IMPORTED)\n"
        "set_target_properties(tellora-includecheck PROPERTIES IMPORTED_LOCATION " INCLUDECHECK_PATH ")\n"
        "add_subdirectory(common)\n"
        "add_subdirectory(shell)\n"
        "tellora_write_layers()\n"
        "tellora_include_check()\n");
    write(tree / "common/CMakeLists.txt", "tellora_library(tiny_common INTERFACE)\n");
    // The dependency on tiny_common is what puts shell above common, and so makes an include from
    // common to shell the wrong way.
    write(tree / "shell/CMakeLists.txt",
        "tellora_library(tiny_shell INTERFACE DEPS tiny_common)\n"
        "add_executable(tiny main.c)\n"
        "target_link_libraries(tiny PRIVATE tiny_shell)\n");
    // This include goes the right way, within shell. The program never reaches Helper.h, so the
    // compiler alone would have nothing to object to.
    write(tree / "shell/main.c", "#include <shell/X.h>\nint main(void) { return 0; }\n");
    write(tree / "shell/X.h", "#pragma once\n");
    write(tree / "common/Helper.h", "#pragma once\n#include <shell/X.h>\n");

    const fs::path build = tree / "build";
    // The nested project gets the generator and make program named by this build's macros, rather
    // than whatever CMake would pick by default.
    const auto configured = runProgram({ CMAKE_COMMAND, "-S", tree.string(), "-B", build.string(), "-G",
                                           CMAKE_GENERATOR_NAME, "-DCMAKE_MAKE_PROGRAM=" MAKE_PROGRAM },
        std::chrono::seconds(120));
    ASSERT_EQ(configured.exitCode, 0) << configured.out << configured.err;

    const auto wrong = runProgram({ CMAKE_COMMAND, "--build", build.string() }, std::chrono::seconds(120));
    // The checker prints violations on its standard output and exits with 1, so the message is
    // looked for in the build's standard output.
    EXPECT_NE(wrong.exitCode, 0) << wrong.out;
    EXPECT_NE(wrong.out.find("common/Helper.h:2: #include <shell/X.h>: 'shell' sits above 'common'"),
        std::string::npos)
        << wrong.out << wrong.err;
    // No program may exist after the failed build: the check has to come before the link, not
    // merely fail beside it.
    EXPECT_FALSE(fs::exists(build / "shell/tiny"));

    // The failed run left no stamp, since the checker writes it only when the tree passes, so this
    // build has to check again.
    write(tree / "common/Helper.h", "#pragma once\n");
    const auto mended = runProgram({ CMAKE_COMMAND, "--build", build.string() }, std::chrono::seconds(120));
    EXPECT_EQ(mended.exitCode, 0) << mended.out << mended.err;
    EXPECT_TRUE(fs::exists(build / "shell/tiny"));

    // Nothing changed: the check does not run again.
    const auto again = runProgram({ CMAKE_COMMAND, "--build", build.string() }, std::chrono::seconds(120));
    // The passing run wrote the stamp and the depfile, and no listed input has changed since. The
    // missing announcement in the output is what shows that the step was skipped.
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out.find("Checking the includes"), std::string::npos) << again.out;
}
