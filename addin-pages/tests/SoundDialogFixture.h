#pragma once

#include "sounds/tests/SoundLayerFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/RecorderWindowHooks.h"
#include "shell/Startup.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/IDirectoryPlayList.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/tests/WavFixtures.h"
#include "testing/ExternalProgram.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/SkinFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using testing_support::saveGrab;
using namespace tellora;

// The bytes of the file at path; a missing file reads as "<missing>", never as an empty file.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The recorder window over the real sound manager and the fake recorder component, its voice
// folder holding generated WAVs: a.wav (2 s) and b.wav (1 s).
class SoundDialogWindowTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        voice = dir + "/voice";
        QDir().mkpath(voice);
        writeWav(voice + "/a.wav", 2.0);
        writeWav(voice + "/b.wav", 1.0);
        Startup::setSleeper([](int) {});
    }
    void TearDown() override
    {
        window.reset();
        Startup::setSleeper(nullptr);
        setNoHints(false);
        SoundLayerTest::TearDown();
    }
    // The settings module is one per process: a test program keeps to one.
    void useModule(const char* module)
    {
        AppProps::createInstance(QLatin1String(module));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    }
    static void writeWav(const QString& path, double seconds)
    {
        testing_support::writeFileBytes(path.toStdString(),
            wav_fixtures::recorderWav(
                8000, 1, wav_fixtures::bytesOf(testing_support::sineSamples(440.0, 8000, seconds))));
    }
    // A skin archive of that identifier in the user's skin folder, as a download leaves it.
    static void writeLocalSkin(const QUuid& id, const char* entries)
    {
        const QString skins
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
        QDir().mkpath(skins);
        skin_fixtures::SkinEntries(entries).write(skins + "/" + id.toString(QUuid::WithBraces) + ".zip");
    }
    // Clicks the thumbnail of the skin in a skin panel's view, as the user does; false when the
    // view shows none of it.
    static bool clickSkinThumbnail(QListWidget* thumbs, const QUuid& id)
    {
        for (int row = 0; thumbs && row < thumbs->count(); ++row)
            if (thumbs->item(row)
                    ->data(Qt::UserRole)
                    .toString()
                    .contains(id.toString(QUuid::WithBraces), Qt::CaseInsensitive)) {
                thumbs->setCurrentRow(row);
                emit thumbs->itemClicked(thumbs->item(row));
                return true;
            }
        return false;
    }
    TFoSoundDialog2& open(const IPlaylistPtr& playList = nullptr, const QStringList& arguments = {})
    {
        window = std::make_unique<TFoSoundDialog2>(playList, arguments);
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }
    QString shownTitle() const { return window->findChild<QLabel*>("lblTitle")->text(); }
    // The skin the selected sound's file holds, read afresh; all f's when it cannot be read.
    QUuid skinInFile() const
    {
        const ISoundTrackPtr fresh = SoundTrack::createFromFile(
            window->getSound()->getClassification(), SoundTrackFactory::getDefaultFactory()->getStore());
        if (!fresh || !fresh->getImplementation()->loadHeaderInfo())
            return QUuid("{ffffffff-ffff-ffff-ffff-ffffffffffff}");
        return fresh->getSkinId();
    }
    QString folderOf(const IPlaylistPtr& playList) const
    {
        auto folderList = std::dynamic_pointer_cast<IDirectoryPlayList>(playList);
        return folderList ? QDir(folderList->Directory()->FullName()).canonicalPath() : QString();
    }

    QString voice;
    std::unique_ptr<TFoSoundDialog2> window;
};

// The window with its own page factories, in the word processor's settings; each case reads the
// skins anew from its own settings and folders.
class SoundDialogPagesTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        ZavSkinProvider::freeInstance();
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        useModule("mso-word");
    }
    void TearDown() override
    {
        SoundDialogWindowTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AbstractPageFactory::clearRegistry();
        ZavSkinProvider::freeInstance();
    }
    // A skin archive in the user's skin folder, dark with a yellow tray text and red text on
    // white fields; its GUID.
    static QUuid writeDuskSkin()
    {
        const QUuid dusk(QStringLiteral("{5d2c7a10-3b4e-4f60-9a8b-7c6d5e4f3a21}"));
        const QString userSkins
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
        QDir().mkpath(userSkins);
        skin_fixtures::SkinEntries("title=Dusk\r\nversion=2.0\r\ncolor.display.background=203040\r\n"
                                   "color.display.foreground=E8E8F0\r\ncolor.tray.background=203040\r\n"
                                   "color.tray.foreground=F0C040\r\ncolor.white.foreground=A01010\r\n")
            .write(userSkins + "/" + dusk.toString(QUuid::WithBraces) + ".zip");
        return dusk;
    }
};
