#pragma once

#include "shell/controls/ControlsExport.h"

#include <QColor>
#include <QSplitter>

namespace tellora {

// A splitter whose handle shows a grip of seven dots in its middle: a row of dots across a
// handle between widgets stacked top to bottom, a column down a handle between widgets side by
// side. The handle is filled with Color (the palette's window colour until one is set).
class TELLORA_CONTROLS_EXPORT OzSplitterEx : public QSplitter {
    Q_OBJECT
public:
    explicit OzSplitterEx(Qt::Orientation orientation, QWidget* parent = nullptr);

    QColor Color() const;
    void setColor(const QColor& value);

protected:
    QSplitterHandle* createHandle() override;

private:
    QColor fColor;
};

} // namespace tellora
