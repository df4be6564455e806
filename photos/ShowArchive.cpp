#include "photos/ShowArchive.h"

#include "common/EInOutError.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "common/ZipReader.h"
#include "photos/UnpackedShow.h"
#include "photos/ZavArchive.h"
#include "photos/ZavArchiveSaver.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLSlideShow.h"
#include "photos/ZavZipArchiveSaver.h"
#include "platform/files/FileOwner.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

namespace {

QString cannotWrite(const IFileInfoPtr& target, const QString& reason)
{
    return translate("Cannot write the file %1: %2").arg(target->FullName(), reason);
}

// Whether this process may do what mode asks of path, judged by its effective rights (a root
// that gave up the right to pass over permissions is stopped as a user is); the system's reason
// when not.
QString refusal(const QString& path, int mode)
{
    if (::faccessat(AT_FDCWD, posix_files::nativePath(path).constData(), mode, AT_EACCESS) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The archive the show came from, opened with its document; null when there is none to carry
// from (no file, not an archive, or one that cannot be read any more).
std::unique_ptr<ZavArchive> openCarriedFrom(const IFileInfoPtr& file)
{
    if (!file || !ZipReader::isZipArchive(file->FullName()))
        return nullptr;
    try {
        return ZavArchive::fromFile(file);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Stores every entry of the opened archive that is neither its document nor a photo or comment
// its show names, under its own name, and drops the show's photos from the document: they are
// written anew from the show.
void carryOver(ZavArchive& archive, ZavXMLSlideShow& slides)
{
    const QStringList shown = slides.photoAndCommentNames();
    qint64 carried = 0;
    for (const QString& name : archive.Zip()->entryNames()) {
        if (name.endsWith(u'/') || name == ZavXMLContainer::kDocumentEntry || shown.contains(name))
            continue;
        qint64 size = 0;
        try {
            size = archive.Zip()->entrySize(name);
        } catch (const Exception&) {
            continue; // damaged: nothing of it can be read to carry
        }
        if (carried + size > ShowArchive::kMaxCarriedBytes)
            throw EInOutError(translate("The archive %1 holds more besides its photos and comments than a "
                                        "show may carry (%2 MB at most).")
                                  .arg(archive.Zip()->fileName())
                                  .arg(ShowArchive::kMaxCarriedBytes >> 20));
        carried += size;
        // Copied piece by piece as the new archive is written: an entry of hundreds of megabytes
        // is never held in memory.
        archive.Saver()->saveEntryOf(archive.Zip()->fileName(), name);
    }
    slides.removeImages();
}

// The file a save of target goes to: where a symbolic link (or a chain of them) leads, so that
// the link stays a link and the show the user opened through it is the one saved.
IFileInfoPtr fileLinkedTo(const IFileInfoPtr& target)
{
    const QFileInfo info(target->FullName());
    if (!info.isSymLink())
        return target;
    const QString canonical = info.canonicalFilePath();
    return FileInfo::create(canonical.isEmpty() ? info.symLinkTarget() : canonical);
}

// A fresh hidden name beside target for the archive while it is written: in the target's own
// folder (its file system, never the memory a temporary folder may live in), renamed over the
// target once whole.
QString workingNameBeside(const IFileInfoPtr& target)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (;;) {
        QString name = QStringLiteral(".") + target->Name() + QStringLiteral(".");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        const QString path = target->Directory()->FullName() + QLatin1Char('/') + name;
        if (!posix_files::entryExists(path))
            return path;
    }
}

// The bytes of the file at path on the disk; false, with the system's reason, when they cannot be.
bool syncFile(const QString& path, QString& reason)
{
    const int fd = ::open(posix_files::nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return synced;
}

} // namespace

const qint64 ShowArchive::kMaxCarriedBytes = UnpackedShow::kMaxBytes;

QString ShowArchive::whyNotWritable(const IFileInfoPtr& asked)
{
    const IFileInfoPtr target = fileLinkedTo(asked);
    const QString folder = refusal(target->Directory()->FullName(), W_OK | X_OK);
    if (!folder.isEmpty())
        return folder;
    return posix_files::entryExists(target->FullName()) ? refusal(target->FullName(), W_OK) : QString();
}

void ShowArchive::write(
    const std::vector<ISoundTrackPtr>& entries, const IFileInfoPtr& carriedFrom, const IFileInfoPtr& asked)
{
    const IFileInfoPtr target = fileLinkedTo(asked);
    if (const QString why = whyNotWritable(target); !why.isEmpty())
        throw EInOutError(cannotWrite(target, why));
    const IFileInfoPtr work = FileInfo::create(workingNameBeside(target));
    const auto dropWork = qScopeGuard([&work] { work->deleteFile(); });
    auto saver = std::make_unique<ZavZipArchiveSaver>(work);
    saver->setKeepsSoundsAsTheyAre(true);
    std::unique_ptr<ZavArchive> archive = openCarriedFrom(carriedFrom);
    if (archive)
        archive->setSaver(std::move(saver));
    else
        archive = ZavArchive::createNew(std::move(saver));
    ZavXMLContainer& document = archive->Container();
    ZavXMLSlideShow slides(document.getSlideShow(false), &document);
    try {
        if (archive->Zip())
            carryOver(*archive, slides);
        slides.addFromSoundList(entries, archive.get(), false);
        document.save(*archive);
        archive->close();
    } catch (const Exception& e) {
        // The user hears of the archive they saved, not of the working file.
        throw EInOutError(cannotWrite(target, e.message()));
    }
    // A new archive gets the mode any new file of the user's gets; one that replaces an archive
    // keeps that one's.
    struct stat replaced { };
    const bool replaces = ::stat(posix_files::nativePath(target->FullName()).constData(), &replaced) == 0;
    ::chmod(posix_files::nativePath(work->FullName()).constData(),
        replaces ? replaced.st_mode & 07777 : platform::files::modeOfNewFiles());
    // Whole on the disk before it takes the archive's name: a power loss leaves the old archive or
    // the new one.
    QString reason;
    if (!syncFile(work->FullName(), reason)
        || !posix_files::moveFile(work->FullName(), target->FullName(), true, &reason))
        throw EInOutError(cannotWrite(target, reason));
}

} // namespace tellora
