#include "sounds/SoundTrackMerger.h"

#include "common/Exception.h"
#include "common/OzException.h"
#include "sounds/HeaderEditor.h"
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
        QList<IFileInfoPtr> wavs;
        for (const IFileInfoPtr& file : fFiles) {
            const IFileInfoPtr wav = toPcmWav(file);
            if (!wav->equals(file))
                ours.push_back(wav);
            wavs << wav;
        }
        // The sound's own samples set the format of the result, whichever side the others go:
        // the editor can only take samples away, so a finer file must come down to the sound's
        // format, never the sound up to the file's.
        const qsizetype own = ownFileIndex();
        WavEditor ownFormat(wavs[own]);
        ownFormat.readHeader();
        for (qsizetype i = 0; i < wavs.size(); ++i) {
            WavEditor other(wavs[i]);
            other.readHeader();
            if (WavEditor::conversionStep(ownFormat.WaveFormat(), other.WaveFormat()) < 0)
                throw OzException(
                    QStringLiteral("This audio file can not be converted: ") + fFiles[i]->FullName());
        }
        if (own == 0) {
            // A PCM WAV file is its own PCM copy; it may be another sound's stored file, or this
            // sound's, which must stay as it is until the conversion has succeeded.
            fSrcAsWav = wavs.takeFirst();
            if (fSrcAsWav->equals(fFiles.first())) {
                fSrcAsWav = workingCopy(fSrcAsWav);
                ours.push_back(fSrcAsWav);
            }
        } else {
            fSrcAsWav = emptyWorkingWav(ownFormat.WaveFormat());
            ours.push_back(fSrcAsWav);
        }
        for (IFileInfoPtr& wav : wavs) {
            if (wav->equals(fSrcAsWav)) {
                wav = workingCopy(wav);
                ours.push_back(wav);
            }
        }
        WavEditor(fSrcAsWav).appendFiles(wavs, fProgressMonitor);
        for (const IFileInfoPtr& file : ours) {
            if (!file->equals(fSrcAsWav))
                file->deleteFile();
        }
        ours = { fSrcAsWav };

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

qsizetype SoundTrackMerger::ownFileIndex() const
{
    for (const IFileInfoPtr& own : { fSound->getOriginal(), fSound->getClassification() }) {
        for (qsizetype i = 0; own && i < fFiles.size(); ++i) {
            if (fFiles[i] && fFiles[i]->equals(own))
                return i;
        }
    }
    return 0;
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
        HeaderEditor::writeTagsInto(fSound, fTarget);
    }
    editor->loadHeaderInfo(fSound, true);
}

} // namespace tellora
