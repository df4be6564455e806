/*
 * Answers automation calls about a slide's background and about the fill, text and ruler of its
 * shapes. Three functions at the end are the way in: they check that the slide or shape exists and
 * hand out a first object, from which callers step down to colours, fonts, bullets, paragraphs and
 * ruler levels. The objects hold no slide content, just a SlidePlace or a TextSpan of ids and
 * paragraph numbers, and look these up in the shared Presentation on each call. An object may
 * therefore outlive its slide or shape, and then answers E_FAIL where it needs it. Changes go to
 * the Presentation first and are then announced through the application's changed().
 */
#include "platform/office/om/SlideDesignModels.h"
#include "platform/office/om/ModelMembers.h"
#include "platform/office/om/WordApplication.h"
#include "platform/office/pptx/Presentation.h"

#include <cmath>
#include <functional>
#include <optional>

namespace platform::office {

// The automation number keeps red in its lowest byte, QRgb keeps blue there, so the bytes swap
// ends: 0x0080FF has red 0xFF, green 0x80 and blue 0 and becomes 0xFF8000. The final mask removes
// the opaque alpha that qRgb adds.
QRgb rgbOfColorNumber(LONG color)
{
    return qRgb(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff) & 0xffffff;
}

// The reverse of rgbOfColorNumber: 0xFF8000 gives 255 | 128 << 8 | 0, which is 33023 or 0x0080FF.
// Alpha is dropped.
LONG colorNumberOf(QRgb color)
{
    return LONG(qRed(color)) | LONG(qGreen(color)) << 8 | LONG(qBlue(color)) << 16;
}

namespace {

using com::ComPtr;
using com::makeComObject;

using PresentationPtr = std::shared_ptr<Presentation>;

// What an object of a slide holds: the slide by its id and, for a shape's, the shape's id.
struct SlidePlace {
    // A plain reference, so the application has to outlive the objects handed out; the
    // presentation beside it is shared and kept alive by them.
    WordApplication& application;
    PresentationPtr presentation;
    // The id and not the index, because indexes shift when slides are added, moved or removed.
    // index() translates it at the time of use, and the indexes start at 1, which leaves 0 free
    // for "gone".
    int slideId;
    int shapeId = 0; // 0: the slide's background

    // The slide's index now; 0 once it is gone.
    int index() const { return presentation->slideIndex(slideId); }
    // Looks for the shape's own id, so it is a question for places that name a shape. For a
    // background place, with shapeId 0, the code tests index() instead.
    bool shapeThere() const
    {
        const int at = index();
        if (at == 0)
            return false;
        for (const SlideShape& shape : presentation->shapes(at))
            if (shape.id == shapeId)
                return true;
        return false;
    }
    const FailurePlan& plan() const { return application.plan(); }
};

// What every object of a slide's background, a shape's fill or its ruler holds: its place.
template <class Interface> class PlaceObject : public com::ComObject<Interface> {
public:
    explicit PlaceObject(const SlidePlace& place)
        : fPlace(place)
    {
    }

protected:
    SlidePlace fPlace;
};

// A colour read and written through the functions it was made with: the getter's nullopt is a
// colour the object does not own (E_FAIL), the setter's false a change it cannot take (E_FAIL).
class ColorModel final : public com::ComObject<IPowerColorFormat> {
public:
    // Both functions must carry what they need by value, since this object can outlive the fill or
    // font that made it. They need not care about a deleted slide: get_RGB and put_RGB test the
    // place before calling them.
    ColorModel(
        const SlidePlace& place, std::function<std::optional<QRgb>()> get, std::function<bool(QRgb)> set)
        : fPlace(place)
        , fGet(std::move(get))
        , fSet(std::move(set))
    {
    }
    HRESULT get_RGB(LONG* color) override
    {
        if (!color)
            return E_POINTER;
        *color = 0;
        return member(fPlace.plan(), "ColorFormat.RGB", [&] {
            // The slide is tested before fGet runs, so the getter is not called with index 0.
            const std::optional<QRgb> rgb = fPlace.index() == 0 ? std::nullopt : fGet();
            return rgb ? (*color = colorNumberOf(*rgb), S_OK) : E_FAIL;
        });
    }
    HRESULT put_RGB(LONG color) override
    {
        return member(fPlace.plan(), "ColorFormat.RGB", [&] {
            // Just the three colour bytes are accepted. Numbers with higher bits set, negative
            // ones included, are refused here because rgbOfColorNumber would silently cut them
            // down to some other colour.
            if (color < 0 || color > 0xffffff)
                return E_INVALIDARG;
            if (fPlace.index() == 0 || !fSet(rgbOfColorNumber(color)))
                return E_FAIL;
            fPlace.application.changed();
            return S_OK;
        });
    }

private:
    SlidePlace fPlace;
    std::function<std::optional<QRgb>()> fGet;
    std::function<bool(QRgb)> fSet;
};

// The fill of a shape, or of the slide's background when the place names no shape.
class FillModel final : public PlaceObject<IPowerFillFormat> {
public:
    using PlaceObject::PlaceObject;
    HRESULT get_ForeColor(IPowerColorFormat** color) override
    {
        return colorOf(color, "FillFormat.ForeColor", Presentation::FillColor::Fore);
    }
    HRESULT get_BackColor(IPowerColorFormat** color) override
    {
        return colorOf(color, "FillFormat.BackColor", Presentation::FillColor::Back);
    }
    HRESULT Solid() override
    {
        return member(fPlace.plan(), "FillFormat.Solid", [&] {
            const int index = fPlace.index();
            bool done = false;
            // A shape gets its solid fill directly. A background is made solid by writing its own
            // current colour back, or white when it has none to report. A slide that follows its
            // master's background has nothing of its own to change, so done stays false and the
            // call fails.
            if (index != 0 && fPlace.shapeId != 0)
                done = fPlace.presentation->setSolidFill(index, fPlace.shapeId);
            else if (index != 0 && !fPlace.presentation->followsMasterBackground(index))
                done = fPlace.presentation->setBackgroundColor(
                    index, fPlace.presentation->backgroundColor(index).value_or(0xffffff));
            if (!done)
                return E_FAIL;
            fPlace.application.changed();
            return S_OK;
        });
    }

private:
    // Shared by ForeColor and BackColor. It picks the pair of functions for the ColorModel by two
    // questions: is this a shape or the background, and which of the two colours is meant.
    HRESULT colorOf(IPowerColorFormat** color, const char* name, Presentation::FillColor which)
    {
        if (!color)
            return E_POINTER;
        *color = nullptr;
        return member(fPlace.plan(), name, [&] {
            // A background needs just its slide, a shape has to be found on the slide as well.
            if (fPlace.shapeId == 0 ? fPlace.index() == 0 : !fPlace.shapeThere())
                return E_FAIL;
            // A local copy for the lambdas to capture. Naming fPlace inside them would capture
            // this, which dangles once the caller releases the fill and keeps the colour.
            const SlidePlace place = fPlace;
            if (place.shapeId != 0)
                return handOut(
                    makeComObject<ColorModel>(
                        place,
                        [place, which] {
                            // The index is worked out when the colour is read, not when the object
                            // is made, so slides may be reordered in between.
                            return place.presentation->fillColor(place.index(), place.shapeId, which);
                        },
                        [place, which](QRgb rgb) {
                            return place.presentation->setFillColor(place.index(), place.shapeId, which, rgb);
                        }),
                    color);
            // A plain background has no back colour: setting it changes nothing while the slide has
            // a background of its own.
            if (which == Presentation::FillColor::Back)
                return handOut(makeComObject<ColorModel>(
                                   place, [] { return std::optional<QRgb>(); },
                                   [place](QRgb) {
                                       return !place.presentation->followsMasterBackground(place.index());
                                   }),
                    color);
            return handOut(
                makeComObject<ColorModel>(
                    place, [place] { return place.presentation->backgroundColor(place.index()); },
                    [place](QRgb rgb) { return place.presentation->setBackgroundColor(place.index(), rgb); }),
                color);
        });
    }
};

// Stands for the background as a shape range; the FillModel it hands out gets the same place,
// whose shapeId of 0 marks it as a background.
class BackgroundModel final : public PlaceObject<IPowerShapeRange> {
public:
    using PlaceObject::PlaceObject;
    HRESULT get_Fill(IPowerFillFormat** fill) override
    {
        if (!fill)
            return E_POINTER;
        *fill = nullptr;
        return member(fPlace.plan(), "ShapeRange.Fill",
            [&] { return fPlace.index() == 0 ? E_FAIL : handOut(makeComObject<FillModel>(fPlace), fill); });
    }
};

// Paragraphs first.. of a shape's text: count of them, or all to the end when count is 0.
struct TextSpan {
    SlidePlace place;
    // Counted from 1, like the paragraph numbers the Presentation takes.
    int first = 1;
    int count = 0;

    // Gives 0 when the slide is gone, which makes last() smaller than first and so turns the span
    // into an empty one.
    int paragraphs() const
    {
        const int index = place.index();
        return index == 0 ? 0 : place.presentation->paragraphCount(index, place.shapeId);
    }
    // The last paragraph, inclusive, cut to what the text has now: first 3 and count 4 would end
    // at 6, but in a text of five paragraphs the answer is 5. With count 0 the span grows and
    // shrinks with the text.
    int last() const { return count == 0 ? paragraphs() : std::min(first + count - 1, paragraphs()); }
    // Applies the format; false when the shape or its paragraphs are gone.
    bool format(const Presentation::TextFormat& format) const
    {
        const int index = place.index();
        // Applies to the paragraphs from first to last(), both worked out now. changed() is called
        // after success only, so setters built on this need not call it.
        if (index == 0 || !place.presentation->formatText(index, place.shapeId, first, last(), format))
            return false;
        place.application.changed();
        return true;
    }
    // The formatting of the first paragraph, nullopt when there is none.
    std::optional<Presentation::TextFormat> formatted() const
    {
        // Tests first against the present number of paragraphs, as the text may have become
        // shorter since the span was made.
        if (place.index() == 0 || first > paragraphs())
            return std::nullopt;
        return place.presentation->textFormat(place.index(), place.shapeId, first);
    }
};

// What every object of some paragraphs of a shape's text holds: the paragraphs.
template <class Interface> class SpanObject : public com::ComObject<Interface> {
public:
    explicit SpanObject(const TextSpan& span)
        : fSpan(span)
    {
    }

protected:
    TextSpan fSpan;
};

// The common body of getters that step from a span to an object of the same paragraphs: clears the
// out pointer, checks that the shape still exists and builds Object from the span.
template <class Object> HRESULT handOutFor(const TextSpan& span, const char* name, auto** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return member(span.place.plan(), name,
        [&] { return span.place.shapeThere() ? handOut(makeComObject<Object>(span), out) : E_FAIL; });
}

class FontModel final : public SpanObject<IPowerFont> {
public:
    using SpanObject::SpanObject;
    HRESULT get_Size(float* points) override
    {
        if (!points)
            return E_POINTER;
        *points = 0;
        return member(fSpan.place.plan(), "Font.Size", [&] {
            const auto format = fSpan.formatted();
            // Reads the first paragraph alone, even if others in the span differ. A size that the
            // format leaves unset gives E_FAIL, with *points already 0.
            return format && format->size ? (*points = float(*format->size), S_OK) : E_FAIL;
        });
    }
    HRESULT put_Size(float points) override
    {
        return member(fSpan.place.plan(), "Font.Size", [&] {
            // Written as a negated range so that NaN is refused too: its comparisons are false,
            // and the usual "points < 1 || points > 4000" would let it through.
            if (!(points >= 1 && points <= 4000))
                return E_INVALIDARG;
            // Names one field and leaves the rest of the TextFormat at its defaults; the other
            // setters of fonts, bullets and indents do the same.
            return fSpan.format({ .size = double(points) }) ? S_OK : E_FAIL;
        });
    }
    HRESULT get_Name(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        return member(fSpan.place.plan(), "Font.Name", [&] {
            const auto format = fSpan.formatted();
            return format && format->fontName ? (*name = bstrOf(*format->fontName), S_OK) : E_FAIL;
        });
    }
    HRESULT put_Name(BSTR name) override
    {
        return member(fSpan.place.plan(), "Font.Name", [&] {
            const QString font = qstringOf(name);
            // Refuses an empty name before it reaches the text.
            if (font.isEmpty())
                return E_INVALIDARG;
            return fSpan.format({ .fontName = font }) ? S_OK : E_FAIL;
        });
    }
    HRESULT get_Color(IPowerColorFormat** color) override
    {
        if (!color)
            return E_POINTER;
        *color = nullptr;
        return member(fSpan.place.plan(), "Font.Color", [&] {
            if (!fSpan.place.shapeThere())
                return E_FAIL;
            // Copied for the same reason as in FillModel::colorOf: the colour may outlive this
            // font. Reading takes the first paragraph's colour, writing colours the whole span.
            const TextSpan span = fSpan;
            return handOut(makeComObject<ColorModel>(
                               span.place,
                               [span] {
                                   const auto format = span.formatted();
                                   return format ? format->color : std::nullopt;
                               },
                               [span](QRgb rgb) { return span.format({ .color = rgb }); }),
                color);
        });
    }
};

// Reads the first paragraph's bullet and writes to the whole span, like FontModel.
class BulletModel final : public SpanObject<IPowerBulletFormat> {
public:
    using SpanObject::SpanObject;
    HRESULT get_Visible(LONG* visible) override
    {
        if (!visible)
            return E_POINTER;
        *visible = msoFalse;
        return member(fSpan.place.plan(), "BulletFormat.Visible", [&] {
            const auto format = fSpan.formatted();
            // A missing paragraph is an error, but a paragraph that does not say whether it has a
            // bullet counts as having none, unlike an unset font size, which fails.
            if (!format)
                return E_FAIL;
            *visible = format->bullet.value_or(false) ? msoTrue : msoFalse;
            return S_OK;
        });
    }
    HRESULT put_Visible(LONG visible) override
    {
        return member(fSpan.place.plan(), "BulletFormat.Visible", [&] {
            // msoTrue is -1, so a caller passing 1 is refused and not taken for true.
            if (visible != msoTrue && visible != msoFalse)
                return E_INVALIDARG;
            return fSpan.format({ .bullet = visible == msoTrue }) ? S_OK : E_FAIL;
        });
    }
};

class ParagraphFormatModel final : public SpanObject<IPowerParagraphFormat> {
public:
    using SpanObject::SpanObject;
    HRESULT get_Bullet(IPowerBulletFormat** bullet) override
    {
        return handOutFor<BulletModel>(fSpan, "ParagraphFormat.Bullet", bullet);
    }
};

// A run of whole paragraphs. The text frame hands out one covering the full text; Paragraphs and
// InsertAfter derive narrower ones from it.
class TextRangeModel final : public SpanObject<IPowerTextRange> {
public:
    using SpanObject::SpanObject;
    HRESULT get_Text(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        return member(fSpan.place.plan(), "TextRange.Text", [&] {
            if (!fSpan.place.shapeThere())
                return E_FAIL;
            // The shape's text has its paragraphs separated by carriage returns, so after the
            // split paragraph n is element n - 1.
            const QStringList paragraphs
                = fSpan.place.presentation->shapeText(fSpan.place.index(), fSpan.place.shapeId)
                      .split(QLatin1Char('\r'));
            const int last = fSpan.last();
            // With "a", "b" and "c", first 2 and last 3 give mid(1, 2), joined again as "b\rc". A
            // span whose paragraphs have gone while the shape remains reads as an empty string
            // with S_OK.
            return *text = bstrOf(last < fSpan.first
                           ? QString()
                           : paragraphs.mid(fSpan.first - 1, last - fSpan.first + 1).join(QLatin1Char('\r'))),
                   S_OK;
        });
    }
    HRESULT InsertAfter(BSTR text, IPowerTextRange** inserted) override
    {
        // inserted is optional: the text goes in even if the caller does not want the new range.
        if (inserted)
            *inserted = nullptr;
        return member(fSpan.place.plan(), "TextRange.InsertAfter", [&] {
            const int index = fSpan.place.index();
            if (index == 0)
                return E_FAIL;
            // Must be taken before insertText, since the size of the new range is worked out from
            // the growth in paragraphs.
            const int before = fSpan.paragraphs();
            // 0 asks for the end of the text, which suits an open span; a span with a fixed count
            // inserts after its last paragraph.
            const int at = fSpan.count == 0 ? 0 : fSpan.last();
            if (!fSpan.place.presentation->insertText(index, fSpan.place.shapeId, at, qstringOf(text)))
                return E_FAIL;
            fSpan.place.application.changed();
            if (!inserted)
                return S_OK;
            TextSpan went = fSpan;
            // The new range starts at the paragraph the text was added to, so that one is counted
            // along with the new ones. Adding "x\ry" to three paragraphs leaves four: first is 3
            // and count 4 - 3 + 1 = 2.
            went.first = std::max(at == 0 ? before : at, 1);
            // An empty text has no paragraph to join, hence the correction by 1. Adding "x" there
            // gives first = max(0, 1) = 1 and count = 1 - 0 + 1 - 1 = 1.
            went.count = fSpan.paragraphs() - before + 1 - (before == 0 ? 1 : 0);
            return handOut(makeComObject<TextRangeModel>(went), inserted);
        });
    }
    HRESULT get_Font(IPowerFont** font) override
    {
        return handOutFor<FontModel>(fSpan, "TextRange.Font", font);
    }
    HRESULT get_ParagraphFormat(IPowerParagraphFormat** format) override
    {
        return handOutFor<ParagraphFormatModel>(fSpan, "TextRange.ParagraphFormat", format);
    }
    HRESULT get_IndentLevel(LONG* level) override
    {
        if (!level)
            return E_POINTER;
        *level = 0;
        return member(fSpan.place.plan(), "TextRange.IndentLevel", [&] {
            const auto format = fSpan.formatted();
            // A paragraph that sets no level reads as level 1, the outermost; E_FAIL is left for a
            // span without paragraphs.
            return format ? (*level = format->indentLevel.value_or(1), S_OK) : E_FAIL;
        });
    }
    HRESULT put_IndentLevel(LONG level) override
    {
        return member(fSpan.place.plan(), "TextRange.IndentLevel", [&] {
            // Levels run from 1 to 9, the same range RulerLevelsModel::Item accepts.
            if (level < 1 || level > 9)
                return E_INVALIDARG;
            return fSpan.format({ .indentLevel = int(level) }) ? S_OK : E_FAIL;
        });
    }
    HRESULT Paragraphs(LONG start, LONG length, IPowerTextRange** paragraphs) override
    {
        if (!paragraphs)
            return E_POINTER;
        *paragraphs = nullptr;
        return member(fSpan.place.plan(), "TextRange.Paragraphs", [&] {
            if (!fSpan.place.shapeThere())
                return E_FAIL;
            TextSpan picked = fSpan;
            // start is relative to this range and not to the shape: in a range beginning at
            // paragraph 3, start 2 means paragraph 4.
            picked.first = fSpan.first + int(start) - 1;
            picked.count = int(length);
            // A length below 1 must not get through, because a count of 0 in a TextSpan would mean
            // everything to the end. A start past the last paragraph is refused, so an empty text
            // has no valid start.
            if (start < 1 || length < 1 || picked.first > fSpan.last())
                return E_INVALIDARG;
            // A length that is too long is cut, not refused: starting at 4 in a range ending at 5,
            // a length of 10 becomes 5 - 4 + 1 = 2.
            picked.count = std::min(picked.count, fSpan.last() - picked.first + 1);
            return handOut(makeComObject<TextRangeModel>(picked), paragraphs);
        });
    }
};

// The two margins of one indent level of a shape's text. The four members differ just in the
// margin they name, which they pass to read and write as a pointer to member.
class RulerLevelModel final : public com::ComObject<IPowerRulerLevel> {
public:
    RulerLevelModel(const SlidePlace& place, int level)
        : fPlace(place)
        , fLevel(level)
    {
    }
    HRESULT get_FirstMargin(float* points) override
    {
        return read(points, "RulerLevel.FirstMargin", &Presentation::RulerLevel::firstMargin);
    }
    HRESULT put_FirstMargin(float points) override
    {
        return write(points, "RulerLevel.FirstMargin", &Presentation::RulerLevel::firstMargin);
    }
    HRESULT get_LeftMargin(float* points) override
    {
        return read(points, "RulerLevel.LeftMargin", &Presentation::RulerLevel::leftMargin);
    }
    HRESULT put_LeftMargin(float points) override
    {
        return write(points, "RulerLevel.LeftMargin", &Presentation::RulerLevel::leftMargin);
    }

private:
    // A level the text does not set itself reads as E_FAIL; setting one of its margins sets the
    // other to 0.
    HRESULT read(float* points, const char* name, std::int64_t Presentation::RulerLevel::*margin)
    {
        if (!points)
            return E_POINTER;
        *points = 0;
        return member(fPlace.plan(), name, [&] {
            if (!fPlace.shapeThere())
                return E_FAIL;
            const auto level = fPlace.presentation->rulerLevel(fPlace.index(), fPlace.shapeId, fLevel);
            // Margins are stored in whole EMU, 12700 to the point, and handed out in points:
            // 457200 reads as 36. The division is done in double and narrowed to float at the end.
            return level ? (*points = float(double((*level).*margin) / double(kEmuPerPoint)), S_OK) : E_FAIL;
        });
    }
    HRESULT write(float points, const char* name, std::int64_t Presentation::RulerLevel::*margin)
    {
        return member(fPlace.plan(), name, [&] {
            if (!fPlace.shapeThere())
                return E_FAIL;
            const int index = fPlace.index();
            // Starts from the level as it stands, so setting one margin keeps the other. The empty
            // RulerLevel is used when the text has none of its own yet.
            Presentation::RulerLevel level = fPlace.presentation->rulerLevel(index, fPlace.shapeId, fLevel)
                                                 .value_or(Presentation::RulerLevel {});
            // Rounds to the nearest EMU. Plain conversion would cut the fraction off, and a margin
            // could lose a unit when it is read and written back.
            level.*margin = std::llround(double(points) * double(kEmuPerPoint));
            if (!fPlace.presentation->setRulerLevel(index, fPlace.shapeId, fLevel, level))
                return E_FAIL;
            fPlace.application.changed();
            return S_OK;
        });
    }

    SlidePlace fPlace;
    // From 1 to 9, checked by RulerLevelsModel::Item before this object is made.
    int fLevel;
};

class RulerLevelsModel final : public PlaceObject<IPowerRulerLevels> {
public:
    using PlaceObject::PlaceObject;
    HRESULT Item(LONG level, IPowerRulerLevel** item) override
    {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        return member(fPlace.plan(), "RulerLevels.Item", [&] {
            if (level < 1 || level > 9)
                return E_INVALIDARG;
            return fPlace.shapeThere() ? handOut(makeComObject<RulerLevelModel>(fPlace, int(level)), item)
                                       : E_FAIL;
        });
    }
};

class RulerModel final : public PlaceObject<IPowerRuler> {
public:
    using PlaceObject::PlaceObject;
    HRESULT get_Levels(IPowerRulerLevels** levels) override
    {
        if (!levels)
            return E_POINTER;
        *levels = nullptr;
        return member(fPlace.plan(), "Ruler.Levels", [&] {
            return fPlace.shapeThere() ? handOut(makeComObject<RulerLevelsModel>(fPlace), levels) : E_FAIL;
        });
    }
};

class PowerTextFrameModel final : public PlaceObject<IPowerTextFrame> {
public:
    using PlaceObject::PlaceObject;
    HRESULT get_TextRange(IPowerTextRange** range) override
    {
        // A TextSpan with just the place keeps first 1 and count 0, the full text however many
        // paragraphs it has later.
        return handOutFor<TextRangeModel>(TextSpan { fPlace }, "TextFrame.TextRange", range);
    }
    HRESULT get_Ruler(IPowerRuler** ruler) override
    {
        if (!ruler)
            return E_POINTER;
        *ruler = nullptr;
        return member(fPlace.plan(), "TextFrame.Ruler",
            [&] { return fPlace.shapeThere() ? handOut(makeComObject<RulerModel>(fPlace), ruler) : E_FAIL; });
    }
};

} // namespace

// The out pointer is neither checked nor cleared here, nor in the two functions below, and a
// failure returns without touching it. It therefore has to be valid and already set to null when
// these are called.
HRESULT slideBackgroundOf(WordApplication& application, const PresentationPtr& presentation, int slideId,
    IPowerShapeRange** background)
{
    // Leaving shapeId out keeps it 0, which is what makes the objects below treat the place as a
    // background.
    const SlidePlace place { application, presentation, slideId };
    return place.index() == 0 ? E_FAIL : handOut(makeComObject<BackgroundModel>(place), background);
}

HRESULT shapeFillOf(WordApplication& application, const PresentationPtr& presentation, int slideId,
    int shapeId, IPowerFillFormat** fill)
{
    const SlidePlace place { application, presentation, slideId, shapeId };
    return place.shapeThere() ? handOut(makeComObject<FillModel>(place), fill) : E_FAIL;
}

HRESULT shapeTextFrameOf(WordApplication& application, const PresentationPtr& presentation, int slideId,
    int shapeId, IPowerTextFrame** frame)
{
    const SlidePlace place { application, presentation, slideId, shapeId };
    if (!place.shapeThere())
        return E_FAIL;
    // Existence is not enough: just these three kinds of shape are given a text frame, so other
    // kinds end at the E_FAIL below although shapeFillOf would serve them.
    for (const SlideShape& shape : presentation->shapes(place.index()))
        if (shape.id == shapeId
            && (shape.type == SlideShapeType::AutoShape || shape.type == SlideShapeType::Placeholder
                || shape.type == SlideShapeType::TextBox))
            return handOut(makeComObject<PowerTextFrameModel>(place), frame);
    return E_FAIL;
}

} // namespace platform::office
