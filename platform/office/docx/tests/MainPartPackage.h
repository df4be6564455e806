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

} // namespace office_testing
