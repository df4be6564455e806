/*
 * Builds two lamps, a text and a level meter as hidden children of the owner widget and switches
 * them as states arrive. Both lamps lie on the same spot, and onStateChanged picks which one
 * shows. Levels take a separate path through updateLevel and leave visibility alone here. The
 * controls belong to the owner in Qt's tree, so they are held through QPointer, which turns null
 * if the owner deletes them first.
 */
#include "shell/RecordingStateDisplay.h"

#include "common/Translation.h"
#include "shell/controls/VuMeter.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundMgrState.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>

namespace tellora {

QImage RecordingStateDisplay::ledPicture(bool lit)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rim = lit ? QColor(120, 0, 0) : QColor(110, 110, 110);
    // The glow is centred up and left of the disc's own centre at (20, 20), which gives the lamp
    // its highlight.
    QRadialGradient glow(QPointF(15, 14), 18);
    glow.setColorAt(0, lit ? QColor(255, 170, 170) : QColor(235, 235, 235));
    glow.setColorAt(0.45, lit ? QColor(235, 20, 20) : QColor(170, 170, 170));
    glow.setColorAt(1, lit ? QColor(150, 0, 0) : QColor(120, 120, 120));
    p.setPen(QPen(rim, 2));
    p.setBrush(glow);
    p.drawEllipse(QRectF(6, 6, 28, 28));
    return image;
}

RecordingStateDisplay::RecordingStateDisplay(
    QWidget* owner, QPoint position, bool alignHorizontal, RecordingStateDisplay* sibling)
    : QObject(owner)
    , fHorizontal(alignHorizontal)
{
    const int x = position.x();
    const int y = position.y();
    auto lamp = [&](bool lit, QLabel* from) {
        auto* label = new QLabel(owner);
        label->setGeometry(x, y, 40, 40);
        // A sibling's picture is reused when it has one; otherwise the lamp is drawn afresh.
        label->setPixmap(
            from && from->pixmap().isNull() == false ? from->pixmap() : QPixmap::fromImage(ledPicture(lit)));
        label->hide();
        return label;
    };
    imgLedRed = lamp(true, sibling ? sibling->LedRed() : nullptr);
    imgLedRed->setObjectName(QStringLiteral("imgLedRed"));
    imgLedGray = lamp(false, sibling ? sibling->LedGray() : nullptr);
    imgLedGray->setObjectName(QStringLiteral("imgLedGray"));

    lblRecState = new QLabel(translate("Recording"), owner);
    lblRecState->setObjectName(QStringLiteral("lblRecState"));
    lblRecState->setGeometry(x + 45, y + 1, 138, 33);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPointSize(20);
    big.setBold(true);
    lblRecState->setFont(big);
    lblRecState->adjustSize();
    lblRecState->hide();

    fVuMeter = new VuMeter(owner);
    fVuMeter->setObjectName(QStringLiteral("VuMeter"));
    fVuMeter->resize(64, 40);
    fVuMeter->setBarSpace(3);
    fVuMeter->setBarWidth(6);
    fVuMeter->setBarHeight(30);
    fVuMeter->setBarColor(QColor(53, 86, 53));
    fVuMeter->setLineColor(QColor(170, 170, 170));
    fVuMeter->setDrawOutline(true);
    // The meter is 40 high, so moving it to y - 55 leaves 15 pixels between its bottom and the
    // lamp.
    if (alignHorizontal)
        fVuMeter->move(lblRecState->geometry().right() + 1 + 40, y + 4);
    else
        fVuMeter->move(x, y - 55);
    fVuMeter->hide();
}

RecordingStateDisplay::~RecordingStateDisplay()
{
    // Deleting a null QPointer does nothing, so controls that are already gone do no harm.
    delete imgLedRed;
    delete imgLedGray;
    delete lblRecState;
    delete fVuMeter;
}

void RecordingStateDisplay::onStateChanged(SoundMgrState* newState)
{
    // No state at all counts as being outside a take.
    if (!newState || !newState->isInTake()) {
        imgLedRed->hide();
        imgLedGray->hide();
        lblRecState->hide();
        fVuMeter->hide();
        return;
    }
    fVuMeter->setVisible((newState->getEnabled() & sbLevelMeter) != 0);
    // The state is recognised by its address, as the single recording instance.
    const bool recording = newState == SoundMgrRecording::instance();
    imgLedRed->setVisible(recording);
    imgLedGray->setVisible(!recording);
    QPalette pal = lblRecState->palette();
    pal.setColor(QPalette::WindowText, recording ? QColor(220, 0, 0) : QColor(128, 128, 128));
    lblRecState->setPalette(pal);
    lblRecState->setText(newState->getLocalizedName());
    lblRecState->adjustSize();
    // A new text changes the label's width, so the meter must follow it. QRect's right() is left +
    // width - 1, hence the + 1: a text 100 wide at x + 45 ends at x + 144, and the meter goes to x
    // + 185.
    if (fHorizontal)
        fVuMeter->move(lblRecState->geometry().right() + 1 + 40, fVuMeter->y());
    lblRecState->show();
    lblRecState->raise();
}

void RecordingStateDisplay::updateLevel(QObject*, double level)
{
    if (fVuMeter)
        fVuMeter->onLevelData(level, false);
}

void RecordingStateDisplay::bringToFront()
{
    imgLedRed->raise();
    imgLedGray->raise();
    lblRecState->raise();
    fVuMeter->raise();
}

} // namespace tellora
