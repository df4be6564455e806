#pragma once

#include "common/WorkerCountHook.h"

#include "common/FileStamp.h"
#include "common/IFileInfo.h"
#include "common/TAudioFormat.h"
#include "platform/media/WaveFormat.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <optional>

namespace tellora {

// How SoundEditingWorker::waitUntilWritable waits: the pause between tries and how many failed
// tries pass between two looks at the file's length.
struct WriteAccessWait {
    int tryIntervalMs = 100;
    int triesPerLengthCheck = 50;
};

// What the sound editing workers share. A worker is made not started by its owner, which sets
// ProgressMonitor, connects to finished (the end of the run, on the owner's thread) and starts
// it; the owner frees it once it has finished. A worker never raises: an error that ends the run
// is kept as its error text, which is empty after a run that succeeded.
//
// Progress goes to ProgressMonitor as posted WM_WORKER_PROGRESS messages: kind 0 with a number
// of ticks to add, kind 99 (amount 1) when a long phase without ticks begins.
//
// The component is reached only through the sound manager's one recorder client, which the
// workers make sure exists when they are made (on the main thread).
class TELLORA_SOUNDS_EXPORT SoundEditingWorker : public QThread {
public:
    ~SoundEditingWorker() override;

    QPointer<QObject> ProgressMonitor() const { return fProgressMonitor; }
    void setProgressMonitor(QObject* value) { fProgressMonitor = value; }

    // Kinds of progress messages.
    static constexpr int kTicks = 0;
    static constexpr int kLongPhase = 99;

    // What an edit says of a file another program changed after the edit read it.
    static QString changedSinceReadText(const IFileInfoPtr& file);

protected:
    explicit SoundEditingWorker(QObject* parent = nullptr);

    // The work, on the worker's thread; errors it raises become the error text.
    virtual void Execute() = 0;

    void postProgress(int kind, int amount) const;
    // A 16-bit PCM WAV file with the samples of file: a 16-bit PCM WAV file itself, else a new
    // "wavconv" file of the temporary "Tellora\Wav" folder that belongs to the caller (WMA and
    // MP3 decoded, ADPCM turned into PCM). Posts 5 ticks. Throws EInOutError "File does not
    // exist: " + its full name, EConvertError "Can not convert " + its name + ". Audio format not
    // supported" for other WAV files, Exception "Audio format not supported: " for other
    // extensions, Exception when the component fails.
    IFileInfoPtr toPcmWav(const IFileInfoPtr& file);
    // A new "wavconv" copy of the file in the temporary "Tellora\Wav" folder.
    static IFileInfoPtr workingCopy(const IFileInfoPtr& file);
    // A new "wavconv" WAV file in the temporary "Tellora\Wav" folder with no samples, in format.
    static IFileInfoPtr emptyWorkingWav(const media::WaveFormat& format);
    // Converts the PCM WAV src into a new temporary file with the extension of target in format,
    // checks that the result is complete, then puts it in target's place. Until then target is
    // left as it was; a failure throws with the reason. With readAs, target is replaced only
    // while it is still that version of the file: one another program changed meanwhile is left
    // as that program wrote it, and EInOutError says so.
    static void convertInto(const IFileInfoPtr& src, const IFileInfoPtr& target, TAudioFormat format,
        const std::optional<FileStamp>& readAs = std::nullopt);
    // Waits until nobody holds file open, trying every tryIntervalMs. After every
    // triesPerLengthCheck-th failed try the length is compared with the length seen at the
    // previous such check: a file that stopped growing while still held is given up on with
    // EInOutError "File can not be opened for write access.".
    static void waitUntilWritable(const IFileInfoPtr& file, WriteAccessWait wait = {});
    // Makes sure the sound manager's recorder client exists.
    static void ensureRecorderClient();

    QString fErrorMessage;
    QPointer<QObject> fProgressMonitor;

private:
    void run() final;
    // Counted in and out by the run's end and the clean-up (see WorkerCountHook).
    WorkerCountToken fWorkerCount;
};

} // namespace tellora
