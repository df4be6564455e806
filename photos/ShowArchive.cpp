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

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    auto saver = std::make_unique<ZavZipArchiveSaver>(target);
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
        // Written into a working file of the suite's beside the target and renamed over it once
        // whole (ZipWriter), so a failure or a kill leaves the target as it was. The user hears
        // of the archive they saved, not of the working file.
        throw EInOutError(cannotWrite(target, e.message()));
    }
}

} // namespace tellora
