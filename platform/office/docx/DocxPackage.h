#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

namespace platform::office {

// Why a document could not be opened or saved; the text names the file and what is wrong with it.
class DocxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A .docx file as its zip package: the main document part is held as an XML tree that callers
// edit in place; every other entry is copied from the original file as it was when the package is
// written again, so nothing the system does not understand is lost.
class DocxPackage {
public:
    // Reads the whole file; throws DocxError when it is no zip archive, has no main document part
    // (the office-document relationship of _rels/.rels) or that part is not well-formed XML.
    explicit DocxPackage(const QString& path);
    ~DocxPackage();
    DocxPackage(const DocxPackage&) = delete;
    DocxPackage& operator=(const DocxPackage&) = delete;

    const QString& path() const { return fPath; }
    // The entry name of the main document part ("word/document.xml" as most writers name it).
    const std::string& mainPartName() const { return fMainPartName; }
    pugi::xml_document& mainPart() { return fMainPart; }

    // Writes the package to path through a temporary file and a rename: the main part as its tree
    // stands now, every other entry as it was read. Throws DocxError; path then keeps what it held.
    void write(const QString& path) const;

private:
    QByteArray fOriginal;
    QString fPath;
    std::string fMainPartName;
    pugi::xml_document fMainPart;
};

} // namespace platform::office
