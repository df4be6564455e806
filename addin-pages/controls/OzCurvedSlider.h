#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QColor>
#include <QRect>
#include <QWidget>

namespace tellora {

// The volume slider under the recorder window's head: only its round thumb is drawn, on a shallow
// curve (lowest in the middle); the track is part of the picture behind it. Dragging the thumb
// fires OnChange at every step; setting Position does not. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT OzCurvedSlider : public QWidget {
    Q_OBJECT
public:
    explicit OzCurvedSlider(QWidget* parent = nullptr);

    int Max() const { return fMax; }
    void setMax(int value);
    int Min() const { return fMin; }
    void setMin(int value);
    int Position() const { return fPosition; }
    // Clamped to Min..Max; no OnChange.
    void setPosition(int value);
    int ThumbSize() const { return fThumbSize; }
    void setThumbSize(int value);
    QColor ThumbColor() const { return fThumbColor; }
    void setThumbColor(const QColor& value);
    bool isDragging() const { return fDragging; }

    // Where the thumb is drawn for the current position and width.
    QRect thumbRect() const;
    // The position a press or drag at x stands for.
    int positionFromX(int x) const;

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Pixels per unit; 0 for a slider whose range is empty.
    double multiplier() const;
    void endDrag(bool fireChange);

    bool fDragging = false;
    int fMax = 60;
    int fMin = 0;
    int fPosition = 30;
    QColor fPenColor { 0x5f, 0x6d, 0x72 };
    QColor fThumbColor = Qt::black;
    int fThumbSize = 11;
};

} // namespace tellora
