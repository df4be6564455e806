// Every program of the suite started over a user settings file that the hive reader refuses to
// rewrite (keys nested deeper than a hive holds): the real programs, each in its own process
// with the test's private XDG folders, must start, say so once and leave the file as it was.
#include <gtest/gtest.h>

#include "platform/registry/Registry.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::registry::Hive;
using platform::registry::Registry;

// Part of what each program says about the file.
const QString kTold = QStringLiteral("will not be rewritten");

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the user hive holds already (an add-in's registration) with a key path of 10,000 keys
// after it, as a script or a broken tool might leave it.
std::string refuseUserHive()
{
    const fs::path file = Registry::hiveFile(Hive::CurrentUser);
    fs::create_directories(file.parent_path());
    std::string text = fileText(file);
    text += "[K";
    for (int i = 1; i < 10000; ++i)
        text += "\\K";
    text += "]\n\"Deep\"=int:1\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return text;
}

struct Program {
    const char* name;
    const char* path;
    QStringList arguments;
    bool withAddIn = false;
};

void PrintTo(const Program& program, std::ostream* out)
{
    *out << program.name;
}

class RefusedSettingsStartTest : public testing_support::FreshHivesTest,
                                 public ::testing::WithParamInterface<Program> { };

TEST_P(RefusedSettingsStartTest, ProgramStartsSaysSoOnceAndKeepsTheFile)
{
    const Program& program = GetParam();
    if (program.withAddIn) {
        const auto registered = testing_support::runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH });
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
    }
    const std::string text = refuseUserHive();
    const fs::path file = Registry::hiveFile(Hive::CurrentUser);

    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The private sound server when the suite started one, never the desktop's.
    if (!environment.contains("PULSE_SERVER"))
        environment.insert("PULSE_SERVER", "unix:/nonexistent/native");
    process.setProcessEnvironment(environment);
    QString err;
    QObject::connect(&process, &QProcess::readyReadStandardError,
        [&] { err += QString::fromLocal8Bit(process.readAllStandardError()); });
    process.start(QString::fromLatin1(program.path), program.arguments);
    ASSERT_TRUE(process.waitForStarted(10000));

    // The words come once the program's event loop runs, its window made; the box then waits
    // for the user, so the program is still running.
    const bool told = testing_support::processEventsUntil(
        [&] { return err.contains(kTold) || process.state() == QProcess::NotRunning; }, 60000);
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(10000);
    err += QString::fromLocal8Bit(process.readAllStandardError());

    EXPECT_TRUE(told && running) << "stderr: " << err.toStdString();
    EXPECT_EQ(err.count(kTold), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromStdString(file.string()))) << err.toStdString();
    EXPECT_FALSE(err.contains("terminate called")) << err.toStdString();
    EXPECT_EQ(fileText(file), text);
    fs::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Programs, RefusedSettingsStartTest,
    ::testing::Values(Program { "Tellora", TELLORA_PROGRAM, {} },
        Program { "ZavViewRec", ZAVVIEWREC_PROGRAM, {} },
        Program { "SoundDialog2", SOUNDDIALOG2_PROGRAM, {} },
        Program { "OfficeHost", OFFICE_HOST_PROGRAM, {}, true }),
    [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

} // namespace
