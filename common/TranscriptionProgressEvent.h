#pragma once

#include "common/TranscriptionProgressStateType.h"

#include <QString>
#include <functional>

namespace tellora {

// The listener of a speech-to-text run, called on the main thread: once with tpStart, once per
// recognised phrase with tpProgress (text: the phrase; endPos: where it ended, in milliseconds
// from the start of the recording) and once with tpFinished (endPos: how far the recording was
// heard). Setting Cancel while handling a phrase stops the run; an empty function listens to
// nothing.
using TranscriptionProgressEvent = std::function<void(
    const QString& text, int endPos, TranscriptionProgressStateType progress, bool& Cancel)>;

} // namespace tellora
