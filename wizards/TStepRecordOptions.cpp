/*
 * Presents the recorder's settings and writes them back. Values come from two places: the mode,
 * noise reduction, gain control and instant start from RecordingOptions, the preferred format,
 * boost and microphone from AppProps. A fresh activation runs doLayout over all controls, while
 * showRecMode alone couples the mode to the encodings it permits. Two change flags tell
 * onOkButtonClicked whether the mode and the microphone were touched, so that untouched values are
 * not written again. addComponents must have run first, as the other methods use its controls
 * unchecked.
 */
#include "wizards/TStepRecordOptions.h"

#include "common/AppProps.h"
#include "common/Exception.h"
#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "sounds/MicrophoneFinder.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/TCoVoiceRecorder.h"
#include "wizards/LameEncoderCheck.h"
#include "wizards/SoundStepControls.h"
#include "wizards/WizardManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tellora {

namespace {

const QString kDefault = QStringLiteral("default");
const QString kEnableMp3 = QStringLiteral("TStepEnableMp3");

} // namespace

void fillMicrophoneList(QComboBox* combo)
{
    QStringList devices;
    listCaptureDevices(devices);
    QStringList items;
    if (!devices.isEmpty())
        items << QStringLiteral("DEFAULT") << devices;
    items << QStringLiteral("NONE");
    // Replacing the items moves the current index, which would fire currentIndexChanged and so
    // comboMicChange. Without the blocker each layout would mark the microphone as changed, and OK
    // would set a device the user never picked.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(findCaptureDevice(items, AppProps::getCaptureDevice()));
}

void TStepRecordOptions::addComponents()
{
    lblMode = placedControl<QLabel>(this, "lblMode", 16, 16);
    rbModeReview = placedControl<QRadioButton>(this, "rbModeReview", 120, 15, 203, 17);
    rbModeLongTerm = placedControl<QRadioButton>(this, "rbModeLongTerm", 120, 38, 313, 17);
    auto* modes = new QButtonGroup(this);
    modes->addButton(rbModeReview);
    modes->addButton(rbModeLongTerm);
    // Qt emits clicked for user actions but not for setChecked, so showRecMode can check either
    // button without coming back into rbModeReviewClick.
    for (QRadioButton* button : { rbModeReview, rbModeLongTerm })
        connect(button, &QRadioButton::clicked, this,
            [this] { reportFailures([this] { rbModeReviewClick(); }); });

    lblEncoding = placedControl<QLabel>(this, "lblEncoding", 16, 81);
    // Radio buttons of one parent exclude each other in Qt, so the encodings sit in Panel1 and the
    // start choices in Panel2; under one parent, choosing a start option would clear the encoding.
    // Positions inside are relative: 104 + 16 puts the buttons at 120, in line with the mode
    // buttons.
    Panel1 = placedControl<QWidget>(this, "Panel1", 104, 72, 321, 75);
    rbEncodingWma = placedControl<QRadioButton>(Panel1, "rbEncodingWma", 16, 8, 305, 17);
    rbEncodingMp3 = placedControl<QRadioButton>(Panel1, "rbEncodingMp3", 16, 31, 305, 17);
    rbEncodingWav = placedControl<QRadioButton>(Panel1, "rbEncodingWav", 16, 54, 305, 17);
    rbEncodingWma->setText(QStringLiteral("Windows Media Audio (.wma)"));
    rbEncodingMp3->setText(QStringLiteral("MP3 (.mp3)"));

    lblOnStart = placedControl<QLabel>(this, "lblOnStart", 16, 173);
    Panel2 = placedControl<QWidget>(this, "Panel2", 104, 163, 305, 59);
    rbStartImmediately = placedControl<QRadioButton>(Panel2, "rbStartImmediately", 16, 9, 289, 17);
    rbStartPaused = placedControl<QRadioButton>(Panel2, "rbStartPaused", 16, 32, 289, 17);

    lblQuality = placedControl<QLabel>(this, "lblQuality", 16, 244);
    checkNoiseReduction = placedControl<QCheckBox>(this, "checkNoiseReduction", 120, 243, 289, 17);
    checkGainControl = placedControl<QCheckBox>(this, "checkGainControl", 120, 266, 289, 17);
    connect(checkGainControl, &QCheckBox::clicked, this,
        [this] { reportFailures([this] { checkGainControlClick(); }); });

    lblMic = placedControl<QLabel>(this, "lblMic", 16, 301);
    comboMic = placedControl<QComboBox>(this, "comboMic", 120, 298, 257, 21);
    connect(comboMic, &QComboBox::currentIndexChanged, this,
        [this] { reportFailures([this] { comboMicChange(); }); });

    panBoost = placedControl<QWidget>(this, "panBoost", 3, 329, 406, 50);
    fSlider = makeBoostSlider(panBoost, &lblBoost, &lblBoostFactor);
    connect(fSlider, &QSlider::valueChanged, this, [this] { reportFailures([this] { fSliderChange(); }); });
}

// A null oldStep counts as a fresh start. On the return from the encoder set-up nothing is laid
// out again unless review mode is on and the encoder is still missing; then the MP3 choice has to
// be withdrawn.
void TStepRecordOptions::activate(TWizardStep* oldStep)
{
    fTitle = translate("Recording options");
    fButtonState = wbsOkCancel;
    const bool fromEncoderSetUp = oldStep && oldStep->className() == kEnableMp3;
    if (!fromEncoderSetUp) {
        doLayout();
    } else if (rbModeReview->isChecked() && lameEncoderMissing()) {
        // Must precede showRecMode, which checks the encoding button that matches the stored
        // preference. checkLameEncoder leaves the preference alone when no encoder path is set, so
        // MP3 is replaced here.
        if (AppProps::getPreferredAudioFormat(kDefault) == tafMp3)
            AppProps::setPreferredAudioFormat(kDefault, tafWma);
        showRecMode(rmWav);
    }
    fMgr->display(this);
}

void TStepRecordOptions::doLayout()
{
    // The controls are about to show the stored state, so changes noted during an earlier visit no
    // longer count.
    fRecModeChanged = false;
    fMicSettingChanged = false;
    rbModeReview->setText(translate("With review and record-over"));
    rbModeLongTerm->setText(translate("Long term recording") + QStringLiteral(" (.wma)"));

    RecordingOptions* options = SoundMgr::getInstance().getRecordingOptions();
    if (!options)
        throw Exception(translate("The recorder is not available."));
    showRecMode(options->RecMode());
    checkNoiseReduction->setChecked(options->Denoise());
    checkGainControl->setChecked(options->GainControl());
    (options->InstantRecording() ? rbStartImmediately : rbStartPaused)->setChecked(true);

    fillMicrophoneList(comboMic);

    showBoost(fSlider, lblBoostFactor, AppProps::getAudioBoost());
    // Reads the check box, not the options, so it has to follow the line that sets the box from
    // GainControl.
    panBoost->setVisible(!checkGainControl->isChecked());

    // This method runs again on each fresh activation. Without the disconnect the connections
    // would add up, and one click on MP3 would call the handler several times.
    disconnect(rbEncodingMp3, &QRadioButton::clicked, this, nullptr);
    connect(rbEncodingMp3, &QRadioButton::clicked, this,
        [this] { reportFailures([this] { onMp3EncodingClick(); }); });
    translateControls();
}

void TStepRecordOptions::showRecMode(int mode)
{
    // Both WMA modes look the same on the page. The stored format is neither read nor changed
    // here, so it is still there when the user goes back to review mode.
    if (mode == rmWmaDubbing || mode == rmWma) {
        rbModeLongTerm->setChecked(true);
        rbEncodingMp3->setEnabled(false);
        rbEncodingWav->setEnabled(false);
        rbEncodingWma->setChecked(true);
        return;
    }
    if (mode != rmWav)
        throw Exception(QStringLiteral("Unknown recorder mode: %1 (594790)").arg(mode));
    rbModeReview->setChecked(true);
    rbEncodingMp3->setEnabled(true);
    rbEncodingWav->setEnabled(true);
    // Called for its effect, the result is not needed: it may turn a stored MP3 preference into
    // WMA and so has to run before the format is read.
    checkLameEncoder();
    const int format = AppProps::getPreferredAudioFormat(kDefault);
    switch (format) {
    case tafWma:
        rbEncodingWma->setChecked(true);
        break;
    case tafMp3:
        rbEncodingMp3->setChecked(true);
        break;
    // Both WAV formats share one button. OK stores tafAdpcm for it, so a stored tafWav becomes
    // tafAdpcm once OK is pressed in review mode.
    case tafWav:
    case tafAdpcm:
        rbEncodingWav->setChecked(true);
        break;
    default:
        throw Exception(QStringLiteral("Unknown audio format: %1  (982501)").arg(format));
    }
}

bool TStepRecordOptions::checkLameEncoder()
{
    const IFileInfoPtr encoder = AppProps::getLameEncoderPath();
    if (!encoder || encoder->FullName().isEmpty())
        return false;
    if (!lameEncoderMissing())
        return true;
    if (!encoder->Exists())
        AppProps::setLameEncoderPath(nullptr);
    // Our interface library without libmp3lame stays the setting: installing the distribution's
    // package is all it takes. Either way MP3 cannot be recorded now.
    if (AppProps::getPreferredAudioFormat(kDefault) == tafMp3)
        AppProps::setPreferredAudioFormat(kDefault, tafWma);
    return false;
}

// Halves round away from zero: 1.5 gives 7.5, hence position 8, which reads back as 1.6. A factor
// of 10 gives 50 and is held at 40, which stands for 8.0. Only the upper end is limited here.
int TStepRecordOptions::boostToSliderPosition(double factor)
{
    return std::min(40, static_cast<int>(std::lround(factor * 5)));
}

// The divisor is a double to keep the fraction: position 7 gives 1.4, where integer division would
// give 1. One slider position is worth 0.2.
double TStepRecordOptions::sliderPositionToBoost(int position)
{
    return position / 5.0;
}

// Leaves the page only when the encoder is missing. activate compares the returning step's class
// name with the same constant, so both places must keep using it.
void TStepRecordOptions::onMp3EncodingClick()
{
    if (rbEncodingMp3->isChecked() && lameEncoderMissing())
        fMgr->activate(kEnableMp3, this);
}

// Serves both mode buttons; Qt has already updated the checked state when clicked arrives. The
// encoding is selected anew from the stored preference, replacing a choice not yet confirmed by
// OK.
void TStepRecordOptions::rbModeReviewClick()
{
    fRecModeChanged = true;
    showRecMode(rbModeReview->isChecked() ? rmWav : rmWma);
}

void TStepRecordOptions::checkGainControlClick()
{
    panBoost->setVisible(!checkGainControl->isChecked());
}

void TStepRecordOptions::comboMicChange()
{
    fMicSettingChanged = true;
}

void TStepRecordOptions::fSliderChange()
{
    const double factor = sliderPositionToBoost(fSlider->value());
    handBoostToRecorder(factor);
    // Position 0 reaches the recorder but is not stored, so the last stored boost remains;
    // position 1, a factor of 0.2, is the lowest that is kept.
    if (factor > 0.1)
        AppProps::setAudioBoost(factor);
    showBoostFactor(lblBoostFactor, factor);
}

void TStepRecordOptions::onOkButtonClicked()
{
    RecordingOptions* options = SoundMgr::getInstance().getRecordingOptions();
    if (!options)
        throw Exception(translate("The recorder is not available."));
    // The page cannot tell rmWmaDubbing from rmWma. Writing the mode only after a click keeps a
    // dubbing mode intact when the user changes something else.
    if (fRecModeChanged)
        options->setRecMode(rbModeReview->isChecked() ? rmWav : rmWma);
    // In long-term mode the WMA button is checked by force, so storing it would overwrite the
    // format preferred for review mode.
    if (rbModeReview->isChecked()) {
        const TAudioFormat format = rbEncodingMp3->isChecked() ? tafMp3
            : rbEncodingWav->isChecked()                       ? tafAdpcm
                                                               : tafWma;
        AppProps::setPreferredAudioFormat(kDefault, format);
    }
    options->setDenoise(checkNoiseReduction->isChecked());
    options->setGainControl(checkGainControl->isChecked());
    options->setInstantRecording(rbStartImmediately->isChecked());
    if (fMicSettingChanged && comboMic->currentIndex() >= 0)
        SoundMgr::getInstance().setAudioCaptureDevice(comboMic->currentText());
    // isHidden reports only whether the panel itself was hidden, as under automatic gain;
    // isVisible would also be false when a parent is not showing.
    if (!panBoost->isHidden())
        handBoostToRecorder(sliderPositionToBoost(fSlider->value()));
    fRecModeChanged = false;
    // Leaves by the same route as Cancel, so it has to stay last, after the settings are written.
    onCancelButtonClicked();
}

QString TStepRecordOptions::getPotentialSuccessorSteps()
{
    return QStringLiteral("(none)");
}

void TStepRecordOptions::translateControls()
{
    lblMode->setText(translate("Mode"));
    lblEncoding->setText(translate("Encoding"));
    rbEncodingWav->setText(translate("Compressed WAV") + QStringLiteral(" (.wav)"));
    lblOnStart->setText(translate("On start"));
    rbStartImmediately->setText(translate("Record immediately"));
    rbStartPaused->setText(translate("Pause before recording"));
    lblQuality->setText(translate("Quality"));
    checkNoiseReduction->setText(translate("Noise reduction"));
    checkGainControl->setText(translate("Automatic gain control"));
    lblMic->setText(translate("Microphone"));
    lblBoost->setText(translate("Boost"));
    // adjustSize measures the current text, so it has to follow the translations.
    for (QLabel* label : { lblMode, lblEncoding, lblOnStart, lblQuality, lblMic, lblBoost })
        label->adjustSize();
}

} // namespace tellora
