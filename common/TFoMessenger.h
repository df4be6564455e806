#pragma once

#include "common/CommonExport.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "common/RecorderEvents.h"
#include "platform/com/HResult.h"

namespace tellora {

// The kinds of upload progress that WM_WORKER_PROGRESS carries.
enum UploadProgressMessageType {
    upDeltaImages = 0,
    upDeltaAudio = 1,
    upDeltaOther = 2,
    upDeltaBytes = 3,
    upInitFtp = 4,
};

// How the movie maker reports progress; answers whether to go on.
using TReportUploadProgressEvent = std::function<bool(UploadProgressMessageType messageType, int value)>;

// The hidden window that turns the recorder's posted events and errors into calls on the main
// thread. The component raises events on its own threads and the recorder client's preparing
// thread reports failures from outside the main thread; both post here (post()), and the
// handlers the sound manager installed run on the main thread in the order of posting. A
// message whose handler is not set is dropped.
//
// One instance per process: getInstance creates it, owned by the application object (in the
// office add-in by nobody, since the office program's application object is not ours).
class TELLORA_COMMON_EXPORT TFoMessenger : public QObject {
public:
    explicit TFoMessenger(QObject* owner);
    ~TFoMessenger() override;

    // The single instance, created on the first call (main thread only).
    static TFoMessenger* getInstance();
    // Forgets the single instance; the object itself stays until its owner frees it (the office
    // add-in's is freed now), and messages posted from now on are dropped.
    static void freeAndNil();
    static bool exists();

    // Posts a message to the single instance from any thread. False, and nothing posted, when
    // there is no instance.
    static bool post(int message, std::intptr_t wParam, std::intptr_t lParam);

    // The user's text for one of the recorder component's failure codes, with the code appended
    // as " ($E7FB0126)" for most; empty for codes without a text of their own.
    static QString recorderErrorText(HRESULT hr);

    // Handlers; read and called on the main thread only.
    const TAudioErrorEvent& OnAudioError() const { return fOnAudioError; }
    void setOnAudioError(TAudioErrorEvent value) { fOnAudioError = std::move(value); }
    const TVolumeLevelEvent& OnVolumeLevel() const { return fOnVolumeLevel; }
    void setOnVolumeLevel(TVolumeLevelEvent value) { fOnVolumeLevel = std::move(value); }
    const TStateChangedEvent& OnStateChanged() const { return fOnStateChanged; }
    void setOnStateChanged(TStateChangedEvent value) { fOnStateChanged = std::move(value); }
    const TMessageEvent& OnUploadProgress() const { return fOnUploadProgress; }
    void setOnUploadProgress(TMessageEvent value) { fOnUploadProgress = std::move(value); }
    const TNotifyEvent& OnPlaybackCompleted() const { return fOnPlaybackCompleted; }
    void setOnPlaybackCompleted(TNotifyEvent value) { fOnPlaybackCompleted = std::move(value); }
    const TNotifyEvent& OnClipPlaybackCompleted() const { return fOnClipPlaybackCompleted; }
    void setOnClipPlaybackCompleted(TNotifyEvent value) { fOnClipPlaybackCompleted = std::move(value); }

protected:
    bool event(QEvent* e) override;

private:
    void dispatch(class WindowMessageEvent& message);
    void onRecorderError(HRESULT hr, std::intptr_t context);

    TAudioErrorEvent fOnAudioError;
    TVolumeLevelEvent fOnVolumeLevel;
    TStateChangedEvent fOnStateChanged;
    TMessageEvent fOnUploadProgress;
    TNotifyEvent fOnPlaybackCompleted;
    TNotifyEvent fOnClipPlaybackCompleted;
};

} // namespace tellora
