#include "sounds/PrepareRecordLauncher.h"

#include "common/WorkerCountHook.h"

#include "common/FileInfo.h"
#include "sounds/BstrText.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundUtils.h"
#include "sounds/TCoVoiceRecorder.h"

namespace tellora {

PrepareRecordLauncher::PrepareRecordLauncher(platform::com::ComPtr<IVoiceRecorder> intfRecorder,
    QString targetFile, const RecordingOptions& recOptions, bool append, std::recursive_mutex& componentLock)
    : intfRecorder(std::move(intfRecorder))
    , targetFile(std::move(targetFile))
    , fRecMode(recOptions.RecMode())
    , fDenoise(recOptions.Denoise())
    , fGainControl(recOptions.GainControl())
    , fWantUnmodifiedFile(recOptions.WantUnmodifiedFile())
    , fAppend(append)
    , fComponentLock(componentLock)
{
    setObjectName(QStringLiteral("PrepareRecordLauncher"));
    // Connected first, so the count-out runs before the recorder client's handler of the end.
    connect(this, &QThread::finished, this, [this] { fWorkerCount.countOut(); });
}

template <class Call> bool PrepareRecordLauncher::callChecked(Call&& call)
{
    HRESULT hr;
    {
        std::lock_guard lock(fComponentLock);
        hr = call(intfRecorder.get());
    }
    return TCoVoiceRecorder::checkResult(hr, 0);
}

void PrepareRecordLauncher::run()
{
    const auto countIn = fWorkerCount.countInAtEnd();
    // Nothing may escape the thread; a failure here is a failed preparation.
    try {
        QString original;
        if (fRecMode == rmWav && fWantUnmodifiedFile) {
            // Only a WAV target has a companion file; any other records without the copy.
            if (const IFileInfoPtr copy = getTranscriptionWavFile(FileInfo::create(targetFile)))
                original = copy->FullName();
        }
        const platform::com::ComBstr originalName = bstrOf(original);
        if (!callChecked([&](IVoiceRecorder* r) { return r->setWavFileOriginal(originalName.get()); }))
            return;
        if (fAppend && !callChecked([](IVoiceRecorder* r) { return r->setAppend(1); }))
            return;
        if (!callChecked([&](IVoiceRecorder* r) {
                return r->setPreprocessorOptions(
                    fDenoise ? 1 : 0, fGainControl ? 1 : 0, TCoVoiceRecorder::kAutoGainTargetLevel);
            }))
            return;
        const platform::com::ComBstr target = bstrOf(targetFile);
        callChecked([&](IVoiceRecorder* r) { return r->prepareToRecord(target.get(), fRecMode); });
    } catch (...) {
        TCoVoiceRecorder::checkResult(E_UNEXPECTED, 0);
    }
}

} // namespace tellora
