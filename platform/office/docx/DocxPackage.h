#pragma once

#include "platform/office/docx/FileOnDisk.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace platform::office {

// Why a document could not be opened or saved; the text names the file and what is wrong with it.
class DocxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document the office program may not change as asked, or cannot open, because its author
// protected it: a package encrypted with a password, a word-processor document protected against
// changes, a sheet whose notes are locked.
class DocxProtectedError : public DocxError {
public:
    using DocxError::DocxError;
};

// An office document (.docx, .pptx, .xlsx) as its zip package: the main document part is held as an XML tree
// that callers edit in place; every other entry is copied from the original file as it was when the package
// is written again, so nothing the system does not understand is lost.
class DocxPackage {
public:
    // Reads the whole file; throws DocxProtectedError for a package encrypted with a password (a
    // compound file holding the encrypted package, as the office programs write one under the
    // document's own name), DocxError when it is no zip archive, has no main document part
    // (the office-document relationship of _rels/.rels), that part is not well-formed XML or its
    // root element is not mainRoot (a word-processor document also needs its body). The other
    // office documents share the package format: "p:presentation" opens a presentation, "workbook" a
    // workbook. A
    // word-processor document's main part is always written from its tree; another's, like every
    // other part, only once it was marked changed.
    explicit DocxPackage(const QString& path, const char* mainRoot = "w:document");
    ~DocxPackage();
    DocxPackage(const DocxPackage&) = delete;
    DocxPackage& operator=(const DocxPackage&) = delete;

    const QString& path() const { return fPath; }
    // The entry name of the main document part ("word/document.xml" as most writers name it).
    const std::string& mainPartName() const { return fMainPartName; }
    pugi::xml_document& mainPart() { return fMainPart; }

    // Other parts by entry name. An XML part is read on first use (nullptr when the package has no
    // such entry) and written back only once it was marked changed, so a part that was only read
    // stays byte for byte as it was. Throws DocxError for a part that is not well-formed, or one
    // that takes the parts read so far past what one document may cost (see readPart).
    bool hasEntry(const std::string& name) const;
    pugi::xml_document* xmlPart(const std::string& name);
    // A new, empty XML part (replacing what stood under that name), marked changed.
    pugi::xml_document& newXmlPart(const std::string& name);
    void markChanged(const std::string& name);
    // Binary entries (pictures) added or replaced, and entries dropped.
    void putEntry(const std::string& name, const QByteArray& bytes);
    void removeEntry(const std::string& name);
    // The names of the entries the package would be written with.
    std::vector<std::string> entryNames() const;

    // Writes the package to path through a temporary file and a rename (platform::files::saveDocument,
    // which also writes a linked file where the link leads): the main part as its tree stands now,
    // every other entry as it was read. Throws DocxError; path then keeps what it held.
    void write(const QString& path);
    // Writes the package to path (as write does), which is its file from now on.
    void saveAs(const QString& path);
    // Whether the file on disk is no longer the one read or last written here (another program
    // wrote it, or removed it): writing now would replace that program's work.
    bool changedOnDisk() const { return FileOnDisk::of(fPath) != fOnDisk; }

private:
    // Reads an entry's text, counting it towards what the document costs as a whole: the
    // elements, attributes and bytes of every part read, opening included. Throws DocxError for a part past
    // its own bounds or one past the document's.
    std::string readPart(const std::string& name);

    struct ArchiveRelease {
        void operator()(struct zip* archive) const;
    };

    QByteArray fOriginal;
    // The file as it was read, or last written here.
    FileOnDisk fOnDisk;
    // The original file's archive, open over fOriginal while the package lives: a part read late
    // does not read the archive's directory again.
    std::unique_ptr<struct zip, ArchiveRelease> fArchive;
    QString fPath;
    std::string fMainPartName;
    bool fMainPartAlwaysWritten;
    pugi::xml_document fMainPart;
    std::map<std::string, std::unique_ptr<pugi::xml_document>> fXmlParts;
    std::map<std::string, bool> fChangedParts;
    std::map<std::string, QByteArray> fPutEntries;
    std::vector<std::string> fAddedOrder;
    std::map<std::string, bool> fRemoved;
    std::vector<std::string> fOriginalNames;
    std::size_t fElementsRead = 0;
    std::size_t fAttributesRead = 0;
    std::size_t fBytesRead = 0;
};

// A relationship's internal target as an entry name: relative to the folder of the part that holds
// it, or from the package root when it starts with '/' ("../media/image1.png" of
// "word/header1.xml" is "media/image1.png"). The package's own relationships (_rels/.rels) belong
// to the part "".
std::string resolveTarget(const std::string& part, const std::string& target);

// Whether an attribute of the formats' on/off or boolean types is on: written, and not "0", "false"
// or "off".
bool isOn(pugi::xml_attribute attribute);

// Removes node with all it holds, its deepest nodes first: pugixml frees a subtree it removes by
// recursion, and a crafted file nests elements deeper than any stack would take in calls.
void removeNode(pugi::xml_node node);

// Declares in the package's content types ([Content_Types].xml) that its entries ending in
// extension are of contentType, unless a Default already declares that extension (in any case, as
// the package format compares them); marked changed where it adds one. A package without content
// types is left as it is: the caller decides whether that is an error.
void declareDefaultType(DocxPackage& package, const char* extension, const char* contentType);

// The part whose relationships an entry holds ("word/document.xml" for
// "word/_rels/document.xml.rels", "" for "_rels/.rels"); nothing for an entry that holds none.
std::optional<std::string> relationshipsSource(const std::string& entry);

} // namespace platform::office
