#pragma once

#include "common/TranscriptionProgressEvent.h"
#include "sounds/ISoundTrack.h"

#include <QString>
#include <functional>

namespace testing_support {

// A speech-to-text run that a test plays in place of the recogniser: it keeps the sound and the
// listener a panel handed over, counts the runs, and reports what the test tells it to.
struct ScriptedRun {
    tellora::ISoundTrackPtr sound;
    tellora::TranscriptionProgressEvent listener;
    int runs = 0;
    // What a panel is given to run: each request is kept and, with startAtOnce, told tpStart.
    std::function<void(const tellora::ISoundTrackPtr&, tellora::TranscriptionProgressEvent)> transcriber(
        bool startAtOnce = true)
    {
        return [this, startAtOnce](
                   const tellora::ISoundTrackPtr& heard, tellora::TranscriptionProgressEvent told) {
            sound = heard;
            listener = std::move(told);
            ++runs;
            if (startAtOnce)
                say(tellora::tpStart);
        };
    }
    // Calls the listener; answers whether it asked to cancel.
    bool say(tellora::TranscriptionProgressStateType state, const QString& text = {}, int endPos = 0)
    {
        bool cancel = false;
        listener(text, endPos, state, cancel);
        return cancel;
    }
};

} // namespace testing_support
