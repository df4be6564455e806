// Every program of the suite started over user settings it cannot store: a settings file that
// the hive reader refuses to rewrite (keys nested deeper than a hive holds), a settings folder
// that cannot be made on a first start, a home folder that is read-only, a settings folder made
// read-only after the add-in's registration. The real programs, each in its own process with
// the test's private XDG folders, must start, say so once and leave the file as it was.
#include <gtest/gtest.h>

#include "platform/registry/Registry.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::registry::Hive;
using platform::registry::Registry;
using testing_support::TestEnvironment;

// Part of what each program says about the file, whatever keeps it from being stored.
const QString kTold = QStringLiteral("changes to the settings will not be kept");

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the user hive holds already (an add-in's registration) with a key path of 10,000 keys
// after it, as a script or a broken tool might leave it.
void refuseUserHive()
{
    const fs::path file = Registry::hiveFile(Hive::CurrentUser);
    fs::create_directories(file.parent_path());
    std::string text = fileText(file);
    text += "[K";
    for (int i = 1; i < 10000; ++i)
        text += "\\K";
    text += "]\n\"Deep\"=int:1\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

enum class Settings {
    Refused, // a settings file the hive reader will not rewrite
    NoConfigFolder, // a first start: $XDG_CONFIG_HOME is read-only and holds no settings
    ReadOnlyHome, // a first start: no XDG folders set, and the home folder read-only
    ReadOnlyFolder, // the settings folder read-only over the file the registration wrote
};

struct Program {
    const char* name;
    const char* path;
    Settings settings;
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
    auto environment = QProcessEnvironment::systemEnvironment();
    fs::path file = Registry::hiveFile(Hive::CurrentUser);
    std::optional<fs::path> readOnly;
    switch (program.settings) {
    case Settings::Refused:
        refuseUserHive();
        break;
    case Settings::NoConfigFolder:
        fs::remove_all(file.parent_path());
        readOnly = TestEnvironment::configHome();
        break;
    case Settings::ReadOnlyHome: {
        const fs::path home = TestEnvironment::makeScratchDir("read-only home");
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.remove("XDG_CONFIG_HOME");
        environment.remove("XDG_DATA_HOME");
        file = home / ".config" / "Brellion" / "user.reg";
        readOnly = home;
        break;
    }
    case Settings::ReadOnlyFolder:
        readOnly = file.parent_path();
        break;
    }
    const bool hadFile = fs::exists(file);
    const std::string text = fileText(file);
    std::optional<testing_support::ReadOnlyFolder> folder;
    if (readOnly)
        folder.emplace(*readOnly);

    QProcess process;
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The private sound server when the suite started one, never the desktop's.
    if (!environment.contains("PULSE_SERVER"))
        environment.insert("PULSE_SERVER", "unix:/nonexistent/native");
    process.setProcessEnvironment(environment);
    if (readOnly)
        process.setChildProcessModifier(testing_support::keepPermissionsBindingAfterExec);
    QString err;
    QObject::connect(&process, &QProcess::readyReadStandardError,
        [&] { err += QString::fromLocal8Bit(process.readAllStandardError()); });
    process.start(QString::fromLatin1(program.path), {});
    ASSERT_TRUE(process.waitForStarted(10000));

    // The words come once the program's event loop runs, its window made; the box then waits
    // for the user, so the program is still running.
    const bool told = testing_support::processEventsUntil(
        [&] { return err.contains(kTold) || process.state() == QProcess::NotRunning; }, 60000);
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(10000);
    err += QString::fromLocal8Bit(process.readAllStandardError());
    folder.reset();

    EXPECT_TRUE(told && running) << "stderr: " << err.toStdString();
    EXPECT_EQ(err.count(kTold), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromStdString(file.string()))) << err.toStdString();
    EXPECT_FALSE(err.contains("terminate called")) << err.toStdString();
    EXPECT_EQ(fs::exists(file), hadFile);
    EXPECT_EQ(fileText(file), text);
    fs::remove(Registry::hiveFile(Hive::CurrentUser));
}

INSTANTIATE_TEST_SUITE_P(Programs, RefusedSettingsStartTest,
    ::testing::Values(Program { "Tellora", TELLORA_PROGRAM, Settings::Refused },
        Program { "ZavViewRec", ZAVVIEWREC_PROGRAM, Settings::Refused },
        Program { "SoundDialog2", SOUNDDIALOG2_PROGRAM, Settings::Refused },
        Program { "OfficeHost", OFFICE_HOST_PROGRAM, Settings::Refused, true },
        Program { "TelloraFirstStart", TELLORA_PROGRAM, Settings::NoConfigFolder },
        Program { "TelloraReadOnlyHome", TELLORA_PROGRAM, Settings::ReadOnlyHome },
        Program { "ZavViewRecFirstStart", ZAVVIEWREC_PROGRAM, Settings::NoConfigFolder },
        Program { "SoundDialog2FirstStart", SOUNDDIALOG2_PROGRAM, Settings::NoConfigFolder },
        Program { "OfficeHostReadOnlySettings", OFFICE_HOST_PROGRAM, Settings::ReadOnlyFolder, true }),
    [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

} // namespace
