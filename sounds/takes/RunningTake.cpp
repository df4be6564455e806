#include "sounds/takes/RunningTake.h"
#include "sounds/takes/RunningTakeFiles.h"

#include "common/AppProps.h"
#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/Path.h"
#include "common/PosixFiles.h"
#include "common/SharedCodeVariant.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "platform/files/FileCalls.h"
#include "platform/files/HandedFiles.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/AsfHeaderInfo.h"
#include "sounds/FormatMgr.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundUtils.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/takes/HiddenTakes.h"
#include "sounds/takes/PcmTakeCopy.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakePublication.h"
#include "sounds/takes/TakeRecord.h"
#include "sounds/takes/TakeRoom.h"
#include "sounds/takes/WmaTakeMend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tellora {

using running_take::deleteWorkingWav;
using running_take::hasSound;
using running_take::isInPrivateWorkingFolder;
using running_take::livesInDocument;
using running_take::stemOf;

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

QString pathOf(const IFileInfoPtr& file)
{
    return file ? file->FullName() : QString();
}

// Told once per process: a program whose journal cannot protect takes says so at the first take,
// not at every one.
void tellUnprotectedOnce(const QString& why)
{
    static std::atomic<bool> told { false };
    if (told.exchange(true))
        return;
    // A notice beside the window: the user's next click is Stop, which it must leave free.
    UserDialogs::showNoticeWhenEventLoopRuns(MessageKind::Warning, TakeOutcome::unprotected(why));
}

// Writes the sound's tags (its title above all) into its file. The tag editor writes a whole copy
// beside the file and renames it over the file, so a disk without that room refuses it: false then,
// with the failure logged and told to nobody (the caller writes the tags where the take is next).
bool writeTags(const ISoundTrackPtr& sound)
{
    const IHeaderEditorPtr editor = sound->getHeaderEditor();
    if (!editor)
        return true;
    const TCoVoiceRecorder::ReportedByCaller reported;
    editor->writeHeaderInfo(sound, nullptr);
    const QString failure = reported.failureText();
    if (failure.isEmpty())
        return true;
    qCWarning(lcSoundMgr) << "the take's tags cannot be written into" << pathOf(sound->getClassification())
                          << ":" << failure;
    return false;
}

// The file a take replaces where it is stored, as it is at Record: the sound a continued take
// continues, the file the user agreed to replace, or the empty working file the office add-in made
// for the take in the private working folder; nothing for any other (a new take never replaces a
// file it did not make).
std::optional<FileStamp> replacedAt(const IFileInfoPtr& file, bool append, bool mayReplace)
{
    if (!file || !posix_files::isFile(file->FullName()))
        return std::nullopt;
    const bool addInsOwn = file->Length() == 0 && isInPrivateWorkingFolder(file);
    if (!append && !mayReplace && !addInsOwn)
        return std::nullopt;
    return FileStamp::of(file->FullName());
}

} // namespace

namespace running_take {

bool hasSound(const IFileInfoPtr& file)
{
    return file && file->Exists() && file->Length() > 0;
}

QString stemOf(const QString& name)
{
    const QString extension = QFileInfo(name).suffix();
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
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

bool livesInDocument(const IFileInfoPtr& stored)
{
    return stored && isAddInVariant() && isInPrivateWorkingFolder(stored);
}

} // namespace running_take

RunningTake::RunningTake(const ISoundTrackPtr& sound, TRecorderMode mode, bool append, bool mayReplace)
    : fMode(mode)
    , fAppend(append)
    , fMayReplace(mayReplace)
{
    const IFileInfoPtr stored = sound ? sound->getClassification() : nullptr;
    fDestination = stored;
    fReplaces = replacedAt(stored, append, mayReplace);
    fBesideFolder = stored ? QFileInfo(stored->FullName()).absolutePath() : QString();

    TakeNote n;
    if (const AppProps* props = AppProps::getInstance())
        n.program = props->ModuleName();
    n.started = QDateTime::currentDateTime();
    const QString journal = TakeJournal::takesFolder();
    const std::optional<unsigned long long> room = roomAt(journal);
    if (room && *room < roomATakeNeeds(mode, append, sound ? sound->getOriginal() : nullptr)) {
        qCWarning(lcSoundMgr) << "the journal's file system has too little room for a take:" << *room;
        tellUnprotectedOnce(translate("the disk that holds %1 is nearly full").arg(journal));
    } else {
        try {
            fRecord = TakeRecord::begin(n, journal);
        } catch (const std::exception& ex) {
            // The take is not refused for it: it runs beside its name, and only a program ending
            // in the middle of it would lose it.
            qCWarning(lcSoundMgr) << "the take runs without a record:" << ex.what();
            tellUnprotectedOnce(QString::fromLocal8Bit(ex.what()));
        }
    }
    if (append && sound)
        continueInPlace(sound);
    note(sound);
}

void RunningTake::continueInPlace(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr working = sound->getOriginal();
    if (fRecord && working && working->Exists()) {
        // The sound as it is goes into the record, and the take records on there: a program ending
        // in the middle of it leaves the sound as continued so far where the next start finds it.
        // The copy is made by the recorder's preparation, off the window's thread (a long sound
        // takes a while): here the take makes the file the copy goes into, holds it and hands it
        // to the recorder, which copies into that very file and records on there.
        try {
            const IFileInfoPtr copy = newCapture(stemOf(working->Name()));
            fContinued = working;
            sound->setOriginal(copy);
            return;
        } catch (const std::exception& ex) {
            qCWarning(lcSoundMgr) << "the continued take records on outside its record:" << ex.what();
        }
    }
    // Without a record the take records on into the sound's working WAV: held from now on, and
    // the recorder writes the file held.
    if (fCapture.hold(pathOf(working)))
        fCapture.handToWriter();
}

IFileInfoPtr RunningTake::newCapture(const QString& stem)
{
    int fd = -1;
    const IFileInfoPtr wav = newFile(stem, QStringLiteral(".wav"), false, &fd);
    if (fCapture.adopt(fd, wav->FullName()))
        fCapture.handToWriter();
    return wav;
}

QString RunningTake::continuedFrom() const
{
    return fContinued ? fContinued->FullName() : QString();
}

void RunningTake::giveBackWorkingWav(const ISoundTrackPtr& sound)
{
    if (sound && fContinued)
        sound->setOriginal(fContinued);
}

RunningTake::~RunningTake()
{
    if (fCompressed)
        platform::files::handed::withdraw(posix_files::nativePath(fCompressed->FullName()).toStdString());
}

bool RunningTake::placeIsThere()
{
    if (!fRecord || QFileInfo(fRecord->folder()).isDir())
        return true;
    qCWarning(lcSoundMgr) << "the take's record" << fRecord->folder() << "was removed while the take ran";
    // The old record is let go of without removing anything: there is nothing left of it.
    const TakeNote n = fRecord->note();
    fRecord.reset();
    try {
        fRecord = TakeRecord::begin(n, TakeJournal::takesFolder());
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "the take goes on beside its name:" << ex.what();
    }
    return fRecord || !fBesideFolder.isEmpty();
}

IFileInfoPtr RunningTake::newFile(const QString& stem, const QString& extension, bool beside, int* opened)
{
    if (!beside && placeIsThere() && fRecord)
        return fRecord->newWorkingFile(stem, extension, opened);
    // Hidden beside the name, marked as this take's: a start after a kill finds it.
    const QString path
        = HiddenTakes::makeBeside(fBesideFolder, stem, extension, fBesideKey, fBesideLocks, opened);
    if (!path.isEmpty()) {
        fBeside << path;
        return FileInfo::create(path);
    }
    throw EInOutError(translate("Cannot create a working file in ") + fBesideFolder);
}

IFileInfoPtr RunningTake::copyOfHeld(
    const HeldCapture& held, const QString& stem, const QString& extension, QString& why, bool besideToo)
{
    for (const bool beside : { false, true }) {
        if (beside && !besideToo)
            break;
        IFileInfoPtr copy;
        try {
            copy = newFile(stem, extension, beside);
        } catch (const std::exception& ex) {
            why = QString::fromLocal8Bit(ex.what());
            continue;
        }
        if (held.copyTo(copy->FullName(), &why))
            return copy;
        copy->deleteFile();
        if (!beside)
            qCWarning(lcSoundMgr) << "the take's place cannot take its audio, it goes beside its name:"
                                  << why;
    }
    return nullptr;
}

bool RunningTake::inPlace(const IFileInfoPtr& file) const
{
    if (!file)
        return false;
    if (fRecord && fRecord->holds(file))
        return true;
    return fBeside.contains(QFileInfo(file->FullName()).absoluteFilePath())
        || fBeside.contains(file->FullName());
}

void RunningTake::adjustForMode(const ISoundTrackPtr& sound, TRecorderMode mode)
{
    fMode = mode;
    const IFileInfoPtr given = sound->getClassification();
    const IFileInfoPtr wanted = mode == rmWav ? given : compressedFileFor(given, false);
    sound->setClassification(wanted);
    fDestination = wanted;
    fReplaces = replacedAt(wanted, fAppend, fMayReplace);
    const IFileInfoPtr working = sound->getOriginal();
    const bool workingIsOurs = inPlace(working);
    if (mode == rmWav) {
        if (!workingIsOurs) {
            IFileInfoPtr wav;
            try {
                // Made by the take itself: held from the first moment.
                wav = newCapture(stemOf(wanted->Name()));
            } catch (const std::exception& ex) {
                qCWarning(lcSoundMgr) << "no working WAV in the take's place:" << ex.what();
            }
            sound->setOriginal(wav ? wav : tempWavFileFor(wanted));
        }
    } else {
        if (workingIsOurs) {
            // Nothing was recorded into it: the take holds what the recorder makes instead.
            fCapture = HeldCapture();
            deleteWorkingWav(working);
        }
        sound->setOriginal(nullptr);
    }
    note(sound);
}

IFileInfoPtr RunningTake::recorderTarget(
    const ISoundTrackPtr& sound, const IFileInfoPtr& destination, TRecorderMode mode)
{
    if (mode == rmWav)
        return sound ? sound->getOriginal() : nullptr;
    if (destination)
        fDestination = destination;
    if (!fCompressed && fDestination) {
        try {
            fCompressed = fRecord ? FileInfo::create(fRecord->pathOf(fDestination->Name()))
                                  : newFile(stemOf(fDestination->Name()), fDestination->Extension());
            // The writer makes its working file beside it and hands it over as it makes it.
            platform::files::handed::await(posix_files::nativePath(fCompressed->FullName()).toStdString());
        } catch (const std::exception& ex) {
            qCWarning(lcSoundMgr) << "no file for the take in its place:" << ex.what();
        }
    }
    return fCompressed ? fCompressed : fDestination;
}

bool RunningTake::holdMadeCapture()
{
    if (fCapture.hasHeld() || !fCompressed || fMode == rmWav || fAppend)
        return false;
    const auto made
        = platform::files::handed::madeFor(posix_files::nativePath(fCompressed->FullName()).toStdString());
    if (!made)
        return false;
    // Beside its name, the writer's file is marked as the take's: once the writer has named it,
    // nothing else proves it the take's to a start after a kill.
    if (!fRecord && inPlace(fCompressed))
        HiddenTakes::markAsMade(made->fd);
    return fCapture.adopt(made->fd, QFile::decodeName(made->name.c_str()));
}

void RunningTake::holdCapture(const ISoundTrackPtr& sound)
{
    if (fCapture.hasHeld())
        return;
    // The WMA writer's file as the writer handed it over; a working WAV the take could not make
    // (its place could not take it) by the name it was given.
    const bool held = fMode == rmWav || fAppend
        ? fCapture.hold(sound ? pathOf(sound->getOriginal()) : QString())
        : holdMadeCapture();
    if (held)
        note(sound);
}

void RunningTake::follow(const ISoundTrackPtr& sound)
{
    if (!fRecord || !sound || sound->getTitle() == fRecord->note().title)
        return;
    // A note that could not be written is tried again once something changed: another title, or
    // room came to the journal. The title waits in the sound meanwhile; the take's end writes it.
    if (fNoteBehind && sound->getTitle() == fTitleTried && !roomCame())
        return;
    fTitleTried = sound->getTitle();
    TakeNote n = fRecord->note();
    n.title = fTitleTried;
    update(n);
}

bool RunningTake::roomCame() const
{
    const std::optional<unsigned long long> room = fRecord ? roomAt(fRecord->folder()) : std::nullopt;
    return room && (!fRoomWhenBehind || *room > *fRoomWhenBehind);
}

bool RunningTake::captured(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr working = sound ? sound->getOriginal() : nullptr;
    if (!working || !fCapture.isHeld() || fCapture.isNamedBy(working->FullName()))
        return true;
    qCInfo(lcSoundMgr) << "the take's file" << fCapture.path()
                       << "no longer bears its name (removed, renamed, or another file put there); its audio "
                          "is taken from the file the take holds open";
    QString error;
    const IFileInfoPtr copy = copyOfHeld(fCapture, stemOf(working->Name()), QStringLiteral(".wav"), error);
    if (!copy) {
        qCWarning(lcSoundMgr) << "the take's audio cannot be copied from its open file:" << error;
        return false;
    }
    // The copy is the take's own file now, made by it: held instead.
    fCapture = HeldCapture();
    fCapture.hold(copy->FullName());
    sound->setOriginal(copy);
    note(sound);
    return true;
}

// What a take's end has found out so far, handed from each step to the next.
struct RunningTake::Ending {
    // The name the take is stored under, and its file where it is now.
    QString name;
    IFileInfoPtr file;
    // What is put where the take belongs: the file as it is, or the bytes written anew.
    TakePublication::Source source;
    // The stored file could not be made: the take is stored as the PCM it recorded.
    bool asPcm = false;
    // The recorder's writer never finished the take's WMA: what it wrote was mended.
    bool cutShort = false;
    // The title could not be written into the file in its place: it is written once it has its name.
    bool tagsWait = false;
    // The WMA modes: the file is stored as its bytes read through the file the take holds (file
    // says only where it was).
    bool throughHold = false;
    // Why the take is not where it was to be, in words; the last folder tried whose disk was full.
    QString failure;
    QString fullFolder;
};

TakeOutcome RunningTake::finish(const ISoundTrackPtr& sound, const TakeOutcome::Cause& cause)
{
    // The conversion the take started has ended (the component tells the end of any conversion
    // alike, so the take's own is waited for).
    TakeOutcome::Cause why = cause;
    const bool conversionFailed = std::exchange(fConverting, false) && !conversionEnded();
    why.storeFailed = why.storeFailed || conversionFailed;
    TakeOutcome ending = store(sound, why);
    ending.conversionFailed = conversionFailed;
    return ending;
}

bool RunningTake::conversionEnded()
{
    auto* formats = dynamic_cast<FormatMgr*>(FormatMgr::getInstance().get());
    return !formats || formats->waitForPendingConversion();
}

TakeOutcome RunningTake::store(const ISoundTrackPtr& sound, const TakeOutcome::Cause& cause)
{
    if (!sound || !fDestination)
        return {};
    Ending end;
    end.failure = cause.failure;
    end.name = storedName(sound);
    if (fMode == rmWav || fAppend) {
        takeRecordedAudio(sound, cause, end);
    } else if (!takeCompressedAudio(end)) {
        // Its WMA could not be mended now: the part as it is waits for a start with room to mend it.
        leaveForNextStart(sound, end.file);
        return waitingOutcome(cause, end);
    }
    if (!end.file) {
        const QString why = cause.failed ? cause.failed->what : end.failure;
        const QString twin = twinHoldingTake();
        leaveForNextStart(sound, nullptr);
        TakeOutcome lost;
        lost.words = twin.isEmpty() ? TakeOutcome::lost(why) : TakeOutcome::unreadButKept(why, twin);
        return lost;
    }
    tagInPlace(sound, end);
    const QStringList folders = storeFolders();
    const TakePublication::Result placed = publish(folders, end);
    if (!placed.placed()) {
        end.file = keptAudio(end.file);
        leaveForNextStart(sound, end.file);
        return waitingOutcome(cause, end);
    }
    return storedOutcome(sound, cause, end, placed.file, folders.front());
}

QString RunningTake::storedName(const ISoundTrackPtr& sound) const
{
    // As its store names it (after its title), in the folder it was to be stored in.
    const ISoundStorePtr store = sound->getStore();
    const QString name = store ? store->storedNameFor(sound) : QString();
    return name.isEmpty() ? fDestination->Name() : name;
}

void RunningTake::takeRecordedAudio(const ISoundTrackPtr& sound, const TakeOutcome::Cause& cause, Ending& end)
{
    if (!cause.storeFailed && fConverted && fConverted->Exists() && fConverted->Length() > 0
        && !(isWav(fConverted) && wavFileSeconds(fConverted) <= 0.0)) {
        end.file = fConverted;
        // Beside its name, the conversion's new file is marked as the take's, as the file it
        // replaced was: a start after a kill puts the take in with it, once.
        if (!fRecord && inPlace(fConverted))
            HiddenTakes::markAsMade(fConverted->FullName());
        return;
    }
    // The take's audio is read through the file it holds, which it lets go only once the take is
    // stored or waits for the next start.
    const IFileInfoPtr audio = heldAudio(sound);
    if (!audio || pcmTakeBytes(audio->FullName()) == 0)
        return;
    // The stored file could not be made: the take is stored as the PCM it recorded, as a WAV of
    // its own, with its title.
    end.asPcm = true;
    end.name = stemOf(end.name) + QStringLiteral(".wav");
    end.source.fill
        = [pcmPath = audio->FullName(), title = sound->getTitle()](platform::files::InProgressFile& out,
              QString* why) { return writePcmTake(pcmPath, out.fd(), title, why); };
    if (fRecord)
        end.source.staging = fRecord->folder();
    end.file = sound->getOriginal();
}

bool RunningTake::takeCompressedAudio(Ending& end)
{
    bool whole = true;
    end.file = compressedTake(end.cutShort, whole, end.throughHold, end.failure);
    if (end.throughHold) {
        // Read through the held file, which is let go only once the take is stored or waits for
        // the next start.
        end.source.fill = [this](platform::files::InProgressFile& out, QString* why) {
            return fCapture.copyInto(out.fd(), QFile::decodeName(out.path().c_str()), why);
        };
        if (fRecord)
            end.source.staging = fRecord->folder();
    }
    return !end.file || whole;
}

void RunningTake::tagInPlace(const ISoundTrackPtr& sound, Ending& end)
{
    // The title goes into the file in its place; its store has named it after the title. Where the
    // place has no room for the tag editor's copy (its disk filled), the title goes into the file
    // once it has its name, beside which there is room.
    if (end.asPcm)
        return;
    if (end.throughHold) {
        end.tagsWait = true;
        return;
    }
    sound->setClassification(end.file);
    // Beside its name, the title waits until the take has its name and its hidden files are gone:
    // the tag editor puts a copy of its own in the file's place, which no mark proves the take's,
    // and a start after a kill would find it hidden beside the name.
    end.tagsWait = !fRecord || !writeTags(sound);
    end.file = sound->getClassification();
    end.source.path = end.file->FullName();
}

QStringList RunningTake::storeFolders() const
{
    // The folder it was to be stored in, else the voice-message folder.
    QStringList folders { QFileInfo(fDestination->FullName()).absolutePath() };
    if (const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory();
        voice && !livesInDocument(fDestination)) {
        const QString path = QDir(voice->FullName()).absolutePath();
        if (!folders.contains(path))
            folders << path;
    }
    return folders;
}

TakePublication::Result RunningTake::publish(const QStringList& folders, Ending& end)
{
    const bool sameName = end.name == fDestination->Name();
    TakePublication::Result placed;
    for (const QString& folder : folders) {
        TakePublication::Destination to;
        to.folder = folder;
        to.name = end.name;
        if (sameName && folder == folders.front() && !end.asPcm)
            to.replaces = fReplaces;
        // Outside the voice folders (a photo's comment beside its photo) the file itself proves to
        // a start after a kill that it is this take, in place.
        if (fRecord)
            to.mark = TakePublication::markFor(fRecord->folder());
        else if (!fBeside.isEmpty())
            to.mark = HiddenTakes::storedMark(fBeside.front());
        placed = TakePublication::publish(
            end.source, to, [this](const TakePublication::Published& what) { return notePublished(what); },
            [this](const TakePublication::Published& working) { noteWorkingFile(working); });
        if (placed.placed())
            break;
        qCWarning(lcSoundMgr) << "the take cannot be stored in" << folder << ":" << placed.why;
        if (end.failure.isEmpty())
            end.failure = placed.why;
        if (placed.error == ENOSPC || placed.error == EDQUOT)
            end.fullFolder = folder;
    }
    return placed;
}

bool RunningTake::notePublished(const TakePublication::Published& what)
{
    // Without a record, the take's hidden files say where it is stored (where the disk keeps no
    // marks they cannot, and a start tells where they are rather than putting them in).
    if (!fRecord) {
        if (!fBeside.isEmpty() && !HiddenTakes::writeDownStored(fBeside.front(), what.path))
            qCWarning(lcSoundMgr) << "the take is stored without its hidden files saying so";
        return true;
    }
    TakeNote n = fRecord->note();
    n.published = what.path;
    n.publishedIdentity = what.identity;
    n.publishedSize = what.size;
    n.publishedDigest = what.digest;
    // A note that cannot be written (a full journal) does not hold the take back: at worst a start
    // after a kill in the next moment puts it in a second time.
    if (!fRecord->update(n))
        qCWarning(lcSoundMgr) << "the take is stored without its note saying so";
    return true;
}

void RunningTake::noteWorkingFile(const TakePublication::Published& working)
{
    if (!fRecord) {
        // Without a record the take's lock beside its hidden files says which copy is the take's.
        if (!fBeside.isEmpty()
            && !HiddenTakes::writeDownWorkingFile(fBeside.front(), working.path, working.identity))
            qCWarning(lcSoundMgr) << "the take's hidden files do not name its working file" << working.path;
        return;
    }
    TakeNote n = fRecord->note();
    n.working = working.path;
    n.workingIdentity = working.identity;
    if (!fRecord->update(n))
        qCWarning(lcSoundMgr) << "the note does not name the take's working file" << working.path;
}

TakeOutcome RunningTake::waitingOutcome(const TakeOutcome::Cause& cause, const Ending& end) const
{
    TakeOutcome ending;
    ending.file = FileInfo::create(pathOf(end.file));
    const QString where = ending.file->FullName();
    if (cause.fullDisk)
        ending.words = TakeOutcome::fullDisk(*cause.fullDisk, where, false, end.fullFolder);
    else if (cause.failed)
        ending.words = TakeOutcome::failed(*cause.failed, where, false, end.fullFolder);
    else if (!end.fullFolder.isEmpty())
        ending.words = TakeOutcome::folderFull(end.fullFolder, where);
    else
        ending.words = TakeOutcome::keptForNextStart(end.failure, where);
    return ending;
}

TakeOutcome RunningTake::storedOutcome(const ISoundTrackPtr& sound, const TakeOutcome::Cause& cause,
    const Ending& end, const QString& stored, const QString& meantFolder)
{
    TakeOutcome ending;
    ending.file = FileInfo::create(stored);
    ending.placed = true;
    sound->setClassification(ending.file);
    // A take beside its name is whole under it: its hidden files go before its title is written.
    if (!fRecord)
        removeOwnFiles();
    if (end.tagsWait && writeTags(sound))
        notePublishedAgain(stored);
    // A continued take, or one the user agreed should replace the sound, named otherwise after its
    // title: the file it replaces goes, as a title's rename would take it.
    if (end.name != fDestination->Name() && fReplaces && FileStamp::of(fDestination->FullName()) == *fReplaces
        && !fDestination->equals(ending.file))
        fDestination->deleteFile();
    qCInfo(lcSoundMgr) << "the take is stored in" << stored;
    if (cause.fullDisk)
        ending.words = TakeOutcome::fullDisk(*cause.fullDisk, stored, true);
    else if (cause.failed)
        ending.words = TakeOutcome::failed(*cause.failed, stored, true);
    else if (end.asPcm)
        ending.words = TakeOutcome::keptAsPcm(end.failure, stored);
    else if (end.cutShort)
        ending.words = TakeOutcome::cutShort(end.failure, stored);
    else if (QFileInfo(stored).absolutePath() != meantFolder)
        ending.words = TakeOutcome::storedElsewhere(end.failure, stored);
    return ending;
}

void RunningTake::leaveForNextStart(const ISoundTrackPtr& sound, const IFileInfoPtr& file)
{
    fCapture.release();
    // A continued sound that was not replaced keeps the working WAV it had.
    giveBackWorkingWav(sound);
    if (!fRecord) {
        // Without a record the take's hidden files stay beside its name, where the words say, for
        // the next start to put in.
        fBeside.clear();
        fBesideLocks.letGo();
        return;
    }
    TakeNote n = fRecord->note();
    // The title typed while the note could not be written is the recovered take's title.
    if (sound)
        n.title = sound->getTitle();
    n.state = TakeNote::State::NotStored;
    n.kept = file && fRecord->holds(file) ? file->Name() : QString();
    n.keptIdentity = file ? fileIdentityOf(file->FullName()) : FileIdentity {};
    // The file the take was to become stays written down, with its size and digest: a name its disk
    // left half filled (a stick pulled out, or failing, while the name was filled) is finished from
    // the record by the next start, or goes on that proof, and the take is never put in beside it.
    // The next start finds the take among the record's files also when its note stays as it was.
    if (!fRecord->update(n))
        qCWarning(lcSoundMgr) << "the note of the take stays as it was; its files are kept all the same";
    qCInfo(lcSoundMgr) << "the take stays in" << fRecord->folder() << "for the next start";
    fRecord.reset();
}

void RunningTake::removeOwnFiles()
{
    // Those still there, with the recorder's twin of a working WAV (also of one the take left
    // when its name went): the file the take was stored as has its name now.
    for (const QString& own : std::as_const(fBeside)) {
        if (const IFileInfoPtr twin = getTranscriptionWavFile(FileInfo::create(own));
            twin && posix_files::isFile(twin->FullName()))
            platform::files::calls::unlink(posix_files::nativePath(twin->FullName()).constData());
        if (posix_files::isFile(own))
            platform::files::calls::unlink(posix_files::nativePath(own).constData());
    }
    fBeside.clear();
    fBesideLocks.letGo();
}

QString RunningTake::twinHoldingTake() const
{
    QStringList wavs = fBeside;
    if (fRecord)
        for (const QString& name : fRecord->soundFiles())
            wavs << fRecord->folder() + u'/' + name;
    QString best;
    std::uint64_t most = 0;
    for (const QString& wav : std::as_const(wavs)) {
        const IFileInfoPtr twin = getTranscriptionWavFile(FileInfo::create(wav));
        const std::uint64_t bytes
            = twin && posix_files::isFile(twin->FullName()) ? pcmTakeBytes(twin->FullName()) : 0;
        if (bytes > most) {
            best = twin->FullName();
            most = bytes;
        }
    }
    return best;
}

QString RunningTake::diskFolder() const
{
    return fRecord ? TakeJournal::takesFolder() : fBesideFolder;
}

bool RunningTake::diskIsFull() const
{
    const QString folder = diskFolder();
    if (folder.isEmpty())
        return false;
    const std::optional<unsigned long long> room = roomAt(folder);
    return room && *room < kRoomForMoreAudio;
}

QString RunningTake::placeFolder() const
{
    return fRecord ? fRecord->folder() : fBesideFolder;
}

void RunningTake::note(const ISoundTrackPtr& sound)
{
    if (!fRecord || !sound)
        return;
    TakeNote n = fRecord->note();
    n.stored = pathOf(sound->getClassification());
    const QString capture = fCapture.isHeld() ? fCapture.path() : pathOf(sound->getOriginal());
    n.capture = !capture.isEmpty() && fRecord->holds(FileInfo::create(capture))
        ? QFileInfo(capture).fileName()
        : QString();
    n.captureIdentity = n.capture.isEmpty() ? FileIdentity {}
        : fCapture.isHeld()                 ? fCapture.identity()
                                            : fileIdentityOf(capture);
    n.title = sound->getTitle();
    update(n);
}

void RunningTake::notePublishedAgain(const QString& path)
{
    if (!fRecord)
        return;
    TakeNote n = fRecord->note();
    if (n.published != path)
        return;
    n.publishedIdentity = fileIdentityOf(path);
    n.publishedSize = QFileInfo(path).size();
    if (!n.publishedDigest.isEmpty())
        n.publishedDigest = TakePublication::contentDigest(path);
    // A note that cannot be written (the journal is full) leaves the take where it is: at worst a
    // start after a kill in the next moment puts it in a second time.
    update(n);
}

bool RunningTake::update(const TakeNote& n)
{
    if (fRecord->update(n)) {
        fNoteBehind = false;
        return true;
    }
    // Told once until the note can be written again.
    if (!fNoteBehind)
        qCWarning(lcSoundMgr) << "the note of the take in" << fRecord->folder()
                              << "stays as it was until it can be written";
    fNoteBehind = true;
    fRoomWhenBehind = roomAt(fRecord->folder());
    return false;
}

} // namespace tellora
