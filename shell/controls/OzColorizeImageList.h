#pragma once

#include "shell/controls/ControlsExport.h"

#include <QImage>

#include "common/SystemUtils.h"
#include "shell/controls/TSelectionState.h"

class QPainter;

namespace tellora {

// Black-and-white masks of small icons, each drawn in one of three colours chosen by a selection
// state, so that toolbar icons follow the colours of their panel without a picture per colour.
// Everything lives in one strip one icon wide: row 0 holds the normal colour, row 1 the selected
// colour, row 2 the disabled colour, and mask n sits in row n + 3.
class TELLORA_CONTROLS_EXPORT OzColorizeImageList {
public:
    OzColorizeImageList(int width, int height);

    void setForegroundColor(TColor value);
    void setSelectedColor(TColor value);
    void setDisabledColor(TColor value);

    // Appends bm as the next mask and answers its index. bm must be exactly one icon large;
    // otherwise Exception "Height or width mismatch in OzMaskList" is raised and nothing changes.
    // temp, when given, is the working picture: it ends up holding the new strip.
    int add(const QImage& bm, QImage* temp = nullptr);
    // Paints mask index at (x, y) in the colour of state: each pixel D of the canvas becomes
    // ((D xor C) and M) xor C for colour C and mask M, so black mask pixels take the colour,
    // white ones leave the canvas, and grey ones mix bit by bit. The canvas must be a raster
    // device (an image, or a widget's backing store). The index is not checked.
    void draw(QPainter& canvas, int x, int y, int index, TSelectionState state) const;

    const QImage& Bitmap() const { return fBitmap; }
    int count() const { return fBitmap.height() / fHeight - 3; }
    int width() const { return fWidth; }
    int height() const { return fHeight; }

    // The strip row of a state's colour: any value other than selected or disabled takes row 0.
    static int colorRow(int state);
    // The strip height holding count masks of this height.
    static int stripHeight(int count, int height) { return (count + 3) * height; }

private:
    void fillRow(int row, TColor value);

    QImage fBitmap;
    int fWidth;
    int fHeight;
};

} // namespace tellora
