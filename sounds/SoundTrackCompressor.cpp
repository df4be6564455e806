#include "sounds/SoundTrackCompressor.h"

#include "common/Exception.h"
#include "sounds/IHeaderEditor.h"

namespace tellora {

SoundTrackCompressor::SoundTrackCompressor(
    const ISoundTrackPtr& sound, const IFileInfoPtr& wavFile, QObject* parent)
    : SoundEditingWorker(parent)
    , fSound(sound)
    , fWavFile(wavFile)
{
    ensureRecorderClient();
}

SoundTrackCompressor::~SoundTrackCompressor()
{
    wait();
}

void SoundTrackCompressor::Execute()
{
    if (!fSound || !fSound->getClassification() || !fWavFile)
        throw Exception(QStringLiteral("Nothing to compress"));
    const IHeaderEditorPtr editor = fSound->getHeaderEditor();
    editor->loadHeaderInfo(fSound, false);
    postProgress(kLongPhase, 1);
    convertInto(fWavFile, fSound->getClassification(), editor->getAudioFormat(fSound), fReadAs);
    fSound->setOriginal(fWavFile);
    editor->writeHeaderInfo(fSound, nullptr);
    editor->loadHeaderInfo(fSound, true);
}

} // namespace tellora
