#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "common/ServiceAddresses.h"
#include "platform/loader/OutsideLibraries.h"
#include "shell/TDownLoadURLEx.h"
#include "shell/ZavSkin.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/SkinFixtures.h"
#include "testing/WithoutLibraries.h"

#include <QDir>
#include <QFile>
#include <functional>

using testing_support::HttpAnswer;
using testing_support::processEventsUntil;

namespace {

// Counts the skin provider's messages that reach a window.
class MessageCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Type(WM_SKIN_DOWNLOAD_COMPLETE))
            ++count;
        return false;
    }
};

// The recorder window over the voice folder's sounds, the loopback server as the skin server.
class SkinDownloadWindowTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        useModule("mso-word");
        AppProps::setStringProperty(
            ServiceAddresses::settingsKey(), ServiceAddresses::kSkinServer, server.url("/").toString());
    }
    void TearDown() override
    {
        SoundDialogWindowTest::TearDown();
        ZavSkinProvider::freeInstance();
    }
    QString serveSkin(const QUuid& id, const QByteArray& properties)
    {
        const QString path = "/archive/"
            + QString::fromLatin1(QUrl::toPercentEncoding(id.toString(QUuid::WithBraces).toLower())) + ".zip";
        const QString file = dir + "/served.zip";
        skin_fixtures::SkinEntries(properties).write(file);
        QFile archive(file);
        archive.open(QIODevice::ReadOnly);
        server.serve(path, HttpAnswer::sized(archive.readAll()));
        return path;
    }
    QColor volumeThumb(TFoSoundDialog2& w, const char* grabName)
    {
        const QImage grab = saveGrab(w, grabName);
        auto* slider = w.findChild<OzCurvedSlider*>("sliderVolume");
        return grab.pixelColor(slider->mapTo(&w, slider->thumbRect().center()));
    }

    testing_support::LoopbackHttpServer server;
};

} // namespace

TEST_F(SkinDownloadWindowTest, ACompletedDownloadGoesOntoTheSoundAndTheWindow)
{
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    MessageCounter messages;
    w.installEventFilter(&messages);
    const QUuid id = QUuid::createUuid();
    const QString path = serveSkin(id, "title=Fetched\r\nversion=2.0\r\ncolor.display.foreground=CC2200\r\n");
    EXPECT_EQ(volumeThumb(w, "SkinDownloadWindowTest-before"), QColor(0x80, 0x80, 0x80));

    EXPECT_EQ(w.requestSkinForSound(id), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return w.skin().SkinId() == id; }));
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(server.requestCount(path), 1);
    EXPECT_EQ(w.getSound()->getSkinId(), id);
    EXPECT_EQ(skinInFile(), id);
    EXPECT_EQ(volumeThumb(w, "SkinDownloadWindowTest-fetched"), QColor(0xCC, 0x22, 0x00));
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
    // The next missing skin is fetched in turn.
    const QUuid next = QUuid::createUuid();
    const QString nextPath = serveSkin(next, "title=Next\r\nversion=2.0\r\n");
    w.requestSkinForSound(next);
    ASSERT_TRUE(processEventsUntil([&] { return w.skin().SkinId() == next; }));
    EXPECT_EQ(server.requestCount(nextPath), 1);
}

// A skin picked for the sound that does not arrive, however it fails (the server has none, the
// answer is no skin, far larger than any skin or from another server), is said once and goes
// nowhere: the sound's file keeps its name and its skin, and the skin folder holds nothing of it.
TEST_F(SkinDownloadWindowTest, ASkinThatDoesNotArriveIsToldAndStoredNowhere)
{
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    testing_support::LoopbackHttpServer elsewhere;
    const auto archivePath = [](const QUuid& id) {
        return "/archive/"
            + QString::fromLatin1(QUrl::toPercentEncoding(id.toString(QUuid::WithBraces).toLower())) + ".zip";
    };
    // What the user is told: the answer did not come, or it came and cannot be read.
    const QString notFetched = "The skin could not be fetched from %1.";
    const QString unreadable = "The skin from %1 cannot be used: its archive cannot be read.";
    struct Case {
        const char* name;
        std::function<HttpAnswer(const QUuid& id)> answer;
        QString told;
    };
    const auto archiveBytes = [&](const skin_fixtures::SkinEntries& entries) {
        const QString file = dir + "/made.zip";
        entries.write(file);
        return fileBytes(file);
    };
    const Case cases[] = {
        { "missing", [](const QUuid&) { return HttpAnswer::failing(404); }, notFetched },
        { "cut", [](const QUuid&) { return HttpAnswer::dropped(QByteArray(4000, 'z'), 1000); }, notFetched },
        { "not-a-skin",
            [](const QUuid&) { return HttpAnswer::page("<html><body>no such skin</body></html>"); },
            unreadable },
        { "damaged-archive",
            [&](const QUuid&) {
                QByteArray bytes = archiveBytes(skin_fixtures::SkinEntries());
                return HttpAnswer::sized(bytes.left(bytes.size() / 2));
            },
            unreadable },
        { "archive-of-no-skin",
            [&](const QUuid&) {
                return HttpAnswer::sized(
                    archiveBytes(skin_fixtures::SkinEntries().remove("skin.properties")));
            },
            unreadable },
        { "larger-than-any-skin",
            [](const QUuid&) {
                return HttpAnswer::sized(QByteArray(ZavSkinProvider::kMaxArchiveBytes + 1, 'z'));
            },
            notFetched },
        { "from-another-server",
            [&](const QUuid& id) {
                const QString file = dir + "/elsewhere.zip";
                skin_fixtures::SkinEntries("title=Elsewhere\r\nversion=2.0\r\n").write(file);
                QFile archive(file);
                archive.open(QIODevice::ReadOnly);
                elsewhere.serve(archivePath(id), HttpAnswer::sized(archive.readAll()));
                return HttpAnswer::redirect(302, elsewhere.url(archivePath(id)).toEncoded());
            },
            notFetched },
    };
    const QString soundFile = w.getSound()->getClassification()->FullName();
    const QByteArray soundBytes = fileBytes(soundFile);
    const QStringList voiceFiles = QDir(voice).entryList(QDir::Files);
    const QString skins = ZavSkinProvider::getInstance().SkinDir()->FullName();
    const QUuid before = w.skin().SkinId();
    QStringList tried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const QUuid id = QUuid::createUuid();
        tried << id.toString(QUuid::WithoutBraces);
        server.serve(archivePath(id), c.answer(id));

        EXPECT_EQ(w.requestSkinForSound(id), nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text.toStdString(),
            c.told.arg(ZavSkinProvider::archiveAddress(id).toString()).toStdString());
        EXPECT_EQ(w.skin().SkinId(), before);
        EXPECT_TRUE(ZavSkinProvider::getInstance().isBlacklisted(id));
        EXPECT_FALSE(ZavSkinProvider::getInstance().findSkinFile(id));
        EXPECT_EQ(fileBytes(soundFile), soundBytes);
        EXPECT_EQ(QDir(voice).entryList(QDir::Files), voiceFiles);
    }
    // Nothing of a refused download stays behind, nor its working file.
    const QStringList left = QDir(skins).entryList(QDir::Files | QDir::Hidden);
    for (const QString& id : tried)
        EXPECT_EQ(left.filter(id), QStringList {});
}

// On a machine without the zip library a good skin arrives whole but cannot be unpacked: the
// user is told that the library is missing, naming it, not that the archive is damaged; picked
// again, the same is said, and nothing of it is stored.
TEST_F(SkinDownloadWindowTest, ASkinThatCannotBeUnpackedForWantOfTheZipLibraryIsToldSo)
{
    if (!testing_support::runningWithoutLibraries(
            "TELLORA_TEST_WITHOUT_LIBZIP", { platform::loader::libzip().soname() }))
        return;
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    // A skin archive that loads elsewhere: the installation's built-in one, read as bytes.
    const IFileInfoPtr builtIn = ZavSkinProvider::getInstance().findSkinFile(ZavSkin::defaultSkinId());
    ASSERT_TRUE(builtIn);
    const QUuid id = QUuid::createUuid();
    const QString path = "/archive/"
        + QString::fromLatin1(QUrl::toPercentEncoding(id.toString(QUuid::WithBraces).toLower())) + ".zip";
    server.serve(path, HttpAnswer::sized(fileBytes(builtIn->FullName())));
    const QString soundFile = w.getSound()->getClassification()->FullName();
    const QByteArray soundBytes = fileBytes(soundFile);
    reports.clear();

    EXPECT_EQ(w.requestSkinForSound(id), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 1u);
    const QString told = reports[0].text;
    EXPECT_TRUE(told.startsWith("The skin from " + ZavSkinProvider::archiveAddress(id).toString()
        + " cannot be unpacked, as the program that unpacks it is missing: libzip"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("cannot be loaded")) << told.toStdString();
    EXPECT_EQ(server.requestCount(path), 1);

    reports.clear();
    EXPECT_EQ(w.requestSkinForSound(id), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text.toStdString(), told.toStdString());
    EXPECT_EQ(server.requestCount(path), 1);
    EXPECT_FALSE(ZavSkinProvider::getInstance().findSkinFile(id));
    EXPECT_EQ(fileBytes(soundFile), soundBytes);
}

// A skin arrives into the sound it was picked for, and into no other: the user went on to
// another sound meanwhile, which keeps its own skin and shows it.
TEST_F(SkinDownloadWindowTest, AnArrivingSkinGoesIntoTheSoundItWasPickedFor)
{
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    const QUuid id = QUuid::createUuid();
    const QString path = serveSkin(id, "title=Fetched\r\nversion=2.0\r\n");
    // Held back until the user has moved on: pieces a fifth of a second apart.
    QFile archive(dir + "/served.zip");
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    server.serve(path, HttpAnswer::slow(archive.readAll(), 512, 200));
    const QString picked = w.getSound()->getClassification()->FullName();
    const QUuid skinBefore = w.skin().SkinId();

    EXPECT_EQ(w.requestSkinForSound(id), nullptr);
    const int other = w.getPlayList()->getSelectedIndex() == 0 ? 1 : 0;
    w.getPlayList()->setSelectedIndex(other);
    QCoreApplication::processEvents();
    const QString selected = w.getSound()->getClassification()->FullName();
    ASSERT_NE(selected, picked);
    const QByteArray selectedBytes = fileBytes(selected);
    ASSERT_TRUE(processEventsUntil([&] { return !ZavSkinProvider::getInstance().isDownloading(); }, 30000));
    QCoreApplication::processEvents();

    EXPECT_EQ(fileBytes(selected), selectedBytes);
    EXPECT_EQ(skinInFile(), QUuid());
    EXPECT_EQ(w.skin().SkinId(), skinBefore);
    w.getPlayList()->setSelectedIndex(other == 0 ? 1 : 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(skinInFile(), id);
    EXPECT_EQ(w.skin().SkinId(), id);
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// The skin server cannot hold the one download slot: a skin that comes a byte now and then, or
// whose redirect's body runs on, ends as failed (by the download's deadline or its largest size)
// and is told, and a good skin picked meanwhile comes after it and goes onto the sound. A skin
// that failed, picked again, is told again and not asked for.
TEST_F(SkinDownloadWindowTest, AHeldUpSkinDoesNotKeepTheNextPickAwayAndAFailedOnePickedAgainIsTold)
{
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    struct Case {
        const char* name;
        std::function<HttpAnswer(const QString& goodPath)> answer;
    };
    const Case cases[] = {
        { "a-byte-now-and-then",
            [](const QString&) { return HttpAnswer::slow(QByteArray(100000, 'z'), 1, 200); } },
        { "a-redirect-whose-body-runs-on",
            [this](const QString& goodPath) {
                HttpAnswer runsOn = HttpAnswer::endless(QByteArray(4096, 'z'));
                runsOn.status = 302;
                runsOn.location = server.url(goodPath).toEncoded();
                return runsOn;
            } },
    };
    // Two seconds in place of the minutes a real download has.
    TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds(2000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const QUuid held = QUuid::createUuid();
        const QUuid good = QUuid::createUuid();
        const QString goodPath = serveSkin(good, "title=Good\r\nversion=2.0\r\n");
        const QString heldPath = "/archive/"
            + QString::fromLatin1(QUrl::toPercentEncoding(held.toString(QUuid::WithBraces).toLower()))
            + ".zip";
        server.serve(heldPath, c.answer(goodPath));

        EXPECT_EQ(w.requestSkinForSound(held), nullptr);
        EXPECT_EQ(w.requestSkinForSound(good), nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return w.skin().SkinId() == good; }, 60000));
        EXPECT_EQ(w.getSound()->getSkinId(), good);
        EXPECT_EQ(skinInFile(), good);
        EXPECT_EQ(server.requestCount(goodPath), 1);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text,
            "The skin could not be fetched from " + ZavSkinProvider::archiveAddress(held).toString() + ".");

        reports.clear();
        EXPECT_EQ(w.requestSkinForSound(held), nullptr);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.startsWith("The skin could not be fetched"))
            << reports[0].text.toStdString();
        EXPECT_EQ(server.requestCount(heldPath), 1);
        EXPECT_FALSE(ZavSkinProvider::getInstance().findSkinFile(held));
    }
    TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds(0));
}

TEST_F(SkinDownloadWindowTest, AFailingHeaderSaveKeepsTheSoundsSkinAndIsReported)
{
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    const QUuid id = QUuid::createUuid();
    serveSkin(id, "title=Fetched\r\nversion=2.0\r\n");
    const QUuid before = w.getSound()->getSkinId();
    if (auto* store = dynamic_cast<SoundStore*>(w.getSound()->getStore().get()))
        store->setHeldFileWait({ 2, 10 });
    {
        QFile::setPermissions(w.getSound()->getClassification()->FullName(), QFileDevice::ReadOwner);
        testing_support::ReadOnlyFolder readOnly(voice.toStdString());
        w.requestSkinForSound(id);
        ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
    }
    QFile::setPermissions(
        w.getSound()->getClassification()->FullName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(w.getSound()->getSkinId(), before);
    EXPECT_EQ(skinInFile(), before);
    EXPECT_NE(w.skin().SkinId(), id);
}
