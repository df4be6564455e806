// A take's last steps once the sound manager is idle again: a take without sound leaves nothing, a
// finished one is handed to its store and then its record and working files go, and a take its
// store refused waits in its record where nothing else holds it.
#include "sounds/takes/RunningTake.h"

#include "common/FileInfo.h"
#include "common/MurmexException.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "sounds/ISoundStore.h"
#include "sounds/takes/RunningTakeFiles.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeNote.h"
#include "sounds/takes/TakeRecord.h"

#include <QLoggingCategory>

#include <utility>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

using running_take::deleteWorkingWav;
using running_take::hasSound;
using running_take::livesInDocument;
using running_take::stemOf;

RunningTake::Settled RunningTake::settle(const ISoundTrackPtr& sound, Ended how)
{
    Settled settled;
    if (how == Ended::NeverStarted || !sound || sound->isEmpty()) {
        // What the take made goes; a file that was there before is the user's.
        settled.nothingRecorded = how == Ended::Stopped && sound;
        discard(sound);
        return settled;
    }
    qCDebug(lcSoundMgr) << "request saving sound";
    try {
        if (const ISoundStorePtr store = sound->getStore())
            store->save(sound);
    } catch (const std::exception& refusal) {
        settled.refused = std::current_exception();
        // A store that refused the take moves it out of the office program's working folder to
        // where the user finds it; where it could not, the working folder is all that holds it.
        if (fRecord && livesInDocument(sound->getClassification())) {
            settled.refused = keepRefused(sound, refusal);
            return settled;
        }
    }
    stored(sound);
    return settled;
}

void RunningTake::discard(const ISoundTrackPtr& sound)
{
    fCapture.release();
    if (sound && !fAppend) {
        if (const IFileInfoPtr working = sound->getOriginal(); working && inPlace(working))
            sound->setOriginal(nullptr);
    }
    if (fCompressed && !fRecord && fCompressed->Exists() && inPlace(fCompressed))
        fCompressed->deleteFile();
    // A continued sound keeps the working WAV it had; its copy goes with the record.
    giveBackWorkingWav(sound);
    removeOwnFiles();
    if (fRecord)
        fRecord->finish();
    fRecord.reset();
    // A sound that never was has the name it was to be stored under, which names nothing.
    if (sound && fDestination)
        sound->setClassification(fDestination);
}

QString RunningTake::keepInRecord(const ISoundTrackPtr& sound, const IFileInfoPtr& storedFile, TakeNote& n)
{
    QString kept;
    if (hasSound(storedFile)) {
        QString error;
        try {
            const IFileInfoPtr copy
                = fRecord->newWorkingFile(stemOf(storedFile->Name()), storedFile->Extension());
            if (posix_files::copyFile(storedFile->FullName(), copy->FullName(), true, &error)) {
                kept = copy->Name();
                n.keptIdentity = fileIdentityOf(copy->FullName());
            } else {
                copy->deleteFile();
            }
        } catch (const std::exception& ex) {
            error = QString::fromLocal8Bit(ex.what());
        }
        if (kept.isEmpty())
            qCWarning(lcSoundMgr) << "the record of the document's take keeps what it recorded:" << error;
    }
    const IFileInfoPtr working = sound ? sound->getOriginal() : nullptr;
    if (kept.isEmpty() && working && fRecord->holds(working))
        kept = working->Name();
    else if (working)
        deleteWorkingWav(working);
    if (sound)
        sound->setOriginal(nullptr);
    n.kept = kept;
    n.capture.clear();
    return kept;
}

void RunningTake::stored(const ISoundTrackPtr& sound)
{
    fCapture.release();
    // The working WAV a continued take began from is what the stored file now holds in part.
    if (fContinued)
        deleteWorkingWav(std::exchange(fContinued, nullptr));
    const IFileInfoPtr storedFile = sound ? sound->getClassification() : nullptr;
    if (fRecord && livesInDocument(storedFile)) {
        // Inside an office program the take now lives in a document that may never be saved: the
        // record keeps a copy of its own until the document is saved or closed.
        TakeNote n = fRecord->note();
        n.state = TakeNote::State::InUnsavedDocument;
        keepInRecord(sound, storedFile, n);
        if (!fRecord->update(n))
            qCWarning(lcSoundMgr) << "the note of the document's take stays as it was; its files are kept";
        TakeJournal::holdTakeInDocument(std::move(fRecord));
        return;
    }
    if (sound) {
        deleteWorkingWav(sound->getOriginal());
        sound->setOriginal(nullptr);
    }
    removeOwnFiles();
    if (fRecord)
        fRecord->finish();
    fRecord.reset();
}

std::exception_ptr RunningTake::keepRefused(const ISoundTrackPtr& sound, const std::exception& refusal)
{
    fCapture.release();
    if (fContinued)
        deleteWorkingWav(std::exchange(fContinued, nullptr));
    // No document holds the take, so the office program's end gives no word that would let its
    // record go: the record is let go now, for the next start (of this program or any other of
    // the suite) to put the take into the voice-message folder.
    TakeNote n = fRecord->note();
    n.state = TakeNote::State::NotStored;
    n.title = sound->getTitle();
    const QString kept = keepInRecord(sound, sound->getClassification(), n);
    // The file it was stored as lies in the working folder, which goes: it never counts as the
    // take in place.
    n.published.clear();
    n.publishedIdentity = {};
    n.publishedSize = -1;
    n.publishedDigest.clear();
    if (!fRecord->update(n))
        qCWarning(lcSoundMgr) << "the note of the refused take stays as it was; its files are kept";
    const QString where = kept.isEmpty() ? fRecord->folder() : fRecord->folder() + u'/' + kept;
    qCInfo(lcSoundMgr) << "the take its store refused stays in" << fRecord->folder() << "for the next start";
    fRecord.reset();
    const QString words = Exception::messageOf(refusal) + QStringLiteral("\r\n")
        + translate("The recording is kept in: %1. The next start of the program puts it into your "
                    "voice-message folder.")
              .arg(where);
    const auto* leveled = dynamic_cast<const MurmexException*>(&refusal);
    return std::make_exception_ptr(MurmexException(words, leveled ? leveled->Level() : 2));
}

} // namespace tellora
