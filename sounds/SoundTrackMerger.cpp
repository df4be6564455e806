#include "sounds/SoundTrackMerger.h"

#include "common/Exception.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundTrack.h"
#include "sounds/WavEditor.h"

#include <vector>

namespace tellora {

SoundTrackMerger::SoundTrackMerger(const ISoundTrackPtr& sound, const QList<IFileInfoPtr>& files,
    const IFileInfoPtr& target, QObject* parent)
    : SoundEditingWorker(parent)
    , fSound(sound)
    , fTarget(target ? target : (sound ? sound->getClassification() : nullptr))
    , fFiles(files)
{
    ensureRecorderClient();
}

SoundTrackMerger::~SoundTrackMerger()
{
    wait();
}

void SoundTrackMerger::Execute()
{
    if (!fSound || !fTarget || fFiles.isEmpty())
        throw Exception(QStringLiteral("Nothing to merge"));
    const IHeaderEditorPtr editor = fSound->getHeaderEditor();
    editor->loadHeaderInfo(fSound, false);

    // Working files of this run; the joined one is kept only when the run succeeds.
    std::vector<IFileInfoPtr> ours;
    try {
        QList<IFileInfoPtr> files = fFiles;
        const IFileInfoPtr first = files.takeFirst();
        fSrcAsWav = toPcmWav(first);
        // A PCM WAV file is its own PCM copy; it may be another sound's stored file, or this
        // sound's, which must stay as it is until the conversion has succeeded.
        if (fSrcAsWav->equals(first))
            fSrcAsWav = workingCopy(first);
        ours.push_back(fSrcAsWav);

        QList<IFileInfoPtr> wavs;
        for (const IFileInfoPtr& file : files) {
            IFileInfoPtr wav = toPcmWav(file);
            if (wav->equals(fSrcAsWav))
                wav = workingCopy(wav);
            if (!wav->equals(file))
                ours.push_back(wav);
            wavs << wav;
        }
        WavEditor(fSrcAsWav).appendFiles(wavs, fProgressMonitor);
        for (std::size_t i = 1; i < ours.size(); ++i)
            ours[i]->deleteFile();
        ours.resize(1);

        postProgress(kTicks, 5);
        postProgress(kLongPhase, 1);
        convertInto(fSrcAsWav, fTarget, editor->getAudioFormat(fSound));
    } catch (...) {
        for (const IFileInfoPtr& file : ours)
            file->deleteFile();
        fSrcAsWav = nullptr;
        throw;
    }
    fSound->setOriginal(fSrcAsWav);
    postProgress(kTicks, 5);
    writeTags();
}

void SoundTrackMerger::writeTags()
{
    const IHeaderEditorPtr editor = fSound->getHeaderEditor();
    const IFileInfoPtr own = fSound->getClassification();
    if (own && own->equals(fTarget)) {
        editor->writeHeaderInfo(fSound, nullptr);
    } else {
        // Writing into a target of its own would first copy the sound's stored file over the
        // joined one; a stand-in sound on the target carries the metadata there instead.
        const auto standIn = SoundTrack::create(fSound->getId(), fTarget, nullptr, true);
        standIn->setAuthor(fSound->getAuthor());
        standIn->setTitle(fSound->getTitle());
        standIn->setTranscript(fSound->getTranscript());
        standIn->setPrivate(fSound->isPrivate());
        standIn->setSkinId(fSound->getSkinId());
        standIn->getHeaderEditor()->writeHeaderInfo(standIn, nullptr);
    }
    editor->loadHeaderInfo(fSound, true);
}

} // namespace tellora
