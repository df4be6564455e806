/*
 * Builds the boost slider with its labels and carries a boost factor to the screen and to the
 * recorder. makeBoostSlider leaves Qt's default range in place, so showBoost has to run before a
 * position stands for a factor.
 */
#include "wizards/SoundStepControls.h"

#include "common/Exception.h"
#include "common/Translation.h"
#include "sounds/SoundMgr.h"
#include "sounds/TCoVoiceRecorder.h"
#include "wizards/TStepRecordOptions.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace tellora {

QSlider* makeBoostSlider(QWidget* panel, QLabel** boostLabel, QLabel** factorLabel)
{
    *boostLabel = placedControl<QLabel>(panel, "lblBoost", 13, 15);
    auto* slider = placedControl<QSlider>(panel, "fSlider", 111, 8, 209, 28);
    slider->setOrientation(Qt::Horizontal);
    slider->setTickPosition(QSlider::TicksAbove);
    *factorLabel = placedControl<QLabel>(panel, "lblBoostFactor", 326, 15);
    return slider;
}

void showBoost(QSlider* slider, QLabel* factorLabel, double factor)
{
    // Signals are blocked before the range is set: a new slider stands at 0, so the minimum of 5
    // alone would already raise a change.
    const QSignalBlocker quiet(slider);
    slider->setRange(5, 40);
    slider->setTickInterval(5);
    slider->setPageStep(5);
    slider->setValue(TStepRecordOptions::boostToSliderPosition(factor));
    // The label gets the factor itself, not the slider's position: 9.0 stops the slider at 40 but
    // reads "(9.0)".
    showBoostFactor(factorLabel, factor);
}

void showBoostFactor(QLabel* factorLabel, double factor)
{
    factorLabel->setText(QString::asprintf("(%.1f)", factor));
    factorLabel->adjustSize();
}

void handBoostToRecorder(double factor)
{
    if (TCoVoiceRecorder* recorder = SoundMgr::getInstance().getRecorder())
        recorder->setAudioBoost(factor);
}

RecordingOptions& recordingOptions()
{
    RecordingOptions* options = SoundMgr::getInstance().getRecordingOptions();
    if (!options)
        throw Exception(translate("The recorder is not available."));
    return *options;
}

} // namespace tellora
