// The mail program's object model over a real mailbox folder, as an add-in calls it, and the
// events the program raises to it.
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"
#include "platform/office/pack/EventSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using office_testing::writeFile;
using platform::com::ComBstr;
using platform::com::ComPtr;

// Builds a multipart/mixed message as raw bytes: the HTML part comes first, and a base64 part
// holding "recorded" follows only when an attachment name is given. There is no X-Unsent header,
// unlike the draft built in aMailsPartsAreDecodedOncePerChange, and the tests expect such a mail
// to report itself as sent.
QByteArray receivedMail(const QByteArray& subject, const QByteArray& attachmentName = {})
{
    QByteArray mail = "From: anna@example.org\r\nTo: ben@example.org\r\nSubject: " + subject
        + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
          "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>hello</p></body></html>\r\n";
    if (!attachmentName.isEmpty())
        mail += "--b\r\nContent-Type: audio/x-ms-wma\r\nContent-Transfer-Encoding: base64\r\n"
                "Content-Disposition: attachment; filename=\""
            + attachmentName + "\"\r\n\r\n" + QByteArray("recorded").toBase64() + "\r\n";
    // The closing boundary is added whether or not there is an attachment, so both forms are
    // complete multipart bodies.
    return mail + "--b--\r\n";
}

// An event as an add-in hears it: its number and the object it names.
struct Heard {
    DISPID id;
    // Held without a reference and compared by address only. A test keeps its own ComPtr to the
    // object it expects, so the address cannot be reused by another object in the meantime.
    IUnknown* object;
    bool operator==(const Heard&) const = default;
};

// Runs a getter that hands out a BSTR, expects S_OK and returns the text as UTF-8. Callers wrap
// the getter in a lambda, so one helper serves the properties of folders, mails and attachments
// alike.
std::string textOf(const std::function<HRESULT(BSTR*)>& get)
{
    ComBstr text;
    EXPECT_EQ(get(text.out()), S_OK);
    return text.toUtf8();
}

// Asks an object for another interface. The HRESULT is dropped: a null object or an unsupported
// interface gives an empty pointer, which the caller has to test before using it.
template <class I> ComPtr<I> as(IUnknown* object)
{
    ComPtr<I> found;
    if (object)
        object->QueryInterface(I::iid, reinterpret_cast<void**>(found.put()));
    return found;
}

// The running program each test starts with: a fresh mailbox in a temporary directory, an
// application showing it and a connected listener. Member order matters. Members are destroyed in
// reverse, so the connection goes before the list its callback fills, and the directory goes last,
// after the application that works in it.
struct MailProgram {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("Mail"));
    // Shared with the application, so a failure planned here by a test takes effect in the calls
    // the application answers.
    std::shared_ptr<FailurePlan> plan = std::make_shared<FailurePlan>();
    ComPtr<WordApplication> application
        = platform::com::makeComObject<WordApplication>(plan, ohtOutlook, "12.0");
    ComPtr<IOutlookApplication> outlook;
    std::vector<Heard> heard;
    pack::Connection connection;

    MailProgram()
    {
        // Has to come before any use of session(), which dereferences the application's mail
        // session; that session is there only once a mailbox is open.
        application->openMailbox(root, olEditorWord);
        // The application implements several COM interfaces, each bringing its own IUnknown base,
        // so the cast names the one to convert through; a direct conversion would be ambiguous.
        outlook = as<IOutlookApplication>(static_cast<IOfficeApplication*>(application.get()));
        EXPECT_EQ(
            connection.connect(static_cast<IOfficeApplication*>(application.get()), DIID_ApplicationEvents,
                [this](DISPID id, const VARIANT* arguments, UINT count) {
                    // The union member punkVal is read only after the count and the type tag are
                    // checked. An event with other arguments is still recorded, with a null
                    // object, so it counts in the size checks and fails a comparison that names an
                    // object.
                    heard.push_back(
                        { id, count == 1 && arguments[0].vt == VT_UNKNOWN ? arguments[0].punkVal : nullptr });
                    return S_OK;
                }),
            S_OK);
    }
    MailSession& session() { return *application->mail(); }
    // Only composes the path; the test writes the file itself.
    QString inbox(const QString& name) { return root + QStringLiteral("/Inbox/") + name; }
    ComPtr<IMailExplorer> explorer()
    {
        ComPtr<IMailExplorer> explorer;
        EXPECT_EQ(outlook->ActiveExplorer(explorer.put()), S_OK);
        return explorer;
    }
    // The mail in the front inspector, or an empty pointer when there is none. The test is against
    // S_OK and not for success in general, because S_FALSE, the answer without an inspector, is a
    // success code too.
    ComPtr<IMailItem> currentMail()
    {
        ComPtr<IMailInspector> inspector;
        if (outlook->ActiveInspector(inspector.put()) != S_OK)
            return {};
        ComPtr<IUnknown> item;
        EXPECT_EQ(inspector->get_CurrentItem(item.put()), S_OK);
        return as<IMailItem>(item.get());
    }
};

TEST(MailModelTest, theNamespaceNamesTheDefaultFoldersByTheirPaths)
{
    MailProgram program;
    ComPtr<IMailNamespace> mapi;
    ASSERT_EQ(program.outlook->GetNamespace(ComBstr("MAPI").get(), mapi.put()), S_OK);
    const struct {
        LONG folder;
        const char* name;
    } folders[] = { { olFolderOutbox, "Outbox" }, { olFolderInbox, "Inbox" }, { olFolderDrafts, "Drafts" },
        { olFolderSentMail, "Sent" } };
    for (const auto& each : folders) {
        // Names the folder in a failure message, since the same checks run for each row of the
        // table.
        SCOPED_TRACE(each.name);
        ComPtr<IMailFolder> folder;
        ASSERT_EQ(mapi->GetDefaultFolder(each.folder, folder.put()), S_OK);
        // A folder's identifier is its full path, the root followed by "/Inbox" for example, while
        // its name is the last part alone.
        EXPECT_EQ(textOf([&](BSTR* t) { return folder->get_EntryID(t); }),
            (program.root + QLatin1Char('/') + QLatin1String(each.name)).toStdString());
        EXPECT_EQ(textOf([&](BSTR* t) { return folder->get_Name(t); }), each.name);
        EXPECT_TRUE(QFileInfo(program.root + QLatin1Char('/') + QLatin1String(each.name)).isDir());
    }
    ComPtr<IMailFolder> none;
    EXPECT_EQ(mapi->GetDefaultFolder(99, none.put()), E_INVALIDARG);
    ComPtr<IMailNamespace> other;
    EXPECT_EQ(program.outlook->GetNamespace(ComBstr("XYZ").get(), other.put()), E_INVALIDARG);

    // The explorer's folder carries the same identifier as the namespace's.
    program.session().selectFolder(program.root + QStringLiteral("/Outbox"));
    ComPtr<IMailFolder> current, outbox;
    ASSERT_EQ(program.explorer()->get_CurrentFolder(current.put()), S_OK);
    ASSERT_EQ(mapi->GetDefaultFolder(olFolderOutbox, outbox.put()), S_OK);
    // Compares the identifiers' texts, not the two pointers: an add-in recognises a folder by its
    // identifier, and nothing here requires both calls to hand out the same object.
    EXPECT_EQ(textOf([&](BSTR* t) { return current->get_EntryID(t); }),
        textOf([&](BSTR* t) { return outbox->get_EntryID(t); }));
}

TEST(MailModelTest, aNewSelectionRaisesItsEventAndShowsTheMail)
{
    MailProgram program;
    writeFile(program.inbox(QStringLiteral("a.eml")), receivedMail("First", "talk.zav.wma"));
    writeFile(program.inbox(QStringLiteral("b.eml")), receivedMail("Second"));
    writeFile(program.inbox(QStringLiteral("broken.eml")), "");
    // Kept for the whole test so that the events' addresses can be compared with it, even after
    // the explorer is closed.
    const ComPtr<IMailExplorer> explorer = program.explorer();

    program.session().selectMail(program.inbox(QStringLiteral("a.eml")));
    program.session().selectMail(program.inbox(QStringLiteral("a.eml"))); // the same: no event
    program.session().selectMail(program.inbox(QStringLiteral("b.eml")));
    // A file that cannot be read as a mail throws before any event is raised. Four selections
    // therefore leave two events: the first of a.eml and the one of b.eml.
    EXPECT_THROW(program.session().selectMail(program.inbox(QStringLiteral("broken.eml"))), MailError);
    EXPECT_EQ(program.heard,
        (std::vector<Heard> { { kApplicationExplorerSelectionChange, explorer.get() },
            { kApplicationExplorerSelectionChange, explorer.get() } }));

    // The failed selection left the earlier one standing, so the explorer still shows b.eml.
    ComPtr<IMailSelection> selection;
    ASSERT_EQ(explorer->get_Selection(selection.put()), S_OK);
    LONG count = 0;
    selection->get_Count(&count);
    ASSERT_EQ(count, 1);
    ComPtr<IUnknown> item;
    // Items are numbered from 1, as COM collections usually are.
    ASSERT_EQ(selection->Item(1, item.put()), S_OK);
    const ComPtr<IMailItem> mail = as<IMailItem>(item.get());
    ASSERT_TRUE(mail);
    EXPECT_EQ(textOf([&](BSTR* t) { return mail->get_Subject(t); }), "Second");
    VARIANT_BOOL sent = VARIANT_FALSE;
    mail->get_Sent(&sent);
    EXPECT_EQ(sent, VARIANT_TRUE);

    // Changing the folder is the third event, and it empties the selection.
    program.session().selectFolder(program.root + QStringLiteral("/Sent"));
    EXPECT_EQ(program.heard.size(), 3u);
    selection.reset();
    ASSERT_EQ(explorer->get_Selection(selection.put()), S_OK);
    selection->get_Count(&count);
    EXPECT_EQ(count, 0);

    program.session().closeExplorer();
    EXPECT_EQ(program.heard.back(), (Heard { kApplicationExplorerClose, explorer.get() }));
    ComPtr<IMailExplorer> gone;
    EXPECT_EQ(program.outlook->ActiveExplorer(gone.put()), S_FALSE);
}

TEST(MailModelTest, inspectorsOpenAndCloseWithTheirEvents)
{
    MailProgram program;
    writeFile(program.inbox(QStringLiteral("a.eml")), receivedMail("First", "talk.zav.wma"));
    ComPtr<IMailInspector> none;
    EXPECT_EQ(program.outlook->ActiveInspector(none.put()), S_FALSE);

    program.session().open(program.inbox(QStringLiteral("a.eml")));
    ComPtr<IMailInspector> inspector;
    ASSERT_EQ(program.outlook->ActiveInspector(inspector.put()), S_OK);
    EXPECT_EQ(program.heard, (std::vector<Heard> { { kApplicationNewInspector, inspector.get() } }));
    LONG editor = 0;
    inspector->get_EditorType(&editor);
    EXPECT_EQ(editor, olEditorWord);
    const ComPtr<IMailItem> received = program.currentMail();
    ASSERT_TRUE(received);
    EXPECT_EQ(textOf([&](BSTR* t) { return received->get_Subject(t); }), "First");

    // Its reply, displayed, is a second inspector in front; its own GetInspector is that one.
    ComPtr<IMailItem> reply;
    ASSERT_EQ(received->ReplyAll(reply.put()), S_OK);
    // Starts as the opposite of the expected answer, so a getter that succeeds without writing its
    // result would be noticed.
    VARIANT_BOOL sent = VARIANT_TRUE;
    reply->get_Sent(&sent);
    EXPECT_EQ(sent, VARIANT_FALSE);
    // Display accepts only VARIANT_FALSE. The refused call opens no inspector and raises nothing,
    // as the total of two events further down confirms.
    EXPECT_EQ(reply->Display(VARIANT_TRUE), E_INVALIDARG);
    ASSERT_EQ(reply->Display(VARIANT_FALSE), S_OK);
    ComPtr<IMailInspector> replying, ofReply;
    ASSERT_EQ(program.outlook->ActiveInspector(replying.put()), S_OK);
    ASSERT_EQ(reply->GetInspector(ofReply.put()), S_OK);
    EXPECT_EQ(replying.get(), ofReply.get());
    EXPECT_NE(replying.get(), inspector.get());
    EXPECT_EQ(program.heard.back(), (Heard { kApplicationNewInspector, replying.get() }));
    ASSERT_EQ(reply->Display(VARIANT_FALSE), S_OK); // already shown: no second event
    EXPECT_EQ(program.heard.size(), 2u);

    // Closing the front inspector brings the one behind it, the received mail's, back to the
    // front.
    program.session().close(replying.get());
    EXPECT_EQ(program.heard.back(), (Heard { kApplicationInspectorClose, replying.get() }));
    ComPtr<IMailInspector> front;
    ASSERT_EQ(program.outlook->ActiveInspector(front.put()), S_OK);
    EXPECT_EQ(front.get(), inspector.get());
    program.session().close(inspector.get());
    front.reset();
    EXPECT_EQ(program.outlook->ActiveInspector(front.put()), S_FALSE);
}

TEST(MailModelTest, attachmentsAreAddedSavedAndDeletedThroughTheMailItem)
{
    MailProgram program;
    const QString received = program.inbox(QStringLiteral("a.eml"));
    writeFile(received, receivedMail("First", "talk.zav.wma"));
    program.session().open(received);
    const ComPtr<IMailItem> mail = program.currentMail();
    ComPtr<IMailAttachments> attachments;
    ASSERT_EQ(mail->get_Attachments(attachments.put()), S_OK);

    const QString photo = program.dir.filePath(QStringLiteral("p.jpg"));
    writeFile(photo, "jpeg bytes");
    ComPtr<IMailAttachment> added;
    // Type 2 is refused with E_INVALIDARG although the file exists; the same file is accepted
    // below with olByValue.
    EXPECT_EQ(attachments->Add(ComBstr(photo.toStdString()).get(), 2, 1, ComBstr("").get(), added.put()),
        E_INVALIDARG);
    // Position 1 inserts the photo ahead of the recording, which therefore moves from place 1 to
    // place 2.
    ASSERT_EQ(attachments->Add(
                  ComBstr(photo.toStdString()).get(), olByValue, 1, ComBstr("photo.jpg").get(), added.put()),
        S_OK);
    EXPECT_EQ(textOf([&](BSTR* t) { return added->get_FileName(t); }), "photo.jpg");
    EXPECT_EQ(textOf([&](BSTR* t) { return added->get_ContentId(t); }), "");
    ComPtr<IMailAttachment> missing;
    EXPECT_EQ(attachments->Add(ComBstr(program.dir.filePath(QStringLiteral("absent")).toStdString()).get(),
                  olByValue, 1, ComBstr("").get(), missing.put()),
        E_FAIL);

    LONG count = 0;
    attachments->get_Count(&count);
    // The recording and the photo: neither of the two refused calls left an attachment behind.
    ASSERT_EQ(count, 2);
    ComPtr<IMailAttachment> recording;
    ASSERT_EQ(attachments->Item(2, recording.put()), S_OK);
    EXPECT_EQ(textOf([&](BSTR* t) { return recording->get_FileName(t); }), "talk.zav.wma");
    const QString copy = program.dir.filePath(QStringLiteral("copy.wma"));
    ASSERT_EQ(recording->SaveAsFile(ComBstr(copy.toStdString()).get()), S_OK);
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("recorded"));
    EXPECT_EQ(recording->SaveAsFile(
                  ComBstr(program.dir.filePath(QStringLiteral("no/such/dir/x")).toStdString()).get()),
        E_FAIL);

    // Deleting the photo moves the recording to place 1: the object held for place 2 refuses
    // rather than touch whatever stands there now.
    ASSERT_EQ(added->Delete(), S_OK);
    EXPECT_EQ(recording->Delete(), E_FAIL);
    attachments->get_Count(&count);
    EXPECT_EQ(count, 1);
    ComPtr<IMailAttachment> outOfRange;
    EXPECT_EQ(attachments->Item(2, outOfRange.put()), E_INVALIDARG);

    // Nothing reaches the file before Save.
    EXPECT_EQ(MailMessage(received).attachments().size(), 1u);
    ASSERT_EQ(mail->put_HTMLBody(ComBstr("<html><body>new</body></html>").get()), S_OK);
    ASSERT_EQ(mail->Save(), S_OK);
    // Reads the file afresh instead of asking the mail item, so the checks below see what Save
    // wrote and not what the item holds in memory.
    const MailMessage written(received);
    EXPECT_EQ(written.htmlBody(), QStringLiteral("<html><body>new</body></html>"));
    ASSERT_EQ(written.attachments().size(), 1u);
    EXPECT_EQ(written.attachments()[0].fileName, QStringLiteral("talk.zav.wma"));
}

// However often an add-in walks a mail's attachments (their number, each one with its name,
// Content-ID and place in the body) and reads its body, each part is decoded once after each
// change of the mail: a draft of many attachments costs time in the number of its parts, not their
// square.
TEST(MailModelTest, aMailsPartsAreDecodedOncePerChange)
{
    MailProgram program;
    constexpr int kAttachments = 40;
    QByteArray draft = "From: anna@example.org\r\nSubject: Many\r\nX-Unsent: 1\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                       "--b\r\nContent-Type: text/plain\r\n\r\nHello\r\n";
    // Names run from f0.txt to f39.txt, and each content is one repetition longer than the one
    // before, so no two parts are alike.
    for (int i = 0; i < kAttachments; ++i)
        draft += "--b\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"f"
            + QByteArray::number(i) + ".txt\"\r\n\r\n" + QByteArray("part ").repeated(i + 1).toBase64()
            + "\r\n";
    writeFile(program.inbox(QStringLiteral("many.eml")), draft + "--b--\r\n");
    program.session().open(program.inbox(QStringLiteral("many.eml")));
    const ComPtr<IMailItem> mail = program.currentMail();
    ASSERT_TRUE(mail);
    ComPtr<IMailAttachments> attachments;
    ASSERT_EQ(mail->get_Attachments(attachments.put()), S_OK);
    // One full pass of an add-in over the mail. An ASSERT failing inside leaves only this lambda,
    // not the test, and needs it to return void.
    const auto walk = [&] {
        LONG count = 0;
        EXPECT_EQ(attachments->get_Count(&count), S_OK);
        for (LONG i = 1; i <= count; ++i) {
            ComPtr<IMailAttachment> attachment;
            ASSERT_EQ(attachments->Item(i, attachment.put()), S_OK);
            // Places count from 1 and file names from 0: place 1 is f0.txt, place 40 is f39.txt,
            // and place 41, present after the addition, is added.txt.
            EXPECT_EQ(textOf([&](BSTR* t) { return attachment->get_FileName(t); }),
                i > kAttachments ? "added.txt" : "f" + std::to_string(i - 1) + ".txt");
            EXPECT_EQ(textOf([&](BSTR* t) { return attachment->get_ContentId(t); }), "");
            VARIANT_BOOL hidden = VARIANT_TRUE;
            EXPECT_EQ(attachment->get_Hidden(&hidden), S_OK);
            EXPECT_EQ(hidden, VARIANT_FALSE);
        }
        // The draft has only a plain text body, which is answered as HTML inside a pre element.
        EXPECT_EQ(textOf([&](BSTR* t) { return mail->get_HTMLBody(t); }), "<pre>Hello</pre>");
    };
    // The counter belongs to the class and not to one mail, so only differences mean anything.
    // Taking it here leaves out whatever opening the mail decoded.
    const quint64 before = MailMessage::partsDecoded();
    walk();
    walk();
    // Two walks but one decoding: 40 attachments and the body make 41.
    EXPECT_EQ(MailMessage::partsDecoded() - before, quint64(kAttachments + 1)) << "each attachment, the body";

    const QString added = program.dir.filePath(QStringLiteral("added.txt"));
    writeFile(added, "added");
    ComPtr<IMailAttachment> attached;
    // Place 41 is the end of the list, so the names of the first 40 stay where walk expects them.
    ASSERT_EQ(attachments->Add(ComBstr(added.toStdString()).get(), olByValue, kAttachments + 1,
                  ComBstr("added.txt").get(), attached.put()),
        S_OK);
    walk();
    walk();
    // Still measured from the first reading: 41 before the change, then 41 attachments and the
    // body, 42 more, together 83, which is 2 * 40 + 3.
    EXPECT_EQ(MailMessage::partsDecoded() - before, quint64(2 * kAttachments + 3))
        << "and once more after the change";
}

TEST(MailModelTest, newMailsAndRepliesAreSavedIntoDrafts)
{
    MailProgram program;
    ComPtr<IUnknown> item, wrongKind;
    EXPECT_EQ(program.outlook->CreateItem(1, wrongKind.put()), E_INVALIDARG);
    ASSERT_EQ(program.outlook->CreateItem(olMailItem, item.put()), S_OK);
    const ComPtr<IMailItem> mail = as<IMailItem>(item.get());
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->put_Subject(ComBstr("Hello").get()), S_OK);
    ASSERT_EQ(mail->Save(), S_OK);
    ASSERT_EQ(mail->Save(), S_OK); // the second time into the same file
    const QStringList drafts = program.session().mailbox().mails(program.root + QStringLiteral("/Drafts"));
    // Two saves leave a single file: the first gives the new mail its place in Drafts and the
    // second writes there again.
    ASSERT_EQ(drafts.size(), 1);
    const MailMessage written(drafts.first());
    EXPECT_EQ(written.subject(), QStringLiteral("Hello"));
    EXPECT_FALSE(written.sent());
}

TEST(MailModelTest, plannedFailuresAnswerInsteadOfTheWork)
{
    MailProgram program;
    writeFile(program.inbox(QStringLiteral("a.eml")), receivedMail("First"));
    program.session().open(program.inbox(QStringLiteral("a.eml")));
    // Fetched before the failures are planned, because currentMail itself goes through
    // ActiveInspector.
    const ComPtr<IMailItem> mail = program.currentMail();

    // A failure is planned under the object's and member's name, with the HRESULT the call is to
    // answer.
    program.plan->fail("MailItem.HTMLBody", E_ACCESSDENIED);
    program.plan->fail("Application.ActiveInspector", E_FAIL);
    EXPECT_EQ(mail->put_HTMLBody(ComBstr("<p>x</p>").get()), E_ACCESSDENIED);
    ComPtr<IMailInspector> inspector;
    EXPECT_EQ(program.outlook->ActiveInspector(inspector.put()), E_FAIL);
    EXPECT_FALSE(inspector);
    // Lifts both planned failures, so the read below can show that the refused put_HTMLBody left
    // the body as it was received.
    program.plan->clear();
    EXPECT_EQ(
        textOf([&](BSTR* t) { return mail->get_HTMLBody(t); }), "<html><body><p>hello</p></body></html>");

    ComBstr version;
    // The version is the text given to the constructor, here "12.0" in place of the default
    // "16.0".
    ASSERT_EQ(program.application->get_Version(version.out()), S_OK);
    EXPECT_EQ(version.toUtf8(), "12.0");
}

} // namespace
