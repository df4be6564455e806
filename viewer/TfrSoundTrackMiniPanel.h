#pragma once

#include "sounds/IPlaylist.h"
#include "sounds/ISoundTrack.h"
#include "viewer/ViewerExport.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tellora {

class OzAudioProgressBar;
class SoundMgrState;

// The photo viewer's sound strip: the current photo's comment with its title and speaker, a seek
// bar with the play or record position, a "Voice-over" mark while a take would record over the
// comment, "-10s" while a take is paused, and an edit mode for title and speaker. It works on the
// sound manager's current sound, never on one of its own. Main thread only.
class TELLORA_VIEWER_EXPORT TfrSoundTrackMiniPanel : public QFrame {
    Q_OBJECT
public:
    explicit TfrSoundTrackMiniPanel(QWidget* owner);
    ~TfrSoundTrackMiniPanel() override;

    // The sound manager's state listener, relayed by the host window.
    void onStateChanged(SoundMgrState* newState);
    // Hidden while the selected item is nil or empty; otherwise its title line is shown.
    void OnSelectedItemChanged(IPlaylist* playlist);
    void OnContentChanged(IPlaylist*) { }
    void playlistChanged() { }
    // The strip edits title or speaker: it is visible, in edit mode, with the focus in a box.
    bool isEditingTitleOrAuthor() const;
    // Hands the action to the host window.
    void executeAction(int actionId, bool async);

    // Modes 0 and 2 show the title line, 1 edits; any other raises "Invalid show state: ...".
    void showSound(const ISoundTrackPtr& sound, int mode);
    // The position and duration of the current sound, also run every 80 ms while it moves.
    void showPosition();
    // The user chose a position on the seek bar.
    void onSeek(double position);
    // "-10s": ten seconds back, or to the start.
    void rewind();
    // "OK" or Return: title and speaker into the sound and its file while the manager is Idle
    // (nothing to store during a take, where they apply at once), and the keys go back where they
    // were before the boxes opened.
    void updateHeader();
    // The boxes opened by the user (the title clicked, or its button).
    void openTitleBoxes();
    // What was typed in title and speaker kept as "OK" keeps it, before the strip moves on to
    // another sound; true when nothing is left to keep (also during a take, where typing applies
    // at once), false when it could not be kept.
    bool keepTypedTexts();

    OzAudioProgressBar* progressBar() const { return fProgressBar; }

    // The designed controls, reachable by tests as the user sees them.
    QLabel* lblTitle;
    QLabel* lblPosition;
    QLabel* lblTitleSpeaker;
    QLabel* lblVoiceOver; // the red mark with curved corners and its white text in one control
    QPushButton* btnEdit;
    QLineEdit* edTitle;
    QLineEdit* edSpeaker;
    QPushButton* btnUpdateHeader;
    QPushButton* btnRewind;
    QTimer* Timer1;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutControls();
    // The title line (fTitleLine) and its "…" in the room the time leaves them.
    void placeTitleLine();
    // The title and speaker boxes and OK on their line, up to the time.
    void placeTitleBoxes();
    // Where the time's digits begin.
    int timeLeftEdge() const;
    // The caption and the time as the boxes' line leaves them, while the boxes show or not.
    void showTitleBoxesLine(bool editing);
    void titleOrSpeakerChanged(QLineEdit* edit);

    OzAudioProgressBar* fProgressBar = nullptr;
    bool fIgnoreTitleChange = false;
    // Whether the caption before the title boxes has room on the strip as wide as it is.
    bool fTitleCaptionFits = true;
    // Whether the time gives its room to the boxes while they show.
    bool fTimeGivesWay = false;
    // Where the keys were when the user opened the title boxes.
    QPointer<QWidget> fFocusBeforeEdit;
    QString fTitleLine; // the title and speaker the title line shows, whole
};

} // namespace tellora
