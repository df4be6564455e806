// The whole upload of a sound with two photos and their spoken comments, as "Upload to web" runs
// it: the session start against the loopback server, the photo worker preparing the upload folder
// with the sizes the service asked for, every file posted, and the address of the album opened.

#include "wizards/tests/UploadFixture.h"
#include "wizards/tests/UploadSounds.h"

#include "common/FileInfo.h"
#include "photos/FotoWorker.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTrackList.h"
#include "testing/RealRecorder.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "wizards/FileUploader.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTest>

using namespace tellora;
using testing_support::HttpAnswer;
using testing_support::HttpRequest;

namespace {

// Stands in for the preparation step: runs the photo worker on the wizard's sounds with the
// wizard's photo settings into a new upload folder, then goes on to the transfer.
class PreparationStandIn : public TWizardStep {
public:
    using TWizardStep::TWizardStep;
    QString className() const override { return QStringLiteral("TStepPrepareFiles"); }
    void activate(TWizardStep* oldStep) override
    {
        TWizardStep::activate(oldStep);
        const IDirectoryInfoPtr upload
            = DirectoryInfo::create(QDir::tempPath() + "/FotoMail")->uniqueSubdir(QStringLiteral("upload_"));
        fMgr->setTempShrinkedImagesDir(upload);
        auto* worker = new FotoWorker({}, {}, nullptr, fMgr->View()->getMessageTarget());
        std::vector<ISoundTrackPtr> sounds;
        for (int i = 0; i < fMgr->Sounds()->Count(); ++i)
            sounds.push_back(fMgr->Sounds()->getItem(i));
        worker->setSounds(sounds);
        worker->setTempDir(upload);
        worker->setTempShrinkImagesArchive(FileInfo::create(QDir::tempPath() + "/slides.zav"));
        worker->setImageProps(fMgr->ImageProps());
        givenProps = fMgr->ImageProps();
        worker->setOnTerminate(this, [this, worker] {
            workerError = worker->ErrorMessage();
            fMgr->activate(QStringLiteral("TStepTranferring"), this);
        });
        worker->start();
    }
    inline static TImageProps givenProps;
    inline static QString workerError;
};

class UploadFlow : public UploadTest {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        AppProps::setPreferredAudioFormat("foto", tafWma);
        fFormer = WizardManager::stepMaker(QStringLiteral("TStepPrepareFiles"));
        WizardManager::setStepMaker(
            QStringLiteral("TStepPrepareFiles"), &TWizardStep::create<PreparationStandIn>);
        UploadTest::SetUp();
    }
    void TearDown() override
    {
        UploadTest::TearDown();
        WizardManager::setStepMaker(QStringLiteral("TStepPrepareFiles"), fFormer);
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
    }

private:
    WizardManager::StepMaker fFormer;
};

QByteArray partHead(const QByteArray& body, const QByteArray& field)
{
    const qsizetype at = body.indexOf("name=\"" + field + "\"");
    return at < 0 ? QByteArray() : body.mid(at, body.indexOf("\r\n", at) - at);
}

} // namespace

TEST_F(UploadFlow, TwoPhotosWithCommentsArePreparedAsAskedPostedAndTheAlbumOpened)
{
    SoundTrackList sounds;
    sounds.Add(soundWithPhoto(QStringLiteral("Beach Day")));
    sounds.Add(soundWithPhoto(QStringLiteral("Old Town")));
    manager->setSounds(&sounds);
    manager->Title = QStringLiteral("Summer 2026");
    HttpAnswer session
        = HttpAnswer::page(QStringLiteral("<html><body>imageWidth=640| thumbWidth=120| "
                                          "includeOriginals=TRUE| posturl=%1| nextaction=upload"
                                          "</body></html>")
                               .arg(server.url("/upload.php").toString())
                               .toUtf8());
    session.setCookies = { "PHPSESSID=s3ss10n; Path=/" };
    server.serve("/Tellora.php", session);
    // Each answer comes in pieces, so that the page can be seen part-way.
    server.serve(
        "/upload.php", HttpAnswer::slow("<body>status=ok|url=http://127.0.0.1/album/1</body>", 16, 80));

    manager->startWith(QStringLiteral("TStepUploadInitialize"));
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return activeStep() == "TStepActivatePage" || server.requestCount("/upload.php") == 4; },
        120000));
    testing_support::saveGrab(*window, QStringLiteral("Upload_flow_transfer_part_way"));
    ASSERT_TRUE(reached("TStepActivatePage", 60000)) << activeStep().toStdString();
    EXPECT_EQ(PreparationStandIn::workerError, QString());
    ASSERT_EQ(server.requests("/Tellora.php").size(), 1);
    EXPECT_TRUE(server.requests("/Tellora.php")[0].target.startsWith("/Tellora.php"));
    EXPECT_EQ(PreparationStandIn::givenProps.width, 640);
    EXPECT_EQ(PreparationStandIn::givenProps.thumbwidth, 120);
    EXPECT_TRUE(PreparationStandIn::givenProps.original);

    // The upload folder as the worker left it: photos 640 wide, thumbnails 120.
    const QString folder = manager->TempShrinkedImagesDir()->FullName();
    EXPECT_EQ(QImageReader(folder + "/Beach+Day.jpg").size(), QSize(640, 480));
    EXPECT_EQ(QImageReader(folder + "/Beach+Day.jpg.thumb.jpg").size(), QSize(120, 90));

    // One post a file, in the order of the names, each with the session's cookie and a file.
    QStringList names;
    manager->TempShrinkedImagesDir()->getFileNames(QStringLiteral("*.*"), names, true);
    ASSERT_GE(names.size(), 5) << names.join(',').toStdString();
    const QList<HttpRequest> posts = server.requests("/upload.php");
    ASSERT_EQ(posts.size(), names.size());
    for (int i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(posts[i].header("Cookie"), "PHPSESSID=s3ss10n");
        EXPECT_TRUE(partHead(posts[i].body, "file").endsWith("filename=\"" + names[i].toUtf8() + "\""));
        const bool last = i == posts.size() - 1;
        EXPECT_EQ(!partHead(posts[i].body, "finished").isEmpty(), last);
        EXPECT_EQ(!partHead(posts[i].body, "title").isEmpty(), last);
    }
    EXPECT_TRUE(posts.last().body.contains("name=\"title\"\r\n\r\nSummer+2026\r\n"));

    // The transfer page's counts at the end: every photo and every comment of the sounds.
    EXPECT_EQ(manager->UploadProgress().numImages, 2);
    EXPECT_EQ(manager->UploadProgress().numAudio, 2);
    TWizardStep* transfer = nullptr;
    for (const QPointer<TWizardStep>& step : manager->steps()) {
        if (step && step->className() == "TStepTransferring")
            transfer = step;
    }
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->findChild<QLabel*>(QStringLiteral("lblImagesCount"))->text(), "2 [2]");
    EXPECT_EQ(transfer->findChild<QLabel*>(QStringLiteral("lblSoundsCount"))->text(), "2 [2]");
    EXPECT_EQ(manager->Step()->title(), "Transfer complete");
    testing_support::saveGrab(*window, QStringLiteral("Upload_flow_result"));
    OpenedUrls opened;
    QTest::mouseClick(manager->Step()->findChild<QPushButton*>(QStringLiteral("btnOpen")), Qt::LeftButton);
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl("http://127.0.0.1/album/1") });
}
