/*
 * Turns the mail shown in an inspector into a list of sounds and carries the window's record,
 * delete and import commands back to that mail. The mail is not stored: it is asked of the
 * inspector when needed, so a closed inspector shows up as a null mail. A sound with a file is
 * claimed for this mail before it is recorded or saved, because the store finds the mail by the
 * file's name. One flag outside the playlists links a take asked for on a finished mail to the
 * reply opened for it.
 */
#include "addin/InspectorWrapper.h"

#include "addin/EmailWrapper.h"
#include "addin/OutlookTitleRenderer.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/SystemInfo.h"
#include "common/TLogger.h"
#include "common/UserDialogs.h"
#include "sounds/IFormatMgr.h"
#include "sounds/SoundMgr.h"

#include <QApplication>
#include <atomic>

namespace tellora::addin {

using platform::com::ComPtr;

namespace {

// Shared by the whole process, because the playlist that sets it belongs to the old mail while the
// reply opens in an inspector of its own.
std::atomic<bool> gRecordOnOpen { false };

} // namespace

bool InspectorWrapper::recordOnOpen()
{
    return gRecordOnOpen.load();
}

void InspectorWrapper::setRecordOnOpen(bool value)
{
    gRecordOnOpen.store(value);
}

InspectorWrapper::InspectorWrapper(IMailInspector* inspector, SoundTrackFactory* factory)
    : OutlookPlaylist(factory)
    , fBase(inspector)
{
    // Must run here, not in the base constructor: readMail calls getActiveMailItem and ownMail,
    // which are virtual and need fBase to be set.
    readMail();
    setDeleteEnabled(EmailWrapper::isMailItemEditable(getActiveMailItem().get()));
}

std::shared_ptr<InspectorWrapper> InspectorWrapper::getActiveInspectorWrapper(
    IOfficeApplication* application, SoundTrackFactory* factory)
{
    ComPtr<IOutlookApplication> outlook;
    ComPtr<IMailInspector> inspector;
    if (!application || FAILED(application->QueryInterface(IOutlookApplication::iid, outlook.putVoid())))
        return nullptr;
    const HRESULT asked = outlook->ActiveInspector(inspector.put());
    // Only a failed call is logged. A call that succeeds without giving an inspector falls through
    // to the null test below.
    if (FAILED(asked)) {
        TLogger::getLogger(QStringLiteral("InspectorWrapper"))
            ->warn(QStringLiteral("Ex: ActiveInspector failed (0x%1)")
                       .arg(quint32(asked), 8, 16, QLatin1Char('0')));
        return nullptr;
    }
    return inspector ? std::make_shared<InspectorWrapper>(inspector.get(), factory) : nullptr;
}

bool InspectorWrapper::hasAudioMessage(IMailInspector* inspector)
{
    ComPtr<IUnknown> item;
    ComPtr<IMailItem> mail;
    return inspector && SUCCEEDED(inspector->get_CurrentItem(item.put())) && item
        && SUCCEEDED(item->QueryInterface(IMailItem::iid, mail.putVoid()))
        && EmailWrapper::checkSoundAttachments(mail.get());
}

namespace {

// The mail the inspector shows; null once it closed.
ComPtr<IMailItem> mailOf(IMailInspector* inspector)
{
    ComPtr<IUnknown> item;
    ComPtr<IMailItem> mail;
    if (!inspector || FAILED(inspector->get_CurrentItem(item.put())) || !item
        || FAILED(item->QueryInterface(IMailItem::iid, mail.putVoid())))
        return nullptr;
    return mail;
}

} // namespace

ComPtr<IMailItem> InspectorWrapper::getActiveMailItem()
{
    return mailOf(fBase.get());
}

OutlookStore::MailSource InspectorWrapper::ownMail()
{
    // The inspector, not this playlist: the window may have gone with the playlist before its
    // take is stored, while the inspector still shows the mail.
    return [inspector = fBase] { return mailOf(inspector.get()); };
}

bool InspectorWrapper::sameBase(IUnknown* inspectorOrExplorer)
{
    ComPtr<IMailInspector> inspector;
    // Asks for the interface fBase holds before comparing, since pointers to two different
    // interfaces of one object may differ.
    return inspectorOrExplorer
        && SUCCEEDED(inspectorOrExplorer->QueryInterface(IMailInspector::iid, inspector.putVoid()))
        && inspector.get() == fBase.get();
}

void InspectorWrapper::doRecord(bool)
{
    const ComPtr<IMailItem> mail = getActiveMailItem();
    if (!mail)
        return;
    if (!EmailWrapper::isMailItemEditable(mail.get())) {
        // A received or sent mail does not change: the take goes into a reply to everybody,
        // started once the reply's inspector opened.
        ComPtr<IMailItem> reply;
        if (FAILED(mail->ReplyAll(reply.put())) || !reply)
            return;
        // Set before Display, as the inspector may open while that call still runs. Taken back on
        // failure, or the next mail opened would start to record.
        setRecordOnOpen(true);
        if (FAILED(reply->Display(VARIANT_FALSE)))
            setRecordOnOpen(false);
        return;
    }
    const IFormatMgrPtr formats = getFormatMgr();
    const TAudioFormat format = formats->getDestinationFormat(QStringLiteral("default"));
    ISoundTrackPtr sound = getSelectedItem();
    // A selected sound that already has a file is not recorded over; only an empty one can take
    // the recording.
    if (sound && sound->getClassification()) {
        QApplication::beep();
        return;
    }
    const IFileInfoPtr file = SystemInfo::getTemporaryFile(
        outlookWorkingSubFolder(), QStringLiteral("message"), formats->audioFormatToZavExtension(format));
    if (sound) {
        sound->setClassification(file); // the sound made for photos takes the recording
    } else {
        sound = fFactory->newSoundTrackForRecording(TGlob {}, file, nullptr);
        addAndSelect(sound);
    }
    // Comes after the file is set, because claim does nothing for a sound without one, and before
    // recording starts, so that the finished take finds this mail.
    claim(sound);
    formats->initializeFormatInfo(sound, format);
    sound->setAuthor(AppProps::getDefaultAuthor());
    SoundMgr::getInstance().doRecord(sound, false);
}

void InspectorWrapper::deleteSelected()
{
    const ISoundTrackPtr sound = getSelectedItem();
    if (!getDeleteEnabled() || !sound)
        return;
    const int index = getSelectedIndex();
    // A recording the mail program keeps in the mail stays in the window too: what is shown is
    // what is sent.
    const ComPtr<IMailItem> mail = getActiveMailItem();
    // Positions are passed counted from one: the second of three sounds gives 2 and 3. The mail
    // comes first, and a false answer leaves both the file and the list untouched.
    if (!tellUser({ EmailWrapper::deleteSoundAttachment(
                      mail.get(), sound->getClassification(), index + 1, Count()) },
            MailRefusal::Subject::Recording, mail.get()))
        return;
    sound->deleteSound();
    RemoveAt(index);
}

// The sound stays in the list and loses only its file, so doRecord can fill it again.
void InspectorWrapper::deleteSoundFile()
{
    const ISoundTrackPtr sound = getSelectedItem();
    if (!getDeleteEnabled() || !sound || !sound->getClassification() || !sound->getClassification()->Exists())
        return;
    const IFileInfoPtr file = sound->getClassification();
    if (!updateAttachedFile(file, file->Length(), false))
        return;
    sound->setClassification(nullptr);
}

DragDropResultType InspectorWrapper::importFile(const IFileInfoPtr& soundFile)
{
    if (!importDroppedFile(soundFile, fFactory->getStore(), outlookWorkingSubFolder()))
        return ddFileNotSupported;
    // Works on the selected sound, which the import has to leave as the new one. Without the
    // claim, save would look for a mail by its general rules and might take another one.
    claim(getSelectedItem());
    getSelectedItem()->getStore()->save(getSelectedItem());
    return ddSuccess;
}

void InspectorWrapper::newEmptySoundTrack()
{
    // There is no file yet, so nothing to claim; doRecord gives this sound its file and claims it
    // then.
    const ISoundTrackPtr sound = fFactory->newSoundTrack(TGlob {}, nullptr, nullptr);
    addAndSelect(sound);
    SoundMgr::getInstance().setSound(sound);
}

} // namespace tellora::addin
