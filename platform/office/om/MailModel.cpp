// The mail program's objects over a MailSession. Mail items and attachments hold the mail itself;
// an attachment object also remembers its place and name, and answers E_FAIL once another change
// moved something else there, so a held attachment never deletes a neighbour.
#include "platform/office/om/MailSession.h"
#include "platform/office/om/ModelMembers.h"
#include "platform/office/om/WordApplication.h"

#include <QFileInfo>
#include <algorithm>

namespace platform::office {

namespace {

using com::ComPtr;
using com::makeComObject;
using MailPtr = std::shared_ptr<MailMessage>;

// Clears the out parameter before any work is done, so a caller that overlooks a failure reads
// null or zero instead of a stale value. Only a null pointer fails here.
template <class T> HRESULT outOf(T* out)
{
    if (!out)
        return E_POINTER;
    *out = T {};
    return S_OK;
}

// A member that reads a value: the out pointer checked and cleared, the planned failure first.
template <class T, class Get> HRESULT readMember(FailurePlan& plan, T* out, const char* name, Get&& get)
{
    if (FAILED(outOf(out)))
        return E_POINTER;
    // The comma expression stores the value and then gives S_OK as the lambda's result. If get
    // throws, nothing is stored and the cleared value stays.
    return member(plan, name, [&] { return *out = get(), S_OK; });
}

// A member that changes the mail: the windows hear of it after the change. A change inside what
// is signed or encrypted is refused.
template <class Change> HRESULT changeMember(MailSession& session, const char* name, Change&& change)
{
    // The windows are told only after change returned normally, so a refused edit announces
    // nothing. Only SealedMailError is translated here; another exception passes on to member.
    return member(session.application().plan(), name, [&] {
        try {
            change();
        } catch (const SealedMailError&) {
            return E_ACCESSDENIED;
        }
        session.changed();
        return S_OK;
    });
}

// Keeps the place and name the attachment had when this object was made. Its members compare both
// with the mail's current list through stillThere() before they touch the mail, because places
// shift when attachments are added or deleted.
class AttachmentModel final : public com::ComObject<IMailAttachment> {
public:
    AttachmentModel(MailSession& session, MailPtr mail, int index, QString name)
        : fSession(session)
        , fMail(std::move(mail))
        , fIndex(index)
        , fName(std::move(name))
    {
    }
    HRESULT get_FileName(BSTR* name) override
    {
        if (FAILED(outOf(name)))
            return E_POINTER;
        // stillThere() has just matched fName against the mail's own name, so the remembered copy
        // can be answered without reading it again.
        return member(plan(), "Attachment.FileName",
            [&] { return stillThere() ? (*name = bstrOf(fName), S_OK) : E_FAIL; });
    }
    HRESULT SaveAsFile(BSTR path) override
    {
        return member(plan(), "Attachment.SaveAsFile", [&] {
            if (!stillThere())
                return E_FAIL;
            try {
                fMail->saveAttachment(fIndex, qstringOf(path));
            } catch (const MailError&) {
                return E_FAIL;
            }
            return S_OK;
        });
    }
    HRESULT get_ContentId(BSTR* id) override
    {
        if (FAILED(outOf(id)))
            return E_POINTER;
        return member(plan(), "Attachment.ContentId", [&] {
            if (!stillThere())
                return E_FAIL;
            *id = bstrOf(fMail->attachmentAt(fIndex).contentId);
            return S_OK;
        });
    }
    HRESULT get_Hidden(VARIANT_BOOL* hidden) override
    {
        if (FAILED(outOf(hidden)))
            return E_POINTER;
        return member(plan(), "Attachment.Hidden", [&] {
            if (!stillThere())
                return E_FAIL;
            *hidden = fMail->attachmentAt(fIndex).inBody ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT Delete() override
    {
        return member(plan(), "Attachment.Delete", [&] {
            if (!stillThere())
                return E_FAIL;
            try {
                fMail->deleteAttachment(fIndex);
            } catch (const SealedMailError&) {
                return E_ACCESSDENIED;
            }
            // Places start at 1, so 0 makes stillThere() false for good. Otherwise, with two
            // attachments both named "a.png", deleting the first moves the second into place 1,
            // where it would match this object, and a second Delete would remove it too.
            fIndex = 0;
            fSession.changed();
            return S_OK;
        });
    }

private:
    FailurePlan& plan() { return fSession.application().plan(); }
    // The range is tested first, so attachmentAt() is asked only for a place that exists. Example:
    // an object made for place 2, "b.png", after place 1 was deleted: place 2 now holds "c.png" or
    // lies past the end, so the answer is false and the members give E_FAIL.
    bool stillThere() const
    {
        return fIndex >= 1 && fIndex <= fMail->attachmentCount()
            && fMail->attachmentAt(fIndex).fileName == fName;
    }

    // Only referred to, while fMail shares ownership: the object keeps its mail alive, but the
    // session has to outlive the object. The same holds for the other model classes here.
    MailSession& fSession;
    MailPtr fMail;
    int fIndex;
    QString fName;
};

// Keeps no list of its own. Count and Item read the mail at each call, so a collection an add-in
// holds on to also shows attachments added or deleted later.
class AttachmentsModel final : public com::ComObject<IMailAttachments> {
public:
    AttachmentsModel(MailSession& session, MailPtr mail)
        : fSession(session)
        , fMail(std::move(mail))
    {
    }
    HRESULT get_Count(LONG* count) override
    {
        return readMember(plan(), count, "Attachments.Count", [&] { return LONG(fMail->attachmentCount()); });
    }
    HRESULT Item(LONG index, IMailAttachment** attachment) override
    {
        if (FAILED(outOf(attachment)))
            return E_POINTER;
        return member(plan(), "Attachments.Item", [&] { return handOutAt(index, attachment); });
    }
    HRESULT Add(
        BSTR source, LONG type, LONG position, BSTR displayName, IMailAttachment** attachment) override
    {
        // The out pointer is optional here, unlike in Item: a caller that has no use for the new
        // attachment may pass null and still gets S_OK.
        if (attachment)
            *attachment = nullptr;
        return member(plan(), "Attachments.Add", [&] {
            if (type != olByValue)
                return E_INVALIDARG;
            LONG at = 0;
            try {
                // A position below 1 is raised to 1, so -3 inserts at the front. The place
                // addAttachment returns is the one used for handing out the object, as it can
                // differ from the position asked for.
                at = fMail->addAttachment(
                    qstringOf(source), int(std::max<LONG>(position, 1)), qstringOf(displayName));
            } catch (const SealedMailError&) {
                // Handled ahead of MailError so that a signed or encrypted mail is told apart from
                // a file that could not be added, which gives E_FAIL.
                return E_ACCESSDENIED;
            } catch (const MailError&) {
                return E_FAIL;
            }
            fSession.changed();
            return attachment ? handOutAt(at, attachment) : S_OK;
        });
    }

private:
    FailurePlan& plan() { return fSession.application().plan(); }
    // Makes a new object at each call, so asking twice for one place gives two objects for the
    // same attachment. The name read here is the one stillThere() compares later.
    HRESULT handOutAt(LONG index, IMailAttachment** attachment)
    {
        if (index < 1 || index > LONG(fMail->attachmentCount()))
            return E_INVALIDARG;
        return handOut(makeComObject<AttachmentModel>(
                           fSession, fMail, int(index), fMail->attachmentAt(int(index)).fileName),
            attachment);
    }

    MailSession& fSession;
    MailPtr fMail;
};

// A view of a shared MailMessage without state of its own: whatever is changed through one item
// shows in the other items, and in the inspector, of the same mail.
class MailItemModel final : public com::ComObject<IMailItem> {
public:
    MailItemModel(MailSession& session, MailPtr mail)
        : fSession(session)
        , fMail(std::move(mail))
    {
    }
    HRESULT get_Subject(BSTR* subject) override
    {
        return readMember(plan(), subject, "MailItem.Subject", [&] { return bstrOf(fMail->subject()); });
    }
    HRESULT put_Subject(BSTR subject) override
    {
        // Reading and writing share one member name, so a failure planned for "MailItem.Subject"
        // meets both, and one planned for a single time is used up by whichever comes first. The
        // body works the same way.
        return changeMember(fSession, "MailItem.Subject", [&] { fMail->setSubject(viewOf(subject)); });
    }
    HRESULT get_HTMLBody(BSTR* html) override
    {
        return readMember(plan(), html, "MailItem.HTMLBody", [&] { return bstrOf(fMail->htmlBody()); });
    }
    HRESULT put_HTMLBody(BSTR html) override
    {
        return changeMember(fSession, "MailItem.HTMLBody", [&] { fMail->setHtmlBody(viewOf(html)); });
    }
    HRESULT get_Sent(VARIANT_BOOL* sent) override
    {
        return readMember(
            plan(), sent, "MailItem.Sent", [&] { return fMail->sent() ? VARIANT_TRUE : VARIANT_FALSE; });
    }
    HRESULT get_Attachments(IMailAttachments** attachments) override
    {
        if (FAILED(outOf(attachments)))
            return E_POINTER;
        return member(plan(), "MailItem.Attachments",
            [&] { return handOut(makeComObject<AttachmentsModel>(fSession, fMail), attachments); });
    }
    HRESULT ReplyAll(IMailItem** reply) override
    {
        if (FAILED(outOf(reply)))
            return E_POINTER;
        return member(plan(), "MailItem.ReplyAll", [&] {
            // The reply has no inspector yet and is not entered in the session's open mails; at
            // first the item handed out is what keeps it alive.
            const MailPtr made(fMail->replyAll());
            return handOut(makeComObject<MailItemModel>(fSession, made), reply);
        });
    }
    HRESULT GetInspector(IMailInspector** inspector) override
    {
        if (FAILED(outOf(inspector)))
            return E_POINTER;
        return member(
            plan(), "MailItem.GetInspector", [&] { return handOut(fSession.inspectorOf(fMail), inspector); });
    }
    HRESULT Display(VARIANT_BOOL modal) override
    {
        return member(plan(), "MailItem.Display", [&] {
            if (modal != VARIANT_FALSE)
                return E_INVALIDARG;
            fSession.display(fMail);
            return S_OK;
        });
    }
    HRESULT Save() override
    {
        return member(plan(), "MailItem.Save", [&] {
            try {
                if (!fSession.save(*fMail))
                    return E_ABORT;
            } catch (const ChangedElsewhereError&) {
                return kChangedElsewhere;
            } catch (const MailError&) {
                return E_FAIL;
            }
            return S_OK;
        });
    }
    HRESULT get_MessageClass(BSTR* messageClass) override
    {
        return readMember(plan(), messageClass, "MailItem.MessageClass", [&] {
            // There is no default branch: a new MailSeal value without a case of its own would be
            // reported as an ordinary mail.
            switch (fMail->seal()) {
            case MailSeal::SmimeSigned:
                return bstrOf(QString::fromUtf16(kMailClassSmimeSigned));
            case MailSeal::SmimeEncrypted:
                return bstrOf(QString::fromUtf16(kMailClassSmimeEncrypted));
            case MailSeal::PgpSigned:
                return bstrOf(QString::fromUtf16(kMailClassPgpSigned));
            case MailSeal::PgpEncrypted:
                return bstrOf(QString::fromUtf16(kMailClassPgpEncrypted));
            case MailSeal::None:
                break;
            }
            return bstrOf(QString::fromUtf16(kMailClassNote));
        });
    }

private:
    FailurePlan& plan() { return fSession.application().plan(); }

    MailSession& fSession;
    MailPtr fMail;
};

// Holds no mail but finds its own entry in the session's list by its address. An add-in may
// therefore keep it after the window closed: the entry is gone, and CurrentItem answers E_FAIL.
class InspectorModel final : public com::ComObject<IMailInspector> {
public:
    explicit InspectorModel(MailSession& session)
        : fSession(session)
    {
    }
    HRESULT get_CurrentItem(IUnknown** item) override
    {
        if (FAILED(outOf(item)))
            return E_POINTER;
        return member(plan(), "Inspector.CurrentItem", [&] {
            const MailSession::Inspector* open = fSession.find(this);
            return open ? handOut(fSession.itemOf(open->mail), item) : E_FAIL;
        });
    }
    HRESULT get_EditorType(LONG* type) override
    {
        return readMember(plan(), type, "Inspector.EditorType", [&] { return fSession.editorType(); });
    }

private:
    FailurePlan& plan() { return fSession.application().plan(); }
    MailSession& fSession;
};

// A snapshot of the selection at the time it was asked for: one mail, or null for none. Selecting
// another mail later does not change it, so an add-in has to ask the explorer again.
class MailSelectionModel final : public com::ComObject<IMailSelection> {
public:
    MailSelectionModel(MailSession& session, MailPtr selected)
        : fSession(session)
        , fSelected(std::move(selected))
    {
    }
    HRESULT get_Count(LONG* count) override
    {
        return readMember(plan(), count, "Selection.Count", [&] { return fSelected ? 1 : 0; });
    }
    HRESULT Item(LONG index, IUnknown** item) override
    {
        if (FAILED(outOf(item)))
            return E_POINTER;
        return member(plan(), "Selection.Item", [&] {
            if (!fSelected || index != 1)
                return E_INVALIDARG;
            return handOut(fSession.itemOf(fSelected), item);
        });
    }

private:
    FailurePlan& plan() { return fSession.application().plan(); }
    MailSession& fSession;
    MailPtr fSelected;
};

// The path gives both answers without reading the disk: "/mail/Inbox" has the name "Inbox" and the
// whole path as its EntryID. The path must not end in a slash, as QFileInfo::fileName() is then
// empty.
class FolderModel final : public com::ComObject<IMailFolder> {
public:
    FolderModel(MailSession& session, QString path)
        : fSession(session)
        , fPath(std::move(path))
    {
    }
    HRESULT get_Name(BSTR* name) override
    {
        return readMember(plan(), name, "Folder.Name", [&] { return bstrOf(QFileInfo(fPath).fileName()); });
    }
    HRESULT get_EntryID(BSTR* id) override
    {
        return readMember(plan(), id, "Folder.EntryID", [&] { return bstrOf(fPath); });
    }

private:
    FailurePlan& plan() { return fSession.application().plan(); }
    MailSession& fSession;
    QString fPath;
};

class ExplorerModel final : public com::ComObject<IMailExplorer> {
public:
    explicit ExplorerModel(MailSession& session)
        : fSession(session)
    {
    }
    HRESULT get_Selection(IMailSelection** selection) override
    {
        if (FAILED(outOf(selection)))
            return E_POINTER;
        return member(plan(), "Explorer.Selection", [&] {
            MailPtr selected;
            // No selection is not an error: the null mail becomes a selection with Count 0. The
            // session remembers only the selected path, so the mail is looked up here, and read
            // again when nobody holds it any more; that fails if the file has gone or no longer
            // holds a mail.
            if (!fSession.selectedMail().isEmpty()) {
                try {
                    selected = fSession.mailAt(fSession.selectedMail());
                } catch (const MailError&) {
                    return E_FAIL;
                }
            }
            return handOut(makeComObject<MailSelectionModel>(fSession, selected), selection);
        });
    }
    HRESULT get_CurrentFolder(IMailFolder** folder) override
    {
        if (FAILED(outOf(folder)))
            return E_POINTER;
        return member(plan(), "Explorer.CurrentFolder",
            [&] { return handOut(makeComObject<FolderModel>(fSession, fSession.currentFolder()), folder); });
    }

private:
    FailurePlan& plan() { return fSession.application().plan(); }
    MailSession& fSession;
};

class NamespaceModel final : public com::ComObject<IMailNamespace> {
public:
    explicit NamespaceModel(MailSession& session)
        : fSession(session)
    {
    }
    HRESULT GetDefaultFolder(LONG folder, IMailFolder** found) override
    {
        if (FAILED(outOf(found)))
            return E_POINTER;
        return member(fSession.application().plan(), "Namespace.GetDefaultFolder", [&] {
            switch (folder) {
            case olFolderOutbox:
            case olFolderSentMail:
            case olFolderInbox:
            case olFolderDrafts:
                // The cast takes the number over as it is, so MailFolderKind must use the same
                // numbers as OlDefaultFolders. The cases above let only the four known ones
                // through.
                return handOut(makeComObject<FolderModel>(
                                   fSession, fSession.mailbox().defaultFolder(MailFolderKind(folder))),
                    found);
            default:
                return E_INVALIDARG;
            }
        });
    }

private:
    MailSession& fSession;
};

} // namespace

// fFolder is computed from fMailbox, so the class must declare fMailbox first: members are
// initialized in the order of declaration, not of this list. The explorer gets a session still
// under construction, which works because its constructor only stores the reference.
MailSession::MailSession(WordApplication& application, const QString& root, LONG editorType)
    : fApplication(application)
    , fMailbox(root)
    , fEditorType(editorType)
    , fFolder(fMailbox.defaultFolder(MailFolderKind::Inbox))
    , fExplorer(makeComObject<ExplorerModel>(*this))
{
}

MailSession::~MailSession() = default;

// Gives the same MailMessage for a file as long as somebody holds it, so windows and add-ins work
// on one state. The map holds weak pointers and keeps no mail alive: unsaved changes are lost once
// the last inspector or model object lets go. Throws when the file cannot be read as a mail.
std::shared_ptr<MailMessage> MailSession::mailAt(const QString& path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    // The lookup adds an empty entry for an unknown path. That is harmless even if reading the
    // mail then throws, as an empty entry and an expired one both lock to null and lead to a fresh
    // read.
    if (auto open = fOpenMails[key].lock())
        return open;
    auto mail = std::make_shared<MailMessage>(key);
    fOpenMails[key] = mail;
    return mail;
}

void MailSession::selectFolder(const QString& folder)
{
    // Noted before the selection is cleared, because the event is due only if a mail was selected.
    // It is raised last, so handlers already find the new folder and an empty selection.
    const bool hadSelection = !fSelected.isEmpty();
    fFolder = QFileInfo(folder).absoluteFilePath();
    fSelected.clear();
    changed();
    if (hadSelection)
        raise(kApplicationExplorerSelectionChange, fExplorer.get());
}

void MailSession::selectMail(const QString& path)
{
    const QString selected = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    // Both sides are absolute paths, so selecting the same mail again, or nothing twice, raises no
    // second event.
    if (selected == fSelected)
        return;
    if (!selected.isEmpty())
        mailAt(selected); // a file that holds no mail is refused before anything changes
    fSelected = selected;
    changed();
    raise(kApplicationExplorerSelectionChange, fExplorer.get());
}

void MailSession::closeExplorer()
{
    if (!fExplorerOpen)
        return;
    // Raised before the flag is cleared, so handlers run while the explorer still counts as open.
    // A later call returns at the top and raises nothing.
    raise(kApplicationExplorerClose, fExplorer.get());
    fExplorerOpen = false;
    changed();
}

IMailInspector* MailSession::activeInspector() const
{
    // A plain pointer to an object owned by an entry of fInspectors. close() moves it to another
    // inspector, or to null, before the closed one is released.
    return fActive;
}

void MailSession::activate(IMailInspector* inspector)
{
    const Inspector* open = find(inspector);
    // An inspector that is unknown or was not shown yet cannot come to the front. Activating the
    // one already in front announces nothing.
    if (open && open->shown && fActive != inspector) {
        fActive = inspector;
        changed();
    }
}

// The result points into fInspectors, so it must not be kept across anything that opens or closes
// an inspector, event handlers included. Null when the inspector is not in the list.
const MailSession::Inspector* MailSession::find(IMailInspector* inspector) const
{
    const auto found = std::find_if(fInspectors.begin(), fInspectors.end(),
        [&](const Inspector& each) { return each.object.get() == inspector; });
    return found == fInspectors.end() ? nullptr : &*found;
}

// Keeps one inspector per mail, matched by the MailMessage object and not by its path, so new
// mails without a file work too. A new entry starts out not shown: no event is raised and it does
// not become active until display().
com::ComPtr<IMailInspector> MailSession::inspectorOf(const std::shared_ptr<MailMessage>& mail)
{
    for (const Inspector& each : fInspectors)
        if (each.mail == mail)
            return each.object;
    fInspectors.push_back({ makeComObject<InspectorModel>(*this), mail, false });
    return fInspectors.back().object;
}

void MailSession::display(const std::shared_ptr<MailMessage>& mail)
{
    const ComPtr<IMailInspector> inspector = inspectorOf(mail);
    auto open = std::find_if(fInspectors.begin(), fInspectors.end(),
        [&](const Inspector& each) { return each.object == inspector; });
    // Read before the flag is set, because it decides about the event: the first display of an
    // inspector raises NewInspector, a later one only brings it to the front. The event comes
    // last, since a handler may open or close inspectors, after which the iterator could no longer
    // be used.
    const bool opened = !open->shown;
    open->shown = true;
    fActive = inspector.get();
    changed();
    if (opened)
        raise(kApplicationNewInspector, inspector.get());
}

void MailSession::open(const QString& path)
{
    display(mailAt(path));
}

void MailSession::beforeClose(IMailInspector* inspector)
{
    // Only tells the add-ins: the entry stays in the list, and removing it is left to close(). An
    // unknown inspector is ignored.
    if (const Inspector* open = find(inspector)) {
        const ComPtr<IMailInspector> closing = open->object; // alive through the event
        raise(kApplicationInspectorBeforeClose, closing.get());
    }
}

void MailSession::close(IMailInspector* inspector)
{
    const auto open = std::find_if(fInspectors.begin(), fInspectors.end(),
        [&](const Inspector& each) { return each.object.get() == inspector; });
    if (open == fInspectors.end())
        return;
    const ComPtr<IMailInspector> closing = open->object; // alive through the event
    raise(kApplicationInspectorClose, closing.get());
    // Searched again because handlers of the event may have opened or closed other inspectors,
    // which can invalidate the iterator found above.
    fInspectors.erase(std::find_if(fInspectors.begin(), fInspectors.end(),
        [&](const Inspector& each) { return each.object == closing; }));
    if (fActive == closing.get()) {
        fActive = nullptr;
        // Goes backwards to the newest entry that is shown; the order is that of creation, not of
        // last use. Example: A and B are shown, C was only made by GetInspector, and B is active.
        // Closing B leaves A and C; C is skipped and A becomes active.
        for (auto each = fInspectors.rbegin(); each != fInspectors.rend() && !fActive; ++each)
            if (each->shown)
                fActive = each->object.get();
    }
    changed();
}

bool MailSession::save(MailMessage& mail, const AskAboutChangedFile& ask)
{
    // Kept from before the write, as saving can give the mail a new path and written() needs the
    // old one. Empty means the mail has no file yet: no other program can have changed it, and it
    // goes into Drafts.
    const QString oldPath = mail.path();
    if (!oldPath.isEmpty() && mail.changedOnDisk()) {
        // Another program wrote the mail's file since it was read here (a sync added an
        // attachment): its change is replaced only on the user's word.
        const QString beside = fMailbox.newMailPath(QFileInfo(oldPath).absolutePath());
        ChangedFileAnswer answer = ChangedFileAnswer::Cancel;
        try {
            // The ask passed in goes before the application's own. With neither set,
            // answerForChangedFile throws; as after Cancel, the file on disk stands, so
            // keptOnDisk() runs before the exception goes on.
            answer = answerForChangedFile(oldPath, beside, ask ? ask : fApplication.askAboutChange);
        } catch (const ChangedElsewhereError&) {
            keptOnDisk(mail);
            throw;
        }
        switch (answer) {
        case ChangedFileAnswer::Cancel:
            keptOnDisk(mail);
            return false;
        case ChangedFileAnswer::SaveBeside:
            // saveAs() calls written() itself, so this returns at once; going on below would write
            // the mail a second time.
            saveAs(mail, beside);
            return true;
        case ChangedFileAnswer::Replace:
            break;
        }
    }
    if (oldPath.isEmpty())
        mail.saveAs(fMailbox.newMailPath(fMailbox.defaultFolder(MailFolderKind::Drafts)));
    else
        mail.save();
    written(mail, oldPath);
    return true;
}

// After the other program's version was kept, drops this mail from the open ones, so the next
// mailAt() reads the file afresh. A mail in an inspector stays, because its window goes on with
// the unsaved changes. The pointer comparison avoids dropping a different mail registered under
// the same path.
void MailSession::keptOnDisk(MailMessage& mail)
{
    for (const Inspector& each : fInspectors)
        if (each.mail.get() == &mail)
            return;
    const auto found = fOpenMails.find(QFileInfo(mail.path()).absoluteFilePath());
    if (found != fOpenMails.end() && found->second.lock().get() == &mail) {
        fOpenMails.erase(found);
        changed();
    }
}

void MailSession::saveAs(MailMessage& mail, const QString& path)
{
    const QString oldPath = mail.path();
    // The mail's file stays as another mail with the id it carries: the mail written beside it is
    // one of its own, with an id of its own. A write that fails leaves the mail as it was.
    const QString oldId = mail.messageId();
    // False for a mail without a file and for one written back to its own path; both keep their
    // id. The paths are made absolute first, so a relative spelling of the same file does not
    // count as another.
    const bool beside
        = !oldPath.isEmpty() && QFileInfo(oldPath).absoluteFilePath() != QFileInfo(path).absoluteFilePath();
    if (beside)
        mail.setMessageId(QString());
    try {
        mail.saveAs(path);
    } catch (...) {
        if (beside)
            mail.setMessageId(oldId);
        // Passed on before written() is reached, so after a failed write the open mails stay as
        // they were and no ItemSaved is raised.
        throw;
    }
    written(mail, oldPath);
}

// The common end of successful writes by save() and saveAs(): registers the mail under its current
// path, then tells windows and add-ins. The callers pass a plain reference, so the owning pointer
// is looked for first among the inspectors, then among the open mails.
void MailSession::written(MailMessage& mail, const QString& oldPath)
{
    std::shared_ptr<MailMessage> held;
    for (const Inspector& each : fInspectors)
        if (each.mail.get() == &mail)
            held = each.mail;
    // The open mails still list the mail under its old path at this point, so that one is
    // searched; the new path serves only when there was none. The entry may belong to another
    // mail, hence the comparisons with &mail below.
    if (!held)
        if (const auto found
            = fOpenMails.find(QFileInfo(oldPath.isEmpty() ? mail.path() : oldPath).absoluteFilePath());
            found != fOpenMails.end())
            held = found->second.lock();
    // Example: "a.eml" saved beside as "a2.eml" loses its entry for "a.eml" and gets one for
    // "a2.eml" with the same MailMessage. A mail written back in place keeps its entry.
    if (held && held.get() == &mail && mail.path() != oldPath) {
        // The old file is another program's now: whoever opens it reads it afresh.
        if (!oldPath.isEmpty())
            fOpenMails.erase(QFileInfo(oldPath).absoluteFilePath());
        fOpenMails[QFileInfo(mail.path()).absoluteFilePath()] = held;
    }
    changed();
    // Comes after the entries were moved, so a handler that opens the new path gets this same
    // mail. The temporary item lives until the whole statement ends and thus through the event.
    if (held && held.get() == &mail)
        raise(kApplicationItemSaved, itemOf(held).get());
}

// Makes a new item at each call, so two items of one mail are different objects: comparing their
// pointers does not tell whether the mail is the same.
com::ComPtr<IUnknown> MailSession::itemOf(const std::shared_ptr<MailMessage>& mail)
{
    const ComPtr<IMailItem> item = makeComObject<MailItemModel>(*this, mail);
    return ComPtr<IUnknown>(item.get());
}

void MailSession::changed()
{
    fApplication.changed();
}

void MailSession::raise(DISPID event, IUnknown* argument)
{
    fApplication.fEvents.fire(event, { com::ComVariant(argument) });
}

HRESULT WordApplication::ActiveInspector(IMailInspector** inspector)
{
    if (FAILED(outOf(inspector)))
        return E_POINTER;
    // No mailbox opened and no inspector in front give the same answer. FAILED() does not catch
    // S_FALSE, so a caller has to test the pointer too.
    return member(*fPlan, "Application.ActiveInspector", [&] {
        return fMail && fMail->activeInspector()
            ? handOut(ComPtr<IMailInspector>(fMail->activeInspector()), inspector)
            : S_FALSE;
    });
}

HRESULT WordApplication::ActiveExplorer(IMailExplorer** explorer)
{
    if (FAILED(outOf(explorer)))
        return E_POINTER;
    return member(*fPlan, "Application.ActiveExplorer", [&] {
        return fMail && fMail->explorer() ? handOut(ComPtr<IMailExplorer>(fMail->explorer()), explorer)
                                          : S_FALSE;
    });
}

HRESULT WordApplication::CreateItem(LONG type, IUnknown** item)
{
    if (FAILED(outOf(item)))
        return E_POINTER;
    return member(*fPlan, "Application.CreateItem", [&] {
        // An item needs a session to refer to, so nothing can be made before openMailbox(). This
        // is tested before the type, so without a mailbox a wrong type gives E_FAIL as well.
        if (!fMail)
            return E_FAIL;
        if (type != olMailItem)
            return E_INVALIDARG;
        return handOut(fMail->itemOf(std::make_shared<MailMessage>()), item);
    });
}

HRESULT WordApplication::GetNamespace(BSTR type, IMailNamespace** space)
{
    if (FAILED(outOf(space)))
        return E_POINTER;
    return member(*fPlan, "Application.GetNamespace", [&] {
        if (!fMail)
            return E_FAIL;
        // The comparison is case-sensitive: "mapi" is refused.
        if (qstringOf(type) != QLatin1String("MAPI"))
            return E_INVALIDARG;
        return handOut(makeComObject<NamespaceModel>(*fMail), space);
    });
}

void WordApplication::openMailbox(const QString& root, LONG editorType)
{
    // The new session is complete before it replaces an earlier one; if its constructor throws,
    // the earlier one stays. The editor type is not checked here.
    fMail = std::make_shared<MailSession>(*this, root, editorType);
}

} // namespace platform::office
