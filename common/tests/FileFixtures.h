/*
 * Gives the file tests a scratch folder and whole-file write and read helpers.
 */
#pragma once

#include "testing/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>

// Small files and folders made by the tests themselves.
inline QString scratchDir(const char* hint)
{
    return QString::fromStdString(testing_support::TestEnvironment::makeScratchDir(hint).string());
}

// Throws on a failed or short write, so no test runs on a broken fixture.
inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write the fixture " + path.toStdString());
}

// A file that cannot be opened reads as empty, just like an empty one.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
