#include "sounds/takes/RunningTake.h"

#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/Path.h"
#include "common/PosixFiles.h"
#include "common/SharedCodeVariant.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/AsfHeaderInfo.h"
#include "sounds/PcmTakeCopy.h"
#include "sounds/SoundUtils.h"
#include "sounds/StoredFileReservation.h"
#include "sounds/WmaTakeMend.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeLeftovers.h"
#include "sounds/takes/TakeRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

QString pathOf(const IFileInfoPtr& file)
{
    return file ? file->FullName() : QString();
}

bool hasSound(const IFileInfoPtr& file)
{
    return file && file->Exists() && file->Length() > 0;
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

bool isInPrivateWorkingFolder(const IFileInfoPtr& file)
{
    if (!file)
        return false;
    try {
        const QString root = SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName();
        return QFileInfo(file->FullName()).absoluteFilePath().startsWith(root + u'/');
    } catch (...) {
        return false;
    }
}

// A take stored into a working file of ours lives only in the document (the mail, the sheet) the
// office add-in put it into.
bool livesInDocument(const IFileInfoPtr& stored)
{
    return stored && isAddInVariant() && isInPrivateWorkingFolder(stored);
}

// Told once per process: a program whose journal cannot be written says so at the first take,
// not at every one.
void tellUnprotectedOnce(const QString& why)
{
    static std::atomic<bool> told { false };
    if (told.exchange(true))
        return;
    UserDialogs::showWhenEventLoopRuns(MessageKind::Warning,
        translate("This recording is not protected against the program ending while it runs: %1. It is "
                  "recorded all the same; stop it to keep it.")
            .arg(why));
}

// The room a take is given where its record lies: a home with less than this free would cut a
// take of a few minutes short (a WAV of 44.1 kHz stereo fills 10 MiB a minute) although the
// voice-message folder may have plenty.
constexpr unsigned long long kRoomForATake = 256ull * 1024 * 1024;

// The room and the file system of folder, or of its nearest existing parent when it does not exist
// yet (a journal's folder is made with its first record); nothing when neither can be told.
struct DiskOf {
    unsigned long long freeBytes = 0; // free to this user
    dev_t device = 0;
};
std::optional<DiskOf> diskOf(const QString& folder)
{
    QString at = folder;
    struct stat st { };
    while (!at.isEmpty() && ::stat(posix_files::nativePath(at).constData(), &st) != 0) {
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            return std::nullopt;
        at = up;
    }
    struct statvfs fs { };
    if (at.isEmpty() || ::statvfs(posix_files::nativePath(at).constData(), &fs) != 0)
        return std::nullopt;
    return DiskOf { static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize, st.st_dev };
}

unsigned long long freeBytesAt(const QString& folder)
{
    const std::optional<DiskOf> disk = diskOf(folder);
    return disk ? disk->freeBytes : 0;
}

// The journal's folders in the order a take tries them: the journal first while its file system
// has room for a take; when it is nearly full, the one with the most room first (the record
// beside the voice-message folder, written where the take will be stored).
QStringList rootsWithRoom()
{
    QStringList roots = TakeJournal::roots();
    if (roots.size() < 2 || freeBytesAt(roots.front()) >= kRoomForATake)
        return roots;
    std::vector<std::pair<unsigned long long, QString>> byRoom;
    for (const QString& root : roots)
        byRoom.emplace_back(freeBytesAt(root), root);
    std::stable_sort(
        byRoom.begin(), byRoom.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    roots.clear();
    for (const auto& [room, root] : byRoom)
        roots << root;
    qCInfo(lcSoundMgr) << "the journal's file system is nearly full; the take's record goes to"
                       << roots.front();
    return roots;
}

// The least room a disk must have for a take to move on to it: some seconds of the largest
// format, else the take would only fill it at once.
constexpr unsigned long long kRoomToMoveOn = 4ull * 1024 * 1024;
// A take whose disks keep filling stops moving on after this many parts.
constexpr std::size_t kMostParts = 16;

// The journal's folders on another file system than folder's with room for a take to go on, the
// one with the most room first.
QStringList rootsElsewhereWithRoom(const QString& folder)
{
    const std::optional<DiskOf> here = diskOf(folder);
    std::vector<std::pair<unsigned long long, QString>> byRoom;
    for (const QString& root : TakeJournal::roots()) {
        const std::optional<DiskOf> there = diskOf(root);
        if (here && there && there->device != here->device && there->freeBytes >= kRoomToMoveOn)
            byRoom.emplace_back(there->freeBytes, root);
    }
    std::stable_sort(
        byRoom.begin(), byRoom.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList roots;
    for (const auto& [room, root] : byRoom)
        roots << root;
    return roots;
}

// Brings what was written to the file at path to the disk.
bool syncedToDisk(const QString& path, QString& why)
{
    const int fd = ::open(posix_files::nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced)
        why = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return synced;
}

// Writes the parts of a WAV take, in order, into the empty file target, synced.
bool writeJoinedPcm(const QStringList& parts, const IFileInfoPtr& target, QString& why)
{
    const int fd = ::open(
        posix_files::nativePath(target->FullName()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    bool written = writePcmTakes(parts, fd, QString(), &why);
    if (written && ::fsync(fd) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        written = false;
    }
    ::close(fd);
    return written;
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
        fRecord = TakeRecord::begin(n, rootsWithRoom());
    } catch (const std::exception& ex) {
        // The take is not refused for it: it runs as before, its working WAV in the temporary
        // folder, and only a program ending in the middle of it would lose it.
        qCWarning(lcSoundMgr) << "the take runs without a record:" << ex.what();
        tellUnprotectedOnce(QString::fromLocal8Bit(ex.what()));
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

IFileInfoPtr RunningTake::recorderTarget(
    const ISoundTrackPtr& sound, const IFileInfoPtr& destination, TRecorderMode mode)
{
    if (mode == rmWav)
        return sound ? sound->getOriginal() : nullptr;
    fCompressedDestination = destination;
    fCompressedInRecord
        = fRecord && destination ? FileInfo::create(fRecord->pathOf(destination->Name())) : nullptr;
    return fCompressedInRecord ? fCompressedInRecord : destination;
}

bool RunningTake::storedMadeByTake(const IFileInfoPtr& stored) const
{
    return fReserved && stored && fReserved->equals(stored);
}

QString RunningTake::recordFolder() const
{
    return fRecord ? fRecord->folder() : QString();
}

IFileInfoPtr RunningTake::compressedInRecord() const
{
    if (!fRecord || !fCompressedInRecord)
        return nullptr;
    if (hasSound(fCompressedInRecord))
        return fCompressedInRecord;
    return TakeLeftovers::unfinishedPartOf(fCompressedInRecord);
}

QString RunningTake::capturePath(const ISoundTrackPtr& sound) const
{
    if (!fRecord || !sound)
        return {};
    if (const IFileInfoPtr working = sound->getOriginal(); working && fRecord->holds(working))
        return working->FullName();
    if (!fCompressedInRecord)
        return {};
    if (fCompressedInRecord->Exists())
        return fCompressedInRecord->FullName();
    // The WMA writer writes under a working name beside the WMA's name and renames it at its end.
    const std::string target = QFile::encodeName(fCompressedInRecord->Name()).toStdString();
    for (const QString& name : QDir(fRecord->folder()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (platform::files::workingFileTarget(QFile::encodeName(name).toStdString()) == target)
            return fRecord->pathOf(name);
    }
    return {};
}

void RunningTake::holdCapture(const ISoundTrackPtr& sound)
{
    if (fCapture.isNamedBy(fCapture.path()))
        return;
    if (const QString path = capturePath(sound); !path.isEmpty())
        fCapture.hold(path);
}

bool RunningTake::restoreCapture(const ISoundTrackPtr& sound)
{
    // Let go of once the recorder has closed: an open file of ours would make the stored file
    // look in use to the header's editor.
    const HeldCapture held = std::move(fCapture);
    if (!fRecord || !sound || !held.isHeld() || held.isNamedBy(capturePath(sound)))
        return false;
    const bool wav = !fCompressedInRecord || held.path().endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
    const bool recordGone = !QFileInfo(fRecord->folder()).isDir();
    qCInfo(lcSoundMgr) << "the take's file" << held.path() << "lost its name while it was recorded"
                       << (recordGone ? "(its record was removed meanwhile);" : ";")
                       << "its audio is taken from the file the take holds open";
    // A record whose folder went gets a new one, so that the take stays protected until it is
    // stored; the old one is let go of without removing anything (there is nothing left).
    std::unique_ptr<TakeRecord> gone;
    if (recordGone) {
        try {
            std::unique_ptr<TakeRecord> again = TakeRecord::begin(fRecord->note(), rootsWithRoom());
            gone = std::exchange(fRecord, std::move(again));
        } catch (const std::exception& ex) {
            qCWarning(lcSoundMgr) << "the take's audio has no record to go to:" << ex.what();
            return false;
        }
    }
    const auto giveUp = [&](const QString& why) {
        qCWarning(lcSoundMgr) << "the take's audio cannot be copied from its open file:" << why;
        if (gone) {
            fRecord->finish();
            fRecord = std::move(gone);
        }
        return false;
    };
    const IFileInfoPtr named = wav ? sound->getOriginal() : fCompressedInRecord;
    IFileInfoPtr copy;
    try {
        copy = fRecord->newWorkingFile(Path::GetFileNameWithoutExtension(named->Name()), named->Extension());
    } catch (const std::exception& ex) {
        return giveUp(QString::fromLocal8Bit(ex.what()));
    }
    QString error;
    if (!held.copyTo(copy->FullName(), &error)) {
        copy->deleteFile();
        return giveUp(error);
    }
    if (wav) {
        sound->setOriginal(copy);
        note(sound);
        return true;
    }
    fCompressedInRecord = copy;
    // The writer finished the WMA's header at its close unless it failed before: an unfinished
    // one is mended into a file that plays, and its writer's failure stands.
    const QByteArray native = QFile::encodeName(copy->FullName());
    const auto header = platform::wmf::readAsfHeaderInfo(native.toStdString());
    if (header && header->fileSize > 0 && header->fileSize == static_cast<std::uint64_t>(copy->Length()))
        return true;
    if (!mendWmaTake(copy->FullName(), copy->FullName(), true, &error))
        qCWarning(lcSoundMgr) << "the take's unfinished WMA stays as it was written:" << error;
    return false;
}

bool RunningTake::canMoveOn() const
{
    return fRecord && fEarlier.size() + 1 < kMostParts
        && !rootsElsewhereWithRoom(fRecord->folder()).isEmpty();
}

bool RunningTake::moveOn(const ISoundTrackPtr& sound, TRecorderMode mode)
{
    if (!fRecord || !sound || fEarlier.size() + 1 >= kMostParts)
        return false;
    // The part recorded so far: the working WAV, or the WMA its writer finished or left.
    QString part;
    QString stem;
    if (mode == rmWav) {
        const IFileInfoPtr working = sound->getOriginal();
        if (!working || !fRecord->holds(working))
            return false;
        part = working->Name();
        stem = Path::GetFileNameWithoutExtension(sound->getClassification()->Name());
    } else {
        if (!fCompressedDestination || !fCompressedInRecord)
            return false;
        if (const IFileInfoPtr written = compressedInRecord())
            part = written->Name();
    }
    const QStringList elsewhere = rootsElsewhereWithRoom(fRecord->folder());
    if (elsewhere.isEmpty())
        return false;
    std::unique_ptr<TakeRecord> next;
    IFileInfoPtr nextWav;
    try {
        // The next record's note names the records of the earlier parts, for a start after a
        // kill to put them in as one.
        TakeNote n = fRecord->note();
        if (!part.isEmpty())
            n.earlier << fRecord->folder();
        next = TakeRecord::begin(n, elsewhere);
        if (mode == rmWav)
            nextWav = next->newWorkingFile(stem, QStringLiteral(".wav"));
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "the take cannot go on on another disk:" << ex.what();
        if (next)
            next->finish();
        return false;
    }
    qCInfo(lcSoundMgr) << "the disk that holds" << fRecord->folder() << "is full: the take goes on in"
                       << next->folder();
    // The part's file is let go of; the next one is held once the recorder has made it.
    fCapture = HeldCapture();
    if (!part.isEmpty())
        fEarlier.push_back({ std::move(fRecord), part });
    else
        fRecord->finish();
    fRecord = std::move(next);
    if (mode == rmWav)
        sound->setOriginal(nextWav);
    else
        fCompressedInRecord = FileInfo::create(fRecord->pathOf(fCompressedDestination->Name()));
    note(sound);
    return true;
}

bool RunningTake::joinParts(const ISoundTrackPtr& sound, QString& why, QStringList& whereEarlier)
{
    if (fEarlier.empty() || !fRecord || !sound)
        return true;
    const IFileInfoPtr working = sound->getOriginal();
    const bool wav = working && fRecord->holds(working);
    const IFileInfoPtr last = wav ? working : compressedInRecord();
    QStringList parts;
    QStringList companions;
    for (const EarlierPart& earlier : fEarlier)
        parts << earlier.record->pathOf(earlier.file);
    if (hasSound(last))
        parts << last->FullName();
    if (wav) {
        for (const QString& path : parts) {
            const IFileInfoPtr companion = getTranscriptionWavFile(FileInfo::create(path));
            if (companion && hasSound(companion))
                companions << companion->FullName();
        }
    }
    // The earlier parts stay, each in its record, for the next start to put in place.
    const auto keepEarlier = [&] {
        qCWarning(lcSoundMgr) << "the parts of the take cannot be joined:" << why
                              << "; the earlier parts stay for the next start";
        for (EarlierPart& earlier : fEarlier) {
            TakeNote n = earlier.record->note();
            n.state = TakeNote::State::NotStored;
            n.kept = earlier.file;
            earlier.record->update(n);
            whereEarlier << earlier.record->folder();
        }
        fEarlier.clear();
        return false;
    };
    IFileInfoPtr joined;
    try {
        joined = fRecord->newWorkingFile(
            Path::GetFileNameWithoutExtension(last ? last->Name() : QStringLiteral("take")),
            wav ? QStringLiteral(".wav") : QStringLiteral(".wma"));
    } catch (const std::exception& ex) {
        why = QString::fromLocal8Bit(ex.what());
        return keepEarlier();
    }
    const bool written = wav ? writeJoinedPcm(parts, joined, why)
                             : (writeWmaTakes(parts, joined->FullName(), QString(), &why)
                                 && syncedToDisk(joined->FullName(), why));
    if (!written) {
        joined->deleteFile();
        return keepEarlier();
    }
    // The unprocessed copy the transcription reads joins too when every part has one.
    if (wav && !companions.isEmpty()) {
        const IFileInfoPtr companion = getTranscriptionWavFile(joined);
        QString companionWhy;
        const bool whole = companions.size() == parts.size()
            && posix_files::createExclusive(companion->FullName())
            && writeJoinedPcm(companions, companion, companionWhy);
        if (!whole && companion->Exists())
            companion->deleteFile();
    }
    qCInfo(lcSoundMgr) << "the take is joined from" << parts.size() << "parts into" << joined->FullName();
    // The note names the joined file, and no earlier parts, before any part goes: a start after a
    // kill now finds the whole take here (and, at worst, an earlier part a second time).
    if (wav)
        sound->setOriginal(joined);
    else
        fCompressedInRecord = joined;
    TakeNote n = fRecord->note();
    n.earlier.clear();
    fRecord->update(n);
    note(sound);
    for (EarlierPart& earlier : fEarlier)
        earlier.record->finish();
    fEarlier.clear();
    if (wav)
        deleteWorkingWav(working);
    else if (last && last->Exists())
        last->deleteFile();
    return true;
}

QString RunningTake::lostBecause() const
{
    if (!fRecord || QFileInfo(fRecord->folder()).isDir())
        return {};
    return translate("The recording is lost: the folder that held it while it was recorded, %1, was removed "
                     "meanwhile (by another program, or by a program started on another computer that shares "
                     "the voice-message folder).")
        .arg(fRecord->folder());
}

void RunningTake::update(const TakeNote& n)
{
    if (!fRecord->update(n))
        qCWarning(lcSoundMgr) << "the note of the take in" << fRecord->folder() << "stays as it was:"
                              << (lostBecause().isEmpty() ? "it cannot be written" : "its folder is gone");
}

bool RunningTake::placeCompressed(QString& why)
{
    const IFileInfoPtr finished = fCompressedInRecord;
    const IFileInfoPtr destination = fCompressedDestination;
    if (!fRecord || !finished || !destination)
        return true; // the recorder wrote into the destination itself
    if (!hasSound(finished)) {
        why = translate("the recording was not finished");
        return false;
    }
    // Only a name the take may fill: the one it reserved, the empty working name its caller made
    // for it, or the sound the user agreed to replace.
    const bool mayFill = storedMadeByTake(destination) || fMayReplace || !destination->Exists()
        || (destination->Length() == 0 && isInPrivateWorkingFolder(destination));
    if (!mayFill) {
        why = translate("the file exists: ") + destination->FullName();
        return false;
    }
    // On another file system the file is copied and synced first, and only then goes from the
    // record. The record keeps its own copy of a take that lives in a document for as long as the
    // document may not be saved.
    const bool replace = destination->Exists();
    return livesInDocument(destination)
        ? posix_files::copyFile(finished->FullName(), destination->FullName(), replace, &why)
        : posix_files::moveFile(finished->FullName(), destination->FullName(), replace, &why);
}

void RunningTake::follow(const ISoundTrackPtr& sound)
{
    if (!fRecord || !sound || sound->getTitle() == fRecord->note().title)
        return;
    TakeNote n = fRecord->note();
    n.title = sound->getTitle();
    update(n);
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
    const IFileInfoPtr storedFile = sound ? sound->getClassification() : nullptr;
    releaseReservation(storedFile);
    fReserved = nullptr;
    if (fRecord && livesInDocument(storedFile)) {
        // Inside an office program the take now lives in a document that may never be saved: the
        // record keeps a copy of its own (of the stored file with its title, else the WMA it
        // recorded, else the PCM it recorded) until the document is saved or closed.
        TakeNote n = fRecord->note();
        n.state = TakeNote::State::InUnsavedDocument;
        QString kept;
        if (hasSound(storedFile)) {
            QString error;
            try {
                const IFileInfoPtr copy = fRecord->newWorkingFile(
                    Path::GetFileNameWithoutExtension(storedFile->Name()), storedFile->Extension());
                if (posix_files::copyFile(storedFile->FullName(), copy->FullName(), true, &error))
                    kept = copy->Name();
                else
                    copy->deleteFile();
            } catch (const std::exception& ex) {
                error = QString::fromLocal8Bit(ex.what());
            }
            if (kept.isEmpty())
                qCWarning(lcSoundMgr) << "the record of the document's take keeps what it recorded:" << error;
        }
        if (kept.isEmpty() && hasSound(fCompressedInRecord))
            kept = fCompressedInRecord->Name();
        else if (fCompressedInRecord && fCompressedInRecord->Exists())
            fCompressedInRecord->deleteFile();
        const IFileInfoPtr working = sound ? sound->getOriginal() : nullptr;
        if (kept.isEmpty() && working && fRecord->holds(working))
            kept = working->Name();
        else if (working)
            deleteWorkingWav(working);
        if (sound)
            sound->setOriginal(nullptr);
        n.kept = kept;
        n.capture.clear();
        if (!fRecord->update(n))
            qCWarning(lcSoundMgr) << "the note of the document's take stays as it was; its files are kept";
        TakeJournal::holdTakeInDocument(std::move(fRecord));
        return;
    }
    if (fRecord && hasSound(storedFile)) {
        // Written down before anything goes, so that a start after a kill at this moment finds
        // the take in place rather than recovering it a second time.
        TakeNote n = fRecord->note();
        n.state = TakeNote::State::Stored;
        n.published = storedFile->FullName();
        n.publishedIdentity = fileIdentityOf(n.published);
        update(n);
    }
    if (sound) {
        deleteWorkingWav(sound->getOriginal());
        sound->setOriginal(nullptr);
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
    n.kept = kept && fRecord->holds(kept) ? kept->Name() : QString();
    // The next start finds the take among the record's files also when its note stays as it was.
    if (!fRecord->update(n))
        qCWarning(lcSoundMgr) << "the note of the take stays as it was; its files are kept all the same";
    qCInfo(lcSoundMgr) << "the take stays in" << fRecord->folder() << "for the next start";
    fRecord.reset();
}

void RunningTake::note(const ISoundTrackPtr& sound)
{
    if (!fRecord || !sound)
        return;
    TakeNote n = fRecord->note();
    n.stored = pathOf(sound->getClassification());
    n.reservation = storedMadeByTake(sound->getClassification()) ? fileIdentityOf(n.stored) : FileIdentity {};
    const IFileInfoPtr working = sound->getOriginal();
    n.capture = working && fRecord->holds(working) ? working->Name() : QString();
    n.title = sound->getTitle();
    update(n);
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
