/*
 * Checks the seek bar in three ways: its static arithmetic between seconds and pixels, the pixels
 * it paints, and its answers to mouse events. Painting tests put the bar on a filled panel and
 * read single pixels from a grab, while most others use a bar without a parent. Drags are played
 * with QTest events, and a signal spy counts the OnChange reports. Nearly all numbers rest on a
 * bar 400 wide, whose knob travels over 386 pixels, so that 30 s of 60 s stands at pixel 193.
 */
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "shell/controls/OzAudioProgressBar.h"
#include "shell/controls/tests/ControlPictures.h"

using namespace tellora;

namespace {

// qRgb sets full alpha, so these compare directly with QImage::pixel on an opaque grab.
const QRgb kPanel = qRgb(238, 243, 250);
const QRgb kPlayedBorder = qRgb(144, 139, 102);
const QRgb kPlayedLine = qRgb(105, 106, 103);
const QRgb kRestBorder = qRgb(186, 180, 145);
const QRgb kRestLine = qRgb(163, 163, 163);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kRedLine = qRgb(255, 232, 232);
const QRgb kKnobOutline = qRgb(95, 109, 114);

// A 400 x 15 bar on a panel of the program's background colour.
struct BarOnPanel {
    QWidget panel;
    OzAudioProgressBar* bar;
    BarOnPanel()
    {
        panel.resize(400, 15);
        // The bar leaves the pixels around its lines and knob unpainted; the filled panel gives
        // them a known colour.
        panel.setAutoFillBackground(true);
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, QColor(kPanel));
        panel.setPalette(palette);
        bar = new OzAudioProgressBar(&panel, 400, 15);
    }
    QImage grab() { return panel.grab().toImage(); }
};

// Row 7 is the bar's centre line. The x may lie outside the control, as in the drags to 395 and
// -20.
QPoint at(int x)
{
    return QPoint(x, 7);
}

TEST(OzAudioProgressBarTest, PixelOfPosition)
{
    // With a length the pixel is 30 / 60 * 386 = 193. Without one the position is first reduced to
    // its 15-second sweep: 22.5 s becomes 7.5 s, again 193, and 15 s starts a new sweep at 0
    // instead of standing at 386.
    const struct {
        double position, duration;
        int pixel;
    } cases[] = {
        { 7.5, 0, 193 }, // the open length sweeps every 15 seconds
        { 22.5, 0, 193 },
        { 15, 0, 0 },
        { 7.5, -1, 193 }, // a running recording
        { 30, 60, 193 },
        { 90, 60, 386 }, // past the end: at the end
        { -5, 60, 0 },
        { 0, 60, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OzAudioProgressBar::pixelOfPosition(c.position, c.duration, 386), c.pixel)
            << c.position << " of " << c.duration;
}

TEST(OzAudioProgressBarTest, PositionOfPixelAndKnobPlace)
{
    // The way back: 193 / 386 * 60 is 30. Pixels past the range give the full length, and a
    // missing length or an empty range gives 0.
    EXPECT_DOUBLE_EQ(OzAudioProgressBar::positionOfPixel(193, 60, 386), 30);
    EXPECT_DOUBLE_EQ(OzAudioProgressBar::positionOfPixel(386, 60, 386), 60);
    EXPECT_DOUBLE_EQ(OzAudioProgressBar::positionOfPixel(390, 60, 386), 60);
    EXPECT_DOUBLE_EQ(OzAudioProgressBar::positionOfPixel(100, -1, 386), 0);
    EXPECT_DOUBLE_EQ(OzAudioProgressBar::positionOfPixel(100, 0, 386), 0);
    EXPECT_DOUBLE_EQ(OzAudioProgressBar::positionOfPixel(-5, 60, 0), 0);
    // An 11-wide knob starts 6 pixels left of its position, but not before 0: pixel 5 would give
    // -1 and gives 0.
    EXPECT_EQ(OzAudioProgressBar::knobLeft(193, 11), 187);
    EXPECT_EQ(OzAudioProgressBar::knobLeft(5, 11), 0);
    EXPECT_EQ(OzAudioProgressBar::knobLeft(386, 11), 380);
}

TEST(OzAudioProgressBarTest, GeometryFollowsTheWidthOnly)
{
    OzAudioProgressBar bar(nullptr, 400, 15);
    // The range is the width less 14. The centre line stays at 7 even when the height grows to 31.
    EXPECT_EQ(bar.Max(), 386);
    EXPECT_EQ(bar.Center(), 7);
    EXPECT_TRUE(bar.RecordOver());
    bar.resize(300, 31);
    EXPECT_EQ(bar.Max(), 286);
    EXPECT_EQ(bar.Center(), 7);
}

TEST(OzAudioProgressBarTest, PaintsPlayedRestAndKnob)
{
    const struct {
        const char* name;
        bool recordOver;
        QRgb restBorder, restLine;
    } cases[] = {
        { "record over", true, kRed, kRedLine },
        { "plain", false, kRestBorder, kRestLine },
    };
    for (const auto& c : cases) {
        BarOnPanel f;
        f.bar->setRecordOver(c.recordOver);
        f.bar->setDuration(60);
        f.bar->setPosition(30);
        // Fails at once when the knob is elsewhere, since the sample points below presume it
        // covers 187 to 197.
        ASSERT_EQ(f.bar->PixelPos(), 193);
        const QImage image = f.grab();
        // Bars from y 6 to 8, nothing above or below.
        EXPECT_EQ(image.pixel(50, 5), kPanel) << c.name;
        EXPECT_EQ(image.pixel(50, 6), kPlayedBorder) << c.name;
        EXPECT_EQ(image.pixel(50, 7), kPlayedLine) << c.name;
        EXPECT_EQ(image.pixel(50, 8), kPlayedBorder) << c.name;
        EXPECT_EQ(image.pixel(50, 9), kPanel) << c.name;
        EXPECT_EQ(image.pixel(300, 6), c.restBorder) << c.name;
        EXPECT_EQ(image.pixel(300, 7), c.restLine) << c.name;
        EXPECT_EQ(image.pixel(385, 8), c.restBorder) << c.name;
        EXPECT_EQ(image.pixel(386, 7), kPanel) << c.name; // the right padding stays clear
        // The knob: 11 pixels from x 187 and from y 2, outlined, filled with the played line's colour.
        EXPECT_EQ(image.pixel(192, 2), kKnobOutline) << c.name;
        EXPECT_EQ(image.pixel(192, 12), kKnobOutline) << c.name;
        EXPECT_EQ(image.pixel(187, 7), kKnobOutline) << c.name;
        EXPECT_EQ(image.pixel(197, 7), kKnobOutline) << c.name;
        EXPECT_EQ(image.pixel(192, 1), kPanel) << c.name;
        EXPECT_EQ(image.pixel(192, 13), kPanel) << c.name;
        EXPECT_EQ(image.pixel(186, 7), kPlayedLine) << c.name;
        EXPECT_EQ(image.pixel(192, 7), kPlayedLine) << c.name;
        EXPECT_EQ(image.pixel(192, 4), kPlayedLine) << c.name;
        control_pictures::saveGrab(
            f.panel, QString("seekbar-half-played-%1").arg(c.recordOver ? "record-over" : "plain"));
    }
}

TEST(OzAudioProgressBarTest, AtTheStartNoRedZoneAndDisabledNoKnob)
{
    BarOnPanel f;
    f.bar->setDuration(60);
    f.bar->setPosition(0);
    QImage image = f.grab();
    EXPECT_EQ(image.pixel(300, 6), kRestBorder); // record over is on, but nothing is played
    EXPECT_EQ(image.pixel(300, 7), kRestLine);
    EXPECT_EQ(image.pixel(5, 2), kKnobOutline);

    f.bar->setEnabled(false);
    // An image is a snapshot, so the change needs a new grab. Without the knob, the panel shows
    // above the bar and the rest line where the knob stood.
    image = f.grab();
    EXPECT_EQ(image.pixel(5, 2), kPanel);
    EXPECT_EQ(image.pixel(5, 7), kRestLine);
}

TEST(OzAudioProgressBarTest, OpenLengthSweepsEveryFifteenSeconds)
{
    OzAudioProgressBar bar(nullptr, 400, 15);
    bar.setDuration(0);
    for (double position : { 7.5, 22.5 }) {
        bar.setPosition(position);
        EXPECT_EQ(bar.PixelPos(), 193) << position;
    }
    bar.setPosition(15);
    EXPECT_EQ(bar.PixelPos(), 0);
}

TEST(OzAudioProgressBarTest, PastTheEndWithRecordOverShowsTheRewindMarker)
{
    for (bool recordOver : { true, false }) {
        BarOnPanel f;
        f.bar->setRecordOver(recordOver);
        f.bar->setDuration(60);
        f.bar->setPosition(90);
        EXPECT_EQ(f.bar->PixelPos(), 386);
        EXPECT_EQ(f.bar->RewindMarkerLoaded(), recordOver);
        const QImage image = f.grab();
        // The marker's left bar, right edge at the control's, from y 3 to 11.
        const QRgb ink = qRgb(160, 20, 20);
        // The 31 x 9 marker starts at x 369 and covers rows 3 to 11, centred on row 7. Comparing
        // with recordOver checks its presence in one pass and its absence in the other.
        EXPECT_EQ(image.pixel(400 - 31, 3) == ink, recordOver);
        EXPECT_EQ(image.pixel(400 - 31, 11) == ink, recordOver);
        EXPECT_NE(image.pixel(400 - 31, 2), ink);
        EXPECT_EQ(image.pixel(399, 7), kPanel); // white marker pixels are transparent
        if (recordOver)
            control_pictures::saveGrab(f.panel, "seekbar-rewind-marker");
    }
    const QImage marker = OzAudioProgressBar::rewindOverlay();
    EXPECT_EQ(marker.size(), QSize(31, 9));
}

TEST(OzAudioProgressBarTest, DragReportsOnceWithTheReleasedPosition)
{
    BarOnPanel f;
    f.bar->setDuration(60);
    QSignalSpy changes(f.bar, &OzAudioProgressBar::OnChange);
    QTest::mousePress(f.bar, Qt::LeftButton, {}, at(100));
    EXPECT_TRUE(f.bar->Dragging());
    QTest::mouseMove(f.bar, at(150));
    EXPECT_EQ(f.bar->PixelPos(), 150);
    EXPECT_EQ(changes.count(), 0);
    f.bar->setPosition(5); // the player's report while the user drags is ignored
    EXPECT_EQ(f.bar->PixelPos(), 150);
    QTest::mouseMove(f.bar, at(395)); // beyond the end: stops at the end
    EXPECT_EQ(f.bar->PixelPos(), 386);
    // The release point decides, not the last move to 395: pixel 200 is about 31.09 s.
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, at(200));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<OzAudioProgressBar*>(), f.bar);
    EXPECT_DOUBLE_EQ(changes.at(0).at(1).toDouble(), 60.0 * 200 / 386);
    EXPECT_DOUBLE_EQ(f.bar->Position(), 60.0 * 200 / 386);
    EXPECT_EQ(f.bar->PixelPos(), 200);
    EXPECT_FALSE(f.bar->Dragging());
    control_pictures::saveGrab(f.panel, "seekbar-after-drag");
}

TEST(OzAudioProgressBarTest, ReleaseLeftOfTheStartRecordsOverFromZero)
{
    OzAudioProgressBar bar(nullptr, 400, 15);
    bar.setDuration(60);
    bar.setPosition(30);
    QSignalSpy changes(&bar, &OzAudioProgressBar::OnChange);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at(193));
    QTest::mouseMove(&bar, at(-20));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(-20));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_DOUBLE_EQ(changes.at(0).at(1).toDouble(), 0);
    EXPECT_EQ(bar.PixelPos(), 0);
    // Standing at 0 does not count as voice over by itself; having been dragged there makes the
    // difference.
    EXPECT_TRUE(bar.DraggedToZero());
    EXPECT_TRUE(bar.isVoiceOver());

    bar.setPosition(0); // the player reporting the start keeps it
    EXPECT_TRUE(bar.isVoiceOver());
    // 0.001 / 60 * 386 is far below one pixel, so the knob stays put, yet a position above 0 ends
    // the effect of the drag.
    bar.setPosition(0.001); // above 0, still on pixel 0
    EXPECT_EQ(bar.PixelPos(), 0);
    EXPECT_FALSE(bar.isVoiceOver());
}

TEST(OzAudioProgressBarTest, IsVoiceOverWhereTheKnobStands)
{
    // Without a drag, voice over needs record over switched on and a position strictly between
    // start and end: 59.99 of 60 still counts, 0 and 60 do not.
    const struct {
        double position;
        bool recordOver;
        bool voiceOver;
    } cases[] = {
        { 0, true, false },
        { 30, true, true },
        { 59.99, true, true },
        { 60, true, false },
        { 30, false, false },
    };
    for (const auto& c : cases) {
        OzAudioProgressBar bar(nullptr, 400, 15);
        bar.setRecordOver(c.recordOver);
        bar.setDuration(60);
        bar.setPosition(c.position);
        EXPECT_EQ(bar.isVoiceOver(), c.voiceOver) << c.position << " " << c.recordOver;
    }
    // Switching record over forgets a drag to zero.
    OzAudioProgressBar bar(nullptr, 400, 15);
    bar.setDuration(60);
    // A press and a release on pixel 0 are enough for a drag to zero; no move event is needed
    // between them.
    QTest::mousePress(&bar, Qt::LeftButton, {}, at(10));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(0));
    EXPECT_TRUE(bar.isVoiceOver());
    bar.setRecordOver(false);
    bar.setRecordOver(true);
    EXPECT_FALSE(bar.isVoiceOver());
}

TEST(OzAudioProgressBarTest, LeavingWhileDraggingReportsAndEndsTheDrag)
{
    OzAudioProgressBar bar(nullptr, 400, 15);
    bar.setDuration(60);
    QSignalSpy changes(&bar, &OzAudioProgressBar::OnChange);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at(100));
    QTest::mouseMove(&bar, at(193));
    // Qt keeps the mouse while the button is held, so the leave is sent here by hand.
    QEvent leave(QEvent::Leave);
    // A leave event carries no position, so the report uses the last move: pixel 193, or 30 s.
    // sendEvent returns after the handler has run, so the spy can be read at once.
    QCoreApplication::sendEvent(&bar, &leave);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_DOUBLE_EQ(changes.at(0).at(1).toDouble(), 30);
    EXPECT_FALSE(bar.Dragging());
    bar.setPosition(45);
    EXPECT_DOUBLE_EQ(bar.Position(), 45);
}

TEST(OzAudioProgressBarTest, ClickWithAnotherButtonMovesTheKnobWithinTheControl)
{
    OzAudioProgressBar bar(nullptr, 400, 15);
    bar.setDuration(60);
    QSignalSpy changes(&bar, &OzAudioProgressBar::OnChange);
    // The click sends a press and a release, which together give one report.
    QTest::mouseClick(&bar, Qt::RightButton, {}, at(193));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(bar.PixelPos(), 193);
    EXPECT_DOUBLE_EQ(bar.Position(), 30);
}

TEST(OzAudioProgressBarTest, SetColors)
{
    OzAudioProgressBar bar(nullptr, 400, 15);
    // Ordinary colours go to the line and its border alike; the knob's outline keeps its own
    // colour.
    bar.setColors(0x0000FF, 0x00FF00);
    EXPECT_EQ(bar.ForegroundColor(), 0x0000FFu);
    EXPECT_EQ(bar.ForegroundBorderColor(), 0x0000FFu);
    EXPECT_EQ(bar.BackgroundColor(), 0x00FF00u);
    EXPECT_EQ(bar.BackgroundBorderColor(), 0x00FF00u);
    EXPECT_EQ(bar.ButtonBorderColor(), 0x726D5Fu);
    // This pair gets borders of their own shades and a grey background in place of the one passed.
    // With red in the lowest byte, the results are the colours the painting tests expect: 0x668B90
    // is kPlayedBorder (144, 139, 102) and 0xA3A3A3 is kRestLine.
    bar.setColors(0x676A69, 0x17D3E9);
    EXPECT_EQ(bar.ForegroundColor(), 0x676A69u);
    EXPECT_EQ(bar.ForegroundBorderColor(), 0x668B90u);
    EXPECT_EQ(bar.BackgroundColor(), 0xA3A3A3u);
    EXPECT_EQ(bar.BackgroundBorderColor(), 0x91B4BAu);
}

} // namespace
