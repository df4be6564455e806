/*
 * Ties a show document to the zip it is read from, the saver it is written through, or both.
 * fromFile tells a zip from a plain document and checks the version before handing the archive
 * out, while createNew pairs an empty document with a saver. A saver set on an opened archive
 * leaves its zip readable while the new one is written.
 */
#include "photos/ZavArchive.h"

#include "common/Exception.h"
#include "common/Translation.h"
#include "common/ZipReader.h"
#include "photos/ZavArchiveSaver.h"
#include "photos/ZavXMLContainer.h"

namespace tellora {

ZavArchive::ZavArchive()
    : fXmlContainer(std::make_unique<ZavXMLContainer>())
{
}

ZavArchive::~ZavArchive() = default;

std::unique_ptr<ZavArchive> ZavArchive::createNew(std::unique_ptr<ZavArchiveSaver> aSaver)
{
    std::unique_ptr<ZavArchive> archive(new ZavArchive());
    archive->fSaver = std::move(aSaver);
    return archive;
}

std::unique_ptr<ZavArchive> ZavArchive::fromFile(const IFileInfoPtr& archive)
{
    std::unique_ptr<ZavArchive> result(new ZavArchive());
    if (!ZipReader::isZipArchive(archive->FullName())) {
        result->fXmlContainer->loadFromFile(archive);
        result->fXmlContainer->checkReadableVersion();
        return result;
    }
    result->openZip(archive);
    // Called outside the try below, so that the message about the size gets through. A failed read
    // is swallowed there instead and leaves text empty, which ends in the same error as an empty
    // document.
    result->checkDocumentSize();
    QByteArray text;
    try {
        text = result->fZip->read(ZavXMLContainer::kDocumentEntry, kMaxDocumentBytes);
    } catch (const Exception&) {
    }
    if (text.isEmpty())
        throw Exception(translate("Unable to open archive file."));
    result->fXmlContainer = std::make_unique<ZavXMLContainer>(QString::fromUtf8(text));
    result->fXmlContainer->checkReadableVersion();
    return result;
}

void ZavArchive::checkDocumentSize() const
{
    qint64 size = 0;
    try {
        size = fZip->entrySize(ZavXMLContainer::kDocumentEntry);
    } catch (const Exception&) {
        return; // no document: fromFile says so
    }
    if (size > kMaxDocumentBytes)
        throw documentTooLarge(size);
}

Exception ZavArchive::documentTooLarge(qint64 documentBytes)
{
    // Rounds up to whole megabytes, so a document one byte over the limit is reported as 17 MB
    // against 16 MB at most, not as 16 against 16.
    return Exception(translate("Unable to open archive file: its show document is %1 MB, larger than a "
                               "show document may be (%2 MB at most).")
                         .arg((documentBytes + (1 << 20) - 1) >> 20)
                         .arg(kMaxDocumentBytes >> 20));
}

void ZavArchive::setSaver(std::unique_ptr<ZavArchiveSaver> value)
{
    fSaver = std::move(value);
}

void ZavArchive::openZip(const IFileInfoPtr& file)
{
    fZip = std::make_unique<ZipReader>(file->FullName());
}

void ZavArchive::close()
{
    if (fSaver)
        fSaver->close();
}

} // namespace tellora
