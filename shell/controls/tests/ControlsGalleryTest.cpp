/*
 * Puts the shell's controls into one window in their various states, saves a screenshot and checks
 * chosen pixels of the picture. Helper functions paint a glyph and two icon masks; Gallery then
 * lays out speed buttons, two-colour buttons, seek bars, an icon strip and two splitters at fixed
 * places. The test shows the window, holds one button down while it grabs, and compares pixels
 * given in a control's own coordinates and mapped into the window. Sample points therefore follow
 * a control that is moved, but not a change of its inner geometry.
 */
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/controls/GlyphBuilder.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/OzColorizeImageList.h"
#include "shell/controls/OzSplitterEx.h"
#include "shell/controls/OzSplitterExHandle.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/tests/ControlPictures.h"

using namespace tellora;

namespace {

const QColor kBackground(238, 243, 250); // the program's window and frame background
const QColor kShadow(120, 130, 150);
const TColor kSkinBlue = 0xCB622F; // RGB(47, 98, 203), the menu tiles' blue

// A two-colour play glyph: a black triangle on white.
QImage playGlyph()
{
    QImage glyph(16, 14, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    // The triangle loses a row at top and bottom for every second column: column 0 covers rows 0
    // to 13, column 11 rows 5 to 8. The shift by 2 leaves two white columns on either side.
    for (int x = 0; x < 12; ++x)
        for (int y = x / 2; y < 14 - x / 2; ++y)
            glyph.setPixel(x + 2, y, qRgb(0, 0, 0));
    return glyph;
}

// Two 16 x 16 icon masks: a camera and a bin, black on white.
QImage cameraMask()
{
    QImage mask(16, 16, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.fillRect(1, 4, 14, 10, Qt::black);
    p.fillRect(5, 2, 6, 2, Qt::black);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(5, 6, 6, 6);
    return mask;
}

QImage binMask()
{
    QImage mask(16, 16, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.fillRect(2, 2, 12, 2, Qt::black);
    p.fillRect(6, 0, 4, 2, Qt::black);
    p.fillRect(3, 5, 10, 11, Qt::black);
    for (int x : { 5, 8, 11 })
        p.fillRect(x, 7, 1, 7, Qt::white);
    return mask;
}

// Draws the masks of a list in each of the three states, one column per state.
class IconStrip : public QWidget {
public:
    // Keeps a reference to the list, not a copy, so the strip paints the icons and colours the
    // list holds at that moment, and the list must exist whenever it paints.
    IconStrip(const OzColorizeImageList& list, QWidget* parent)
        : QWidget(parent)
        , fList(list)
    {
        resize(3 * 28, 2 * 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const TSelectionState states[] = { ssNormal, ssSelected, ssDisabled };
        for (int s = 0; s < 3; ++s) {
            // The selected icon stands on the highlight of a selected item.
            if (states[s] == ssSelected)
                painter.fillRect(QRect(s * 28, 0, 24, height()), QColor(0, 51, 152));
            // The selected bin (s = 1, i = 1) starts at (32, 25). Its highlight runs from 28 to
            // 51, which leaves 4 pixels on either side of the 16-wide icon.
            for (int i = 0; i < fList.count(); ++i)
                fList.draw(painter, s * 28 + 4, i * 22 + 3, i, states[s]);
        }
    }

private:
    const OzColorizeImageList& fList;
};

QLabel* caption(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// The window is the parent of the controls and deletes them, so the raw pointers are valid as long
// as the Gallery lives.
struct Gallery {
    QWidget window;
    GlyphBuilder builder;
    OzColorizeImageList icons { 16, 16 };
    OzAudioProgressBar* idle = nullptr;
    OzAudioProgressBar* halfPlayed = nullptr;
    OzAudioProgressBar* recordOver = nullptr;
    OzAudioProgressBar* atEnd = nullptr;
    OzAudioProgressBar* recording = nullptr;
    QWidget* iconStrip = nullptr;
    OzSplitterEx* rowSplitter = nullptr;
    OzSplitterEx* columnSplitter = nullptr;
    TOzSpeedButton* pressed = nullptr;

    Gallery()
    {
        window.resize(620, 420);
        window.setAutoFillBackground(true);
        // Children inherit the window's palette. Dark and Light hold the shadow and the white that
        // the test expects in the splitter dots.
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kBackground);
        palette.setColor(QPalette::Button, kBackground);
        palette.setColor(QPalette::Dark, kShadow);
        palette.setColor(QPalette::Light, Qt::white);
        window.setPalette(palette);
        window.setFont(QFont("DejaVu Sans", 8));

        // Speed buttons from a skin picture: up, down, pressed, disabled, with captions.
        caption(&window, "Speed buttons: up, down (group), pressed, disabled", 10, 6);
        // The picture has to be cut before createButton, which builds a button's images from the
        // pieces. Margin 0 picks the default: caps of 9 and 10 columns for a 40-wide picture.
        builder.setGlyph(control_pictures::skinButton(40, 24), 0);
        const char* captions[] = { "&Record", "Play", "Stop", "Delete" };
        TOzSpeedButton* buttons[4];
        for (int i = 0; i < 4; ++i) {
            buttons[i] = builder.createButton(&window, 60, true);
            // Caps of 9 and 10 around a centre of 60 make a button 79 wide, so steps of 95 leave
            // 16 pixels between neighbours.
            buttons[i]->move(10 + i * 95, 26);
            buttons[i]->setCaption(captions[i]);
        }
        buttons[1]->setGroupIndex(1);
        buttons[1]->setDown(true);
        // Nothing here presses this button; the test does so with a mouse press held during the
        // grab.
        pressed = buttons[2];
        buttons[3]->setEnabled(false);
        auto* plain = builder.createButton(&window, 20, true);
        plain->move(10 + 4 * 95, 26);

        // Two-colour buttons: as loaded, recoloured to the skin's blue, menu glyphs.
        caption(&window, "Two-colour buttons: loaded, recoloured, menu glyph, recoloured", 10, 62);
        auto* loaded = new OzBiColorTransButton(&window, 0x000000);
        loaded->setGeometry(10, 82, 24, 19);
        loaded->setGlyph(playGlyph());
        auto* recoloured = new OzBiColorTransButton(&window, 0x000000);
        recoloured->setGeometry(50, 82, 24, 19);
        recoloured->setGlyph(playGlyph());
        recoloured->changeForegroundColor(kSkinBlue);
        auto* menu = new OzBiColorTransButton(&window, 0x676A69);
        menu->setGeometry(90, 82, 35, 19);
        menu->createMenuGlyph("Menu");
        auto* menuBlue = new OzBiColorTransButton(&window, 0x676A69);
        menuBlue->setGeometry(140, 82, 35, 19);
        menuBlue->createMenuGlyph("Menu");
        menuBlue->changeForegroundColor(kSkinBlue);

        // Seek bars.
        caption(&window, "Seek bars", 10, 112);
        const char* barNames[] = { "idle", "half played", "record over", "at the end", "recording" };
        // Addresses of the members, so that the loop can create the bars and store them under
        // their names; the order has to match barNames.
        OzAudioProgressBar** bars[] = { &idle, &halfPlayed, &recordOver, &atEnd, &recording };
        for (int i = 0; i < 5; ++i) {
            caption(&window, barNames[i], 10, 132 + i * 22);
            *bars[i] = new OzAudioProgressBar(&window, 400, 15);
            (*bars[i])->move(110, 132 + i * 22);
        }
        idle->setDuration(60);
        idle->setPosition(0);
        // Record over is on by default. This bar and recordOver share duration and position and
        // differ in this setting alone.
        halfPlayed->setRecordOver(false);
        halfPlayed->setDuration(60);
        halfPlayed->setPosition(30);
        recordOver->setDuration(60);
        recordOver->setPosition(30);
        atEnd->setDuration(60);
        // 90 s of 60 s is held at the end of the bar, where record over brings up the rewind
        // marker.
        atEnd->setPosition(90);
        recording->setDuration(-1);
        recording->setPosition(40); // 10 s into the third sweep

        // Icons in their three states.
        caption(&window, "Icons: normal, selected, disabled", 10, 250);
        // The same blue as the highlight behind the selected column, so a selected icon needs a
        // colour of its own to be seen.
        icons.setForegroundColor(0x983300); // RGB(0, 51, 152)
        icons.setSelectedColor(0xFFFFFF);
        icons.setDisabledColor(0xA0A0A0);
        icons.add(cameraMask());
        icons.add(binMask());
        iconStrip = new IconStrip(icons, &window);
        iconStrip->move(10, 270);

        // Splitters: a row of dots above a strip, a column between side-by-side panes.
        caption(&window, "Splitters", 300, 250);
        rowSplitter = new OzSplitterEx(Qt::Vertical, &window);
        columnSplitter = new OzSplitterEx(Qt::Horizontal, &window);
        for (OzSplitterEx* splitter : { rowSplitter, columnSplitter }) {
            for (const char* text : { "picture", "thumbnails" }) {
                // Created without a parent, as addWidget makes the splitter its owner.
                auto* pane = new QLabel(text);
                pane->setAlignment(Qt::AlignCenter);
                pane->setAutoFillBackground(true);
                QPalette panePalette = pane->palette();
                panePalette.setColor(QPalette::Window, Qt::white);
                pane->setPalette(panePalette);
                splitter->addWidget(pane);
            }
            splitter->setColor(kBackground);
        }
        rowSplitter->setHandleWidth(4);
        rowSplitter->setGeometry(300, 270, 150, 120);
        columnSplitter->setHandleWidth(5);
        columnSplitter->setGeometry(460, 270, 150, 120);
    }
};

QRgb at(const QImage& image, const QWidget& widget, const QWidget& window, int x, int y)
{
    // Logical coordinates are used directly as image pixels, which fits a device pixel ratio of 1.
    // The mask drops alpha, so expected values must be masked too.
    return image.pixel(widget.mapTo(&window, QPoint(x, y))) & 0xffffff;
}

TEST(ControlsGalleryTest, EveryControlInItsStates)
{
    Gallery g;
    g.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.window));
    // The button stays down through both grabs; an earlier release would lose the pressed state
    // from the picture.
    QTest::mousePress(g.pressed, Qt::LeftButton, {}, QPoint(10, 10));
    const QImage image = g.window.grab().toImage();
    control_pictures::saveGrab(g.window, "controls-gallery");
    QTest::mouseRelease(g.pressed, Qt::LeftButton, {}, QPoint(10, 10));

    const QRgb played = qRgb(144, 139, 102) & 0xffffff;
    const QRgb rest = qRgb(186, 180, 145) & 0xffffff;
    const QRgb red = qRgb(255, 0, 0) & 0xffffff;
    const QRgb knob = qRgb(95, 109, 114) & 0xffffff;
    EXPECT_EQ(at(image, *g.halfPlayed, g.window, 50, 6), played);
    EXPECT_EQ(at(image, *g.halfPlayed, g.window, 300, 6), rest);
    EXPECT_EQ(at(image, *g.recordOver, g.window, 300, 6), red);
    EXPECT_EQ(at(image, *g.recordOver, g.window, 50, 8), played);
    EXPECT_EQ(at(image, *g.idle, g.window, 300, 8), rest);
    // 30 s of 60 s is pixel 193 of 386. The 11-wide knob starts 6 to the left, at 187, so 192 is
    // its middle column.
    EXPECT_EQ(at(image, *g.recordOver, g.window, 192, 2), knob);
    EXPECT_EQ(at(image, *g.recordOver, g.window, 192, 12), knob);
    EXPECT_EQ(at(image, *g.idle, g.window, 5, 2), knob);
    // During a recording the knob sweeps: 40 s is 10 s into a 15-second period.
    EXPECT_EQ(g.recording->PixelPos(), 257);
    // Two thirds of 386 gives pixel 257; the knob starts at 251, which puts its middle at 256.
    EXPECT_EQ(at(image, *g.recording, g.window, 256, 2), knob);

    // The camera's body in each state: the panel's blue, white on the selection, grey.
    EXPECT_EQ(at(image, *g.iconStrip, g.window, 4 + 2, 3 + 5), qRgb(0, 51, 152) & 0xffffff);
    EXPECT_EQ(at(image, *g.iconStrip, g.window, 28 + 4 + 2, 3 + 5), 0xffffffu);
    EXPECT_EQ(at(image, *g.iconStrip, g.window, 56 + 4 + 2, 3 + 5), qRgb(160, 160, 160) & 0xffffff);
    // Mask pixel (8, 8) is white, and the highlight shows there: white parts of a mask are left
    // unpainted.
    EXPECT_EQ(at(image, *g.iconStrip, g.window, 28 + 4 + 8, 3 + 8), qRgb(0, 51, 152) & 0xffffff); // the lens

    // A dot of each splitter: its 2 x 2 shadow and its white edge.
    QWidget* rowHandle = g.rowSplitter->handle(1);
    const QPoint rowDot = OzSplitterExHandle::dotPlaces(rowHandle->rect(), false).first();
    EXPECT_EQ(at(image, *rowHandle, g.window, rowDot.x(), rowDot.y()), kShadow.rgb() & 0xffffff);
    EXPECT_EQ(at(image, *rowHandle, g.window, rowDot.x() + 1, rowDot.y() + 1), kShadow.rgb() & 0xffffff);
    EXPECT_EQ(at(image, *rowHandle, g.window, rowDot.x() + 2, rowDot.y()), 0xffffffu);
    QWidget* columnHandle = g.columnSplitter->handle(1);
    // Taking the last dot shows that painting reaches the end of the list, not just its start.
    const QPoint columnDot = OzSplitterExHandle::dotPlaces(columnHandle->rect(), true).last();
    EXPECT_EQ(at(image, *columnHandle, g.window, columnDot.x(), columnDot.y()), kShadow.rgb() & 0xffffff);
}

} // namespace
