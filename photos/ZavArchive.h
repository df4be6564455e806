#pragma once

#include "common/Exception.h"
#include "common/IFileInfo.h"
#include "photos/PhotosExport.h"
#include "sounds/IPlaylist.h"

#include <QString>
#include <memory>

namespace tellora {

class ZavArchiveSaver;
class ZavXMLContainer;
class ZipReader;

// One .zav file: its show document with either the zip reader of an opened file or the saver
// of a new archive. A .zav file is either a zip archive whose entry "Tellora.xml" is the
// document, or the plain document itself.
//
// Archives come from other people, so unpacking never writes outside the folder made for it
// (see ZipReader) and the document of an unpacked archive is read confined to that folder
// (see ZavXMLSlideShow).
//
// An archive is made, used and dropped within one operation, on one thread.
class TELLORA_PHOTOS_EXPORT ZavArchive {
public:
    // Where archives are unpacked and movies and converted comments are put; the program's exit
    // clears what is older than 36 hours.
    static inline const QString kWorkingFolder = QStringLiteral("Tellora\\FotoMail");
    // The most an archive of our own making may unpack to, and the most one entry may hold (the
    // show of an archive from outside: UnpackedShow).
    static constexpr qint64 kMaxUnpackedBytes = qint64(4) << 30;
    static constexpr qint64 kMaxEntryBytes = qint64(2) << 30;
    static constexpr qint64 kMaxDocumentBytes = qint64(16) << 20;
    // The refusal of a show document of documentBytes, larger than kMaxDocumentBytes: the same
    // words whether the document lies in a zip or is the file itself.
    static Exception documentTooLarge(qint64 documentBytes);

    // A new archive with an empty document, written through aSaver.
    static std::unique_ptr<ZavArchive> createNew(std::unique_ptr<ZavArchiveSaver> aSaver);
    // Opens a .zav file: a zip gives its "Tellora.xml" (Exception "Unable to open archive file."
    // when it has none or it cannot be read), any other file is read as the document itself
    // (the reader's errors pass on). A document larger than kMaxDocumentBytes is refused with
    // documentTooLarge before it is read, by either road. A document of a version this program cannot read is
    // refused (ZavXMLContainer::checkReadableVersion): every road that reads a show comes through here.
    static std::unique_ptr<ZavArchive> fromFile(const IFileInfoPtr& archive);
    // Opens a .zav file for the user, with the hourglass, on the main thread: a movie plays in
    // the movie viewer (from the archive, or from its address when that is http or https), a
    // photo show is answered as a photo-show playlist (a show of an archive as a temporary one,
    // unpacked into a folder of its own as FotoPlayList2 says). Anything else, a newer document
    // version and every failure found before the show is answered are reported through
    // ErrorHandler and answer null.
    static IPlaylistPtr activateArchive(const IFileInfoPtr& target);

    ~ZavArchive();
    ZavArchive(const ZavArchive&) = delete;
    ZavArchive& operator=(const ZavArchive&) = delete;

    ZavXMLContainer& Container() { return *fXmlContainer; }
    // The reader of an opened zip; null for a plain document and for a new archive.
    ZipReader* Zip() const { return fZip.get(); }
    ZavArchiveSaver* Saver() const { return fSaver.get(); }
    void setSaver(std::unique_ptr<ZavArchiveSaver> value);
    // Points the reader at file. Throws EInOutError when it is no readable zip archive.
    void openZip(const IFileInfoPtr& file);
    // Completes a new archive once its entries and its document (Container().save) are
    // stored. Throws EInOutError when it cannot be written (a zip then leaves nothing under the
    // target's name).
    void close();

private:
    ZavArchive();
    // Refuses a zip whose document claims more than kMaxDocumentBytes, saying so.
    void checkDocumentSize() const;

    std::unique_ptr<ZavXMLContainer> fXmlContainer;
    std::unique_ptr<ZipReader> fZip;
    std::unique_ptr<ZavArchiveSaver> fSaver;
};

} // namespace tellora
