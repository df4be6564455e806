/*
 * Decodes one sound's stored file to WAV on the worker's thread, checking the files first and then
 * the recorder; whatever is missing or fails is raised as an exception, so a normal return means
 * the WAV exists.
 */
#include "wizards/WavWorker.h"

#include "common/Exception.h"
#include "platform/com/ComRuntime.h"
#include "sounds/TCoVoiceRecorder.h"

namespace tellora {

namespace {

// COM for the worker's thread, given back however the conversion ends.
struct ComForThisThread {
    ComForThisThread() { CoInitialize(); }
    ~ComForThisThread() { CoUninitialize(); }
    ComForThisThread(const ComForThisThread&) = delete;
    ComForThisThread& operator=(const ComForThisThread&) = delete;
};

} // namespace

WavWorker::WavWorker(const ISoundTrackPtr& sound)
    : fSound(sound)
{
}

WavWorker::~WavWorker() = default;

void WavWorker::Execute()
{
    // Declared first and so destroyed last, after the file pointers below.
    ComForThisThread com;
    const IFileInfoPtr file = fSound ? fSound->getClassification() : nullptr;
    const IFileInfoPtr wav = fSound ? fSound->getOriginal() : nullptr;
    if (!file || !wav)
        throw Exception(QStringLiteral("No soundtrack"));
    if (!fRecorder)
        throw Exception(QStringLiteral("No recorder"));
    // Success needs both a true answer and the WAV on disk.
    if (!fRecorder->wma2wav(file, wav) || !wav->Exists())
        throw Exception(QStringLiteral("Can not convert ") + file->Name() + QStringLiteral(" to WAV"));
}

} // namespace tellora
