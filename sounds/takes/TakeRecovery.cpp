#include "sounds/takes/TakeRecovery.h"

#include "common/AppProps.h"
#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "platform/files/ByteCopy.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/PcmReader.h"
#include "platform/wmf/WmaPacketCopier.h"
#include "sounds/takes/PcmTakeCopy.h"
#include "sounds/takes/SameSound.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeLeftovers.h"
#include "sounds/takes/TakePublication.h"
#include "sounds/takes/TakeRecord.h"
#include "sounds/takes/WmaTakeMend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

std::atomic<TakeRecovery::StepObserver> gStepObserver { nullptr };

void reached(TakeRecovery::Step step)
{
    if (const TakeRecovery::StepObserver observer = gStepObserver.load())
        observer(step);
}

// A name never holds more of a title than this.
constexpr qsizetype kMaxStemLength = 80;
constexpr int kMaxNameAttempts = 1000;

using Outcome = TakeRecovery::Outcome;

Outcome left(const QString& why)
{
    return { Outcome::Kind::Left, QString(), why };
}

// What a failure of this error leaves the take waiting for. A read-only disk or folder is mended
// by the user making it writable, and the first start after that puts the take in. Errors of a
// file system that refuses links or the way a name is given are mended by no start: the take
// stays in its record, but nobody is told it waits for the next start.
Outcome::Awaits awaitsFor(int error)
{
    switch (error) {
    case EROFS:
    case EACCES:
        return Outcome::Awaits::WritableFolder;
    case EPERM:
    case EINVAL:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case EXDEV:
    case EMLINK:
    case ENAMETOOLONG:
    case ENOSYS:
        return Outcome::Awaits::Nothing;
    default:
        return Outcome::Awaits::NextStart;
    }
}

Outcome leftFor(const QString& where, int error)
{
    Outcome outcome = left(where + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    outcome.awaits = awaitsFor(error);
    return outcome;
}

// Whether a folder, by its canonical path, is one of roots (canonical too) or lies inside one.
bool isInside(const QString& canonical, const QStringList& roots)
{
    return std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
        return !root.isEmpty() && (canonical == root || canonical.startsWith(root + u'/'));
    });
}

// A title or a name made fit to name a file: no folders, no control or format characters, no
// leading dot or space (a hidden file), no trailing one.
QString fileStem(QString text)
{
    for (QChar& c : text)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format || c.isNull())
            c = u' ';
    text = text.simplified();
    const auto odd = [](QChar c) { return c == u'.' || c.isSpace(); };
    while (!text.isEmpty() && odd(text.front()))
        text.remove(0, 1);
    text = text.left(kMaxStemLength);
    while (!text.isEmpty() && odd(text.back()))
        text.chop(1);
    return text;
}

enum class SourceKind { Pcm, WmaPart, Finished, Unknown };

struct Source {
    SourceKind kind;
    QString name;
    QString path;
    qint64 size = 0;
    // What its bytes are: ".wav", ".wma", ".mp3", or nothing for bytes that are no sound.
    QString extension;
    // How long its PCM plays; 0 for any other kind.
    double seconds = 0.0;
};

bool isTranscriptionCompanion(const QString& name)
{
    return name.endsWith(QLatin1String(".trans.wav"), Qt::CaseInsensitive);
}

// The extension of the sound a file's bytes are, by their first bytes: a RIFF WAVE, an ASF file
// (WMA) or MPEG audio; nothing for any other bytes, which are never put among the user's sounds.
QString soundExtensionOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(16);
    static const QByteArray asf = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return QStringLiteral(".wav");
    if (head == asf)
        return QStringLiteral(".wma");
    if (head.startsWith("ID3")
        || (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF
            && (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0))
        return QStringLiteral(".mp3");
    return {};
}

// What the decoders make of a file: sound, a sound file without any (a take whose writer was
// killed before its first packet reached the disk), or nothing they can read.
enum class Reading { Sound, NoSound, Unreadable };

Reading readingOf(const QString& path)
{
    try {
        platform::wmf::PcmReader reader(QFile::encodeName(path).toStdString());
        std::int16_t samples[4096];
        return reader.readSamples(samples, 4096) > 0 ? Reading::Sound : Reading::NoSound;
    } catch (const std::exception&) {
        return Reading::Unreadable;
    }
}

// The record's files that may hold the take, most trusted first: the kept copy and the capture
// its note names, then PCM, then finished files, then the parts a WMA writer left, then anything
// (a copy cut short among them: the file it copied is still there). The capture counts first only
// while it is provably the file the note named (its identity with its birth time); otherwise the
// PCM that plays longest is the take: an older copy a sync tool put under the capture's name
// holds less than the capture's unprocessed companion, which the recorder wrote all along.
std::vector<Source> sourcesOf(const TakeRecord& record)
{
    const TakeNote& note = record.note();
    std::vector<Source> sources;
    // A record whose folder cannot be read is no record without sound: its take stays in it.
    int unread = 0;
    const QStringList names = record.soundFiles(&unread);
    if (unread != 0)
        throw std::system_error(unread, std::generic_category(), record.folder().toStdString());
    for (const QString& name : names) {
        Source s { SourceKind::Unknown, name, record.pathOf(name), QFileInfo(record.pathOf(name)).size(),
            soundExtensionOf(record.pathOf(name)) };
        const bool copyCutShort = name.startsWith(u'.') && name.contains(QLatin1String(".copy-"));
        if (copyCutShort)
            s.kind = SourceKind::Unknown;
        else if (pcmTakeBytes(s.path) > 0) {
            s.kind = SourceKind::Pcm;
            s.seconds = pcmTakeSeconds(s.path);
        } else if (name.startsWith(u'.')
            && platform::files::workingFileTarget(QFile::encodeName(name).toStdString()))
            s.kind = SourceKind::WmaPart;
        else if (!name.startsWith(u'.'))
            s.kind = SourceKind::Finished;
        sources.push_back(std::move(s));
    }
    // The files the note names count first only while they are still the files it named.
    const auto named = [](const Source& s, const QString& name, const FileIdentity& identity) {
        return !name.isEmpty() && s.name == name
            && (!identity.isKnown() || identity.sameFileAs(fileIdentityOf(s.path)) || identity.birth == 0);
    };
    const auto provenCapture = [&](const Source& s) {
        return !note.capture.isEmpty() && s.name == note.capture && note.captureIdentity.birth != 0
            && note.captureIdentity.sameFileAs(fileIdentityOf(s.path));
    };
    const auto rank = [&](const Source& s) {
        if (named(s, note.kept, note.keptIdentity))
            return 0;
        if (provenCapture(s))
            return 1;
        switch (s.kind) {
        case SourceKind::Pcm:
            return 2;
        case SourceKind::Finished:
            return 4;
        case SourceKind::WmaPart:
            return 5;
        case SourceKind::Unknown:
            return 6;
        }
        return 6;
    };
    // Among PCM of one length the capture the note names, then any but a companion.
    const auto pcmOrder = [&](const Source& s) {
        return named(s, note.capture, note.captureIdentity) ? 0 : isTranscriptionCompanion(s.name) ? 2 : 1;
    };
    std::stable_sort(sources.begin(), sources.end(), [&](const Source& a, const Source& b) {
        const int ra = rank(a);
        const int rb = rank(b);
        if (ra != rb)
            return ra < rb;
        if (a.kind == SourceKind::Pcm && b.kind == SourceKind::Pcm) {
            if (a.seconds != b.seconds)
                return a.seconds > b.seconds;
            if (pcmOrder(a) != pcmOrder(b))
                return pcmOrder(a) < pcmOrder(b);
        }
        return a.size > b.size;
    });
    return sources;
}

// The folder of file (canonical) when it lies in a voice folder of the suite (or in one of
// extra): the only places a note's reservation or published file is looked for.
QString voiceFolderOf(const QString& file, const TakePlaces& places, const QStringList& extra = {})
{
    if (file.isEmpty())
        return {};
    const QString canonical = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    return !canonical.isEmpty() && (isInside(canonical, places.voiceFolders) || isInside(canonical, extra))
        ? canonical
        : QString();
}

QString destinationFolder(const TakeNote& note, const TakePlaces& places)
{
    const QString folder = voiceFolderOf(note.stored, places);
    return folder.isEmpty() ? places.defaultFolder : folder;
}

QString stemFor(const TakeNote& note, const Source& source)
{
    QString stem = fileStem(note.title);
    if (stem.isEmpty() && !note.stored.isEmpty()) {
        stem = QFileInfo(note.stored).completeBaseName();
        if (stem.endsWith(QLatin1String(".zav"), Qt::CaseInsensitive))
            stem.chop(4);
        stem = fileStem(stem);
    }
    if (stem.isEmpty()) {
        QString name = source.name;
        if (const auto target = platform::files::workingFileTarget(QFile::encodeName(name).toStdString()))
            name = QFile::decodeName(target->c_str());
        stem = fileStem(QFileInfo(name).completeBaseName());
    }
    return stem.isEmpty() ? translate("message") : stem;
}

bool copyBytes(const QString& source, int fd, QString* error)
{
    const int in = platform::files::calls::open(posix_files::nativePath(source).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const bool copied = in >= 0 && platform::files::copyAllBytes(in, fd);
    const int failure = errno;
    if (in >= 0)
        ::close(in);
    if (!copied)
        *error = source + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure));
    return copied;
}

// The finished WMA at source, its packets copied as they are, into out with title as its title;
// where its packets cannot be copied so (a file the copier does not take), its bytes as they are.
bool copyWmaWithTitle(
    const QString& source, platform::files::InProgressFile& out, const QString& title, QString* error)
{
    try {
        platform::wmf::WmaPacketCopier::copy(
            QFile::encodeName(source).toStdString(), out.path(), {}, title.toStdString());
        return true;
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "the take's title cannot be written into its copy:" << ex.what();
    }
    if (platform::files::calls::ftruncate(out.fd(), 0) != 0 || ::lseek(out.fd(), 0, SEEK_SET) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return copyBytes(source, out.fd(), error);
}

// The take written by write into a working file in folder, written down in the note and given
// the first free name of "<stem> <label><extension>", "<stem> <label> 2<extension>", ...
Outcome publish(TakeRecord& record, const QString& folder, const QString& stem, const QString& label,
    const QString& extension, Outcome::Kind kind,
    const std::function<bool(platform::files::InProgressFile&, QString*)>& write)
{
    const QString base = stem + u' ' + label;
    TakePublication::Source source;
    source.fill = [&](platform::files::InProgressFile& out, QString* error) {
        if (!write(out, error))
            return false;
        reached(TakeRecovery::Step::SoundWritten);
        return true;
    };
    source.staging = record.folder();
    TakePublication::Destination to { folder, base + extension, std::nullopt, [&](qint64 n) {
                                         return n == 0 ? base + extension
                                                       : base + u' ' + QString::number(n + 1) + extension;
                                     } };
    const TakePublication::Result placed = TakePublication::publish(
        source, to,
        [&record](const TakePublication::Published& what) {
            TakeNote note = record.note();
            note.published = what.path;
            note.publishedIdentity = what.identity;
            note.publishedSize = what.size;
            note.publishedDigest = what.digest;
            if (!record.update(note))
                return false;
            reached(TakeRecovery::Step::NoteUpdated);
            return true;
        },
        [&record](const TakePublication::Published& working) {
            TakeNote note = record.note();
            note.working = working.path;
            note.workingIdentity = working.identity;
            if (!record.update(note))
                qCWarning(lcSoundMgr) << "the note does not name the working file" << working.path;
        });
    if (!placed.placed())
        return placed.error != 0 ? leftFor(folder, placed.error)
                                 : left(folder + QStringLiteral(": ") + placed.why);
    reached(TakeRecovery::Step::Published);
    return { kind, placed.file, QString() };
}

// The empty file an earlier build's take made as its reservation, when it lies in a voice folder,
// is still empty, carries the suite's own reservation mark, and is still that very file where the
// file system keeps a birth time (where it keeps none, device and inode prove nothing, and the mark
// alone says the suite made it): nothing else outside the record is ever removed.
// The record's lock, which this start holds, proves the take's program gone: for the very file
// the note names that proof stands, whatever process now bears the id the mark names. Where no
// birth time proves the file that one, the mark's own word on its process is all there is.
void removeReservation(const TakeNote& note, const TakePlaces& places)
{
    const QString folder = voiceFolderOf(note.stored, places, { places.workingFolder });
    if (!note.reservation.isKnown() || folder.isEmpty())
        return;
    const QString path = folder + u'/' + QFileInfo(note.stored).fileName();
    const FileIdentity onDisk = fileIdentityOf(path);
    const bool theNotesOwn = note.reservation.sameFileAs(onDisk);
    if (!(theNotesOwn ? TakeLeftovers::isReservation(path) : TakeLeftovers::isAbandonedReservation(path)))
        return;
    if (onDisk.birth != 0 && !theNotesOwn)
        return;
    platform::files::calls::unlink(posix_files::nativePath(path).constData());
    reached(TakeRecovery::Step::ReservationRemoved);
}

// The hidden working file a program or a recovery was writing the take into beside its name when
// it was killed: removed on the note's word, where it lies in a voice folder, bears a working name
// and is the file the note names. The note names it before it is made, under a random name nobody
// else chose, and where neither a mark nor a birth time can say whose it is, the note alone does;
// where the note also holds the file's identity (its device and inode, and its birth where one
// was kept), the file must still be that one.
void removeWorking(const TakeNote& note, const TakePlaces& places)
{
    const QString folder = voiceFolderOf(note.working, places);
    const QString name = QFileInfo(note.working).fileName();
    if (folder.isEmpty() || !platform::files::workingFileTarget(QFile::encodeName(name).toStdString()))
        return;
    const QString path = folder + u'/' + name;
    const FileIdentity onDisk = fileIdentityOf(path);
    const bool same = !note.workingIdentity.isKnown()
        || (note.workingIdentity.birth != 0
                ? note.workingIdentity.sameFileAs(onDisk)
                : onDisk.device == note.workingIdentity.device && onDisk.inode == note.workingIdentity.inode);
    if (!same || !posix_files::isFile(path)
        || !platform::files::isAbandoned(QFile::encodeName(path).toStdString()))
        return;
    qCInfo(lcSoundMgr) << "a working file of a take cut short goes:" << path;
    platform::files::calls::unlink(posix_files::nativePath(path).constData());
}

// Where a file system keeps no links, a take's name is made empty and exclusively and then filled
// from the file that was to be named: the working file beside it, or a file of the record (the
// take's file, or the file a take written anew was first written whole into there); a kill in
// between, or a disk that failed while it took the bytes (a stick pulled out), leaves under the
// name the first bytes of the take. The name is finished from that file when it is still whole
// (the size and digest written down for the take) and the named file holds nothing but its first
// bytes: the take is then in place, and nothing of anybody else's is touched (a file that is no
// such prefix stays). A prefix that cannot be filled goes, on that proof, and the take is put in
// anew; one that can neither be filled nor removed, or not even read, stays, and so does the take
// in its record, the user told where both are: a take never lies beside a cut copy of itself.
struct NamedPrefix {
    // The name, finished; empty when there was none to finish.
    QString finished;
    // Why the take stays in its record beside a cut copy of it.
    std::optional<Outcome> stays;
};

NamedPrefix finishNamed(const TakeRecord& record, const TakePlaces& places)
{
    const TakeNote& note = record.note();
    const QString folder = voiceFolderOf(note.published, places);
    if (folder.isEmpty() || note.publishedSize <= 0)
        return {};
    const QString named = folder + u'/' + QFileInfo(note.published).fileName();
    const auto isWhole = [&](const QString& path) {
        return TakePublication::Published { path, note.publishedIdentity, note.publishedSize,
            note.publishedDigest }
            .isInPlace();
    };
    QString whole;
    if (voiceFolderOf(note.working, places) == folder) {
        const QString working = folder + u'/' + QFileInfo(note.working).fileName();
        if (isWhole(working) && platform::files::isAbandoned(QFile::encodeName(working).toStdString()))
            whole = working;
    }
    // The record is held by this start: its files are nobody else's to write.
    for (const QString& name : record.soundFiles())
        if (whole.isEmpty() && isWhole(record.pathOf(name)))
            whole = record.pathOf(name);
    if (whole.isEmpty())
        return {};
    QString why;
    switch (TakePublication::finishPrefix(whole, named, &why)) {
    case TakePublication::Prefix::Finished:
        qCInfo(lcSoundMgr) << "a take's name left half filled is filled:" << named;
        return { named, std::nullopt };
    case TakePublication::Prefix::NotAPrefix:
        return {};
    case TakePublication::Prefix::Unfilled:
        qCWarning(lcSoundMgr) << "a take's name left half filled cannot be filled:" << named << why;
        if (platform::files::calls::unlink(posix_files::nativePath(named).constData()) == 0) {
            posix_files::syncFolderOf(named);
            qCInfo(lcSoundMgr) << "the first part of the take under" << named
                               << "goes; the take is put in anew";
            return {};
        }
        why = QString::fromLocal8Bit(std::strerror(errno));
        break;
    case TakePublication::Prefix::Unread:
        break;
    }
    Outcome outcome = left(translate("%1 holds the first part of a recording and can be neither finished nor "
                                     "removed (%2); the whole recording is kept in %3")
                               .arg(named, why, record.folder()));
    outcome.awaits = Outcome::Awaits::NextStart;
    return { QString(), outcome };
}

// Whether the regular file at path holds the sound of one of the record's own files: the take,
// whose tags were written into it once it had its name (a copy with the new tags renamed over it,
// or the tags changed in it) before the note could say which file it is now. It is no other file:
// nothing of the record's sound would be lost without the record.
bool holdsTheRecordsSound(const QString& path, const TakeRecord& record)
{
    struct stat st { };
    if (::lstat(posix_files::nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || st.st_size == 0 || soundExtensionOf(path).isEmpty())
        return false;
    for (const Source& source : sourcesOf(record))
        if ((source.kind == SourceKind::Pcm || !source.extension.isEmpty())
            && holdTheSameSound(source.path, path)) {
            qCInfo(lcSoundMgr) << "the take is in place with its tags written again:" << path;
            return true;
        }
    return false;
}

// The working copy a rewrite of the named take's tags was making beside its name when its program
// ended: abandoned (nobody holds it any more), it goes. Found beside the name the note gives, in a
// voice folder; only a file whose mark says it is a disposable working copy, never the part of a
// take being recorded. Where the folder keeps no marks (a FAT stick) a file of such a name may be
// another program's (rsync's transfer, a user's ".message.wav.backup") and stays.
void removeTagRewriteLeftovers(const TakeNote& note, const TakePlaces& places)
{
    const QString folder = voiceFolderOf(note.published, places);
    if (folder.isEmpty())
        return;
    const QString named = folder + u'/' + QFileInfo(note.published).fileName();
    for (const std::filesystem::path& file :
        platform::files::abandonedBeside(QFile::encodeName(named).toStdString())) {
        const auto kind = platform::files::workingMark(file);
        if (!kind || *kind == platform::files::InProgressFile::Kind::Take)
            continue;
        qCInfo(lcSoundMgr) << "a working copy of a take's file left beside it goes:" << file.c_str();
        platform::files::calls::unlink(file.c_str());
    }
}

// The take's file put into the suite's private working folder: an office add-in's take, which
// lives only in the document (the mail, the sheet) it went into, and a program killed before its
// record took a copy of it never saved that document with it. Where it is still the very file the
// note names, it is the take, whole: nothing else (a file the folder holds now under that name, a
// path out of the working folder) is ever read.
std::optional<Source> takeInWorkingFolder(const TakeNote& note, const TakePlaces& places)
{
    if (note.published.isEmpty() || places.workingFolder.isEmpty())
        return std::nullopt;
    const QString folder = QFileInfo(QFileInfo(note.published).absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || !isInside(folder, { places.workingFolder }))
        return std::nullopt;
    const QString name = QFileInfo(note.published).fileName();
    const QString path = folder + u'/' + name;
    if (!TakePublication::Published { path, note.publishedIdentity, note.publishedSize, note.publishedDigest }
             .isInPlace())
        return std::nullopt;
    return Source { SourceKind::Finished, name, path, QFileInfo(path).size(), soundExtensionOf(path) };
}

bool isInWorkingFolder(const QString& file, const TakePlaces& places)
{
    const QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && isInside(folder, { places.workingFolder });
}

// Whether the take is where a recovery or its program put it: the file the note names, still that
// file, or that file with its tags written again. In a voice folder the note's word on which file it is
// counts; anywhere else (a photo's comment beside its photo) the file must say itself that it is this
// record's take: by its mark, or where its file system kept none, by the bytes the note's digest names. A
// take of a document that may not have been saved is never in place: its record's copy, or before it has
// one the file in the working folder, is all there is of it.
bool isInPlace(const TakeRecord& record, const TakePlaces& places)
{
    const TakeNote& note = record.note();
    if (note.published.isEmpty() || !note.publishedIdentity.isKnown()
        || note.state == TakeNote::State::InUnsavedDocument || isInWorkingFolder(note.published, places))
        return false;
    const QString name = QFileInfo(note.published).fileName();
    const auto isThere = [&](const QString& folder) {
        return !folder.isEmpty()
            && (TakePublication::Published {
                    folder + u'/' + name, note.publishedIdentity, note.publishedSize, note.publishedDigest }
                    .isInPlace()
                || holdsTheRecordsSound(folder + u'/' + name, record));
    };
    // Where the note says; else, the folder renamed since (the user gave the voice folder another
    // name), the very file under its name in a voice folder of the suite.
    if (isThere(voiceFolderOf(note.published, places)))
        return true;
    if (std::any_of(places.voiceFolders.begin(), places.voiceFolders.end(), isThere))
        return true;
    const QString folder = QFileInfo(QFileInfo(note.published).absolutePath()).canonicalFilePath();
    if (!isThere(folder))
        return false;
    const QString path = folder + u'/' + name;
    if (const std::optional<QString> mark = TakePublication::markOn(path))
        return *mark == TakePublication::markFor(record.folder());
    // Unmarked: its file system kept no mark when the take put it there, and the note holds the
    // digest of its bytes instead; or a copy of it with its tags written again took its name.
    return (note.publishedSize > 0 && !note.publishedDigest.isEmpty()
               && QFileInfo(path).size() == note.publishedSize
               && TakePublication::contentDigest(path) == note.publishedDigest)
        || holdsTheRecordsSound(path, record);
}

Outcome recoverSource(TakeRecord& record, const Source& source, const QString& folder)
{
    const TakeNote& note = record.note();
    const QString stem = stemFor(note, source);
    const QString recovered = translate("(recovered)");
    const QString title = note.title;
    switch (source.kind) {
    case SourceKind::Pcm:
        return publish(record, folder, stem, recovered, QStringLiteral(".wav"), Outcome::Kind::Recovered,
            [&](platform::files::InProgressFile& out, QString* error) {
                return writePcmTake(source.path, out.fd(), title, error);
            });
    case SourceKind::WmaPart:
        return publish(record, folder, stem, recovered, QStringLiteral(".wma"), Outcome::Kind::Recovered,
            [&](platform::files::InProgressFile& out, QString* error) {
                return writeWmaTake(source.path, QFile::decodeName(out.path().c_str()), title, error);
            });
    case SourceKind::Finished:
        // A finished WMA whose title the user typed while its file could take no tags (its disk
        // was full): its packets as they are, with the title.
        if (source.extension == QLatin1String(".wma") && !title.isEmpty())
            return publish(record, folder, stem, recovered, source.extension, Outcome::Kind::Recovered,
                [&](platform::files::InProgressFile& out, QString* error) {
                    return copyWmaWithTitle(source.path, out, title, error);
                });
        [[fallthrough]];
    case SourceKind::Unknown:
        return publish(record, folder, stem, recovered, source.extension, Outcome::Kind::Recovered,
            [&](platform::files::InProgressFile& out, QString* error) {
                return copyBytes(source.path, out.fd(), error);
            });
    }
    return left(QString());
}

// The first file of a record that reads as sound, in the order sourcesOf gives: the part of the
// take it holds; nothing when it holds none.
std::optional<Source> soundOf(const TakeRecord& record)
{
    for (const Source& source : sourcesOf(record)) {
        if (source.kind == SourceKind::Pcm)
            return source;
        if (!source.extension.isEmpty() && readingOf(source.path) == Reading::Sound)
            return source;
    }
    return std::nullopt;
}

// A take that went on on another disk, put in as one file from the records of its parts (earlier
// ones first, then record's): WAV parts joined into one WAV, WMA parts into one WMA. Nothing
// when they are not of one kind: each record is then put in by itself.
std::optional<Outcome> recoverParts(
    TakeRecord& record, const std::vector<std::unique_ptr<TakeRecord>>& earlier, const TakePlaces& places)
{
    QStringList paths;
    std::optional<Source> last;
    bool allPcm = true;
    bool allWma = true;
    const auto add = [&](const TakeRecord& part) {
        const std::optional<Source> sound = soundOf(part);
        if (!sound)
            return; // a part that took in no sound adds nothing
        paths << sound->path;
        allPcm = allPcm && sound->kind == SourceKind::Pcm;
        allWma = allWma && sound->kind != SourceKind::Pcm && sound->extension == QLatin1String(".wma");
        last = sound;
    };
    for (const auto& part : earlier)
        add(*part);
    add(record);
    if (!last || !(allPcm || allWma))
        return std::nullopt;
    const TakeNote& note = record.note();
    const QString folder = destinationFolder(note, places);
    if (folder.isEmpty())
        return left(translate("no voice-message folder"));
    const QString title = note.title;
    Outcome outcome = allPcm
        ? publish(record, folder, stemFor(note, *last), translate("(recovered)"), QStringLiteral(".wav"),
            Outcome::Kind::Recovered,
            [&](platform::files::InProgressFile& out, QString* error) {
                return writePcmTakes(paths, out.fd(), title, error);
            })
        : publish(record, folder, stemFor(note, *last), translate("(recovered)"), QStringLiteral(".wma"),
            Outcome::Kind::Recovered, [&](platform::files::InProgressFile& out, QString* error) {
                return writeWmaTakes(paths, QFile::decodeName(out.path().c_str()), title, error);
            });
    if (outcome.kind == Outcome::Kind::Left)
        return outcome;
    // The take is in place, and the note of its last record says so: the earlier parts go first.
    for (const auto& part : earlier)
        part->finish();
    removeReservation(record.note(), places);
    record.finish();
    return outcome;
}

} // namespace

TakePlaces TakePlaces::current()
{
    TakePlaces places;
    places.ownJournal = TakeJournal::takesFolder();
    const auto add = [&](const QString& folder) {
        const QString canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && !places.voiceFolders.contains(canonical))
            places.voiceFolders << canonical;
        return canonical;
    };
    try {
        if (const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory())
            places.defaultFolder = add(voice->FullName());
        add(AppProps::getDiaryDirectory());
        places.workingFolder
            = QFileInfo(SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName()).canonicalFilePath();
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "the voice folders cannot be read:" << ex.what();
    }
    return places;
}

void TakeRecovery::setStepObserver(StepObserver observer)
{
    gStepObserver.store(observer);
}

TakeRecovery::Outcome TakeRecovery::recover(
    TakeRecord& record, const TakePlaces& places, const std::vector<std::unique_ptr<TakeRecord>>& earlier)
{
    try {
        // Its take is in place (or there was none) and its removal was cut: whatever of it is left,
        // its note perhaps gone before its sound, only goes.
        if (record.isBeingRemoved()) {
            record.finish();
            return {};
        }
        if (record.noteError() != 0) {
            Outcome outcome = left(record.folder() + QStringLiteral(": ")
                + QString::fromLocal8Bit(std::strerror(record.noteError())));
            outcome.awaits = Outcome::Awaits::NextStart;
            return outcome;
        }
        const NamedPrefix prefix = finishNamed(record, places);
        if (prefix.stays)
            return *prefix.stays;
        removeWorking(record.note(), places);
        removeTagRewriteLeftovers(record.note(), places);
        const TakeNote& note = record.note();
        if (isInPlace(record, places)) {
            // Put in place before its program (or an earlier recovery) ended: only the rest goes,
            // with the records of the parts it was joined from.
            removeReservation(note, places);
            for (const auto& part : earlier)
                part->finish();
            record.finish();
            // A name finished here was shown as the cut file it was: the window shows it anew.
            if (!prefix.finished.isEmpty())
                return { Outcome::Kind::Finished, prefix.finished, QString() };
            return {};
        }
        if (!earlier.empty()) {
            if (std::optional<Outcome> joined = recoverParts(record, earlier, places))
                return *joined;
        }
        std::vector<Source> sources = sourcesOf(record);
        // Taken out of the record into the working folder, it is whole there, and the record may
        // hold no more than a copy of it cut short.
        if (std::optional<Source> working = takeInWorkingFolder(note, places))
            sources.insert(sources.begin(), std::move(*working));
        if (sources.empty()) {
            // Nothing was recorded.
            removeReservation(note, places);
            record.finish();
            return {};
        }
        const QString folder = destinationFolder(note, places);
        if (folder.isEmpty())
            return left(translate("no voice-message folder"));
        // The first source that reads as sound is the take; a take of which nothing reads is put
        // beside as it is.
        const Source* unreadable = nullptr;
        bool noSound = false;
        for (const Source& source : sources) {
            // Bytes that are no sound file never go among the user's sounds (a record planted in a
            // shared voice folder may hold anything).
            if (source.kind != SourceKind::Pcm && source.extension.isEmpty()) {
                noSound = true;
                continue;
            }
            const Reading reading = source.kind == SourceKind::Pcm ? Reading::Sound : readingOf(source.path);
            if (reading == Reading::Unreadable && !unreadable)
                unreadable = &source;
            if (reading != Reading::Sound)
                continue;
            Outcome outcome = recoverSource(record, source, folder);
            if (outcome.kind == Outcome::Kind::Left)
                return outcome;
            removeReservation(record.note(), places);
            record.finish();
            return outcome;
        }
        if (!unreadable && noSound) {
            // Nothing of it is sound: it stays as it is, told to nobody, removed by nobody.
            qCWarning(lcSoundMgr) << "a record holds no sound file; it is left as it is:" << record.folder();
            return {};
        }
        if (!unreadable) {
            // Sound files without any sound: the take ended before anything reached the disk.
            removeReservation(note, places);
            record.finish();
            return {};
        }
        const Source& damaged = *unreadable;
        Outcome outcome
            = publish(record, folder, stemFor(note, damaged), translate("(damaged)"), damaged.extension,
                Outcome::Kind::Damaged, [&](platform::files::InProgressFile& out, QString* error) {
                    return copyBytes(damaged.path, out.fd(), error);
                });
        if (outcome.kind == Outcome::Kind::Left)
            return outcome;
        removeReservation(record.note(), places);
        record.finish();
        return outcome;
    } catch (const std::exception& ex) {
        return left(QString::fromLocal8Bit(ex.what()));
    }
}

} // namespace tellora
