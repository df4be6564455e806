#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "shell/TranscriptionSteps.h"
#include "sounds/ISoundTrack.h"

#include <QFrame>
#include <functional>

class QProgressBar;

namespace tellora {

class IZavForm;
class TOzSpeedButton;
class TranscribeEdit;
class ZavSkin;

// Speech to text in the recorder window's tray: the current sound's transcript with its time
// stamps, a button that starts speech-to-text over the current sound (and asks a running one to
// stop), a progress bar in milliseconds of the sound, a button that plays from the stamp before
// the caret, and one that saves the text into the sound file. A finished run is saved at once.
// Main thread only; the recogniser's calls arrive on it.
class TELLORA_ADDIN_PAGES_EXPORT TranscriptionPanel : public QFrame {
    Q_OBJECT
public:
    using TSoundEvent = transcription_steps::TSoundEvent;
    using Transcriber = transcription_steps::Transcriber;
    // Whether the recogniser and its model are installed.
    using Availability = std::function<bool()>;

    // A hidden panel on the host's form at the given place, kept at its distance from the form's
    // edges when the form is resized.
    TranscriptionPanel(IZavForm* dlg, int aLeft, int aTop, int aWidth, int aHeight);
    ~TranscriptionPanel() override;

    void setAfterTranscriptionSaved(TSoundEvent value) { fAfterTranscriptionSaved = std::move(value); }
    // Replaces the speech-to-text run; an empty one puts the playlists' transcribe back.
    void setTranscriber(Transcriber value);
    // Replaces the question whether speech-to-text is installed; an empty one asks the recogniser.
    void setSpeechAvailability(Availability value);

    // Idle: asks before replacing text in the editor, then starts a run over the current sound,
    // or explains in the editor that speech-to-text is not installed. Running: the run stops at
    // its next phrase.
    void transcribeOrCancel();
    // The editor shows the current sound's transcript.
    void loadTextFromSound();
    void skinChanged(const ZavSkin& skin);
    // The buttons as wide as their captions are drawn, placed after one another.
    void fitTexts();

    void onTranscriptionProgress(
        const QString& text, int endPos, TranscriptionProgressStateType progress, bool& Cancel);
    bool isTranscribing() const { return fIsTranscribing; }
    TranscribeEdit* editor() const { return fEditor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTranscribing(bool on);
    void backToIdle();
    // Into the sound the run heard, or the current sound when no run is pending.
    void saveTranscription();
    TOzSpeedButton* button(const ZavSkin& skin, const char* name);

    TranscribeEdit* fEditor = nullptr;
    TSoundEvent fAfterTranscriptionSaved;
    bool fIsTranscribing = false;
    bool fCancel = false;
    // The sound of the running transcription: the user may choose another one while it runs.
    ISoundTrackPtr fHeardSound;
    Transcriber fTranscriber;
    Availability fSpeechAvailable;
    // The distance of the panel's right and bottom edges from the form's.
    QMargins fFormMargins;
    QProgressBar* progress = nullptr;
    TOzSpeedButton* btnTranscribe = nullptr;
    TOzSpeedButton* btnPlay = nullptr;
    TOzSpeedButton* btnSave = nullptr;
};

} // namespace tellora
