#pragma once

#include <QFile>
#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

// LibreOffice as the independent reader of what the office model writes.
namespace office_testing {

// Runs LibreOffice once over files, converting each into folder, with a profile of its own in a
// temporary folder so that no other run and no user setting is shared.
inline void convertAll(
    const char* format, const std::vector<QString>& files, const std::filesystem::path& folder)
{
    const std::filesystem::path profile = testing_support::TestEnvironment::makeScratchDir("lo-profile");
    std::vector<std::string> args { "libreoffice", "-env:UserInstallation=file://" + profile.string(),
        "--headless", "--convert-to", format, "--outdir", folder.string() };
    for (const QString& file : files)
        args.push_back(file.toStdString());
    const auto converted = testing_support::runProgram(args, std::chrono::seconds(120));
    ASSERT_EQ(converted.exitCode, 0) << converted.out << converted.err;
}

inline QString readText(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QString read = QString::fromUtf8(file.readAll());
    read.remove(QChar(0xfeff));
    return read;
}

} // namespace office_testing
