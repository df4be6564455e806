// The presentation program's object model over Talk.pptx, as an add-in calls it, and the events
// the program raises to it.
#include "platform/office/om/WordApplication.h"
#include "platform/office/pack/EventSink.h"
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/tests/TalkFixture.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using platform::com::ComBstr;
using platform::com::ComPtr;

// Drives the presentation program's object model through its COM interfaces and compares the
// answers with the copied presentation beneath it. A Talk joins a Presentation to an application
// object, and the tests walk from there to slides, shapes, link formats, windows and panes. One
// test saves and opens the file anew to see what was really written. The last one connects an
// event handler before it acts, lets the handler note the events it knows in a shared list, and
// compares that list at the end, so the order of its steps is itself under test.
std::string textOf(const std::function<HRESULT(BSTR*)>& get)
{
    ComBstr text;
    EXPECT_EQ(get(text.out()), S_OK);
    return text.toUtf8();
}

// Members are initialised in the order they stand: presentation's initialiser reads path, so path
// must stay above it. The constructor body then fills the three interface pointers, each from the
// one before.
struct Talk {
    QString path = office_testing::copyOfTalk("om");
    std::shared_ptr<Presentation> presentation = std::make_shared<Presentation>(path);
    // The host type makes this WordApplication answer as the presentation program; the spreadsheet
    // tests pass ohtExcel to the same class.
    ComPtr<WordApplication> application
        = platform::com::makeComObject<WordApplication>(std::make_shared<FailurePlan>(), ohtPowerPoint);
    ComPtr<IPowerPointApplication> powerPoint;
    ComPtr<IPowerPresentation> active;
    ComPtr<IPowerSlides> slides;

    Talk()
    {
        // Must come before the presentation is asked for: an application that has none answers
        // get_ActivePresentation with S_FALSE, as the last test shows after closing.
        application->setPresentation(presentation);
        EXPECT_EQ(application->QueryInterface(
                      IPowerPointApplication::iid, reinterpret_cast<void**>(powerPoint.put())),
            S_OK);
        EXPECT_EQ(powerPoint->get_ActivePresentation(active.put()), S_OK);
        EXPECT_EQ(active->get_Slides(slides.put()), S_OK);
    }
    // Looks the slide up by its id, not its position: 257 finds the second slide, while 2 would be
    // searched for as an id. The returned shapes stay usable after the local slide pointer is
    // released.
    ComPtr<IPowerShapes> shapesOf(LONG slideId)
    {
        ComPtr<IPowerSlide> slide;
        EXPECT_EQ(slides->FindBySlideID(slideId, slide.put()), S_OK);
        ComPtr<IPowerShapes> shapes;
        EXPECT_EQ(slide->get_Shapes(shapes.put()), S_OK);
        return shapes;
    }
};

TEST(PowerPointModelTest, slidesAreFoundByTheirIdsAndShowTheirTitles)
{
    Talk talk;
    EXPECT_EQ(textOf([&](BSTR* t) { return talk.active->get_FullName(t); }), talk.path.toStdString());
    LONG count = 0;
    ASSERT_EQ(talk.slides->get_Count(&count), S_OK);
    EXPECT_EQ(count, 3);

    // Ids start at 256 and positions at 1, so in this presentation the id is the position plus
    // 255.
    const struct {
        LONG id, index;
        const char* title;
    } cases[]
        = { { 256, 1, "Welcome to the talk" }, { 257, 2, "The numbers" }, { 258, 3, "Questions & answers" } };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.id);
        // The two lookups are checked crosswise: the slide taken by position is asked for its id,
        // and the slide found by id for its position.
        ComPtr<IPowerSlide> byIndex, byId;
        ASSERT_EQ(talk.slides->Item(each.index, byIndex.put()), S_OK);
        ASSERT_EQ(talk.slides->FindBySlideID(each.id, byId.put()), S_OK);
        LONG id = 0, index = 0;
        byIndex->get_SlideID(&id);
        byId->get_SlideIndex(&index);
        EXPECT_EQ(id, each.id);
        EXPECT_EQ(index, each.index);
        ComPtr<IPowerShapes> shapes = talk.shapesOf(each.id);
        VARIANT_BOOL hasTitle = VARIANT_FALSE;
        ASSERT_EQ(shapes->get_HasTitle(&hasTitle), S_OK);
        EXPECT_EQ(hasTitle, VARIANT_TRUE);
        ComPtr<IPowerShape> title;
        ASSERT_EQ(shapes->get_Title(title.put()), S_OK);
        // The third title must come back with a bare ampersand, although the XML inside the file
        // has to store it escaped.
        EXPECT_EQ(textOf([&](BSTR* t) { return title->get_Text(t); }), each.title);
        LONG type = 0;
        title->get_Type(&type);
        EXPECT_EQ(type, msoPlaceholder);
    }
    // 259 is one past the last id and 4 one past the last position. Both are refused with an
    // error, and the pointer must still be empty after both calls.
    ComPtr<IPowerSlide> none;
    EXPECT_EQ(talk.slides->FindBySlideID(259, none.put()), E_INVALIDARG);
    EXPECT_EQ(talk.slides->Item(4, none.put()), E_INVALIDARG);
    EXPECT_FALSE(none);
}

TEST(PowerPointModelTest, linkedRecordingsStandInPointsAndAreSavedInEmu)
{
    Talk talk;
    ComPtr<IPowerShapes> shapes = talk.shapesOf(257);
    const QString folder = QFileInfo(talk.path).absolutePath();
    // Top stands before left here, while AddMediaObject takes left first, then top, width and
    // height. The first recording therefore ends up 10 points from the left and 30 from the top.
    const struct {
        const char* file;
        float top, left;
    } placed[] = { { "Talk.zav.wma", 30, 10 }, { "Talk.zav(1).wma", 60, -25 } };
    for (const auto& each : placed) {
        ComPtr<IPowerShape> shape;
        const ComBstr file(std::string_view((folder + "/" + each.file).toStdString()));
        // The shape is added at left 0 and moved by put_Left afterwards, so top is tested through
        // the call and left through the property.
        ASSERT_EQ(shapes->AddMediaObject(file.get(), 0, each.top, 20, 20, shape.put()), S_OK);
        ASSERT_EQ(shape->put_Left(each.left), S_OK);
        float left = 0, top = 0;
        shape->get_Left(&left);
        shape->get_Top(&top);
        // Comparing floats exactly works because a whole point is a whole number of EMU, so
        // nothing is lost either way. The second shape, 20 wide at left -25, ends at -5, wholly
        // off the slide, and its negative position must be kept.
        EXPECT_EQ(left, each.left);
        EXPECT_EQ(top, each.top);
        LONG type = 0;
        shape->get_Type(&type);
        EXPECT_EQ(type, msoMedia);
        ComPtr<IPowerLinkFormat> link;
        ASSERT_EQ(shape->get_LinkFormat(link.put()), S_OK);
        // The file was given with its full path, but it lies in the presentation's own folder, so
        // the link reads back as the bare file name.
        EXPECT_EQ(textOf([&](BSTR* t) { return link->get_SourceFullName(t); }), each.file);
    }
    // Starts as the opposite of the expected answer, so a call that wrote nothing could not pass
    // the check.
    VARIANT_BOOL saved = VARIANT_TRUE;
    talk.active->get_Saved(&saved);
    EXPECT_EQ(saved, VARIANT_FALSE);
    ASSERT_EQ(talk.active->Save(), S_OK);
    talk.active->get_Saved(&saved);
    EXPECT_EQ(saved, VARIANT_TRUE);

    // A second Presentation reads the file from disk, so these checks see what Save wrote and not
    // what the first object holds in memory. Here 2 is the slide's position, the slide with id
    // 257.
    const Presentation reread(talk.path);
    const std::vector<SlideShape> saved2 = reread.shapes(2);
    ASSERT_EQ(saved2.size(), 4u);
    // One point is 12700 EMU: 10 points give 127000, 30 give 381000, -25 give -317500 and 60 give
    // 762000. The added shapes follow the slide's own two, so they stand at 2 and 3 in this
    // vector, which counts from 0.
    EXPECT_EQ(saved2[2].left, 127000);
    EXPECT_EQ(saved2[2].top, 381000);
    EXPECT_EQ(saved2[3].left, -317500);
    EXPECT_EQ(saved2[3].top, 762000);

    // A shape that is not linked has no link format; a deleted shape answers nothing more.
    ComPtr<IPowerShape> title, first;
    ASSERT_EQ(shapes->Item(1, title.put()), S_OK);
    ComPtr<IPowerLinkFormat> none;
    EXPECT_EQ(title->get_LinkFormat(none.put()), E_FAIL);
    // The model counts from 1, so item 3 is the first recording, the one at 2 in the vector above.
    ASSERT_EQ(shapes->Item(3, first.put()), S_OK);
    ASSERT_EQ(first->Delete(), S_OK);
    LONG count = 0;
    shapes->get_Count(&count);
    EXPECT_EQ(count, 3);
    float left = 0;
    // After the deletion the second recording has moved up to third place. The old pointer must
    // fail and not answer for that shape, and a second Delete must not remove it.
    EXPECT_EQ(first->get_Left(&left), E_FAIL);
    EXPECT_EQ(first->Delete(), E_FAIL);
}

TEST(PowerPointModelTest, anAbsoluteLinkReadsAsStored)
{
    Talk talk;
    ComPtr<IPowerShapes> shapes = talk.shapesOf(256);
    // This path lies outside the presentation's folder, so it is expected back whole, unlike the
    // recordings of the test before.
    const std::string elsewhere = "/srv/talks/Intro.zav.mp3";
    ComPtr<IPowerShape> shape;
    ASSERT_EQ(shapes->AddMediaObject(ComBstr(std::string_view(elsewhere)).get(), -25, 0, 20, 20, shape.put()),
        S_OK);
    ComPtr<IPowerLinkFormat> link;
    ASSERT_EQ(shape->get_LinkFormat(link.put()), S_OK);
    EXPECT_EQ(textOf([&](BSTR* t) { return link->get_SourceFullName(t); }), elsewhere);
}

TEST(PowerPointModelTest, theWindowsPanesSelectionAndShowAnswerAndRaiseTheirEvents)
{
    Talk talk;
    std::vector<std::string> events;
    // Declared after talk and events, so it is destroyed before them, and the handler's reference
    // to events stays valid for as long as the connection exists.
    platform::office::pack::Connection connection;
    ASSERT_EQ(
        connection.connect(static_cast<IOfficeApplication*>(talk.application.get()), DIID_ApplicationEvents,
            [&](DISPID id, const VARIANT* arguments, UINT count) -> HRESULT {
                // The expected events carry one object each. Anything else is noted as an extra
                // entry, which makes the comparison at the end fail; an ASSERT cannot stand here,
                // as the handler returns a value.
                if (count != 1 || arguments[0].vt != VT_UNKNOWN)
                    return events.push_back("bad arguments"), S_OK;
                IUnknown* object = arguments[0].punkVal;
                if (id == kApplicationSlideSelectionChanged) {
                    ComPtr<IPowerSlideRange> range;
                    object->QueryInterface(IPowerSlideRange::iid, reinterpret_cast<void**>(range.put()));
                    LONG slideId = 0;
                    range->get_SlideID(&slideId);
                    events.push_back("selected " + std::to_string(slideId));
                } else if (id == kApplicationSlideShowNextSlide) {
                    ComPtr<IPowerSlideShowWindow> window;
                    object->QueryInterface(
                        IPowerSlideShowWindow::iid, reinterpret_cast<void**>(window.put()));
                    ComPtr<IPowerSlideShowView> view;
                    window->get_View(view.put());
                    LONG position = 0;
                    view->get_CurrentShowPosition(&position);
                    events.push_back("show at " + std::to_string(position));
                } else if (id == kApplicationPresentationClose) {
                    // The presentation must still answer its name while it is being closed. Only
                    // the file name is noted, so the expected entry does not depend on the folder
                    // of the copy.
                    ComPtr<IPowerPresentation> closing;
                    object->QueryInterface(IPowerPresentation::iid, reinterpret_cast<void**>(closing.put()));
                    ComBstr name;
                    closing->get_FullName(name.out());
                    events.push_back("closed "
                        + QFileInfo(QString::fromStdString(name.toUtf8())).fileName().toStdString());
                }
                return S_OK;
            }),
        S_OK);

    ComPtr<IPowerDocumentWindow> window;
    ASSERT_EQ(talk.powerPoint->get_ActiveWindow(window.put()), S_OK);
    LONG type = 0;
    window->get_ViewType(&type);
    EXPECT_EQ(type, ppViewNormal);
    ComPtr<IPowerPanes> panes;
    ASSERT_EQ(window->get_Panes(panes.put()), S_OK);
    LONG count = 0;
    panes->get_Count(&count);
    std::vector<LONG> views;
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IPowerPane> pane;
        ASSERT_EQ(panes->Item(i, pane.put()), S_OK);
        pane->get_ViewType(&type);
        views.push_back(type);
    }
    // The order matters as well as the content: the notes pane is the third, which is why Item(3)
    // is activated next.
    EXPECT_EQ(views, (std::vector<LONG> { ppViewThumbnails, ppViewSlide, ppViewNotesPage }));
    ComPtr<IPowerPane> notes, active;
    panes->Item(3, notes.put());
    ASSERT_EQ(notes->Activate(), S_OK);
    window->get_ActivePane(active.put());
    active->get_ViewType(&type);
    EXPECT_EQ(type, ppViewNotesPage);

    // The view shows the slide put into it, which is then the selection.
    ComPtr<IPowerView> view;
    ASSERT_EQ(window->get_View(view.put()), S_OK);
    ComPtr<IPowerSlide> third, shown;
    talk.slides->Item(3, third.put());
    // Putting a slide into the view also raises the selection event, the first entry expected in
    // the list.
    ASSERT_EQ(view->put_Slide(third.get()), S_OK);
    ASSERT_EQ(view->get_Slide(shown.put()), S_OK);
    LONG id = 0;
    shown->get_SlideID(&id);
    EXPECT_EQ(id, 258);
    ComPtr<IPowerSelection> selection;
    window->get_Selection(selection.put());
    selection->get_Type(&type);
    EXPECT_EQ(type, ppSelectionSlides);
    ComPtr<IPowerSlideRange> range;
    ASSERT_EQ(selection->get_SlideRange(range.put()), S_OK);
    range->get_Count(&count);
    range->get_SlideID(&id);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(id, 258);

    // Takes a position, so 2 is noted as id 257. The refused 4 must raise no event: nothing stands
    // between "selected 257" and "show at 1".
    ASSERT_EQ(talk.application->selectSlide(2), S_OK);
    EXPECT_EQ(talk.application->selectSlide(4), E_INVALIDARG);
    ComPtr<IPowerSlideShowWindow> show;
    // S_FALSE is a success code, so a caller that tests only for failure would go on without a
    // window. The same answer is expected again once the show has ended.
    EXPECT_EQ(talk.powerPoint->get_SlideShowWindow(show.put()), S_FALSE);
    // Starting the show raises the event as well as moving on in it, hence both "show at 1" and
    // "show at 2".
    ASSERT_EQ(talk.application->showSlide(1), S_OK);
    ASSERT_EQ(talk.application->showSlide(2), S_OK);
    ASSERT_EQ(talk.powerPoint->get_SlideShowWindow(show.put()), S_OK);
    talk.application->endShow();
    show.reset();
    EXPECT_EQ(talk.powerPoint->get_SlideShowWindow(show.put()), S_FALSE);
    ASSERT_EQ(talk.application->closePresentation(), S_OK);
    ComPtr<IPowerPresentation> gone;
    EXPECT_EQ(talk.powerPoint->get_ActivePresentation(gone.put()), S_FALSE);

    EXPECT_EQ(events,
        (std::vector<std::string> {
            "selected 258", "selected 257", "show at 1", "show at 2", "closed Talk.pptx" }));
}

} // namespace
