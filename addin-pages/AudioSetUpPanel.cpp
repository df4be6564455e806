/*
 * Leads the user through testing speakers and microphone, with a help memo that moves to the step
 * at hand. A button click sends an action number to the host; the state reported to onStateChanged
 * then sets fPhase, the captions, the Tags and the help text. layoutFor turns the phase into row
 * positions and placeRows applies them, once fitTexts has measured the texts. When a recording has
 * ended, showVerdict reads the take's length and peak amplitude, and levelVerdict turns them into
 * advice. A change of text or phase needs fitTexts after it, since positions depend on measured
 * sizes.
 */
#include "addin-pages/AudioSetUpPanel.h"

#include "addin-pages/AudioBoostPanel.h"
#include "addin-pages/PageLook.h"
#include "addin-pages/PanelGlyphs.h"
#include "common/AppProps.h"
#include "common/MurmexException.h"
#include "common/RecorderWindowHooks.h"
#include "common/Translation.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/VuMeter.h"
#include "sounds/ISoundTrack.h"
#include "sounds/IZavForm.h"
#include "sounds/MicrophoneFinder.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/TCoVoiceRecorder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace tellora {

namespace {

constexpr int kTitleHeight = 20; // the instructions and the two section titles
constexpr int kMemoHeight = 55;
constexpr int kRowHeight = 16; // the number labels and the plain "Microphone" label
constexpr int kRowLeft = 0;
constexpr int kRowLabelWidth = 75;
// The centre width of the skinned buttons.
constexpr int kSetUpButtonWidth = 100;

// The host's executeAction receives these numbers as they are, through a button's Tag or directly,
// so they cannot be renumbered here alone.
enum Action {
    kPlay = 80,
    kStop = 82,
    kRecord = 83,
    kSpeakerSetup = 23,
    kMicrophoneSetup = 24,
    kContinue = 81
};

const char* const kPlaybackPrompt = "Click the 'Test playback' button to test your speakers";
const char* const kRecordingPrompt = "Click the 'Test recording' button";
const char* const kSetUpHint
    = "Click 'Microphone setup', select the microphone and then increase its volume/level.";

// The small transport faces in the buttons' initial colour on white, which the two-colour
// button recolours.
enum class Face { Play, Stop, Record };
QImage faceGlyph(Face face)
{
    QImage glyph(24, 19, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorToQColor(kTrayIconColour));
    switch (face) {
    case Face::Play:
        p.drawPolygon(QPolygonF({ QPointF(8, 4), QPointF(17, 9.5), QPointF(8, 15) }));
        break;
    case Face::Stop:
        p.drawRect(QRectF(7.5, 5, 9, 9));
        break;
    case Face::Record:
        p.drawEllipse(QRectF(7, 4.5, 10, 10));
        break;
    }
    return glyph;
}

// The top is 0 for now; placeRows sets the real one. The text is aligned right, so that the
// numbers end in one column beside the buttons.
QLabel* rowLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(kRowLeft, 0, kRowLabelWidth, kRowHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* titleLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(0, 0, parent->width() - 8, kTitleHeight);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPointSize(11);
    label->setFont(bold);
    return label;
}

void moveTop(QWidget* widget, int top)
{
    widget->move(widget->x(), top);
}

} // namespace

// Works out tops only and moves nothing. The memo's height is added once, where the phase puts it,
// and what lies lower shifts. For aspInit without growth: memo 25, speakers 80, play1 105, play2
// 131, microphone 162, microphoneList 187, rec1 213, rec2 239, rec3 265, boost 286. titleGrowth is
// how far a title exceeds 20 pixels; a growth of 8 moves rec3 by 24, since three titles stand
// above it.
AudioSetUpPanel::Layout AudioSetUpPanel::layoutFor(AudioSetupPhase phase, int titleGrowth)
{
    Layout l;
    const int titleHeight = kTitleHeight + titleGrowth;
    const int belowInstructions = titleHeight + 5;
    if (phase == aspInit) {
        l.memo = belowInstructions;
        l.speakers = l.memo + kMemoHeight;
    } else {
        l.speakers = belowInstructions;
    }
    // The row that follows a control whose bottom is at above, gap pixels below it; when the memo
    // stands between them it takes that place and the row follows it 7 pixels lower.
    const auto rowAfter = [&l](int above, int gap, bool memoHere) {
        if (!memoHere)
            return above + gap;
        l.memo = above + gap;
        return l.memo + kMemoHeight + 7;
    };
    // During playback the speakers title ends at 45, so the memo goes to 50 and play1 to 50 + 55 +
    // 7 = 112; otherwise play1 simply stands 5 below the title.
    l.play1 = rowAfter(l.speakers + titleHeight, 5, phase == aspPlaybackStarted);
    l.play2 = l.play1 + kRowHeight + 10;
    l.microphone = l.play2 + kRowHeight + 15;
    l.microphoneList = l.microphone + titleHeight + 5;
    // With the memo here, the list row ends at 148, the memo goes to 158 and rec1 to 220.
    l.rec1 = rowAfter(
        l.microphoneList + kRowHeight, 10, phase == aspRecordingStarted || phase == aspPlaybackStopped);
    // After a recording the memo goes below the first row, to 184, and rec2 to 246. With the memo
    // in any of these three places rec3 is 272 and boost 293, so the lower end stays still while
    // the memo wanders.
    l.rec2 = rowAfter(l.rec1 + kRowHeight, 10, phase == aspRecordingStopped);
    l.rec3 = l.rec2 + kRowHeight + 10;
    l.boost = l.rec3 + kRowHeight + 5;
    return l;
}

// The result is 9000 / amplitude, rounded down to a slider step of 0.2; 9000 is the peak from
// which levelVerdict reports success. 4000 gives 11.25, then 11, then 2.2, while 1500 and less
// reach the limit of 6.0. Zero must not get to the division and takes the limit at once.
double AudioSetUpPanel::suggestedBoost(int amplitude)
{
    if (amplitude <= 0)
        return 6.0;
    return std::min(std::trunc(45000.0 / amplitude) / 5.0, 6.0);
}

QString AudioSetUpPanel::levelVerdict(double takeSeconds, int amplitude)
{
    // Written as a negation, so that a NaN length also counts as no take. The empty result leaves
    // the memo blank.
    if (!(takeSeconds > 0.01))
        return {};
    if (amplitude < 1000)
        return tellora::translate(
                   "Microphone levels are too low. Is your microphone connected and turned on?")
            + u' ' + tellora::translate(kSetUpHint);
    // Amplitudes from 1000 to 8999 remain for the advice below, where the suggested boost runs
    // from 6.0 down to 1.0.
    if (amplitude >= 9000)
        return tellora::translate(
            "Success: Microphone is properly set up. Click the 'Done' button to finish.");
    // The number goes in by replacement: a catalogue's text is never a format string.
    QString boost = tellora::translate("Or increase the boost factor (see below) to %.1f.");
    boost.replace(QStringLiteral("%.1f"), QString::number(suggestedBoost(amplitude), 'f', 1));
    return tellora::translate("The volume of your recording could be improved.") + u' '
        + tellora::translate(kSetUpHint) + u' ' + boost;
}

// The real devices stand between DEFAULT and NONE. With no device DEFAULT is left out too, and the
// box still has one entry.
QStringList AudioSetUpPanel::microphoneItems(const QStringList& devices)
{
    if (devices.isEmpty())
        return { QStringLiteral("NONE") };
    return QStringList { QStringLiteral("DEFAULT") } + devices + QStringList { QStringLiteral("NONE") };
}

AudioSetUpPanel::AudioSetUpPanel(QWidget* parent, IZavForm& dlg, const QRect& bounds)
    : QFrame(parent)
    , fDialog(dlg)
{
    setObjectName(QStringLiteral("panAudio"));
    // The bounds come before the controls, because the titles, the red bar and the memo take their
    // widths from the panel.
    setGeometry(bounds);
    setFrameShape(QFrame::NoFrame);
    const ZavSkin& skin = page_look::hostSkin(dlg);
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    const GlyphBuilder& builder = skin.ButtonBuilder();
    // The Tag is read at the click and not captured, because onStateChanged turns the same button
    // from play or record to stop by changing its Tag.
    const auto skinButton = [&](const char* name, int action) {
        TOzSpeedButton* button = builder.createButton(this, kSetUpButtonWidth, true);
        button->setObjectName(QLatin1String(name));
        button->setProperty("Tag", action);
        connect(button, &TOzSpeedButton::OnClick, this,
            [this, button] { executeAction(button->property("Tag").toInt()); });
        return button;
    };
    // A small button keeps one action for good, so that is captured. Start and stop are two
    // buttons in one place, of which one is hidden.
    const auto smallButton = [&](const char* name, Face face, int action) {
        auto* button = new OzBiColorTransButton(this, kTrayIconColour);
        button->setObjectName(QLatin1String(name));
        button->setFocusPolicy(Qt::TabFocus);
        button->setGlyph(faceGlyph(face));
        button->resize(24, 19);
        button->setProperty("Tag", action);
        connect(button, &OzBiColorTransButton::OnClick, this, [this, action] { executeAction(action); });
        return button;
    };

    lblInstructions = titleLabel(this, "lblInstructions", tellora::translate("Check your audio setup"));
    shapeBorder = new QFrame(this);
    shapeBorder->setObjectName(QStringLiteral("shapeBorder"));
    // The memo starts 5 pixels in and is 10 narrower than the panel, so 5 pixels of red show on
    // either side; the bar is 45 high against the memo's 55, which leaves none below.
    shapeBorder->setGeometry(0, 0, width(), 45);
    shapeBorder->setStyleSheet(QStringLiteral("background: red; border: none;"));
    memoHelp = new QTextEdit(this);
    memoHelp->setObjectName(QStringLiteral("memoHelp"));
    memoHelp->setGeometry(5, 0, width() - 10, kMemoHeight);
    memoHelp->setFrameShape(QFrame::NoFrame);
    memoHelp->setReadOnly(true);
    memoHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoHelp->setLineWrapMode(QTextEdit::WidgetWidth);

    lblTestPlayback = titleLabel(this, "lblTestPlayback", tellora::translate("Speakers"));
    lblPlay1 = rowLabel(this, "lblPlay1", QStringLiteral("1."));
    btnPlayback = skinButton("btnPlayback", kPlay);
    btnPlay = smallButton("btnPlay", Face::Play, kPlay);
    btnStopPlay = smallButton("btnStopPlay", Face::Stop, kStop);
    btnStopPlay->hide();
    lblPlay2 = rowLabel(this, "lblPlay2", QStringLiteral("2."));
    btnSpeakerSetup = skinButton("btnSpeakerSetup", kSpeakerSetup);

    lblMic = titleLabel(this, "lblMic", tellora::translate("Microphone"));
    lblMic2 = new QLabel(tellora::translate("Microphone"), this);
    lblMic2->setObjectName(QStringLiteral("lblMic2"));
    lblMic2->setGeometry(0, 0, 75, kRowHeight);
    comboMicrophone = new QComboBox(this);
    comboMicrophone->setObjectName(QStringLiteral("comboMicrophone"));
    comboMicrophone->setGeometry(lblMic2->geometry().right() + 1 + 10, 0, 163, 20);
    QStringList devices;
    listCaptureDevices(devices);
    comboMicrophone->addItems(microphoneItems(devices));
    // The search runs over the same list that filled the box, so that the index it finds fits the
    // box.
    comboMicrophone->setCurrentIndex(
        findCaptureDevice(microphoneItems(devices), AppProps::getCaptureDevice()));
    // activated fires for a choice by the user and not for setCurrentIndex, so filling the box
    // changes no device. DEFAULT and NONE are handed over as text, just like a device name.
    connect(comboMicrophone, &QComboBox::activated, this, [this](int index) {
        SoundMgr::getInstance().setAudioCaptureDevice(comboMicrophone->itemText(index));
    });

    lblRec1 = rowLabel(this, "lblRec1", QStringLiteral("1."));
    btnRecording = skinButton("btnRecording", kRecord);
    btnRecord = smallButton("btnRecord", Face::Record, kRecord);
    btnStopRecord = smallButton("btnStopRecord", Face::Stop, kStop);
    btnStopRecord->hide();
    fVuMeter = new VuMeter(this);
    fVuMeter->setObjectName(QStringLiteral("fVuMeter"));
    fVuMeter->setBarWidth(6);
    fVuMeter->setBarSpace(3);
    fVuMeter->setBarHeight(15);
    fVuMeter->setGeometry(0, 0, 80, 15);
    fVuMeter->hide();
    lblRec2 = rowLabel(this, "lblRec2", QStringLiteral("2."));
    btnMicSetup = skinButton("btnMicSetup", kMicrophoneSetup);
    lblRec3 = rowLabel(this, "lblRec3", QStringLiteral("3."));
    lblAdjustBoost = new QLabel(this);
    lblAdjustBoost->setObjectName(QStringLiteral("lblAdjustBoost"));
    const int adjustLeft = lblRec3->geometry().right() + 1 + 8;
    lblAdjustBoost->setGeometry(adjustLeft, 0, width() - adjustLeft, kRowHeight);
    const Layout start = layoutFor(aspInit);
    // The boost panel uses only left and top of this rectangle; the top, 265 + 16 + 5 = 286,
    // equals start.boost.
    panBoost = new AudioBoostPanel(this, this, QRect(lblRec3->x() + 2, start.rec3 + kRowHeight + 5, 250, 20),
        colorToQColor(skin.TrayForeground()), colorToQColor(skin.TrayBackground()));

    // The controls must all exist by now: translate sets the texts, fitTexts measures them and
    // places the rows, and skinChanged colours the result.
    translate();
    fitTexts();
    skinChanged(skin);
}

AudioSetUpPanel::~AudioSetUpPanel() = default;

// The order follows the measurements: the shared label column first, then what stands to its
// right, then the buttons' widths, and last placeRows, which reads these sizes. The column and the
// heights start from their ordinary minimum on each call, so they also shrink back when the texts
// do.
void AudioSetUpPanel::fitTexts()
{
    const std::initializer_list<QLabel*> rowLabels
        = { lblPlay1, lblPlay2, lblMic2, lblRec1, lblRec2, lblRec3 };
    int column = kRowLabelWidth;
    // One width for all six, so that the buttons beside them line up: a widest text of 90 pixels
    // makes the whole column 90.
    for (QLabel* label : rowLabels)
        column = std::max(column, label->sizeHint().width());
    for (QLabel* label : rowLabels)
        label->resize(column, std::max(kRowHeight, label->sizeHint().height()));
    comboMicrophone->move(lblMic2->geometry().right() + 1 + 10, comboMicrophone->y());
    // A title keeps a pixel free above and below its text, as at the ordinary size.
    for (QLabel* title : { lblInstructions, lblTestPlayback, lblMic })
        title->resize(title->width(), std::max(kTitleHeight, title->sizeHint().height() + 2));
    const int adjustLeft = lblRec3->geometry().right() + 1 + 8;
    lblAdjustBoost->setGeometry(adjustLeft, lblAdjustBoost->y(),
        std::max(width() - adjustLeft, lblAdjustBoost->sizeHint().width()),
        std::max(kRowHeight, lblAdjustBoost->sizeHint().height()));
    const GlyphBuilder& builder = page_look::hostSkin(fDialog).ButtonBuilder();
    for (TOzSpeedButton* button : { btnPlayback, btnSpeakerSetup, btnRecording, btnMicSetup })
        page_look::fitButton(button, builder, kSetUpButtonWidth);
    panBoost->fitTexts();
    placeRows();
}

void AudioSetUpPanel::placeRows()
{
    // The three titles are made with the same font, so the growth of one stands for all: a height
    // of 28 gives 8.
    const Layout l = layoutFor(fPhase, lblTestPlayback->height() - kTitleHeight);
    moveTop(memoHelp, l.memo);
    moveTop(shapeBorder, l.memo);
    moveTop(lblTestPlayback, l.speakers);
    // Skin buttons stand 6 pixels higher than their row's label, the small buttons 3.
    const auto row
        = [](QLabel* label, int top, TOzSpeedButton* button, std::initializer_list<QWidget*> small) {
              // The button is placed from the label's right edge and the small ones from the
              // button's, so both sizes must be final. The small buttons of a row share one place,
              // and swapping start for stop moves nothing.
              moveTop(label, top);
              button->move(label->geometry().right() + 1 + 8, top - 6);
              for (QWidget* widget : small)
                  widget->move(button->geometry().right() + 1 + 8, top - 3);
          };
    row(lblPlay1, l.play1, btnPlayback, { btnPlay, btnStopPlay });
    row(lblPlay2, l.play2, btnSpeakerSetup, {});
    moveTop(lblMic, l.microphone);
    moveTop(lblMic2, l.microphoneList);
    moveTop(comboMicrophone, l.microphoneList - 4);
    row(lblRec1, l.rec1, btnRecording, { btnRecord, btnStopRecord });
    fVuMeter->move(btnRecord->geometry().right() + 1 + 5, l.rec1);
    row(lblRec2, l.rec2, btnMicSetup, {});
    moveTop(lblRec3, l.rec3);
    moveTop(lblAdjustBoost, l.rec3);
    panBoost->setTop(l.boost);
    // The red bar marks the instruction from behind: only its edges show around the memo.
    shapeBorder->stackUnder(memoHelp);
}

// Once a playback has started, the prompt asks for the recording test from then on, because
// fPlaybackTested is not reset.
QString AudioSetUpPanel::memoPrompt() const
{
    return tellora::translate(fPlaybackTested ? kRecordingPrompt : kPlaybackPrompt);
}

void AudioSetUpPanel::notifyMicLevel(double level)
{
    fVuMeter->onLevelData(level, false);
}

void AudioSetUpPanel::executeAction(int actionId)
{
    // Both ends of the range are refused, and before the host sees the number. An accepted action
    // runs at once, within the click.
    if (actionId >= 900 && actionId <= 999)
        throw MurmexException(QStringLiteral("Invalid actionid: %1").arg(actionId));
    fDialog.executeAction(actionId, false);
}

// Tells three cases apart: playback, a recording phase, and anything else, which includes a null
// state because the casts then fail. The playback buttons go back to their idle look in both of
// the latter.
void AudioSetUpPanel::onStateChanged(SoundMgrState* newState)
{
    if (dynamic_cast<SoundMgrPlayingPhase*>(newState)) {
        fPhase = aspPlaybackStarted;
        fPlaybackTested = true;
        // Playback drops a running recording test without a verdict, so the idle state after it
        // leads to aspPlaybackStopped.
        fRecordingTestStarted = false;
        btnStopPlay->show();
        btnPlay->hide();
        btnPlayback->setCaption(tellora::translate("Stop playback"));
        btnPlayback->setProperty("Tag", int(kStop));
        memoHelp->setPlainText(
            tellora::translate("If you don't hear anything, verify that speakers are connected "
                               "and turned on or click the 'Speaker setup'  button to change "
                               "speaker settings."));
    } else {
        btnStopPlay->hide();
        btnPlay->show();
        btnPlayback->setCaption(tellora::translate("Test playback"));
        btnPlayback->setProperty("Tag", int(kPlay));
        if (dynamic_cast<SoundMgrRecordingPhase*>(newState)) {
            // Read before the flag is set below, so it is true just for the first recording state
            // of a test; a later SoundMgrRecording does not name the take again.
            const bool takeStarts = !fRecordingTestStarted;
            fPhase = aspRecordingStarted;
            fRecordingTestStarted = true;
            memoHelp->setPlainText(
                tellora::translate("You should see microphone level indicators as you speak. "
                                   "Speak as you normally would and then click 'stop recording'."));
            btnRecord->hide();
            btnStopRecord->show();
            btnRecording->setCaption(tellora::translate("Stop recording"));
            btnRecording->setProperty("Tag", int(kStop));
            const bool standsReady = dynamic_cast<SoundMgrPausingRecord*>(newState) != nullptr;
            // The take is named when it shows up: the recorder stands ready, or, with instant
            // recording, it runs at once and the page never sees it stand ready.
            if (standsReady || (takeStarts && dynamic_cast<SoundMgrRecording*>(newState))) {
                // Pending events run before the sound is asked for, and they may call back into
                // this panel; the phase, the flag and the captions are already set by then.
                QCoreApplication::processEvents();
                if (const ISoundTrackPtr sound = fDialog.getSound()) {
                    sound->setTitle(tellora::translate("Microphone test"));
                    fDialog.updateTitle();
                }
            }
            // The recorder standing ready starts without a second click.
            if (standsReady)
                fDialog.executeAction(kContinue, true);
        } else {
            btnRecord->show();
            btnStopRecord->hide();
            btnRecording->setCaption(tellora::translate("Test recording"));
            btnRecording->setProperty("Tag", int(kRecord));
            memoHelp->setPlainText(memoPrompt());
            // The flag tells the end of a take from the end of a playback or plain idleness.
            // showVerdict replaces the prompt just set, and clearing the flag below keeps a take
            // from being judged twice.
            if (fRecordingTestStarted) {
                fPhase = aspRecordingStopped;
                showVerdict();
            } else {
                fPhase = aspPlaybackStopped;
            }
            fRecordingTestStarted = false;
        }
    }
    fVuMeter->setVisible(dynamic_cast<SoundMgrRecording*>(newState) != nullptr);
    // The captions may have changed their widths and the phase its rows, so everything is measured
    // and placed anew.
    fitTexts();
}

// The amplitude is asked for only when the take exceeds 0.01 seconds, the limit levelVerdict uses
// too. Without a recorder it stays 0, which comes out as too low.
void AudioSetUpPanel::showVerdict()
{
    const ISoundTrackPtr sound = fDialog.getSound();
    const double seconds = sound ? sound->getDuration() : 0.0;
    int amplitude = 0;
    if (seconds > 0.01)
        if (TCoVoiceRecorder* recorder = SoundMgr::getInstance().getRecorder())
            amplitude = recorder->getMaxAmplitude();
    memoHelp->setPlainText(levelVerdict(seconds, amplitude));
}

void AudioSetUpPanel::skinChanged(const ZavSkin& skin)
{
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    // The general skin goes over the children first and the panel's own colours follow, or this
    // loop could overwrite them. children() also holds panBoost, which is no widget, and its three
    // controls, whose parent is this panel.
    for (QObject* child : children())
        skin.applyToComponent(child);
    for (OzBiColorTransButton* button : { btnPlay, btnStopPlay, btnRecord, btnStopRecord })
        button->changeForegroundColor(skin.TrayForeground());
    page_look::setColours(memoHelp, skin.TrayForeground(), skin.TrayBackground());
    QPalette white = comboMicrophone->palette();
    white.setColor(QPalette::Text, colorToQColor(skin.WhiteForeground()));
    comboMicrophone->setPalette(white);
    panBoost->setColors(colorToQColor(skin.TrayForeground()), colorToQColor(skin.TrayBackground()));
}

// The captions depend on fPhase, so that a new language during a playback still says stop. The
// rows are not placed here; the constructor calls fitTexts right afterwards for that.
void AudioSetUpPanel::translate()
{
    // Hints only while the window shows them.
    const auto hint = [](const char* text) { return NoHints() ? QString() : tellora::translate(text); };
    lblInstructions->setText(tellora::translate("Check your audio setup"));
    lblTestPlayback->setText(tellora::translate("Speakers"));
    memoHelp->setPlainText(memoPrompt());
    btnPlayback->setCaption(
        tellora::translate(fPhase == aspPlaybackStarted ? "Stop playback" : "Test playback"));
    btnPlay->setToolTip(hint("Test playback"));
    btnStopPlay->setToolTip(hint("Stop playback"));
    // The ellipsis is added after translating, so the catalogue is asked for the bare "Speaker
    // setup".
    btnSpeakerSetup->setCaption(tellora::translate("Speaker setup") + QStringLiteral("…"));
    lblMic->setText(tellora::translate("Microphone"));
    lblMic2->setText(tellora::translate("Microphone"));
    btnRecording->setCaption(
        tellora::translate(fPhase == aspRecordingStarted ? "Stop recording" : "Test recording"));
    btnRecord->setToolTip(hint("Test recording"));
    btnStopRecord->setToolTip(hint("Stop recording"));
    btnMicSetup->setCaption(tellora::translate("Microphone setup") + QStringLiteral("…"));
    lblAdjustBoost->setText(tellora::translate("Increase volume by adjusting boost factor below:"));
    panBoost->translate();
}

} // namespace tellora
