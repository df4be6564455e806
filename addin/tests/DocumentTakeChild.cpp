// An office program's take into a document or a mail draft, in a program of its own, for the tests
// that end it from outside: records one take through the real recorder component as the add-in
// records it (into its working folder, the store over a real .docx or .eml), and tells its parent
// on standard output.
//   document_take_child <voice folder> <document.docx | mailbox/folder/mail.eml> <wav|wma> <stop file>
// Prints "recording <working file>" once the take has recorded a second, then waits for the stop
// file, stops the take (the end stores it as a voice comment on the document's first words, or
// attaches it to the draft open in an inspector), saves the document or mail as the office
// program's Save does, lets the journal know which takes the saved file holds, prints
// "stored <file>" and exits 0. With TELLORA_TAKE_CHILD_KILL_AT=step:<n> it kills itself right
// after the n-th file-system step (from 0) from Stop to the journal letting go, and with =count it
// prints each step as "step <i> <call> <path>" and "steps <n>" before "stored". Every message the
// user would see comes as a line "report <text>".
#include "addin/CommentWrapper.h"
#include "addin/EmailWrapper.h"
#include "addin/OutlookStore.h"
#include "addin/WordStore.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/SharedCodeVariant.h"
#include "common/SystemInfo.h"
#include "common/UserDialogs.h"
#include "platform/office/docx/WordDocument.h"
#include "platform/office/om/MailSession.h"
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
#include <functional>
#include <stdexcept>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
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

    // The office program the take goes into: the word processor over the document, or the mail
    // program over the mailbox whose draft (<mailbox>/<folder>/<mail>.eml) is open in an inspector.
    const bool mail = args.at(2).endsWith(QLatin1String(".eml"));
    const auto host = mail
        ? platform::com::makeComObject<platform::office::WordApplication>(nullptr, ohtOutlook)
        : platform::com::makeComObject<platform::office::WordApplication>(nullptr);
    const WordStore::ApplicationSource application
        = [&] { return static_cast<IOfficeApplication*>(host.get()); };
    std::shared_ptr<platform::office::WordDocument> document;
    std::unique_ptr<SoundTrackFactory> factory;
    ISoundTrackPtr sound;
    // The user's Save, and the journal told which takes the saved file holds.
    std::function<void()> save;
    if (mail) {
        host->openMailbox(QFileInfo(QFileInfo(args.at(2)).absolutePath()).absolutePath(), olEditorHTML);
        host->mail()->open(args.at(2));
        factory = std::make_unique<OutlookFactory>(OutlookStore::MailSource {}, application);
        sound = factory->newSoundTrackForRecording(TGlob {},
            SystemInfo::getTemporaryFile(
                outlookWorkingSubFolder(), QStringLiteral("message"), QStringLiteral(".zav.wma")),
            nullptr);
        sound->setTitle(QStringLiteral("Greeting"));
        save = [&] {
            platform::office::MailSession& session = *host->mail();
            session.save(*session.inspectors().front().mail);
            ComPtr<IOutlookApplication> outlook;
            ComPtr<IMailInspector> inspector;
            ComPtr<IUnknown> item;
            ComPtr<IMailItem> saved;
            if (FAILED(host->QueryInterface(IOutlookApplication::iid, outlook.putVoid()))
                || outlook->ActiveInspector(inspector.put()) != S_OK
                || FAILED(inspector->get_CurrentItem(item.put()))
                || FAILED(item->QueryInterface(IMailItem::iid, saved.putVoid())))
                throw std::runtime_error("the saved mail is not open");
            for (const QString& file : EmailWrapper::filesHeldBy(saved.get()))
                TakeJournal::takeSavedInDocument(file);
        };
    } else {
        document = std::make_shared<platform::office::WordDocument>(args.at(2));
        host->setDocument(document);
        auto word = std::make_unique<WordFactory>(application);
        sound = word->newRecording(SystemInfo::getTemporaryFile(
            wordWorkingSubFolder(), QStringLiteral("comment"), QStringLiteral(".wma")));
        // The comment goes on the document's first word, as if the user had selected it at Record.
        const int firstWord = int(document->text().indexOf(u' '));
        word->wordStore()->rememberStartRange(sound, 0, firstWord > 0 ? firstWord : 1);
        save = [&, store = word->wordStore()] {
            document->save();
            for (const QString& file : store->takeSavedTakes())
                TakeJournal::takeSavedInDocument(file);
        };
        factory = std::move(word);
    }

    SoundMgr& manager = SoundMgr::getInstance();
    RecordingOptions* options = manager.getRecordingOptions();
    if (!options)
        return 3;
    options->setRecMode(args.at(3) == u"wav" ? rmWav : rmWma);
    options->setInstantRecording(true);
    manager.setTrackFactory(factory.get());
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
            // The user saves the document (the mail): the takes it holds are its own now.
            try {
                save();
            } catch (const std::exception& error) {
                report(QString::fromUtf8(error.what()));
            }
        }
        if (countSteps && stopping) {
            take_survival::printSteps(fileSteps);
        }
        std::printf("stored %s\n", qPrintable(args.at(2)));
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
