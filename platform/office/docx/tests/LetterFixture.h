#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>
#include <string>

#include "testing/TestEnvironment.h"

// letter.docx, a letter LibreOffice wrote from letter.fodt beside it: six paragraphs with bold
// text, a tab, a line break, an inline picture, an empty paragraph and text outside the Basic
// Multilingual Plane.
namespace office_testing {

inline QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A writable copy of the letter in a fresh folder of its own, for a test to change.
inline QString copyOfLetter(const std::string& hint = "letter")
{
    namespace fs = std::filesystem;
    const fs::path path = testing_support::TestEnvironment::makeScratchDir(hint) / "letter.docx";
    fs::copy_file(OFFICE_FIXTURES "/letter.docx", path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    return QString::fromStdString(path.string());
}

} // namespace office_testing
