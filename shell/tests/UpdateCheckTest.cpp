/*
 * Tests when the automatic update check falls due, what holds it back and which command line the
 * update program receives. The fixture supplies a stub updater, a stopped clock and a busy flag,
 * and the cases read the outcome from the stub's arguments and the stored date. They schedule with
 * onStart, then call onTimer themselves instead of waiting for the timer.
 */
#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ProgramFolders.h"
#include "platform/shellapi/tests/StubProgram.h"
#include "shell/StartupClock.h"
#include "shell/UpdateCheck.h"
#include "testing/FreshHivesTest.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

using namespace tellora;
using testing_support::TestEnvironment;

namespace {

const QDateTime kToday(QDate(2026, 12, 13), QTime(9, 0));

// An installation whose update program is a stub, and a clock stopped at kToday.
class UpdateCheckTest : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        const QString root = QString::fromStdString(TestEnvironment::makeScratchDir("install").string());
        // The stub goes into the same directory that setProgramDirectory names, so a check that
        // starts its program reaches the stub.
        fUpdater = std::make_unique<StubProgram>(root, QStringLiteral("updater"));
        setProgramDirectory(DirectoryInfo::create(root));
        setStartupClock([] { return kToday; });
        // The flag is read at each call, so a case can flip it between ticks. The lambda holds
        // this, which is why TearDown clears it.
        UpdateCheck::setBusyTest([this] { return fBusy; });
    }
    void TearDown() override
    {
        // A check left waiting must not tick into the next case.
        if (QTimer* timer = UpdateCheck::scheduledTimer())
            delete timer->parent();
        UpdateCheck::setBusyTest({});
        setStartupClock({});
        setProgramDirectory(nullptr);
    }

    bool fBusy = false;
    std::unique_ptr<StubProgram> fUpdater;
};

} // namespace

TEST_F(UpdateCheckTest, TheCheckIsScheduledAfterFourteenDays)
{
    struct Case {
        QString lastCheck;
        bool scheduled;
    };
    // With today at 2026-12-13, thirteen days back is 2026-11-30 and not yet due; fourteen back is
    // 2026-11-29 and due. An empty date, another format or garbage counts as due.
    const Case cases[] = {
        { kToday.date().addDays(-13).toString("yyyy-MM-dd"), false },
        { kToday.date().toString("yyyy-MM-dd"), false },
        { kToday.date().addDays(-14).toString("yyyy-MM-dd"), true },
        { "", true },
        { "13.12.2026", true },
        { "garbage", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastCheck.toStdString());
        AppProps::setStringProperty(AppProps::subKey("Zudevavez"), "LastUpdateCheck", c.lastCheck);
        UpdateCheck::onStart();
        QTimer* timer = UpdateCheck::scheduledTimer();
        EXPECT_EQ(timer != nullptr, c.scheduled);
        if (timer) {
            EXPECT_TRUE(timer->isActive());
            EXPECT_EQ(timer->interval(), 30000);
            // Deleting the parent takes the timer with it, so the next row starts with nothing
            // scheduled.
            delete timer->parent();
        }
    }
    EXPECT_FALSE(fUpdater->waitForArguments(std::chrono::milliseconds(100)));
}

TEST_F(UpdateCheckTest, ABusyTickWaitsAndAnIdleOneStartsTheSilentCheck)
{
    const QString old = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + "/Brellion/Tellora/updates/zav6.all.aiu";
    QDir().mkpath(QFileInfo(old).absolutePath());
    // The temporary QFile creates an empty file and closes it as the statement ends; the started
    // check is expected to remove it.
    QFile(old).open(QIODevice::WriteOnly);

    UpdateCheck::onStart();
    ASSERT_TRUE(UpdateCheck::scheduledTimer());
    fBusy = true;
    UpdateCheck::onTimer();
    ASSERT_TRUE(UpdateCheck::scheduledTimer());
    EXPECT_TRUE(UpdateCheck::scheduledTimer()->isActive());
    EXPECT_FALSE(fUpdater->waitForArguments(std::chrono::milliseconds(200)));
    EXPECT_EQ(AppProps::getLastUpdateCheck(), "");

    fBusy = false;
    UpdateCheck::onTimer();
    const auto arguments = fUpdater->waitForArguments();
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments,
        QStringList({ "/silent", "-url",
            UpdateCheck::updateFolderUrl()
                + "zav6.all.aiu?oldversion=" + AppProps::getApplicationVersion() }));
    EXPECT_FALSE(UpdateCheck::scheduledTimer());
    EXPECT_EQ(AppProps::getLastUpdateCheck(), "2026-12-13");
    EXPECT_FALSE(QFile::exists(old));
}

TEST_F(UpdateCheckTest, TheUsersRequestHoldsTheAutomaticCheckBack)
{
    UpdateCheck::onStart();
    EXPECT_FALSE(UpdateCheck::updateRequested());
    ASSERT_TRUE(UpdateCheck::checkForUpdate(true));
    const auto arguments = fUpdater->waitForArguments();
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments, QStringList({ "/checknow", "-url", UpdateCheck::updateFolderUrl() + "zav6.aiu" }));
    EXPECT_TRUE(UpdateCheck::updateRequested());

    // The user's request already ran the updater, so this tick must drop the timer without
    // starting a second run.
    UpdateCheck::onTimer();
    EXPECT_FALSE(UpdateCheck::scheduledTimer());
    EXPECT_FALSE(fUpdater->waitForArguments(std::chrono::milliseconds(300)));
}

TEST_F(UpdateCheckTest, WithoutAnUpdateProgramOnlyTheDateIsWritten)
{
    // Replaces the fixture's directory with one that holds no updater: the call reports false, yet
    // the date still moves to today.
    setProgramDirectory(DirectoryInfo::create(
        QString::fromStdString(TestEnvironment::makeScratchDir("empty-install").string())));
    EXPECT_FALSE(UpdateCheck::checkForUpdate(false));
    EXPECT_EQ(AppProps::getLastUpdateCheck(), "2026-12-13");
}
