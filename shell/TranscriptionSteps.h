#pragma once

#include "common/TranscriptionProgressEvent.h"
#include "shell/ShellExport.h"
#include "sounds/ISoundTrack.h"

#include <QString>
#include <functional>

class QProgressBar;

namespace tellora {

// The steps that every speech-to-text panel takes alike: the main window's Transcribe panel and
// the recorder window's speech-to-text panel.
namespace transcription_steps {

// Called after a transcript was saved into a sound: (the panel, the sound).
using TSoundEvent = std::function<void(QObject* sender, const ISoundTrackPtr& sound)>;
// Runs speech-to-text over a sound, reporting to the listener.
using Transcriber = std::function<void(const ISoundTrackPtr& sound, TranscriptionProgressEvent listener)>;
// The run given, or the playlists' transcribe for an empty one.
TELLORA_SHELL_EXPORT Transcriber transcriberOr(Transcriber value);

// Asks whether the text in the box may be replaced by a new run; true for OK.
TELLORA_SHELL_EXPORT bool confirmOverwrite();
// What the box shows instead of a run when the recogniser or its model is missing: a heading,
// what is missing (the engine's library and why it does not load, or the model's package), and how to write a
// transcript with time stamps by hand (lines joined with "\n").
TELLORA_SHELL_EXPORT QString notSupportedText();
// The bar counts milliseconds of the sound: its maximum is the sound's length (at least one more
// than its minimum), and a sound of a second or more starts the bar at one second.
TELLORA_SHELL_EXPORT void startProgress(QProgressBar& progress, double durationSeconds);
// Writes the text as the sound's transcript into its file. False, with a warning, while the sound
// manager plays or records (the file is in use); true without a sound.
TELLORA_SHELL_EXPORT bool saveTranscript(const ISoundTrackPtr& sound, const QString& text);

} // namespace transcription_steps
} // namespace tellora
