/*
 * Builds the files, subject and text of a mail and hands them to an EmailThread. sendSound decides
 * what a recording travels as, and the other send methods take files or text that are already
 * chosen. Every road ends in startMail, which creates one thread per mail and reports its outcome
 * when it terminates. A movie takes a detour: sendSound returns once the FlashWorker runs, and
 * movieDone starts the mail later. The state shared between calls is the observer and the count of
 * running mail threads kept in AppProps.
 */
#include "wizards/EmailMgr.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/MurmexException.h"
#include "common/ServiceAddresses.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "photos/FlashWorker.h"
#include "shell/TFoDownloadProgress.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackList.h"
#include "wizards/EmailThread.h"
#include "wizards/LameEncoderCheck.h"

#include <QCoreApplication>
#include <QFile>

namespace tellora {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Returned by reference, so that setThreadObserver stores into the same function object that
// startMail reads. As a local static it is built on first use, and it is empty until an observer
// is set.
std::function<void(EmailThread*)>& threadObserver()
{
    static std::function<void(EmailThread*)> observer;
    return observer;
}

QString missingFileSentence()
{
    return translate("Unable to send email because file does not exist:") + QLatin1Char(' ') + kCrLf;
}

// Results 0 and 1 stay silent; any other value brings the message about the mail client. Called
// only when the thread left no error message of its own, so one mail gives at most one report
// here.
void reportFailedHandOver(int result)
{
    if (result == 0 || result == 1)
        return;
    ErrorHandler::instance().error(
        translate(
            "Could not perform this operation because the default mail client is not properly installed. ")
        + kCrLf + kCrLf
        + translate(
            "Please make sure that an email client is configured and check your default mail settings in "
            "Control Panel .. Default Programs ")
        + translate(
            "If you prefer webmail, please check the webmail checkbox in the Tellora options section. "));
}

// The end of a movie built for a mail: the mail goes with the movie.
void movieDone(FlashWorker* worker)
{
    const ISoundTrackListPtr sounds = worker->Sounds();
    const ISoundTrackPtr sound = sounds && sounds->Count() > 0 ? sounds->getItem(0) : nullptr;
    const IFileInfoPtr movie = worker->Target();
    // A build that failed or was cancelled may have left an empty or partial file: no mail for it.
    if (!worker->Succeeded()) {
        // The worker's own message says more than the general sentence, which names only the
        // target path and serves when the worker gave no reason.
        if (!worker->ErrorMessage().isEmpty())
            ErrorHandler::instance().error(worker->ErrorMessage());
        else
            ErrorHandler::instance().error(missingFileSentence() + movie->FullName());
        return;
    }
    // sendSound has long returned by now, so the text typed up front comes back from the worker,
    // where it was stored before the start.
    EmailMgr::sendFile(
        movie, EmailMgr::subjectOf(sound), EmailMgr::getBodyText(sound, worker->EmailUpFront()));
}

} // namespace

void EmailMgr::setThreadObserver(std::function<void(EmailThread*)> observer)
{
    threadObserver() = std::move(observer);
}

QString EmailMgr::subjectOf(const ISoundTrackPtr& sound)
{
    return sound->getTitle() + QStringLiteral(" (") + translate("Audio message") + QLatin1Char(')');
}

QString EmailMgr::separatorLine()
{
    QStringList hyphens;
    // 49 hyphens joined by 48 spaces make the 97 characters.
    for (int i = 0; i < 49; ++i)
        hyphens << QStringLiteral("-");
    return hyphens.join(QLatin1Char(' '));
}

bool EmailMgr::sendSound(const ISoundTrackPtr& sound, const QString& upFront)
{
    if (!sound) {
        sendText(translate("Audio message"), getBodyText(nullptr, upFront));
        return false;
    }
    SoundAttachment* attachment = sound->getAttachment();
    // A sound without an attachment counts as pictures, so it passes the check below and goes out
    // as its file alone.
    const ZavPackType packType = attachment ? attachment->getPackType() : sptPictures;
    if (packType == sptFlashMovie) {
        const IFileInfoPtr target = SystemInfo::getTemporaryFile(
            EmailThread::workingDir(), QStringLiteral("movie"), QStringLiteral(".swf"));
        auto* worker = new FlashWorker({}, {}, 800, 800, 20, target);
        auto list = std::make_shared<SoundTrackList>();
        list->Add(sound);
        // Sound, up-front text and callback are all set before start(), because movieDone reads
        // the first two back from the worker when it ends.
        worker->setSounds(list);
        worker->setEmailUpFront(upFront);
        worker->setOpenOnFinish(false);
        worker->setOnTerminate(QCoreApplication::instance(), [worker] { movieDone(worker); });
        worker->start();
        return false;
    }
    if (packType != sptPictures)
        throw MurmexException(QStringLiteral("unsupported pack type: %1").arg(static_cast<int>(packType)));

    IFileInfoPtr file = sound->getClassification();
    const QString subject = subjectOf(sound);
    // The encoder is asked for last, only when a conversion is really needed; without it the
    // recording goes in its own format. With MP3 preferred, "note.wav" is converted while
    // "note.MP3" is sent as it is, since case is ignored.
    if (file && AppProps::getPreferredAudioFormat(QStringLiteral("email")) == tafMp3
        && file->Extension().compare(QLatin1String(".mp3"), Qt::CaseInsensitive) != 0
        && !lameEncoderMissing()) {
        bool converted = false;
        // Success is told by the flag, not by the returned pointer, which may name a file even
        // after a failure.
        const IFileInfoPtr mp3 = SoundMgr::getInstance().convertToMp3Experimental(file, nullptr, &converted);
        // The failure has been reported to the user; what the component left of the MP3 is no
        // recording, and a mail without the recording is no mail of it.
        if (!converted) {
            if (mp3)
                QFile::remove(mp3->FullName());
            return false;
        }
        file = mp3;
    }
    const QString body = getBodyText(sound, upFront);
    if (attachment && attachment->getImageCount() > 0) {
        // The recording enters the list before the attachment's files are asked for. A sound
        // without a file sends its photos alone.
        std::vector<IFileInfoPtr> files;
        if (file)
            files.push_back(file);
        attachment->getFilesForEmail(files);
        sendMultiFiles(files, subject, body);
        return true;
    }
    // A null file passes through here too: the mail then starts without an attachment.
    return sendFile(file, subject, body);
}

bool EmailMgr::sendFile(const IFileInfoPtr& attach, const QString& subject, const QString& body)
{
    if (attach && !attach->Exists()) {
        ErrorHandler::instance().error(missingFileSentence() + attach->FullName());
        return false;
    }
    startMail(attach ? QStringList { attach->FullName() } : QStringList(), subject, body);
    return true;
}

void EmailMgr::sendMultiFiles(
    const std::vector<IFileInfoPtr>& attachments, const QString& subject, const QString& body)
{
    QStringList files;
    QString missing;
    for (const IFileInfoPtr& file : attachments) {
        if (!file)
            continue;
        if (file->Exists())
            files << file->FullName();
        else
            missing += file->FullName() + kCrLf;
    }
    // One path per line below the sentence, in a single report. The mail starts even when no file
    // is left to attach.
    if (!missing.isEmpty())
        ErrorHandler::instance().error(missingFileSentence() + missing);
    startMail(files, subject, body);
}

void EmailMgr::sendSoundWithMultiFiles(
    const ISoundTrackPtr& sound, const std::vector<IFileInfoPtr>& attachments, const QString& upFront)
{
    sendMultiFiles(attachments, sound ? subjectOf(sound) : QString(), getBodyText(sound, upFront));
}

bool EmailMgr::sendText(const QString& subject, const QString& body)
{
    startMail({}, subject, body);
    return true;
}

void EmailMgr::startMail(const QStringList& files, const QString& subject, const QString& body)
{
    auto* thread = new EmailThread;
    thread->fSubject = subject;
    thread->fBody = body;
    thread->fFileNameList = files;
    // Counted before the start, so that the decrement in the callback cannot come first. Each mail
    // raises and lowers the count once.
    if (AppProps* props = AppProps::getInstance())
        props->incrementMapiThreadCount();
    thread->setOnTerminate(QCoreApplication::instance(), [thread] {
        if (AppProps* props = AppProps::getInstance())
            props->decrementMapiThreadCount();
        if (!thread->ErrorMessage().isEmpty())
            ErrorHandler::instance().error(thread->ErrorMessage());
        else
            reportFailedHandOver(thread->result());
    });
    // By now the thread has its subject, text, files and callback but does not run yet, so the
    // observer can look at it undisturbed.
    if (threadObserver())
        threadObserver()(thread);
    thread->start();
}

QString EmailMgr::getBodyText(const ISoundTrackPtr& sound, const QString& upFront)
{
    QString text;
    if (!upFront.isEmpty())
        text += upFront + kCrLf;
    // Without a sound the text is just the up-front words and the about sentences.
    if (sound) {
        text += translate("This is a TELLORA audio message.") + QLatin1Char(' ')
            + translate("New to TELLORA? Just click on the attachment and listen to the message.") + kCrLf
            + kCrLf;
        if (!sound->getTranscript().isEmpty()) {
            text += translate("The following partial transcript was added by Tellora for your orientation: ")
                + kCrLf + separatorLine() + kCrLf + sound->getTranscriptTextOnly() + kCrLf + separatorLine()
                + kCrLf + kCrLf;
        }
    }
    text += getAboutSentences();
    // The about sentences end in a line break, so the one put before the skin sentence leaves an
    // empty line between them.
    if (sound) {
        const QString skin = getViewSkinSentence(sound->getSkinId(), false);
        if (!skin.isEmpty())
            text += kCrLf + skin + kCrLf;
    }
    return text;
}

QString EmailMgr::getAboutSentences()
{
    return translate("For Free: with Tellora email becomes simply faster and more personal. ")
        + translate("More info, help and FREE download: ")
        + ServiceAddresses::productPage(QStringLiteral("/email.php")).toString() + kCrLf;
}

QString EmailMgr::getViewSkinSentence(const QUuid& skinId, bool asHtml)
{
    // The empty result is what getBodyText tests to leave out the sentence together with its line
    // breaks.
    if (skinId.isNull())
        return QString();
    const QString address = ServiceAddresses::productPage(QStringLiteral("/show.php?")).toString()
        + skinId.toString(QUuid::WithoutBraces).toLower();
    const QString sentence = translate("This message includes a picture which you can also view at: ");
    // The one argument fills both places of %1, the link's target and its visible text, so it is
    // escaped for HTML first.
    if (asHtml)
        return sentence + QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped());
    return sentence + address;
}

} // namespace tellora
