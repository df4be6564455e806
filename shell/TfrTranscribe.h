#pragma once

#include "shell/ShellExport.h"
#include "shell/TranscriptionSteps.h"
#include "sounds/ISoundTrack.h"

#include <QFrame>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tellora {

class IZavForm;

// The Transcribe panel of the main window: the selected sound's transcript in a text box, a
// button that runs speech-to-text over the sound (and asks a running one to stop), a button
// that saves the text into the sound file, a progress bar in milliseconds of the sound and a
// tip. Recognised phrases are appended as they arrive; when recognition ends the text is saved
// into the sound at once. Users may type or correct the text themselves, with time marks such
// as {3.5sec}, and save it.
class TELLORA_SHELL_EXPORT TfrTranscribe : public QFrame {
    Q_OBJECT
public:
    using TSoundEvent = transcription_steps::TSoundEvent;
    using Transcriber = transcription_steps::Transcriber;

    // aOwner: the host window, which must implement IZavForm and have its playlist by now.
    explicit TfrTranscribe(QWidget* aOwner);
    ~TfrTranscribe() override;

    // Shows the sound's transcript with its time marks (nothing without one); nothing to save.
    void refresh(const ISoundTrackPtr& sound);
    void setAfterTranscriptionSaved(TSoundEvent value) { fAfterTranscriptionSaved = std::move(value); }
    // Replaces the speech-to-text run; an empty one puts the playlists' transcribe back.
    void setTranscriber(Transcriber value);

    void btnTranscribeOrCancelClick();
    void btnSaveClick();
    void onTranscriptionProgress(
        const QString& text, int endPos, TranscriptionProgressStateType progress, bool& Cancel);

    bool isTranscribing() const { return fIsTranscribing; }
    bool needToSave() const { return fNeedToSave; }
    QPushButton* transcribeButton() const { return btnTranscribeOrCancel; }
    QPushButton* saveButton() const { return btnSave; }
    QPlainTextEdit* textBox() const { return memTranscribe; }
    QProgressBar* progressBar() const { return progress; }
    QLabel* tipLabel() const { return lblInfo; }

private:
    void setTranscribing(bool busy);
    void appendText(const QString& phrase);
    // The notice that speech-to-text cannot run: shown in the box, read-only, never saved; the
    // user's first click or key in the box gives the box back the text it held before.
    void showNotSupported();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void memTranscribeChange();
    void backToIdle();
    // The box shows the sound being heard (no other sound was selected since the run began).
    bool showsHeardSound() const;
    // Writes the text as the sound's transcript into its file; false while the manager is busy.
    bool saveTranscript(const ISoundTrackPtr& sound, const QString& text);

    IZavForm* fZavForm = nullptr;
    bool fIsTranscribing = false;
    bool fNeedToSave = false;
    bool fCancel = false;
    bool fShowsNotice = false;
    // What the box held when the notice came, and whether that was unsaved.
    QString fTextBeforeNotice;
    bool fUnsavedBeforeNotice = false;
    TSoundEvent fAfterTranscriptionSaved;
    // The sound of the running transcription and the phrases heard so far.
    ISoundTrackPtr fHeardSound;
    QString fHeard;
    Transcriber fTranscriber;

    QWidget* panTop = nullptr;
    QPushButton* btnTranscribeOrCancel = nullptr;
    QPushButton* btnSave = nullptr;
    QPlainTextEdit* memTranscribe = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lblInfo = nullptr;
};

} // namespace tellora
