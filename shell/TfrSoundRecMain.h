#pragma once

#include "shell/ShellExport.h"
#include "sounds/IPlaylist.h"
#include "sounds/ISoundTrack.h"

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <map>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace tellora {

class IZavForm;
class OzAudioProgressBar;
class SoundMgrState;

// Where the transport frame's buttons stand in its two layouts.
struct TELLORA_SHELL_EXPORT TransportLayout {
    QPoint play, stop, record; // the pause buttons stand on play and record
    QPoint lblPlay, lblStop, lblRec;
    int height;
    bool twoRow;
};
// Two-row below 801 pixels of host width: buttons from (211, 3), frame 190 high. One-row:
// buttons from (600, 6), frame 63 high. Buttons 70 apart, labels 17 left of theirs, 41 lower.
TELLORA_SHELL_EXPORT TransportLayout transportLayoutFor(bool twoRow);
// Back 10 seconds, or to the start when not above 10.
TELLORA_SHELL_EXPORT double rewoundPosition(double position);

// The transport and title frame of a host window: Play, Stop and Record with their pause
// variants, the seek bar with the position, the "-10s" rewind button, and the selected sound's
// title and speaker shown as text or edited in place. Buttons post their action to the host;
// the frame itself only reads the sound manager and writes title and speaker.
class TELLORA_SHELL_EXPORT TfrSoundRecMain : public QFrame {
    Q_OBJECT
public:
    explicit TfrSoundRecMain(QWidget* owner);
    ~TfrSoundRecMain() override;

    void onStateChanged(SoundMgrState* newState);
    void OnSelectedItemChanged(IPlaylist* sender);
    void OnAfterTranscriptionSaved(QObject* sender, const ISoundTrackPtr& sound);
    void executeAction(int actionId, bool async);
    // Chooses the layout for the host's client width; the host calls it when it resizes.
    void FrameResize(int hostClientWidth);
    bool TwoRowMode() const { return fTwoRowMode; }

    // Modes 0 and 2 show, 1 edits; others raise "Invalid show state: ...".
    void showTitle(const ISoundTrackPtr& sound, int mode);
    bool showsSound(const ISoundTrackPtr& sound) const;
    void updateButtons(SoundMgrState* state);
    void updatePosition();
    // The seek bar's change: moves the manager when the state allows seeking.
    void seekTo(double seconds);
    void rewind();
    // Saves title and speaker into the manager's sound (written to the file only while Idle).
    void updateHeader();
    // What was typed in title and speaker and not yet saved is saved as updateHeader saves it, as
    // the user leaves the fields for Record or closes the window; false when it could not be
    // (the user was told why).
    bool keepTypedTexts();

    OzAudioProgressBar* progressBar() const { return fProgressBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    IZavForm* host() const;
    // Whether the sound's title may be edited once its take has ended.
    bool titleEditOffered() const;
    void buttonClicked(QWidget* control);
    void translateTexts();
    void placeBottomAnchored();
    void applyLayout(bool twoRow);
    void titleEdited(QLineEdit* edit);
    // The title fields opened by the user (a click on the title, the speaker or the pencil, or
    // the pencil's keys), the keys in typedInto.
    void openTitleFields(QLineEdit* typedInto);
    // After the fields close: the keys where they were before the fields opened, or on the pencil.
    void giveFocusBack();
    // The room of the title line from its left edge to the time, less the pencil.
    int titleRoom() const;
    static void showElided(QLabel* label, const QString& text, int room);

    friend class TransportFrameTest;

public:
    // The designed controls, reachable by tests as the user sees them.
    QToolButton* btnPlay;
    QToolButton* btnPausePlay;
    QToolButton* btnStop;
    QToolButton* btnRecord;
    QToolButton* btnPauseRec;
    QLabel* lblPlay;
    QLabel* lblStop;
    QLabel* lblRec;
    QLabel* lblTitle;
    QLabel* lblSpeaker;
    QLabel* imgEdit;
    QLineEdit* edTitle;
    QLineEdit* edSpeaker;
    QAction* saveTitle;
    QAction* saveSpeaker;
    QLabel* lblEndEditing;
    QLabel* imgTranscript;
    QLabel* lblPosition;
    QLabel* lblVoiceOver;
    QPushButton* btnRewind;
    QTimer* Timer1;

private:
    // Moves the keyboard from the title boxes, about to go, to the transport at Record's place.
    void keyboardBackToTransport();
    OzAudioProgressBar* fProgressBar = nullptr;
    bool fTwoRowMode = true;
    bool fIgnoreTitleChange = false;
    // Where the keys were when the title fields opened.
    QPointer<QWidget> fFocusBeforeEdit;
    // The sound the header shows (null: none), so that a change of the manager's current sound
    // outside a take reaches the header too.
    std::weak_ptr<ISoundTrack> fShownSound;
    bool fShowsNoSound = true;
    // The transport button that had the keyboard focus when the buttons last changed.
    QPointer<QWidget> fKeyboardPlace;
    // Controls anchored to the frame's bottom, with their place in the 160-pixel design.
    std::map<QWidget*, QPoint> fBottomAnchored;
};

} // namespace tellora
