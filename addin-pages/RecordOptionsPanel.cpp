/*
 * Lets the user set the recording mode, the start behaviour, noise reduction and gain control, and
 * passes each click on to the sound manager's options. The options decide: a setter for mode, gain
 * or noise reduction may refuse, and then the control goes back to the value in force and the user
 * is told that the change waits. An accepted change also goes to the recorder if there is one. The
 * options pointer is fetched anew for each action and may be null, in which case nothing is
 * changed.
 */
#include "addin-pages/RecordOptionsPanel.h"

#include "addin-pages/AudioBoostPanel.h"
#include "addin-pages/PageLook.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "shell/ZavSkin.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/TCoVoiceRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

namespace tellora {

namespace {

// The left margin of 8 plus the caption column of 75.
constexpr int kFieldLeft = 83;
// The captions' places at the ordinary size.
constexpr int kOptionsCaptionWidth = 75;
constexpr int kOptionsHeadingHeight = 12;
constexpr int kOptionsRowHeight = 16;

// In the order of the list. Each item carries its mode as data, so chosenMode does not depend on
// the order, but selectMode falls back on the first entry.
const struct {
    const char* caption;
    TRecorderMode mode;
} kModes[] = {
    { "With review and record-over", rmWav },
    { "Sound effects", rmWmaDubbing },
    { "Long term recording", rmWma },
};

// The manager's options; they exist once the recorder client could be made.
RecordingOptions* options()
{
    return SoundMgr::getInstance().getRecordingOptions();
}

} // namespace

RecordOptionsPanel::RecordOptionsPanel(
    QWidget* aOwner, IZavForm& dlg, int aLeft, int aTop, int aWidth, int aHeight)
    : QFrame(aOwner)
{
    setObjectName(QStringLiteral("panRecOptions"));
    setFrameShape(QFrame::NoFrame);
    setGeometry(aLeft, aTop, aWidth, aHeight);
    const ZavSkin& skin = page_look::hostSkin(dlg);
    // May be null; the panel then starts with "Pause before recording" chosen and both check boxes
    // clear.
    const RecordingOptions* current = options();

    lblRecOptions = page_look::label(this, "lblRecOptions", translate("Recording options"), 8, true);
    lblRecOptions->setGeometry(8, 0, width(), kOptionsHeadingHeight);
    lblMode = page_look::label(this, "lblMode", translate("Mode"));
    lblMode->setGeometry(
        8, lblRecOptions->geometry().bottom() + 1 + 10, kOptionsCaptionWidth, kOptionsHeadingHeight);
    comboMode = new QComboBox(this);
    comboMode->setObjectName(QStringLiteral("comboMode"));
    comboMode->setGeometry(kFieldLeft, lblMode->y() - 4, 250, 20);
    for (const auto& mode : kModes)
        comboMode->addItem(translate(mode.caption), int(mode.mode));
    // The list shows the stored mode, which can differ from the one the options hold;
    // needToChangeRecordingMode settles such a difference.
    selectMode(AppProps::getRecordingMode());
    // activated comes only from the user's choice, so selectMode can reset the list without
    // calling changeMode again.
    connect(comboMode, &QComboBox::activated, this, [this] { changeMode(chosenMode()); });

    lblInstant = page_look::label(this, "lblInstant", translate("On start"));
    lblInstant->setGeometry(
        8, lblMode->geometry().bottom() + 1 + 12, kOptionsCaptionWidth, kOptionsRowHeight);
    radioInstant = new QRadioButton(this);
    radioInstant->setObjectName(QStringLiteral("radioInstant"));
    radioInstant->setGeometry(lblInstant->geometry().right() + 1, lblInstant->y(), 16, 16);
    lblInstant2 = page_look::label(this, "lblInstant2", translate("Record immediately"));
    radioPaused = new QRadioButton(this);
    radioPaused->setObjectName(QStringLiteral("radioPaused"));
    radioPaused->resize(16, 16);
    lblPaused = page_look::label(this, "lblPaused", translate("Pause before recording"));
    // Needs both radio buttons and their captions to exist and lblInstant to be in place, since
    // all positions are chained from these.
    placeStartChoice();
    const bool instant = current && current->InstantRecording();
    radioInstant->setChecked(instant);
    radioPaused->setChecked(!instant);
    // The two buttons share a parent and so exclude each other; the state of radioInstant alone
    // tells the choice, whichever was clicked.
    for (QRadioButton* radio : { radioInstant, radioPaused })
        connect(radio, &QRadioButton::clicked, this, [this] {
            if (RecordingOptions* changed = options())
                changed->setInstantRecording(radioInstant->isChecked());
        });

    lblQuality = page_look::label(this, "lblQuality", translate("Quality"));
    lblQuality->setGeometry(
        8, lblInstant->geometry().bottom() + 1 + 7, kOptionsCaptionWidth, kOptionsRowHeight);
    checkDenoise = new QCheckBox(translate("Noise reduction"), this);
    checkDenoise->setObjectName(QStringLiteral("checkDenoise"));
    checkDenoise->setGeometry(kFieldLeft, lblQuality->y() - 3, width() - 128, 20);
    checkDenoise->setChecked(current && current->Denoise());
    connect(checkDenoise, &QCheckBox::clicked, this, &RecordOptionsPanel::denoiseClick);
    checkGain = new QCheckBox(translate("Automatic gain control"), this);
    checkGain->setObjectName(QStringLiteral("checkGain"));
    checkGain->setGeometry(kFieldLeft, checkDenoise->geometry().bottom() + 1 + 2, width() - 128, 20);
    checkGain->setChecked(current && current->GainControl());
    connect(checkGain, &QCheckBox::clicked, this, &RecordOptionsPanel::gainClick);

    panBoost = new AudioBoostPanel(this, this, QRect(8, checkGain->geometry().bottom() + 1 + 10, 250, 20),
        colorToQColor(skin.TrayForeground()), colorToQColor(skin.TrayBackground()));
    // The manual boost is offered only while automatic gain control is off; gainClick keeps to the
    // same rule.
    panBoost->setVisible(!checkGain->isChecked());
    // Comes last because it colours every control made above, the boost panel included.
    skinChanged(skin);
}

// With the first button at x 83 and 16 wide, its caption starts at 99. If that text is 110 wide,
// the second button goes to 217, after a gap of 8, and its caption to 233.
void RecordOptionsPanel::placeStartChoice()
{
    // Each radio button's caption as wide as its text, the second choice after the first.
    const int top = lblInstant->y();
    const auto place = [top](QLabel* caption, int left) {
        caption->setGeometry(left, top, caption->sizeHint().width(),
            std::max(kOptionsRowHeight, caption->sizeHint().height()));
    };
    place(lblInstant2, radioInstant->geometry().right() + 1);
    radioPaused->move(lblInstant2->geometry().right() + 1 + 8, top);
    place(lblPaused, radioPaused->geometry().right() + 1);
}

void RecordOptionsPanel::fitTexts()
{
    // The heading already spans the panel's width, so only its height follows the font.
    lblRecOptions->resize(
        lblRecOptions->width(), std::max(kOptionsHeadingHeight, lblRecOptions->sizeHint().height()));
    page_look::fitLabel(lblMode, QSize(kOptionsCaptionWidth, kOptionsHeadingHeight));
    for (QLabel* caption : { lblInstant, lblQuality })
        page_look::fitLabel(caption, QSize(kOptionsCaptionWidth, kOptionsRowHeight));
    placeStartChoice();
    panBoost->fitTexts();
}

TRecorderMode RecordOptionsPanel::chosenMode() const
{
    return TRecorderMode(comboMode->currentData().toInt());
}

// A mode that the list has no item for selects the first item instead of leaving the list empty.
void RecordOptionsPanel::selectMode(int mode)
{
    const int item = comboMode->findData(mode);
    comboMode->setCurrentIndex(item >= 0 ? item : 0);
}

// Applies the list's choice if it differs from the mode in force. True means that changeMode was
// run, also when the options refused the change and the list went back.
bool RecordOptionsPanel::needToChangeRecordingMode()
{
    const RecordingOptions* current = options();
    if (!current || chosenMode() == current->RecMode())
        return false;
    changeMode(chosenMode());
    return true;
}

void RecordOptionsPanel::changeMode(TRecorderMode chosen)
{
    RecordingOptions* current = options();
    if (!current || chosen == current->RecMode())
        return;
    // Asked before anything else is touched: after a refusal the manager's state, the file name
    // and the recorder are as before, and no signal is sent.
    if (!current->setRecMode(chosen)) {
        selectMode(current->RecMode());
        warnNextRecording();
        return;
    }
    SoundMgr& mgr = SoundMgr::getInstance();
    // The order matters: the manager enters the initializing state, the take's file name is
    // adjusted to the new mode, and only then is the recorder's target worked out from that same
    // sound.
    mgr.setState(SoundMgrInitializingRecord::instance());
    mgr.adjustAudioFileNameBeforeRecording(mgr.Sound(), chosen);
    if (TCoVoiceRecorder* recorder = mgr.getRecorder())
        recorder->switchRecorderMode(mgr.recorderTargetOfTake(mgr.Sound(), chosen), chosen);
    // Sent last, so listeners find the options, the manager and the recorder already switched. It
    // is sent without a recorder too.
    emit OnRecordingModeChanged(this, chosen);
}

void RecordOptionsPanel::gainClick()
{
    RecordingOptions* current = options();
    if (!current)
        return;
    if (current->setGainControl(checkGain->isChecked())) {
        // Reads the value back from the options rather than from the box, so the boost panel
        // follows what is in force.
        panBoost->setVisible(!current->GainControl());
        sendPreprocessorOptions(*current);
    } else {
        // setChecked does not emit clicked, so putting the box back does not run this method
        // again.
        checkGain->setChecked(current->GainControl());
        warnNextRecording();
    }
}

void RecordOptionsPanel::denoiseClick()
{
    RecordingOptions* current = options();
    if (!current)
        return;
    // Works like gainClick, but no other control depends on the result.
    if (current->setDenoise(checkDenoise->isChecked()))
        sendPreprocessorOptions(*current);
    else {
        checkDenoise->setChecked(current->Denoise());
        warnNextRecording();
    }
}

// The recorder takes both switches in one call, so a change of either sends the other's current
// value along. Without a recorder nothing is sent.
void RecordOptionsPanel::sendPreprocessorOptions(const RecordingOptions& current)
{
    if (TCoVoiceRecorder* recorder = SoundMgr::getInstance().getRecorder())
        recorder->setPreprocessorOptions(current.Denoise(), current.GainControl());
}

void RecordOptionsPanel::warnNextRecording()
{
    ErrorHandler::instance().warn(translate("Change will take effect for the next recording."));
}

void RecordOptionsPanel::skinChanged(const ZavSkin& skin)
{
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    // The captions get a text colour only and let the panel's background show through, while the
    // radio buttons and check boxes below fill themselves with it.
    for (QLabel* label : { lblRecOptions, lblMode, lblInstant, lblInstant2, lblPaused, lblQuality })
        page_look::setColours(label, skin.TrayForeground());
    // Only the text colours change, to the skin's colour for text on white; the list's background
    // stays as it is.
    QPalette list = comboMode->palette();
    list.setColor(QPalette::Text, colorToQColor(skin.WhiteForeground()));
    list.setColor(QPalette::ButtonText, colorToQColor(skin.WhiteForeground()));
    comboMode->setPalette(list);
    for (QWidget* box :
        std::initializer_list<QWidget*> { radioInstant, radioPaused, checkDenoise, checkGain })
        page_look::setColours(box, skin.TrayForeground(), skin.TrayBackground());
    panBoost->setColors(colorToQColor(skin.TrayForeground()), colorToQColor(skin.TrayBackground()));
}

} // namespace tellora
