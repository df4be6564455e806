/*
 * Gives the tests of skin loading a fresh settings store, folders to put archives in and a record
 * of the errors reported. SetUp points the program directory at a scratch install, and a test then
 * writes its archives and the default setting before it first asks for the provider, which looks
 * for the built-in skin as it is made. Reports gather in one list from SetUp on, so a test with
 * several stages clears the list or counts across them.
 */
#pragma once

#include "addin-pages/ZavSkinProvider.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "shell/ZavSkin.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/SkinFixtures.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tellora;

// Has hex letters in it, so its upper and lower case file names differ.
inline const QUuid kOther(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));

inline QString braced(const QUuid& id, bool lower)
{
    const QString text = id.toString(QUuid::WithBraces);
    return lower ? text.toLower() : text.toUpper();
}

// Skin archives in the three places the provider looks: the installation's skins folder (a
// scratch install root), the user's skin folder and the working folder's cache. The settings and
// the folders are the test's own.
class ZavSkinProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::TestEnvironment::clearHives();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            reports.push_back({ msg, level });
        });
        install
            = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("install").string());
        QDir().mkpath(install + "/skins");
        setProgramDirectory(DirectoryInfo::create(install));
        userSkins = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
        cache = SystemInfo::getWorkingDir(QStringLiteral("Tellora\\skins"))->FullName();
        QDir().mkpath(userSkins);
    }
    void TearDown() override
    {
        // Events still pending run while the singletons they may use exist. The listener goes last
        // because it captures this fixture: reports made while the singletons are freed still
        // reach a living list.
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ZavSkinProvider::freeInstance();
        setProgramDirectory(nullptr);
        QDir(cache).removeRecursively();
        ErrorHandler::instance().setErrorListener(nullptr);
    }
    // A skin archive titled title at path.
    static void writeSkin(const QString& path, const QByteArray& title)
    {
        skin_fixtures::SkinEntries(
            "title=" + title + "\r\nversion=2.0\r\ncolor.display.background=336699\r\n")
            .write(path);
    }
    QString builtInPath() const
    {
        return install + "/skins/" + braced(ZavSkin::defaultSkinId(), true) + ".zip";
    }
    static void setDefaultSkinSetting(const QString& value)
    {
        AppProps::setStringProperty(AppProps::rootKey(), "DefaultSkin", value);
    }
    int fatalCount() const
    {
        // Level 3 is the one counted here; reports of other levels stay in the list unseen.
        return int(
            std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.second == 3; }));
    }

    QString install;
    QString userSkins;
    QString cache;
    std::vector<std::pair<QString, int>> reports;
};
