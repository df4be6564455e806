#pragma once

#include "shell/controls/ControlsExport.h"

#include <QColor>
#include <QImage>
#include <array>

#include "common/SystemUtils.h"
#include "shell/controls/TButtonState.h"

namespace tellora {

// The glyph of a speed button: the source strip of up to four same-sized images (up, disabled,
// down, exclusive) and the image of each state cut from it onto the button face. A built image
// stays until the source strip, the image count or the face colour changes. Qt's images are
// shared, so no image list or cache of device handles sits between the strip and the button.
class TELLORA_CONTROLS_EXPORT TButtonGlyph {
public:
    TButtonGlyph() = default;

    const QImage& Glyph() const { return fSource; }
    // Takes a copy of the strip. A strip whose width is an exact multiple of its height sets the
    // image count to that multiple, or to 1 when it would be above 4; any other strip keeps the
    // count. The transparent colour becomes the strip's lower-left pixel.
    void setGlyph(const QImage& value);

    int NumGlyphs() const { return fNumGlyphs; }
    // Values above 4 are taken as 4, values below 1 as 1; a change drops the built images.
    void setNumGlyphs(int value);

    // The class library's automatic transparent colour of the strip; stored, never used to drop
    // pixels: every pixel of a state's image is drawn.
    TColor TransparentColor() const { return fTransparentColor; }

    bool Masked() const { return fMasked; }
    void setMasked(bool value) { fMasked = value; }

    // The image of a state, built on first use with face as the colour under the strip's
    // transparent pixels. A null image while there is no strip.
    const QImage& imageFor(TButtonState state, const QColor& face);
    // Forgets every built image (after a change of the system colours).
    void dropImages();

    // Which image of the strip a state shows: a down state takes the up image when there are
    // fewer than 3 images, and a state whose number is not below the count takes image 0.
    static int imageIndexFor(TButtonState state, int imageCount);
    // The image count a strip of this size gives, starting from the present count.
    static int imageCountFor(int stripWidth, int stripHeight, int currentCount);

private:
    QImage fSource;
    int fNumGlyphs = 1;
    TColor fTransparentColor = 0x008080; // clOlive until a strip arrives
    bool fMasked = true;
    std::array<QImage, 4> fImages;
    QColor fImagesFace;
};

} // namespace tellora
