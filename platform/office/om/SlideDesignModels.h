#pragma once

// The objects a slide and a shape hand out for their background, fill and text, kept apart from the
// slides and shapes themselves. Like those, each names its slide by SlideID and its shape by id and
// looks them up on every call (E_FAIL once they are gone).
#include <QColor>
#include <memory>

#include "platform/office/om/OfficeInterfaces.h"

namespace platform::office {

class Presentation;
class WordApplication;

// Colours as add-ins pass them (red in the lowest byte) and as the presentation keeps them.
QRgb rgbOfColorNumber(LONG color);
LONG colorNumberOf(QRgb color);

HRESULT slideBackgroundOf(WordApplication& application, const std::shared_ptr<Presentation>& presentation,
    int slideId, IPowerShapeRange** background);
HRESULT shapeFillOf(WordApplication& application, const std::shared_ptr<Presentation>& presentation,
    int slideId, int shapeId, IPowerFillFormat** fill);
HRESULT shapeTextFrameOf(WordApplication& application, const std::shared_ptr<Presentation>& presentation,
    int slideId, int shapeId, IPowerTextFrame** frame);

} // namespace platform::office
