/*
 * Runs a mix as a worker: Execute first gives both sounds a PCM WAV, then copies the first one to
 * the target and overlays the second there, so the levels are applied to the copy.
 */
#include "sounds/SoundTrackMixer.h"

#include "common/Exception.h"
#include "common/File2.h"
#include "sounds/WavEditor.h"

namespace tellora {

SoundTrackMixer::SoundTrackMixer(
    const ISoundTrackPtr& sound1, const ISoundTrackPtr& sound2, const IFileInfoPtr& target, QObject* parent)
    : SoundEditingWorker(parent)
    , fSound1(sound1)
    , fSound2(sound2)
    , fTarget(target)
{
    ensureRecorderClient();
}

SoundTrackMixer::~SoundTrackMixer()
{
    wait();
}

int SoundTrackMixer::calculateTicks() const
{
    int ticks = 10;
    // Counted from the sounds' present state: 20 when both lack a working WAV, but 10 once Execute
    // has set them.
    for (const ISoundTrackPtr& sound : { fSound1, fSound2 }) {
        if (sound && !sound->getOriginal())
            ticks += 5;
    }
    return ticks;
}

void SoundTrackMixer::Execute()
{
    if (!fSound1 || !fSound2 || !fTarget)
        throw Exception(QStringLiteral("Nothing to mix"));
    for (const ISoundTrackPtr& sound : { fSound1, fSound2 }) {
        if (!sound->getOriginal())
            sound->setOriginal(toPcmWav(sound->getClassification()));
    }
    File2::copy(fSound1->getOriginal()->FullName(), fTarget->FullName(), false);
    WavEditor(fTarget).overlay(fSound2->getOriginal(), fLevel1, fLevel2, fLoop, fProgressMonitor);
}

} // namespace tellora
