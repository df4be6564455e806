/*
 * Runs the zavregsvr program as a child process and checks its exit code, its messages and what it
 * leaves in the registry. The tests read the registry from their own process, so the tool and the
 * test must see the same hives. One test follows a server through registering, creating an object
 * and unregistering, one covers a relative path, and the last goes through the ways the tool can
 * fail, ending with a damaged hive.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/com/Com.h"
#include "platform/com/tests/server/TestServerInterfaces.h"
#include "platform/registry/Registry.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

using platform::registry::Hive;
using platform::registry::Registry;
namespace fs = std::filesystem;

namespace {

// The initial -1 is none of the exit codes the tool itself returns.
struct ToolRun {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs zavregsvr with the test's private environment, bounded by the shared runner's timeout.
ToolRun runTool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command { ZAVREGSVR_PATH };
    command.insert(command.end(), arguments.begin(), arguments.end());
    const testing_support::ProgramOutput output = testing_support::runProgram(command);
    // The tool reports success on stdout and failure on stderr; joined, either can be searched in
    // one string.
    return { output.exitCode, output.out + output.err };
}

const std::string kClassKey = "CLSID\\" + platform::com::guidToString(CLSID_TestGreeter);

} // namespace

TEST(ZavRegSvr, RegistersAndUnregistersAServer)
{
    const ToolRun registered = runTool({ COM_TEST_SERVER_PATH });
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    EXPECT_NE(registered.output.find("DllRegisterServer"), std::string::npos) << registered.output;

    const auto module = Registry::getValue(Hive::ClassesRoot, kClassKey + "\\InprocServer32", "");
    ASSERT_TRUE(module.has_value());
    // Compares the files and not the spelling of their paths, which is left to the relative path
    // test.
    EXPECT_TRUE(fs::equivalent(std::get<std::string>(*module), COM_TEST_SERVER_PATH));

    // What the tool registered, this process can create.
    platform::com::ComPtr<ITestGreeter> greeter;
    EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, ITestGreeter::iid, greeter.putVoid()), S_OK);
    // Lets go of the object before its server is unregistered.
    greeter.reset();

    const ToolRun unregistered = runTool({ "-u", COM_TEST_SERVER_PATH });
    ASSERT_EQ(unregistered.exitCode, 0) << unregistered.output;
    // Unregistering has to remove the server's own keys and leave the CLSID key, which other
    // classes share.
    EXPECT_FALSE(Registry::keyExists(Hive::ClassesRoot, kClassKey));
    EXPECT_FALSE(Registry::keyExists(Hive::ClassesRoot, kTestGreeterProgId));
    EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, "CLSID"));
}

TEST(ZavRegSvr, RelativePathIsRegisteredAbsolute)
{
    const fs::path server = COM_TEST_SERVER_PATH;
    // The tool makes its argument absolute against the working directory, so the bare file name
    // only resolves from the server's folder. The change holds for the whole test process.
    ASSERT_EQ(::chdir(server.parent_path().c_str()), 0);
    const ToolRun run = runTool({ server.filename().string() });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto module = Registry::getValue(Hive::ClassesRoot, kClassKey + "\\InprocServer32", "");
    ASSERT_TRUE(module.has_value());
    // Compares the spelling this time: the registered path must be the absolute one, not just lead
    // to the same file.
    EXPECT_EQ(fs::path(std::get<std::string>(*module)), server);
}

TEST(ZavRegSvr, FailuresSayWhyAndExitNonZero)
{
    const fs::path scratch = testing_support::TestEnvironment::makeScratchDir("zavregsvr");
    // This file exists, so it passes the tool's check for a missing file and fails only when the
    // loader opens it.
    const fs::path textFile = scratch / "text.so";
    std::ofstream(textFile) << "not a library\n";

    // A hive that cannot be parsed makes DllRegisterServer fail.
    const fs::path hive = Registry::hiveFile(Hive::CurrentUser);
    // The folder may not exist yet, and the write to the hive further down would then fail without
    // a word.
    fs::create_directories(hive.parent_path());

    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // The codes follow how far the tool gets: 2 for the command line, 3 for finding or loading the
    // library, 4 for a missing export. In { "--", server, "-u" } the "-u" counts as a second
    // library, hence usage.
    const std::vector<Case> cases = {
        { {}, 2, "usage" },
        { { "-x", COM_TEST_SERVER_PATH }, 2, "usage" },
        { { COM_TEST_SERVER_PATH, COM_TEST_SERVER_PATH }, 2, "usage" },
        { { "--" }, 2, "usage" },
        { { "--", COM_TEST_SERVER_PATH, "-u" }, 2, "usage" },
        // After "--" a name starting with '-' is the library, not an option.
        { { "--", "-u" }, 3, "no such file" },
        { { (scratch / "missing.so").string() }, 3, "no such file" },
        { { textFile.string() }, 3, "cannot load" },
        { { COM_TEST_NOT_A_SERVER_PATH }, 4, "does not export DllRegisterServer" },
        { { "-u", COM_TEST_NOT_A_SERVER_PATH }, 4, "does not export DllUnregisterServer" },
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }

    // Written only after the cases above, none of which gets as far as calling the server. Here
    // the library loads and the export is found, so the call itself fails and the exit code is 5.
    std::ofstream(hive) << "[Software]\ngarbage\n";
    const ToolRun failed = runTool({ COM_TEST_SERVER_PATH });
    EXPECT_EQ(failed.exitCode, 5) << failed.output;
    EXPECT_NE(failed.output.find("DllRegisterServer"), std::string::npos) << failed.output;
    EXPECT_NE(failed.output.find("failed with 0x80040201"), std::string::npos) << failed.output;
}
