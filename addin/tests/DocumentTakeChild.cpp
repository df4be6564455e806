// A word processor's take into a document, in a program of its own, for the tests that end it from
// outside: records one take through the real recorder component as the add-in records a voice
// comment (into its working folder, the document store over a real .docx), and tells its parent on
// standard output.
//   document_take_child <voice folder> <document> <wav|wma> <stop file>
// Prints "recording <working file>" once the take has recorded a second, then waits for the stop
// file, stops the take (the end stores it as a voice comment on the document's first words), saves
// the document as the office program's Save does, lets the journal know the document holds the
// take, prints "stored <document>" and exits 0. With TELLORA_TAKE_CHILD_KILL_AT=step:<n> it kills
// itself right after the n-th file-system step (from 0) from Stop to the journal letting go, and
// with =count it prints each step as "step <i> <call>" and "steps <n>" before "stored". Every
// message the user would see comes as a line "report <text>".
#include "addin/CommentWrapper.h"
#include "addin/WordStore.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/SharedCodeVariant.h"
#include "common/SystemInfo.h"
#include "common/UserDialogs.h"
#include "platform/office/docx/WordDocument.h"
#include "platform/office/om/WordApplication.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/tests/PrintedReports.h"
#include "testing/FileStepFaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

using namespace tellora;
using namespace tellora::addin;
using take_survival::report;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: document_take_child <voice folder> <document> <wav|wma> <stop file>\n");
        return 2;
    }
    const QString folder = args.at(1);
    const QString stopFile = args.at(4);
    setSharedCodeVariant(SharedCodeVariant::AddIn);

    const QByteArray killAt = qgetenv("TELLORA_TAKE_CHILD_KILL_AT");
    const bool countSteps = killAt == "count";
    const int killAtFileStep = killAt.startsWith("step:") ? killAt.mid(5).toInt() : -1;
    testing_support::FileStepFaults fileSteps;
    ErrorHandler::instance().setErrorListener([](const QString& text, int) { report(text); });
    UserDialogs::setInstance(std::make_shared<take_survival::PrintedDialogs>());
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(folder));

    const auto document = std::make_shared<platform::office::WordDocument>(args.at(2));
    const auto host = platform::com::makeComObject<platform::office::WordApplication>(nullptr);
    host->setDocument(document);
    WordFactory factory { [&] { return static_cast<IOfficeApplication*>(host.get()); } };

    SoundMgr& manager = SoundMgr::getInstance();
    RecordingOptions* options = manager.getRecordingOptions();
    if (!options)
        return 3;
    options->setRecMode(args.at(3) == u"wav" ? rmWav : rmWma);
    options->setInstantRecording(true);
    manager.setTrackFactory(&factory);
    const ISoundTrackPtr sound = factory.newRecording(SystemInfo::getTemporaryFile(
        wordWorkingSubFolder(), QStringLiteral("comment"), QStringLiteral(".wma")));
    // The comment goes on the document's first word, as if the user had selected it at Record.
    const int firstWord = int(document->text().indexOf(u' '));
    factory.wordStore()->rememberStartRange(sound, 0, firstWord > 0 ? firstWord : 1);
    manager.doRecord(sound, false);
    if (!manager.Sound())
        return 4;

    int result = 0;
    bool told = false;
    bool stopping = false;
    double from = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (manager.State() == SoundMgrRecording::instance() && from < 0)
            from = manager.getPosition();
        if (!told && manager.State() == SoundMgrRecording::instance()
            && manager.getPosition() >= from + 1.0) {
            std::printf("recording %s\n", qPrintable(sound->getClassification()->FullName()));
            std::fflush(stdout);
            told = true;
        }
        if (told && !stopping && QFileInfo::exists(stopFile)) {
            stopping = true;
            if (countSteps || killAtFileStep >= 0)
                fileSteps.arm(killAtFileStep, testing_support::FileStepFaults::kKill);
            manager.stop();
        }
        if (manager.State() != SoundMgrIdle::instance())
            return;
        poll.stop();
        if (stopping) {
            // The user saves the document: the takes it holds are the document's now.
            try {
                document->save();
                for (const QString& file : factory.wordStore()->takeSavedTakes())
                    TakeJournal::takeSavedInDocument(file);
            } catch (const std::exception& error) {
                report(QString::fromUtf8(error.what()));
            }
        }
        if (countSteps && stopping) {
            take_survival::printSteps(fileSteps);
        }
        std::printf("stored %s\n", qPrintable(document->fullName()));
        std::fflush(stdout);
        result = told ? 0 : 5;
        app.quit();
    });
    poll.start(20);
    QApplication::exec();
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    return result;
}
