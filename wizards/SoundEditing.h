#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"

#include <QString>
#include <functional>

class QLabel;
class QObject;
class QPushButton;
class QRect;
class QWidget;

namespace tellora {

class WizardManager;

// The sound the sound-edit wizard works on: the wizard's first sound; null when it has none.
TELLORA_WIZARDS_EXPORT ISoundTrackPtr editedSound(const WizardManager& mgr);

// The export of a sound into a file of the user's choice, shared by the sound-edit menu and the
// mix review: the save dialog on the desktop with the sound's name and the filters of the formats
// we write ("wma", "wav", and "mp3" when an encoder is there or the sound is an MP3 itself), the
// chosen filter's extension, and the question before a file that exists is replaced (No is the
// default). Answers the target, or null when the user dismissed the dialog or kept the file.
TELLORA_WIZARDS_EXPORT IFileInfoPtr askSoundExportTarget(const ISoundTrackPtr& sound);

// Runs next once the clip player has had time to let go of its file after a stop (100 ms), with
// the event loop running meanwhile; nothing runs when context has gone by then. What next raises
// is reported.
TELLORA_WIZARDS_EXPORT void afterClipPlayerStop(QObject* context, std::function<void()> next);

// Plays sound through the clip player as a preview; finished runs when the preview ends by
// itself, as long as context exists.
TELLORA_WIZARDS_EXPORT void startClipPreview(
    QObject* context, const ISoundTrackPtr& sound, std::function<void()> finished);
// Stops the preview and forgets its end; nothing without a sound manager.
TELLORA_WIZARDS_EXPORT void stopClipPreview();

// A push button of a step at place; a click runs click, and what that raises is reported.
TELLORA_WIZARDS_EXPORT QPushButton* addStepButton(
    QWidget* step, const char* name, const QRect& place, std::function<void()> click);

// Where an editing step says that its worker failed: the title "Error" in red and the worker's
// message under it, both made hidden.
struct ErrorLabels {
    QLabel* title = nullptr;
    QLabel* info = nullptr;
};
TELLORA_WIZARDS_EXPORT ErrorLabels addErrorLabels(QWidget* step);
// Shows message under the title; an empty message hides both.
TELLORA_WIZARDS_EXPORT void showErrorLabels(const ErrorLabels& labels, const QString& message);

// Why an edit cannot write its result back into sound, said before anything is decoded: the
// sound is an MP3 file and the MP3 encoder is missing. Empty when the result can be written.
TELLORA_WIZARDS_EXPORT QString editResultUnwritable(const ISoundTrackPtr& sound);

// A sound over file, as the editing steps make them: no identifier, no host, the file's name kept.
TELLORA_WIZARDS_EXPORT ISoundTrackPtr soundOverFile(const IFileInfoPtr& file);

// The name with the extension of the filter (1 ".wma", 2 ".wav", 3 ".mp3") unless it already ends
// in that extension, in any case: "message.WAV" stays as typed, "message" becomes "message.wav".
TELLORA_WIZARDS_EXPORT QString withExportExtension(const QString& name, int filterIndex);

} // namespace tellora
