/*
 * Checks the entries a show's document names before any folder exists, then extracts just those
 * into a fresh folder that is deleted with the object. The constructor keeps the archive's path,
 * the approved names and the folder; unpack works from these alone, called directly or through
 * unpackAsync on a pool thread, and fStop carries a stop request to it.
 */
#include "photos/UnpackedShow.h"

#include "common/DeliveredTask.h"
#include "common/EInOutError.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/ZipReader.h"
#include "photos/ZavArchive.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLSlideShow.h"
#include "shell/TemporaryCleanup.h"

#include <QThreadPool>

namespace tellora {

namespace {

QString failure(const QString& reason)
{
    // The archive is read, and nothing of the user's is written: the title says so.
    return translate("Error reading archive file.") + QStringLiteral("\r\n") + reason;
}

} // namespace

UnpackedShow::UnpackedShow(ZavArchive& archive)
{
    const ZipReader* zip = archive.Zip();
    if (!zip)
        throw Exception(QStringLiteral("A show unpacks only from an archive"));
    ZavXMLContainer& document = archive.Container();
    // Judged before uniqueSubdir runs: the destructor is not run for an object whose constructor
    // threw, so a folder made earlier would stay behind.
    try {
        fEntries = ZavXMLSlideShow(document.getSlideShow(true), &document).archiveEntries();
        zip->checkEntries(fEntries, kMaxBytes);
    } catch (const Exception& e) {
        throw EInOutError(failure(e.message()));
    }
    // The path is kept rather than the reader, so that unpack opens its own and does not depend on
    // how long archive lives.
    fArchive = zip->fileName();
    fFolder = SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->uniqueSubdir(QStringLiteral("fotoarc_"));
}

UnpackedShow::~UnpackedShow()
{
    if (fFolder)
        TemporaryCleanup::removeFolder(fFolder->FullName());
}

IFileInfoPtr UnpackedShow::document() const
{
    return FileInfo::create(fFolder, ZavXMLContainer::kDocumentEntry);
}

void UnpackedShow::unpack() const
{
    try {
        ZipReader(fArchive).extractEntries(fEntries, fFolder->FullName(), kMaxBytes, &fStop);
    } catch (const Exception& e) {
        throw EInOutError(failure(e.message()));
    }
}

void UnpackedShow::unpackAsync(const std::shared_ptr<UnpackedShow>& show, QObject* context,
    std::function<void(const QString& error)> done)
{
    // The task holds the show: a folder let go meanwhile goes once the task is done with it.
    runAndDeliver<QString>(
        *QThreadPool::globalInstance(), context,
        [show] {
            // A failure leaves the task as text, since done takes no exception; empty text means
            // success.
            try {
                show->unpack();
            } catch (const std::exception& e) {
                return Exception::messageOf(e);
            }
            return QString();
        },
        std::move(done));
}

} // namespace tellora
