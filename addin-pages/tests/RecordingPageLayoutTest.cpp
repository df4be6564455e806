/*
 * Checks where the recording page puts its controls when the window opens, grows or narrows, and
 * whether their texts fit. Each test sets the application properties first, opens the window
 * through the fixture, prepares a take and then reads geometry from the live widgets. The first
 * test compares exact rectangles at a fixed window size; the other two compare controls with each
 * other, so they do not depend on exact text widths. The helpers bring controls with different
 * parents into the window's coordinates and judge whether a label is cut off. Images of the window
 * are saved along the way.
 */
#include "addin-pages/tests/RecordingPageFixture.h"

#include "addin-pages/FotoPanel2.h"
#include "addin-pages/RecordingPageRules.h"
#include "shell/FotoImageView.h"
#include "sounds/RecordingOptions.h"

#include <QScreen>

using testing_support::processEventsUntil;

namespace {

// Where a control stands in the window.
QRect inWindow(const QWidget& control)
{
    // The page, the label and the buttons need not share a parent, so their own geometry() values
    // cannot be compared; mapping the top left corner to the window gives them one origin.
    return { control.mapTo(control.window(), QPoint(0, 0)), control.size() };
}

// Whether a label shows its whole text: wrapped, the height its text needs at its width is
// within its height; unwrapped, its widest line is within its width as well.
bool showsWholeText(const QLabel& label)
{
    // A wrapped label breaks its lines to the width it has, so only the height can run short here.
    if (label.wordWrap())
        return label.heightForWidth(label.width()) <= label.height();
    const QSize needed = label.sizeHint();
    return needed.width() <= label.width() && needed.height() <= label.height();
}

} // namespace

// The accessibility level is set before the window opens, so the page is laid out with the larger
// fields from the start. The expected widths and heights are written as window size minus
// distances, which keeps the fixed margins readable.
TEST_F(RecordingPageTest, TheTabsAndPanelsKeepTheirDistanceFromTheTraysEdges)
{
    AppProps::setAccessibilityLevel(1);
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    auto* title = control("edTitle");
    EXPECT_EQ(title->geometry(), QRect(83, 5, 250, 23)) << "larger for users who asked for it";
    EXPECT_EQ(control("edAuthor")->height(), 23);
    EXPECT_EQ(title->font().pointSize(), 10);

    w.resize(1100, 800);
    // At 1100 wide the tabs get 1100 - 402 - 45 = 653, which leaves 45 free at the right. The
    // panel below has the same left edge and width, and its 174 + 581 = 755 leaves 45 free at the
    // bottom of 800.
    EXPECT_EQ(control("tabs")->geometry(), QRect(402, 134, 1100 - 402 - 45, 34));
    EXPECT_EQ(control("panGeneral")->geometry(), QRect(402, 174, 1100 - 447, 800 - 219));
    EXPECT_EQ(control("panRecOptions")->width(), 1100 - 447);
    EXPECT_EQ(control("fSidePanel")->geometry(), QRect(80, 414, 272, 800 - 464));
    EXPECT_EQ(control("tabShape")->width(), 1100 - 362 - 32);
    saveGrab(w, "RecordingPage-larger");
    stopTake();
}

TEST_F(RecordingPageTest, TheMailHintWrapsWithinThePageAtTheFirstSizeAndNarrower)
{
    AppProps::setUseWebmail(false);
    AppProps::setRecordingOptions(0);
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    runTake();
    stopTake();
    // The hint is measured on the page of a finished take, so the take must have run and stopped
    // before the geometry means anything.
    ASSERT_TRUE(shown("panDone"));
    auto* mailHint = control<QLabel>("lblEmail");
    auto* webmail = control<QCheckBox>("checkWebmail");
    auto* facebook = control("btnFacebook");
    const struct {
        int width;
        const char* grab;
    } sizes[] = {
        { w.width(), "RecordingPage-mail-hint" },
        // Narrower than the tray's least size, as a tray opened for a smaller screen may be.
        { 800, "RecordingPage-mail-hint-narrow" },
    };
    for (const auto& size : sizes) {
        // Qt holds a resize to the widget's minimum size, so the minimum has to go first;
        // otherwise the 800 case would stop at the larger width and the assertion below would end
        // the test.
        w.setMinimumSize(0, 0);
        w.resize(size.width, w.height());
        ASSERT_EQ(w.width(), size.width);
        const QRect page = inWindow(*control("panGeneral"));
        const QRect hint = inWindow(*mailHint);
        EXPECT_TRUE(showsWholeText(*mailHint)) << size.width;
        // QRect::right() is the last column inside the rectangle, x + width - 1, so equal values
        // still mean that the hint ends within the page.
        EXPECT_LE(hint.right(), page.right()) << size.width;
        EXPECT_LE(hint.bottom(), inWindow(*webmail).top()) << size.width << ": the check box stays below";
        EXPECT_LT(inWindow(*webmail).bottom(), inWindow(*facebook).top()) << size.width;
        saveGrab(w, QLatin1String(size.grab));
    }
    // Ticking webmail brings the other text, wrapped the same way.
    QTest::mouseClick(webmail, Qt::LeftButton, {}, QPoint(5, webmail->height() / 2));
    // Without this check a click that missed the box would leave the first text in place, and the
    // lines below would only measure that one again.
    ASSERT_TRUE(AppProps::useWebmail());
    EXPECT_TRUE(showsWholeText(*mailHint));
    EXPECT_LE(inWindow(*mailHint).right(), inWindow(*control("panGeneral")).right());
    EXPECT_LE(inWindow(*mailHint).bottom(), inWindow(*webmail).top());
    saveGrab(w, "RecordingPage-mail-hint-webmail");
    AppProps::setUseWebmail(false);
}

TEST_F(RecordingPageTest, ThePhotoButtonsShowTheirWholeCaptionsAtTheFirstSize)
{
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(Qt::darkYellow);
    const QString jpeg = dir + QStringLiteral("/row.jpg");
    ASSERT_TRUE(photo.save(jpeg));
    AppProps::setRecordingOptions(0); // the preview shows while a WAV take pauses
    openWindow();
    prepareTake();
    // The photo panel is looked up only after its tab has been selected.
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabPhoto);
    auto* panel = control<FotoPanel2>("FotoPanel2");
    ASSERT_NE(panel, nullptr);
    panel->addFiles({ jpeg });
    const char* const names[] = { "btnImage", "btnScreenshot", "btnGreetingCard", "btnPreviewMovie" };
    // The names are in the expected visual order. The order check below and the uses of front()
    // and back() depend on it: the last entry is the preview button.
    std::vector<TOzSpeedButton*> row;
    for (const char* name : names)
        row.push_back(panel->findChild<TOzSpeedButton*>(QLatin1String(name)));
    ASSERT_TRUE(row.back()->isVisible()) << "the preview shows with a photo";
    const QRect page = inWindow(*panel);
    for (TOzSpeedButton* button : row) {
        const QRect place = inWindow(*button);
        // The caption is measured in the button's own font and must be strictly narrower than the
        // button, so that some room is left beside the text.
        const int caption = QFontMetrics(button->font()).horizontalAdvance(button->Caption());
        EXPECT_GE(place.width(), button->sizeHint().width()) << button->objectName().toStdString();
        EXPECT_LT(caption, place.width()) << button->objectName().toStdString();
        EXPECT_TRUE(page.contains(place)) << button->objectName().toStdString() << " lies within the page";
    }
    // In their order, left to right and row after row, none on another.
    for (size_t i = 1; i < row.size(); ++i) {
        // geometry() is enough here, because these positions are only compared among the buttons
        // and with the photo view in the same panel.
        const QRect before = row[i - 1]->geometry();
        const QRect next = row[i]->geometry();
        // The next button either starts below the bottom of the one before, or has the same top
        // and starts right of it. A button on the same line but a few pixels lower fails both
        // conditions.
        EXPECT_TRUE(next.y() > before.bottom() || (next.y() == before.y() && next.x() > before.right()))
            << row[i]->objectName().toStdString();
    }
    auto* view = panel->findChild<FotoImageView*>("imageView");
    EXPECT_GT(view->y(), row.back()->geometry().bottom()) << "the photo stands below the buttons";
    // The picture may still be loading after addFiles, so events run until it is there; the saved
    // image then contains the photo.
    EXPECT_TRUE(processEventsUntil([&] { return view->hasPicture() && !view->isLoading(); }, 10000));
    saveGrab(*window, "RecordingPage-photo-buttons");

    // A wider window takes the row back onto one line, the first size wraps it again; the photo
    // keeps below the buttons either way.
    const int first = window->width();
    // The wide size comes first and the original size second, so the loop covers both unwrapping
    // the row and wrapping it again.
    for (const int width : { 1100, first }) {
        window->resize(width, window->height());
        // The first and last buttons share a top only when the row has not wrapped.
        const bool oneLine = row.back()->y() == row.front()->y();
        EXPECT_EQ(oneLine, width == 1100) << width;
        EXPECT_TRUE(inWindow(*panel).contains(inWindow(*row.back()))) << width;
        EXPECT_GT(view->y(), row.back()->geometry().bottom()) << width;
        if (width == 1100)
            saveGrab(*window, "RecordingPage-photo-buttons-wide");
    }
    stopTake();
}
