/*
 * Shows a mail session as Qt widgets: a pane with folders, mails and a preview, and a top-level
 * window for each inspector the session shows. What the user does goes to the MailSession, and the
 * widgets take their contents back from it in the two refresh() methods. MailPane::refresh() also
 * creates the inspector windows, hands them the stored ribbons and drops those whose inspector is
 * gone. A window looks its mail up in the session by its inspector, so it finds none once the
 * session has let the inspector go. The fRefreshing flag keeps signals caused by a refresh from
 * reaching the session as if they were clicks.
 */
#include "platform/office/host/MailPane.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/office/host/RibbonTabs.h"
#include "platform/office/host/ShownCut.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"

namespace platform::office {

namespace {

// The item data role holding a mail's path. The row's text is made for display and may be the same
// for two mails, so the lists find a mail by this role.
constexpr int kPathRole = Qt::UserRole + 1;

QString shownSubject(const QString& subject)
{
    return subject.isEmpty() ? QObject::tr("(no subject)") : shownLine(subject);
}

// A field shows what it can lay out at once; one that cannot show its text whole takes no edit,
// which would put the cut text in the mail.
void showInField(QLineEdit* field, const QString& text, bool editable)
{
    // A text of exactly kLongestLine characters still counts as whole; one character more makes
    // the field read-only, even in a mail being written.
    const bool cut = text.size() > kLongestLine;
    // A field with the focus keeps its text, so a refresh in the middle of typing does not
    // overwrite what the user has not finished. Whether it can be edited is still updated below.
    if (!field->hasFocus()) {
        field->setText(shownLine(text));
        if (cut)
            field->setCursorPosition(0); // the beginning is what is shown
    }
    field->setReadOnly(!editable || cut);
}

// Blocks until the user answers and returns the QMessageBox button as an int, the same values
// closeEvent() expects from askToSave.
int askUser(QWidget* parent, const QString& subject)
{
    QMessageBox question(QMessageBox::Question, QObject::tr("Message"),
        QObject::tr("Do you want to save the changes to %1?").arg(shownSubject(subject)),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Scripts find the question by this object name, as in "press saveChanges/Save".
    question.setObjectName(QStringLiteral("saveChanges"));
    question.setDefaultButton(QMessageBox::Save);
    return question.exec();
}

// A failure shown without blocking: scripts and tests go on, and stderr keeps it.
void showFailure(QWidget* parent, const QString& text)
{
    std::fprintf(stderr, "OfficeHost: %s\n", qPrintable(text));
    auto* box = new QMessageBox(QMessageBox::Warning, QObject::tr("Outlook"), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("officeHostMessage"));
    // open() returns at once, so the box has to outlive this function; it is on the heap and
    // deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The object name is how a script reaches the button, so changing one breaks scripts that press
// it.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// Builds the window without a parent, which makes it top-level and leaves its deletion to
// MailPane. The final refresh() fills the fields, so the session must already know the inspector
// by then.
MailInspectorWindow::MailInspectorWindow(MailSession& session, IMailInspector* inspector,
    std::function<int(const QString&)> askToSave, AskAboutChangedFile askAboutChange)
    : QWidget(nullptr, Qt::Window)
    , fSession(session)
    , fInspector(inspector)
    , fAskToSave(std::move(askToSave))
    , fAskAboutChange(std::move(askAboutChange))
    , fSubject(new QLineEdit(this))
    , fRecipients(new QLineEdit(this))
    , fCc(new QLineEdit(this))
    , fBody(new QTextBrowser(this))
    , fAttachments(new QListWidget(this))
    , fRibbon(new QTabWidget(this))
{
    setObjectName(QStringLiteral("MailInspector"));
    // Closing just hides the window. MailPane deletes it, in refresh() once the inspector is gone
    // or in its own destructor.
    setAttribute(Qt::WA_DeleteOnClose, false);
    fSubject->setObjectName(QStringLiteral("subject"));
    fRecipients->setObjectName(QStringLiteral("recipients"));
    fCc->setObjectName(QStringLiteral("cc"));
    fBody->setObjectName(QStringLiteral("body"));
    // A click on a link in a mail must not make the browser load the target in place of the mail.
    fBody->setOpenLinks(false);
    fAttachments->setObjectName(QStringLiteral("attachments"));
    fAttachments->setFlow(QListView::LeftToRight);
    fAttachments->setMaximumHeight(48);

    auto* buttons = new QHBoxLayout;
    QPushButton* reply = makeButton(this, QStringLiteral("replyAll"), tr("Reply all"));
    QPushButton* create = makeButton(this, QStringLiteral("newMail"), tr("New mail"));
    QPushButton* save = makeButton(this, QStringLiteral("saveDraft"), tr("Save into Drafts"));
    for (QPushButton* button : { reply, create, save })
        buttons->addWidget(button);
    buttons->addStretch(1);
    connect(reply, &QPushButton::clicked, this, &MailInspectorWindow::replyAll);
    connect(create, &QPushButton::clicked, this, &MailInspectorWindow::newMail);
    connect(save, &QPushButton::clicked, this, &MailInspectorWindow::saveIntoDrafts);

    auto* fields = new QFormLayout;
    fields->addRow(tr("To:"), fRecipients);
    fields->addRow(tr("Cc:"), fCc);
    fields->addRow(tr("Subject:"), fSubject);
    fields->addRow(tr("Attached:"), fAttachments);
    fRibbon->setObjectName(QStringLiteral("ribbon"));
    fRibbon->setDocumentMode(true);
    fRibbon->hide(); // until an add-in brings tabs
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fRibbon);
    layout->addLayout(buttons);
    layout->addLayout(fields);
    layout->addWidget(fBody, 1);

    // editingFinished can also come from merely leaving the field, so the text is compared first:
    // an unchanged field neither touches the mail nor announces a change. The read-only test keeps
    // a shortened text from being written back. The two connections below follow the same rule.
    connect(fSubject, &QLineEdit::editingFinished, this, [this] {
        if (const auto shown = mail();
            shown && !fSubject->isReadOnly() && shown->subject() != fSubject->text()) {
            shown->setSubject(fSubject->text());
            fSession.changed();
        }
    });
    connect(fRecipients, &QLineEdit::editingFinished, this, [this] {
        if (const auto shown = mail();
            shown && !fRecipients->isReadOnly() && shown->to() != fRecipients->text()) {
            shown->setRecipients(fRecipients->text());
            fSession.changed();
        }
    });
    connect(fCc, &QLineEdit::editingFinished, this, [this] {
        if (const auto shown = mail(); shown && !fCc->isReadOnly() && shown->cc() != fCc->text()) {
            shown->setCc(fCc->text());
            fSession.changed();
        }
    });
    resize(640, 480);
    refresh();
}

MailInspectorWindow::~MailInspectorWindow()
{
    // Closing the window moves the focus out of a field, which ends its editing: by then the window
    // is being taken apart and its mail may be gone, so the fields speak to it no more.
    for (QLineEdit* field : { fSubject, fRecipients, fCc })
        disconnect(field, nullptr, this, nullptr);
}

// Looked up anew at each call instead of being stored, so the result is null after the session has
// dropped the inspector; callers have to test for it. The shared pointer keeps the mail alive
// while a caller works on it.
std::shared_ptr<MailMessage> MailInspectorWindow::mail() const
{
    const MailSession::Inspector* open = fSession.find(fInspector);
    return open ? open->mail : nullptr;
}

// Decides which add-in ribbons the window gets. Without a mail the answer is "read".
QString MailInspectorWindow::ribbonKind() const
{
    const auto shown = mail();
    return shown && !shown->sent() ? QStringLiteral("compose") : QStringLiteral("read");
}

// The tab widget stays hidden if the XML cannot be read or brings no tab, so no empty bar appears
// above the mail.
void MailInspectorWindow::addRibbon(
    const QString& customUi, const std::function<void(const QString&)>& onAction)
{
    if (addRibbonTabs(fRibbon, customUi, onAction) && fRibbon->count() > 0)
        fRibbon->show();
}

void MailInspectorWindow::refresh()
{
    const auto shown = mail();
    if (!shown)
        return;
    // Both parts count: a change of the saved flag alone must still renew the title, whose star
    // depends on it.
    const std::pair<quint64, bool> state { shown->revision(), shown->saved() };
    if (fShownState == state)
        return;
    fShownState = state;
    const bool editable = !shown->sent();
    // Both values go into one arg() call, so a "%2" inside a subject is not taken for a
    // placeholder. An unsaved mail without a subject gives "(no subject) * - Message".
    setWindowTitle(
        tr("%1%2 - Message").arg(shownSubject(shown->subject()), shown->saved() ? QString() : tr(" *")));
    showInField(fSubject, shown->subject(), editable);
    showInField(fRecipients, shown->to(), editable);
    showInField(fCc, shown->cc(), editable);
    fBody->setHtml(shownHtml(shown->htmlBody()));
    fAttachments->clear();
    for (const MailAttachment& attachment : shown->attachments())
        fAttachments->addItem(shownLine(attachment.fileName));
}

// The reply is a new mail handed to the session. This window makes no window for it;
// MailPane::refresh() does that for inspectors the session marks as shown.
void MailInspectorWindow::replyAll()
{
    if (const auto shown = mail())
        fSession.display(std::shared_ptr<MailMessage>(shown->replyAll()));
}

void MailInspectorWindow::newMail()
{
    fSession.display(std::make_shared<MailMessage>());
}

// Returns true just when the session reports the mail as saved; a missing mail or a MailError
// gives false, the latter after showing the reason. closeEvent() relies on this to keep the window
// open.
bool MailInspectorWindow::saveIntoDrafts()
{
    const auto shown = mail();
    if (!shown)
        return false;
    try {
        return fSession.save(*shown, [this](const QString& file, const QString& beside) {
            return fAskAboutChange ? fAskAboutChange(file, beside) : askAboutChangedFile(this, file, beside);
        });
    } catch (const MailError& error) {
        showFailure(this, QString::fromStdString(error.what()));
        return false;
    }
}

// The order matters: add-ins finish first, then the question is asked, then the window closes, and
// last the session closes the inspector. Ignoring the event at either early exit leaves both
// window and inspector open.
void MailInspectorWindow::closeEvent(QCloseEvent* event)
{
    // A window already closed once passes straight through, so the add-ins and the user are not
    // asked a second time.
    if (fClosed)
        return QWidget::closeEvent(event);
    // The add-ins end their work on the mail first (a take still recording is attached to it), so
    // that the question covers what they stored. When the desktop's session ends meanwhile, nobody
    // is asked and nothing is saved: the program ends by that road.
    fSession.beforeClose(fInspector);
    // A function rather than a stored value, because the desktop's session may begin to end during
    // beforeClose() or while the question is open; it is evaluated after each of them.
    const auto ending = [this] { return fSession.application().sessionEnding(); };
    if (ending()) {
        event->ignore();
        return;
    }
    // The mail is fetched after beforeClose(), so saved() reflects what the add-ins stored.
    if (const auto shown = mail(); shown && !shown->saved()) {
        // Cancel keeps the window. Save goes on if saveIntoDrafts() returns true and keeps the
        // window if it returns false. Discard goes on with the changes unsaved.
        const int answer = fAskToSave ? fAskToSave(shown->subject()) : askUser(this, shown->subject());
        // A save that fails keeps the window, so the changes are not lost with it.
        if (ending() || answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !saveIntoDrafts())) {
            event->ignore();
            return;
        }
    }
    // Set before the window is hidden and the inspector closed, so that activation changes caused
    // by closing no longer reach the session through changeEvent().
    fClosed = true;
    QWidget::closeEvent(event);
    fSession.close(fInspector);
}

void MailInspectorWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event comes when the window loses activation as well as when it gains it;
    // isActiveWindow() lets just the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !fClosed)
        fSession.activate(fInspector);
}

// application.mail() must not be null, as it is dereferenced into a reference. The lists start
// empty and are filled by the first refresh().
MailPane::MailPane(WordApplication& application, QWidget* parent)
    : QWidget(parent)
    , fSession(*application.mail())
    , fFolders(new QListWidget(this))
    , fMails(new QListWidget(this))
    , fPreview(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("mailPane"));
    fFolders->setObjectName(QStringLiteral("mailFolders"));
    fMails->setObjectName(QStringLiteral("mailList"));
    fPreview->setObjectName(QStringLiteral("mailPreview"));
    fPreview->setOpenLinks(false);
    fFolders->setFixedWidth(140);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(fMails);
    splitter->addWidget(fPreview);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fFolders);
    layout->addWidget(splitter, 1);

    // Setting the current row in refresh() emits this signal too; without the flag, showing the
    // session's folder would select it there again.
    connect(fFolders, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (!fRefreshing && !name.isEmpty())
            selectFolder(name);
    });
    // The item is null when the list loses its current item, which is no choice of a mail.
    connect(fMails, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (fRefreshing || !item)
            return;
        try {
            fSession.selectMail(item->data(kPathRole).toString());
        } catch (const MailError& error) {
            reportFailure(QString::fromStdString(error.what()));
        }
    });
    connect(fMails, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        try {
            fSession.open(item->data(kPathRole).toString());
        } catch (const MailError& error) {
            reportFailure(QString::fromStdString(error.what()));
        }
    });
}

// The inspector windows have no parent, so Qt would not delete them with the pane. Their callbacks
// also capture the pane, so they must not outlive it. A QPointer whose window is already gone is
// null, and deleting null does nothing.
MailPane::~MailPane()
{
    for (auto& [inspector, window] : fWindows)
        delete window.data();
}

void MailPane::reportFailure(const QString& what)
{
    showFailure(this, what);
}

// Brings the widgets in line with the session in order: folders, mail list, preview, then
// inspector windows. A call arriving while one is running returns at once, since the work below
// can set off signals and events that lead back here.
void MailPane::refresh()
{
    if (fRefreshing)
        return;
    fRefreshing = true;
    const Mailbox& box = fSession.mailbox();
    if (fFolders->count() == 0)
        fFolders->addItems(Mailbox::folderNames());
    // The session holds the folder as a path; its last part is compared with the names in the
    // list.
    const QString folder = QFileInfo(fSession.currentFolder()).fileName();
    for (int i = 0; i < fFolders->count(); ++i)
        if (fFolders->item(i)->text() == folder)
            fFolders->setCurrentRow(i);

    // The list is made again only when its mails changed, so that a click's item stays while the
    // selection it made is shown.
    std::vector<std::pair<QString, QString>> rows;
    // Stays null if the selected mail is not in this folder or cannot be read, and the preview is
    // then emptied.
    std::shared_ptr<MailMessage> previewed;
    for (const QString& path : box.mails(fSession.currentFolder())) {
        try {
            const auto mail = fSession.mailAt(path);
            rows.emplace_back(
                path, QStringLiteral("%1    %2").arg(shownSubject(mail->subject()), shownLine(mail->from())));
            if (path == fSession.selectedMail())
                previewed = mail;
        } catch (const MailError&) {
            // An unreadable mail still gets a row, under its file name, so one bad file does not
            // hide the rest of the folder.
            rows.emplace_back(path, tr("%1 (cannot be read)").arg(QFileInfo(path).fileName()));
        }
    }
    // The rows match if the number, paths and texts agree position by position. With 3 mails read
    // and 2 items shown, same starts false and the loop does not run.
    bool same = int(rows.size()) == fMails->count();
    for (int i = 0; same && i < fMails->count(); ++i)
        same = fMails->item(i)->data(kPathRole).toString() == rows[std::size_t(i)].first
            && fMails->item(i)->text() == rows[std::size_t(i)].second;
    if (!same) {
        fMails->clear();
        for (const auto& [path, text] : rows) {
            auto* item = new QListWidgetItem(text, fMails);
            item->setData(kPathRole, path);
        }
    }
    // Cleared first, so that no row stays current when the session has no selected mail or it is
    // not in the list.
    fMails->setCurrentRow(-1);
    for (int i = 0; i < fMails->count(); ++i)
        if (fMails->item(i)->data(kPathRole).toString() == fSession.selectedMail())
            fMails->setCurrentRow(i);
    // Comparing the mail and its revision catches both another mail and an edit to the same one.
    // fPreviewed starts empty and so differs from any pair, which makes the first refresh set the
    // preview.
    const std::pair<std::shared_ptr<MailMessage>, quint64> preview { previewed,
        previewed ? previewed->revision() : 0 };
    if (fPreviewed != preview) {
        fPreviewed = preview;
        fPreview->setHtml(previewed ? shownHtml(previewed->htmlBody()) : QString());
    }

    // One window for each inspector shown; a window whose inspector closed goes.
    for (auto each = fWindows.begin(); each != fWindows.end();) {
        const MailSession::Inspector* open = fSession.find(each->first);
        // deleteLater() waits for the event loop, so a window whose own closeEvent() is still
        // running is not destroyed under it.
        if (!open && each->second) {
            each->second->hide();
            each->second->deleteLater();
        }
        // Forgotten so that a later inspector allocated at the same address is not taken for one
        // already raised.
        if (!open && each->first == fRaisedInspector)
            fRaisedInspector = nullptr;
        // erase() returns the iterator after the removed entry, which keeps the loop valid.
        each = open ? std::next(each) : fWindows.erase(each);
    }
    for (const MailSession::Inspector& open : fSession.inspectors()) {
        if (!open.shown)
            continue;
        // For a new inspector operator[] adds an empty QPointer, so a null window means it has to
        // be made.
        QPointer<MailInspectorWindow>& window = fWindows[open.object.get()];
        if (!window) {
            window = new MailInspectorWindow(
                fSession, open.object.get(),
                [this](const QString& subject) {
                    return askToSave ? askToSave(subject) : askUser(this, subject);
                },
                [this](const QString& file, const QString& beside) {
                    return askAboutChangedMail(file, beside);
                });
            // Ribbons registered before the window existed are added here; addRibbon() serves
            // windows already open.
            for (const MailRibbon& ribbon : fRibbons)
                if (ribbon.kind == window->ribbonKind())
                    window->addRibbon(ribbon.customUi, ribbon.onAction);
            window->show();
        }
        window->refresh();
        if (open.object.get() == fSession.activeInspector() && fRaisedInspector != open.object.get()) {
            window->raise();
            fRaisedInspector = open.object.get();
        }
    }
    fRefreshing = false;
}

// Returns the reason instead of showing a message, so a caller such as a script can report it. An
// unknown name leaves the session's folder as it was.
QString MailPane::selectFolder(const QString& name)
{
    if (!Mailbox::folderNames().contains(name))
        return tr("the mailbox has no folder %1").arg(name);
    fSession.selectFolder(fSession.mailbox().folderPath(name));
    return {};
}

QString MailPane::selectMail(const QString& fileName)
{
    // The joined path must equal one that mails() lists exactly, so a name that is not in the
    // folder shown is refused before the session is asked.
    const QString path = fSession.currentFolder() + QLatin1Char('/') + fileName;
    if (!fSession.mailbox().mails(fSession.currentFolder()).contains(path))
        return tr("the folder has no mail %1").arg(fileName);
    try {
        fSession.selectMail(path);
    } catch (const MailError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

QString MailPane::openSelectedMail()
{
    if (fSession.selectedMail().isEmpty())
        return tr("no mail is selected");
    try {
        fSession.open(fSession.selectedMail());
    } catch (const MailError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

// The askAboutChange callback goes first. Without it the question appears over the active
// inspector's window, or over the pane if there is none.
ChangedFileAnswer MailPane::askAboutChangedMail(const QString& file, const QString& beside)
{
    if (askAboutChange)
        return askAboutChange(file, beside);
    QWidget* over = activeInspectorWindow();
    return askAboutChangedFile(over ? over : this, file, beside);
}

// The active inspector may have no window yet, or one already deleted; both give null.
MailInspectorWindow* MailPane::activeInspectorWindow() const
{
    const auto found = fWindows.find(fSession.activeInspector());
    return found == fWindows.end() ? nullptr : found->second.data();
}

bool MailPane::addRibbon(
    const QString& kind, const QString& customUi, std::function<void(const QString&)> onAction)
{
    // The XML is first tried on a throwaway tab widget with an action that does nothing, so
    // unreadable XML is refused before it is stored or reaches a window.
    QTabWidget readable;
    if (!addRibbonTabs(&readable, customUi, [](const QString&) {}))
        return false;
    fRibbons.push_back({ kind, customUi, std::move(onAction) });
    // onAction was moved into the stored ribbon above and must not be used any more, hence the
    // copy taken from fRibbons.back().
    for (const auto& [inspector, window] : fWindows)
        if (window && window->ribbonKind() == kind)
            window->addRibbon(customUi, fRibbons.back().onAction);
    return true;
}

// Starts from the last inspector and reads the session's list anew each round, as closing one
// changes it. close() returns false if closeEvent() ignored the event; inspectors closed before
// that stay closed.
bool MailPane::closeAll()
{
    while (!fSession.inspectors().empty()) {
        IMailInspector* inspector = fSession.inspectors().back().object.get();
        const auto window = fWindows.find(inspector);
        if (window != fWindows.end() && window->second) {
            if (!window->second->close())
                return false; // the user kept it open
        } else {
            fSession.close(inspector); // opened by an add-in, never shown
        }
    }
    fSession.closeExplorer();
    return true;
}

} // namespace platform::office
