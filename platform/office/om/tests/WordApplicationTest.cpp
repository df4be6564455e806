// The word processor's object model over letter.docx, as an add-in calls it.
#include "platform/office/om/WordApplication.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "testing/TestEnvironment.h"

#include <QFile>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace platform::office;
using platform::com::ComBstr;
using platform::com::ComPtr;

// Each call reads the letter into a new document. The save test overwrites the file on disk and
// then calls this again for its next answer, so every call has to give a readable letter.
std::shared_ptr<WordDocument> copyOfLetter()
{
    return std::make_shared<WordDocument>(office_testing::copyOfLetter("om"));
}

// Takes the getter as a lambda so that selections, ranges and any other object with a BSTR getter
// share one helper. The ComBstr owns the returned string until its UTF-8 copy is made; a failed
// getter is reported but does not end the test.
std::string textOf(const std::function<HRESULT(BSTR*)>& get)
{
    ComBstr text;
    EXPECT_EQ(get(text.out()), S_OK);
    return text.toUtf8();
}

// Follows one edit from the selection to a range, on to the document's content and finally to the
// file. Each position depends on the text left by the step before, so the steps can't be reordered
// without new numbers.
TEST(WordApplicationTest, rangesAndTheSelectionReadAndEditTheMainStory)
{
    const auto document = copyOfLetter();
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    application->setDocument(document);

    ComPtr<IWordSelection> selection;
    ASSERT_EQ(application->get_Selection(selection.put()), S_OK);
    // Positions count from 0 and the end is exclusive: "Dear " takes 0 to 4, so 5 to 9 is "Anna".
    ASSERT_EQ(selection->put_End(9), S_OK);
    ASSERT_EQ(selection->put_Start(5), S_OK);
    EXPECT_EQ(textOf([&](BSTR* t) { return selection->get_Text(t); }), "Anna");

    ComPtr<IWordRange> range;
    ASSERT_EQ(selection->get_Range(range.put()), S_OK);
    // The range grows with its new text: five letters in place of four move the end from 9 to 10,
    // while the start stays at 5.
    ASSERT_EQ(range->put_Text(ComBstr(std::string_view("Bernd")).get()), S_OK);
    LONG start = 0, end = 0;
    range->get_Start(&start);
    range->get_End(&end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 10);
    // Collapsing to the end makes the range 10 to 10, just behind "Bernd"; the next put_End opens
    // it again to the right only.
    ASSERT_EQ(range->Collapse(wdCollapseEnd), S_OK);
    range->get_Start(&start);
    EXPECT_EQ(start, 10);
    ASSERT_EQ(range->put_End(12), S_OK); // the comma and the paragraph end after it
    ASSERT_EQ(range->Delete(), S_OK);
    // A tab inside the text is refused. The document must stay as it was, which the content read
    // below also shows.
    EXPECT_EQ(range->put_Text(ComBstr(std::string_view("a\tb")).get()), E_INVALIDARG);

    ComPtr<IWordDocument> active;
    ASSERT_EQ(application->get_ActiveDocument(active.put()), S_OK);
    ComPtr<IWordRange> content;
    ASSERT_EQ(active->get_Content(content.put()), S_OK);
    // With the comma and paragraph end gone the two paragraphs run together: "Dear Bernd" is 10
    // characters, "Total:" 6 and the tab 1, hence 17.
    EXPECT_EQ(textOf([&](BSTR* t) { return content->get_Text(t); }).substr(0, 17), "Dear BerndTotal:\t");
    VARIANT_BOOL saved = VARIANT_TRUE;
    active->get_Saved(&saved);
    EXPECT_EQ(saved, VARIANT_FALSE);
    ASSERT_EQ(active->Save(), S_OK);
    active->get_Saved(&saved);
    EXPECT_EQ(saved, VARIANT_TRUE);
    // A second WordDocument reads the file afresh, so this checks what Save wrote and not what the
    // first document holds in memory.
    EXPECT_EQ(WordDocument(document->fullName()).text(0, 17), QStringLiteral("Dear BerndTotal:\t"));
}

// An add-in's Save of a document whose file another program wrote since it was read: the program
// asks (its window's question) and does as the user answers; without anybody to ask it writes
// nothing. The other program's file stays byte for byte unless the user chose to replace it.
TEST(WordApplicationTest, anAddInsSaveNeverWritesOverAnotherProgramsChangeUnasked)
{
    // No value stands for a host that set no askAboutChange handler; the trace below shows that
    // round as -1.
    const std::optional<ChangedFileAnswer> answers[] = { std::nullopt, ChangedFileAnswer::Cancel,
        ChangedFileAnswer::Replace, ChangedFileAnswer::SaveBeside };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer ? int(*answer) : -1);
        const auto document = copyOfLetter();
        const QString file = document->fullName();
        const auto application = platform::com::makeComObject<WordApplication>(nullptr);
        application->setDocument(document);
        QString beside;
        if (answer)
            application->askAboutChange = [&](const QString& changed, const QString& offered) {
                // The callback gets the document's own path and a proposed second path. The latter
                // is kept in beside, which outlives the call, to be compared after the save.
                EXPECT_EQ(changed, file);
                beside = offered;
                return *answer;
            };
        // Gives the document a change of its own, so that a save has something to lose and the
        // written files can be told from the original letter.
        document->setText(5, 9, QStringLiteral("Bernd"));
        const QByteArray theirs = "the file as another program wrote it";
        {
            // The inner scope closes the file, which flushes it, before Save looks at it.
            QFile other(file);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
            other.write(theirs);
        }
        ComPtr<IWordDocument> active;
        ASSERT_EQ(application->get_ActiveDocument(active.put()), S_OK);
        const HRESULT saved = active->Save();
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        // Read once, right after the save and before any branch opens a document, so each branch
        // judges the bytes that Save left.
        const QByteArray onDisk = read.readAll();
        if (!answer) {
            EXPECT_EQ(saved, kChangedElsewhere);
            EXPECT_EQ(onDisk, theirs);
        } else if (*answer == ChangedFileAnswer::Cancel) {
            // Cancelling has a result of its own, apart from kChangedElsewhere when nobody could
            // be asked, and the edit stays marked as unsaved.
            EXPECT_EQ(saved, E_ABORT);
            EXPECT_EQ(onDisk, theirs);
            EXPECT_FALSE(document->saved());
        } else if (*answer == ChangedFileAnswer::Replace) {
            EXPECT_EQ(saved, S_OK);
            EXPECT_EQ(WordDocument(file).text(0, 10), QStringLiteral("Dear Bernd"));
        } else {
            EXPECT_EQ(saved, S_OK);
            EXPECT_EQ(onDisk, theirs);
            // Saving beside also moves the document: its full name is now the offered path, while
            // the old path keeps the other program's bytes.
            EXPECT_EQ(document->fullName(), beside);
            EXPECT_EQ(WordDocument(beside).text(0, 10), QStringLiteral("Dear Bernd"));
        }
    }
}

// S_FALSE counts as success under SUCCEEDED, so a caller has to test the returned pointer as well.
// The count starts at -1 to prove that the call writes the 0.
TEST(WordApplicationTest, withoutADocumentThereIsNoActiveDocumentNorSelection)
{
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    LONG count = -1;
    EXPECT_EQ(application->get_DocumentCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    ComPtr<IWordDocument> document;
    EXPECT_EQ(application->get_ActiveDocument(document.put()), S_FALSE);
    EXPECT_FALSE(document);
    ComPtr<IWordSelection> selection;
    EXPECT_EQ(application->get_Selection(selection.put()), S_FALSE);
    EXPECT_FALSE(selection);
}

TEST(WordApplicationTest, membersNamedInTheFailurePlanFailWithTheirResult)
{
    // The plan is shared with the application, so failures set later also reach the selection,
    // document and bars fetched from it beforehand.
    const auto plan = std::make_shared<FailurePlan>();
    const auto application = platform::com::makeComObject<WordApplication>(plan);
    const auto document = copyOfLetter();
    application->setDocument(document);
    ComPtr<IWordSelection> selection;
    ASSERT_EQ(application->get_Selection(selection.put()), S_OK);
    ComPtr<IWordDocument> active;
    ASSERT_EQ(application->get_ActiveDocument(active.put()), S_OK);
    ComPtr<ICommandBars> bars;
    ASSERT_EQ(application->get_CommandBars(bars.put()), S_OK);

    const struct {
        const char* member;
        std::function<HRESULT()> call;
    } cases[] = {
        { "Application.Version",
            [&] {
                ComBstr v;
                return application->get_Version(v.out());
            } },
        { "Application.Selection",
            [&] {
                ComPtr<IWordSelection> s;
                return application->get_Selection(s.put());
            } },
        { "Selection.Start", [&] { return selection->put_Start(3); } },
        { "Selection.TypeText", [&] { return selection->TypeText(ComBstr(std::string_view("x")).get()); } },
        { "Document.Save", [&] { return active->Save(); } },
        { "CommandBars.Add",
            [&] {
                ComPtr<ICommandBar> b;
                return bars->Add(ComBstr(std::string_view("Bar")).get(), msoBarTop, VARIANT_TRUE, b.put());
            } },
    };
    // Each call runs twice, first failing by plan and then for real. The order of the cases
    // matters: Selection.Start moves to 3 before Selection.TypeText types there.
    for (const auto& c : cases) {
        plan->fail(c.member, E_ACCESSDENIED);
        EXPECT_EQ(c.call(), E_ACCESSDENIED) << c.member;
        // Clearing before the second call proves that the failure came from the plan and leaves
        // nothing behind for the next case.
        plan->clear();
        EXPECT_TRUE(SUCCEEDED(c.call())) << c.member;
    }
    // "x" typed at 3 splits "Dear" into "Dea", "x", "r". Had the planned failure typed as well, a
    // second "x" would stand in place of the "r".
    EXPECT_EQ(document->text(0, 5), QStringLiteral("Deaxr")); // the working calls, once each
}

} // namespace
