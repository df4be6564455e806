/*
 * Checks a two-colour button whose glyph is recoloured so that one colour is drawn and its
 * complement is left transparent. Colours go in as TColor values, with red in the lowest byte, and
 * come back as QRgb pixels read from the glyph or from a grab of the parent panel. The glyph tests
 * recolour a small cross or have the button build its own menu glyph. The mouse tests send press,
 * release, enter and leave events and compare BtnState and the OnClick count. Each test builds its
 * own buttons, so no state passes between them.
 */
#include <QFontMetrics>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/tests/ControlPictures.h"

using namespace tellora;

namespace {

// A 12 x 10 glyph: a black cross on white.
QImage blackCrossOnWhite()
{
    // The bars are column 5 and row 4. Row 4 ends at x 9, so columns 10 and 11 stay white, and so
    // do all four corners, which the tests read as background.
    QImage glyph(12, 10, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    for (int i = 0; i < 10; ++i) {
        glyph.setPixel(5, i, qRgb(0, 0, 0));
        glyph.setPixel(i, 4, qRgb(0, 0, 0));
    }
    return glyph;
}

TEST(OzBiColorTransButtonTest, Defaults)
{
    OzBiColorTransButton button(nullptr, 0x676A69);
    EXPECT_EQ(button.size(), QSize(75, 25));
    EXPECT_EQ(button.TransparentColor(), 0xFFFFFFu);
    EXPECT_EQ(button.ForegroundColor(), 0x676A69u);
    EXPECT_TRUE(button.HotTrack());
    EXPECT_FALSE(button.Cancel());
    EXPECT_TRUE(button.Glyph().isNull());
}

TEST(OzBiColorTransButtonTest, RecolouringByTheBlueByte)
{
    const struct {
        const char* name;
        QRgb crossFrom; // colour of the cross before
        // TColor keeps red in the low byte and blue in the high one, the reverse of qRgb: 0x0000FF
        // is red, qRgb(255, 0, 0).
        TColor newColor; // foreground asked for
        QRgb crossTo; // colour of the cross after
        QRgb elsewhereTo; // colour of every other pixel after
    } cases[] = {
        // Black on white to red: red and its complement $FFFF00, which is (0, 255, 255).
        { "black to red", qRgb(0, 0, 0), 0x0000FF, qRgb(255, 0, 0), qRgb(0, 255, 255) },
        // Pure red has blue 0 like black: the recolouring takes it for the foreground too.
        { "red taken as black", qRgb(255, 0, 0), 0x00FF00, qRgb(0, 255, 0), qRgb(255, 0, 255) },
    };
    for (const auto& c : cases) {
        OzBiColorTransButton button(nullptr, 0x000000);
        QImage glyph = blackCrossOnWhite();
        // Only the upright bar takes crossFrom; the level bar stays black outside column 5. In the
        // second case the glyph therefore holds red and black at once, and both must end up in the
        // new colour, while white, with blue 255, goes to the complement.
        for (int i = 0; i < 10; ++i)
            glyph.setPixel(5, i, c.crossFrom);
        button.setGlyph(glyph);
        button.changeForegroundColor(c.newColor);
        EXPECT_EQ(button.ForegroundColor(), c.newColor) << c.name;
        // The transparent colour has to follow the foreground, because painting leaves out the
        // pixels of that colour.
        EXPECT_EQ(button.TransparentColor(), OzBiColorTransButton::complementOf(c.newColor)) << c.name;
        const QImage& out = button.Glyph();
        EXPECT_EQ(out.pixel(5, 0), c.crossTo) << c.name;
        EXPECT_EQ(out.pixel(0, 4), c.crossTo) << c.name; // the black bar
        EXPECT_EQ(out.pixel(0, 0), c.elsewhereTo) << c.name;
        EXPECT_EQ(out.pixel(11, 9), c.elsewhereTo) << c.name;
    }
    // The complement is each byte taken from 255: 0xFFFFFF less 0x0000FF is 0xFFFF00.
    EXPECT_EQ(OzBiColorTransButton::complementOf(0x0000FF), 0xFFFF00u);
}

TEST(OzBiColorTransButtonTest, RecolouringAnEmptyGlyphOrToTheSameColourChangesNothing)
{
    OzBiColorTransButton empty(nullptr, 0x000000);
    // Without a glyph the call is dropped as a whole: even the two colour properties keep their
    // old values.
    empty.changeForegroundColor(0x0000FF);
    EXPECT_EQ(empty.ForegroundColor(), 0x000000u);
    EXPECT_EQ(empty.TransparentColor(), 0xFFFFFFu);

    OzBiColorTransButton same(nullptr, 0x000000);
    same.setGlyph(blackCrossOnWhite());
    same.changeForegroundColor(0x000000);
    EXPECT_EQ(same.Glyph().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(same.TransparentColor(), 0xFFFFFFu);
}

TEST(OzBiColorTransButtonTest, CopyChangeForegroundKeysOnTheLowerLeftPixel)
{
    QImage dest;
    // 0x00A0FF is red 255, green 160, blue 0. Its complement is 0, 95, 255, which is expected at
    // (0, 0); that corner is white in the source, like the lower left pixel (0, 9). The null
    // destination gets its size from the source.
    OzBiColorTransButton::copyChangeForeground(blackCrossOnWhite(), dest, 0x00A0FF); // orange
    ASSERT_EQ(dest.size(), QSize(12, 10));
    EXPECT_EQ(dest.pixel(5, 2), qRgb(255, 160, 0));
    EXPECT_EQ(dest.pixel(0, 0), qRgb(0, 95, 255));
    EXPECT_FALSE(dest.hasAlphaChannel());
}

TEST(OzBiColorTransButtonTest, MenuGlyphTextPlace)
{
    // The places fit 17 less half the width, rounded up, and never below 3. Width 9 gives 17 - 5 =
    // 12, the same as width 10; 28 gives exactly 3; 40 would give -3 and is held at 3, clear of
    // the frame.
    const struct {
        int textWidth;
        int x;
    } cases[] = { { 40, 3 }, { 28, 3 }, { 9, 12 }, { 10, 12 }, { 1, 16 }, { 0, 17 } };
    for (const auto& c : cases)
        EXPECT_EQ(OzBiColorTransButton::menuGlyphTextX(c.textWidth), c.x) << c.textWidth;
}

TEST(OzBiColorTransButtonTest, MenuGlyphIsTwoColouredWithADoubleFrameAndCutCorners)
{
    OzBiColorTransButton button(nullptr, 0x676A69);
    button.createMenuGlyph("Menu");
    const QImage& glyph = button.Glyph();
    ASSERT_EQ(glyph.size(), QSize(32, 16));
    const QRgb fg = qRgb(0x69, 0x6A, 0x67);
    const QRgb clear = qRgb(255, 255, 255);
    // Smoothed text would leave blended pixels, and each blend would add a third colour to this
    // set.
    QSet<QRgb> colours;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            colours.insert(glyph.pixel(x, y));
    EXPECT_EQ(colours, (QSet<QRgb> { fg, clear })) << "no anti-aliased text";
    for (QPoint corner : { QPoint(0, 0), QPoint(31, 0), QPoint(0, 15), QPoint(31, 15) })
        EXPECT_EQ(glyph.pixel(corner), clear) << corner.x() << "," << corner.y();
    // Points on the outer frame line (rows 0 and 15, columns 0 and 31) and on the inner one (rows
    // 1 and 14, columns 1 and 30). Only the four outermost corner pixels are cut, so their
    // neighbours (0, 1) and (1, 0) are already foreground.
    for (QPoint frame :
        { QPoint(0, 1), QPoint(1, 0), QPoint(1, 1), QPoint(30, 14), QPoint(31, 14), QPoint(30, 15),
            QPoint(16, 0), QPoint(16, 1), QPoint(16, 14), QPoint(16, 15), QPoint(0, 8), QPoint(30, 8) })
        EXPECT_EQ(glyph.pixel(frame), fg) << frame.x() << "," << frame.y();
    EXPECT_EQ(glyph.pixel(2, 2), clear); // inside the inner frame

    // The text stands centred on x 17 from its measured width.
    QFont font = button.font();
    // These settings must match the font the menu glyph is drawn with, or the measured width says
    // nothing about the place of the text.
    font.setPointSize(7);
    font.setStyleStrategy(QFont::NoAntialias);
    // Measuring against the glyph makes the 7 points convert to pixels at the resolution of that
    // image, not of the screen.
    const int width = QFontMetrics(font, &glyph).horizontalAdvance("Menu");
    // Start values that any text pixel replaces. If none is found, right stays below left and the
    // assertion after the loop stops the test. The loop keeps to x 2 to 29 and y 2 to 13, so frame
    // pixels are not taken for text.
    int left = 99, right = -1;
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 30; ++x)
            if (glyph.pixel(x, y) == fg) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    EXPECT_GE(left, OzBiColorTransButton::menuGlyphTextX(width));
    // The first letter may begin up to two pixels after the text origin, as glyphs have a blank
    // margin on their left.
    EXPECT_LE(left, OzBiColorTransButton::menuGlyphTextX(width) + 2);
    // Adding 1 takes the right edge of the last pixel: a text from x 5 to x 28 has its centre at
    // 34 / 2 = 17.
    EXPECT_NEAR((left + right + 1) / 2.0, 17, 2);
}

TEST(OzBiColorTransButtonTest, PaintsOnlyForegroundPixelsAndShiftsWhenDown)
{
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    // A panel colour that is neither the red foreground nor its complement, so a pixel of this
    // colour proves that nothing was drawn there.
    palette.setColor(QPalette::Window, QColor(40, 60, 200));
    panel.setPalette(palette);
    panel.resize(30, 20);
    auto* button = new OzBiColorTransButton(&panel, 0x000000);
    // The button fills the panel from (0, 0), so panel and button coordinates are the same in the
    // grabs below.
    button->setGeometry(0, 0, 30, 20);
    button->setGlyph(blackCrossOnWhite());
    button->changeForegroundColor(0x0000FF);

    QImage normal = panel.grab().toImage();
    // The glyph is drawn one pixel in from the top left, which puts its pixel (5, 0) at (6, 1).
    EXPECT_EQ(normal.pixel(1 + 5, 1 + 0), qRgb(255, 0, 0));
    EXPECT_EQ(normal.pixel(1 + 0, 1 + 0), qRgb(40, 60, 200)) << "the transparent colour shows the panel";
    EXPECT_EQ(normal.pixel(0, 0), qRgb(40, 60, 200));

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->BtnState(), OzBiColorTransButton::bsDown);
    QImage down = panel.grab().toImage();
    EXPECT_EQ(down.pixel(2 + 5, 2 + 0), qRgb(255, 0, 0));
    // With the glyph moved to (2, 2) while pressed, (6, 1) lies above it and shows the panel
    // again; the old picture must not remain.
    EXPECT_EQ(down.pixel(1 + 5, 1 + 0), qRgb(40, 60, 200));
    control_pictures::saveGrab(panel, "bicolor-button-down");
}

TEST(OzBiColorTransButtonTest, ReleaseOnTheLeftOrTopLineCountsAsOutside)
{
    // The button has its default size of 75 x 25, so x 74 is the last column and x 75 is outside.
    // Column 0 and row 0 count as outside for the hover state only: the release there still
    // clicks.
    const struct {
        QPoint at;
        bool hotTrack;
        OzBiColorTransButton::TBtnState state;
        int clicks;
    } cases[] = {
        { { 10, 10 }, true, OzBiColorTransButton::bsOver, 1 },
        { { 10, 10 }, false, OzBiColorTransButton::bsNormal, 1 },
        { { 0, 10 }, true, OzBiColorTransButton::bsNormal, 1 },
        { { 10, 0 }, true, OzBiColorTransButton::bsNormal, 1 },
        { { 74, 10 }, true, OzBiColorTransButton::bsOver, 1 },
        { { 75, 10 }, true, OzBiColorTransButton::bsDown, 0 }, // outside: the leave event resets it
    };
    for (const auto& c : cases) {
        OzBiColorTransButton button(nullptr, 0x000000);
        button.setHotTrack(c.hotTrack);
        QSignalSpy clicks(&button, &OzBiColorTransButton::OnClick);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(button.BtnState(), c.state) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(clicks.count(), c.clicks) << c.at.x() << "," << c.at.y();
    }
}

TEST(OzBiColorTransButtonTest, HotTrackingOnEnterAndLeave)
{
    for (bool hotTrack : { true, false }) {
        OzBiColorTransButton button(nullptr, 0x000000);
        button.setHotTrack(hotTrack);
        // The events are sent straight to the button, so the result does not depend on where the
        // real pointer is.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(&button, &enter);
        EXPECT_EQ(
            button.BtnState(), hotTrack ? OzBiColorTransButton::bsOver : OzBiColorTransButton::bsNormal);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        EXPECT_EQ(button.BtnState(), OzBiColorTransButton::bsNormal);
    }
}

} // namespace
