/*
 * Reads and writes a movie's attributes straight on a pugixml node, which is a handle into the
 * document, so the document must outlive the object. With a saver, addMovie stores the file first
 * and records the name it answers, which is the name extractMovie later looks up in the zip.
 */
#include "photos/ZavXMLFlashMovie.h"

#include "common/ZipReader.h"
#include "photos/ZavArchive.h"
#include "photos/ZavArchiveSaver.h"

namespace tellora {

namespace {

QString text(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// "800px" or an empty value gives the fallback; " 640 " gives 640.
int integer(const pugi::xml_node& node, const char* name, int fallback)
{
    bool ok = false;
    const int value = text(node, name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Reuses an attribute that is there, so a second call changes its value instead of adding the same
// name twice.
void set(pugi::xml_node& node, const char* name, const QString& value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

} // namespace

ZavXMLFlashMovie::ZavXMLFlashMovie(pugi::xml_node node)
    : fNode(node)
{
}

void ZavXMLFlashMovie::addMovie(const IFileInfoPtr& movie, int aWidth, int aHeight, ZavArchive* archive)
{
    QString name = movie->Name();
    if (archive && archive->Saver())
        name = archive->Saver()->saveFile(movie, name, false);
    set(fNode, "filename", name);
    set(fNode, "width", QString::number(aWidth));
    set(fNode, "height", QString::number(aHeight));
}

void ZavXMLFlashMovie::setUrl(const QString& aUrl, int aWidth, int aHeight)
{
    set(fNode, "url", aUrl);
    set(fNode, "width", QString::number(aWidth));
    set(fNode, "height", QString::number(aHeight));
}

// Leaves targetFile untouched when there is no zip or no filename, as for a movie that has only a
// url.
void ZavXMLFlashMovie::extractMovie(const IFileInfoPtr& targetFile, const ZipReader* zip)
{
    if (!zip || Filename().isEmpty())
        return;
    zip->extractTo(Filename(), targetFile->FullName(), ZavArchive::kMaxEntryBytes);
}

QString ZavXMLFlashMovie::Url() const
{
    return text(fNode, "url");
}

QString ZavXMLFlashMovie::Filename() const
{
    return text(fNode, "filename");
}

int ZavXMLFlashMovie::Width() const
{
    return integer(fNode, "width", kDefaultWidth);
}

int ZavXMLFlashMovie::Height() const
{
    return integer(fNode, "height", kDefaultHeight);
}

} // namespace tellora
