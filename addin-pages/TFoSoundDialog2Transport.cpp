/*
 * Keeps the head's transport in step with the sound manager. A state change enters through
 * onSoundStateChanged, which gathers the state and the playlist's permissions into Inputs, has
 * transportDisplay work out the look, and applies it to buttons, meter, seek bar, timer and tray.
 * Clicks go the other way: btn_Click passes them to the playlist or the manager, then redraws from
 * the manager's state, so the buttons show what happened and not what was asked. Timer1 drives the
 * position display between state changes, and its interval also selects whether the record button
 * blinks.
 */
#include "addin-pages/TFoSoundDialog2.h"

// The transport: the buttons' clicks, the sound manager's state shown on them, the keyboard kept
// on them, the position, the level and the volume.

#include "addin-pages/AbstractPage.h"
#include "addin-pages/SoundDialogTransport.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "common/ErrorHandler.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/VuMeter.h"
#include "sounds/AutoPlayer.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace tellora {

// Shows position and length for the current sound. Without a live manager the display stays as it
// was; with a manager but no sound it goes back to zero.
void TFoSoundDialog2::updatePosition()
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr)
        return;
    const ISoundTrackPtr sound = mgr->Sound();
    if (!sound) {
        fProgressBar->setDuration(0);
        fProgressBar->setPosition(0);
        lblLength->setText(QStringLiteral("00:00"));
        fitLengthLabel();
        return;
    }
    const double position = mgr->getPosition();
    // The three states together cover a take from its preparation to its stopping. A paused take
    // is not among them, so it shows position and length like a finished sound.
    SoundMgrState* state = mgr->State();
    // A take in progress has no length yet: only the time recorded so far.
    const bool taking = state == SoundMgrInitializingRecord::instance()
        || state == SoundMgrRecording::instance() || state == SoundMgrStoppingrecord::instance();
    if (taking) {
        lblLength->setText(formatDuration(position));
        fProgressBar->setDuration(-1);
    } else {
        lblLength->setText(formatDuration(position) + QLatin1Char('/') + sound->getDurationAsString());
        fProgressBar->setDuration(sound->getDuration());
    }
    fitLengthLabel();
    fProgressBar->setPosition(position);
}

// Replays the current state so that the buttons follow the new flag at once. With no live manager
// the flag is just stored, and the next state change picks it up.
void TFoSoundDialog2::setRecordingDisabled(bool value)
{
    fRecordingDisabled = value;
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        onSoundStateChanged(mgr->State());
}

// Passes a recorder error on to the playlist as a failed record action, but just for the selected
// sound; other events, and errors of other sounds, are ignored.
void TFoSoundDialog2::soundModified(const ISoundTrackPtr& sound, int eventType)
{
    if (fDestroying || eventType != smRecorderError || !fPlayList || !sound)
        return;
    const ISoundTrackPtr selected = fPlayList->getSelectedItem();
    if (selected != sound)
        return;
    // The manager called in: a failure here is told, the window goes on.
    try {
        fPlayList->actionFailed(atRecord);
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(ex);
    }
}

// Redraws the whole transport from newState. It may be called again for an unchanged state, and
// btn_Click, setRecordingDisabled and trayRefusesTransport rely on that to put the buttons right.
// A null state counts as nothing selected and nothing enabled.
void TFoSoundDialog2::onSoundStateChanged(SoundMgrState* newState)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr || fDestroying)
        return;
    using namespace sound_dialog_transport;
    Inputs in;
    in.phase = phaseOf(newState);
    in.selected = newState ? newState->getSelected() : 0;
    in.enabled = newState ? newState->getEnabled() : 0;
    in.recordingDisabled = fRecordingDisabled;
    in.hasSound = getSound() != nullptr;
    // Without a playlist the four permissions keep the values that Inputs starts with.
    if (fPlayList) {
        in.recordAllowed = fPlayList->getRecordEnabled();
        in.deleteAllowed = fPlayList->getDeleteEnabled();
        in.nextAllowed = fPlayList->getNextEnabled();
        in.previousAllowed = fPlayList->getPreviousEnabled();
    }
    const Display d = transportDisplay(in);

    // A selected bit can only come from a state that is not null, so newState needs no check of
    // its own here.
    if (in.selected & (sbRecord | sbPlay | sbPause))
        fProgressBar->setRecordOver(newState->isRecordOver());
    // Read before the buttons change: Qt moves the focus away from a widget that is hidden or
    // disabled, and afterwards the button that had it could no longer be told.
    QWidget* const focusedBefore = focusWidget();
    const auto apply = [](TOzSpeedButton* button, const ButtonLook& look) {
        button->setVisible(look.shown);
        button->setDown(look.down);
        button->setEnabled(look.enabled);
    };
    apply(btnRecord, d.record);
    apply(btnPauseRec, d.pauseRec);
    apply(btnPlay, d.play);
    apply(btnPausePlay, d.pausePlay);
    apply(btnStop, d.stop);
    apply(btnDelete, d.deleteButton);
    apply(btnNext, d.next);
    apply(btnPrevious, d.previous);
    keepFocusOnTransport(focusedBefore);
    if (d.hideRecordRing)
        imgRecordRing->hide();
    fVuMeter->setVisible(d.meterShown);
    fProgressBar->setVisible(d.seekShown);
    fProgressBar->setEnabled(d.seekEnabled);
    if (fAutoPLayMgr)
        fAutoPLayMgr->onStateChanged(newState);

    // The position timer: a final refresh when it stops in Idle; while a take pauses it blinks.
    if (d.timerInterval == 0) {
        // Asked before the stop below, since an inactive timer means that there was no running
        // display to bring to its last value.
        if (Timer1->isActive() && in.phase == Phase::Idle)
            updatePosition();
        Timer1->stop();
    } else {
        // Set even while the timer runs, because timer1Timer reads the interval to choose its
        // work. Starting only an inactive timer avoids a needless restart.
        Timer1->setInterval(d.timerInterval);
        if (!Timer1->isActive())
            Timer1->start();
        if (in.phase == Phase::PausingRecord)
            imgRecordRing->show();
    }
    trayStateChanged(newState);
}

// Puts the keyboard back on the transport after buttons were hidden, shown or disabled; lost is
// the widget that had the focus before. If btnPlay had it and is now hidden, Qt may have moved it
// to btnNext: that one is usable, but the focus left the transport by itself, so btnPausePlay
// takes it. In a hidden window no control counts as visible and the focus is left alone.
void TFoSoundDialog2::keepFocusOnTransport(QWidget* lost)
{
    const auto usable
        = [](const QWidget* control) { return control && control->isVisible() && control->isEnabled(); };
    QWidget* const transport[] = { btnPlay, btnPausePlay, btnRecord, btnPauseRec, btnStop };
    const bool wasOnTransport
        = std::find(std::begin(transport), std::end(transport), lost) != std::end(transport);
    QWidget* const focused = focusWidget();
    // Focus on a usable control stays, with two exceptions: btnClose does not keep it while a
    // transport button can take it, and a move away from a transport button is undone.
    if (usable(focused) && focused != btnClose && !(wasOnTransport && focused != lost))
        return;
    QWidget* const twin = lost == btnRecord ? btnPauseRec
        : lost == btnPauseRec               ? btnRecord
        : lost == btnPlay                   ? btnPausePlay
        : lost == btnPausePlay              ? btnPlay
                                            : nullptr;
    // Tried in order, the twin first because it sits in the lost button's place. Null entries are
    // turned down by usable.
    QWidget* const candidates[]
        = { twin, wasOnTransport ? lost : nullptr, btnPauseRec, btnRecord, btnStop, btnPlay, btnPausePlay };
    for (QWidget* candidate : candidates) {
        if (usable(candidate)) {
            candidate->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TFoSoundDialog2::timer1Timer()
{
    if (fDestroying) {
        Timer1->stop();
        return;
    }
    // At 50 ms a tick just refreshes the position; any other interval set by onSoundStateChanged
    // means blinking, which refreshes it too.
    if (Timer1->interval() == 50)
        updatePosition();
    else
        blinkRecordButton();
}

// The next look is worked out from whether btnRecord is visible now, so the blink needs no counter
// of its own.
void TFoSoundDialog2::blinkRecordButton()
{
    updatePosition();
    const sound_dialog_transport::BlinkLook look = sound_dialog_transport::blinkAfter(btnRecord->isVisible());
    // The pair swaps places: the keyboard stays at their place.
    QWidget* const focusedBefore = focusWidget();
    btnRecord->setVisible(look.recordShown);
    btnPauseRec->setVisible(look.pauseRecShown);
    imgRecordRing->setVisible(look.ringShown);
    keepFocusOnTransport(focusedBefore);
}

void TFoSoundDialog2::sliderVolumeChange()
{
    SoundMgr::getInstance().setVolume(
        sound_dialog_transport::volumeForSliderPosition(sliderVolume->Position()));
}

// Uses fTrayMgr directly: getTrayManager would create the tray's manager just because a level
// arrived.
void TFoSoundDialog2::updateLevel(double level)
{
    fVuMeter->onLevelData(level, false);
    if (fTrayMgr)
        fTrayMgr->notifyMicLevel(level);
}

// A seek is dropped unless the present state enables sbSeek.
void TFoSoundDialog2::onProgressChange(double position)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (mgr && mgr->State() && (mgr->State()->getEnabled() & sbSeek))
        mgr->setPosition(position);
}

// Handles every transport click by its sender. Close and help come before the tray's check and so
// work under a modal page; the rest is refused there. Close, help and custom return early, while
// the other handled clicks end in a redraw from the manager's state.
void TFoSoundDialog2::btn_Click(QObject* sender)
{
    // Clicks come from the event loop: a failure is told to the user and the window goes on.
    try {
        // A title still being typed is committed first, before the click can change the sound or
        // close the window.
        commitTitleEdit();
        SoundMgr* mgr = SoundMgr::getLiveInstance();
        if (sender == btnClose) {
            // The sound is stopped before the playlist is asked, so it stays stopped even when the
            // playlist refuses the close.
            if (mgr && !SoundMgr::isIdleNow())
                mgr->stop();
            if (!fPlayList || fPlayList->doCloseQuery())
                close();
            return;
        }
        if (sender == btnHelp) {
            showHelp();
            return;
        }
        if (trayRefusesTransport())
            return;
        if (sender == btnCustom) {
            executeAction(btnCustom->property("Tag").toInt(), false);
            return;
        }
        if (!mgr)
            return;
        if (sender == btnPlay) {
            // The button has already toggled itself when the click arrives: down asks for playing,
            // up for a pause.
            if (btnPlay->Down()) {
                if (fPlayList)
                    fPlayList->play();
                else
                    mgr->play();
                updateTitle();
            } else {
                mgr->pause();
            }
        } else if (sender == btnStop) {
            if (fAutoPLayMgr)
                fAutoPLayMgr->release();
            mgr->userStop();
            updateTitle();
        } else if (sender == btnRecord) {
            if (btnRecord->Down()) {
                // Recording starts only from idle. Otherwise nothing is done, and the redraw at
                // the end takes back the button's down state.
                if (SoundMgr::isIdleNow()) {
                    if (fPlayList)
                        fPlayList->doRecord(false);
                    else
                        mgr->doRecord();
                    updateTitle();
                }
            } else {
                mgr->pause();
            }
        } else {
            if (sender == btnDelete) {
                // The manager lets go of the file and pending events run before the sound is
                // deleted.
                mgr->unblockFile();
                QCoreApplication::processEvents();
                if (fPlayList)
                    fPlayList->deleteSelected();
                else
                    mgr->deleteSound();
            } else if (sender == btnNext) {
                if (fPlayList)
                    fPlayList->next();
            } else if (sender == btnPrevious) {
                if (fPlayList)
                    fPlayList->previous();
            } else if (sender == btnPauseRec || sender == btnPausePlay || sender == imgRecordRing) {
                QCoreApplication::processEvents();
                mgr->pause();
            } else if (sender == btnEmail) {
                executeAction(btnEmail->property("Tag").toInt(), false);
            } else if (sender == btnTranscript) {
                executeAction(14, false);
            }
            updateTitle();
        }
        // A click that changed nothing must not leave its button in the state it drew itself.
        if (SoundMgr* live = SoundMgr::getLiveInstance())
            onSoundStateChanged(live->State());
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(ex);
    }
}

} // namespace tellora
