#pragma once

#include "platform/com/Com.h"
#include "platform/office/om/SaveResults.h"

// The mail program's object model as add-ins see it, answered by the application object of the
// mail program (QueryInterface for IOutlookApplication). Items travel as IUnknown, as the mail
// program hands out items of every kind: an add-in asks an item for IMailItem to find a mail.
// Attachments and selections count from 1.

class IMailItem;
class IMailInspector;
class IMailExplorer;
class IMailFolder;
class IMailNamespace;

// Item kinds CreateItem makes; only mails.
enum OlItemType : LONG { olMailItem = 0 };
// Default folders by number, as the mail program's namespace gives them.
enum OlDefaultFolders : LONG {
    olFolderOutbox = 4,
    olFolderSentMail = 5,
    olFolderInbox = 6,
    olFolderDrafts = 16
};
// How an attachment is added: a copy of the file, carried inside the mail.
enum OlAttachmentType : LONG { olByValue = 1 };
// The inspector's editor: HTML, or the word processor (which older versions keep add-ins out of).
enum OlEditorType : LONG { olEditorText = 1, olEditorHTML = 2, olEditorRTF = 3, olEditorWord = 4 };

class IMailAttachment : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{4E1C7A52-0B9D-4F36-8E2A-6D1F3C9B7A04}");

    // The name the attachment carries, as its sender wrote it.
    virtual HRESULT get_FileName(BSTR* name) = 0;
    // Writes the attachment's decoded bytes to that path (E_FAIL when it cannot be written).
    virtual HRESULT SaveAsFile(BSTR path) = 0;
    virtual HRESULT Delete() = 0;
    // The Content-ID the attachment carries, without its angle brackets; empty when it carries
    // none. The HTML body shows such a picture by "cid:" and the id, as mail programs write a
    // signature's logo: it is the body's own, not an attachment a reader opens.
    virtual HRESULT get_ContentId(BSTR* id) = 0;
    // VARIANT_TRUE for a part of the HTML body's multipart/related (a picture the body shows,
    // however its HTML names it), which mail programs keep out of the attachments a reader opens.
    virtual HRESULT get_Hidden(VARIANT_BOOL* hidden) = 0;

protected:
    ~IMailAttachment() = default;
};

class IMailAttachments : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{9B3F0E61-27C4-4A8D-B15E-C80D4A6F2E17}");

    virtual HRESULT get_Count(LONG* count) = 0;
    // E_INVALIDARG outside 1..Count.
    virtual HRESULT Item(LONG index, IMailAttachment** attachment) = 0;
    // A copy of the file (only olByValue; E_INVALIDARG otherwise) at position (from 1; past the end
    // appends) named displayName (the file's name when empty); E_FAIL when the file cannot be read.
    virtual HRESULT Add(BSTR source, LONG type, LONG position, BSTR displayName, IMailAttachment** attachment)
        = 0;

protected:
    ~IMailAttachments() = default;
};

class IMailItem : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{C62A8D13-5F7E-4B09-A4D1-3E9B0F6C2D85}");

    virtual HRESULT get_Subject(BSTR* subject) = 0;
    virtual HRESULT put_Subject(BSTR subject) = 0;
    // The text/html body; a plain-text mail reads as its text escaped inside <pre>.
    virtual HRESULT get_HTMLBody(BSTR* html) = 0;
    virtual HRESULT put_HTMLBody(BSTR html) = 0;
    // False while the mail has not been sent (a draft, a new mail, a reply).
    virtual HRESULT get_Sent(VARIANT_BOOL* sent) = 0;
    virtual HRESULT get_Attachments(IMailAttachments** attachments) = 0;
    // A new unsent reply to the sender and every recipient; not yet shown.
    virtual HRESULT ReplyAll(IMailItem** reply) = 0;
    // The inspector showing the mail, opened (without showing it) when none does.
    virtual HRESULT GetInspector(IMailInspector** inspector) = 0;
    // Shows the mail in an inspector (raising NewInspector when it opens one); modal is not offered
    // (E_INVALIDARG).
    virtual HRESULT Display(VARIANT_BOOL modal) = 0;
    // Writes the mail: back to its file, or into Drafts when it has none yet. When another program
    // changed the mail's file since it was read, the mail program asks the user first: E_ABORT when
    // the user kept that program's change (nothing written), kChangedElsewhere when nobody could be
    // asked.
    virtual HRESULT Save() = 0;
    // The mail's class: kMailClassNote, or one of the classes of a signed or encrypted mail below.
    // The mail program refuses changes inside what is signed or encrypted (E_ACCESSDENIED).
    virtual HRESULT get_MessageClass(BSTR* messageClass) = 0;

protected:
    ~IMailItem() = default;
};

// The classes the mail program gives mails: an ordinary one, one signed as a whole (S/MIME or
// PGP/MIME) and one encrypted as a whole.
inline constexpr const char16_t* kMailClassNote = u"IPM.Note";
inline constexpr const char16_t* kMailClassSmimeSigned = u"IPM.Note.SMIME.MultipartSigned";
inline constexpr const char16_t* kMailClassSmimeEncrypted = u"IPM.Note.SMIME";
inline constexpr const char16_t* kMailClassPgpSigned = u"IPM.Note.PGPMIME.MultipartSigned";
inline constexpr const char16_t* kMailClassPgpEncrypted = u"IPM.Note.PGPMIME.MultipartEncrypted";

class IMailInspector : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{2D7B5F40-E19A-4C63-9F08-B4A26E3D1C79}");

    // The item shown, as IUnknown.
    virtual HRESULT get_CurrentItem(IUnknown** item) = 0;
    virtual HRESULT get_EditorType(LONG* type) = 0;

protected:
    ~IMailInspector() = default;
};

class IMailSelection : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{F08C3A97-6D25-4E1B-8B74-19E5D2A0C636}");

    virtual HRESULT get_Count(LONG* count) = 0;
    // The item as IUnknown; E_INVALIDARG outside 1..Count.
    virtual HRESULT Item(LONG index, IUnknown** item) = 0;

protected:
    ~IMailSelection() = default;
};

class IMailFolder : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{7A4E2C19-B38F-4D50-A6E1-0C92F5B7D348}");

    virtual HRESULT get_Name(BSTR* name) = 0;
    // What identifies the folder: the same folder always gives the same text.
    virtual HRESULT get_EntryID(BSTR* id) = 0;

protected:
    ~IMailFolder() = default;
};

class IMailExplorer : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{5C91D6E8-3A07-4F2B-9D45-E7B18C0A6F23}");

    virtual HRESULT get_Selection(IMailSelection** selection) = 0;
    virtual HRESULT get_CurrentFolder(IMailFolder** folder) = 0;

protected:
    ~IMailExplorer() = default;
};

class IMailNamespace : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{B1E47F03-8C6A-4D92-A35E-6F0D2B9C7E18}");

    // E_INVALIDARG for a folder number the mailbox does not have.
    virtual HRESULT GetDefaultFolder(LONG folder, IMailFolder** found) = 0;

protected:
    ~IMailNamespace() = default;
};

class IOutlookApplication : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{E6D03B2A-4F19-4C87-B5A0-3D82C7E9F164}");

    // The inspector in front, and the main window; each S_FALSE and null when there is none.
    virtual HRESULT ActiveInspector(IMailInspector** inspector) = 0;
    virtual HRESULT ActiveExplorer(IMailExplorer** explorer) = 0;
    // A new unsent mail (only olMailItem; E_INVALIDARG otherwise), as IUnknown; not yet shown.
    virtual HRESULT CreateItem(LONG type, IUnknown** item) = 0;
    // Only "MAPI" (E_INVALIDARG otherwise).
    virtual HRESULT GetNamespace(BSTR type, IMailNamespace** space) = 0;

protected:
    ~IOutlookApplication() = default;
};

// The mail program's events, raised through the application's DIID_ApplicationEvents connection
// point: NewInspector (the inspector, VT_UNKNOWN) once an inspector opened; SelectionChange (the
// explorer, VT_UNKNOWN) when the explorer's selection changed; InspectorClose (the inspector) and
// ExplorerClose (the explorer) when one is about to close; InspectorBeforeClose (the inspector)
// when the user asked an inspector's window to close, before it asks whether to save its mail:
// add-ins end their work on the mail then (a take still recording is stopped and attached), and
// the inspector may stay open after it (the user cancels the question); ItemSaved (the mail) once
// a mail was written to its file, so what add-ins put into it is in that file now.
inline constexpr DISPID kApplicationNewInspector = 21;
inline constexpr DISPID kApplicationExplorerSelectionChange = 22;
inline constexpr DISPID kApplicationInspectorClose = 23;
inline constexpr DISPID kApplicationExplorerClose = 24;
inline constexpr DISPID kApplicationInspectorBeforeClose = 25;
inline constexpr DISPID kApplicationItemSaved = 26;
