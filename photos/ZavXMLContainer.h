#pragma once

#include "common/IDirectoryInfo.h"
#include "photos/PhotosExport.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <pugixml.hpp>

namespace tellora {

class ZavArchive;

// The show document of a .zav file: UTF-8 XML under the root "zav-archive", holding a
// "slideshow" (photos with their comments) and/or a "flashmovie". The root's "version" says
// which reader a document needs; a document without one is version 1, which is all this
// program writes, so written documents carry no version. A document whose root is itself
// "slideshow" (older shows) is read as that slideshow.
//
// One thread at a time.
class TELLORA_PHOTOS_EXPORT ZavXMLContainer {
public:
    // The name of the document inside an archive.
    static inline const QString kDocumentEntry = QStringLiteral("Tellora.xml");

    // The document parsed from xmlstr, or a new document (the declaration and an empty
    // "zav-archive") for an empty text. Throws Exception with the parser's reason for text that
    // is not XML.
    explicit ZavXMLContainer(const QString& xmlstr = {});
    ~ZavXMLContainer();
    ZavXMLContainer(const ZavXMLContainer&) = delete;
    ZavXMLContainer& operator=(const ZavXMLContainer&) = delete;

    pugi::xml_document& Xml() { return *fXml; }
    // The folder "dir" attributes are written relative to; null when the document goes into an
    // archive.
    IDirectoryInfoPtr RootDir() const { return fRootDir; }
    void setRootDir(const IDirectoryInfoPtr& value) { fRootDir = value; }

    // The root's "version"; 1 without one. Throws EConvertError for one that is no integer.
    int Version() const;
    bool isSupportedVersion() const { return Version() <= 1; }
    // Throws Exception (telling the user that a more recent version of the program wrote it) for
    // a document this program cannot read: a version above 1, or one that is no integer.
    void checkReadableVersion() const;

    // The slideshow: the root itself when it is named so, else its first "slideshow" child,
    // appended when missing unless readOnly. Null when missing and readOnly.
    pugi::xml_node getSlideShow(bool readOnly);
    bool hasSlideShow() const;
    pugi::xml_node getFlashMovie(bool readOnly);
    // The root's first child named tagName; made when missing unless readOnly, raising the
    // version to at least minVersion.
    pugi::xml_node getSubType(const QString& tagName, int minVersion, bool readOnly);

    // The document as UTF-8 text, with the declaration naming UTF-8.
    QByteArray saveToUtf8();
    // Hands the document to the archive's saver as "Tellora.xml".
    void save(ZavArchive& archive);
    // Writes the document to the file through a temporary file and a rename: a failure leaves
    // the file as it was and throws EInOutError.
    void saveToFile(const IFileInfoPtr& target);
    // Replaces the document with the file's. Throws EInOutError for a file that cannot be read,
    // Exception for one that is not XML or larger than a show document may be
    // (ZavArchive::documentTooLarge, refused before it is read); the document is unchanged then.
    void loadFromFile(const IFileInfoPtr& target);

private:
    void load(const QByteArray& utf8, const QString& origin);
    void raiseVersion(int minVersion);

    std::unique_ptr<pugi::xml_document> fXml;
    IDirectoryInfoPtr fRootDir;
};

} // namespace tellora
