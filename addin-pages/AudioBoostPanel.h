#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QColor>
#include <QObject>
#include <QRect>

class QLabel;
class QSlider;
class QWidget;

namespace tellora {

// The microphone boost slider of the tray's audio set-up: positions 5 to 40 stand for the
// factors 1.0 to 8.0 in steps of 0.2. Moving the slider hands the factor to the recorder client
// at once and stores it as the user's boost. Its three controls lie on the parent it is given;
// the panel itself is no widget. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT AudioBoostPanel : public QObject {
    Q_OBJECT
public:
    // The controls start at bounds' top-left corner on parent, showing the stored boost.
    AudioBoostPanel(QObject* owner, QWidget* parent, const QRect& bounds, const QColor& foreColor,
        const QColor& backColor);

    // The factor a slider position stands for.
    static double positionToBoost(int position);
    // The position showing a factor: factor x 5 to the nearest integer (halves to the even one),
    // at most 40.
    static int boostToPosition(double boost);

    int Height() const;
    void setVisible(bool visible);
    void setColors(const QColor& foreColor, const QColor& backColor);
    // The row moves to y; the label keeps its 8 pixels lower.
    void setTop(int y);
    void translate();
    // The captions as large as their texts are drawn.
    void fitTexts();

private:
    void addComponents();
    void sliderChanged(int position);

    QWidget* fParent;
    bool fAutoSave = true;
    QRect fBounds;
    QColor fForeColor;
    QColor fBackColor;
    QLabel* lblLevel = nullptr;
    QSlider* fSlider = nullptr;
    QLabel* lblBoostFactor = nullptr;
};

} // namespace tellora
