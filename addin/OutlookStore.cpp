#include "addin/OutlookStore.h"

#include "addin/AttachedFiles.h"
#include "addin/BodyWriter.h"
#include "addin/ControlWindow.h"
#include "addin/EmailWrapper.h"
#include "addin/IOutlookPlayList.h"
#include "addin/KeptTake.h"
#include "addin/MailRefusal.h"
#include "addin/TAddInModule.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/SystemInfo.h"
#include "common/TLogger.h"
#include "common/UserDialogs.h"
#include "photos/FlashWorker.h"
#include "platform/office/om/ModelMembers.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/TfoMainSquare.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundTrackList.h"

#include <QCoreApplication>
#include <QFile>

namespace tellora::addin {

using platform::com::ComPtr;

namespace {

TLogger* outlookStoreLog()
{
    return TLogger::getLogger(QStringLiteral("OutlookStore"));
}

} // namespace

OutlookStore::OutlookStore(MailSource mail, ApplicationSource application)
    : fMail(std::move(mail))
    , fApplication(std::move(application))
{
}

IOfficeApplication* OutlookStore::applicationOf(const ApplicationSource& source)
{
    if (source)
        return source();
    TAddInModule* module = TAddInModule::currentAddInModule();
    return module ? module->hostApplication() : nullptr;
}

IOfficeApplication* OutlookStore::application() const
{
    return applicationOf(fApplication);
}

void OutlookStore::claim(const QString& file, MailSource mail, bool writtenAtOnce)
{
    if (file.isEmpty() || !mail)
        return;
    fClaims.insert(file, std::move(mail));
    if (writtenAtOnce)
        fWrittenAtOnce.insert(file);
}

ComPtr<IMailItem> OutlookStore::targetMail(const ISoundTrackPtr& sound, bool* closed) const
{
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    return mailOfFile(file ? file->FullName() : QString(), closed);
}

ComPtr<IMailItem> OutlookStore::mailOfFile(const QString& file, bool* closed) const
{
    if (closed)
        *closed = false;
    if (const auto claimed = fClaims.constFind(file); !file.isEmpty() && claimed != fClaims.cend()) {
        ComPtr<IMailItem> mail = (*claimed)();
        if (closed)
            *closed = !mail;
        return mail;
    }
    if (fMail)
        return fMail();
    if (TfoMainSquare* window = ControlWindow::getLiveInstance())
        if (const auto playlist = std::dynamic_pointer_cast<IOutlookPlayList>(window->getPlayList()))
            return playlist->getActiveMailItem();
    ComPtr<IOutlookApplication> outlook;
    ComPtr<IMailInspector> inspector;
    ComPtr<IUnknown> item;
    ComPtr<IMailItem> mail;
    IOfficeApplication* app = application();
    if (!app || FAILED(app->QueryInterface(IOutlookApplication::iid, outlook.putVoid()))
        || outlook->ActiveInspector(inspector.put()) != S_OK || FAILED(inspector->get_CurrentItem(item.put()))
        || !item || FAILED(item->QueryInterface(IMailItem::iid, mail.putVoid())))
        return nullptr;
    return mail;
}

void OutlookStore::save(const ISoundTrackPtr& sound)
{
    if (!sound)
        return;
    outlookStoreLog()->debug(QStringLiteral("starting to save"));
    bool closed = false;
    const ComPtr<IMailItem> mail = targetMail(sound, &closed);
    if (closed)
        // The take is not put into whatever mail is open now: the file leaves the working folder,
        // which goes when the program ends, and the user hears where it is.
        throw keptTakeError(sound,
            QCoreApplication::translate("OutlookStore",
                "The mail this recording was made for has been closed, so the recording was not attached "
                "to any mail."));
    // A take that finds no mail to go into is kept where the user finds it: the working folder goes
    // when the program ends.
    if (!mail)
        throw keptTakeError(sound, MailRefusal::noMailTakeText());
    // A signed or encrypted mail is left as it is: the take is kept, and the user hears why and
    // where it is.
    if (const EmailWrapper::Outcome seal = EmailWrapper::sealOf(mail.get());
        seal != EmailWrapper::Outcome::Done)
        throw keptTakeError(sound, MailRefusal::sealedTakeText(seal));
    try {
        const ZavPackType pack = sound->getAttachment() ? sound->getAttachment()->getPackType() : sptPictures;
        if (pack == sptFlashMovie)
            return startFlashMovie(mail, sound);
        if (pack != sptPictures)
            throw Exception(QStringLiteral("unsupported pack type: %1").arg(int(pack)));
        // The notice tells the reader what the attachment is: the mail needs it once, with its
        // first recording.
        if (!EmailWrapper::checkSoundAttachments(mail.get()))
            BodyWriter::addMessage(mail.get(), sound->getTitle(), sound->getSkinId());
        if (!EmailWrapper::attachSound(mail.get(), sound))
            throw Exception(QStringLiteral("the recording could not be attached"));
    } catch (const std::exception& error) {
        outlookStoreLog()->warn(QStringLiteral("Ex: ") + QString::fromUtf8(error.what()));
        // The mail did not take the recording: it is kept where the user finds it, and the user
        // hears why and where.
        throw keptTakeError(sound, MailRefusal::explanation(application(), mail.get()));
    }
}

void OutlookStore::startFlashMovie(const ComPtr<IMailItem>& mail, const ISoundTrackPtr& sound)
{
    // The movie carries no skin: the notice names none.
    BodyWriter::addMessage(mail.get(), sound->getTitle(), QUuid());
    const IFileInfoPtr target = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora/Email"), QStringLiteral("movie"), QStringLiteral(".swf"));
    auto* worker = new FlashWorker({}, {}, 800, 800, 20, target);
    auto sounds = std::make_shared<SoundTrackList>();
    sounds->Add(sound);
    worker->setSounds(sounds);
    worker->setEmailUpFront(QString());
    worker->setOpenOnFinish(false);
    // Each worker carries the mail it was started for: while one movie is built the user may
    // save into another mail, and each movie must reach its own. The store may be gone by then.
    worker->setOnTerminate(QCoreApplication::instance(),
        [worker, mail, source = fApplication] { onFlashMovieReady(worker, mail, source); });
    worker->start();
}

void OutlookStore::onFlashMovieReady(
    FlashWorker* worker, const ComPtr<IMailItem>& mail, const ApplicationSource& application)
{
    // A build that failed or was cancelled may have left a partial file: the mail gets none.
    if (!worker->Succeeded()) {
        if (!worker->ErrorMessage().isEmpty())
            ErrorHandler::instance().error(worker->ErrorMessage());
        return;
    }
    if (!EmailWrapper::attachFile(mail.get(), worker->Target(), QStringLiteral("movie.swf")))
        MailRefusal::explain(applicationOf(application), mail.get());
}

void OutlookStore::saveHeader(const ISoundTrackPtr& sound, bool dontUpdate)
{
    const IFileInfoPtr remembered = sound ? sound->getClassification() : nullptr;
    SoundStore::saveHeader(sound, dontUpdate);
    if (dontUpdate || !remembered)
        return;
    bool closed = false;
    const ComPtr<IMailItem> mail = mailOfFile(remembered->FullName(), &closed);
    if (closed) {
        outlookStoreLog()->warn(QStringLiteral("the recording's mail is no longer open"));
        UserDialogs::instance()->beep();
        return;
    }
    if (!mail)
        return;
    // The file as it is now takes the place of the attachment it stands for. One the user removed
    // or replaced in the mail program stays as the user left it, and the user hears so (as a
    // photo's turn does); one the mail program refuses leaves the old recording in the mail, or
    // both, and the user is told which.
    const EmailWrapper::Change change = EmailWrapper::replaceSoundAttachment(mail.get(), remembered, sound);
    MailRefusal::tell(change, MailRefusal::Subject::Recording, application(), mail.get());
    // A mail no window asks about keeps the change only once it is written.
    const bool changed
        = change.outcome == EmailWrapper::Outcome::Done || change.outcome == EmailWrapper::Outcome::BothKept;
    if (!changed || !fWrittenAtOnce.contains(remembered->FullName()))
        return;
    // The mail program asks before it writes over another program's change to the mail's file; a
    // user who kept that change has heard enough.
    const HRESULT saved = mail->Save();
    if (SUCCEEDED(saved) || saved == E_ABORT)
        return;
    outlookStoreLog()->warn(QStringLiteral("the mail program does not write the retitled recording's mail"));
    if (saved == kChangedElsewhere)
        UserDialogs::instance()->showMessage(MessageKind::Error, MailRefusal::changedElsewhereText());
    else
        MailRefusal::explain(application(), mail.get());
}

void OutlookStore::close(const ISoundTrackPtr& sound)
{
    try {
        if (const IFileInfoPtr file = sound ? sound->getClassification() : nullptr) {
            AttachedFiles::forget(file->FullName());
            fClaims.remove(file->FullName());
            fWrittenAtOnce.remove(file->FullName());
            file->deleteFile();
        }
    } catch (const std::exception&) {
        // the working copy goes with the working folder at the latest
    }
}

OutlookFactory::OutlookFactory(OutlookStore::MailSource mail, OutlookStore::ApplicationSource application)
    : SoundTrackFactory(std::make_shared<OutlookStore>(std::move(mail), std::move(application)))
{
}

} // namespace tellora::addin
