#pragma once

#include "shell/ShellExport.h"

#include <QImage>
#include <functional>

class QPainter;

namespace tellora {

// The transport frame's pictures, drawn by the program. The button pictures hold the normal and
// the disabled glyph side by side (2 x size wide).
enum class TransportGlyph { Play, Pause, Stop, Record, Edit, Transcript, Save, Cross };

TELLORA_SHELL_EXPORT QImage transportPicture(TransportGlyph glyph, int size);

// A button picture of two glyphs side by side, size x size each: draw paints one glyph at the
// origin, in colour when enabled and in grey otherwise.
TELLORA_SHELL_EXPORT QImage twoStatePicture(
    int size, const std::function<void(QPainter& painter, qreal size, bool enabled)>& draw);

} // namespace tellora
