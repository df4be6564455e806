// The mail program's windows over a real mailbox: the explorer's folders and mails, inspectors
// opened by a double click, their buttons, and the events an add-in hears from them.
#include "platform/office/host/MailPane.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/host/ShownCut.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/pack/EventSink.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace platform::office;
using office_testing::writeFile;
using platform::com::ComPtr;
using testing_support::saveGrab;

QByteArray receivedMail(const QByteArray& subject)
{
    return "From: Anna Berg <anna@example.org>\r\nTo: ben@example.org\r\nSubject: " + subject
        + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
          "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Shall we meet at "
          "<b>noon</b>?</p></body></html>\r\n--b\r\nContent-Type: audio/x-ms-wma\r\n"
          "Content-Disposition: attachment; filename=\"message1.zav.wma\"\r\nContent-Transfer-Encoding: "
          "base64\r\n\r\n"
        + QByteArray("sound").toBase64() + "\r\n--b--\r\n";
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct MailWindows {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("Mail"));
    ComPtr<WordApplication> application
        = platform::com::makeComObject<WordApplication>(std::make_shared<FailurePlan>(), ohtOutlook);
    std::vector<DISPID> heard;
    pack::Connection connection;
    std::unique_ptr<OfficeHostWindow> window;
    std::vector<QString> asked;
    int answer = QMessageBox::Cancel;

    MailWindows()
    {
        application->openMailbox(root, olEditorHTML);
        writeFile(root + QStringLiteral("/Inbox/mail-1.eml"), receivedMail("Lunch on Friday"));
        writeFile(root + QStringLiteral("/Inbox/mail-2.eml"), receivedMail("Minutes"));
        connection.connect(static_cast<IOfficeApplication*>(application.get()), DIID_ApplicationEvents,
            [this](DISPID id, const VARIANT*, UINT) { return heard.push_back(id), S_OK; });
        window = std::make_unique<OfficeHostWindow>(*application);
        pane().askToSave = [this](const QString& subject) { return asked.push_back(subject), answer; };
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    MailPane& pane() { return *window->mailPane(); }
    MailSession& session() { return *application->mail(); }
    QListWidget* mailList() { return window->findChild<QListWidget*>(QStringLiteral("mailList")); }
    MailInspectorWindow* inspector() { return pane().activeInspectorWindow(); }
    // A new mail of that subject, shown in an inspector as the New mail button shows one.
    void inspectorOfNewMail(const QString& subject)
    {
        auto created = std::make_shared<MailMessage>();
        created->setSubject(subject);
        session().display(created);
    }
};

TEST(MailPaneTest, theExplorerListsFoldersAndMailsAndOpensOneWithADoubleClick)
{
    MailWindows mail;
    auto* folders = mail.window->findChild<QListWidget*>(QStringLiteral("mailFolders"));
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->count(), 4);
    EXPECT_EQ(folders->currentItem()->text(), QStringLiteral("Inbox"));
    ASSERT_EQ(mail.mailList()->count(), 2);
    EXPECT_TRUE(mail.mailList()->item(0)->text().startsWith(QLatin1String("Lunch on Friday")));

    // A click on a mail selects it (one event), a double click opens it.
    const QRect second = mail.mailList()->visualItemRect(mail.mailList()->item(1));
    QTest::mouseClick(mail.mailList()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(mail.session().selectedMail(), mail.root + QStringLiteral("/Inbox/mail-2.eml"));
    EXPECT_EQ(mail.heard, std::vector<DISPID> { kApplicationExplorerSelectionChange });
    saveGrab(*mail.window, QStringLiteral("MailPaneTest-explorer"));

    QTest::mouseDClick(mail.mailList()->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_TRUE(mail.inspector());
    EXPECT_EQ(mail.heard.back(), kApplicationNewInspector);
    EXPECT_EQ(mail.inspector()->findChild<QLineEdit*>(QStringLiteral("subject"))->text(),
        QStringLiteral("Minutes"));
    EXPECT_EQ(mail.inspector()->findChild<QListWidget*>(QStringLiteral("attachments"))->item(0)->text(),
        QStringLiteral("message1.zav.wma"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mail.inspector()));
    saveGrab(*mail.inspector(), QStringLiteral("MailPaneTest-inspector"));

    // An unchanged received mail closes without a question.
    mail.inspector()->close();
    EXPECT_EQ(mail.heard.back(), kApplicationInspectorClose);
    EXPECT_TRUE(mail.asked.empty());
    EXPECT_FALSE(mail.inspector());

    // Another folder shows its own mails and clears the selection.
    EXPECT_EQ(mail.pane().selectFolder(QStringLiteral("Drafts")), QString());
    EXPECT_EQ(mail.mailList()->count(), 0);
    EXPECT_EQ(mail.window->windowTitle(), QStringLiteral("Drafts - Outlook"));
    EXPECT_FALSE(mail.pane().selectFolder(QStringLiteral("Trash")).isEmpty());
}

TEST(MailPaneTest, aReplyIsSavedIntoDraftsAndClosingAChangedOneAsksFirst)
{
    MailWindows mail;
    ASSERT_EQ(mail.pane().selectMail(QStringLiteral("mail-1.eml")), QString());
    ASSERT_EQ(mail.pane().openSelectedMail(), QString());
    MailInspectorWindow* received = mail.inspector();
    ASSERT_TRUE(received);

    received->findChild<QPushButton*>(QStringLiteral("replyAll"))->click();
    MailInspectorWindow* reply = mail.inspector();
    ASSERT_TRUE(reply);
    ASSERT_NE(reply, received);
    EXPECT_EQ(reply->findChild<QLineEdit*>(QStringLiteral("subject"))->text(),
        QStringLiteral("RE: Lunch on Friday"));
    EXPECT_TRUE(reply->findChild<QLineEdit*>(QStringLiteral("recipients"))
                    ->text()
                    .contains(QLatin1String("anna@example.org")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reply));
    saveGrab(*reply, QStringLiteral("MailPaneTest-reply"));

    // Closing the unsaved reply asks; Cancel keeps it, Save writes it into Drafts and closes it.
    mail.answer = QMessageBox::Cancel;
    EXPECT_FALSE(reply->close());
    EXPECT_EQ(mail.asked, std::vector<QString> { QStringLiteral("RE: Lunch on Friday") });
    EXPECT_EQ(mail.inspector(), reply);
    mail.answer = QMessageBox::Save;
    EXPECT_TRUE(reply->close());
    const QStringList drafts = mail.session().mailbox().mails(mail.root + QStringLiteral("/Drafts"));
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(MailMessage(drafts.first()).subject(), QStringLiteral("RE: Lunch on Friday"));
    EXPECT_FALSE(MailMessage(drafts.first()).sent());
    EXPECT_EQ(mail.inspector(), received);

    // A new mail saved by its button closes without a question.
    received->findChild<QPushButton*>(QStringLiteral("newMail"))->click();
    MailInspectorWindow* created = mail.inspector();
    ASSERT_NE(created, received);
    created->findChild<QPushButton*>(QStringLiteral("saveDraft"))->click();
    EXPECT_EQ(mail.session().mailbox().mails(mail.root + QStringLiteral("/Drafts")).size(), 2);
    EXPECT_TRUE(created->close());
    EXPECT_EQ(mail.asked.size(), 2u);

    // Closing the program closes the inspectors left, then the explorer.
    mail.window->close();
    EXPECT_EQ(mail.heard.back(), kApplicationExplorerClose);
    EXPECT_TRUE(mail.session().inspectors().empty());
}

// A mail's texts of any length: the explorer's item, the preview, the inspector's fields, title
// and body show a bounded beginning of each, cut with an ellipsis; a field cut so takes no edit,
// and the mail file stays as it was when its inspector closes.
TEST(MailPaneTest, aMailsTextsOfAnyLengthShowCut)
{
    const QByteArray words = QByteArray("Spoken words ").repeated(80'000); // about a MB
    const QByteArray lines
        = QByteArray("Spoken words in a line of a mail's text that goes on.\r\n").repeated(20'000);
    const struct {
        const char* name;
        QByteArray subject, from, to, type, body;
    } cases[] = {
        { "a long subject", words, "Anna <anna@example.org>", "ben@example.org", "text/plain", "Hello" },
        { "a long sender name", "Minutes", "\"" + words + "\" <anna@example.org>", "ben@example.org",
            "text/plain", "Hello" },
        { "long recipients", "Minutes", "anna@example.org", "\"" + words + "\" <ben@example.org>",
            "text/plain", "Hello" },
        { "a body on one line", "Minutes", "anna@example.org", "ben@example.org", "text/plain", words },
        { "an HTML paragraph", "Minutes", "anna@example.org", "ben@example.org", "text/html",
            "<html><body><p><b>" + words + "</b></p></body></html>" },
        { "a body of short lines", "Minutes", "anna@example.org", "ben@example.org", "text/plain", lines },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MailWindows mail;
        const QString path = mail.root + QStringLiteral("/Inbox/mail-1.eml");
        writeFile(path,
            "From: " + c.from + "\r\nTo: " + c.to + "\r\nSubject: " + c.subject
                + "\r\nMIME-Version: 1.0\r\nContent-Type: " + c.type + "; charset=utf-8\r\n\r\n" + c.body
                + "\r\n");
        const QByteArray written = bytesOf(path);
        mail.pane().refresh();
        ASSERT_EQ(mail.mailList()->count(), 2);
        // Subject and sender, each cut to kLongestLine and an ellipsis, four spaces between.
        EXPECT_LE(mail.mailList()->item(0)->text().size(), 2 * (kLongestLine + 1) + 4);
        EXPECT_TRUE(mail.mailList()->item(0)->text().startsWith(QString::fromUtf8(c.subject.left(100))));

        ASSERT_EQ(mail.pane().selectMail(QStringLiteral("mail-1.eml")), QString());
        auto* preview = mail.window->findChild<QTextBrowser*>(QStringLiteral("mailPreview"));
        ASSERT_TRUE(preview);
        EXPECT_LE(preview->toPlainText().size(), kLongestHtml);
        EXPECT_TRUE(preview->toPlainText().startsWith(
            QString::fromUtf8(c.body.left(40)).remove(QRegularExpression("<[^>]*>"))));

        ASSERT_EQ(mail.pane().openSelectedMail(), QString());
        MailInspectorWindow* inspector = mail.inspector();
        ASSERT_TRUE(inspector);
        EXPECT_LE(inspector->windowTitle().size(), kLongestLine + 20);
        for (const char* name : { "subject", "recipients" }) {
            auto* field = inspector->findChild<QLineEdit*>(QLatin1String(name));
            EXPECT_LE(field->text().size(), kLongestLine + 1) << name;
            EXPECT_EQ(field->isReadOnly(), true) << name;
        }
        EXPECT_LE(
            inspector->findChild<QTextBrowser*>(QStringLiteral("body"))->toPlainText().size(), kLongestHtml);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector));
        saveGrab(*inspector, QStringLiteral("MailPaneTest-long-%1").arg(&c - cases));
        inspector->findChild<QLineEdit*>(QStringLiteral("subject"))->setFocus();
        inspector->findChild<QLineEdit*>(QStringLiteral("recipients"))->setFocus();
        EXPECT_TRUE(inspector->close());
        EXPECT_TRUE(mail.asked.empty());
        EXPECT_EQ(bytesOf(path), written);
    }
}

// A draft whose subject is too long to show whole keeps it through an edit of its recipients: the
// cut subject field takes no edit and never writes what it shows into the mail.
TEST(MailPaneTest, aDraftsSubjectCutForShowingIsKeptWhole)
{
    MailWindows mail;
    const QString subject = QString(kLongestLine + 10, QLatin1Char('s'));
    ASSERT_EQ(mail.pane().selectFolder(QStringLiteral("Drafts")), QString());
    mail.inspectorOfNewMail(subject);
    MailInspectorWindow* draft = mail.inspector();
    ASSERT_TRUE(draft);
    auto* field = draft->findChild<QLineEdit*>(QStringLiteral("subject"));
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->text().size(), kLongestLine + 1);
    field->setFocus();
    auto* recipients = draft->findChild<QLineEdit*>(QStringLiteral("recipients"));
    EXPECT_FALSE(recipients->isReadOnly());
    recipients->setFocus();
    QTest::keyClicks(recipients, QStringLiteral("ben@example.org"));
    QTest::keyClick(recipients, Qt::Key_Return);
    draft->findChild<QPushButton*>(QStringLiteral("saveDraft"))->click();
    const QStringList drafts = mail.session().mailbox().mails(mail.root + QStringLiteral("/Drafts"));
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(MailMessage(drafts.first()).subject(), subject);
    EXPECT_TRUE(MailMessage(drafts.first()).recipients().contains(QLatin1String("ben@example.org")));
}

// The explorer's preview and the inspector lay a mail's body out once per change of the mail: the
// program's other events (another mail changed, a window activated) leave them as they were, and
// a change of the mail shows it anew once.
TEST(MailPaneTest, aBodyIsLaidOutOncePerChangeOfItsMail)
{
    MailWindows mail;
    ASSERT_EQ(mail.pane().selectMail(QStringLiteral("mail-1.eml")), QString());
    ASSERT_EQ(mail.pane().openSelectedMail(), QString());
    ASSERT_TRUE(mail.inspector());
    auto* preview = mail.window->findChild<QTextBrowser*>(QStringLiteral("mailPreview"));
    auto* body = mail.inspector()->findChild<QTextBrowser*>(QStringLiteral("body"));
    ASSERT_TRUE(preview && body);
    int previewShown = 0;
    int bodyShown = 0;
    QObject::connect(preview, &QTextBrowser::textChanged, [&] { ++previewShown; });
    QObject::connect(body, &QTextBrowser::textChanged, [&] { ++bodyShown; });
    for (int i = 0; i < 5; ++i)
        mail.session().changed();
    EXPECT_EQ(previewShown, 0);
    EXPECT_EQ(bodyShown, 0);

    const std::shared_ptr<MailMessage> shown = mail.session().find(mail.session().activeInspector())->mail;
    shown->setHtmlBody(QStringLiteral("<html><body><p>Noon it is.</p></body></html>"));
    mail.session().changed();
    mail.session().changed();
    EXPECT_EQ(previewShown, 1);
    EXPECT_EQ(bodyShown, 1);
    EXPECT_TRUE(body->toPlainText().contains(QLatin1String("Noon it is.")));
}

// The header lines of a mail file that begin with name and a colon, as they stand in the file.
QList<QByteArray> headerLines(const QByteArray& mail, const QByteArray& name)
{
    QList<QByteArray> found;
    for (const QByteArray& line : mail.left(mail.indexOf("\r\n\r\n")).split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            found << line.trimmed();
    return found;
}

// A draft to Ben with Cc to Cleo and Dan: the inspector shows To and Cc each in its field, and an
// edit of one leaves the other as it was in the saved draft; a list emptied leaves no header
// behind.
TEST(MailPaneTest, editingOneRecipientListKeepsTheOther)
{
    const struct {
        const char* edit;
        const char* field;
        const char* typed;
        QList<QByteArray> to, cc;
    } cases[] = {
        { "To", "recipients", "Eve <eve@example.org>", { "To: Eve <eve@example.org>" },
            { "Cc: Cleo <cleo@example.org>, dan@example.org" } },
        { "Cc", "cc", "fay@example.org", { "To: ben@example.org" }, { "Cc: fay@example.org" } },
        { "Cc emptied", "cc", "", { "To: ben@example.org" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        MailWindows mail;
        const QString path = mail.root + QStringLiteral("/Drafts/draft.eml");
        writeFile(path,
            "From: Anna Berg <anna@example.org>\r\nTo: ben@example.org\r\n"
            "Cc: Cleo <cleo@example.org>, dan@example.org\r\nSubject: Plans\r\nX-Unsent: 1\r\n"
            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello\r\n");
        ASSERT_EQ(mail.pane().selectFolder(QStringLiteral("Drafts")), QString());
        ASSERT_EQ(mail.pane().selectMail(QStringLiteral("draft.eml")), QString());
        ASSERT_EQ(mail.pane().openSelectedMail(), QString());
        MailInspectorWindow* draft = mail.inspector();
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->findChild<QLineEdit*>(QStringLiteral("recipients"))->text(),
            QStringLiteral("ben@example.org"));
        EXPECT_EQ(draft->findChild<QLineEdit*>(QStringLiteral("cc"))->text(),
            QStringLiteral("Cleo <cleo@example.org>, dan@example.org"));
        auto* field = draft->findChild<QLineEdit*>(QLatin1String(c.field));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QLatin1String(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(draft));
        saveGrab(*draft, QStringLiteral("MailPaneTest-recipients-%1").arg(&c - cases));
        draft->findChild<QPushButton*>(QStringLiteral("saveDraft"))->click();

        const QByteArray saved = bytesOf(path);
        EXPECT_EQ(headerLines(saved, "To"), c.to) << saved.toStdString();
        EXPECT_EQ(headerLines(saved, "Cc"), c.cc) << saved.toStdString();
    }
}

// A draft open in the mail program whose file another program (a sync) rewrote meanwhile with an
// attachment added, while the user changed its subject. Saving asks first, by Save into Drafts or
// by the close question's Save: Cancel writes nothing (a close keeps the inspector), Replace writes
// the program's version over the other one, Save beside keeps the other one and writes the
// program's version as a new mail of Drafts, which the inspector shows from then on.
TEST(MailPaneTest, aDraftAnotherProgramChangedIsReplacedOnlyOnTheUsersWord)
{
    const struct {
        const char* name;
        bool closing; // the inspector is closed and the close question answered Save
        ChangedFileAnswer answer;
    } cases[] = {
        { "cancel", false, ChangedFileAnswer::Cancel },
        { "replace", false, ChangedFileAnswer::Replace },
        { "save beside", false, ChangedFileAnswer::SaveBeside },
        { "closing, cancel", true, ChangedFileAnswer::Cancel },
        { "closing, save beside", true, ChangedFileAnswer::SaveBeside },
    };
    const QByteArray ours
        = "From: Anna Berg <anna@example.org>\r\nTo: ben@example.org\r\nSubject: Plans\r\n"
          "Message-ID: <A@example.org>\r\n"
          "X-Unsent: 1\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
          "Hello\r\n";
    const QByteArray theirs
        = "From: Anna Berg <anna@example.org>\r\nTo: ben@example.org\r\nSubject: Plans\r\n"
          "Message-ID: <A@example.org>\r\n"
          "X-Unsent: 1\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=\"s\"\r\n\r\n"
          "--s\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello\r\n"
          "--s\r\nContent-Type: text/plain; name=\"synced.txt\"\r\n"
          "Content-Disposition: attachment; filename=\"synced.txt\"\r\n\r\nsynced\r\n--s--\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MailWindows mail;
        const QString drafts = mail.root + QStringLiteral("/Drafts");
        const QString path = drafts + QStringLiteral("/draft.eml");
        writeFile(path, ours);
        std::vector<std::pair<QString, QString>> asked;
        mail.pane().askAboutChange = [&](const QString& file, const QString& beside) {
            asked.emplace_back(file, beside);
            return c.answer;
        };
        mail.answer = QMessageBox::Save;
        ASSERT_EQ(mail.pane().selectFolder(QStringLiteral("Drafts")), QString());
        ASSERT_EQ(mail.pane().selectMail(QStringLiteral("draft.eml")), QString());
        ASSERT_EQ(mail.pane().openSelectedMail(), QString());
        MailInspectorWindow* draft = mail.inspector();
        ASSERT_TRUE(draft);
        auto* subject = draft->findChild<QLineEdit*>(QStringLiteral("subject"));
        subject->setFocus();
        subject->selectAll();
        QTest::keyClicks(subject, QStringLiteral("Plans for Friday"));
        QTest::keyClick(subject, Qt::Key_Return);

        // The other program writes a new file and renames it over the draft.
        writeFile(drafts + QStringLiteral("/.sync-draft"), theirs);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(drafts + QStringLiteral("/.sync-draft"), path));

        if (c.closing)
            EXPECT_EQ(draft->close(), c.answer != ChangedFileAnswer::Cancel);
        else
            draft->findChild<QPushButton*>(QStringLiteral("saveDraft"))->click();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, path);
        const QString beside = drafts + QStringLiteral("/mail-1.eml");
        EXPECT_EQ(asked[0].second, beside);
        if (c.answer == ChangedFileAnswer::Replace) {
            EXPECT_EQ(MailMessage(path).subject(), QStringLiteral("Plans for Friday"));
            EXPECT_TRUE(MailMessage(path).attachments().empty());
        } else {
            EXPECT_EQ(bytesOf(path), theirs) << "the other program's draft changed";
        }
        if (c.answer == ChangedFileAnswer::SaveBeside) {
            EXPECT_EQ(MailMessage(beside).subject(), QStringLiteral("Plans for Friday"));
            EXPECT_TRUE(MailMessage(beside).attachments().empty());
            // Two mails, each with an id of its own.
            EXPECT_EQ(MailMessage(path).messageId(), QStringLiteral("A@example.org"));
            EXPECT_FALSE(MailMessage(beside).messageId().isEmpty());
            EXPECT_NE(MailMessage(beside).messageId(), QStringLiteral("A@example.org"));
            if (!c.closing) {
                // The inspector goes on with the mail beside: saving it again asks nothing.
                ASSERT_EQ(mail.inspector(), draft);
                draft->findChild<QPushButton*>(QStringLiteral("saveDraft"))->click();
                EXPECT_EQ(asked.size(), 1u);
            }
        } else {
            EXPECT_FALSE(QFileInfo::exists(beside));
        }
        EXPECT_EQ(mail.inspector() == draft, !c.closing || c.answer == ChangedFileAnswer::Cancel);
    }
}

// Closing an inspector tells the add-ins first (InspectorBeforeClose, with that inspector), so
// what they attach then (a take still recording) is asked about with the mail: Save writes it into
// the draft, Discard leaves the draft as it was, Cancel keeps the inspector over the mail with the
// attachment. A session that ends while the question waits saves nothing and keeps the window for
// the program's end.
TEST(MailPaneTest, closingAnInspectorTellsTheAddInsBeforeAskingSoTheQuestionCoversTheirTake)
{
    const struct {
        const char* name;
        int answer;
        bool sessionEndsWhileAsked;
        bool closes;
        bool written;
    } cases[] = {
        { "save", QMessageBox::Save, false, true, true },
        { "discard", QMessageBox::Discard, false, true, false },
        { "cancel", QMessageBox::Cancel, false, false, false },
        { "session ends", QMessageBox::Save, true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MailWindows mail;
        const QString draft = mail.root + QStringLiteral("/Drafts/draft.eml");
        writeFile(draft, office_testing::receivedMail({}, true));
        const QByteArray before = bytesOf(draft);
        ASSERT_EQ(mail.pane().selectFolder(QStringLiteral("Drafts")), QString());
        ASSERT_EQ(mail.pane().selectMail(QStringLiteral("draft.eml")), QString());
        ASSERT_EQ(mail.pane().openSelectedMail(), QString());
        MailInspectorWindow* window = mail.inspector();
        ASSERT_TRUE(window);
        const QString take = QString::fromStdString(
            testing_support::TestEnvironment::makeScratchDir("take").string() + "/message.wma");
        writeFile(take, "recorded");
        // The add-in: the take goes into the mail of the inspector about to ask.
        std::vector<std::string> steps;
        pack::Connection addIn;
        ASSERT_EQ(
            addIn.connect(static_cast<IOfficeApplication*>(mail.application.get()), DIID_ApplicationEvents,
                [&](DISPID id, const VARIANT* arguments, UINT count) {
                    if (id != kApplicationInspectorBeforeClose)
                        return S_OK;
                    steps.push_back("before close");
                    EXPECT_EQ(count, 1u);
                    ComPtr<IMailInspector> closing;
                    arguments[0].punkVal->QueryInterface(IMailInspector::iid, closing.putVoid());
                    EXPECT_EQ(closing.get(), window->inspector());
                    ComPtr<IUnknown> item;
                    ComPtr<IMailItem> mailItem;
                    ComPtr<IMailAttachments> attachments;
                    ComPtr<IMailAttachment> attached;
                    if (closing && SUCCEEDED(closing->get_CurrentItem(item.put()))
                        && SUCCEEDED(item->QueryInterface(IMailItem::iid, mailItem.putVoid()))
                        && SUCCEEDED(mailItem->get_Attachments(attachments.put()))
                        && SUCCEEDED(attachments->Add(platform::com::ComBstr(take.toStdString()).get(),
                            olByValue, 1, nullptr, attached.put())))
                        steps.push_back("take stored");
                    return S_OK;
                }),
            S_OK);
        mail.answer = c.answer;
        mail.pane().askToSave = [&](const QString&) {
            steps.push_back("asked");
            if (c.sessionEndsWhileAsked)
                mail.application->endSession();
            return c.answer;
        };

        EXPECT_EQ(window->close(), c.closes);
        EXPECT_EQ(steps, (std::vector<std::string> { "before close", "take stored", "asked" }));
        EXPECT_EQ(bytesOf(draft) != before, c.written);
        EXPECT_EQ(MailMessage(draft).attachments().size(), c.written ? 1u : 0u);
        if (!c.closes) {
            EXPECT_EQ(mail.inspector(), window);
            const MailSession::Inspector* open = mail.session().find(window->inspector());
            ASSERT_TRUE(open);
            EXPECT_FALSE(open->mail->saved());
        }
    }
}

// Counts how often a window is brought to the front.
struct RaiseCounter : QObject {
    int raised = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        raised += event->type() == QEvent::ZOrderChange;
        return false;
    }
};

// A change to the open mail refreshes its inspector without bringing it in front of the windows
// over it (an add-in's recorder window); an inspector that becomes the active one comes to the
// front.
TEST(MailPaneTest, onlyANewlyActiveInspectorComesToTheFront)
{
    MailWindows mail;
    ASSERT_EQ(mail.pane().selectMail(QStringLiteral("mail-1.eml")), QString());
    ASSERT_EQ(mail.pane().openSelectedMail(), QString());
    MailInspectorWindow* received = mail.inspector();
    ASSERT_TRUE(received);
    RaiseCounter counter;
    received->installEventFilter(&counter);

    mail.pane().refresh();
    mail.pane().refresh();
    EXPECT_EQ(counter.raised, 0);

    received->findChild<QPushButton*>(QStringLiteral("replyAll"))->click();
    MailInspectorWindow* reply = mail.inspector();
    ASSERT_NE(reply, received);
    reply->installEventFilter(&counter);
    mail.pane().refresh();
    EXPECT_EQ(counter.raised, 0);

    // The reply closed, the received mail is the active one again and comes to the front once.
    mail.answer = QMessageBox::Discard;
    EXPECT_TRUE(reply->close());
    EXPECT_EQ(mail.inspector(), received);
    mail.pane().refresh();
    EXPECT_EQ(counter.raised, 1);
}

} // namespace
