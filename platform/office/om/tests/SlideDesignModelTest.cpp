// A slide added through the presentation program's object model and dressed as an add-in dresses a
// summary slide: colours as add-ins number them, text ranges, fills, the ruler, and the failures a
// test plans.
#include "platform/office/om/WordApplication.h"
#include "platform/office/om/tests/ActivePresentation.h"
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/tests/TalkFixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using platform::com::ComBstr;
using platform::com::ComPtr;

// Adds and dresses a slide through the presentation program's object model, then checks the result
// in the Presentation itself or in the reopened file. DesignTalk holds the presentation, the
// application and the failure plan they are tested with, and small helpers lead from a slide to
// its shapes, text, fill and font. Colours cross two numberings: the model takes red in the lowest
// byte, while the Presentation reports it in the highest. The last test fails one member at a time
// and checks how far the slide got.
constexpr LONG kOleBlue = 16711680; // 0000FF
// F0E8E0 with its bytes reversed is 0xE0E8F0, which is 14739696. White is the same in both orders,
// so it cannot show a missing conversion.
constexpr LONG kOleLinen = 14739696; // F0E8E0
constexpr LONG kOleWhite = 0xffffff;

// The plan must stand above application, whose initialiser takes it. Both keep hold of the same
// object, so a test can plan a failure after the setup calls have succeeded.
struct DesignTalk {
    QString path = office_testing::copyOfTalk("om-design");
    std::shared_ptr<Presentation> presentation = std::make_shared<Presentation>(path);
    std::shared_ptr<FailurePlan> plan = std::make_shared<FailurePlan>();
    ComPtr<WordApplication> application = platform::com::makeComObject<WordApplication>(plan, ohtPowerPoint);
    ComPtr<IPowerPresentation> active;
    ComPtr<IPowerSlides> slides;

    DesignTalk()
    {
        // Comes first, because the active presentation and its slides are fetched from the
        // application right after.
        application->setPresentation(presentation);
        active = office_testing::activePresentationOf(*application);
        EXPECT_EQ(active->get_Slides(slides.put()), S_OK);
    }
};

// Counts from 1: on a title-and-content slide 1 is the title and 2 the body.
ComPtr<IPowerShape> shapeOf(IPowerSlide* slide, LONG index)
{
    ComPtr<IPowerShapes> shapes;
    EXPECT_EQ(slide->get_Shapes(shapes.put()), S_OK);
    ComPtr<IPowerShape> shape;
    EXPECT_EQ(shapes->Item(index, shape.put()), S_OK);
    return shape;
}

// The shape must be able to hold text; for a picture get_TextFrame answers E_FAIL.
ComPtr<IPowerTextRange> textOf(IPowerShape* shape)
{
    ComPtr<IPowerTextFrame> frame;
    EXPECT_EQ(shape->get_TextFrame(frame.put()), S_OK);
    ComPtr<IPowerTextRange> range;
    EXPECT_EQ(frame->get_TextRange(range.put()), S_OK);
    return range;
}

// Sets both colours before making the fill solid; the foreground colour is the one checked in the
// saved file. An ASSERT that fails here leaves only this helper, and the calling test goes on.
void fillWhite(IPowerShape* shape)
{
    ComPtr<IPowerFillFormat> fill;
    ASSERT_EQ(shape->get_Fill(fill.put()), S_OK);
    ComPtr<IPowerColorFormat> back, fore;
    ASSERT_EQ(fill->get_BackColor(back.put()), S_OK);
    EXPECT_EQ(back->put_RGB(kOleWhite), S_OK);
    ASSERT_EQ(fill->get_ForeColor(fore.put()), S_OK);
    EXPECT_EQ(fore->put_RGB(kOleWhite), S_OK);
    EXPECT_EQ(fill->Solid(), S_OK);
}

// Works on the text the range covers when it is called, so the text is inserted first. The colour
// has red in its lowest byte.
void setFont(IPowerTextRange* range, float size, const char16_t* name, LONG color)
{
    ComPtr<IPowerFont> font;
    ASSERT_EQ(range->get_Font(font.put()), S_OK);
    EXPECT_EQ(font->put_Size(size), S_OK);
    const ComBstr fontName { std::u16string_view(name) };
    EXPECT_EQ(font->put_Name(fontName.get()), S_OK);
    ComPtr<IPowerColorFormat> fontColor;
    ASSERT_EQ(font->get_Color(fontColor.put()), S_OK);
    EXPECT_EQ(fontColor->put_RGB(color), S_OK);
}

// The range grows with the insertion: callers go on to format the new text, or to find its
// paragraphs, through the same range. The null declines the returned range for the added part.
void insert(IPowerTextRange* range, const char16_t* text)
{
    const ComBstr added { std::u16string_view(text) };
    EXPECT_EQ(range->InsertAfter(added.get(), nullptr), S_OK);
}

TEST(SlideDesignModelTest, aSlideAddedFirstAndDressedThroughTheModelIsSavedSo)
{
    DesignTalk talk;
    ComPtr<IPowerSlide> slide;
    ASSERT_EQ(talk.slides->Add(1, ppLayoutText, slide.put()), S_OK);
    LONG id = 0, index = 0, count = 0;
    EXPECT_EQ(slide->get_SlideID(&id), S_OK);
    EXPECT_EQ(slide->get_SlideIndex(&index), S_OK);
    EXPECT_EQ(talk.slides->get_Count(&count), S_OK);
    // The new slide takes the next id after 258 but the first position, so ids no longer follow
    // the order of the slides.
    EXPECT_EQ(std::tuple(id, index, count), std::tuple(259, 1, 4));

    LONG follow = 0;
    EXPECT_EQ(slide->get_FollowMasterBackground(&follow), S_OK);
    EXPECT_EQ(follow, msoTrue);
    ComPtr<IPowerShapeRange> background;
    ASSERT_EQ(slide->get_Background(background.put()), S_OK);
    ComPtr<IPowerFillFormat> backgroundFill;
    ASSERT_EQ(background->get_Fill(backgroundFill.put()), S_OK);
    ComPtr<IPowerColorFormat> backgroundColor;
    ASSERT_EQ(backgroundFill->get_ForeColor(backgroundColor.put()), S_OK);
    // The order matters: while the slide follows its master, the colour is refused. Once following
    // is switched off, the same colour object, fetched earlier, accepts it.
    EXPECT_EQ(backgroundColor->put_RGB(kOleLinen), E_FAIL) << "the master's background is not the slide's";
    EXPECT_EQ(slide->put_FollowMasterBackground(msoFalse), S_OK);
    EXPECT_EQ(backgroundColor->put_RGB(kOleLinen), S_OK);

    const ComPtr<IPowerShape> title = shapeOf(slide.get(), 1);
    fillWhite(title.get());
    const ComPtr<IPowerTextRange> titleText = textOf(title.get());
    insert(titleText.get(), u"Tellora Audio Comments");
    setFont(titleText.get(), 32, u"Times New Roman", kOleBlue);

    const ComPtr<IPowerShape> body = shapeOf(slide.get(), 2);
    fillWhite(body.get());
    ComPtr<IPowerTextFrame> frame;
    ASSERT_EQ(body->get_TextFrame(frame.put()), S_OK);
    ComPtr<IPowerRuler> ruler;
    ASSERT_EQ(frame->get_Ruler(ruler.put()), S_OK);
    ComPtr<IPowerRulerLevels> levels;
    ASSERT_EQ(ruler->get_Levels(levels.put()), S_OK);
    ComPtr<IPowerRulerLevel> first;
    ASSERT_EQ(levels->Item(1, first.put()), S_OK);
    EXPECT_EQ(first->put_FirstMargin(0), S_OK);
    EXPECT_EQ(first->put_LeftMargin(0), S_OK);
    const ComPtr<IPowerTextRange> bodyText = textOf(body.get());
    // The line break at the end opens an empty second paragraph. The font, bullet and indent set
    // next must carry over to the text inserted after them, as the loop at the end checks.
    insert(bodyText.get(), u"On slides: \r\n");
    setFont(bodyText.get(), 18, u"Times New Roman", 0);
    ComPtr<IPowerParagraphFormat> paragraphs;
    ASSERT_EQ(bodyText->get_ParagraphFormat(paragraphs.put()), S_OK);
    ComPtr<IPowerBulletFormat> bullet;
    ASSERT_EQ(paragraphs->get_Bullet(bullet.put()), S_OK);
    EXPECT_EQ(bullet->put_Visible(msoFalse), S_OK);
    EXPECT_EQ(bodyText->put_IndentLevel(1), S_OK);
    insert(bodyText.get(), u"4, 6\r\n\r\n");
    // With this the body has eight paragraphs: "On slides: ", "4, 6", an empty one, "Listen.",
    // "Delete at will.", another empty one, "Download it." and a last empty one after the final
    // break.
    insert(bodyText.get(), u"Listen.\r\nDelete at will.\r\n\r\nDownload it.\r\n");
    ComPtr<IPowerTextRange> seventh;
    ASSERT_EQ(bodyText->Paragraphs(7, 1, seventh.put()), S_OK);
    ComBstr text;
    EXPECT_EQ(seventh->get_Text(text.out()), S_OK);
    // The paragraph's text comes without the break that ends it.
    EXPECT_EQ(text.toUtf8(), "Download it.");
    ComPtr<IPowerFont> seventhFont;
    ASSERT_EQ(seventh->get_Font(seventhFont.put()), S_OK);
    // Changes the seventh paragraph alone; the others must keep 18 points.
    EXPECT_EQ(seventhFont->put_Size(12), S_OK);
    ComPtr<IPowerTextRange> none;
    EXPECT_EQ(bodyText->Paragraphs(9, 1, none.put()), E_INVALIDARG) << "the text has eight paragraphs";

    VARIANT_BOOL saved = VARIANT_TRUE;
    EXPECT_EQ(talk.active->get_Saved(&saved), S_OK);
    EXPECT_EQ(saved, VARIANT_FALSE);
    ASSERT_EQ(talk.active->Save(), S_OK);

    // Opened anew from disk, so what follows is what Save wrote.
    const Presentation reopened(talk.path);
    ASSERT_EQ(reopened.slideCount(), 4);
    EXPECT_EQ(reopened.slideId(1), 259);
    EXPECT_FALSE(reopened.followsMasterBackground(1));
    // The same linen as kOleLinen, now with red in the highest byte.
    EXPECT_EQ(reopened.backgroundColor(1), QRgb(0xF0E8E0));
    const int titleId = reopened.titleShape(1);
    // The slide is counted from 1 but the vector from 0, so [1] is the second shape, the body.
    const int bodyId = reopened.shapes(1)[1].id;
    EXPECT_EQ(reopened.title(1), QStringLiteral("Tellora Audio Comments"));
    EXPECT_EQ(reopened.fillColor(1, titleId, Presentation::FillColor::Fore), QRgb(0xffffff));
    const auto titleFormat = reopened.textFormat(1, titleId, 1);
    EXPECT_EQ(titleFormat.size, 32.0);
    EXPECT_EQ(titleFormat.fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(titleFormat.color, QRgb(0x0000FF));
    // Each "\r\n" that was inserted is held as a single "\r".
    EXPECT_EQ(reopened.shapeText(1, bodyId),
        QStringLiteral("On slides: \r4, 6\r\rListen.\rDelete at will.\r\rDownload it.\r"));
    const auto margins = reopened.rulerLevel(1, bodyId, 1);
    // The margins are optional, so their presence is asserted before they are read.
    ASSERT_TRUE(margins);
    EXPECT_EQ(margins->firstMargin, 0);
    EXPECT_EQ(margins->leftMargin, 0);
    // Includes the empty paragraphs 3, 6 and 8, which must carry the format too.
    for (int paragraph = 1; paragraph <= 8; ++paragraph) {
        const auto format = reopened.textFormat(1, bodyId, paragraph);
        EXPECT_EQ(format.size, paragraph == 7 ? 12.0 : 18.0) << paragraph;
        EXPECT_EQ(format.color, QRgb(0)) << paragraph;
        EXPECT_EQ(format.bullet, false) << paragraph;
        EXPECT_EQ(format.indentLevel, 1) << paragraph;
    }
}

TEST(SlideDesignModelTest, readsBackWhatItWroteInTheAddInsNumbers)
{
    DesignTalk talk;
    ComPtr<IPowerSlide> slide;
    ASSERT_EQ(talk.slides->Item(1, slide.put()), S_OK);
    const ComPtr<IPowerShape> title = shapeOf(slide.get(), 1);
    ComPtr<IPowerFillFormat> fill;
    ASSERT_EQ(title->get_Fill(fill.put()), S_OK);
    ComPtr<IPowerColorFormat> fore;
    ASSERT_EQ(fill->get_ForeColor(fore.put()), S_OK);
    LONG color = 0;
    EXPECT_EQ(fore->get_RGB(&color), S_OK);
    // 729fcf with its bytes reversed; a colour already in the file is converted on reading.
    EXPECT_EQ(color, 0xcf9f72) << "the talk's title is filled 729fcf";
    const ComPtr<IPowerTextRange> text = textOf(title.get());
    ComPtr<IPowerFont> font;
    ASSERT_EQ(text->get_Font(font.put()), S_OK);
    ComPtr<IPowerColorFormat> fontColor;
    ASSERT_EQ(font->get_Color(fontColor.put()), S_OK);
    EXPECT_EQ(fontColor->put_RGB(kOleBlue), S_OK);
    EXPECT_EQ(fontColor->get_RGB(&color), S_OK);
    EXPECT_EQ(color, kOleBlue);
    // Reading back through the model alone would also pass if neither direction converted the
    // colour, so the Presentation is asked as well.
    EXPECT_EQ(talk.presentation->textFormat(1, talk.presentation->titleShape(1), 1).color, QRgb(0x0000ff));
    EXPECT_EQ(fontColor->put_RGB(-1), E_INVALIDARG) << "a system colour is no colour of a run";

    ComPtr<IPowerSlide> added;
    EXPECT_EQ(talk.slides->Add(1, 1, added.put()), E_INVALIDARG) << "only the title-and-content layout";
    // With three slides in the talk, position 5 would leave a gap.
    EXPECT_EQ(talk.slides->Add(5, ppLayoutText, added.put()), E_INVALIDARG);
    // The lambda's temporary pointer lives until the whole statement ends, so the slide is still
    // held while shapeOf uses it.
    ComPtr<IPowerShape> picture = shapeOf(
        [&] {
            ComPtr<IPowerSlide> second;
            EXPECT_EQ(talk.slides->Item(2, second.put()), S_OK);
            return second;
        }()
            .get(),
        2);
    LONG type = 0;
    EXPECT_EQ(picture->get_Type(&type), S_OK);
    // Makes sure the shape is a picture before its refusal to give a text frame is tested.
    ASSERT_EQ(type, msoPicture);
    ComPtr<IPowerTextFrame> frame;
    EXPECT_EQ(picture->get_TextFrame(frame.put()), E_FAIL) << "a picture holds no text";
}

TEST(SlideDesignModelTest, aPlannedFailureAnswersInsteadAndChangesNothing)
{
    using Check = std::function<bool(const Presentation&)>;
    // Makes a check for the number of slides: 3 means that the refused Add left the talk as it
    // was.
    const auto slides
        = [](int count) { return [count](const Presentation& p) { return p.slideCount() == count; }; };
    // Requires that the slide was added and that its own background has this colour.
    const auto ownBackground = [](std::optional<QRgb> color) {
        return
            [color](const Presentation& p) { return p.slideCount() == 4 && p.backgroundColor(1) == color; };
    };
    // Keeps the bare pointer, so it must be given text that outlives the check, such as the
    // literals below.
    const auto bodyText = [](const char* text) {
        return [text](const Presentation& p) {
            return p.shapeText(1, p.shapes(1)[1].id) == QString::fromUtf8(text);
        };
    };
    // Pairs the member that fails with the state the slide must be left in. Earlier steps have
    // taken effect: with "ColorFormat.RGB" failing, the slide no longer follows its master but its
    // background is still white, not linen. With "TextRange.Paragraphs" failing, the words are
    // already in the body.
    const std::vector<std::pair<std::string, Check>> members = {
        { "Slides.Add", slides(3) },
        { "Slide.FollowMasterBackground",
            [](const Presentation& p) { return p.followsMasterBackground(1); } },
        { "Slide.Background", ownBackground(0xffffff) },
        { "ShapeRange.Fill", ownBackground(0xffffff) },
        { "FillFormat.ForeColor", ownBackground(0xffffff) },
        { "ColorFormat.RGB", ownBackground(0xffffff) },
        { "Shape.TextFrame", bodyText("") },
        { "TextFrame.TextRange", bodyText("") },
        { "TextRange.InsertAfter", bodyText("") },
        { "TextRange.Paragraphs", bodyText("Tellora Audio Comments") },
        { "TextRange.Font", bodyText("Tellora Audio Comments") },
        { "Font.Size", [](const Presentation& p) { return !p.textFormat(1, p.shapes(1)[1].id, 1).size; } },
    };
    for (const auto& [failing, unchanged] : members) {
        // A new copy for each member, so one case's changes cannot reach the next. The failure is
        // planned after the setup, which therefore runs undisturbed.
        DesignTalk talk;
        talk.plan->fail(failing, E_ACCESSDENIED);
        // The summary slide's first steps, each as far as the planned failure lets it go.
        HRESULT first = S_OK;
        // Keeps the first failure in first, whatever later steps return, and reports whether this
        // step succeeded, so that && stops a chain before an empty pointer is used.
        const auto step = [&](HRESULT result) {
            if (SUCCEEDED(first))
                first = result;
            return SUCCEEDED(result);
        };
        ComPtr<IPowerSlide> slide;
        if (step(talk.slides->Add(1, ppLayoutText, slide.put()))
            && step(slide->put_FollowMasterBackground(msoFalse))) {
            ComPtr<IPowerShapeRange> background;
            ComPtr<IPowerFillFormat> fill;
            ComPtr<IPowerColorFormat> color;
            // This chain and the text chain below are separate: when a background step fails, the
            // body is still written, but first keeps the earlier failure.
            if (step(slide->get_Background(background.put())) && step(background->get_Fill(fill.put()))
                && step(fill->get_ForeColor(color.put())))
                step(color->put_RGB(kOleLinen));
            const ComPtr<IPowerShape> body = shapeOf(slide.get(), 2);
            ComPtr<IPowerTextFrame> frame;
            ComPtr<IPowerTextRange> text, paragraph;
            ComPtr<IPowerFont> font;
            const ComBstr words { std::u16string_view(u"Tellora Audio Comments") };
            if (step(body->get_TextFrame(frame.put())) && step(frame->get_TextRange(text.put()))
                && step(text->InsertAfter(words.get(), nullptr))
                && step(text->Paragraphs(1, 1, paragraph.put())) && step(paragraph->get_Font(font.put())))
                step(font->put_Size(12));
        }
        // If no step reached the failing member, first would still be a success, so a misspelt
        // name in the table is caught here.
        EXPECT_EQ(first, E_ACCESSDENIED) << failing;
        EXPECT_TRUE(unchanged(*talk.presentation)) << failing;
    }
}

} // namespace
