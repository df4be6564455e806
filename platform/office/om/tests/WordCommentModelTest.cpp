// Comments, fields and pictures through the word processor's object model, as the add-in writes a
// voice comment and reads it back, over report.docx.
#include "platform/office/docx/tests/CommentFixture.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/om/WordApplication.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using platform::com::ComBstr;
using platform::com::ComPtr;

// The result owns the string. Used as bstr(...).get() inside a call, it lives until the full
// expression ends, so the pointer holds for that call but must not be kept.
ComBstr bstr(const char16_t* text)
{
    return ComBstr(std::u16string_view(text));
}

// Stays in UTF-16 so that carriage returns and line feeds are compared unit by unit.
std::u16string textOf(IWordRange* range)
{
    ComBstr text;
    EXPECT_EQ(range->get_Text(text.out()), S_OK);
    return std::u16string(platform::com::bstrView(text.get()));
}

// Holds a document together with the application that serves it and the two objects the tests
// start from. The constructor uses EXPECT because the ASSERT macros return from the function,
// which a constructor does not allow.
struct Opened {
    std::shared_ptr<WordDocument> document;
    ComPtr<WordApplication> application = platform::com::makeComObject<WordApplication>(nullptr);
    ComPtr<IWordDocument> active;
    ComPtr<IWordComments> comments;

    explicit Opened(const QString& path)
        : document(std::make_shared<WordDocument>(path))
    {
        application->setDocument(document);
        EXPECT_EQ(application->get_ActiveDocument(active.put()), S_OK);
        EXPECT_EQ(active->get_Comments(comments.put()), S_OK);
    }
};

TEST(WordCommentModelTest, aVoiceCommentIsWrittenAndReadBackThroughTheModel)
{
    const QString path = office_testing::copyOfReport("om-comment");
    // Chunks that careless XML handling would change: a line break within text, a lone space and a
    // lone carriage return. Each must come back exactly after saving and reading.
    const std::u16string chunks[] = { u"first\r\nchunk", u" ", u"\r" };
    {
        // The inner scope ends this document and its objects after Save, so what is read below can
        // come only from the file.
        Opened opened(path);
        ComPtr<IWordSelection> selection;
        ASSERT_EQ(opened.application->get_Selection(selection.put()), S_OK);
        // 22 to 35 covers 13 characters, the "annual report" that the scope must give back later.
        ASSERT_EQ(selection->put_Start(22), S_OK);
        ASSERT_EQ(selection->put_End(35), S_OK);
        ComPtr<IWordRange> selected;
        ASSERT_EQ(selection->get_Range(selected.put()), S_OK);

        ComPtr<IWordComment> comment;
        // The comment starts out empty; its text is then written through its own range, whose
        // positions count from the start of the comment.
        ASSERT_EQ(opened.comments->Add(selected.get(), bstr(u"").get(), comment.put()), S_OK);
        ComPtr<IWordRange> text;
        ASSERT_EQ(comment->get_Range(text.put()), S_OK);
        EXPECT_EQ(textOf(text.get()), u"");
        ASSERT_EQ(text->put_Text(bstr(u"Tellora\r\n").get()), S_OK);
        LONG end = 0;
        text->get_End(&end);
        // "Tellora" is 7 characters and the CR LF pair becomes a single paragraph end, so the
        // range ends at 8 and not at 9.
        EXPECT_EQ(end, 8);
        ASSERT_EQ(text->Collapse(wdCollapseEnd), S_OK);
        // The fields are all inserted at 8 and the range does not move behind them, so each new
        // one lands in front of the earlier ones. The order in the comment becomes 3, 2, 1.
        for (int k = 1; k <= 3; ++k) {
            ComPtr<IWordFields> fields;
            ASSERT_EQ(text->get_Fields(fields.put()), S_OK);
            ComPtr<IWordField> field;
            const std::u16string code = u"\r\n@=" + std::u16string(1, char16_t(u'0' + k)) + u"\r\n";
            ASSERT_EQ(fields->Add(text.get(), wdFieldAddin, bstr(code.c_str()).get(), field.put()), S_OK);
            ASSERT_EQ(field->put_Data(bstr(chunks[k - 1].c_str()).get()), S_OK);
            ASSERT_EQ(field->put_ShowCodes(VARIANT_FALSE), S_OK);
            LONG start = 0;
            text->get_Start(&start);
            EXPECT_EQ(start, 8) << "the range stays";
        }
        ComPtr<IWordInlineShapes> shapes;
        ASSERT_EQ(text->get_InlineShapes(shapes.put()), S_OK);
        // A picture file that can't be read is refused as a bad argument. The null last argument,
        // here and below, says that the caller does not want the new shape.
        EXPECT_EQ(shapes->AddPicture(
                      bstr(u"/nonexistent.png").get(), VARIANT_FALSE, VARIANT_TRUE, text.get(), nullptr),
            E_INVALIDARG);
        const QString icon = office_testing::icon();
        ASSERT_EQ(shapes->AddPicture(ComBstr(std::string_view(icon.toStdString())).get(), VARIANT_FALSE,
                      VARIANT_TRUE, text.get(), nullptr),
            S_OK);
        ASSERT_EQ(opened.active->Save(), S_OK);
    }

    Opened reopened(path);
    LONG count = 0;
    ASSERT_EQ(reopened.comments->get_Count(&count), S_OK);
    ASSERT_EQ(count, 1);
    ComPtr<IWordComment> comment;
    ASSERT_EQ(reopened.comments->Item(1, comment.put()), S_OK);
    // Items count from 1, so with a single comment 2 is already out of range.
    EXPECT_EQ(reopened.comments->Item(2, ComPtr<IWordComment>().put()), E_INVALIDARG);
    ComPtr<IWordRange> scope, text;
    ASSERT_EQ(comment->get_Scope(scope.put()), S_OK);
    EXPECT_EQ(textOf(scope.get()), u"annual report");
    ASSERT_EQ(comment->get_Range(text.put()), S_OK);
    // Ranges of a comment report the comments story, which keeps their positions apart from those
    // in the main text.
    LONG story = 0;
    text->get_StoryType(&story);
    EXPECT_EQ(story, wdCommentsStory);
    ComPtr<IWordFields> fields;
    ASSERT_EQ(text->get_Fields(fields.put()), S_OK);
    ASSERT_EQ(fields->get_Count(&count), S_OK);
    ASSERT_EQ(count, 3);
    for (LONG i = 1; i <= 3; ++i) {
        ComPtr<IWordField> field;
        ASSERT_EQ(fields->Item(i, field.put()), S_OK);
        LONG type = 0;
        field->get_Type(&type);
        EXPECT_EQ(type, wdFieldAddin);
        ComPtr<IWordRange> code;
        ASSERT_EQ(field->get_Code(code.put()), S_OK);
        // Undoes the reversed order: for i = 1 the digit is 3 and the data is chunks[2], for i = 3
        // they are 1 and chunks[0].
        const std::u16string chunk = std::u16string(1, char16_t(u'0' + 4 - i));
        // The code reads back with "ADDIN " in front, which the add-in did not pass to Fields.Add;
        // the line breaks around its own part are kept.
        EXPECT_EQ(textOf(code.get()), u"ADDIN \r\n@=" + chunk + u"\r\n");
        ComBstr data;
        ASSERT_EQ(field->get_Data(data.out()), S_OK);
        EXPECT_EQ(std::u16string(platform::com::bstrView(data.get())), chunks[3 - i]);
    }

    // A field held past the deletion of its comment answers a failure, not what is gone.
    ComPtr<IWordField> held;
    // Fetched while the comment still exists; the pointer itself stays valid afterwards because
    // the test holds a reference.
    ASSERT_EQ(fields->Item(1, held.put()), S_OK);
    ASSERT_EQ(comment->Delete(), S_OK);
    ASSERT_EQ(reopened.comments->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(held->get_Data(ComBstr().out()), E_FAIL);
    EXPECT_EQ(held->Delete(), E_FAIL);
    // Deleting twice is a failure too, not a silent success.
    EXPECT_EQ(comment->Delete(), E_FAIL);
}

TEST(WordCommentModelTest, aSelectionInAFootnoteIsNoPlaceForAComment)
{
    Opened opened(office_testing::copyOfReport("om-footnote"));
    // Positions are those of the footnote's own text: 1 to 4 is "Ask", and moving the end to 8
    // gives the seven characters of "Ask the".
    opened.document->setSelection({ StoryType::Footnotes, 2 }, 1, 4);
    ComPtr<IWordSelection> selection;
    ASSERT_EQ(opened.application->get_Selection(selection.put()), S_OK);
    LONG story = 0;
    ASSERT_EQ(selection->get_StoryType(&story), S_OK);
    EXPECT_EQ(story, wdFootnotesStory);
    ComPtr<IWordRange> range;
    ASSERT_EQ(selection->get_Range(range.put()), S_OK);
    range->get_StoryType(&story);
    EXPECT_EQ(story, wdFootnotesStory);
    EXPECT_EQ(textOf(range.get()), u"Ask");
    ASSERT_EQ(selection->put_End(8), S_OK); // stays in the footnote
    EXPECT_EQ(opened.document->selectionText(), QStringLiteral("Ask the"));
    // Only the place is wrong here, as the range itself is valid and reads its text. The count
    // afterwards shows that no half-made comment is left.
    EXPECT_EQ(opened.comments->Add(range.get(), bstr(u"").get(), ComPtr<IWordComment>().put()), E_FAIL);
    LONG count = -1;
    opened.comments->get_Count(&count);
    EXPECT_EQ(count, 0);
}

TEST(WordCommentModelTest, plannedFailuresOfTheNewMembersAnswerTheirResult)
{
    const auto plan = std::make_shared<FailurePlan>();
    Opened opened(office_testing::copyOfReport("om-plan"));
    // Replaces the application that Opened made without a plan. The members active and comments
    // still belong to the old one, so the test fetches its own below; through the old ones no
    // planned failure would show.
    opened.application = platform::com::makeComObject<WordApplication>(plan);
    opened.application->setDocument(opened.document);
    ComPtr<IWordDocument> active;
    ASSERT_EQ(opened.application->get_ActiveDocument(active.put()), S_OK);
    ComPtr<IWordComments> comments;
    ASSERT_EQ(active->get_Comments(comments.put()), S_OK);
    ComPtr<IWordRange> content;
    ASSERT_EQ(active->get_Content(content.put()), S_OK);

    plan->fail("Comments.Add", E_ACCESSDENIED);
    EXPECT_EQ(comments->Add(content.get(), bstr(u"").get(), ComPtr<IWordComment>().put()), E_ACCESSDENIED);
    // The planned failure has to strike before the member touches the document.
    EXPECT_TRUE(opened.document->comments().empty());
    plan->fail("Fields.Add", E_OUTOFMEMORY);
    ComPtr<IWordFields> fields;
    ASSERT_EQ(content->get_Fields(fields.put()), S_OK);
    EXPECT_EQ(fields->Add(content.get(), wdFieldAddin, bstr(u"x").get(), nullptr), E_OUTOFMEMORY);
    plan->clear();
    // With the plan cleared, E_INVALIDARG is the member's own answer to a field type other than
    // wdFieldAddin.
    EXPECT_EQ(fields->Add(content.get(), 3, bstr(u"x").get(), nullptr), E_INVALIDARG) << "only add-in fields";
    // None of the refused calls may mark the document as changed.
    EXPECT_TRUE(opened.document->saved());
}

} // namespace
