#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "common/ServiceAddresses.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/SkinFixtures.h"

#include <QFile>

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

    EXPECT_EQ(ZavSkinProvider::getInstance().requestSkin(id, &w), nullptr);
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
    ZavSkinProvider::getInstance().requestSkin(next, &w);
    ASSERT_TRUE(processEventsUntil([&] { return w.skin().SkinId() == next; }));
    EXPECT_EQ(server.requestCount(nextPath), 1);
}

TEST_F(SkinDownloadWindowTest, AFailedDownloadReachesTheWindowAndChangesNothing)
{
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    MessageCounter messages;
    w.installEventFilter(&messages);
    const QUuid id = QUuid::createUuid();
    const QUuid before = w.skin().SkinId();

    EXPECT_EQ(ZavSkinProvider::getInstance().requestSkin(id, &w), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return messages.count == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.skin().SkinId(), before);
    EXPECT_TRUE(ZavSkinProvider::getInstance().isBlacklisted(id));
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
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
        ZavSkinProvider::getInstance().requestSkin(id, &w);
        ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
    }
    QFile::setPermissions(
        w.getSound()->getClassification()->FullName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(w.getSound()->getSkinId(), before);
    EXPECT_EQ(skinInFile(), before);
    EXPECT_NE(w.skin().SkinId(), id);
}
