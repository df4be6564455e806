// The export chooser and the preparation of the photos and comments, offscreen over the real
// recorder component and the real photo worker; mails go through the real xdg-email to a
// stand-in mail program, unzip and our zip reader look into the shows.

#include "wizards/tests/MailFixture.h"

#include "common/RecorderMessages.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "common/ZipReader.h"
#include "photos/ZavXMLContainer.h"
#include "sounds/SoundTrackList.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/Screenshots.h"
#include "wizards/EmailMgr.h"
#include "wizards/TStepPrepareFiles.h"
#include "wizards/TfoWizard.h"
#include "wizards/WorkerProgressPanel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// Keeps the web addresses the desktop was asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Filled by the slot during the call that opens an address, so a test can read it straight
    // after the click.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name given as a string to setUrlHandler. Renaming it
    // still compiles but the handler is then no longer found, and it has to stay a slot taking one
    // QUrl. The moc file included at the end of the source supplies the lookup.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Drives a whole wizard by mouse clicks on widgets found by object name, on top of what MailTest
// provides. A test sets its AppProps and worker observer first, then calls open() and clicks its
// way on. What came out is read from the mails, the reports and the step shown.
class ExportStepsTest : public MailTest {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the wizard exists only while the mail
        // fixture does.
        MailTest::SetUp();
        setLanguage(QStringLiteral("en_US"));
        AppProps::setPreferredAudioFormat(QStringLiteral("foto"), tafWma);
        // Sends the mail road to the mail program. The webmail test turns this on again before it
        // calls open().
        AppProps::setUseWebmail(false);
    }
    void TearDown() override
    {
        // Deleting through the QPointer covers both endings: a wizard that closed and freed itself
        // left null here, and deleting null does nothing.
        delete window.data();
        flushEvents();
        // The observers capture locals of the test body by reference. One left in place would
        // write into dead variables as soon as the next test's preparation made its worker.
        TStepPrepareFiles::setWorkerObserver({});
        MailTest::TearDown();
    }
    // Shows the export wizard at its first step with the given sounds. The member keeps only the
    // latest window, and TearDown deletes only that one, so a test that opens several in a loop
    // has to bring each to its close before the next row.
    void open(const std::vector<ISoundTrackPtr>& sounds)
    {
        // The window has no parent, so no other widget deletes it. The tests use this: window
        // turning null is their proof that the wizard closed and freed itself.
        window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpExport));
        SoundTrackList list;
        for (const ISoundTrackPtr& sound : sounds)
            list.Add(sound);
        // The sounds are handed over before start(), because the first step shows their counts of
        // photos and voice comments.
        window->Manager()->setSounds(&list);
        window->show();
        window->Manager()->start();
        QCoreApplication::processEvents();
    }
    template <class T = QWidget> T* child(const char* name)
    {
        // The search covers the whole window and gives one match. Steps already left keep their
        // widgets, so for a name that several steps use, such as lblError, look below
        // Manager()->Step() instead, as the mail and upload tests do.
        T* widget = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    // The mouse events are delivered before this returns, so whatever the button's handler does
    // directly, such as changing the step, can be checked on the next line. Work left to a thread
    // or a queued event still needs a wait.
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // Waits until the photo worker of the preparation has freed itself.
    void waitForWorker(QPointer<FotoWorker>& worker)
    {
        // The QPointer becomes null when the worker object is deleted. A pointer that never
        // received a worker is null as well and passes at once, so a test that depends on the
        // worker should assert the pointer first. The limit is two minutes, and running into it is
        // recorded as a failure without leaving the test.
        EXPECT_TRUE(testing_support::processEventsUntil([&] { return worker.isNull(); }, 120000));
        flushEvents();
    }

    QPointer<TfoWizard> window;
};

} // namespace

TEST_F(ExportStepsTest, TheChooserCountsAndOpensTheUploadRoadAndItsInformationPage)
{
    open({ withPhotos(wmaSound(QStringLiteral("a.wma"), QStringLiteral("Trip")),
        { QStringLiteral("1.jpg"), QStringLiteral("2.jpg") }) });
    EXPECT_EQ(window->Manager()->Step()->className(), QStringLiteral("TStepSelectAnyAction"));
    testing_support::saveGrab(*window, QStringLiteral("Export_chooser"));
    EXPECT_EQ(text("lblImageCount"), QStringLiteral("2"));
    EXPECT_FALSE(child<QPushButton>("btnFacebook")->isEnabled()) << "posting is not offered";
    EXPECT_FALSE(child<QPushButton>("btnOk")->isVisible());
    EXPECT_EQ(child<QCheckBox>("cbVoiceComments")->text(), QStringLiteral("Include 1 voice comments"));
    EXPECT_EQ(child<QComboBox>("cbSize")->currentText(), QStringLiteral("800x600"));

    UrlCatcher catcher;
    // Takes https addresses away from the desktop for this one click, so no browser starts. The
    // handler is removed right after it, since the catcher is a local object and the registration
    // is global to the program.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    click("btnInfo");
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].host(), ServiceAddresses::uploadService().host());
    EXPECT_EQ(catcher.urls[0].path(), QStringLiteral("/ZAV-info.php"));

    TestStepRows upload({ QStringLiteral("TStepUploadInitialize") });
    click("btnUpload");
    EXPECT_EQ(window->Manager()->Step()->className(), QStringLiteral("TStepUploadInitialize"));
    // open() started the manager as wpExport. Choosing the upload turns the same manager into the
    // upload process and gives it the host, with no second wizard.
    EXPECT_EQ(window->Manager()->ProcessVariant(), wpUpload);
    EXPECT_EQ(window->Manager()->Host, ServiceAddresses::uploadService().toString());
}

// The mail road packs a slide show, which carries only recordings with photos, and mails it: a
// recording with its photos arrives inside the show; one without photos is named in a warning
// while the others go; alone it is the preparation's error and nothing is mailed (it was mailed as
// an empty show before, and the wizard closed as if the recording had gone).
TEST_F(ExportStepsTest, MailRoadMailsTheShowWithItsRecordingsOrSaysWhichItCannotCarry)
{
    struct Case {
        const char* name;
        bool withoutPhotos;
        bool withPhotos;
    };
    // The rows cover the combinations with at least one recording. The first expects a mail and no
    // report, the second a mail and one warning, the third an error in the step and no mail.
    const Case cases[] = {
        { "with photos", false, true },
        { "without photos, beside one with", true, true },
        { "without photos, alone", true, false },
    };
    // Numbers the files of each row: the first uses trip0.wma and t0.jpg, the second voice1.wma,
    // trip1.wma and t1.jpg, so no row meets the files of an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // The mail program keeps its mails across the rows, so each row compares with the count at
        // its start. The first row waits for one mail more than this, while the last expects the
        // count unchanged.
        const int mailsBefore = static_cast<int>(mailer->addresses().size());
        std::vector<ISoundTrackPtr> sounds;
        if (c.withoutPhotos)
            sounds.push_back(wmaSound(QStringLiteral("voice%1.wma").arg(n), QStringLiteral("Voice only")));
        if (c.withPhotos)
            sounds.push_back(withPhotos(wmaSound(QStringLiteral("trip%1.wma").arg(n), QStringLiteral("Trip")),
                { QStringLiteral("t%1.jpg").arg(n) }));
        ++n;
        open(sounds);
        click("btnEmail");
        EXPECT_EQ(window->Manager()->Step()->className(), QStringLiteral("TStepPrepareFiles"));
        if (!c.withPhotos) {
            auto* error = window->Manager()->Step()->findChild<QLabel*>(QStringLiteral("lblError"));
            ASSERT_TRUE(error);
            ASSERT_TRUE(testing_support::processEventsUntil([&] { return error->isVisible(); }));
            EXPECT_TRUE(error->text().contains(QStringLiteral("Voice only"))) << error->text().toStdString();
            EXPECT_TRUE(error->text().contains(QStringLiteral("not mailed"))) << error->text().toStdString();
            testing_support::saveGrab(*window, QStringLiteral("Export_mail_without_photo"));
            // Lets queued events run before counting, so that a mail started behind the error
            // would have its chance to show up.
            flushEvents();
            EXPECT_EQ(static_cast<int>(mailer->addresses().size()), mailsBefore) << "nothing is mailed";
            EXPECT_FALSE(window.isNull()) << "the wizard stays and says why";
            click("btnCancel");
            continue;
        }
        if (!c.withoutPhotos)
            testing_support::saveGrab(*window, QStringLiteral("Export_preparation"));
        const auto mail = mailWhenDone(mailsBefore + 1, 120000);
        ASSERT_TRUE(mail);
        // A recording left behind gives exactly one report, and a show that carries everything
        // gives none. The size is tested again below because this expectation does not stop the
        // test, and reports[0] needs an entry.
        EXPECT_EQ(reports.size(), c.withoutPhotos ? 1 : 0) << reports.join('\n').toStdString();
        if (c.withoutPhotos && !reports.isEmpty()) {
            EXPECT_TRUE(reports[0].contains(QStringLiteral("Voice only"))) << reports[0].toStdString();
            EXPECT_FALSE(reports[0].contains(QStringLiteral("Trip"))) << reports[0].toStdString();
        }
        EXPECT_TRUE(mail->subject.isEmpty());
        EXPECT_TRUE(mail->body.startsWith(QStringLiteral("I have attached a slide show for you")));
        ASSERT_EQ(mail->attachments.size(), 1);
        EXPECT_EQ(QFileInfo(mail->attachments[0]).suffix(), QStringLiteral("zav"));
        const auto test = unzipTest(mail->attachments[0]);
        EXPECT_EQ(test.exitCode, 0) << test.out;
        // The recording with photos is in the show, with its photo.
        const auto listing
            = testing_support::runProgram({ "unzip", "-Z1", mail->attachments[0].toStdString() });
        // unzip -Z1 prints one entry name per line. Skipping empty parts drops the piece after the
        // last line break.
        const QStringList entries = QString::fromStdString(listing.out).split(u'\n', Qt::SkipEmptyParts);
        // In the row with two recordings, a count of one also proves that the recording without
        // photos was left out of the show. Either extension counts, so the check does not depend
        // on the sound format in the show.
        EXPECT_EQ(entries.filter(QRegularExpression(QStringLiteral("\\.(wma|mp3)$"))).size(), 1)
            << listing.out;
        EXPECT_EQ(entries
                      .filter(QRegularExpression(
                          QStringLiteral("\\.jpg$"), QRegularExpression::CaseInsensitiveOption))
                      .size(),
            1)
            << listing.out;
        flushEvents();
        EXPECT_TRUE(window.isNull()) << "the wizard closes once the mail is handed over";
    }
}

// With webmail chosen the packed show is the one file the webmail step offers.
TEST_F(ExportStepsTest, WithWebmailThePackedShowGoesToTheWebmailStep)
{
    // Overrides the value from SetUp and has to come before the click on btnEmail, which leads to
    // the webmail step only with this choice.
    AppProps::setUseWebmail(true);
    open({ withPhotos(
        wmaSound(QStringLiteral("w.wma"), QStringLiteral("Web")), { QStringLiteral("w.jpg") }) });
    click("btnEmail");
    // The preparation runs in a thread, so the step changes some time after the click. The window
    // is tested first because a wizard that closed by mistake leaves a null pointer; the wait then
    // times out as a plain failure.
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return window && window->Manager()->Step()->className() == QLatin1String("TStepWebmail"); },
        120000));
    auto* files = child<QListWidget>("lbFiles");
    ASSERT_EQ(files->count(), 1);
    const IFileInfoPtr show = window->Manager()->TempShrinkedImagesArchive();
    ASSERT_TRUE(show);
    EXPECT_EQ(files->item(0)->text(), show->Name());
    // The list shows only the file's name, while the clipboard holds its full path.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), show->FullName());
    EXPECT_EQ(unzipTest(show->FullName()).exitCode, 0);
    EXPECT_TRUE(mailer->addresses().isEmpty());
    testing_support::saveGrab(*window, QStringLiteral("Export_to_webmail"));
}

TEST_F(ExportStepsTest, LargerPhotoChoiceKeepsQualityAndThumbnails)
{
    open({ withPhotos(
        wmaSound(QStringLiteral("b.wma"), QStringLiteral("Big")), { QStringLiteral("big.jpg") }) });
    // Taken before the choice, so that quality and thumbnail size are compared with what this
    // manager started with and not with fixed numbers.
    const TImageProps before = window->Manager()->ImageProps();
    // Index 1 is the 1024x768 entry, where the chooser starts at 800x600. Changing the order of
    // the entries breaks this line.
    child<QComboBox>("cbSize")->setCurrentIndex(1);
    click("btnEmail");
    const TImageProps after = window ? window->Manager()->ImageProps() : TImageProps {};
    EXPECT_EQ(QSize(after.width, after.height), QSize(1024, 768));
    EXPECT_EQ(after.quality, before.quality);
    EXPECT_EQ(QSize(after.thumbwidth, after.thumbheight), QSize(before.thumbwidth, before.thumbheight));
    const auto mail = mailWhenDone(1, 120000);
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->attachments.size(), 1);
    const ZipReader zip(mail->attachments[0]);
    // Decodes the packed photo itself: the manager's properties alone would not show that the
    // worker used them. The entry names are printed on failure because a missing big.jpg would
    // also end here, as an image without a valid size.
    EXPECT_EQ(QImage::fromData(zip.read(QStringLiteral("big.jpg"), 1 << 26)).size(), QSize(1024, 768))
        << zip.entryNames().join(' ').toStdString();
}

// The chooser counts every photo of the sound; every one of them goes into the show it mails, the
// sound speaking over the first.
TEST_F(ExportStepsTest, EveryPhotoTheChooserCountsGoesIntoTheShow)
{
    open({ withPhotos(wmaSound(QStringLiteral("two.wma"), QStringLiteral("Two")),
        { QStringLiteral("first.jpg"), QStringLiteral("second.jpg") }) });
    EXPECT_EQ(text("lblImageCount"), QStringLiteral("2"));
    click("btnEmail");
    const auto mail = mailWhenDone(1, 120000);
    ASSERT_TRUE(mail);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    ASSERT_EQ(mail->attachments.size(), 1);
    const ZipReader zip(mail->attachments[0]);
    const QStringList entries = zip.entryNames();
    for (const char* photo : { "first.jpg", "second.jpg" })
        EXPECT_TRUE(entries.contains(QLatin1String(photo)))
            << photo << ": " << entries.join(' ').toStdString();
    // Both photos being packed is not enough, as the show's document has to refer to the second
    // one too. That is the photo no sound speaks over, and so the one that could be dropped from
    // it.
    const QByteArray document = zip.read(ZavXMLContainer::kDocumentEntry, 1 << 20);
    EXPECT_TRUE(document.contains("second.jpg")) << document.toStdString();
}

TEST_F(ExportStepsTest, WorkerErrorShowsInRedWithOnlyCancel)
{
    const QString locked = dir + QStringLiteral("/locked");
    QDir().mkpath(locked);
    open({ withPhotos(
        wmaSound(QStringLiteral("c.wma"), QStringLiteral("Err")), { QStringLiteral("e.jpg") }) });
    QPointer<FotoWorker> worker;
    std::unique_ptr<testing_support::ReadOnlyFolder> readOnly;
    // The observer receives the worker during the click. It points the show into the locked folder
    // and only then makes that folder read-only, so packing fails on a real file error. The holder
    // lives outside the lambda because the folder must stay read-only for as long as the worker
    // runs.
    TStepPrepareFiles::setWorkerObserver([&](FotoWorker* w) {
        worker = w;
        w->setTempShrinkImagesArchive(FileInfo::create(locked + QStringLiteral("/show.zav")));
        readOnly = std::make_unique<testing_support::ReadOnlyFolder>(locked.toStdString());
    });
    click("btnEmail");
    waitForWorker(worker);
    // Released only after the worker has gone; any earlier and the show might still be written.
    readOnly.reset();
    ASSERT_TRUE(window);
    testing_support::saveGrab(*window, QStringLiteral("Export_preparation_error"));
    EXPECT_TRUE(child<QLabel>("lblError")->isVisible());
    EXPECT_TRUE(text("lblError").contains(QStringLiteral("show.zav"))) << text("lblError").toStdString();
    EXPECT_EQ(child<QLabel>("lblError")->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(text("lblStatus"), QStringLiteral("Error"));
    EXPECT_FALSE(child<QPushButton>("btnOk")->isVisible());
    EXPECT_TRUE(child<QPushButton>("btnCancel")->isVisible());
    EXPECT_TRUE(mailer->addresses().isEmpty());
}

// The worker cannot be stopped; once the user cancelled, its end mails nothing, even when it ends
// before the closed wizard is freed.
TEST_F(ExportStepsTest, CancelDuringPreparationMailsNothing)
{
    open({ withPhotos(
        wmaSound(QStringLiteral("d.wma"), QStringLiteral("Gone")), { QStringLiteral("g.jpg") }) });
    QPointer<FotoWorker> worker;
    TStepPrepareFiles::setWorkerObserver([&](FotoWorker* w) { worker = w; });
    // Counts the mail threads as they are reported. This catches a mail that was started, even if
    // it never reached the mail program.
    int mails = 0;
    EmailMgr::setThreadObserver([&](EmailThread*) { ++mails; });
    click("btnEmail");
    // The worker is made within the click, so the pointer is already set here. Without this check
    // the wait below would pass on a null pointer and the test would prove nothing.
    ASSERT_TRUE(worker);
    click("btnCancel");
    // The worker ends while the wizard's close is still queued.
    ASSERT_TRUE(worker->wait(120000));
    // The wait above blocked this thread without running events. Only now are the queued close and
    // the news of the worker's end delivered, which is the tight order this test is about.
    waitForWorker(worker);
    // The observer refers to the local counter, so it is removed before the test body ends.
    EmailMgr::setThreadObserver({});
    EXPECT_EQ(mails, 0);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}

// An uploaded slide show carries only recordings with photos. A recording without one is named
// before anything is uploaded: alone, as the preparation's error, and nothing is posted; beside
// one with photos, in a warning, and the other goes up whole and the upload completes.
TEST_F(ExportStepsTest, AnUploadNamesTheRecordingsWithoutAPhotoItCannotCarry)
{
    testing_support::LoopbackHttpServer service;
    // The upload service is now the local server, set before open() so that the chooser passes
    // this address on as the host.
    AppProps::setStringProperty(ServiceAddresses::settingsKey(),
        QLatin1String(ServiceAddresses::kUploadService), service.url(QString()).toString());
    // The first page names the address to post to, and the files then arrive at /upload.php.
    // Counting requests there therefore counts posted files and leaves out the opening exchange.
    service.serve("/Tellora.php",
        testing_support::HttpAnswer::page(
            "nextaction=upload| posturl=" + service.url(QStringLiteral("/upload.php")).toEncoded()));
    service.serve("/upload.php", testing_support::HttpAnswer::page("status=ok|url=http://127.0.0.1/album/1"));
    // Gives an empty name when the wizard has gone, so the waits below can poll it at any moment.
    const auto stepName = [&] { return window ? window->Manager()->Step()->className() : QString(); };
    // The label of the step shown (the steps before it keep theirs).
    const auto stepLabel = [&](const char* name) {
        return window->Manager()->Step()->findChild<QLabel*>(QLatin1String(name));
    };
    const auto postedFiles = [&] {
        QStringList names;
        for (const testing_support::HttpRequest& post : service.requests(QStringLiteral("/upload.php"))) {
            // The searched text filename=" is 10 characters long, so the name starts at at + 10
            // and runs to the next quote. With at = 40 and the closing quote at 59, the name is
            // the 59 - 40 - 10 = 9 characters from 50 on. Only the first file name of a post is
            // read.
            const qsizetype at = post.body.indexOf("filename=\"");
            names << QString::fromUtf8(post.body.mid(at + 10, post.body.indexOf('"', at + 10) - at - 10));
        }
        return names;
    };
    struct Case {
        const char* name;
        bool besideOneWithPhotos;
    };
    const Case cases[] = { { "alone", false }, { "beside-one-with-photos", true } };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // The server lives through both rows, so this marks where the posts of the present row
        // begin.
        const int postsBefore = service.requestCount(QStringLiteral("/upload.php"));
        std::vector<ISoundTrackPtr> sounds { wmaSound(
            QStringLiteral("voice%1.wma").arg(n), QStringLiteral("Voice only")) };
        if (c.besideOneWithPhotos)
            sounds.push_back(withPhotos(wmaSound(QStringLiteral("trip%1.wma").arg(n), QStringLiteral("Trip")),
                { QStringLiteral("t.jpg") }));
        ++n;
        open(sounds);
        click("btnUpload");
        if (!c.besideOneWithPhotos) {
            ASSERT_TRUE(testing_support::processEventsUntil([&] {
                return stepName() == QLatin1String("TStepPrepareFiles") && stepLabel("lblError")->isVisible();
            }));
            EXPECT_TRUE(stepLabel("lblError")->text().contains(QStringLiteral("Voice only")))
                << stepLabel("lblError")->text().toStdString();
            EXPECT_EQ(stepLabel("lblStatus")->text(), QStringLiteral("Error"));
            EXPECT_FALSE(child<QPushButton>("btnOk")->isVisible());
            testing_support::saveGrab(*window, QStringLiteral("Export_upload_without_photo"));
            // Gives a wrongly continued upload the chance to move on before the step and the
            // number of posts are checked.
            flushEvents();
            EXPECT_EQ(stepName(), QStringLiteral("TStepPrepareFiles"));
            EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
            EXPECT_EQ(service.requestCount(QStringLiteral("/upload.php")), postsBefore);
            click("btnCancel");
            continue;
        }
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return stepName() == QLatin1String("TStepActivatePage"); }, 120000));
        // Stops the test here if the warning is missing, because the next lines read reports[0].
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].contains(QStringLiteral("Voice only"))) << reports[0].toStdString();
        EXPECT_FALSE(reports[0].contains(QStringLiteral("Trip"))) << reports[0].toStdString();
        EXPECT_EQ(window->Manager()->Step()->title(), QStringLiteral("Transfer complete"));
        // Drops the posts of earlier rows. Two recordings were opened, so exactly one sound among
        // the rest shows that the voice-only one was not sent.
        const QStringList files = postedFiles().mid(postsBefore);
        EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("\\.(wma|mp3)$"))).size(), 1)
            << files.join(", ").toStdString();
        click("btnCancel");
    }
}

// Two sounds with three photos: what each kind of progress moves.
TEST_F(ExportStepsTest, ProgressCountsAndBytes)
{
    RecordingContainer container;
    // The manager gets a container in place of a wizard window, declared before it so that it
    // outlives the manager. No worker runs in this test; the progress events are made by hand.
    WizardManager mgr(&container, wpEmail);
    SoundTrackList sounds;
    sounds.Add(withPhotos(wmaSound(QStringLiteral("p1.wma"), QStringLiteral("One")),
        { QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg") }));
    sounds.Add(
        withPhotos(wmaSound(QStringLiteral("p2.wma"), QStringLiteral("Two")), { QStringLiteral("p3.jpg") }));
    mgr.setSounds(&sounds);
    QWidget step;
    WorkerProgressPanel panel(&step, 0);
    // Takes the totals from the manager's sounds, so setSounds has to come first. They are the
    // numbers in brackets below: 3 photos and 2 sounds.
    panel.reset(mgr, false);
    EXPECT_EQ(step.findChild<QProgressBar*>()->maximum(), 9);
    EXPECT_EQ(step.findChild<QProgressBar*>()->value(), 2);
    const auto label = [&](const char* name) { return step.findChild<QLabel*>(QLatin1String(name))->text(); };
    // The rows build on each other, since the panel adds up the amounts; they cannot be reordered
    // or run alone. Kind 0 counts images, kind 1 sounds, kind 2 moves only the bar, and kind 3
    // adds bytes without moving it. The bar follows the sum of the first three: 1, then 1 + 1 = 2,
    // then 2 + 2 = 4. After reset it stood at 2, so the first report sets it back to 1. The bytes
    // come to 1023 + 513 = 1536, shown as 1 kb because the half is cut off. Kind 7 changes
    // nothing.
    const struct {
        int kind;
        int amount;
        const char* images;
        const char* sounds;
        const char* bytes;
        int position;
    } steps[] = {
        { 0, 1, "1 [3]", "0 [2]", "0", 1 },
        { 1, 1, "1 [3]", "1 [2]", "0", 2 },
        { 2, 2, "1 [3]", "1 [2]", "0", 4 },
        { 3, 1023, "1 [3]", "1 [2]", "1023", 4 },
        { 3, 513, "1 [3]", "1 [2]", "1 kb", 4 },
        { 7, 50, "1 [3]", "1 [2]", "1 kb", 4 },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << s.kind << " amount " << s.amount);
        // Calls the handler directly, so the labels can be read at once without an event loop.
        panel.onWorkerProgress(WindowMessageEvent(WM_WORKER_PROGRESS, s.kind, s.amount));
        EXPECT_EQ(label("lblImages"), QLatin1String(s.images));
        EXPECT_EQ(label("lblSounds"), QLatin1String(s.sounds));
        EXPECT_EQ(label("lblBytes"), QLatin1String(s.bytes));
        EXPECT_EQ(step.findChild<QProgressBar*>()->value(), s.position);
        EXPECT_EQ(label("lblStatus"), QStringLiteral("Preparing images"));
    }
}

#include "ExportStepsTest.moc"
