/*
 * Presents the first mail selected in an explorer as a playlist, and turns a recording request
 * into a new mail. The selection is not kept: selectedMail asks the explorer again whenever a mail
 * is needed, both for the playlist and for the static hasAudioMessage test. doRecord records
 * nothing itself; it sets a flag on InspectorWrapper and displays an empty mail. Failed calls of
 * the object model end in null, false or no action.
 */
#include "addin/ExplorerWrapper.h"

#include "addin/ControlWindow.h"
#include "addin/EmailWrapper.h"
#include "addin/InspectorWrapper.h"
#include "addin/OutlookTitleRenderer.h"
#include "addin/TAddInModule.h"
#include "platform/office/om/ModelMembers.h"
#include "sounds/SoundMgr.h"

namespace tellora::addin {

using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

ComPtr<IOutlookApplication> outlookOf(IOfficeApplication* application)
{
    ComPtr<IOutlookApplication> outlook;
    if (application && FAILED(application->QueryInterface(IOutlookApplication::iid, outlook.putVoid())))
        outlook = nullptr;
    return outlook;
}

QString entryIdOf(IMailFolder* folder)
{
    ComBstr id;
    return folder && SUCCEEDED(folder->get_EntryID(id.out())) ? platform::office::qstringOf(id.get())
                                                              : QString();
}

// The default Outbox's identifier, asked for once: it does not change while the program runs.
QString outboxEntryId(IOutlookApplication* outlook)
{
    // Only a found identifier is kept: after a failure the text stays empty, so the next call asks
    // again.
    static QString known;
    if (!known.isEmpty() || !outlook)
        return known;
    ComPtr<IMailNamespace> mapi;
    ComPtr<IMailFolder> outbox;
    if (SUCCEEDED(outlook->GetNamespace(ComBstr("MAPI").get(), mapi.put()))
        && SUCCEEDED(mapi->GetDefaultFolder(olFolderOutbox, outbox.put())))
        known = entryIdOf(outbox.get());
    return known;
}

ComPtr<IMailItem> selectedMail(IMailExplorer* explorer)
{
    ComPtr<IMailSelection> selection;
    ComPtr<IUnknown> item;
    ComPtr<IMailItem> mail;
    LONG count = 0;
    // The order matters: each test guards the pointer or count the next one uses. Items count from
    // 1, so with several mails selected the first is taken, and a selected item that is no mail
    // gives null.
    if (!explorer || FAILED(explorer->get_Selection(selection.put())) || !selection
        || FAILED(selection->get_Count(&count)) || count < 1 || FAILED(selection->Item(1, item.put()))
        || !item || FAILED(item->QueryInterface(IMailItem::iid, mail.putVoid())))
        return nullptr;
    return mail;
}

} // namespace

ExplorerWrapper::ExplorerWrapper(IMailExplorer* explorer, SoundTrackFactory* factory)
    : OutlookPlaylist(factory)
    , fBase(explorer)
{
    // Has to run after fBase is set, because ownMail and getActiveMailItem read the selection
    // through it.
    readMail();
    setDeleteEnabled(false);
}

std::shared_ptr<ExplorerWrapper> ExplorerWrapper::getActiveExplorerWrapper(
    IOfficeApplication* application, SoundTrackFactory* factory)
{
    const ComPtr<IOutlookApplication> outlook = outlookOf(application);
    ComPtr<IMailExplorer> explorer;
    // Compared with S_OK rather than tested with FAILED, so another success code such as S_FALSE
    // also counts as no explorer.
    if (!outlook || outlook->ActiveExplorer(explorer.put()) != S_OK)
        return nullptr;
    return std::make_shared<ExplorerWrapper>(explorer.get(), factory);
}

bool ExplorerWrapper::hasAudioMessage(IOfficeApplication* application, IMailExplorer* explorer)
{
    ComPtr<IMailFolder> folder;
    if (!explorer || FAILED(explorer->get_CurrentFolder(folder.put())))
        return false;
    const QString outbox = outboxEntryId(outlookOf(application).get());
    // With the Outbox unknown, the current folder cannot be told apart from it, so the answer is
    // false. A current folder whose identifier cannot be read does not match and goes on to the
    // attachment check.
    if (outbox.isEmpty() || entryIdOf(folder.get()) == outbox)
        return false;
    return EmailWrapper::checkSoundAttachments(selectedMail(explorer).get());
}

OutlookStore::MailSource ExplorerWrapper::ownMail()
{
    // The lambda captures a copy of fBase instead of this, so it can still be called after the
    // playlist is gone.
    return [explorer = fBase] { return selectedMail(explorer.get()); };
}

ComPtr<IMailItem> ExplorerWrapper::getActiveMailItem()
{
    return selectedMail(fBase.get());
}

bool ExplorerWrapper::sameBase(IUnknown* inspectorOrExplorer)
{
    ComPtr<IMailExplorer> explorer;
    return inspectorOrExplorer
        && SUCCEEDED(inspectorOrExplorer->QueryInterface(IMailExplorer::iid, explorer.putVoid()))
        && explorer.get() == fBase.get();
}

void ExplorerWrapper::doRecord(bool)
{
    // A take here writes a new mail; the mail program may refuse, which changes nothing.
    try {
        TAddInModule* module = TAddInModule::currentAddInModule();
        const ComPtr<IOutlookApplication> outlook = outlookOf(module ? module->hostApplication() : nullptr);
        ComPtr<IUnknown> item;
        ComPtr<IMailItem> mail;
        if (!outlook || FAILED(outlook->CreateItem(olMailItem, item.put())) || !item
            || FAILED(item->QueryInterface(IMailItem::iid, mail.putVoid())))
            return;
        // Set before Display, so that the flag is already there when the new mail's inspector
        // opens, and only once the mail exists, so a refused CreateItem leaves it alone. From here
        // on only the local mail is used, not this playlist.
        InspectorWrapper::setRecordOnOpen(true);
        ControlWindow::closeInstance();
        mail->Display(VARIANT_FALSE);
    } catch (...) {
    }
}

void ExplorerWrapper::newEmptySoundTrack()
{
    addAndSelect(fFactory->newSoundTrack(TGlob {}, nullptr, nullptr));
}

} // namespace tellora::addin
