#pragma once

#include "shell/ShellExport.h"

#include <QString>

namespace tellora {

// What the recorder frames (the main window's transport, the photo viewer's sound strip) show of
// the sound manager's current sound and write into it; shared so that both behave alike.

// The seek bar's values and the position text for the current sound.
struct TELLORA_SHELL_EXPORT SoundPositionDisplay {
    QString text = QStringLiteral("00:00"); // "00:12" during a take, "00:12<separator>00:30" else
    double duration = 0; // -1 while a take runs: its length is still open
    double position = 0;
    bool takeRunning = false;
    bool known = false; // there is a sound whose place counts
};
// Without a sound, or with an empty one outside a take: "00:00" at 0. A take in progress has no
// length yet, but its position counts.
TELLORA_SHELL_EXPORT SoundPositionDisplay currentSoundPosition(const QString& separator);

// A title or speaker typed into a frame: during a take it goes into the sound at once (the speaker
// also becomes the default speaker) and true is answered; otherwise nothing changes and the
// frame waits for its save button (false).
TELLORA_SHELL_EXPORT bool applyTypedTitleOrSpeaker(bool speaker, const QString& text);

// The save button: title and speaker into the current sound and, while the manager is Idle, into
// its file (true). Otherwise the texts stay in memory and the user is told that the file is in
// use (false). Nothing without a current sound (false).
TELLORA_SHELL_EXPORT bool saveTitleAndSpeaker(const QString& title, const QString& speaker);

} // namespace tellora
