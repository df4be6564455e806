/*
 * Checks a speed button that draws one image of a strip per state, with a caption on top, and that
 * can stay down when it belongs to a group. The tests fill each image of the strip with its own
 * colour, so a single pixel of a grab tells which image was drawn. Mouse input runs as press, move
 * and release, and the tests follow it through State, Down and the click signals. The remaining
 * tests cover the palette, the Alt key and hovering.
 */
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/tests/ControlPictures.h"

using namespace tellora;
using control_pictures::boxOfColor;

namespace {

// These colours differ from one another and from the caption colours below, so a pixel belongs to
// exactly one image or to the text.
const QRgb kUpColor = qRgb(0, 160, 0);
const QRgb kDisabledColor = qRgb(200, 0, 200);
const QRgb kDownColor = qRgb(0, 0, 160);
const QRgb kExclusiveColor = qRgb(160, 160, 0);

// A strip of count images, each 20 x 20 and filled with the colour of its state.
QImage stateStrip(int count)
{
    // The order is that of the button states: up, disabled, down, exclusive. With four entries,
    // count may be 1 to 4.
    const QRgb colors[] = { kUpColor, kDisabledColor, kDownColor, kExclusiveColor };
    QImage strip(20 * count, 20, QImage::Format_RGB32);
    for (int k = 0; k < count; ++k)
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                strip.setPixel(20 * k + x, y, colors[k]);
    return strip;
}

// Palette colours the caption is drawn in, easy to find in a grab.
const QRgb kTextColor = qRgb(0, 0, 0);
const QRgb kHighlight = qRgb(255, 255, 0);
const QRgb kShadow = qRgb(255, 0, 0);

std::unique_ptr<TOzSpeedButton> captionedButton(int imageCount, const QString& caption)
{
    auto button = std::make_unique<TOzSpeedButton>();
    // The button is as large as one image, so the image reaches every corner and pixel (0, 0)
    // shows which one is drawn.
    button->resize(20, 20);
    button->setGlyph(stateStrip(imageCount));
    // setGlyph has already derived this count from the strip, as 20 * count by 20 holds count
    // squares; setting it again makes the count explicit.
    button->setNumGlyphs(imageCount);
    button->setCaption(caption);
    QPalette palette = button->palette();
    palette.setColor(QPalette::WindowText, kTextColor);
    palette.setColor(QPalette::Light, kHighlight);
    palette.setColor(QPalette::Dark, kShadow);
    button->setPalette(palette);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    font.setBold(true);
    // Without smoothing, the letters consist of pure palette colours, which the search for an
    // exact colour needs.
    font.setStyleStrategy(QFont::NoAntialias);
    button->setFont(font);
    return button;
}

TEST(TOzSpeedButtonTest, Defaults)
{
    TOzSpeedButton button;
    EXPECT_EQ(button.size(), QSize(23, 22));
    EXPECT_EQ(button.NumGlyphs(), 1);
    EXPECT_EQ(button.Spacing(), 4);
    EXPECT_EQ(button.Margin(), -1);
    EXPECT_EQ(button.Layout(), 0);
    EXPECT_TRUE(button.Transparent());
    EXPECT_FALSE(button.Down());
    EXPECT_FALSE(button.AllowAllUp());
    EXPECT_EQ(button.State(), bsUp);
}

TEST(TOzSpeedButtonTest, ImageCountFromTheGlyphAndNumGlyphs)
{
    // The count is width divided by height when that is a whole number: 80 / 20 = 4. Above four it
    // becomes one, and if the strip does not divide evenly or has a zero side, the earlier count
    // stays.
    const struct {
        QSize strip;
        int before;
        int expected;
    } cases[] = {
        { { 160, 20 }, 4, 1 }, // eight images are more than four: one
        { { 80, 20 }, 1, 4 },
        { { 60, 20 }, 1, 3 },
        { { 50, 20 }, 2, 2 }, // not a whole multiple: the count stays
        { { 0, 20 }, 3, 3 },
        { { 20, 0 }, 3, 3 },
    };
    for (const auto& c : cases) {
        TOzSpeedButton button;
        // The count is set before the glyph, so a kept value can be told from a derived one.
        button.setNumGlyphs(c.before);
        QImage strip(c.strip, QImage::Format_RGB32);
        strip.fill(Qt::white);
        button.setGlyph(strip);
        EXPECT_EQ(button.NumGlyphs(), c.expected) << c.strip.width() << "x" << c.strip.height();
    }
    TOzSpeedButton button;
    // A count set directly is held to the maximum of four, unlike eight images found in a strip,
    // which give one.
    button.setNumGlyphs(7);
    EXPECT_EQ(button.NumGlyphs(), 4);
}

TEST(TOzSpeedButtonTest, ImageOfEachStateForEachImageCount)
{
    // Rows: image count; columns: up, disabled, down, exclusive.
    const int expected[5][4] = { {}, { 0, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 1, 2, 0 }, { 0, 1, 2, 3 } };
    // Row 0 of the table is only a filler, as counts start at 1. A state without an image of its
    // own uses image 0: with three images, exclusive shows the up image and not the down image.
    for (int count = 1; count <= 4; ++count)
        for (int state = 0; state < 4; ++state)
            EXPECT_EQ(TButtonGlyph::imageIndexFor(TButtonState(state), count), expected[count][state])
                << count << " " << state;
}

TEST(TOzSpeedButtonTest, DownRulesWithAndWithoutGroup)
{
    TOzSpeedButton loose;
    loose.setDown(true);
    EXPECT_FALSE(loose.Down()); // no group: never down

    TOzSpeedButton first, second;
    // The group has to be set before setDown, which has no effect on a button without one.
    first.setGroupIndex(1);
    second.setGroupIndex(1);
    first.setDown(true);
    second.setDown(true);
    EXPECT_TRUE(first.Down()); // a group releases no other button
    EXPECT_TRUE(second.Down());
    EXPECT_EQ(first.State(), bsExclusive);

    first.setDown(false);
    EXPECT_TRUE(first.Down()); // down without AllowAllUp stays down
    second.setAllowAllUp(true);
    second.setDown(false);
    // Only this button has AllowAllUp, so only this one can be raised again by setDown(false).
    EXPECT_FALSE(second.Down());
    EXPECT_EQ(second.State(), bsUp);
}

struct ReleaseCase {
    QPoint at;
    // Whether a release at this point, after a press at (10, 10), emits OnClick.
    bool clicks;
};

TEST(TOzSpeedButtonTest, ReleaseInsideClicksAndTheBottomEdgeCountsAsInside)
{
    const ReleaseCase cases[] = {
        { { 10, 10 }, true },
        { { 39, 10 }, true }, // last column
        { { 10, 20 }, true }, // y equal to the height is still inside
        { { 40, 10 }, false }, // x equal to the width is outside
        { { 10, 21 }, false },
        { { -1, 10 }, false },
    };
    for (const auto& c : cases) {
        TOzSpeedButton button;
        // At 40 x 20 the inside is x 0 to 39 but y 0 to 20: the right edge is exclusive and the
        // bottom edge inclusive.
        button.resize(40, 20);
        button.setGlyph(stateStrip(4));
        QSignalSpy clicks(&button, &TOzSpeedButton::OnClick);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(button.State(), bsDown);
        // The pointer moves to the release point first, as in a real drag, so the button has
        // followed it there before the release.
        QTest::mouseMove(&button, c.at);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicks.count(), c.clicks ? 1 : 0) << c.at.x() << "," << c.at.y();
        // A button without a group comes back up whether or not the release counted as a click,
        // and the drag ends in both cases.
        EXPECT_EQ(button.State(), bsUp);
        EXPECT_FALSE(button.Dragging());
    }
}

TEST(TOzSpeedButtonTest, DraggingOutAndBackShowsUpThenDown)
{
    TOzSpeedButton button;
    button.resize(40, 20);
    // Press and moves are built by hand so that each move carries the left button as held, which
    // makes it part of a drag.
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &press);
    // The points lie right of the button, on the inclusive bottom edge, above the button and on
    // its first pixel. The state must change at each of them, with no release in between.
    const struct {
        QPoint at;
        TButtonState state;
    } moves[] = { { { 50, 5 }, bsUp }, { { 39, 20 }, bsDown }, { { 5, -1 }, bsUp }, { { 0, 0 }, bsDown } };
    for (const auto& m : moves) {
        QMouseEvent move(QEvent::MouseMove, QPointF(m.at), QPointF(m.at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&button, &move);
        EXPECT_EQ(button.State(), m.state) << m.at.x() << "," << m.at.y();
    }
}

TEST(TOzSpeedButtonTest, GroupButtonTogglesDownByClicksOnlyWithAllowAllUp)
{
    for (bool allowAllUp : { false, true }) {
        TOzSpeedButton button;
        button.resize(40, 20);
        button.setGroupIndex(3);
        button.setAllowAllUp(allowAllUp);
        QSignalSpy clicks(&button, &TOzSpeedButton::OnClick);
        // The first click puts the button down under both settings; AllowAllUp matters only for
        // the later click on a button that is already down.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(button.Down());
        EXPECT_EQ(button.State(), bsExclusive);
        // Pressing a down button keeps it drawn down; released outside it stays exclusive.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(button.State(), bsExclusive);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(100, 10));
        EXPECT_EQ(button.State(), bsExclusive);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
        // With AllowAllUp the second full click raises the button, without it the button stays
        // down.
        EXPECT_EQ(button.Down(), !allowAllUp);
        EXPECT_EQ(button.State(), allowAllUp ? bsUp : bsExclusive);
        // Two full clicks count, even if the second one leaves the button down; the press that was
        // released outside does not.
        EXPECT_EQ(clicks.count(), 2);
    }
}

TEST(TOzSpeedButtonTest, DoubleClickFiresOnlyOnADownButton)
{
    TOzSpeedButton loose;
    loose.resize(40, 20);
    QSignalSpy looseDouble(&loose, &TOzSpeedButton::OnDblClick);
    QTest::mouseDClick(&loose, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(looseDouble.count(), 0);

    TOzSpeedButton grouped;
    grouped.resize(40, 20);
    grouped.setGroupIndex(1);
    // AllowAllUp stays off, so the clicks that belong to a double click cannot raise the button
    // before the signal is due.
    grouped.setDown(true);
    QSignalSpy groupedDouble(&grouped, &TOzSpeedButton::OnDblClick);
    QTest::mouseDClick(&grouped, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(groupedDouble.count(), 1);
}

TEST(TOzSpeedButtonTest, DisabledOneImageButtonShowsTheUpImageAndAnEmbossedCaption)
{
    auto button = captionedButton(1, "W");
    button->setEnabled(false);
    EXPECT_EQ(button->State(), bsDisabled);
    const QImage grab = button->grab().toImage();
    // With one image there is no disabled picture to show, so image 0 is drawn and only the
    // embossed caption marks the state. The corners are read because the caption does not reach
    // them.
    EXPECT_EQ(grab.pixel(0, 0), kUpColor);
    EXPECT_EQ(grab.pixel(19, 19), kUpColor);
    const QRect shadow = boxOfColor(grab, kShadow);
    const QRect highlight = boxOfColor(grab, kHighlight);
    ASSERT_FALSE(shadow.isEmpty());
    ASSERT_FALSE(highlight.isEmpty());
    // The highlight copy lies one pixel right and down of the shadow copy (partly covered by it).
    EXPECT_EQ(highlight.bottomRight(), shadow.bottomRight() + QPoint(1, 1));
    // The normal text colour must be gone: the caption is replaced by its two embossed copies, not
    // drawn over them.
    EXPECT_TRUE(boxOfColor(grab, kTextColor).isEmpty());

    button->setEnabled(true);
    EXPECT_EQ(button->State(), bsUp);
    control_pictures::saveGrab(*button, "speed-button-disabled");
}

TEST(TOzSpeedButtonTest, DisabledImageWithTwoImagesAndDownCaptionShift)
{
    auto button = captionedButton(4, "W");
    // The place of the caption on the raised button is the reference for the shift measured below.
    const QRect upText = boxOfColor(button->grab().toImage(), kTextColor);
    ASSERT_FALSE(upText.isEmpty());

    QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(5, 5));
    const QImage pressed = button->grab().toImage();
    // The image itself does not move when pressed, as pixel (0, 0) is still covered; only the
    // caption shifts, by two pixels each way.
    EXPECT_EQ(pressed.pixel(0, 0), kDownColor);
    EXPECT_EQ(boxOfColor(pressed, kTextColor), upText.translated(2, 2));
    control_pictures::saveGrab(*button, "speed-button-pressed");
    // The press has to end before the button is disabled, so that the last check starts from a
    // raised button.
    QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(5, 5));

    button->setEnabled(false);
    // With four images the disabled state has its own picture, so the disabled colour shows here
    // and not the up colour.
    EXPECT_EQ(button->grab().toImage().pixel(0, 0), kDisabledColor);
}

TEST(TOzSpeedButtonTest, ImagesAreCutOntoTheButtonFaceOfThePresentPalette)
{
    TOzSpeedButton button;
    button.resize(20, 20);
    QImage strip(20, 20, QImage::Format_ARGB32);
    // Transparent pixels take the button face colour when drawn, and the single opaque one must
    // keep its black.
    strip.fill(Qt::transparent);
    strip.setPixel(10, 10, qRgb(0, 0, 0));
    button.setGlyph(strip);
    // The glyph is set once and the palette changes after it. An image prepared for the first face
    // colour would show that colour again in the second round, so it has to be made anew.
    for (QColor face : { QColor(10, 200, 30), QColor(240, 240, 240) }) {
        QPalette palette = button.palette();
        palette.setColor(QPalette::Button, face);
        button.setPalette(palette);
        const QImage grab = button.grab().toImage();
        EXPECT_EQ(grab.pixel(0, 0), face.rgb());
        EXPECT_EQ(grab.pixel(10, 10), qRgb(0, 0, 0));
    }
}

TEST(TOzSpeedButtonTest, AltAcceleratorClicksAnEnabledButton)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* button = new TOzSpeedButton(&window);
    // The ampersand makes P the accelerator key.
    button->setCaption("&Play");
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicks(button, &TOzSpeedButton::OnClick);
    // The key goes to the window and not to the button, as it would when something else has the
    // focus.
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    button->setEnabled(false);
    // The same key that clicked before must do nothing once the button is disabled.
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(TOzSpeedButtonTest, HoverCountsOnlyOnFlatButtons)
{
    for (bool flat : { false, true }) {
        // A new button for each round, so no hover state is carried over from the one before.
        TOzSpeedButton button;
        button.setFlat(flat);
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(&button, &enter);
        EXPECT_EQ(button.MouseInControl(), flat);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        EXPECT_FALSE(button.MouseInControl());
    }
}

} // namespace
