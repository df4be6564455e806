#include "sounds/takes/HiddenTakes.h"

#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "platform/files/ByteCopy.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileMark.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/InProgressFile.h"
#include "sounds/takes/PcmTakeCopy.h"
#include "sounds/takes/TakeLock.h"
#include "sounds/takes/TakePublication.h"
#include "sounds/takes/WmaTakeMend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace HiddenTakes {

namespace {

using platform::files::FileIdentity;
using platform::files::InProgressFile;

// The mark of a file an unprotected take made: "<device> <inode> <birth>", the file itself (a copy
// made with the attributes is another file, and proves nothing). Earlier builds added the boot and
// the process that ran the take, which prove nothing of whether it still runs: only the lock does.
constexpr const char* kHiddenTakeMark = "user.tellora.hidden-take";

// The extension of the lock file each hidden file of a take is made with.
const QString kLockExtension = QStringLiteral(".lock");

// Where a take's recovered file went, on the first of its hidden files (by name), written before
// the recovered file gets its name: a start after a kill in the next moment finds it in place.
constexpr const char* kRecoveredAs = "user.tellora.recovered-as";
// The working file the take's bytes are copied into beside its name, on the take's lock, written
// before the copy's first byte: "<device> <inode> <birth> <path>". Nothing else records it when the
// take runs without a record.
constexpr const char* kWorkingFileAt = "user.tellora.working-file";

// Closes on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// ".<stem>.take-<hex>" and what follows: an optional ".trans" and the extension.
const QRegularExpression& hiddenName()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\.(.+)\.take-[0-9a-f]{1,6})(\.trans)?(\.[A-Za-z0-9]+)$)"));
    return pattern;
}

struct Member {
    QString name;
    QString path;
    bool proven = false; // its mark names the file itself
    bool writerPart = false; // the WMA writer's working file
    bool companion = false; // the recorder's ".trans.wav" twin
    QString extension;
    bool lock = false; // the lock file its program holds while the take runs
};

struct Take {
    QString stem;
    std::vector<Member> members;
};

bool isRegular(const QString& path, qint64* size = nullptr)
{
    struct stat st { };
    if (::lstat(posix_files::nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

// Whether the hidden-take mark on the file names the file itself (birth time included).
bool markedAsMade(const QString& path)
{
    const QByteArray native = posix_files::nativePath(path);
    const std::optional<std::string> said = platform::files::markOn(native.constData(), kHiddenTakeMark);
    const QList<QByteArray> parts = said ? QByteArray::fromStdString(*said).split(' ') : QList<QByteArray>();
    if (parts.size() < 3)
        return false;
    const FileIdentity named { parts[0].toULongLong(), parts[1].toULongLong(), parts[2].toULongLong() };
    return named.sameFileAs(FileIdentity::of(native.constData()));
}

// Whether the file is the take's, by its own mark: one the take made, or the part its WMA writer
// writes.
bool marked(const QString& path)
{
    return markedAsMade(path)
        || platform::files::workingMark(posix_files::nativePath(path).constData())
        == InProgressFile::Kind::Take;
}

// Whether the take's program still runs: it holds the lock of one of the take's files, or its WMA
// writer holds its part.
bool stillRuns(const std::vector<Member>& members)
{
    return std::any_of(members.begin(), members.end(), [](const Member& m) {
        const QByteArray native = posix_files::nativePath(m.path);
        return m.lock ? TakeLock::isHeld(native.constData())
                      : m.writerPart && m.proven && !platform::files::isAbandoned(native.constData());
    });
}

// The lock file made with the hidden file at path; empty for a name of no hidden file.
QString lockFileOf(const QString& path)
{
    const QFileInfo file(path);
    const QRegularExpressionMatch match = hiddenName().match(file.fileName());
    return match.hasMatch() ? file.path() + u'/' + match.captured(1) + kLockExtension : QString();
}

// The hidden takes of folder, by their ".<stem>.take-<hex>".
std::map<QString, Take> takesIn(const QString& folder)
{
    std::map<QString, Take> takes;
    // The folder's names alone (a voice folder may hold thousands of sounds): only the hidden
    // names of a take's shape are looked at further, in the order of their names.
    QStringList names;
    Fd dir { platform::files::calls::open(
        posix_files::nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    if (dir.fd < 0)
        return takes;
    for (const std::string& entry : platform::files::namesIn(dir.fd))
        if (entry.starts_with('.') && entry.find(".take-") != std::string::npos)
            names << QFile::decodeName(entry.c_str());
    names.sort();
    for (const QString& name : std::as_const(names)) {
        const std::optional<std::string> target
            = platform::files::workingFileTarget(QFile::encodeName(name).toStdString());
        const QString shape = target ? QFile::decodeName(target->c_str()) : name;
        const QRegularExpressionMatch match = hiddenName().match(shape);
        const QString path = folder + u'/' + name;
        if (!match.hasMatch() || !isRegular(path))
            continue;
        Take& take = takes[match.captured(1)];
        take.stem = match.captured(2);
        const bool companion = match.hasCaptured(3) && !target;
        take.members.push_back({ name, path, marked(path), target.has_value(), companion, match.captured(4),
            !target && !companion && match.captured(4) == kLockExtension });
    }
    return takes;
}

// The mark of the file a take hidden as key (".<stem>.take-<hex>") is put in place as, by the
// hidden file it is written down on: the same whether the take's own end or a start put it there.
QString storedMarkOf(const QString& key, const QString& anchor)
{
    const FileIdentity identity = FileIdentity::of(posix_files::nativePath(anchor).constData());
    return QStringLiteral("hidden:%1:%2:%3").arg(key).arg(identity.inode).arg(identity.birth);
}

// Writes down on the hidden file at anchor where the take's file is put in place, synced, before
// it gets that name.
bool writeDownOn(const QString& anchor, const QString& stored)
{
    Fd fd { platform::files::calls::open(posix_files::nativePath(anchor).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    return fd.fd >= 0
        && platform::files::putMark(fd.fd, kRecoveredAs, posix_files::nativePath(stored).toStdString())
        && platform::files::calls::fsync(fd.fd) == 0;
}

// The working file written down on the take's lock at lock, removed where the lock's word proves
// it the take's: a working copy's name in the take's folder that nobody writes any more, and the
// very file written down (device, inode and birth time) or, where its name was written down
// before the file was made, a file made after the take's lock. Any other file is left as it is.
void removeWrittenDownWorkingFile(const QString& lock)
{
    const std::optional<std::string> said
        = platform::files::markOn(posix_files::nativePath(lock).constData(), kWorkingFileAt);
    if (!said)
        return;
    const QStringList parts = QString::fromStdString(*said).split(u' ');
    if (parts.size() < 4)
        return;
    const FileIdentity named { parts[0].toULongLong(), parts[1].toULongLong(), parts[2].toULongLong() };
    const QString path = QStringList(parts.mid(3)).join(u' ');
    const QFileInfo file(path);
    if (file.absolutePath() != QFileInfo(lock).absolutePath()
        || !platform::files::workingFileTarget(QFile::encodeName(file.fileName()).toStdString()))
        return;
    const QByteArray native = posix_files::nativePath(path);
    const FileIdentity there = FileIdentity::of(native.constData());
    const FileIdentity taken = FileIdentity::of(posix_files::nativePath(lock).constData());
    const bool same = named.isKnown() ? there.sameFileAs(named)
                                      : there.isKnown() && there.device == taken.device && there.birth != 0
            && taken.birth != 0 && there.birth >= taken.birth;
    if (!same || !platform::files::isAbandoned(native.constData()))
        return;
    if (platform::files::calls::unlink(native.constData()) == 0)
        qCInfo(lcSoundMgr) << "removed the working copy a take left beside its name:" << path;
}

// A take put in place before: the file its first hidden file names, still carrying the take's
// mark.
bool alreadyIn(const QString& anchor, const QString& mark)
{
    const std::optional<std::string> said
        = platform::files::markOn(posix_files::nativePath(anchor).constData(), kRecoveredAs);
    if (!said)
        return false;
    const std::optional<QString> there = TakePublication::markOn(QString::fromStdString(*said));
    return there && *there == mark;
}

QString recoveredName(const QString& stem, const QString& extension, qint64 n)
{
    const QString base = stem + u' ' + translate("(recovered)");
    return n == 0 ? base + extension : base + u' ' + QString::number(n + 1) + extension;
}

// The take's sound, best first: the working WAV, a WMA (its writer's part or its finished file),
// any other finished file, the recorder's unprocessed twin.
const Member* soundOf(const Take& take)
{
    const Member* best = nullptr;
    int bestRank = 99;
    for (const Member& m : take.members) {
        qint64 size = 0;
        if (!isRegular(m.path, &size) || size == 0)
            continue;
        const bool pcm = pcmTakeBytes(m.path) > 0;
        const int rank = pcm && !m.companion                                                       ? 0
            : m.writerPart || m.extension.compare(QLatin1String(".wma"), Qt::CaseInsensitive) == 0 ? 1
            : m.companion                                                                          ? 3
                                                                                                   : 2;
        if (rank < bestRank) {
            best = &m;
            bestRank = rank;
        }
    }
    return best;
}

// Puts the take in once; false when it stays (its sound cannot be written now).
bool putIn(const QString& folder, const Take& take, const Member& anchor, const QString& mark, QString& file)
{
    const Member* sound = soundOf(take);
    if (!sound)
        return true; // it holds nothing: only its files go
    const bool pcm = pcmTakeBytes(sound->path) > 0;
    const bool wma = !pcm
        && (sound->writerPart || sound->extension.compare(QLatin1String(".wma"), Qt::CaseInsensitive) == 0);
    const QString extension = pcm ? QStringLiteral(".wav") : wma ? QStringLiteral(".wma") : sound->extension;
    TakePublication::Source source;
    source.fill = [&](InProgressFile& out, QString* why) {
        if (pcm)
            return writePcmTake(sound->path, out.fd(), QString(), why);
        if (wma)
            return writeWmaTake(sound->path, QFile::decodeName(out.path().c_str()), QString(), why);
        Fd in { platform::files::calls::open(posix_files::nativePath(sound->path).constData(),
            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
        if (in.fd >= 0 && platform::files::copyAllBytes(in.fd, out.fd()))
            return true;
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    TakePublication::Destination to { folder, recoveredName(take.stem, extension, 0), std::nullopt,
        [&](qint64 n) { return recoveredName(take.stem, extension, n); }, mark };
    const TakePublication::Result placed = TakePublication::publish(source, to,
        [&](const TakePublication::Published& what) { return writeDownOn(anchor.path, what.path); });
    if (!placed.placed()) {
        qCWarning(lcSoundMgr) << "a take hidden in" << folder << "stays there:" << placed.why;
        return false;
    }
    file = placed.file;
    return true;
}

} // namespace

Locks::~Locks()
{
    letGo();
}

void Locks::letGo()
{
    // The lock file goes while it is still held: nobody finds it free and the take's files still
    // its program's in the moment between.
    for (const Held& held : fHeld) {
        platform::files::calls::unlink(posix_files::nativePath(held.path).constData());
        ::close(held.fd);
    }
    fHeld.clear();
}

void Locks::keep(const QString& path, int fd)
{
    fHeld.push_back({ path, fd });
}

bool Locks::holds(const QString& path) const
{
    return std::any_of(fHeld.begin(), fHeld.end(), [&](const Held& held) { return held.path == path; });
}

namespace {

// The hidden-take mark naming the file of that identity.
QByteArray markNaming(const FileIdentity& self)
{
    return QByteArray::number(static_cast<qulonglong>(self.device)) + ' '
        + QByteArray::number(static_cast<qulonglong>(self.inode)) + ' '
        + QByteArray::number(static_cast<qulonglong>(self.birth));
}

// Puts the mark naming the file open as fd on it.
bool markMade(int fd)
{
    return platform::files::putMark(fd, kHiddenTakeMark, markNaming(FileIdentity::ofOpen(fd)).toStdString());
}

} // namespace

QString makeBeside(const QString& folder, const QString& stem, const QString& extension, QString& key,
    Locks& locks, int* opened)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString tried = attempt == 0 && !key.isEmpty()
            ? key
            : QStringLiteral(".") + stem + QStringLiteral(".take-")
                + QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        const QString path = folder + u'/' + tried + extension;
        if (make(path, locks, opened)) {
            if (key.isEmpty())
                key = tried;
            return path;
        }
        if (errno != EEXIST)
            break;
    }
    return QString();
}

bool markAsMade(int fd)
{
    return markMade(fd);
}

bool markAsMade(const QString& path)
{
    // By its name: a file that took the name meanwhile is not the one the mark names, and so
    // proves nothing.
    const QByteArray native = posix_files::nativePath(path);
    if (!isRegular(path))
        return false;
    const QByteArray mark = markNaming(FileIdentity::of(native.constData()));
    return platform::files::calls::lsetxattr(
               native.constData(), kHiddenTakeMark, mark.constData(), mark.size(), 0)
        == 0;
}

QString storedMark(const QString& hiddenFile)
{
    const QRegularExpressionMatch match = hiddenName().match(QFileInfo(hiddenFile).fileName());
    return match.hasMatch() ? storedMarkOf(match.captured(1), lockFileOf(hiddenFile)) : QString();
}

bool writeDownStored(const QString& hiddenFile, const QString& stored)
{
    const QString lock = lockFileOf(hiddenFile);
    return !lock.isEmpty() && writeDownOn(lock, stored);
}

bool writeDownWorkingFile(const QString& hiddenFile, const QString& working, const FileIdentity& identity)
{
    const QString lock = lockFileOf(hiddenFile);
    if (lock.isEmpty())
        return false;
    Fd fd { platform::files::calls::open(posix_files::nativePath(lock).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    const QString value = QStringLiteral("%1 %2 %3 %4")
                              .arg(identity.device)
                              .arg(identity.inode)
                              .arg(identity.birth)
                              .arg(QFileInfo(working).absoluteFilePath());
    return fd.fd >= 0 && platform::files::putMark(fd.fd, kWorkingFileAt, value.toStdString())
        && platform::files::calls::fsync(fd.fd) == 0;
}

bool make(const QString& path, Locks& locks, int* opened)
{
    const QString lockPath = lockFileOf(path);
    if (lockPath.isEmpty()) {
        errno = EINVAL;
        return false;
    }
    // The lock first, locked before it is marked: a start that looks in the moment between finds
    // it unmarked, or held, and leaves the take alone.
    // Another file of a take already made keeps the lock it was made with.
    const bool lockHeld = locks.holds(lockPath);
    Fd lock;
    if (!lockHeld) {
        Fd folder { platform::files::calls::open(posix_files::nativePath(QFileInfo(path).path()).constData(),
            O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
        if (folder.fd < 0)
            return false;
        lock.fd
            = TakeLock::hold(folder.fd, QFile::encodeName(QFileInfo(lockPath).fileName()).constData(), true);
        if (lock.fd < 0)
            return false;
        markMade(lock.fd);
    }
    const QByteArray native = posix_files::nativePath(path);
    Fd fd { platform::files::calls::open(
        native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600) };
    if (fd.fd < 0) {
        const int error = errno;
        if (!lockHeld)
            platform::files::calls::unlink(posix_files::nativePath(lockPath).constData());
        errno = error;
        return false;
    }
    markMade(fd.fd);
    if (!lockHeld)
        locks.keep(lockPath, std::exchange(lock.fd, -1));
    if (opened)
        *opened = std::exchange(fd.fd, -1);
    return true;
}

Found recoverIn(const QString& folder)
{
    Found found;
    try {
        const bool keepsMarks = platform::files::keepsMarks(posix_files::nativePath(folder).constData());
        for (const auto& [key, take] : takesIn(folder)) {
            const auto proven = [](const Member& m) { return m.proven; };
            // The take's lock is where its stored file is written down (by its own end, or by a
            // start); a take of an earlier build without one, its first proven file.
            auto firstProven = std::find_if(
                take.members.begin(), take.members.end(), [](const Member& m) { return m.proven && m.lock; });
            if (firstProven == take.members.end())
                firstProven = std::find_if(take.members.begin(), take.members.end(), proven);
            if (firstProven == take.members.end()) {
                if (stillRuns(take.members))
                    continue; // a take that runs now, on a disk that keeps no marks
                // Nothing says the suite made it: where a mark would prove it, it is somebody else's
                // file of that name; where none can (no marks, or no birth times to tell a file
                // from a later one on its inode), it may be a take, and the user is told where.
                const bool provable = keepsMarks
                    && FileIdentity::of(posix_files::nativePath(take.members.front().path).constData()).birth
                        != 0;
                // The recorder's twin of the WAV too: where the WAV's name went to another file (a
                // sync tool's older copy), the twin is what holds the take.
                if (!provable)
                    for (const Member& m : take.members)
                        if (!m.lock && (!m.companion || pcmTakeBytes(m.path) > 0))
                            found.unproven << m.path;
                continue;
            }
            if (stillRuns(take.members))
                continue;
            // Only the take's own files go: those its mark proves, and the twin of a proven WAV or
            // of a proven lock's take (whose WAV a sync tool may have replaced by another file).
            std::vector<Member> own;
            for (const Member& m : take.members) {
                const bool twinOfOwn = m.companion
                    && std::any_of(take.members.begin(), take.members.end(), [&](const Member& wav) {
                           return wav.proven
                               && (wav.lock
                                   || (!wav.companion && !wav.writerPart
                                       && wav.extension.compare(QLatin1String(".wav"), Qt::CaseInsensitive)
                                           == 0));
                       });
                // A file made empty as its program ended before it could mark it (the conversion's
                // new file) holds nothing: with the take's lock proven, it is the take's too.
                qint64 size = -1;
                const bool madeUnmarked
                    = !m.proven && !m.lock && firstProven->lock && isRegular(m.path, &size) && size == 0;
                if (m.proven || twinOfOwn || madeUnmarked)
                    own.push_back(m);
            }
            const Take ours { take.stem, own };
            const QString mark = storedMarkOf(key, firstProven->path);
            QString file;
            if (!alreadyIn(firstProven->path, mark)) {
                if (!putIn(folder, ours, *firstProven, mark, file))
                    continue;
                if (!file.isEmpty()) {
                    qCInfo(lcSoundMgr) << "recovered a take hidden in its voice folder into" << file;
                    found.recovered << file;
                }
            }
            // A working copy of the take its program was filling beside the name when it ended
            // goes on the word of the take's lock.
            if (firstProven->lock)
                removeWrittenDownWorkingFile(firstProven->path);
            // The lock last: while any other file of the take is left, a start after a kill now
            // finds the take's own files as they were.
            std::stable_partition(own.begin(), own.end(), [](const Member& m) { return !m.lock; });
            for (const Member& m : own)
                platform::files::calls::unlink(posix_files::nativePath(m.path).constData());
            posix_files::syncFolderOf(firstProven->path);
        }
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "looking for takes hidden in" << folder << "failed:" << ex.what();
    }
    return found;
}

} // namespace HiddenTakes

} // namespace tellora
