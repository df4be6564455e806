// A second program recording into a folder, for the tests of takes that meet another process
// or end with their process: records one take from the folder's playlist through the real
// recorder component, as the programs of the suite do, and tells its parent on standard output.
//   take_child <folder> <wav|wma> <default format: wma|mp3|wav> <stop file> [office] [title:<text>]
//              [continue:<sound file>] [comment:<file>]
// Prints "recording <stored file>" once the take has recorded a second, then waits for the stop
// file, stops the take and prints "stored <stored file>" once it has ended, and exits 0. The
// parent may kill it at any moment instead. Every report and message the user would see comes as
// a line "report <text>" (its line ends as spaces). With "office" it records as the office add-in
// does, into a working file of its own as the take of a document, and stays after "stored" until
// it is killed. With a title the user types that title while the take runs (once it has recorded
// a second, before "recording" is printed). With TELLORA_TAKE_CHILD_KILL_AT=written-down or named it
// kills itself with SIGKILL at that step of putting its take in place, as a power loss would end it;
// with name-made, once the take's name was made empty on a file system without links, before it
// is filled. With continue: it continues that sound (WMA or MP3) as the sound-edit wizard does: the
// sound is decoded into its working WAV, and the take records on at its end. With comment: the take
// is a photo's spoken comment, stored under that name beside the photo, outside the voice folders.
// With TELLORA_TAKE_CHILD_KILL_AT=step:<n> it kills itself right after the n-th file-system step
// (from 0) of its take's end, and with =count it prints "steps <n>", the number of steps its end
// took, each before it as "step <i> <call>", before "stored". TELLORA_TAKE_CHILD_FAT=1 makes the
// folder's file system look like FAT: no hard links, no rename that refuses a name, no marks, no
// birth times. TELLORA_TAKE_CHILD_STICK_FAILS=<bytes>:eio makes the folder's disk fail with EIO at
// every call once it took that many bytes from Stop on, as a stick pulled out while the take is
// stored; <bytes>:kill kills the child right after the write that took them.
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/SharedCodeVariant.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "common/UserDialogs.h"
#include "platform/files/NamingSteps.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/takes/TakePublication.h"
#include "sounds/tests/PrintedReports.h"
#include "testing/FileStepFaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace tellora;
using take_survival::report;

namespace {

TakePublication::Step gKillAt {};

void killAtStep(TakePublication::Step step)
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
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    const bool office = args.size() > 5 && args.contains(QStringLiteral("office"));
    QString title;
    QString continued;
    QString comment;
    for (const QString& arg : args.mid(5)) {
        if (arg.startsWith(QLatin1String("title:")))
            title = arg.mid(6);
        else if (arg.startsWith(QLatin1String("continue:")))
            continued = arg.mid(9);
        else if (arg.startsWith(QLatin1String("comment:")))
            comment = arg.mid(8);
    }
    if (args.size() < 5
        || args.size()
            > 5 + int(office) + int(!title.isEmpty()) + int(!continued.isEmpty()) + int(!comment.isEmpty())) {
        std::fprintf(stderr,
            "usage: take_child <folder> <wav|wma> <wma|mp3|wav> <stop file> [office] [title:<text>] "
            "[continue:<sound file>] [comment:<file>]\n");
        return 2;
    }
    if (office)
        setSharedCodeVariant(SharedCodeVariant::AddIn);
    const QString folder = args.at(1);
    const TRecorderMode mode = args.at(2) == u"wav" ? rmWav : rmWma;
    const TAudioFormat format = args.at(3) == u"mp3" ? tafMp3 : args.at(3) == u"wav" ? tafWav : tafWma;
    const QString stopFile = args.at(4);

    const QByteArray killAt = qgetenv("TELLORA_TAKE_CHILD_KILL_AT");
    if (killAt == "written-down" || killAt == "named") {
        gKillAt = killAt == "named" ? TakePublication::Step::Named : TakePublication::Step::WrittenDown;
        TakePublication::setStepObserver(killAtStep);
    } else if (killAt == "name-made") {
        platform::files::setNamingObserver(killWhenNameMade);
    }
    const bool countSteps = killAt == "count";
    int killAtFileStep = -1;
    if (killAt.startsWith("step:"))
        killAtFileStep = killAt.mid(5).toInt();
    testing_support::FileStepFaults fileSteps;
    if (qgetenv("TELLORA_TAKE_CHILD_FAT") == "1")
        fileSteps.fatLikeUnder(QFileInfo(args.at(1)).absoluteFilePath().toStdString());
    ErrorHandler::instance().setErrorListener([](const QString& text, int) { report(text); });
    UserDialogs::setInstance(std::make_shared<take_survival::PrintedDialogs>());
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(folder));
    AppProps::setPreferredAudioFormat(QStringLiteral("default"), format);
    SoundMgr& manager = SoundMgr::getInstance();
    RecordingOptions* options = manager.getRecordingOptions();
    if (!options)
        return 3;
    options->setRecMode(mode);
    options->setInstantRecording(true);

    DirectoryPlayList playlist(DirectoryInfo::create(folder));
    if (office) {
        const IFileInfoPtr file = SystemInfo::getTemporaryFile(
            QStringLiteral("Tellora\\Word"), QStringLiteral("comment"), QStringLiteral(".wma"));
        manager.doRecord(
            manager.getTrackFactory()->newSoundTrackForRecording(TGlob {}, file, nullptr), false);
    } else if (!continued.isEmpty()) {
        const ISoundTrackPtr sound = manager.getTrackFactory()->newSoundTrackForRecording(
            TGlob {}, FileInfo::create(continued), nullptr);
        sound->setOriginal(tempWavFileFor(sound->getClassification()));
        bool decoded = false;
        manager.convertWmaOrMp3ToWav(sound->getClassification(), sound->getOriginal(), &decoded);
        if (!decoded)
            return 6;
        manager.doRecord(sound, true);
    } else if (!comment.isEmpty()) {
        manager.doRecord(manager.getTrackFactory()->newSoundTrackForRecording(
                             TGlob {}, FileInfo::create(comment), nullptr),
            false);
    } else {
        playlist.doRecord(false);
    }
    const ISoundTrackPtr sound = manager.Sound();
    if (!sound)
        return 4;

    int result = 0;
    bool told = false;
    bool stopping = false;
    double from = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QString stored = sound->getClassification()->FullName();
        // A continued take's position may count from the sound's end: a second of its own.
        if (manager.State() == SoundMgrRecording::instance() && from < 0)
            from = manager.getPosition();
        if (!told && manager.State() == SoundMgrRecording::instance()
            && manager.getPosition() >= from + 1.0) {
            if (!title.isEmpty()) {
                // Typed while the take runs; the manager notes it with the take's position.
                sound->setTitle(title);
                manager.getPosition();
            }
            std::printf("recording %s\n", qPrintable(stored));
            std::fflush(stdout);
            told = true;
        }
        if (told && !stopping && QFileInfo::exists(stopFile)) {
            stopping = true;
            if (const QString fails = qEnvironmentVariable("TELLORA_TAKE_CHILD_STICK_FAILS");
                !fails.isEmpty())
                fileSteps.failUnderAfter(QFileInfo(folder).canonicalFilePath().toStdString(),
                    fails.section(u':', 0, 0).toULongLong(),
                    fails.section(u':', 1) == u"kill" ? testing_support::FileStepFaults::kKill : EIO);
            if (countSteps || killAtFileStep >= 0)
                fileSteps.arm(killAtFileStep, testing_support::FileStepFaults::kKill);
            manager.stop();
        }
        if (manager.State() == SoundMgrIdle::instance()) {
            if (countSteps && stopping) {
                take_survival::printSteps(fileSteps);
            }
            // The file the take became (a name of its own when another took its first one).
            std::printf("stored %s\n", qPrintable(sound->getClassification()->FullName()));
            std::fflush(stdout);
            result = told ? 0 : 5;
            if (office && stopping)
                poll.stop(); // the document is never saved: the program waits to be killed
            else
                app.quit();
        }
    });
    poll.start(20);
    QApplication::exec();
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    return result;
}
