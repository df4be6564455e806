#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/office/host/ChangedOnDisk.h"
#include "platform/office/om/MailInterfaces.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace platform::office {

class MailMessage;
class MailSession;
class WordApplication;

// A mail shown in a window of its own, as the mail program's inspector: subject, recipients (To and
// Cc), the HTML body and the attachments, with Reply all, New mail and Save into Drafts. Closing it
// over a changed mail asks whether to save first; a closed inspector raises its close event. A mail
// whose file another program changed since it was read is replaced, or saved beside it as a new
// mail of its folder, only as the user answers.
class MailInspectorWindow : public QWidget {
    Q_OBJECT
public:
    // askToSave asks whether to save a changed mail on closing, askAboutChange whether to replace a
    // mail file another program changed (see MailPane).
    MailInspectorWindow(MailSession& session, IMailInspector* inspector,
        std::function<int(const QString&)> askToSave, AskAboutChangedFile askAboutChange);
    ~MailInspectorWindow() override;

    IMailInspector* inspector() const { return fInspector; }
    // Shows what the mail holds now.
    void refresh();
    // "compose" while the mail is being written, "read" for a mail received or sent.
    QString ribbonKind() const;
    // An add-in's tabs (customUI XML) above the mail; a click calls onAction with the button's id.
    void addRibbon(const QString& customUi, const std::function<void(const QString&)>& onAction);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::shared_ptr<MailMessage> mail() const;
    void replyAll();
    void newMail();
    bool saveIntoDrafts();

    MailSession& fSession;
    IMailInspector* fInspector; // the session holds it while the window lives
    std::function<int(const QString&)> fAskToSave;
    AskAboutChangedFile fAskAboutChange;
    QLineEdit* fSubject;
    QLineEdit* fRecipients;
    QLineEdit* fCc;
    QTextBrowser* fBody;
    QListWidget* fAttachments;
    QTabWidget* fRibbon;
    bool fClosed = false;
    // The mail's state as the window shows it: a refresh over the same one shows nothing anew (a
    // body of megabytes is laid out once per change, not at every event of the program).
    std::optional<std::pair<quint64, bool>> fShownState;
};

// The mail program's explorer: its folders, the mails of the folder shown and the selected mail's
// body. Picking a folder or a mail goes to the session, which raises the selection event; a double
// click on a mail opens it in an inspector. The pane also keeps one inspector window for each
// inspector the session shows.
class MailPane : public QWidget {
    Q_OBJECT
public:
    MailPane(WordApplication& application, QWidget* parent = nullptr);
    ~MailPane() override;

    // Shows what the session holds now, opening and closing inspector windows to match.
    void refresh();
    // The user's acts, by a folder's name and a mail's file name; empty when it worked, else why not.
    QString selectFolder(const QString& name);
    QString selectMail(const QString& fileName);
    QString openSelectedMail();
    // The window of the inspector in front; null when none shows.
    MailInspectorWindow* activeInspectorWindow() const;
    // An add-in's ribbon for the inspector windows of a kind (MailInspectorWindow::ribbonKind), open
    // now or later; false when the XML cannot be read.
    bool addRibbon(
        const QString& kind, const QString& customUi, std::function<void(const QString&)> onAction);
    // Closes every inspector, then the explorer (raising their close events); false when the user
    // kept an inspector open over a changed mail (the explorer stays then).
    bool closeAll();

    // Asked when an inspector closes over a changed mail: QMessageBox::Save, Discard or Cancel.
    // The program asks the user; tests answer for them.
    std::function<int(const QString& subject)> askToSave;
    // Asked before saving a mail whose file another program changed since it was read: the program
    // asks the user (askAboutChangedFile); tests answer for them.
    AskAboutChangedFile askAboutChange;
    // That question, over the inspector in front (an add-in's Save of a mail asks it too).
    ChangedFileAnswer askAboutChangedMail(const QString& file, const QString& beside);

private:
    void reportFailure(const QString& what);

    MailSession& fSession;
    QListWidget* fFolders;
    QListWidget* fMails;
    QTextBrowser* fPreview;
    std::map<IMailInspector*, QPointer<MailInspectorWindow>> fWindows;
    struct MailRibbon {
        QString kind;
        QString customUi;
        std::function<void(const QString&)> onAction;
    };
    std::vector<MailRibbon> fRibbons;
    bool fRefreshing = false;
    // The mail the preview shows and its revision then: the same one is not laid out again.
    std::optional<std::pair<std::shared_ptr<MailMessage>, quint64>> fPreviewed;
    // The inspector last brought to the front: a refresh raises only a newly active one, so that a
    // change to the open mail leaves the windows over it (the add-in's recorder window) in front.
    IMailInspector* fRaisedInspector = nullptr;
};

} // namespace platform::office
