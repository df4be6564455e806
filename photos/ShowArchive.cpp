#include "photos/ShowArchive.h"

#include "common/EInOutError.h"
#include "common/Exception.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/ZipReader.h"
#include "photos/UnpackedShow.h"
#include "photos/ZavArchive.h"
#include "photos/ZavArchiveSaver.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLSlideShow.h"
#include "photos/ZavZipArchiveSaver.h"
#include "platform/files/FileOwner.h"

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
        QByteArray data;
        try {
            size = archive.Zip()->entrySize(name);
            if (carried + size <= ShowArchive::kMaxCarriedBytes)
                data = archive.Zip()->read(name, size);
        } catch (const Exception&) {
            continue; // damaged: nothing of it can be read to carry
        }
        if (carried + size > ShowArchive::kMaxCarriedBytes)
            throw EInOutError(translate("The archive %1 holds more besides its photos and comments than a "
                                        "show may carry (%2 MB at most).")
                                  .arg(archive.Zip()->fileName())
                                  .arg(ShowArchive::kMaxCarriedBytes >> 20));
        carried += size;
        archive.Saver()->saveStreamAs(data, name);
    }
    slides.removeImages();
}

} // namespace

const qint64 ShowArchive::kMaxCarriedBytes = UnpackedShow::kMaxBytes;

QString ShowArchive::whyNotWritable(const IFileInfoPtr& target)
{
    const QString folder = refusal(target->Directory()->FullName(), W_OK | X_OK);
    if (!folder.isEmpty())
        return folder;
    return posix_files::entryExists(target->FullName()) ? refusal(target->FullName(), W_OK) : QString();
}

void ShowArchive::write(
    const std::vector<ISoundTrackPtr>& entries, const IFileInfoPtr& carriedFrom, const IFileInfoPtr& target)
{
    if (const QString why = whyNotWritable(target); !why.isEmpty())
        throw EInOutError(cannotWrite(target, why));
    const IFileInfoPtr work = SystemInfo::getTemporaryFile(ZavArchive::kWorkingFolder, target->Name());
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
    ::chmod(posix_files::nativePath(work->FullName()).constData(), platform::files::modeOfNewFiles());
    QString reason;
    if (!posix_files::copyFile(work->FullName(), target->FullName(), true, &reason))
        throw EInOutError(cannotWrite(target, reason));
}

} // namespace tellora
