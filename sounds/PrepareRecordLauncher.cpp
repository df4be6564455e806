/*
 * Readies the recorder component on a thread of its own, working from values copied by the
 * constructor. run() first copies a continued sound if there is one, then makes the component
 * calls in order and stops at the first that fails. Each component call goes through callChecked,
 * which holds the client's lock for that one call only, so other threads can get in between. The
 * lock is kept by reference and must outlive the thread.
 */
#include "sounds/PrepareRecordLauncher.h"

#include "common/WorkerCountHook.h"

#include "common/FileInfo.h"
#include "common/PosixFiles.h"
#include "platform/com/ErrnoResult.h"
#include "platform/files/ByteCopy.h"
#include "platform/files/HandedFiles.h"
#include "sounds/BstrText.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundUtils.h"
#include "sounds/TCoVoiceRecorder.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

PrepareRecordLauncher::PrepareRecordLauncher(platform::com::ComPtr<IVoiceRecorder> intfRecorder,
    QString targetFile, const RecordingOptions& recOptions, bool append, std::recursive_mutex& componentLock,
    QString continueFrom, QString continueInto)
    : intfRecorder(std::move(intfRecorder))
    , targetFile(std::move(targetFile))
    , fRecMode(recOptions.RecMode())
    , fDenoise(recOptions.Denoise())
    , fGainControl(recOptions.GainControl())
    , fWantUnmodifiedFile(recOptions.WantUnmodifiedFile())
    , fAppend(append)
    , fContinueFrom(std::move(continueFrom))
    , fContinueInto(std::move(continueInto))
    , fComponentLock(componentLock)
{
    setObjectName(QStringLiteral("PrepareRecordLauncher"));
    // Connected first, so the count-out runs before the recorder client's handler of the end.
    connect(this, &QThread::finished, this, [this] { fWorkerCount.countOut(); });
}

// The result is kept past the inner block so that the lock is already released when checkResult
// reports it.
template <class Call> bool PrepareRecordLauncher::callChecked(Call&& call)
{
    HRESULT hr;
    {
        std::lock_guard lock(fComponentLock);
        hr = call(intfRecorder.get());
    }
    return TCoVoiceRecorder::checkResult(hr, 0);
}

bool PrepareRecordLauncher::copyContinuedSound(QString& why) const
{
    // Into the very file the take made for it and holds, whatever its name denotes by now; a file
    // nobody handed over is copied to by its name.
    const int into = platform::files::handed::openGiven(posix_files::nativePath(fContinueInto).toStdString());
    if (into < 0)
        return posix_files::copyFile(fContinueFrom, fContinueInto, true, &why);
    const int from
        = ::open(posix_files::nativePath(fContinueFrom).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // Tells which file the message names: a failed truncate or sync leaves it false, so the blame
    // falls on the target.
    bool fromFailed = from < 0;
    // The truncate comes first so that no tail of longer old content survives; the sync makes a
    // late disk error count as a failed copy.
    const bool copied = !fromFailed && ::ftruncate(into, 0) == 0
        && platform::files::copyAllBytesFrom(from, 0, into, &fromFailed) && ::fsync(into) == 0;
    // Saved at once, because close and the building of the message may change errno. It is put
    // back at the end, since run() turns errno into the posted result.
    const int error = errno;
    if (from >= 0)
        ::close(from);
    ::close(into);
    if (!copied)
        why = (fromFailed ? fContinueFrom : fContinueInto) + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(error));
    errno = error;
    return copied;
}

void PrepareRecordLauncher::run()
{
    // Needs a name: an unnamed temporary would be destroyed at the end of this line instead of
    // when run() ends.
    const auto countIn = fWorkerCount.countInAtEnd();
    // Nothing may escape the thread; a failure here is a failed preparation.
    try {
        if (!fContinueFrom.isEmpty() && !fContinueInto.isEmpty()) {
            QString why;
            // Cleared so that an old error of this thread cannot be taken for the copy's.
            errno = 0;
            if (!copyContinuedSound(why)) {
                qCWarning(lcSoundMgr) << "the sound to continue cannot be copied into its take:" << why;
                TCoVoiceRecorder::checkResult(
                    platform::com::resultFromErrno(errno, platform::com::FileAccess::Write), 0);
                return;
            }
        }
        QString original;
        if (fRecMode == rmWav && fWantUnmodifiedFile) {
            // Only a WAV target has a companion file; any other records without the copy.
            if (const IFileInfoPtr copy = getTranscriptionWavFile(FileInfo::create(targetFile)))
                original = copy->FullName();
        }
        // The name is passed on in either case, and it is empty when no unprocessed copy is to be
        // kept.
        const platform::com::ComBstr originalName = bstrOf(original);
        if (!callChecked([&](IVoiceRecorder* r) { return r->setWavFileOriginal(originalName.get()); }))
            return;
        // The component is told only when appending is wanted; setAppend is not called with 0
        // here.
        if (fAppend && !callChecked([](IVoiceRecorder* r) { return r->setAppend(1); }))
            return;
        if (!callChecked([&](IVoiceRecorder* r) {
                return r->setPreprocessorOptions(
                    fDenoise ? 1 : 0, fGainControl ? 1 : 0, TCoVoiceRecorder::kAutoGainTargetLevel);
            }))
            return;
        const platform::com::ComBstr target = bstrOf(targetFile);
        // The result can be ignored: nothing follows, and callChecked has already reported a
        // failure.
        callChecked([&](IVoiceRecorder* r) { return r->prepareToRecord(target.get(), fRecMode); });
    } catch (...) {
        // The exception carries no result code, so a general one stands for it.
        TCoVoiceRecorder::checkResult(E_UNEXPECTED, 0);
    }
}

} // namespace tellora
