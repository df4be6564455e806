#include "addin/OutlookStore.h"

#include "addin/BodyWriter.h"
#include "addin/EmailWrapper.h"
#include "addin/TAddInModule.h"
#include "common/Exception.h"
#include "common/TLogger.h"
#include "common/UserDialogs.h"
#include "platform/office/om/ModelMembers.h"
#include "sounds/SoundAttachment.h"

#include <QFile>

namespace tellora::addin {

using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

TLogger* logger()
{
    return TLogger::getLogger(QStringLiteral("OutlookStore"));
}

} // namespace

OutlookStore::OutlookStore(MailSource mail, ApplicationSource application)
    : fMail(std::move(mail))
    , fApplication(std::move(application))
{
}

IOfficeApplication* OutlookStore::application() const
{
    if (fApplication)
        return fApplication();
    TAddInModule* module = TAddInModule::currentAddInModule();
    return module ? module->hostApplication() : nullptr;
}

ComPtr<IMailItem> OutlookStore::targetMail() const
{
    if (fMail)
        return fMail();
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
    logger()->debug(QStringLiteral("starting to save"));
    const ComPtr<IMailItem> mail = targetMail();
    if (!mail)
        return;
    try {
        const ZavPackType pack = sound->getAttachment() ? sound->getAttachment()->getPackType() : sptPictures;
        if (pack != sptPictures)
            throw Exception(QStringLiteral("unsupported pack type: %1").arg(int(pack)));
        // The notice tells the reader what the attachment is: the mail needs it once, with its
        // first recording.
        if (!EmailWrapper::checkSoundAttachments(mail.get()))
            BodyWriter::addMessage(mail.get(), sound->getTitle(), sound->getSkinId());
        if (!EmailWrapper::attachSound(mail.get(), sound))
            throw Exception(QStringLiteral("the recording could not be attached"));
    } catch (const std::exception& error) {
        logger()->warn(QStringLiteral("Ex: ") + QString::fromUtf8(error.what()));
        reportRefusal(mail.get());
    }
}

void OutlookStore::reportRefusal(IMailItem* mail)
{
    ComBstr version;
    IOfficeApplication* app = application();
    const int outlookVersion = app && SUCCEEDED(app->get_Version(version.out()))
        ? TAddInModule::outlookVersionOf(platform::office::qstringOf(version.get()))
        : 0;
    LONG editor = 0;
    ComPtr<IMailInspector> inspector;
    if (SUCCEEDED(mail->GetInspector(inspector.put())) && inspector)
        inspector->get_EditorType(&editor);
    UserDialogs::instance()->showMessage(
        MessageKind::Error, BodyWriter::refusalMessage(outlookVersion, editor));
}

void OutlookStore::saveHeader(const ISoundTrackPtr& sound, bool dontUpdate)
{
    const IFileInfoPtr remembered = sound ? sound->getClassification() : nullptr;
    SoundStore::saveHeader(sound, dontUpdate);
    if (dontUpdate)
        return;
    if (const ComPtr<IMailItem> mail = targetMail()) {
        EmailWrapper::deleteAttachment(mail.get(), remembered);
        EmailWrapper::attachSound(mail.get(), sound);
    }
}

void OutlookStore::close(const ISoundTrackPtr& sound)
{
    try {
        if (const IFileInfoPtr file = sound ? sound->getClassification() : nullptr)
            file->deleteFile();
    } catch (const std::exception&) {
        // the working copy goes with the working folder at the latest
    }
}

OutlookFactory::OutlookFactory(OutlookStore::MailSource mail, OutlookStore::ApplicationSource application)
    : SoundTrackFactory(std::make_shared<OutlookStore>(std::move(mail), std::move(application)))
{
}

} // namespace tellora::addin
