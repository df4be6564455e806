#pragma once

#include <QPointF>
#include <QRectF>

// The picture the viewer shows while its show is empty, drawn by the build (pictures/DrawTeaser):
// a square of kSide pixels with a stack of photos and a speaker beside them in its lower part.
// The drawing's own coordinates become the picture's shifted by kShift, then scaled by kScale.
// The window keeps its help text clear of the speaker, so both read its place from here.
namespace tellora::teaser {

inline constexpr int kSide = 600;
inline constexpr qreal kScale = 0.72;
inline constexpr QPointF kShift(-3, 300);
// The speaker's disc, its outline included, in the drawing's coordinates.
inline constexpr QPointF kSpeakerCentre(640, 300);
inline constexpr qreal kSpeakerRadius = 90;
inline constexpr qreal kSpeakerPen = 3;

// The square the speaker takes in the picture's own pixels.
constexpr QRectF speakerInPicture()
{
    const qreal r = kSpeakerRadius + kSpeakerPen / 2;
    const QPointF centre = (kSpeakerCentre + kShift) * kScale;
    return QRectF(centre.x() - r * kScale, centre.y() - r * kScale, 2 * r * kScale, 2 * r * kScale);
}

} // namespace tellora::teaser
