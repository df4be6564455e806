#include "addin/tests/AddInModuleFixture.h"

#include "addin/CommentWrapper.h"
#include "addin/EmailWrapper.h"
#include "addin/ExcelCommentWrapper.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/ShrinkWorker.h"
#include "common/SystemInfo.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"

#include <QDeadlineTimer>
#include <QImage>
#include <gmock/gmock.h>
#include <thread>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// Counts a worker in as its thread does: from another thread, then lets the queued timer switch
// arrive.
void countInFromWorkerThread(addin::TAddInModule& module)
{
    std::thread([&] { module.startCheckSynchronizeLoop(); }).join();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// A real worker, not started: it shrinks a picture of the folder into small.jpg.
ShrinkWorker* shrinkWorker(const QString& dir)
{
    const QString source = dir + "/big.png";
    QImage(64, 48, QImage::Format_RGB32).save(source);
    return new ShrinkWorker(
        { FileInfo::create(source), FileInfo::create(dir + "/small.jpg") }, { 16, 16 }, 80);
}

} // namespace

// The timer runs exactly while a worker is counted in: two workers keep it on until the second
// clean-up, a clean-up without a worker counted in changes nothing.
TEST_F(AddInModuleTest, CheckSynchronizeTimerRunsWhileWorkersAreCountedIn)
{
    connect();
    EXPECT_FALSE(module->checkSynchronizeTimerActive());

    module->stopCheckSynchronizeLoop();
    EXPECT_EQ(module->checkSynchClientCount(), 0);
    EXPECT_FALSE(module->checkSynchronizeTimerActive());

    countInFromWorkerThread(*module);
    countInFromWorkerThread(*module);
    EXPECT_EQ(module->checkSynchClientCount(), 2);
    EXPECT_TRUE(module->checkSynchronizeTimerActive());
    module->stopCheckSynchronizeLoop();
    EXPECT_TRUE(module->checkSynchronizeTimerActive());
    module->stopCheckSynchronizeLoop();
    EXPECT_FALSE(module->checkSynchronizeTimerActive());
    module->stopCheckSynchronizeLoop();
    EXPECT_EQ(module->checkSynchClientCount(), 0);
}

// A real worker counts itself in when its run ends and out in its clean-up, which runs before
// its terminate handler; without the module nothing is counted.
TEST_F(AddInModuleTest, RealWorkersCountThemselvesInAndOut)
{
    connect();
    auto* worker = shrinkWorker(dir);
    int countInHandler = -1;
    bool ended = false;
    worker->setOnTerminate(nullptr, [&] {
        countInHandler = module->checkSynchClientCount();
        ended = true;
    });
    worker->start();
    // The run has ended and the clean-up waits: the worker is counted in.
    ASSERT_TRUE(worker->wait(QDeadlineTimer(30000)));
    EXPECT_EQ(module->checkSynchClientCount(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_EQ(countInHandler, 0);
    EXPECT_FALSE(module->checkSynchronizeTimerActive());
    EXPECT_TRUE(QFile::exists(dir + "/small.jpg"));
}

// An owner that waits for its worker and frees it before the clean-up was delivered leaves no
// worker counted in, so the timer stops and shut-down reports nothing.
TEST_F(AddInModuleTest, WorkerFreedBeforeItsCleanUpIsCountedOut)
{
    connect();
    auto* worker = shrinkWorker(dir);
    worker->start();
    ASSERT_TRUE(worker->wait(QDeadlineTimer(30000)));
    ASSERT_EQ(module->checkSynchClientCount(), 1);
    delete worker;
    EXPECT_EQ(module->checkSynchClientCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(module->checkSynchronizeTimerActive());
}

// Begin shut-down with a worker still waiting names the count in the log.
TEST_F(AddInModuleTest, ShutdownReportsWorkersStillCountedIn)
{
    writeLoggingProperties();
    connect();
    ASSERT_EQ(module->OnStartupComplete(), S_OK);
    countInFromWorkerThread(*module);
    countInFromWorkerThread(*module);
    ASSERT_EQ(module->OnBeginShutdown(), S_OK);
    EXPECT_TRUE(
        readAll(logFile()).contains("CheckSynchronize timer still active. fCheckSyncClientCount is: 2"));
    module->stopCheckSynchronizeLoop();
    module->stopCheckSynchronizeLoop();
}

// Closing the office program during a take stops it as closing the control window does, and
// frees the sound manager (releasing the recorder) only once the take has ended.
TEST_F(AddInModuleTest, ShutdownDuringATakeStopsItBeforeFreeingTheManager)
{
    connect();
    ASSERT_EQ(module->OnStartupComplete(), S_OK);
    SoundMgr& manager = SoundMgr::getInstance();
    manager.getRecordingOptions()->setInstantRecording(true);
    manager.doRecord(manager.getTrackFactory()->newSoundTrackForRecording(
                         TGlob {}, FileInfo::create(dir + "/take.wma"), nullptr),
        false);
    ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }));
    const auto component = fake();

    ASSERT_EQ(module->OnBeginShutdown(), S_OK);

    EXPECT_EQ(SoundMgr::getLiveInstance(), nullptr);
    std::vector<std::string> calls;
    for (const auto& call : component->calls())
        calls.push_back(call.method);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "stop"), calls.end());
}

// Quitting one office program empties its own working folder, not the folder another office
// program records into.
TEST_F(AddInModuleTest, QuitEmptiesOnlyThisProcesssWorkingFolder)
{
    connect();
    const QString own = module->workingFolder();
    const QString other = privateFolder() + "/Word/other-process";
    QDir().mkpath(other);
    for (const QString& file :
        { own + "/mine.wav", other + "/theirs.wav", privateFolder() + "/Word/shared.wav" }) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(application->quit(), S_OK);
    EXPECT_FALSE(QFile::exists(own + "/mine.wav"));
    EXPECT_TRUE(QFile::exists(other + "/theirs.wav"));
    EXPECT_TRUE(QFile::exists(privateFolder() + "/Word/shared.wav"));
}

// When the add-in ends, its process's working folder goes with all it holds, in every host that
// has one: takes, received attachments and decoded notes do not pile up into the names of later
// takes. A link inside goes, not the file it points at.
TEST_F(AddInModuleTest, TheAddInsEndRemovesThisProcesssWorkingFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString outside
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("outside").string())
        + "/keep.wav";
    QFile(outside).open(QIODevice::WriteOnly);
    const struct {
        LONG type;
        const char* host;
        QString (*subFolder)();
    } cases[] = {
        { ohtWord, "Word", addin::wordWorkingSubFolder },
        { ohtExcel, "Excel", addin::excelWorkingSubFolder },
        { ohtOutlook, "Outlook", addin::outlookWorkingSubFolder },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const auto endAndReport = [&] {
            connect("16.0", c.type);
            const QString own = module->workingFolder();
            const IFileInfoPtr take = SystemInfo::getTemporaryFile(c.subFolder(), "message", ".zav.wma");
            QDir().mkpath(own + "/images-1");
            QFile(own + "/images-1/photo.jpg").open(QIODevice::WriteOnly);
            QFile::link(outside, own + "/linked.wav");
            module->OnDisconnection(ext_dm_HostShutdown);
            connected = false;
            std::fprintf(stderr, "take in the folder: %s\nfolder: %s\nlinked file: %s\n",
                take->Directory()->FullName() == own ? "yes" : "no", QFileInfo::exists(own) ? "left" : "gone",
                QFile::exists(outside) ? "kept" : "gone");
            std::fflush(stderr);
            std::_Exit(0);
        };
        EXPECT_EXIT(endAndReport(), ::testing::ExitedWithCode(0),
            ::testing::AllOf(::testing::HasSubstr("take in the folder: yes\n"),
                ::testing::HasSubstr("folder: gone\n"), ::testing::HasSubstr("linked file: kept\n")));
    }
}
