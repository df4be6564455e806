#pragma once

#include <QByteArray>

#include "testing/ZipBuilder.h"

namespace office_testing {

// A package of a main part alone, word/document.xml, for a test to add more entries to and write.
inline testing_support::ZipBuilder packageOf(const QByteArray& document)
{
    testing_support::ZipBuilder package;
    package
        .add("_rels/.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>")
        .add("word/document.xml", document);
    return package;
}

// A package of a body (what stands inside w:body) and a comments part of texts (w:comment
// elements), related from the main part.
inline testing_support::ZipBuilder commentedPackageOf(const QByteArray& body, const QByteArray& texts)
{
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    testing_support::ZipBuilder package
        = packageOf("<w:document " + w + "><w:body>" + body + "</w:body></w:document>");
    package
        .add("word/_rels/document.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
            "Target=\"comments.xml\"/></Relationships>")
        .add("word/comments.xml", "<w:comments " + w + ">" + texts + "</w:comments>");
    return package;
}

} // namespace office_testing
