#pragma once

#include "common/IFileInfo.h"
#include "photos/PhotosExport.h"

#include <QString>
#include <pugixml.hpp>

namespace tellora {

class ZavArchive;
class ZipReader;

// The "flashmovie" element of a show document: a movie stored in the archive under "filename",
// or one on the web at "url", with its stage size.
class TELLORA_PHOTOS_EXPORT ZavXMLFlashMovie {
public:
    static constexpr int kDefaultWidth = 800;
    static constexpr int kDefaultHeight = 600;

    explicit ZavXMLFlashMovie(pugi::xml_node node);

    // Names the movie and its size; with a saver the movie file is stored through it (as it is)
    // and "filename" becomes the stored name.
    void addMovie(const IFileInfoPtr& movie, int aWidth, int aHeight, ZavArchive* archive);
    void setUrl(const QString& aUrl, int aWidth, int aHeight);
    // Writes the entry "filename" of zip into targetFile (created or emptied). Nothing without a
    // zip or a filename. Throws EInOutError when the entry cannot be written.
    void extractMovie(const IFileInfoPtr& targetFile, const ZipReader* zip);

    QString Url() const;
    QString Filename() const;
    // The attribute as an integer; the default when it is missing or no integer.
    int Width() const;
    int Height() const;

private:
    pugi::xml_node fNode;
};

} // namespace tellora
