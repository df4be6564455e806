/*
 * Draws and drives the row of play, stop, record and pause buttons, with the title, speaker, time
 * and progress bar of the current sound below or beside them. Clicks are not carried out here: the
 * action id stored on a control goes to the host window. What the frame shows comes back through
 * onStateChanged and OnSelectedItemChanged, which read the live SoundMgr and refresh title,
 * position and buttons. Title and speaker switch between labels and edit boxes in showTitle, and
 * the state's flags decide in updateButtons what can be pressed. While a microphone test take
 * runs, the transport is locked and the shown sound is left as it is.
 */
#include "shell/TfrSoundRecMain.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/Translation.h"
#include "common/WindowMessageEvent.h"
#include "shell/CurrentSoundTexts.h"
#include "shell/ShellLook.h"
#include "shell/TopMenuPictures.h"
#include "shell/TransportPictures.h"
#include "shell/controls/ButtonFocus.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundMgrState.h"
#include "sounds/SoundTrack.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tellora {

namespace {

// The y positions given to the controls in the constructor belong to a frame of this height;
// placeBottomAnchored and showTitle work out their shift from it.
constexpr int kDesignHeight = 160;

// May be null, so each caller checks it before use.
SoundMgr* manager()
{
    return SoundMgr::getLiveInstance();
}

// Null both when there is no manager and when the manager has no sound; showTitle takes either as
// nothing selected.
ISoundTrackPtr managerSound()
{
    SoundMgr* mgr = manager();
    return mgr ? mgr->Sound() : nullptr;
}

// States are compared by address with the shared instance() objects. A null state matches nothing.
bool isState(const SoundMgrState* state, const SoundMgrState* wanted)
{
    return state && state == wanted;
}

// The microphone test's take is not the user's: the transport neither stops, pauses nor plays
// into it, and starts no take of its own beside it.
bool transportLocked()
{
    SoundMgr* mgr = manager();
    return mgr && mgr->testTakeRunning();
}

} // namespace

// Everything is derived from the Play position: each next button is 70 pixels further right, and
// each caption starts 17 left of and 41 below its button. With two rows Play is at (211, 3), so
// Stop is at (281, 3), Record at (351, 3) and the Play caption at (194, 44); in one row they are
// at (600, 6), (670, 6), (740, 6) and (583, 47).
TransportLayout transportLayoutFor(bool twoRow)
{
    TransportLayout l;
    l.twoRow = twoRow;
    l.play = twoRow ? QPoint(211, 3) : QPoint(600, 6);
    l.stop = l.play + QPoint(70, 0);
    l.record = l.stop + QPoint(70, 0);
    l.lblPlay = l.play + QPoint(-17, 41);
    l.lblStop = l.lblPlay + QPoint(70, 0);
    l.lblRec = l.lblStop + QPoint(70, 0);
    l.height = twoRow ? 190 : 63;
    return l;
}

// Ten seconds back but never before the start: 12.5 gives 2.5, while 10 and 4 both give 0.
double rewoundPosition(double position)
{
    return position > 10.0 ? position - 10.0 : 0.0;
}

TfrSoundRecMain::TfrSoundRecMain(QWidget* owner)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("frSoundRec"));
    resize(600, kDesignHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ShellLook::kWindowBackground);
    setPalette(pal);

    // The tag is the action id; it is kept as a property on the button, so that one handler,
    // buttonClicked, serves all of them.
    auto speedButton = [this](const char* name, TransportGlyph glyph, QRect r, int tag) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        b->setAutoRaise(true);
        b->setIcon(twoGlyphIcon(transportPicture(glyph, 32)));
        b->setIconSize(QSize(32, 32));
        b->setProperty(kActionProperty, tag);
        // The button the keyboard reaches (Tab) shows it with a frame in the tiles' blue; the
        // frame is there, unseen, on every button, so that the glyph does not move when it shows.
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 4px; "
                                        "background: transparent; }"
                                        "QToolButton:focus { border-color: rgb(47, 98, 203); }"
                                        "QToolButton:hover { background: rgba(47, 98, 203, 30); }"));
        connect(b, &QToolButton::clicked, this, [this, b] { buttonClicked(b); });
        return b;
    };
    btnPlay = speedButton("btnPlay", TransportGlyph::Play, QRect(211, 3, 36, 36), ACTION_PLAY);
    // Lies exactly on btnPlay. Of the two, updateButtons shows one at a time; btnPauseRec and
    // btnRecord share their spot in the same way.
    btnPausePlay = speedButton("btnPausePlay", TransportGlyph::Pause, QRect(211, 3, 36, 36), ACTION_PAUSE);
    btnPausePlay->hide();
    btnStop = speedButton("btnStop", TransportGlyph::Stop, QRect(281, 3, 32, 36), ACTION_STOP);
    btnRecord = speedButton("btnRecord", TransportGlyph::Record, QRect(351, 3, 36, 36), ACTION_RECORD);
    btnPauseRec = speedButton("btnPauseRec", TransportGlyph::Pause, QRect(351, 3, 36, 36), ACTION_PAUSE);

    auto label = [this](const char* name, QRect r, Qt::Alignment align) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(r);
        l->setAlignment(align);
        return l;
    };
    lblPlay = label("lblPlay", QRect(194, 44, 70, 13), Qt::AlignCenter);
    lblStop = label("lblStop", QRect(264, 44, 70, 13), Qt::AlignCenter);
    lblRec = label("lblRec", QRect(334, 44, 70, 13), Qt::AlignCenter);

    lblTitle = label("lblTitle", QRect(25, 117, 45, 13), Qt::AlignLeft | Qt::AlignVCenter);
    lblTitle->setText(translate("Title"));
    lblTitle->installEventFilter(this);
    lblSpeaker = label("lblSpeaker", QRect(25, 140, 45, 13), Qt::AlignLeft | Qt::AlignVCenter);
    lblSpeaker->setText(translate("Speaker"));
    lblSpeaker->installEventFilter(this);
    imgEdit = label("imgEdit", QRect(245, 120, 15, 15), Qt::AlignCenter);
    imgEdit->setPixmap(QPixmap::fromImage(transportPicture(TransportGlyph::Edit, 15).copy(0, 0, 15, 15)));
    imgEdit->setCursor(Qt::PointingHandCursor);
    imgEdit->installEventFilter(this);
    // Reached by Tab, so that a message can be retitled by keys; it shows when it has them.
    imgEdit->setFocusPolicy(Qt::TabFocus);
    imgEdit->setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted palette(window-text); }"));

    // Creates a hidden edit box with a save icon inside it. The icon's action is handed back
    // through the reference parameter, so that titleEdited and showTitle can show and hide it; the
    // icon and the Return key both save by updateHeader, which stores title and speaker together.
    auto edit = [this](const char* name, QRect r, QAction*& save) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(r);
        save = e->addAction(
            QIcon(QPixmap::fromImage(transportPicture(TransportGlyph::Save, 14).copy(0, 0, 14, 14))),
            QLineEdit::TrailingPosition);
        save->setVisible(false);
        save->setToolTip(translate("Save"));
        connect(save, &QAction::triggered, this, [this] { updateHeader(); });
        connect(e, &QLineEdit::textChanged, this, [this, e] { titleEdited(e); });
        connect(e, &QLineEdit::returnPressed, this, [this] { updateHeader(); });
        e->hide();
        return e;
    };
    edTitle = edit("edTitle", QRect(75, 114, 175, 21), saveTitle);
    edSpeaker = edit("edSpeaker", QRect(75, 136, 175, 21), saveSpeaker);

    lblEndEditing = label("lblEndEditing", QRect(250, 115, 20, 20), Qt::AlignCenter);
    lblEndEditing->setPixmap(
        QPixmap::fromImage(transportPicture(TransportGlyph::Cross, 16).copy(0, 0, 16, 16)));
    lblEndEditing->setToolTip(translate("Cancel"));
    lblEndEditing->installEventFilter(this);
    lblEndEditing->hide();
    imgTranscript = label("imgTranscript", QRect(256, 139, 16, 16), Qt::AlignCenter);
    imgTranscript->setPixmap(
        QPixmap::fromImage(transportPicture(TransportGlyph::Transcript, 16).copy(0, 0, 16, 16)));
    // A label has no clicked signal: eventFilter catches the mouse release and passes the label to
    // buttonClicked, which reads this id as it does for a button.
    imgTranscript->setProperty(kActionProperty, ACTION_TRANSCRIBE);
    imgTranscript->installEventFilter(this);
    imgTranscript->hide();
    lblPosition = label("lblPosition", QRect(401, 119, 84, 13), Qt::AlignRight | Qt::AlignVCenter);
    lblPosition->setText(QStringLiteral("00:00"));
    // The red marker with curved corners and its white text, in one control.
    lblVoiceOver = label("lblVoiceOver", QRect(310, 118, 81, 13), Qt::AlignCenter);
    lblVoiceOver->setText(translate("Voice-over"));
    lblVoiceOver->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: rgb(220, 0, 0); border-radius: 5px; }"));
    lblVoiceOver->hide();

    btnRewind = new QPushButton(QStringLiteral("-10s"), this);
    btnRewind->setObjectName(QStringLiteral("btnRewind"));
    btnRewind->setGeometry(505, 97, 40, 20);
    btnRewind->hide();
    connect(btnRewind, &QPushButton::clicked, this, [this] { rewind(); });

    // Refreshes the time once a second. It runs from the start, and onStateChanged later stops it
    // in states where the position does not move.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { updatePosition(); });
    Timer1->start();

    fProgressBar = new OzAudioProgressBar(this, width() - 110, 15);
    fProgressBar->setObjectName(QStringLiteral("fProgressBar"));
    fProgressBar->move(10, height() - 60);
    fProgressBar->setPosition(0);
    fProgressBar->show();
    // A position chosen on the bar goes through seekTo, which checks whether the current state
    // allows seeking.
    connect(fProgressBar, &OzAudioProgressBar::OnChange, this,
        [this](OzAudioProgressBar*, double position) { seekTo(position); });

    // Records the designed places while the frame still has its design height. This has to follow
    // the placing of all these controls and come before any resize, since later positions are
    // computed from these values.
    for (QWidget* w : std::initializer_list<QWidget*> { lblTitle, lblSpeaker, imgEdit, edTitle, edSpeaker,
             lblEndEditing, imgTranscript, lblPosition, lblVoiceOver, btnRewind, fProgressBar })
        fBottomAnchored[w] = w->pos();
    translateTexts();
}

TfrSoundRecMain::~TfrSoundRecMain() = default;

// Puts the resting captions on the labels, whatever the state. During playback or a take,
// updateButtons has to run afterwards to bring back Pause or Resume.
void TfrSoundRecMain::translateTexts()
{
    lblPlay->setText(translate("Play"));
    lblStop->setText(translate("Stop"));
    lblRec->setText(translate("Record"));
    btnPlay->setToolTip(translate("Play"));
    btnStop->setToolTip(translate("Stop"));
    btnPauseRec->setToolTip(translate("Pause"));
    btnPausePlay->setToolTip(translate("Pause"));
    btnRecord->setToolTip(translate("Record"));
    btnRewind->setToolTip(translate("Go 10 seconds back"));
}

// Null when the top-level window is not an IZavForm, for example while the frame has no host yet;
// actions then go nowhere, and the playlist counts as missing.
IZavForm* TfrSoundRecMain::host() const
{
    return dynamic_cast<IZavForm*>(window());
}

void TfrSoundRecMain::executeAction(int actionId, bool async)
{
    if (IZavForm* h = host())
        h->executeAction(actionId, async);
}

// A control without the property would send action 0, so whatever is passed here must have been
// given its id first.
void TfrSoundRecMain::buttonClicked(QWidget* control)
{
    executeAction(control->property(kActionProperty).toInt(), true);
}

void TfrSoundRecMain::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeBottomAnchored();
}

// Controls anchored to the bottom keep their distance to the frame's lower edge.
void TfrSoundRecMain::placeBottomAnchored()
{
    // Always measured from the design height and not from the previous size, so repeated resizes
    // add up no error. At height 190 the shift is 30 and the title label goes from 117 to 147; at
    // height 63 it is -97 and the label goes to 20. Only y is taken from the record, x stays as it
    // is.
    const int dy = height() - kDesignHeight;
    for (auto& [w, designed] : fBottomAnchored)
        w->move(w->x(), designed.y() + dy);
}

void TfrSoundRecMain::applyLayout(bool twoRow)
{
    const TransportLayout l = transportLayoutFor(twoRow);
    btnPlay->move(l.play);
    btnPausePlay->move(l.play);
    btnStop->move(l.stop);
    btnRecord->move(l.record);
    btnPauseRec->move(l.record);
    lblPlay->move(l.lblPlay);
    lblStop->move(l.lblStop);
    lblRec->move(l.lblRec);
    lblTitle->move(30, lblTitle->y());
    lblSpeaker->move(30, lblSpeaker->y());
    edTitle->move(75, edTitle->y());
    edSpeaker->move(75, edSpeaker->y());
    // The y is stored as if for the design height: 99 - 30 = 69, to which placeBottomAnchored adds
    // the 30 again at height 190. It must be set before the resize below, which moves the anchored
    // controls through resizeEvent.
    if (twoRow)
        fBottomAnchored[lblVoiceOver] = QPoint(345, 99 - (190 - kDesignHeight));
    fProgressBar->move(10, fProgressBar->y());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, twoRow ? ShellLook::kWindowBackground : ShellLook::kOneRowBackground);
    setPalette(pal);
    fTwoRowMode = twoRow;
    resize(width(), l.height);
    if (twoRow)
        updateButtons(SoundMgr::liveState());
}

void TfrSoundRecMain::FrameResize(int hostClientWidth)
{
    // A host width of 800 still gives two rows, 801 gives one. The layout is only redone when the
    // mode changes, not on each resize step.
    const bool twoRow = hostClientWidth <= 800;
    if (twoRow != fTwoRowMode)
        applyLayout(twoRow);
}

void TfrSoundRecMain::updateButtons(SoundMgrState* state)
{
    const bool locked = transportLocked();
    // Without a state, or while the test take runs, no flag is set and all transport buttons
    // become disabled.
    const int bits = state && !locked ? state->getEnabled() : 0;
    SoundMgr* mgr = manager();
    ISoundTrackPtr sound = mgr ? mgr->Sound() : nullptr;
    IZavForm* h = host();
    IPlaylistPtr playList = h ? h->getPlayList() : nullptr;

    // The keyboard stays on the transport while its buttons change. A focused button that is
    // hidden or disabled passes the focus on along the window's Tab order (to the first tile):
    // the frame holds it while they change, and gives it to the button in the place the user
    // left it (or to the next one a user can press) once there is one.
    QWidget* const focused = window()->focusWidget();
    const bool onTransport = focused == this || focused == btnPlay || focused == btnPausePlay
        || focused == btnStop || focused == btnRecord || focused == btnPauseRec;
    if (onTransport) {
        // If the frame itself holds the focus, the place remembered earlier is kept, so the focus
        // can still reach it when a later state enables a button there.
        if (focused != this)
            fKeyboardPlace = focused;
        setFocus(Qt::OtherFocusReason);
    }
    btnStop->setEnabled(bits & sbStop);
    // Besides the state's permission, Play needs a sound that has a classification; showTitle
    // shows a sound without one as nothing selected.
    btnPlay->setEnabled(sound && sound->getClassification() && (bits & sbPlay));
    btnPauseRec->setEnabled(bits & sbPause);
    btnPausePlay->setEnabled(bits & sbPause);
    // Record needs the playlist's consent too, so it stays disabled without a host window or
    // playlist.
    btnRecord->setEnabled(playList && playList->getRecordEnabled() && (bits & sbRecord));

    const bool recording = state && state->isInTake();
    const bool playing = state && state->isPlayback();
    btnPauseRec->setVisible(recording);
    btnRecord->setVisible(!recording);
    btnPausePlay->setVisible(playing);
    btnPlay->setVisible(!playing);
    // Going back ten seconds is offered only while a recording is paused.
    btnRewind->setVisible(!locked && isState(state, SoundMgrPausingRecord::instance()));
    // The pairs are buttons lying on the same spot, so focus left on Record can pass to Pause once
    // a take has begun. With no button to take it, the frame keeps the focus until the next
    // update.
    if (onTransport)
        if (QWidget* place
            = transportFocusAfter(fKeyboardPlace, { { btnRecord, btnPauseRec }, { btnPlay, btnPausePlay } },
                { btnPauseRec, btnRecord, btnStop, btnPlay, btnPausePlay }))
            place->setFocus(Qt::OtherFocusReason);

    // isHidden tells only whether the label itself was hidden, so the captions are also kept right
    // while the host window is not on screen, when isVisible is false.
    if (lblPlay->isVisible() || !lblPlay->isHidden()) {
        lblStop->setEnabled(btnStop->isEnabled());
        lblRec->setEnabled(btnRecord->isEnabled() || (!btnPauseRec->isHidden() && !locked));
        if (!btnPlay->isHidden()) {
            lblPlay->setText(translate("Play"));
            lblPlay->setEnabled(btnPlay->isEnabled());
        } else {
            // The Pause button is in Play's place here. Its caption reads Resume when the state
            // offers to resume playback, otherwise Pause.
            lblPlay->setEnabled(true);
            lblPlay->setText(translate((bits & sbPlayResume) ? "Resume" : "Pause"));
        }
        if (!btnRecord->isHidden())
            lblRec->setText(translate("Record"));
        else
            lblRec->setText(translate((bits & sbRecordResume) ? "Resume" : "Pause"));
    }
}

void TfrSoundRecMain::updatePosition()
{
    const SoundPositionDisplay d = currentSoundPosition(QStringLiteral(" / "));
    lblPosition->setText(d.text);
    fProgressBar->setDuration(d.duration);
    fProgressBar->setPosition(d.position);
    // Asked after the new position is set, since the answer comes from the bar. During a take, or
    // with no known position, the marker is left as it was.
    if (d.known && !d.takeRunning)
        lblVoiceOver->setVisible(fProgressBar->isVoiceOver());
}

void TfrSoundRecMain::seekTo(double seconds)
{
    SoundMgr* mgr = manager();
    // A seek is passed on only if the state allows it and no test take runs. Otherwise the call to
    // updatePosition below puts the bar back to the position of the current sound.
    if (mgr && mgr->State() && (mgr->State()->getEnabled() & sbSeek) && !transportLocked())
        mgr->setPosition(seconds);
    lblVoiceOver->setVisible(fProgressBar->isVoiceOver());
    updatePosition();
}

void TfrSoundRecMain::rewind()
{
    if (transportLocked())
        return;
    if (SoundMgr* mgr = manager())
        mgr->setPosition(rewoundPosition(mgr->getPosition()));
    updatePosition();
}

// Brings the frame in line with a new state. The order matters: title and focus are settled first,
// and updateButtons comes last, because it hands a focus held by the frame to a button that can be
// pressed now.
void TfrSoundRecMain::onStateChanged(SoundMgrState* newState)
{
    if (transportLocked()) {
        // The frame keeps showing the window's own sound, its title and position, while the
        // test's take runs.
        Timer1->stop();
        fProgressBar->setEnabled(false);
        updateButtons(newState);
        return;
    }
    fProgressBar->setRecordOver(newState && newState->isRecordOver());
    lblVoiceOver->hide();
    // The bar takes no input while a take is running.
    const bool seekOff = newState && newState->isTakeRunning();
    fProgressBar->setEnabled(!seekOff);
    if (newState && newState->isPositionMoving()) {
        if (!Timer1->isActive())
            Timer1->start();
        updatePosition();
    } else {
        if (isState(newState, SoundMgrInitializingRecord::instance())) {
            // A new take opens with the edit boxes, so that title and speaker can be typed while
            // recording. Pausing it refreshes only the position below and leaves the boxes and
            // what is typed in them alone.
            show();
            showTitle(managerSound(), 1);
            updatePosition();
        } else if ((newState && newState->isIdle()) || isState(newState, SoundMgrPausingRecord::instance())) {
            // The current sound also changes while idle (one made for a test take is deleted,
            // the previous one comes back); a title being edited for the same sound stays.
            if (newState && newState->isIdle() && !showsSound(managerSound()))
                showTitle(managerSound(), 0);
            updatePosition();
        } else if (isState(newState, SoundMgrStoppingrecord::instance())) {
            // Must come before showTitle, which hides the edit boxes; afterwards they would no
            // longer have the focus and the check for it would fail.
            keyboardBackToTransport();
            showTitle(managerSound(), 0);
        }
        Timer1->stop();
    }
    updateButtons(newState);
}

void TfrSoundRecMain::keyboardBackToTransport()
{
    // The take's title boxes go as it ends; the keyboard that typed in them would pass along the
    // Tab order to the first tile. It goes to the transport instead, at Record's place, where
    // updateButtons puts it once Record can be pressed.
    if (!edTitle->hasFocus() && !edSpeaker->hasFocus())
        return;
    // With the frame focused and this place remembered, the next updateButtons treats the keyboard
    // as being on the transport, at Record or the Pause button on the same spot.
    fKeyboardPlace = btnRecord;
    setFocus(Qt::OtherFocusReason);
}

// Mode 1 shows the edit boxes, 0 and 2 show plain labels, and other values throw. A missing sound,
// or one without a classification, shows the "nothing selected" text in each mode. Typed text that
// is not yet stored in the sound is lost, as labels and boxes are filled from the sound again.
void TfrSoundRecMain::showTitle(const ISoundTrackPtr& sound, int mode)
{
    if (mode < 0 || mode > 2)
        throw Exception(QStringLiteral("Invalid show state: %1(273576)").arg(mode));
    fShownSound = sound;
    // Kept beside fShownSound because that reference can expire: locking it then gives null, which
    // would look the same as having shown no sound.
    fShowsNoSound = !sound;
    QFont normal = font();
    if (!sound || !sound->getClassification()) {
        lblSpeaker->setText(QString());
        lblTitle->setFont(normal);
        lblTitle->setText(translate("(nothing selected)"));
        lblTitle->adjustSize();
        lblTitle->move(30, lblTitle->y());
        lblTitle->show();
        lblSpeaker->show();
        for (QWidget* w : std::initializer_list<QWidget*> {
                 edTitle, edSpeaker, lblPosition, lblVoiceOver, lblEndEditing, imgEdit, imgTranscript })
            w->hide();
    } else if (mode != 1) {
        edTitle->hide();
        edSpeaker->hide();
        saveTitle->setVisible(false);
        saveSpeaker->setVisible(false);
        QFont big = normal;
        big.setPixelSize(17); // 13 points
        // The font is set before the text, since showElided measures with the label's own font.
        lblTitle->setFont(big);
        const QString title = sound->getTitle();
        showElided(lblTitle, title.isEmpty() ? translate("(untitled)") : title, titleRoom());
        // The larger font sits 4 pixels above the anchored place: at frame height 190 that is 117
        // + 30 - 4 = 143.
        lblTitle->move(30, fBottomAnchored[lblTitle].y() + height() - kDesignHeight - 4);
        showElided(lblSpeaker, sound->getAuthor(), titleRoom());
        lblEndEditing->hide();
        // right() is the last pixel inside the label, so + 1 gives its outer edge and 4 is the
        // gap: a title at x 30 and 100 wide puts the pencil at 134. The label must have its final
        // size and place by now.
        imgEdit->move(lblTitle->geometry().right() + 1 + 4, lblTitle->y() + (lblTitle->height() - 15) / 2);
        imgEdit->setVisible(titleEditOffered());
        lblPosition->show();
        imgTranscript->setVisible(sound->hasTranscript());
        imgTranscript->move(
            std::max(imgEdit->x(), lblSpeaker->geometry().right() + 1 + 4), imgTranscript->y());
    } else {
        lblTitle->setFont(normal);
        lblTitle->setText(translate("Title"));
        lblTitle->adjustSize();
        lblTitle->move(25, fBottomAnchored[lblTitle].y() + height() - kDesignHeight);
        lblSpeaker->setText(translate("Speaker"));
        lblSpeaker->adjustSize();
        // setText fires textChanged; without the flag, titleEdited would take the filling of the
        // boxes for typing by the user.
        fIgnoreTitleChange = true;
        edTitle->setText(sound->getTitle());
        edSpeaker->setText(sound->getAuthor());
        fIgnoreTitleChange = false;
        edTitle->show();
        edSpeaker->show();
        imgEdit->hide();
        SoundMgr* mgr = manager();
        const bool recording = mgr && mgr->State() && mgr->State()->isInTake();
        saveTitle->setVisible(false);
        saveSpeaker->setVisible(false);
        // During a take the boxes stay open, so the cross that closes them is not offered.
        lblEndEditing->setVisible(!recording);
        imgTranscript->setVisible(sound->hasTranscript());
        imgTranscript->move(lblEndEditing->x() + 3, imgTranscript->y());
        lblPosition->show();
    }
    // Keeps the two labels aligned on the left: x is 25 beside the edit boxes and 30 otherwise.
    lblSpeaker->move(lblTitle->x(), lblSpeaker->y());
}

int TfrSoundRecMain::titleRoom() const
{
    // Up to the time's digits (right-aligned in their label, as wide as those of a sound of up to
    // 99 minutes), less the pencil after the title and the gaps around it.
    static constexpr int kGap = 4;
    const QFontMetrics time = lblPosition->fontMetrics();
    const int timeWidth = std::max(
        time.horizontalAdvance(lblPosition->text()), time.horizontalAdvance(QStringLiteral("00:00/00:00")));
    const int timeLeft = std::min(width(), lblPosition->x() + lblPosition->width()) - timeWidth;
    // The 30 is the title's left edge. If the time label ends at 485 and its digits take 70, the
    // room is 485 - 70 - 4 - 15 - 4 - 30 = 362. A narrow frame gives 0, never a negative width.
    return std::max(0, timeLeft - kGap - imgEdit->width() - kGap - 30);
}

void TfrSoundRecMain::showElided(QLabel* label, const QString& text, int room)
{
    // A text too long for its room ends in an ellipsis, and its tooltip holds all of it.
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
    label->setText(shown);
    // Cleared when the text fits, because the same label serves one sound after another and would
    // otherwise keep the tooltip of an earlier, longer text.
    label->setToolTip(shown == text ? QString() : text);
    label->adjustSize();
    label->resize(std::min(label->width(), room), label->height());
}

bool TfrSoundRecMain::titleEditOffered() const
{
    IZavForm* h = host();
    const IPlaylistPtr playList = h ? h->getPlayList() : nullptr;
    // Without a host window or playlist there is nobody to forbid it, so editing is offered.
    return !playList || playList->getTitleEditEnabled();
}

bool TfrSoundRecMain::showsSound(const ISoundTrackPtr& sound) const
{
    // If the shown sound has been freed, this is false for null as well, so the idle branch of
    // onStateChanged refreshes the title.
    return sound ? fShownSound.lock() == sound : fShowsNoSound;
}

void TfrSoundRecMain::titleEdited(QLineEdit* edit)
{
    if (fIgnoreTitleChange)
        return;
    // When the typed text is not applied at once and there is a sound, the save icon appears in
    // that box. It also marks the text as unsaved, which keepTypedTexts relies on.
    if (!applyTypedTitleOrSpeaker(edit == edSpeaker, edit->text()) && managerSound())
        (edit == edTitle ? saveTitle : saveSpeaker)->setVisible(true);
}

// True when nothing is left unsaved. Success is read from the title box: updateHeader hides it
// through showTitle after storing, and leaves it open when the texts were not saved, which gives
// false.
bool TfrSoundRecMain::keepTypedTexts()
{
    // Typed but not confirmed: stored as the field is left for Record or the window's close.
    if (edTitle->isHidden() || (!saveTitle->isVisible() && !saveSpeaker->isVisible()))
        return true;
    updateHeader();
    return edTitle->isHidden();
}

void TfrSoundRecMain::updateHeader()
{
    if (!saveTitleAndSpeaker(edTitle->text(), edSpeaker->text()))
        return;
    // Read before showTitle hides the boxes, because a hidden box no longer has the focus. If the
    // focus was elsewhere, it is not moved.
    const bool fieldHadKeys = edTitle->hasFocus() || edSpeaker->hasFocus();
    showTitle(managerSound(), 0);
    if (fieldHadKeys)
        giveFocusBack();
    if (IZavForm* h = host())
        postWindowMessage(h->getForm(), WM_REFRESH_SELECTED_SOUND, 0, 0);
}

bool TfrSoundRecMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == imgTranscript) {
            buttonClicked(imgTranscript);
        } else if (watched == lblEndEditing) {
            // Cancels the edit: the labels are filled from the sound again, so text not stored in
            // it is dropped.
            showTitle(managerSound(), 0);
            giveFocusBack();
        } else if (watched == lblTitle || watched == lblSpeaker || watched == imgEdit) {
            openTitleFields(watched == lblSpeaker ? edSpeaker : edTitle);
        }
    } else if (watched == imgEdit
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // The pencil, reached by Tab, opens the fields by Space, Return or Enter as a click does.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Acts on the final release and swallows the presses and repeats, so holding the key
            // opens the fields once and no part of the keystroke is typed into the box that gets
            // the focus.
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                openTitleFields(edTitle);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TfrSoundRecMain::openTitleFields(QLineEdit* typedInto)
{
    const ISoundTrackPtr sound = managerSound();
    // Boxes that are already open are left alone, as filling them again would overwrite what has
    // been typed.
    if (!sound || !edTitle->isHidden() || !titleEditOffered())
        return;
    // Remembered before showTitle, which hides the pencil; if the pencil had the focus, it would
    // already have lost it afterwards.
    fFocusBeforeEdit = QApplication::focusWidget();
    showTitle(sound, 1);
    // What the user types next goes into the field they chose, never to the control that had the
    // focus before (a space would press a tile).
    typedInto->setFocus(Qt::OtherFocusReason);
}

void TfrSoundRecMain::giveFocusBack()
{
    // The keys go back where they were before the fields opened, never to whatever control the
    // hidden field left them to (a tile that Space presses, a Delete that trashes the message).
    QWidget* before = fFocusBeforeEdit.data();
    // Used once only. Boxes opened by a take do not go through openTitleFields, and saving them
    // must not return to a control from an earlier edit; the pencil is then the fallback, if it
    // shows.
    fFocusBeforeEdit = nullptr;
    if (!before || !before->isVisible() || !before->isEnabled())
        before = imgEdit->isVisible() ? static_cast<QWidget*>(imgEdit) : nullptr;
    if (before)
        before->setFocus(Qt::OtherFocusReason);
}

// The sound comes from the playlist that reports the change, not from the manager; a null sender
// shows nothing selected. Mode 0 also closes any open title boxes.
void TfrSoundRecMain::OnSelectedItemChanged(IPlaylist* sender)
{
    showTitle(sender ? sender->getSelectedItem() : nullptr, 0);
    updateButtons(SoundMgr::liveState());
    updatePosition();
}

void TfrSoundRecMain::OnAfterTranscriptionSaved(QObject*, const ISoundTrackPtr& sound)
{
    imgTranscript->setVisible(sound && sound->hasTranscript());
}

} // namespace tellora
