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

// A writable copy of a fixture of folder in a fresh folder of its own, for a test to change.
inline QString copyOfFixtureIn(const std::string& folder, const std::string& name, const std::string& hint)
{
    namespace fs = std::filesystem;
    const fs::path path = testing_support::TestEnvironment::makeScratchDir(hint) / name;
    fs::copy_file(fs::path(folder) / name, path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    return QString::fromStdString(path.string());
}

inline QString copyOfFixture(const std::string& name, const std::string& hint)
{
    return copyOfFixtureIn(OFFICE_FIXTURES, name, hint);
}

inline QString copyOfLetter(const std::string& hint = "letter")
{
    return copyOfFixture("letter.docx", hint);
}

// report.docx, a report LibreOffice wrote from report.fodt beside it: a heading and a quote in
// their styles, "annual report" in bold with a footnote after the sentence, a table of two rows and
// an inline picture (report-chart.png).
inline QString copyOfReport(const std::string& hint = "report")
{
    return copyOfFixture("report.docx", hint);
}

} // namespace office_testing
