/*
 * Shows the stored microphone boost as a slider between two labels and passes each move on. A move
 * reaches sliderChanged, which converts the position to a factor, gives it to the recorder if
 * there is one, saves it and rewrites the number. The controls are children of the given widget
 * while the panel belongs to owner, so setTop, setVisible and setColors handle the controls one by
 * one. fitTexts has to follow a change of text size.
 */
#include "addin-pages/AudioBoostPanel.h"

#include "addin-pages/PageLook.h"
#include "common/AppProps.h"
#include "common/Translation.h"
#include "sounds/SoundMgr.h"
#include "sounds/TCoVoiceRecorder.h"

#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace tellora {

namespace {

constexpr int kMinPosition = 5;
constexpr int kMaxPosition = 40;
// The captions' places at the ordinary size.
constexpr int kBoostLevelHeight = 20;
constexpr int kBoostFactorWidth = 40;
constexpr int kBoostFactorHeight = 16;

QString factorText(double factor)
{
    return QString::asprintf("(%.1f)", factor);
}

void setFontColour(QWidget* widget, const QColor& colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

} // namespace

AudioBoostPanel::AudioBoostPanel(
    QObject* owner, QWidget* parent, const QRect& bounds, const QColor& foreColor, const QColor& backColor)
    : QObject(owner)
    , fParent(parent)
    , fBounds(bounds)
    , fForeColor(foreColor)
    , fBackColor(backColor)
{
    // addComponents reads the parent, bounds and colours, so it runs after the members are set. Of
    // the bounds only left and top count.
    addComponents();
}

double AudioBoostPanel::positionToBoost(int position)
{
    return position / 5.0;
}

// The upper limit is applied before the cast: 10.0 gives 50, cut to 40. There is no lower limit
// here: 0.8 gives 4, which the slider's own range lifts to 5.
int AudioBoostPanel::boostToPosition(double boost)
{
    // nearbyint rounds in the default mode: to nearest, halves to the even one (2.5 -> 12).
    return int(std::min(std::nearbyint(boost * 5.0), double(kMaxPosition)));
}

void AudioBoostPanel::addComponents()
{
    const double stored = AppProps::getAudioBoost();

    lblLevel = new QLabel(tellora::translate("Boost"), fParent);
    lblLevel->setObjectName(QStringLiteral("lblLevel"));
    lblLevel->setAttribute(Qt::WA_TranslucentBackground);
    QFont small = lblLevel->font();
    small.setPointSize(8);
    lblLevel->setFont(small);
    lblLevel->move(fBounds.left(), fBounds.top() + 8);
    lblLevel->adjustSize();
    // adjustSize has just taken the width from the text; only the height is put back to 20.
    lblLevel->resize(lblLevel->width(), kBoostLevelHeight);
    lblLevel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    fSlider = new QSlider(Qt::Horizontal, fParent);
    fSlider->setObjectName(QStringLiteral("fSlider"));
    fSlider->setGeometry(lblLevel->x() + 75, fBounds.top(), 150, 28);
    fSlider->setRange(kMinPosition, kMaxPosition);
    fSlider->setValue(boostToPosition(stored));
    fSlider->setTickInterval(5);
    fSlider->setPageStep(5);
    fSlider->setTickPosition(QSlider::TicksAbove);
    fSlider->setAutoFillBackground(true);

    // The number shows the stored factor and not the slider's rounding: a stored 2.5 puts the
    // slider at 12, which stands for 2.4, yet it reads (2.5) until the slider moves.
    lblBoostFactor = new QLabel(factorText(stored), fParent);
    lblBoostFactor->setObjectName(QStringLiteral("lblBoostFactor"));
    lblBoostFactor->setAttribute(Qt::WA_TranslucentBackground);
    // QRect::right is the last pixel inside, so + 1 gives the edge and + 8 the gap: a slider at
    // 77, 150 wide, puts the number at 235.
    lblBoostFactor->setGeometry(
        fSlider->geometry().right() + 1 + 8, lblLevel->y(), kBoostFactorWidth, kBoostFactorHeight);

    setColors(fForeColor, fBackColor);
    // Connected last, so that setting the stored value above neither saves it again nor reaches
    // the recorder.
    connect(fSlider, &QSlider::valueChanged, this, &AudioBoostPanel::sliderChanged);
}

void AudioBoostPanel::sliderChanged(int position)
{
    const double factor = positionToBoost(position);
    if (TCoVoiceRecorder* recorder = SoundMgr::getInstance().getRecorder())
        recorder->setAudioBoost(factor);
    if (fAutoSave)
        AppProps::setAudioBoost(factor);
    lblBoostFactor->setText(factorText(factor));
}

int AudioBoostPanel::Height() const
{
    return fSlider->height();
}

void AudioBoostPanel::setVisible(bool visible)
{
    lblLevel->setVisible(visible);
    fSlider->setVisible(visible);
    lblBoostFactor->setVisible(visible);
}

void AudioBoostPanel::setColors(const QColor& foreColor, const QColor& backColor)
{
    fForeColor = foreColor;
    fBackColor = backColor;
    setFontColour(lblLevel, foreColor);
    setFontColour(lblBoostFactor, foreColor);
    QPalette colours = fSlider->palette();
    colours.setColor(QPalette::Window, backColor);
    fSlider->setPalette(colours);
    fSlider->update();
}

void AudioBoostPanel::setTop(int y)
{
    lblLevel->move(lblLevel->x(), y + 8);
    lblBoostFactor->move(lblBoostFactor->x(), y);
    fSlider->move(fSlider->x(), y);
}

void AudioBoostPanel::translate()
{
    lblLevel->setText(tellora::translate("Boost"));
    fitTexts();
}

void AudioBoostPanel::fitTexts()
{
    // The width follows the text in both directions, while the height goes no lower than its
    // ordinary 20 pixels.
    lblLevel->adjustSize();
    lblLevel->resize(lblLevel->width(), std::max(kBoostLevelHeight, lblLevel->height()));
    page_look::fitLabel(lblBoostFactor, QSize(kBoostFactorWidth, kBoostFactorHeight));
}

} // namespace tellora
