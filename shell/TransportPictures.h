#pragma once

#include <QImage>

namespace tellora {

// The transport frame's pictures, drawn by the program. The button pictures hold the normal and
// the disabled glyph side by side (2 x size wide).
enum class TransportGlyph { Play, Pause, Stop, Record, Edit, Transcript, Save, Cross };

QImage transportPicture(TransportGlyph glyph, int size);

} // namespace tellora
