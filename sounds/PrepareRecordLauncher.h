#pragma once

#include "common/WorkerCountHook.h"

#include "platform/com/ComPtr.h"
#include "sounds/SoundsExport.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>
#include <QThread>
#include <mutex>

namespace tellora {

class RecordingOptions;

// Prepares a recording off the main thread, so the main thread does not wait while the
// component builds its capture graph: names the unprocessed copy, sets appending and the
// preprocessor, then prepareToRecord. The first failure is posted to the messenger window and
// ends the thread. The component's state events during the preparation arrive on this thread
// and are therefore posted too.
//
// The recorder client owns the thread and waits for it before it lets the component go.
class TELLORA_SOUNDS_EXPORT PrepareRecordLauncher : public QThread {
public:
    // The options are read here, on the calling (main) thread: the thread then works from what
    // they said when the recording was asked for, and never reads them while the main thread
    // changes them.
    // continueFrom: a continued take's sound, copied into continueInto first (a long sound takes a
    // while; the window goes on meanwhile); a copy that fails is the preparation's failure, and
    // the sound stays as it was.
    PrepareRecordLauncher(platform::com::ComPtr<IVoiceRecorder> intfRecorder, QString targetFile,
        const RecordingOptions& recOptions, bool append, std::recursive_mutex& componentLock,
        QString continueFrom = {}, QString continueInto = {});

protected:
    void run() override;

private:
    // Copies the continued sound into the file the take made for it (the one it handed over to be
    // written, else the name); false with why and errno set when it cannot.
    bool copyContinuedSound(QString& why) const;
    // Calls the component under the client's lock; false (and the failure posted) when the
    // result is neither S_OK nor S_FALSE.
    template <class Call> bool callChecked(Call&& call);

    platform::com::ComPtr<IVoiceRecorder> intfRecorder;
    QString targetFile;
    TRecorderMode fRecMode;
    bool fDenoise;
    bool fGainControl;
    bool fWantUnmodifiedFile;
    bool fAppend;
    QString fContinueFrom;
    QString fContinueInto;
    std::recursive_mutex& fComponentLock;
    // Counted in and out by the run's end and the clean-up (see WorkerCountHook).
    WorkerCountToken fWorkerCount;
};

} // namespace tellora
