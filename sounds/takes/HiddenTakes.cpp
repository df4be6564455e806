#include "sounds/takes/HiddenTakes.h"

#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "platform/files/ByteCopy.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileMark.h"
#include "platform/files/InProgressFile.h"
#include "sounds/takes/PcmTakeCopy.h"
#include "sounds/takes/TakeLeftovers.h"
#include "sounds/takes/TakePublication.h"
#include "sounds/takes/WmaTakeMend.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace HiddenTakes {

namespace {

using platform::files::FileIdentity;
using platform::files::InProgressFile;

// The mark of a file an unprotected take made: "<device> <inode> <birth> <boot id> <pid>", the file
// itself (a copy made with the attributes is another file, and proves nothing) and the process
// that runs the take.
constexpr const char* kHiddenTakeMark = "user.tellora.hidden-take";

// Where a take's recovered file went, on the first of its hidden files (by name), written before
// the recovered file gets its name: a start after a kill in the next moment finds it in place.
constexpr const char* kRecoveredAs = "user.tellora.recovered-as";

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

// The holder its mark names, when the mark names the file itself (birth time included).
std::optional<QByteArray> holderOf(const QString& path)
{
    const QByteArray native = posix_files::nativePath(path);
    const std::optional<std::string> said = platform::files::markOn(native.constData(), kHiddenTakeMark);
    const QList<QByteArray> parts = said ? QByteArray::fromStdString(*said).split(' ') : QList<QByteArray>();
    if (parts.size() != 5)
        return std::nullopt;
    const FileIdentity named { parts[0].toULongLong(), parts[1].toULongLong(), parts[2].toULongLong() };
    if (!named.sameFileAs(FileIdentity::of(native.constData())))
        return std::nullopt;
    return parts[3] + ' ' + parts[4];
}

// Whether the file is the take's, by its own mark: one the take made, or the part its WMA writer
// writes.
bool marked(const QString& path)
{
    return holderOf(path)
        || platform::files::workingMark(posix_files::nativePath(path).constData())
        == InProgressFile::Kind::Take;
}

// Whether nobody writes the file any more: the process its mark names is gone, or the WMA writer
// let go of its part.
bool abandoned(const QString& path)
{
    if (const std::optional<QByteArray> holder = holderOf(path))
        return !TakeLeftovers::holderMayRun(*holder);
    return platform::files::isAbandoned(posix_files::nativePath(path).constData());
}

// The hidden takes of folder, by their ".<stem>.take-<hex>".
std::map<QString, Take> takesIn(const QString& folder)
{
    std::map<QString, Take> takes;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const std::optional<std::string> target
            = platform::files::workingFileTarget(QFile::encodeName(name).toStdString());
        const QString shape = target ? QFile::decodeName(target->c_str()) : name;
        const QRegularExpressionMatch match = hiddenName().match(shape);
        const QString path = folder + u'/' + name;
        if (!match.hasMatch() || !isRegular(path))
            continue;
        Take& take = takes[match.captured(1)];
        take.stem = match.captured(2);
        take.members.push_back({ name, path, marked(path), target.has_value(),
            match.hasCaptured(3) && !target, match.captured(4) });
    }
    return takes;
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
        Fd in { ::open(posix_files::nativePath(sound->path).constData(),
            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
        if (in.fd >= 0 && platform::files::copyAllBytes(in.fd, out.fd()))
            return true;
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    TakePublication::Destination to { folder, recoveredName(take.stem, extension, 0), std::nullopt,
        [&](qint64 n) { return recoveredName(take.stem, extension, n); }, mark };
    const TakePublication::Result placed
        = TakePublication::publish(source, to, [&](const TakePublication::Published& what) {
              Fd fd { ::open(posix_files::nativePath(anchor.path).constData(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
              return fd.fd >= 0
                  && platform::files::putMark(
                      fd.fd, kRecoveredAs, posix_files::nativePath(what.path).toStdString())
                  && ::fsync(fd.fd) == 0;
          });
    if (!placed.placed()) {
        qCWarning(lcSoundMgr) << "a take hidden in" << folder << "stays there:" << placed.why;
        return false;
    }
    file = placed.file;
    return true;
}

} // namespace

bool make(const QString& path, int* opened)
{
    const QByteArray native = posix_files::nativePath(path);
    Fd fd { ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600) };
    if (fd.fd < 0)
        return false;
    // A look for takes whose program ended in the moment before finds it unmarked and leaves it.
    const FileIdentity self = FileIdentity::ofOpen(fd.fd);
    const QByteArray mark = QByteArray::number(static_cast<qulonglong>(self.device)) + ' '
        + QByteArray::number(static_cast<qulonglong>(self.inode)) + ' '
        + QByteArray::number(static_cast<qulonglong>(self.birth)) + ' '
        + TakeLeftovers::holderOfThisProcess();
    platform::files::putMark(fd.fd, kHiddenTakeMark, mark.toStdString());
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
            const auto firstProven = std::find_if(take.members.begin(), take.members.end(), proven);
            if (firstProven == take.members.end()) {
                // Nothing says the suite made it: where a mark would prove it, it is somebody else's
                // file of that name; where none can (no marks, or no birth times to tell a file
                // from a later one on its inode), it may be a take, and the user is told where.
                const bool provable = keepsMarks
                    && FileIdentity::of(posix_files::nativePath(take.members.front().path).constData()).birth
                        != 0;
                if (!provable)
                    for (const Member& m : take.members)
                        if (!m.companion)
                            found.unproven << m.path;
                continue;
            }
            const bool live = std::any_of(take.members.begin(), take.members.end(),
                [](const Member& m) { return m.proven && !abandoned(m.path); });
            if (live)
                continue;
            // Only the take's own files go: those its mark proves, and the twin of a proven WAV.
            std::vector<Member> own;
            for (const Member& m : take.members) {
                const bool twinOfOwn = m.companion
                    && std::any_of(take.members.begin(), take.members.end(), [&](const Member& wav) {
                           return wav.proven && !wav.companion && !wav.writerPart
                               && wav.extension.compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0;
                       });
                if (m.proven || twinOfOwn)
                    own.push_back(m);
            }
            const Take ours { take.stem, own };
            const FileIdentity anchorIdentity
                = FileIdentity::of(posix_files::nativePath(firstProven->path).constData());
            const QString mark = QStringLiteral("hidden:%1:%2:%3")
                                     .arg(key)
                                     .arg(anchorIdentity.inode)
                                     .arg(anchorIdentity.birth);
            QString file;
            if (!alreadyIn(firstProven->path, mark)) {
                if (!putIn(folder, ours, *firstProven, mark, file))
                    continue;
                if (!file.isEmpty()) {
                    qCInfo(lcSoundMgr) << "recovered a take hidden in its voice folder into" << file;
                    found.recovered << file;
                }
            }
            for (const Member& m : own)
                ::unlink(posix_files::nativePath(m.path).constData());
            posix_files::syncFolderOf(firstProven->path);
        }
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "looking for takes hidden in" << folder << "failed:" << ex.what();
    }
    return found;
}

} // namespace HiddenTakes

} // namespace tellora
