// The office program's window over a presentation: the slide list, the slide with its speaker
// marks, the slide show, and the events they raise.
#include "platform/office/host/SlidePane.h"
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/pack/EventSink.h"
#include "platform/office/pptx/tests/TalkFixture.h"
#include "testing/Screenshots.h"

#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using platform::com::ComPtr;

// placeOnPage turns a rectangle in EMU into pixels: each offset is scaled by page size over slide
// size and added to the page's corner. Left 10 and top 30 give 40 + 20 = 60 and 20 + 60 = 80, and
// a side of 20 points gives 40 pixels. The last case holds that nothing is clamped: left -25 gives
// 40 - 50 = -10, and top 60 gives 20 + 120 = 140, below the page's end at 120.
TEST(SlidePaneTest, placesScaleWithThePageAndMayStandBesideIt)
{
    // A slide of 100 x 50 points on a page of 200 x 100 pixels: two pixels a point.
    const QRect page(40, 20, 200, 100);
    const std::int64_t width = 100 * kEmuPerPoint, height = 50 * kEmuPerPoint;
    const struct {
        double left, top;
        QRect expected;
    } cases[] = {
        { 0, 0, QRect(40, 20, 40, 40) },
        { 10, 30, QRect(60, 80, 40, 40) },
        { -25, 60, QRect(-10, 140, 40, 40) },
    };
    for (const auto& each : cases)
        EXPECT_EQ(placeOnPage(page, width, height, std::llround(each.left * kEmuPerPoint),
                      std::llround(each.top * kEmuPerPoint), 20 * kEmuPerPoint, 20 * kEmuPerPoint),
            each.expected)
            << each.left << " " << each.top;
}

// Pixels of the speaker marks' colour in a picture.
int speakerPixels(const QImage& image)
{
    int count = 0;
    // Only exact matches count, so pixels blended at a mark's edge are left out. That is why a
    // slide with marks is compared with a lower limit and not with an exact area.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == QColor(40, 70, 140) ? 1 : 0;
    return count;
}

TEST(SlidePaneTest, theSlideListTheMarksAndTheShowRaiseTheirEvents)
{
    const QString path = office_testing::copyOfTalk("pane");
    const auto presentation = std::make_shared<Presentation>(path);
    // The recordings are linked in the folder that holds the copy. The presentation is changed by
    // this and not saved, hence the star in the window title below.
    office_testing::linkTwoRecordings(*presentation, QFileInfo(path).absolutePath());
    const auto application
        = platform::com::makeComObject<WordApplication>(std::make_shared<FailurePlan>(), ohtPowerPoint);
    application->setPresentation(presentation);

    // The handler below holds a reference to this list. Declared before the connection, the list
    // is destroyed after it, so a late event still finds it.
    std::vector<std::string> events;
    pack::Connection connection;
    ASSERT_EQ(connection.connect(static_cast<IOfficeApplication*>(application.get()), DIID_ApplicationEvents,
                  [&](DISPID id, const VARIANT* arguments, UINT count) -> HRESULT {
                      // This event comes without arguments, so it has to be handled before the
                      // check for a single object.
                      if (id == kApplicationDocumentBeforeClose)
                          return events.push_back(count == 0 ? "before close" : "bad arguments"), S_OK;
                      // An event of the wrong shape gets an entry of its own, which makes the
                      // comparison at the end fail instead of passing unnoticed.
                      if (count != 1 || arguments[0].vt != VT_UNKNOWN)
                          return events.push_back("bad arguments"), S_OK;
                      if (id == kApplicationSlideSelectionChanged) {
                          ComPtr<IPowerSlideRange> range;
                          arguments[0].punkVal->QueryInterface(IPowerSlideRange::iid, range.putVoid());
                          LONG slideId = 0;
                          range->get_SlideID(&slideId);
                          events.push_back("selected " + std::to_string(slideId));
                      } else if (id == kApplicationSlideShowNextSlide) {
                          // The event hands over the show's window; the position is reached
                          // through its view and counts slides from 1.
                          ComPtr<IPowerSlideShowWindow> window;
                          arguments[0].punkVal->QueryInterface(IPowerSlideShowWindow::iid, window.putVoid());
                          ComPtr<IPowerSlideShowView> view;
                          window->get_View(view.put());
                          LONG position = 0;
                          view->get_CurrentShowPosition(&position);
                          events.push_back("show at " + std::to_string(position));
                      } else if (id == kApplicationPresentationClose)
                          events.push_back("closed");
                      return S_OK;
                  }),
        S_OK);

    // The connection already stands here, and the expected list starts with the click's entry, so
    // building and showing the window must raise none of the recorded events.
    OfficeHostWindow window(*application);
    // The changed presentation would bring up the question about saving on close; this answer
    // stands in for the user's, so the test does not wait for one.
    window.askToSave = [] { return int(QMessageBox::Discard); };
    window.resize(900, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Talk.pptx * - PowerPoint"));

    auto* slides = window.findChild<QListWidget*>(QStringLiteral("slides"));
    auto* slide = window.findChild<QWidget*>(QStringLiteral("slide"));
    ASSERT_TRUE(slides && slide);
    QStringList listed;
    for (int i = 0; i < slides->count(); ++i)
        listed << slides->item(i)->text();
    EXPECT_EQ(listed,
        (QStringList { QStringLiteral("1  Welcome to the talk"), QStringLiteral("2  The numbers"),
            QStringLiteral("3  Questions & answers") }));
    EXPECT_EQ(speakerPixels(slide->grab().toImage()), 0);

    // visualItemRect is in the viewport's coordinates, so the click goes to the viewport and not
    // to the list. Row 1 is slide 2, whose SlideID is 257, which is the number the event reports.
    QTest::mouseClick(
        slides->viewport(), Qt::LeftButton, {}, slides->visualItemRect(slides->item(1)).center());
    EXPECT_EQ(presentation->selectedSlide(), 2);
    EXPECT_GT(speakerPixels(slide->grab().toImage()), 20);
    testing_support::saveGrab(window, QStringLiteral("SlidePaneTest-slide2"));

    // The show: one slide at a time, Next to the end ends it; Escape ends it early.
    auto* start = window.findChild<QToolButton*>(QStringLiteral("slideShow"));
    ASSERT_TRUE(start);
    start->click();
    QWidget* show = window.slidePane().showWindow();
    ASSERT_TRUE(show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(show));
    // The mark at Left -25 stands beside the slide, so the show does not show it.
    testing_support::saveGrab(*show, QStringLiteral("SlidePaneTest-show"));
    // The show started at the selected slide 2. The first key moves it to 3, the last one, and the
    // second key ends it without another event; position 0 means that no show runs.
    QTest::keyClick(show, Qt::Key_Right);
    QTest::keyClick(show, Qt::Key_Right);
    EXPECT_EQ(presentation->showPosition(), 0);
    EXPECT_FALSE(window.slidePane().showWindow());
    // The start slide is given here, so the show opens at 1 although slide 2 is still selected.
    window.slidePane().startShow(1);
    // The window has to be asked for again, as the earlier pointer belongs to the show that has
    // ended.
    show = window.slidePane().showWindow();
    ASSERT_TRUE(show);
    QTest::keyClick(show, Qt::Key_Escape);
    EXPECT_EQ(presentation->showPosition(), 0);
    EXPECT_FALSE(window.slidePane().showWindow());

    // Closing raises the question's event first and the presentation's close after it, and the
    // application lets go of the presentation.
    window.close();
    EXPECT_FALSE(application->presentation());
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "selected 257", "show at 2", "show at 3", "show at 1", "before close", "closed" }));
}

} // namespace
