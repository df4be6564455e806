// A program of the suite starting over the take journal, for the tests of the recovery: recovers
// what the journal holds as every program does at its start (UnfinishedTakes), then removes the
// working files nobody writes any more from the voice-message folder, and says what it did.
//   take_recoverer <voice-message folder> [--go <file>] [--kill-at <step>] [--kill-after-step <n>]
//                  [--count-steps] [--fat] [--stick-fails-after <n>] [--stick-killed-after <n>]
// Prints "recovered <file>", "finished <file>" (a take's own name finished in place), "damaged <file>", "left
// <why>" and "stuck <why>", a line each, the message the user would read ("text <line>" a line), and "told
// <n>" with its number of lines. With --go it first waits until that file exists, so that programs started
// one after the other begin at the same moment. With
// --kill-at (sound-written, note-updated, published, reservation-removed) it kills itself with
// SIGKILL at that step of its first recovery, as a power loss would end it; with name-made, once a
// take's name was made empty on a file system without links, before it is filled. With
// --kill-after-step it kills itself right after the n-th file-system step (from 0) of its
// recovery, and with --count-steps it prints "steps <n>", the number of those steps, and "written
// <n>", the bytes they wrote into files of the voice folder. With --fat
// the voice folder's file system looks like FAT: no hard links, no rename that refuses a name, no
// marks, no birth times. With --stick-fails-after <n> the voice folder's disk fails with EIO at every
// call once it took n bytes, as a stick pulled out while a take is put in; with --stick-killed-after
// <n> the recoverer kills itself right after the write that took them.
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "platform/files/NamingSteps.h"
#include "sounds/takes/TakeLeftovers.h"
#include "sounds/takes/TakeRecovery.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/FileStepFaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace tellora;

namespace {

TakeRecovery::Step gKillAt {};

void killAtStep(TakeRecovery::Step step)
{
    if (step == gKillAt)
        ::kill(::getpid(), SIGKILL);
}

void killWhenNameMade(platform::files::NamingStep step)
{
    if (step == platform::files::NamingStep::NameMade)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        std::fprintf(stderr,
            "usage: take_recoverer <voice folder> [--go <file>] [--kill-at <step>] [--kill-after-step <n>] "
            "[--count-steps] [--fat] [--stick-fails-after <n>] [--stick-killed-after <n>]\n");
        return 2;
    }
    const QString voice = args.takeFirst();
    QString go;
    bool fat = false;
    bool countSteps = false;
    int killAfterStep = -1;
    qint64 stickFailsAfter = -1;
    int stickFault = 0;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == u"--fat") {
            fat = true;
            continue;
        }
        if (option == u"--count-steps") {
            countSteps = true;
            continue;
        }
        if (args.isEmpty())
            return 2;
        const QString value = args.takeFirst();
        if (option == u"--go") {
            go = value;
        } else if (option == u"--kill-after-step") {
            killAfterStep = value.toInt();
        } else if (option == u"--stick-fails-after" || option == u"--stick-killed-after") {
            stickFailsAfter = value.toLongLong();
            stickFault = option == u"--stick-fails-after" ? EIO : testing_support::FileStepFaults::kKill;
        } else if (option == u"--kill-at" && value == u"name-made") {
            platform::files::setNamingObserver(killWhenNameMade);
        } else if (option == u"--kill-at") {
            const std::pair<const char*, TakeRecovery::Step> steps[] = {
                { "sound-written", TakeRecovery::Step::SoundWritten },
                { "note-updated", TakeRecovery::Step::NoteUpdated },
                { "published", TakeRecovery::Step::Published },
                { "reservation-removed", TakeRecovery::Step::ReservationRemoved },
            };
            for (const auto& [name, step] : steps)
                if (value == QLatin1String(name))
                    gKillAt = step;
            TakeRecovery::setStepObserver(killAtStep);
        } else {
            return 2;
        }
    }
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    // Started beside another one: both begin once the file is there. The wait is on the other
    // program, not on a moment.
    while (!go.isEmpty() && !QFileInfo::exists(go))
        QThread::usleep(200);

    testing_support::FileStepFaults fileSteps;
    if (fat)
        fileSteps.fatLikeUnder(QFileInfo(voice).canonicalFilePath().toStdString());
    if (stickFailsAfter >= 0)
        fileSteps.failUnderAfter(QFileInfo(voice).canonicalFilePath().toStdString(),
            static_cast<std::uint64_t>(stickFailsAfter), stickFault);
    if (countSteps || killAfterStep >= 0)
        fileSteps.arm(killAfterStep, testing_support::FileStepFaults::kKill);
    const UnfinishedTakes::Result result = UnfinishedTakes::recover();
    fileSteps.disarm();
    if (countSteps) {
        std::printf("steps %d\n", static_cast<int>(fileSteps.steps().size()));
        std::printf("written %llu\n",
            static_cast<unsigned long long>(
                fileSteps.bytesWrittenUnder(QFileInfo(voice).canonicalFilePath().toStdString())));
    }
    TakeLeftovers::removeAbandoned(voice);
    for (const QString& file : result.recovered)
        std::printf("recovered %s\n", qPrintable(file));
    for (const QString& file : result.finished)
        std::printf("finished %s\n", qPrintable(file));
    for (const QString& file : result.damaged)
        std::printf("damaged %s\n", qPrintable(file));
    for (const QString& why : result.left)
        std::printf("left %s\n", qPrintable(why));
    for (const QString& why : result.stuck)
        std::printf("stuck %s\n", qPrintable(why));
    const QString message = UnfinishedTakes::message(result);
    for (const QString& line : message.split(u'\n', Qt::SkipEmptyParts))
        std::printf("text %s\n", qPrintable(line));
    std::printf("told %lld\n", message.isEmpty() ? 0LL : static_cast<long long>(message.count(u'\n') + 1));
    return 0;
}
