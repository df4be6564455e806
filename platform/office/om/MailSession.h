#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/com/Com.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/Mailbox.h"
#include "platform/office/om/ChangedFileSave.h"
#include "platform/office/om/MailInterfaces.h"

namespace platform::office {

class WordApplication;

// The mail program's state behind its object model: the mailbox, the explorer's folder and
// selected mail, and the inspectors open on mails. A mail open in several places (the explorer's
// selection, an inspector) is one MailMessage, so a change made through one is seen by all.
// Changes that the add-ins must hear of raise the application's events.
class MailSession {
public:
    // The application raises the events and holds the failure plan; editorType is what every
    // inspector's EditorType answers. Throws MailError when the mailbox cannot be made.
    MailSession(WordApplication& application, const QString& root, LONG editorType);
    ~MailSession();

    WordApplication& application() { return fApplication; }
    const Mailbox& mailbox() const { return fMailbox; }
    LONG editorType() const { return fEditorType; }

    // The mail of that file, shared with everybody who holds it open; throws MailError.
    std::shared_ptr<MailMessage> mailAt(const QString& path);

    // The explorer.
    const QString& currentFolder() const { return fFolder; }
    const QString& selectedMail() const { return fSelected; }
    // Shows a folder with nothing selected (raising SelectionChange when a mail was selected).
    void selectFolder(const QString& folder);
    // Selects a mail of the current folder (empty: none) and raises SelectionChange when the
    // selection changed; throws MailError when the mail cannot be read (nothing changes then).
    void selectMail(const QString& path);
    // Null once the explorer closed.
    IMailExplorer* explorer() const { return fExplorerOpen ? fExplorer.get() : nullptr; }
    // Raises ExplorerClose; the explorer answers nothing from then on.
    void closeExplorer();

    // The inspectors.
    struct Inspector {
        com::ComPtr<IMailInspector> object;
        std::shared_ptr<MailMessage> mail;
        bool shown = false;
    };
    const std::vector<Inspector>& inspectors() const { return fInspectors; }
    // The one in front, shown; null when none is.
    IMailInspector* activeInspector() const;
    void activate(IMailInspector* inspector);
    // The inspector holding mail, opened (hidden) when none does.
    com::ComPtr<IMailInspector> inspectorOf(const std::shared_ptr<MailMessage>& mail);
    // Shows mail's inspector in front, raising NewInspector when it was not shown before.
    void display(const std::shared_ptr<MailMessage>& mail);
    // Opens a mail file in an inspector, as a double click in the explorer does; throws MailError.
    void open(const QString& path);
    // Raises InspectorBeforeClose: the inspector's window is about to ask whether to save its mail.
    void beforeClose(IMailInspector* inspector);
    // Raises InspectorClose, then closes it (nothing is saved: the window asks first).
    void close(IMailInspector* inspector);
    const Inspector* find(IMailInspector* inspector) const;

    // Writes mail back to its file, or into Drafts when it has none yet, and raises ItemSaved;
    // throws MailError. A file another program changed since the mail was read is written over, or
    // the mail saved beside it as a new mail of its folder (as saveAs), only as ask answers (the
    // application's question when none is given): false after Cancel, nothing written. Without
    // anybody to ask, throws ChangedElsewhereError and writes nothing. A mail nothing or nobody
    // wrote then is read afresh by whoever opens it next, unless an inspector holds it.
    bool save(MailMessage& mail, const AskAboutChangedFile& ask = {});
    // Writes mail to path (a new file beside its own), which is its file from now on (the old file
    // stays as it is), and raises ItemSaved; throws MailError.
    void saveAs(MailMessage& mail, const QString& path);
    // A mail item over mail, as IUnknown.
    com::ComPtr<IUnknown> itemOf(const std::shared_ptr<MailMessage>& mail);

    // Something the windows show changed (a mail, the selection, the inspectors).
    void changed();

private:
    void raise(DISPID event, IUnknown* argument);
    // The mail now written to path: the one open under that name from now on; raises ItemSaved.
    void written(MailMessage& mail, const QString& oldPath);
    // The mail's changes were not written over its changed file: unless an inspector holds it, the
    // mail is read afresh by whoever opens it next, so what the explorer shows is the file.
    void keptOnDisk(MailMessage& mail);

    WordApplication& fApplication;
    Mailbox fMailbox;
    LONG fEditorType;
    QString fFolder, fSelected;
    bool fExplorerOpen = true;
    com::ComPtr<IMailExplorer> fExplorer;
    std::vector<Inspector> fInspectors;
    IMailInspector* fActive = nullptr;
    std::map<QString, std::weak_ptr<MailMessage>> fOpenMails;
};

} // namespace platform::office
