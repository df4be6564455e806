// The presentation program's objects over a Presentation: each object names its slide by SlideID
// and its shape by the shape's id, and looks them up again on every call, so an object held by an
// add-in never points into a slide or shape that moved or went (it answers E_FAIL then).
#include "platform/office/om/ModelMembers.h"
#include "platform/office/om/SlideDesignModels.h"
#include "platform/office/om/WordApplication.h"
#include "platform/office/pptx/Presentation.h"

#include <cmath>

namespace platform::office {

namespace {

using com::ComPtr;
using com::makeComObject;

using PresentationPtr = std::shared_ptr<Presentation>;

// Converts points to whole EMU, working in double and rounding to the nearest, halves away from
// zero. At the standard 12700 EMU to a point, 1.5 points becomes 19050.
std::int64_t emuOf(float points)
{
    return std::llround(double(points) * double(kEmuPerPoint));
}

// The way back from EMU for the getters. The division is done in double and narrowed to float at
// the end, so a position that is not a round number of points may come back slightly rounded.
float pointsOf(std::int64_t emu)
{
    return float(double(emu) / double(kEmuPerPoint));
}

// The shapes of a slide stand in views by the panes: the slide list, the slide, the notes.
constexpr LONG kPaneViews[] = { ppViewThumbnails, ppViewSlide, ppViewNotesPage };

// What every object of a presentation's window holds: the application that raises the events and
// the presentation it shows.
template <class Interface> class PresentationObject : public com::ComObject<Interface> {
public:
    PresentationObject(WordApplication& application, PresentationPtr presentation)
        : fApplication(application)
        , fPresentation(std::move(presentation))
    {
    }

protected:
    // Held by plain reference, which keeps nothing alive: the application has to outlive every
    // object made for it.
    WordApplication& fApplication;
    // Shared ownership, so an object still held after the application has let go of its
    // presentation goes on reading a live Presentation.
    PresentationPtr fPresentation;
};

// Carries a copy of the link text taken when the object was made. Unlike the slide and shape
// objects it looks nothing up again, so it keeps giving the same name after the shape is moved or
// deleted.
class LinkFormatModel final : public com::ComObject<IPowerLinkFormat> {
public:
    LinkFormatModel(WordApplication& application, QString link)
        : fApplication(application)
        , fLink(std::move(link))
    {
    }
    HRESULT get_SourceFullName(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        // The comma makes this one expression: the name is assigned first, then S_OK becomes the
        // lambda's result. The other one-line getters below use the same form.
        return member(
            fApplication.plan(), "LinkFormat.SourceFullName", [&] { return *name = bstrOf(fLink), S_OK; });
    }

private:
    WordApplication& fApplication;
    QString fLink;
};

// One shape, named by a slide id and a shape id. Plain getters go through read() and position
// setters through move(), and both call find() first, so the lookup and its failure are handled in
// one place.
class PowerShapeModel final : public com::ComObject<IPowerShape> {
public:
    PowerShapeModel(WordApplication& application, PresentationPtr presentation, int slideId, int shapeId)
        : fApplication(application)
        , fPresentation(std::move(presentation))
        , fSlideId(slideId)
        , fShapeId(shapeId)
    {
    }

    HRESULT get_Type(LONG* type) override
    {
        return read(type, "Shape.Type", [](const SlideShape& shape) { return LONG(shape.type); });
    }
    HRESULT get_Name(BSTR* name) override
    {
        return read(name, "Shape.Name", [](const SlideShape& shape) { return bstrOf(shape.name); });
    }
    HRESULT get_LinkFormat(IPowerLinkFormat** link) override
    {
        if (!link)
            return E_POINTER;
        *link = nullptr;
        // A shape without a link answers E_FAIL just as a missing shape does, and the out pointer
        // stays null in both cases.
        return member(fApplication.plan(), "Shape.LinkFormat", [&] {
            const auto shape = find();
            if (!shape || shape->link.isEmpty())
                return E_FAIL;
            return handOut(makeComObject<LinkFormatModel>(fApplication, shape->link), link);
        });
    }
    HRESULT get_Left(float* left) override
    {
        return read(left, "Shape.Left", [](const SlideShape& shape) { return pointsOf(shape.left); });
    }
    HRESULT put_Left(float left) override
    {
        // Only the left edge is replaced. The top is handed on in the EMU just read, not by way of
        // points, so setting one coordinate never shifts the other by rounding. The getter and the
        // setter give member() the same name.
        return move("Shape.Left", [&](const SlideShape& shape) { return std::pair(emuOf(left), shape.top); });
    }
    HRESULT get_Top(float* top) override
    {
        return read(top, "Shape.Top", [](const SlideShape& shape) { return pointsOf(shape.top); });
    }
    HRESULT put_Top(float top) override
    {
        return move("Shape.Top", [&](const SlideShape& shape) { return std::pair(shape.left, emuOf(top)); });
    }
    HRESULT get_Text(BSTR* text) override
    {
        // The text is not taken from the SlideShape but asked of the presentation by slide index
        // and shape id. The index cannot be 0 here, because read() calls this only after find()
        // has found the slide and the shape.
        return read(text, "Shape.Text", [&](const SlideShape&) {
            const int index = fPresentation->slideIndex(fSlideId);
            return bstrOf(fPresentation->shapeText(index, fShapeId));
        });
    }
    HRESULT Delete() override
    {
        return member(fApplication.plan(), "Shape.Delete", [&] {
            // The slide id is turned into its present index at the moment of deletion, since
            // slides may have been added since the object was made. After a successful delete this
            // object remains valid to call, but find() no longer finds its shape.
            const int index = fPresentation->slideIndex(fSlideId);
            if (index == 0 || !fPresentation->deleteShape(index, fShapeId))
                return E_FAIL;
            // Reached only when the shape was really removed; a failed delete reports no change.
            fApplication.changed();
            return S_OK;
        });
    }
    HRESULT get_Fill(IPowerFillFormat** fill) override
    {
        if (!fill)
            return E_POINTER;
        *fill = nullptr;
        // The ids are passed on instead of a shape found here, so the fill object can do its own
        // lookup. The text frame below is made in the same way.
        return member(fApplication.plan(), "Shape.Fill",
            [&] { return shapeFillOf(fApplication, fPresentation, fSlideId, fShapeId, fill); });
    }
    HRESULT get_TextFrame(IPowerTextFrame** frame) override
    {
        if (!frame)
            return E_POINTER;
        *frame = nullptr;
        return member(fApplication.plan(), "Shape.TextFrame",
            [&] { return shapeTextFrameOf(fApplication, fPresentation, fSlideId, fShapeId, frame); });
    }

private:
    // Turns the two ids into the shape as it is now, or nothing if either is gone. The result is a
    // copy: changing it would not change the slide, which is why edits go through the
    // presentation's own methods.
    std::optional<SlideShape> find() const
    {
        const int index = fPresentation->slideIndex(fSlideId);
        // slideIndex() gives 0 for an id it does not know; real slide indexes start at 1. The
        // whole file relies on this.
        if (index == 0)
            return std::nullopt;
        for (const SlideShape& shape : fPresentation->shapes(index))
            if (shape.id == fShapeId)
                return shape;
        return std::nullopt;
    }
    // Shared body of the simple getters. The out value is first set to T's empty value (0 or a
    // null BSTR), so a caller that ignores the result still reads something defined, and it is
    // overwritten only once the shape has been found.
    template <class T, class Get> HRESULT read(T* out, const char* name, Get&& get)
    {
        if (!out)
            return E_POINTER;
        *out = T {};
        return member(fApplication.plan(), name, [&] {
            const auto shape = find();
            if (!shape)
                return E_FAIL;
            *out = get(*shape);
            return S_OK;
        });
    }
    // Shared body of the position setters. The place callback gets the current shape and returns
    // the full new left and top in EMU, because moveShape() takes both. With Left set to 10 on a
    // shape whose top is 254000, it returns 127000 and 254000.
    template <class Place> HRESULT move(const char* name, Place&& place)
    {
        return member(fApplication.plan(), name, [&] {
            const auto shape = find();
            if (!shape)
                return E_FAIL;
            const auto [left, top] = place(*shape);
            if (!fPresentation->moveShape(fPresentation->slideIndex(fSlideId), fShapeId, left, top))
                return E_FAIL;
            fApplication.changed();
            return S_OK;
        });
    }

    WordApplication& fApplication;
    PresentationPtr fPresentation;
    int fSlideId, fShapeId;
};

// The shapes of one slide, read afresh on each call, so Count and the numbering used by Item
// follow additions and deletions made between calls.
class ShapesModel final : public com::ComObject<IPowerShapes> {
public:
    ShapesModel(WordApplication& application, PresentationPtr presentation, int slideId)
        : fApplication(application)
        , fPresentation(std::move(presentation))
        , fSlideId(slideId)
    {
    }
    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return member(fApplication.plan(), "Shapes.Count", [&] {
            const int index = fPresentation->slideIndex(fSlideId);
            return index == 0 ? E_FAIL : (*count = LONG(fPresentation->shapes(index).size()), S_OK);
        });
    }
    HRESULT Item(LONG index, IPowerShape** shape) override
    {
        if (!shape)
            return E_POINTER;
        *shape = nullptr;
        return member(fApplication.plan(), "Shapes.Item", [&] {
            const int slide = fPresentation->slideIndex(fSlideId);
            if (slide == 0)
                return E_FAIL;
            // Taken once into a local, so the range check and the element picked below refer to
            // the same list.
            const std::vector<SlideShape> shapes = fPresentation->shapes(slide);
            // Indexes count from 1. The test for less than 1 comes first, so a negative index is
            // never cast to size_t, where it would turn into a huge number.
            if (index < 1 || size_t(index) > shapes.size())
                return E_INVALIDARG;
            // The position is used only to find the id, and the object keeps the id. With shapes 4
            // and 9 on the slide, Item(2) gives shape 9 and still means shape 9 after shape 4 is
            // deleted, when it has become Item(1).
            return handOut(makeComObject<PowerShapeModel>(
                               fApplication, fPresentation, fSlideId, shapes[size_t(index - 1)].id),
                shape);
        });
    }
    HRESULT AddMediaObject(
        BSTR fileName, float left, float top, float width, float height, IPowerShape** shape) override
    {
        // The out pointer is optional here, unlike in the getters: a caller that does not want the
        // new shape may pass null, and the shape is added all the same.
        if (shape)
            *shape = nullptr;
        return member(fApplication.plan(), "Shapes.AddMediaObject", [&] {
            const int slide = fPresentation->slideIndex(fSlideId);
            const QString file = qstringOf(fileName);
            // A slide that is gone is reported before an empty file name, so with both wrong the
            // answer is E_FAIL. Neither case reaches the presentation.
            if (slide == 0)
                return E_FAIL;
            if (file.isEmpty())
                return E_INVALIDARG;
            const int id = fPresentation->addMediaObject(
                slide, file, emuOf(left), emuOf(top), emuOf(width), emuOf(height));
            // Called before the shape object is made, so the change is reported whether or not the
            // caller asked for the object.
            fApplication.changed();
            return shape
                ? handOut(makeComObject<PowerShapeModel>(fApplication, fPresentation, fSlideId, id), shape)
                : S_OK;
        });
    }
    HRESULT get_HasTitle(VARIANT_BOOL* hasTitle) override
    {
        if (!hasTitle)
            return E_POINTER;
        *hasTitle = VARIANT_FALSE;
        // A slide without a title is a normal answer here, S_OK with VARIANT_FALSE, while
        // get_Title fails for the same slide. A caller can ask this first to avoid that failure.
        return member(fApplication.plan(), "Shapes.HasTitle", [&] {
            const int slide = fPresentation->slideIndex(fSlideId);
            if (slide == 0)
                return E_FAIL;
            *hasTitle = fPresentation->hasTitle(slide) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT get_Title(IPowerShape** title) override
    {
        if (!title)
            return E_POINTER;
        *title = nullptr;
        return member(fApplication.plan(), "Shapes.Title", [&] {
            const int slide = fPresentation->slideIndex(fSlideId);
            // An id of 0 stands for no title, and a missing slide is folded into the same value,
            // so the one test below covers both.
            const int id = slide == 0 ? 0 : fPresentation->titleShape(slide);
            if (id == 0)
                return E_FAIL;
            return handOut(makeComObject<PowerShapeModel>(fApplication, fPresentation, fSlideId, id), title);
        });
    }

private:
    WordApplication& fApplication;
    PresentationPtr fPresentation;
    int fSlideId;
};

// One slide, kept by its id, so it goes on meaning the same slide when others are inserted before
// it. The id is turned into an index inside each call and the index is not stored.
class SlideModel final : public com::ComObject<IPowerSlide> {
public:
    SlideModel(WordApplication& application, PresentationPtr presentation, int slideId)
        : fApplication(application)
        , fPresentation(std::move(presentation))
        , fSlideId(slideId)
    {
    }
    HRESULT get_SlideID(LONG* id) override
    {
        if (!id)
            return E_POINTER;
        *id = 0;
        // The stored id is given only while the presentation still knows it. ViewModel::put_Slide
        // relies on that failure to refuse a slide that has gone.
        return member(fApplication.plan(), "Slide.SlideID",
            [&] { return fPresentation->slideIndex(fSlideId) == 0 ? E_FAIL : (*id = fSlideId, S_OK); });
    }
    HRESULT get_SlideIndex(LONG* index) override
    {
        if (!index)
            return E_POINTER;
        *index = 0;
        return member(fApplication.plan(), "Slide.SlideIndex", [&] {
            *index = fPresentation->slideIndex(fSlideId);
            // A slide that has gone leaves 0 in the out value, which is no valid position, along
            // with E_FAIL.
            return *index == 0 ? E_FAIL : S_OK;
        });
    }
    HRESULT get_Shapes(IPowerShapes** shapes) override
    {
        if (!shapes)
            return E_POINTER;
        *shapes = nullptr;
        return member(fApplication.plan(), "Slide.Shapes", [&] {
            // ShapesModel does not check the slide when it is made, so this check makes the
            // failure show here and not at the first use of the collection.
            if (fPresentation->slideIndex(fSlideId) == 0)
                return E_FAIL;
            return handOut(makeComObject<ShapesModel>(fApplication, fPresentation, fSlideId), shapes);
        });
    }
    HRESULT get_FollowMasterBackground(LONG* follow) override
    {
        if (!follow)
            return E_POINTER;
        *follow = msoFalse;
        return member(fApplication.plan(), "Slide.FollowMasterBackground", [&] {
            const int index = fPresentation->slideIndex(fSlideId);
            if (index == 0)
                return E_FAIL;
            *follow = fPresentation->followsMasterBackground(index) ? msoTrue : msoFalse;
            return S_OK;
        });
    }
    HRESULT put_FollowMasterBackground(LONG follow) override
    {
        return member(fApplication.plan(), "Slide.FollowMasterBackground", [&] {
            const int index = fPresentation->slideIndex(fSlideId);
            // Only the two exact values are accepted, so a caller passing 1 for true is refused,
            // msoTrue being -1. The value is tested before the slide, so a bad value gives
            // E_INVALIDARG even when the slide is gone.
            if (follow != msoTrue && follow != msoFalse)
                return E_INVALIDARG;
            if (index == 0)
                return E_FAIL;
            fPresentation->setFollowMasterBackground(index, follow == msoTrue);
            fApplication.changed();
            return S_OK;
        });
    }
    HRESULT get_Background(IPowerShapeRange** background) override
    {
        if (!background)
            return E_POINTER;
        *background = nullptr;
        return member(fApplication.plan(), "Slide.Background",
            [&] { return slideBackgroundOf(fApplication, fPresentation, fSlideId, background); });
    }

private:
    WordApplication& fApplication;
    PresentationPtr fPresentation;
    int fSlideId;
};

// Makes the slide object for a position counted from 1, storing the id found there. Callers may
// pass 0 for no such slide: the range check turns it into E_INVALIDARG, which FindBySlideID and
// the view's Slide getter depend on.
HRESULT slideOf(
    WordApplication& application, const PresentationPtr& presentation, int index, IPowerSlide** slide)
{
    if (index < 1 || index > presentation->slideCount())
        return E_INVALIDARG;
    return handOut(makeComObject<SlideModel>(application, presentation, presentation->slideId(index)), slide);
}

class SlidesModel final : public PresentationObject<IPowerSlides> {
public:
    using PresentationObject::PresentationObject;
    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        return member(
            fApplication.plan(), "Slides.Count", [&] { return *count = fPresentation->slideCount(), S_OK; });
    }
    HRESULT Item(LONG index, IPowerSlide** slide) override
    {
        if (!slide)
            return E_POINTER;
        *slide = nullptr;
        return member(fApplication.plan(), "Slides.Item",
            [&] { return slideOf(fApplication, fPresentation, int(index), slide); });
    }
    HRESULT FindBySlideID(LONG id, IPowerSlide** slide) override
    {
        if (!slide)
            return E_POINTER;
        *slide = nullptr;
        // An unknown id becomes index 0 and so is answered with E_INVALIDARG by slideOf(). A known
        // id goes to an index and back to the same id.
        return member(fApplication.plan(), "Slides.FindBySlideID",
            [&] { return slideOf(fApplication, fPresentation, fPresentation->slideIndex(int(id)), slide); });
    }
    HRESULT Add(LONG index, LONG layout, IPowerSlide** slide) override
    {
        if (slide)
            *slide = nullptr;
        return member(fApplication.plan(), "Slides.Add", [&] {
            // The new slide may go at any existing position or just past the end: with three
            // slides, 1 to 4 are accepted. Text is the only layout taken.
            if (layout != ppLayoutText || index < 1 || index > fPresentation->slideCount() + 1)
                return E_INVALIDARG;
            try {
                // A DocxError leaves here as E_FAIL, before changed() is called and before a slide
                // object is made.
                fPresentation->addSlide(int(index));
            } catch (const DocxError&) {
                return E_FAIL;
            }
            fApplication.changed();
            // The new slide now stands at the requested index, so looking that position up gives
            // the slide just added. A null out pointer is allowed and skips this.
            return slide ? slideOf(fApplication, fPresentation, int(index), slide) : S_OK;
        });
    }
};

// A range of the slides selected when it was made (empty when none was).
class SlideRangeModel final : public com::ComObject<IPowerSlideRange> {
public:
    SlideRangeModel(WordApplication& application, PresentationPtr presentation, std::vector<int> slideIds)
        : fApplication(application)
        , fPresentation(std::move(presentation))
        , fSlideIds(std::move(slideIds))
    {
    }
    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        // Counts the ids stored when the range was made, so the number does not follow later
        // selections or deletions.
        return member(
            fApplication.plan(), "SlideRange.Count", [&] { return *count = LONG(fSlideIds.size()), S_OK; });
    }
    HRESULT Item(LONG index, IPowerSlide** slide) override
    {
        if (!slide)
            return E_POINTER;
        *slide = nullptr;
        return member(fApplication.plan(), "SlideRange.Item", [&] {
            if (index < 1 || size_t(index) > fSlideIds.size())
                return E_INVALIDARG;
            // The slide is not checked for here. If it was deleted after the range was made, the
            // caller still gets an object, and that object's own calls fail.
            return handOut(
                makeComObject<SlideModel>(fApplication, fPresentation, fSlideIds[size_t(index - 1)]), slide);
        });
    }
    HRESULT get_SlideID(LONG* id) override
    {
        if (!id)
            return E_POINTER;
        *id = 0;
        // Answers for the first slide of the range. An empty range has none, so it fails and
        // leaves 0.
        return member(fApplication.plan(), "SlideRange.SlideID",
            [&] { return fSlideIds.empty() ? E_FAIL : (*id = fSlideIds.front(), S_OK); });
    }

private:
    WordApplication& fApplication;
    PresentationPtr fPresentation;
    std::vector<int> fSlideIds;
};

// Builds the range from the selection as it stands now. The presentation keeps a single selected
// index, so the range holds one id or, when that index is not above 0, none.
ComPtr<SlideRangeModel> selectedSlides(WordApplication& application, const PresentationPtr& presentation)
{
    std::vector<int> ids;
    if (presentation->selectedSlide() > 0)
        ids.push_back(presentation->slideId(presentation->selectedSlide()));
    return makeComObject<SlideRangeModel>(application, presentation, std::move(ids));
}

class PresentationModel final : public PresentationObject<IPowerPresentation> {
public:
    using PresentationObject::PresentationObject;
    HRESULT get_FullName(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        return member(fApplication.plan(), "Presentation.FullName",
            [&] { return *name = bstrOf(fPresentation->fullName()), S_OK; });
    }
    HRESULT get_Saved(VARIANT_BOOL* saved) override
    {
        if (!saved)
            return E_POINTER;
        return member(fApplication.plan(), "Presentation.Saved",
            [&] { return *saved = fPresentation->saved() ? VARIANT_TRUE : VARIANT_FALSE, S_OK; });
    }
    HRESULT Save() override
    {
        return member(fApplication.plan(), "Presentation.Save", [&] {
            try {
                // False from saveAsAnswered() becomes E_ABORT, which sets it apart from a save
                // that failed. Nothing is reported as changed or saved in that case.
                if (!saveAsAnswered(*fPresentation, fApplication.askAboutChange))
                    return E_ABORT;
            } catch (const ChangedElsewhereError&) {
                // This error has a result of its own, so an add-in can tell a file changed
                // elsewhere from other save errors, which all become E_FAIL.
                return kChangedElsewhere;
            } catch (const DocxError&) {
                return E_FAIL;
            }
            // Both notices come only after the save went through; each earlier return skips them.
            fApplication.changed();
            fApplication.documentSaved();
            return S_OK;
        });
    }
    HRESULT get_Slides(IPowerSlides** slides) override
    {
        if (!slides)
            return E_POINTER;
        *slides = nullptr;
        return member(fApplication.plan(), "Presentation.Slides",
            [&] { return handOut(makeComObject<SlidesModel>(fApplication, fPresentation), slides); });
    }
};

// One pane, known only by its number from 1 to 3. The number must be in that range, as
// get_ViewType indexes the table with it unchecked: PanesModel::Item checks it first, and
// setActivePane() clamps it.
class PaneModel final : public com::ComObject<IPowerPane> {
public:
    PaneModel(WordApplication& application, int pane)
        : fApplication(application)
        , fPane(pane)
    {
    }
    HRESULT get_ViewType(LONG* type) override
    {
        if (!type)
            return E_POINTER;
        // Pane numbers count from 1 and the table from 0, so pane 2 reads entry 1, ppViewSlide.
        return member(
            fApplication.plan(), "Pane.ViewType", [&] { return *type = kPaneViews[fPane - 1], S_OK; });
    }
    HRESULT Activate() override
    {
        return member(fApplication.plan(), "Pane.Activate", [&] {
            fApplication.setActivePane(fPane);
            return S_OK;
        });
    }

private:
    WordApplication& fApplication;
    int fPane;
};

// The set of panes is fixed by kPaneViews. Count and the range check both take its size, so they
// stay in step if the table changes.
class PanesModel final : public com::ComObject<IPowerPanes> {
public:
    explicit PanesModel(WordApplication& application)
        : fApplication(application)
    {
    }
    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        return member(
            fApplication.plan(), "Panes.Count", [&] { return *count = LONG(std::size(kPaneViews)), S_OK; });
    }
    HRESULT Item(LONG index, IPowerPane** pane) override
    {
        if (!pane)
            return E_POINTER;
        *pane = nullptr;
        return member(fApplication.plan(), "Panes.Item", [&] {
            if (index < 1 || size_t(index) > std::size(kPaneViews))
                return E_INVALIDARG;
            return handOut(makeComObject<PaneModel>(fApplication, int(index)), pane);
        });
    }

private:
    WordApplication& fApplication;
};

class ViewModel final : public PresentationObject<IPowerView> {
public:
    using PresentationObject::PresentationObject;
    HRESULT get_Type(LONG* type) override
    {
        if (!type)
            return E_POINTER;
        return member(fApplication.plan(), "View.Type", [&] { return *type = ppViewNormal, S_OK; });
    }
    HRESULT get_Slide(IPowerSlide** slide) override
    {
        if (!slide)
            return E_POINTER;
        *slide = nullptr;
        // With no slide selected the index is 0, so the answer is E_INVALIDARG and a null slide.
        return member(fApplication.plan(), "View.Slide",
            [&] { return slideOf(fApplication, fPresentation, fPresentation->selectedSlide(), slide); });
    }
    HRESULT put_Slide(IPowerSlide* slide) override
    {
        return member(fApplication.plan(), "View.Slide", [&] {
            LONG id = 0;
            // The slide is known only through its interface, so it is asked for its id, and that
            // id is then looked up in this presentation. A null slide, one that fails to give its
            // id, and an unknown id are all refused alike.
            if (!slide || FAILED(slide->get_SlideID(&id)) || fPresentation->slideIndex(int(id)) == 0)
                return E_INVALIDARG;
            // Going through selectSlide() means that an add-in setting the slide raises the
            // selection event, and the event's result becomes the result of this call.
            return fApplication.selectSlide(fPresentation->slideIndex(int(id)));
        });
    }
};

class PowerSelectionModel final : public PresentationObject<IPowerSelection> {
public:
    using PresentationObject::PresentationObject;
    HRESULT get_Type(LONG* type) override
    {
        if (!type)
            return E_POINTER;
        return member(fApplication.plan(), "Selection.Type", [&] {
            // The conditional is evaluated first, then assigned, and the comma gives S_OK last.
            // Only slides or nothing are ever reported as the kind of selection.
            return *type = fPresentation->selectedSlide() > 0 ? ppSelectionSlides : ppSelectionNone, S_OK;
        });
    }
    HRESULT get_SlideRange(IPowerSlideRange** range) override
    {
        if (!range)
            return E_POINTER;
        *range = nullptr;
        return member(fApplication.plan(), "Selection.SlideRange",
            [&] { return handOut(selectedSlides(fApplication, fPresentation), range); });
    }
};

class DocumentWindowModel final : public PresentationObject<IPowerDocumentWindow> {
public:
    using PresentationObject::PresentationObject;
    HRESULT get_ViewType(LONG* type) override
    {
        if (!type)
            return E_POINTER;
        return member(fApplication.plan(), "Window.ViewType", [&] { return *type = ppViewNormal, S_OK; });
    }
    HRESULT get_Panes(IPowerPanes** panes) override
    {
        if (!panes)
            return E_POINTER;
        *panes = nullptr;
        return member(fApplication.plan(), "Window.Panes",
            [&] { return handOut(makeComObject<PanesModel>(fApplication), panes); });
    }
    HRESULT get_ActivePane(IPowerPane** pane) override
    {
        if (!pane)
            return E_POINTER;
        *pane = nullptr;
        // The pane number is fixed when the object is made, so an object held by an add-in keeps
        // meaning that pane after another becomes active.
        return member(fApplication.plan(), "Window.ActivePane",
            [&] { return handOut(makeComObject<PaneModel>(fApplication, fApplication.activePane()), pane); });
    }
    HRESULT get_View(IPowerView** view) override
    {
        if (!view)
            return E_POINTER;
        *view = nullptr;
        return member(fApplication.plan(), "Window.View",
            [&] { return handOut(makeComObject<ViewModel>(fApplication, fPresentation), view); });
    }
    HRESULT get_Selection(IPowerSelection** selection) override
    {
        if (!selection)
            return E_POINTER;
        *selection = nullptr;
        return member(fApplication.plan(), "Window.Selection", [&] {
            return handOut(makeComObject<PowerSelectionModel>(fApplication, fPresentation), selection);
        });
    }
};

class SlideShowViewModel final : public PresentationObject<IPowerSlideShowView> {
public:
    using PresentationObject::PresentationObject;
    HRESULT get_CurrentShowPosition(LONG* position) override
    {
        if (!position)
            return E_POINTER;
        // Read from the presentation on each call, so a view object kept during a show follows it
        // from slide to slide, and gives 0 once endShow() has run.
        return member(fApplication.plan(), "SlideShowView.CurrentShowPosition",
            [&] { return *position = fPresentation->showPosition(), S_OK; });
    }
};

class SlideShowWindowModel final : public PresentationObject<IPowerSlideShowWindow> {
public:
    using PresentationObject::PresentationObject;
    HRESULT get_View(IPowerSlideShowView** view) override
    {
        if (!view)
            return E_POINTER;
        *view = nullptr;
        return member(fApplication.plan(), "SlideShowWindow.View",
            [&] { return handOut(makeComObject<SlideShowViewModel>(fApplication, fPresentation), view); });
    }
};

} // namespace

HRESULT WordApplication::get_ActivePresentation(IPowerPresentation** presentation)
{
    if (!presentation)
        return E_POINTER;
    *presentation = nullptr;
    return member(*fPlan, "Application.ActivePresentation", [&] {
        // With no presentation open the answer is S_FALSE and a null pointer. That counts as
        // success under SUCCEEDED, so callers must test the pointer. Each call makes a new object,
        // so two results cannot be compared by address.
        return fPresentation ? handOut(makeComObject<PresentationModel>(*this, fPresentation), presentation)
                             : S_FALSE;
    });
}

HRESULT WordApplication::get_ActiveWindow(IPowerDocumentWindow** window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    return member(*fPlan, "Application.ActiveWindow", [&] {
        return fPresentation ? handOut(makeComObject<DocumentWindowModel>(*this, fPresentation), window)
                             : S_FALSE;
    });
}

HRESULT WordApplication::get_SlideShowWindow(IPowerSlideShowWindow** window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    return member(*fPlan, "Application.SlideShowWindows", [&] {
        // A show is running only while the position is above 0; an open presentation without a
        // show is answered like no presentation at all.
        return fPresentation && fPresentation->showPosition() > 0
            ? handOut(makeComObject<SlideShowWindowModel>(*this, fPresentation), window)
            : S_FALSE;
    });
}

// Also used with null, to close. Objects already handed out hold their own share of the old
// presentation, so replacing it here does not pull it from under them.
void WordApplication::setPresentation(std::shared_ptr<Presentation> presentation)
{
    fPresentation = std::move(presentation);
    // Each new presentation starts with pane 2, the slide itself, whichever pane was active
    // before.
    fActivePane = 2;
    changed();
}

void WordApplication::setActivePane(int pane)
{
    // A number out of range is brought to the nearest pane and not refused: 0 becomes 1 and 7
    // becomes 3. This keeps PaneModel's table lookup within bounds.
    fActivePane = std::clamp(pane, 1, int(std::size(kPaneViews)));
}

HRESULT WordApplication::selectSlide(int index)
{
    if (!fPresentation || index < 1 || index > fPresentation->slideCount())
        return E_INVALIDARG;
    // The selection must be stored before selectedSlides() is called, because the range sent with
    // the event is built from it. Handlers that ask the application for its selection then see the
    // same slide.
    fPresentation->setSelectedSlide(index);
    changed();
    // This local reference holds the range for as long as the event is being fired.
    const ComPtr<SlideRangeModel> range = selectedSlides(*this, fPresentation);
    return fEvents.fire(
        kApplicationSlideSelectionChanged, { com::ComVariant(static_cast<IPowerSlideRange*>(range.get())) });
}

HRESULT WordApplication::showSlide(int index)
{
    if (!fPresentation || index < 1 || index > fPresentation->slideCount())
        return E_INVALIDARG;
    // Set before the event, since the window passed to handlers reads its position from the
    // presentation and would otherwise give the previous slide.
    fPresentation->setShowPosition(index);
    changed();
    const auto window = makeComObject<SlideShowWindowModel>(*this, fPresentation);
    return fEvents.fire(kApplicationSlideShowNextSlide,
        { com::ComVariant(static_cast<IPowerSlideShowWindow*>(window.get())) });
}

void WordApplication::endShow()
{
    // Does nothing without a running show, so it may be called twice. Position 0 is what marks the
    // show as over, and no event is fired for it here.
    if (fPresentation && fPresentation->showPosition() > 0) {
        fPresentation->setShowPosition(0);
        changed();
    }
}

HRESULT WordApplication::closePresentation()
{
    if (!fPresentation)
        return S_FALSE;
    const auto closing = makeComObject<PresentationModel>(*this, fPresentation);
    // Fired while the presentation is still set, so handlers can reach it both through the
    // argument and through ActivePresentation.
    const HRESULT result = fEvents.fire(
        kApplicationPresentationClose, { com::ComVariant(static_cast<IPowerPresentation*>(closing.get())) });
    // Runs whatever the event returned: a failing handler does not stop the close, and its result
    // is only passed back to the caller.
    setPresentation(nullptr);
    return result;
}

} // namespace platform::office
