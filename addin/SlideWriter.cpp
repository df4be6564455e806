/*
 * Builds the summary slide by driving the open presentation through its COM object model.
 * createIndexPage inserts a slide at the front, gives it a background of its own, then has
 * writeTitle fill the first shape and writeBody the second. The slide numbers are looked up by
 * slideNumbersText only after the insertion, so they already count the new slide. Nearly all calls
 * go through checkOfficeCall with the member's name, which ends the work at the first failure; the
 * few tested with SUCCEEDED may fail without stopping it.
 */
#include "addin/SlideWriter.h"
#include "addin/OfficeCallCheck.h"

#include "common/Exception.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "platform/com/ComBstr.h"

#include <QStringList>

namespace tellora::addin {

namespace {

using platform::com::ComBstr;
using platform::com::ComPtr;

// Colours as the presentation program numbers them, red in the lowest byte.
constexpr LONG kBackground = 14739696; // RGB 240, 232, 224
constexpr LONG kWhite = 0xffffff;
// 16711680 is 0xFF0000: with red in the lowest byte, the 255 lands in the blue byte. Read in the
// usual RRGGBB order the same number would be red.
constexpr LONG kBlue = 16711680; // RGB 0, 0, 255
constexpr LONG kBlack = 0;
const char16_t* const kFontName = u"Times New Roman";

// The member text only names the call in the error; the colour must already be in the red-lowest
// order.
void setColor(IPowerColorFormat* color, LONG rgb, const char* member)
{
    checkOfficeCall(color->put_RGB(rgb), member);
}

// The shape's fill made plain white.
void fillWhite(IPowerShape* shape)
{
    ComPtr<IPowerFillFormat> fill;
    checkOfficeCall(shape->get_Fill(fill.put()), "Shape.Fill");
    // The fill is made solid before its colours are set, so that no gradient, pattern or picture
    // remains to show through the white.
    checkOfficeCall(fill->Solid(), "FillFormat.Solid");
    ComPtr<IPowerColorFormat> back, fore;
    checkOfficeCall(fill->get_BackColor(back.put()), "FillFormat.BackColor");
    setColor(back.get(), kWhite, "FillFormat.BackColor.RGB");
    checkOfficeCall(fill->get_ForeColor(fore.put()), "FillFormat.ForeColor");
    setColor(fore.get(), kWhite, "FillFormat.ForeColor.RGB");
}

// Applies to the whole range as it stands at the call, so callers insert their text first.
void setFont(IPowerTextRange* range, float size, LONG rgb)
{
    ComPtr<IPowerFont> font;
    checkOfficeCall(range->get_Font(font.put()), "TextRange.Font");
    checkOfficeCall(font->put_Size(size), "Font.Size");
    const ComBstr name { std::u16string_view(kFontName) };
    checkOfficeCall(font->put_Name(name.get()), "Font.Name");
    ComPtr<IPowerColorFormat> color;
    checkOfficeCall(font->get_Color(color.put()), "Font.Color");
    setColor(color.get(), rgb, "Font.Color.RGB");
}

void insertAfter(IPowerTextRange* range, const QString& text)
{
    // The length is passed along with the UTF-16 data, so the copy does not depend on a
    // terminator. The string stays alive until the call below has returned.
    const ComBstr added { std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())) };
    checkOfficeCall(range->InsertAfter(added.get(), nullptr), "TextRange.InsertAfter");
}

// The index counts from 1; on the text layout 1 is the title and 2 the body.
ComPtr<IPowerShape> shapeOf(IPowerSlide* slide, LONG index)
{
    ComPtr<IPowerShapes> shapes;
    checkOfficeCall(slide->get_Shapes(shapes.put()), "Slide.Shapes");
    ComPtr<IPowerShape> shape;
    checkOfficeCall(shapes->Item(index, shape.put()), "Shapes.Item");
    return shape;
}

ComPtr<IPowerTextRange> textOf(IPowerShape* shape)
{
    ComPtr<IPowerTextFrame> frame;
    checkOfficeCall(shape->get_TextFrame(frame.put()), "Shape.TextFrame");
    ComPtr<IPowerTextRange> range;
    checkOfficeCall(frame->get_TextRange(range.put()), "TextFrame.TextRange");
    return range;
}

void writeTitle(IPowerSlide* slide)
{
    const ComPtr<IPowerShape> title = shapeOf(slide, 1);
    fillWhite(title.get());
    const ComPtr<IPowerTextRange> text = textOf(title.get());
    insertAfter(text.get(), translate("Tellora Audio Comments"));
    setFont(text.get(), 32, kBlue);
}

void writeBody(IPowerSlide* slide, const QString& numbers)
{
    const ComPtr<IPowerShape> body = shapeOf(slide, 2);
    fillWhite(body.get());
    ComPtr<IPowerTextFrame> frame;
    checkOfficeCall(body->get_TextFrame(frame.put()), "Shape.TextFrame");
    ComPtr<IPowerRuler> ruler;
    checkOfficeCall(frame->get_Ruler(ruler.put()), "TextFrame.Ruler");
    ComPtr<IPowerRulerLevels> levels;
    checkOfficeCall(ruler->get_Levels(levels.put()), "Ruler.Levels");
    ComPtr<IPowerRulerLevel> first;
    checkOfficeCall(levels->Item(1, first.put()), "RulerLevels.Item");
    // Both margins of level 1 go to zero so that lines start flush left; otherwise the hanging
    // indent meant for bullets would remain after the bullets are hidden.
    checkOfficeCall(first->put_FirstMargin(0), "RulerLevel.FirstMargin");
    checkOfficeCall(first->put_LeftMargin(0), "RulerLevel.LeftMargin");

    const ComPtr<IPowerTextRange> text = textOf(body.get());
    insertAfter(text.get(),
        translate("This presentation contains Tellora audio comments on the following slides: ")
            + QStringLiteral("\r\n"));
    // Font, bullets and indent are set while only the introduction is in the range. The paragraphs
    // appended below get no formatting calls of their own, apart from the size of the last, and
    // depend on taking over what is set here.
    setFont(text.get(), 18, kBlack);
    ComPtr<IPowerParagraphFormat> paragraphs;
    checkOfficeCall(text->get_ParagraphFormat(paragraphs.put()), "TextRange.ParagraphFormat");
    ComPtr<IPowerBulletFormat> bullet;
    checkOfficeCall(paragraphs->get_Bullet(bullet.put()), "ParagraphFormat.Bullet");
    checkOfficeCall(bullet->put_Visible(msoFalse), "BulletFormat.Visible");
    checkOfficeCall(text->put_IndentLevel(1), "TextRange.IndentLevel");

    insertAfter(text.get(), numbers + QStringLiteral("\r\n\r\n"));
    insertAfter(text.get(),
        translate("To listen to the comments navigate to the slides and double-click the media file icon "
                  "(usually in the top-left corner). Or use your own copy of Tellora, which greatly "
                  "simplifies working with audio comments. ")
            + QStringLiteral("\r\n")
            + translate("You can delete, hide or move this summary slide at any time. Note that the Tellora "
                        "audio comments are stored as separate audio files which are externally linked to "
                        "this presentation.")
            + QStringLiteral("\r\n\r\n")
            + translate("You can download Tellora from %1").arg(ServiceAddresses::productSite().toString())
            + QStringLiteral("\r\n"));

    // The download paragraph, smaller.
    ComPtr<IPowerTextRange> download;
    // Paragraph 7 follows from the breaks above: 1 introduction, 2 numbers, 3 empty, 4 listening
    // hint, 5 note on deleting, 6 empty, 7 download. Adding or removing a break, also within a
    // translation, shifts it. If the lookup fails, the paragraph merely keeps its 18 points.
    if (SUCCEEDED(text->Paragraphs(7, 1, download.put()))) {
        ComPtr<IPowerFont> font;
        checkOfficeCall(download->get_Font(font.put()), "TextRange.Font");
        checkOfficeCall(font->put_Size(12), "Font.Size");
    }
}

} // namespace

// Keeps the order of the given IDs, without sorting or dropping duplicates. For the IDs 256, 300
// and 258, with 300 deleted and the others now at positions 2 and 5, the result is "2, 5".
QString SlideWriter::slideNumbersText(IPowerPresentation* presentation, const std::vector<LONG>& slideIds)
{
    if (!presentation)
        return {};
    ComPtr<IPowerSlides> slides;
    checkOfficeCall(presentation->get_Slides(slides.put()), "Presentation.Slides");
    QStringList numbers;
    for (const LONG id : slideIds) {
        ComPtr<IPowerSlide> slide;
        LONG index = 0;
        // An ID that is no longer found is skipped rather than raised as an error, since a slide
        // may have been deleted since its ID was collected.
        if (SUCCEEDED(slides->FindBySlideID(id, slide.put())) && slide
            && SUCCEEDED(slide->get_SlideIndex(&index)))
            numbers << QString::number(index);
    }
    return numbers.join(QStringLiteral(", "));
}

bool SlideWriter::createIndexPage(IPowerPresentation* presentation, const std::vector<LONG>& audioSlideIds)
{
    // Tested before anything is touched, so a refusal leaves the presentation unchanged.
    if (!presentation || audioSlideIds.empty())
        return false;
    ComPtr<IPowerSlides> slides;
    checkOfficeCall(presentation->get_Slides(slides.put()), "Presentation.Slides");
    ComPtr<IPowerSlide> slide;
    // Position 1 moves each existing slide back by one, while the SlideIDs stay as they are; that
    // is why the slides are passed by ID.
    checkOfficeCall(slides->Add(1, ppLayoutText, slide.put()), "Slides.Add");
    // The slide must stop following the master before it can show a background fill of its own.
    checkOfficeCall(slide->put_FollowMasterBackground(msoFalse), "Slide.FollowMasterBackground");
    ComPtr<IPowerShapeRange> background;
    checkOfficeCall(slide->get_Background(background.put()), "Slide.Background");
    ComPtr<IPowerFillFormat> fill;
    checkOfficeCall(background->get_Fill(fill.put()), "ShapeRange.Fill");
    ComPtr<IPowerColorFormat> color;
    checkOfficeCall(fill->get_ForeColor(color.put()), "FillFormat.ForeColor");
    setColor(color.get(), kBackground, "FillFormat.ForeColor.RGB");

    writeTitle(slide.get());
    // The numbers are those after the summary slide went in before them.
    writeBody(slide.get(), slideNumbersText(presentation, audioSlideIds));
    return true;
}

} // namespace tellora::addin
