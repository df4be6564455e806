#pragma once

#include "shell/controls/ControlsExport.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSplitterHandle>

namespace tellora {

class OzSplitterEx;

// The handle of an OzSplitterEx: filled with the splitter's colour, with seven 3 x 3 dots (a
// shadow-coloured 2 x 2 square on white) five pixels apart around its centre.
class TELLORA_CONTROLS_EXPORT OzSplitterExHandle : public QSplitterHandle {
    Q_OBJECT
public:
    OzSplitterExHandle(Qt::Orientation orientation, OzSplitterEx* parent);

    // The top-left corners of the seven dots in a handle's rectangle. A handle between widgets
    // side by side (a vertical bar) steps down, any other across.
    static QList<QPoint> dotPlaces(const QRect& client, bool verticalBar);
    static constexpr int kDotCount = 7;
    static constexpr int kDotStep = 5;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    OzSplitterEx* fSplitter;
};

} // namespace tellora
