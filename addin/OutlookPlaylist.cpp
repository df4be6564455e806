/*
 * Holds the work on a mail that its playlists share: reading attachments into sounds, binding
 * those sounds to their mail in the store, and changing attachments. Derived classes supply the
 * mail through getActiveMailItem and ownMail, so readMail may be called only once their own fields
 * are set.
 */
#include "addin/OutlookPlaylist.h"

#include "addin/EmailWrapper.h"
#include "addin/OutlookTitleRenderer.h"
#include "common/ErrorHandler.h"
#include "common/SoundFiles.h"
#include "common/UserDialogs.h"

#include <QCoreApplication>

namespace tellora::addin {

OutlookPlaylist::OutlookPlaylist(SoundTrackFactory* factory)
    : fFactory(factory)
{
    setAutoPlay(false);
    setRecordEnabled(true);
}

void OutlookPlaylist::readMail()
{
    EmailWrapper::extractAttachments(getActiveMailItem().get(), this, fFactory);
    // Claimed after reading, so that a later change of title goes to this mail, whatever the
    // window shows by then.
    for (int i = 0; i < Count(); ++i)
        claim(getItem(i));
}

void OutlookPlaylist::claim(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    // The claim is kept under the file's full name, so a sound that gets another file must be
    // claimed again. For an explorer's mail the store also saves the mail right after a title
    // change.
    if (const auto store = std::dynamic_pointer_cast<OutlookStore>(fFactory->getStore()); store && file)
        store->claim(file->FullName(), ownMail(), isExplorer());
}

ITitleRendererPtr OutlookPlaylist::getTitleRenderer()
{
    return OutlookTitleRenderer::shared();
}

bool OutlookPlaylist::sendViaEmail()
{
    ErrorHandler::instance().warn(QCoreApplication::translate("OutlookPlaylist",
        "This button is intended to launch your email editor, but you are already working within MS Outlook. "
        "If "
        "you want to send your email, please use the SEND button on the MS Outlook toolbar or menu."));
    return false;
}

bool OutlookPlaylist::updateAttachedFile(const IFileInfoPtr& target, qint64, bool updateElseDelete)
{
    // The attachment is the one the file stands for, whatever its length was.
    const platform::com::ComPtr<IMailItem> mail = getActiveMailItem();
    return tellUser(EmailWrapper::changeAttachedFile(mail.get(), target, updateElseDelete),
        target && isImageFile(target) ? MailRefusal::Subject::Photo : MailRefusal::Subject::Recording,
        mail.get());
}

bool OutlookPlaylist::tellUser(
    const EmailWrapper::Change& change, MailRefusal::Subject subject, IMailItem* mail)
{
    const auto store = std::dynamic_pointer_cast<OutlookStore>(fFactory->getStore());
    // With a store of another kind the application is null, and an explanation is then chosen
    // without the program's version.
    return MailRefusal::tell(change, subject, store ? store->application() : nullptr, mail);
}

void OutlookPlaylist::addImages(const std::vector<IFileInfoPtr>& imageFiles)
{
    const platform::com::ComPtr<IMailItem> mail = getActiveMailItem();
    // Done from sealOf means neither signed nor encrypted. An empty list brings up no box, even
    // for a sealed mail.
    if (const EmailWrapper::Outcome seal = EmailWrapper::sealOf(mail.get());
        seal != EmailWrapper::Outcome::Done && !imageFiles.empty()) {
        UserDialogs::instance()->showMessage(MessageKind::Error, MailRefusal::sealedPhotosText(seal));
        return;
    }
    EmailWrapper::attachImages(mail.get(), imageFiles);
}

} // namespace tellora::addin
