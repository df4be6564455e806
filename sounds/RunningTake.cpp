#include "sounds/RunningTake.h"

#include "common/AppProps.h"
#include "common/IDirectoryInfo.h"
#include "common/Path.h"
#include "common/SharedCodeVariant.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "sounds/SoundUtils.h"
#include "sounds/StoredFileReservation.h"
#include "sounds/TakeJournal.h"
#include "sounds/TakeRecord.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

QString pathOf(const IFileInfoPtr& file)
{
    return file ? file->FullName() : QString();
}

// A working WAV and its unprocessed companion.
void deleteWorkingWav(const IFileInfoPtr& wav)
{
    if (!wav)
        return;
    if (const IFileInfoPtr companion = getTranscriptionWavFile(wav); companion && companion->Exists())
        companion->deleteFile();
    if (wav->Exists())
        wav->deleteFile();
}

// A take stored into a working file of ours lives only in the document (the mail, the sheet) the
// office add-in put it into.
bool livesInDocument(const IFileInfoPtr& stored)
{
    if (!stored || !isAddInVariant())
        return false;
    try {
        const QString root = SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName();
        return QFileInfo(stored->FullName()).absoluteFilePath().startsWith(root + u'/');
    } catch (...) {
        return false;
    }
}

} // namespace

RunningTake::RunningTake(const ISoundTrackPtr& sound, TRecorderMode, bool append, bool mayReplace)
    : fAppend(append)
    , fMayReplace(mayReplace)
{
    TakeNote n;
    if (const AppProps* props = AppProps::getInstance())
        n.program = props->ModuleName();
    n.started = QDateTime::currentDateTime();
    try {
        fRecord = TakeRecord::begin(n);
    } catch (const std::exception& ex) {
        // The take is not refused for it: it runs as before, its working WAV in the temporary
        // folder, and only a program ending in the middle of it would lose it.
        qCWarning(lcSoundMgr) << "the take runs without a record:" << ex.what();
    }
    note(sound);
}

RunningTake::~RunningTake() = default;

void RunningTake::adjustForMode(const ISoundTrackPtr& sound, TRecorderMode mode)
{
    const IFileInfoPtr given = sound->getClassification();
    const IFileInfoPtr wanted = mode == rmWav ? given : compressedFileFor(given, false);
    if (!(fReserved && wanted && fReserved->equals(wanted))) {
        const StoredFileReservation reservation = StoredFileReservation::reserve(wanted, given, fMayReplace);
        releaseReservation(reservation.file);
        fReserved = reservation.madeByTake ? reservation.file : nullptr;
        sound->setClassification(reservation.file);
    }
    const IFileInfoPtr working = sound->getOriginal();
    const bool workingIsOurs = working && fRecord && fRecord->holds(working);
    if (mode == rmWav) {
        if (!workingIsOurs) {
            const QString stem = Path::GetFileNameWithoutExtension(sound->getClassification()->Name());
            IFileInfoPtr wav;
            if (fRecord) {
                try {
                    wav = fRecord->newWorkingFile(stem, QStringLiteral(".wav"));
                } catch (const std::exception& ex) {
                    qCWarning(lcSoundMgr) << ex.what();
                }
            }
            sound->setOriginal(wav ? wav : tempWavFileFor(sound->getClassification()));
        }
    } else {
        if (workingIsOurs)
            deleteWorkingWav(working);
        sound->setOriginal(nullptr);
    }
    note(sound);
}

bool RunningTake::storedMadeByTake(const IFileInfoPtr& stored) const
{
    return fReserved && stored && fReserved->equals(stored);
}

QString RunningTake::recordFolder() const
{
    return fRecord ? fRecord->folder() : QString();
}

void RunningTake::discard(const ISoundTrackPtr& sound)
{
    // A name the take made is the take's own, whatever the component wrote into it meanwhile.
    if (fReserved && fReserved->Exists())
        fReserved->deleteFile();
    fReserved = nullptr;
    if (sound && !fAppend) {
        if (const IFileInfoPtr working = sound->getOriginal(); working && fRecord && fRecord->holds(working))
            sound->setOriginal(nullptr);
    }
    if (fRecord)
        fRecord->finish();
    fRecord.reset();
}

void RunningTake::stored(const ISoundTrackPtr& sound)
{
    // A reservation the take did not end in (it was rescued under another name) goes when empty.
    releaseReservation(sound ? sound->getClassification() : nullptr);
    fReserved = nullptr;
    if (sound) {
        deleteWorkingWav(sound->getOriginal());
        sound->setOriginal(nullptr);
    }
    if (fRecord && sound && livesInDocument(sound->getClassification())) {
        // Inside an office program the take now lives in a document that may never be saved.
        TakeNote n = fRecord->note();
        n.state = TakeNote::State::InUnsavedDocument;
        n.kept = pathOf(sound->getClassification());
        n.capture.clear();
        fRecord->update(n);
        TakeJournal::holdTakeInDocument(std::move(fRecord));
        return;
    }
    if (fRecord)
        fRecord->finish();
    fRecord.reset();
}

void RunningTake::notStored(const IFileInfoPtr& kept)
{
    // An empty reservation would show as a sound without audio until the next start.
    if (fReserved && fReserved->Exists() && fReserved->Length() == 0 && !(kept && kept->equals(fReserved)))
        fReserved->deleteFile();
    fReserved = nullptr;
    if (!fRecord)
        return;
    TakeNote n = fRecord->note();
    n.state = TakeNote::State::NotStored;
    n.kept = pathOf(kept);
    fRecord->update(n);
    qCInfo(lcSoundMgr) << "the take stays in" << fRecord->folder() << "for the next start";
    fRecord.reset();
}

void RunningTake::note(const ISoundTrackPtr& sound)
{
    if (!fRecord || !sound)
        return;
    TakeNote n = fRecord->note();
    n.stored = pathOf(sound->getClassification());
    n.storedMadeByTake = storedMadeByTake(sound->getClassification());
    n.capture = pathOf(sound->getOriginal());
    n.title = sound->getTitle();
    fRecord->update(n);
}

void RunningTake::releaseReservation(const IFileInfoPtr& keep)
{
    if (!fReserved || (keep && fReserved->equals(keep)))
        return;
    if (fReserved->Exists() && fReserved->Length() == 0)
        fReserved->deleteFile();
    fReserved = nullptr;
}

} // namespace tellora
