// The upload to the web service offscreen against the loopback server: the session start and its
// replies, the transfer of the upload folder with its retries and failures, the result page and
// the wizard's hidden browser.

#include "wizards/tests/UploadFixture.h"

#include "platform/web/HiddenBrowser.h"
#include "testing/Screenshots.h"
#include "wizards/FileUploader.h"
#include "wizards/TStepTransferring.h"

#include <QProgressBar>
#include <QTcpServer>
#include <QTest>

using namespace tellora;
using testing_support::HttpAnswer;
using testing_support::HttpRequest;

namespace {

// One part of a multipart body: its field name, its file name (for a file) and its content.
struct FormPart {
    QByteArray name;
    QByteArray filename;
    QByteArray value;
};

QList<FormPart> formParts(const QByteArray& body)
{
    const QByteArray delimiter = QByteArray("--") + FileUploader::kBoundary;
    QList<FormPart> parts;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size() + 2;
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray part = body.mid(start, next - start);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(headEnd);
        FormPart form;
        const auto quoted = [&head](const QByteArray& key) {
            const qsizetype from = head.indexOf(key + "=\"");
            if (from < 0)
                return QByteArray();
            const qsizetype valueStart = from + key.size() + 2;
            return head.mid(valueStart, head.indexOf('"', valueStart) - valueStart);
        };
        form.name = quoted(" name");
        form.filename = quoted("filename");
        form.value = part.mid(headEnd + 4);
        parts << form;
        at = next + 2;
    }
    return parts;
}

QList<QByteArray> fieldNames(const HttpRequest& request)
{
    QList<QByteArray> names;
    for (const FormPart& part : formParts(request.body))
        names << part.name;
    return names;
}

QByteArray fileOf(const HttpRequest& request)
{
    for (const FormPart& part : formParts(request.body)) {
        if (part.name == "file")
            return part.filename;
    }
    return {};
}

QByteArray fieldOf(const HttpRequest& request, const QByteArray& name)
{
    for (const FormPart& part : formParts(request.body)) {
        if (part.name == name)
            return part.value;
    }
    return {};
}

// Receives the addresses the desktop would open.

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// ---- The session start ----

class SessionStart : public UploadTest {
protected:
    TestStepRows preparation { { QStringLiteral("TStepPrepareFiles") } };
};

TEST_F(SessionStart, TheReplyShapesThePreparationAndLeadsToIt)
{
    HttpAnswer reply
        = HttpAnswer::page("<html><body>imageWidth=640| thumbWidth=120| includeOriginals=TRUE| "
                           "posturl=http://127.0.0.1/upload.php| activationUrl=http://h/act.php| "
                           "nextaction=upload</body></html>");
    reply.setCookies = { "PHPSESSID=abc; Path=/", "secret=1; HttpOnly" };
    server.serve("/Tellora.php", reply);
    manager->Username = QStringLiteral("ann lee");
    manager->Password = QString::fromUtf8("p&w\xc3\xa9");

    manager->startWith(QStringLiteral("TStepUploadInitialize"));
    ASSERT_TRUE(reached("TStepPrepareFiles"));

    ASSERT_EQ(server.requests("/Tellora.php").size(), 1);
    // The address goes out with its escapes in capitals (the same bytes to the service); the
    // wizard keeps the encoding as made.
    EXPECT_EQ(server.requests("/Tellora.php")[0].target.toStdString(),
        "/Tellora.php?user=ann+lee&password=p%26w%C3%A9");
    const TImageProps props = manager->ImageProps();
    EXPECT_EQ(props.width, 640);
    EXPECT_EQ(props.height, 800);
    EXPECT_EQ(props.thumbwidth, 120);
    EXPECT_EQ(props.thumbheight, 160);
    EXPECT_TRUE(props.original);
    EXPECT_EQ(manager->HttpCookie, "PHPSESSID=abc");
    EXPECT_EQ(manager->PostUrl, "http://127.0.0.1/upload.php");
    EXPECT_EQ(manager->ActivationUrl, "http://h/act.php?nohtml=1&id=");
    EXPECT_EQ(manager->ActivationUrlSuffix, "user=ann+lee&password=p%26w%c3%a9");
    EXPECT_EQ(static_cast<TestStep*>(manager->Step())->predecessor->className(), "TStepUploadInitialize");
}

struct ReplyCase {
    const char* what;
    QByteArray reply;
    // The step that follows, or empty when the start step stays with this text.
    QString next;
    QString error;
};

class SessionReplies : public SessionStart, public ::testing::WithParamInterface<ReplyCase> { };

TEST_P(SessionReplies, GoOnOrSayWhyNot)
{
    const ReplyCase& c = GetParam();
    server.serve("/Tellora.php", HttpAnswer::page(c.reply));
    manager->startWith(QStringLiteral("TStepUploadInitialize"));
    if (!c.next.isEmpty()) {
        ASSERT_TRUE(reached(c.next));
        return;
    }
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !errorShown().isEmpty(); }));
    settle();
    EXPECT_EQ(activeStep(), "TStepUploadInitialize");
    EXPECT_EQ(errorShown(), c.error);
    EXPECT_FALSE(button("btnOk")->isVisible());
    EXPECT_TRUE(button("btnCancel")->isVisible());
    EXPECT_EQ(button("btnCancel")->text(), "Cancel");
}

INSTANTIATE_TEST_SUITE_P(Upload, SessionReplies,
    ::testing::Values(ReplyCase { "busy", "nextaction=busy", "", "Server is busy please try again later" },
        ReplyCase { "login", "nextaction=login", "",
            "Server now requires login. Please update Tellora to the latest version" },
        ReplyCase { "verifylogin names a step that does not exist", "nextaction=verifylogin", "",
            "Connection error" },
        ReplyCase { "no next action", "imageWidth=640", "", "Error reading upload actions." },
        ReplyCase { "an unknown next action", "nextaction=Upload", "", "Error reading upload actions." },
        ReplyCase { "upload", "NEXTACTION=upload", "TStepPrepareFiles", "" }),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(SessionStart, WidthsThatAreNoPositiveNumbersAreKeptAndOnlyTrueOrOneKeepsOriginals)
{
    const struct {
        QByteArray reply;
        int width, thumbwidth;
        bool original;
        QString activation;
    } cases[] = {
        { "imageWidth=0| thumbWidth=x| includeOriginals=yes| activationUrl=http://h/a.php?k=1| "
          "nextaction=upload",
            800, 160, false, "http://h/a.php?k=1nohtml=1&id=" },
        { "imageWidth=-5| thumbWidth=99| includeOriginals=1| nextaction=upload", 800, 99, true,
            QStringLiteral("http://127.0.0.1:%1/activateUpload.php").arg(server.port()) },
        { "imageWidth=1024| nextaction=upload", 1024, 160, false,
            QStringLiteral("http://127.0.0.1:%1/activateUpload.php").arg(server.port()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        manager->setImageProps(TImageProps());
        server.serve("/Tellora.php", HttpAnswer::page(c.reply));
        manager->startWith(QStringLiteral("TStepUploadInitialize"));
        ASSERT_TRUE(reached("TStepPrepareFiles"));
        EXPECT_EQ(manager->ImageProps().width, c.width);
        EXPECT_EQ(manager->ImageProps().thumbwidth, c.thumbwidth);
        EXPECT_EQ(manager->ImageProps().original, c.original);
        EXPECT_EQ(manager->ActivationUrl, c.activation);
    }
}

// Started without a host from the chooser, the session goes to the upload service's own.
TEST_F(SessionStart, WithoutAHostTheServicesHostIsAsked)
{
    server.serve("/Tellora.php", HttpAnswer::page("nextaction=upload"));
    manager->Host.clear();
    manager->startWith(QStringLiteral("TStepUploadInitialize"));
    ASSERT_TRUE(reached("TStepPrepareFiles"));
    EXPECT_EQ(server.requestCount("/Tellora.php"), 1);
    EXPECT_EQ(
        manager->ActivationUrl, QStringLiteral("http://127.0.0.1:%1/activateUpload.php").arg(server.port()));
}

// The user's road: the export chooser's buttons. The service at a port (and under a path) of its
// own is reached there, for the session and for the information page alike.
TEST_F(SessionStart, TheChoosersButtonsReachTheServiceAtItsPortAndPath)
{
    for (const QString& path : { QString(), QStringLiteral("/svc") }) {
        SCOPED_TRACE(path.toStdString());
        AppProps::setStringProperty(ServiceAddresses::settingsKey(),
            QLatin1String(ServiceAddresses::kUploadService), server.url(path).toString());
        server.serve(path + "/Tellora.php", HttpAnswer::page("nextaction=upload"));
        openWizard(wpExport, &owner);
        manager->Host.clear();
        manager->start();
        ASSERT_EQ(activeStep(), "TStepSelectAnyAction");

        OpenedUrls opened;
        QTest::mouseClick(child<QPushButton>(QStringLiteral("btnInfo")), Qt::LeftButton);
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_EQ(opened.urls[0], server.url(path + "/ZAV-info.php"));

        QTest::mouseClick(child<QPushButton>(QStringLiteral("btnUpload")), Qt::LeftButton);
        ASSERT_TRUE(reached("TStepPrepareFiles")) << errorShown().toStdString();
        EXPECT_EQ(server.requestCount(path + "/Tellora.php"), 1);
        EXPECT_EQ(manager->ActivationUrl, server.url(path + "/activateUpload.php").toString());
    }
}

// A service that cannot be reached is said once: the error page that completes the failed
// navigation is not read as a reply.
TEST_F(SessionStart, AClosedPortSaysTheServerCannotBeReached)
{
    manager->Host = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    manager->startWith(QStringLiteral("TStepUploadInitialize"));
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !errorShown().isEmpty(); }));
    settle();
    EXPECT_EQ(errorShown(), "Can not reach server. ");
    EXPECT_EQ(activeStep(), "TStepUploadInitialize");
    EXPECT_FALSE(button("btnOk")->isVisible());
    testing_support::saveGrab(*window, QStringLiteral("Upload_start_unreachable"));
}

// A service that answers with an error status was reached: the words say what it answered.
TEST_F(SessionStart, AnErrorStatusIsToldAsTheServersAnswer)
{
    const struct {
        int status;
        const char* says;
    } cases[] = {
        { 401, "The server refused the request (HTTP 401)." },
        { 404, "The server answered the request with an error (HTTP 404)." },
        { 500, "The server failed on the request (HTTP 500). Please try again later." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const QString path = QStringLiteral("/status%1").arg(c.status);
        server.serve(path + "/Tellora.php", HttpAnswer::failing(c.status));
        openWizard(wpUpload, &owner);
        manager->Host = server.url(path).toString();
        manager->startWith(QStringLiteral("TStepUploadInitialize"));
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !errorShown().isEmpty(); }));
        settle();
        EXPECT_EQ(errorShown(), c.says);
        EXPECT_EQ(activeStep(), "TStepUploadInitialize");
        if (c.status == 401)
            testing_support::saveGrab(*window, QStringLiteral("Upload_start_refused"));
        QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
        EXPECT_TRUE(
            testing_support::processEventsUntil([&] { return window.isNull() || !window->isVisible(); }));
    }
}

// A service that accepts and never answers, answers a byte now and then for ever, or answers with
// far more than a reply holds, was reached: the words say what it did, not that it could not be
// reached, and Cancel still closes the wizard.
TEST_F(SessionStart, ASilentTricklingOrFloodingServiceIsToldWhatItDid)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    server.serve(
        "/flood/Tellora.php", HttpAnswer::page(QByteArray(30 * 1024 * 1024, 'x') + "|nextaction=upload"));
    // 100,000 bytes, one every fifth of a second: never idle long enough for the time-out.
    server.serve("/trickle/Tellora.php", HttpAnswer::slow(QByteArray(100000, 'x'), 1, 200));
    const QString inTime = QStringLiteral("The server did not answer in time. Please try again later.");
    const struct {
        QString host;
        QString says;
    } cases[] = {
        { QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), inTime },
        { server.url(QStringLiteral("/flood")).toString(),
            QStringLiteral("The server answered with more than a reply of the service can hold.") },
        { server.url(QStringLiteral("/trickle")).toString(), inTime },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        openWizard(wpUpload, &owner);
        manager->Host = c.host;
        // Only the silent service waits for the time-out: a short one, so the test need not wait
        // a minute.
        if (c.host.contains(QString::number(silent.serverPort())))
            manager->Browser()->setRequestTimeout(300);
        // Nor the trickling one an upload's whole deadline.
        if (c.host.endsWith(QLatin1String("/trickle")))
            manager->Browser()->setRequestDeadline(1000);
        manager->startWith(QStringLiteral("TStepUploadInitialize"));
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !errorShown().isEmpty(); }));
        settle();
        EXPECT_EQ(errorShown(), c.says);
        EXPECT_EQ(activeStep(), "TStepUploadInitialize");
        if (&c == &cases[0])
            testing_support::saveGrab(*window, QStringLiteral("Upload_start_silent"));
        QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
        EXPECT_TRUE(
            testing_support::processEventsUntil([&] { return window.isNull() || !window->isVisible(); }));
    }
}

// ---- The transfer ----

class Transfer : public UploadTest {
protected:
    // Back at the chooser, so that the next transfer's result can be told from this one.
    void leaveResult() { manager->startWith(QStringLiteral("TStepSelectAnyAction")); }
    TestStepRows chooser { { QStringLiteral("TStepSelectAnyAction") } };
    QList<HttpRequest> posts() const { return server.requests("/upload.php"); }
    bool resultShown() { return reached("TStepActivatePage", 20000); }
    QString resultTitle() const { return manager->Step()->title(); }
    QString addressShown() const
    {
        const auto* field = child<QLineEdit>(QStringLiteral("edUrl"));
        return field && field->isVisibleTo(manager->Step()) ? field->text() : QString();
    }
};

TEST_F(Transfer, EveryFileIsPostedByNameAndOnlyTheLastCarriesTheFinalFields)
{
    uploadFolder({ { "c.wma", QByteArray(3000, 's') }, { "a.jpg", QByteArray(1500, 'a') },
        { "B.thumb.jpg", QByteArray(200, 't') }, { "show.xml", "<show/>" } });
    sessionDone();
    manager->Title = QString::fromUtf8("Trip to Montr\xc3\xa9"
                                       "al");
    server.serve("/upload.php", HttpAnswer::page("<body>status=ok|url=http://127.0.0.1/album/1</body>"));

    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(resultShown());

    const QList<HttpRequest> sent = posts();
    ASSERT_EQ(sent.size(), 4);
    QList<QByteArray> files;
    for (const HttpRequest& post : sent) {
        files << fileOf(post);
        EXPECT_EQ(post.header("Cookie"), "PHPSESSID=abc");
        EXPECT_EQ(post.headerCount("Cookie"), 1);
    }
    EXPECT_EQ(files, (QList<QByteArray> { "a.jpg", "B.thumb.jpg", "c.wma", "show.xml" }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fieldNames(sent[i]), QList<QByteArray> { "file" }) << i;
    EXPECT_EQ(fieldNames(sent[3]), (QList<QByteArray> { "finished", "title", "file" }));
    EXPECT_EQ(fieldOf(sent[3], "finished"), "true");
    EXPECT_EQ(fieldOf(sent[3], "title"), "Trip+to+Montr%c3%a9al");

    // The thumbnail adds its bytes but no image.
    const UploadProgressInfo progress = manager->UploadProgress();
    EXPECT_EQ(progress.numImages, 1);
    EXPECT_EQ(progress.numAudio, 1);
    EXPECT_EQ(progress.numSteps, 3);
    EXPECT_EQ(progress.sumBytes, 1500 + 200 + 3000 + 7);

    EXPECT_EQ(resultTitle(), "Transfer complete");
    EXPECT_EQ(addressShown(), "http://127.0.0.1/album/1");
    EXPECT_EQ(errorShown(), QString());
    EXPECT_EQ(button("btnCancel")->text(), "Done");
    testing_support::saveGrab(*window, QStringLiteral("Upload_result_complete"));

    OpenedUrls opened;
    auto* open = child<QPushButton>(QStringLiteral("btnOpen"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open web browser..");
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl("http://127.0.0.1/album/1") });
}

// Two failures of the last post, then success: that file goes three times, each time with the
// final fields once, and the result follows.
TEST_F(Transfer, AFailedPostIsSentAgainWithItsFieldsOnce)
{
    uploadFolder({ { "a.jpg", "first" }, { "b.jpg", "second" } });
    sessionDone();
    manager->Title = QStringLiteral("Trip");
    server.queue("/upload.php", HttpAnswer::page("status=ok"));
    server.queue("/upload.php", HttpAnswer::failing(500));
    server.queue("/upload.php", HttpAnswer::failing(500));
    server.serve("/upload.php", HttpAnswer::page("status=ok|url=http://127.0.0.1/album/2"));

    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(resultShown());
    const QList<HttpRequest> sent = posts();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(fileOf(sent[0]), "a.jpg");
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(fileOf(sent[i]), "b.jpg") << i;
        EXPECT_EQ(fieldNames(sent[i]), (QList<QByteArray> { "finished", "title", "file" })) << i;
    }
    EXPECT_EQ(resultTitle(), "Transfer complete");
    EXPECT_EQ(addressShown(), "http://127.0.0.1/album/2");
    EXPECT_EQ(manager->UploadProgress().numImages, 2);
}

TEST_F(Transfer, FourFailuresInARowEndAtAResultThatSaysTheTransferFailed)
{
    uploadFolder({ { "a.jpg", "first" }, { "b.jpg", "second" } });
    sessionDone();
    for (int i = 0; i < 4; ++i)
        server.queue("/upload.php", HttpAnswer::failing(500));
    server.serve("/upload.php", HttpAnswer::page("status=ok|url=http://127.0.0.1/album/3"));

    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(resultShown());
    settle();
    EXPECT_EQ(posts().size(), 4);
    for (const HttpRequest& post : posts())
        EXPECT_EQ(fileOf(post), "a.jpg");
    EXPECT_EQ(resultTitle(), "Transfer failed");
    EXPECT_EQ(errorShown(), "Too many errors during file upload.");
    EXPECT_EQ(addressShown(), QString());
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("btnOpen"))->isVisible());
    EXPECT_EQ(button("btnCancel")->text(), "Done");
    testing_support::saveGrab(*window, QStringLiteral("Upload_result_failed"));
}

// The transfer has one deadline, however often a post is sent again: a service that answers a
// byte now and then is not given the whole time anew for every try.
TEST_F(Transfer, ThePostsSentAgainShareTheTransfersDeadline)
{
    uploadFolder({ { "a.jpg", QByteArray(4000, 'a') } });
    sessionDone();
    server.serve("/upload.php", HttpAnswer::slow(QByteArray(100000, 'x'), 1, 200));
    // A short deadline, so the test need not wait an upload's whole time.
    manager->Browser()->setRequestDeadline(1000);

    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(resultShown());
    settle();
    EXPECT_EQ(posts().size(), 1);
    EXPECT_EQ(resultTitle(), "Transfer failed");
    EXPECT_EQ(errorShown(), "The upload did not end in time.");
    // The browser's next navigations have their own deadlines again.
    EXPECT_TRUE(manager->Browser()->sharedDeadline().isForever());
}

TEST_F(Transfer, AFinalStatusOtherThanOkIsShownAsAFailure)
{
    const struct {
        QByteArray reply;
        QString error;
        QString address;
    } cases[] = {
        { "status=Quota exceeded|url=http://127.0.0.1/album/4", "Quota exceeded", "" },
        { "url=http://127.0.0.1/album/4", "No status message returned", "" },
        { "status=OK", "", "url not found" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        uploadFolder({ { "a.jpg", "first" } });
        sessionDone();
        server.serve("/upload.php", HttpAnswer::page(c.reply));
        manager->startWith(QStringLiteral("TStepTranferring"));
        ASSERT_TRUE(resultShown());
        EXPECT_EQ(errorShown(), c.error);
        EXPECT_EQ(addressShown(), c.address);
        EXPECT_EQ(resultTitle(), c.error.isEmpty() ? "Transfer complete" : "Transfer failed");
        leaveResult();
    }
}

TEST_F(Transfer, AnEmptyFolderGoesStraightToTheResult)
{
    uploadFolder({});
    sessionDone();
    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(resultShown());
    settle();
    EXPECT_TRUE(posts().isEmpty());
}

// The service names where the files go; an address that is no web address gets nothing.
TEST_F(Transfer, APostAddressThatIsNoWebAddressIsReportedAndNothingIsPosted)
{
    for (const char* address :
        { "file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/upload.php" }) {
        SCOPED_TRACE(address);
        uploadFolder({ { "a.jpg", "first" } });
        sessionDone();
        manager->PostUrl = QLatin1String(address);
        manager->startWith(QStringLiteral("TStepTranferring"));
        ASSERT_TRUE(resultShown());
        EXPECT_EQ(resultTitle(), "Transfer failed");
        EXPECT_TRUE(errorShown().contains(QLatin1String(address))) << errorShown().toStdString();
        leaveResult();
    }
    settle();
    EXPECT_TRUE(posts().isEmpty());
}

// Cancel during a post: the wizard closes and no further file is posted, not even when the post's
// page completes meanwhile.
TEST_F(Transfer, CancelEndsTheTransfer)
{
    uploadFolder({ { "a.jpg", "first" }, { "b.jpg", "second" }, { "c.jpg", "third" } });
    sessionDone();
    server.serve("/upload.php", HttpAnswer::slow("status=ok", 1, 100));
    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return posts().size() == 1; }));
    QPointer<platform::web::HiddenBrowser> browser = manager->Browser();
    QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
    // A page that completed just before the press (its event already queued) starts no post.
    emit browser->documentComplete(server.url("/upload.php"));
    EXPECT_FALSE(browser->busy());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return window.isNull(); }));
    settle(1500);
    EXPECT_EQ(posts().size(), 1);
}

// The page part-way: the first two files are through, the third is on its way.
TEST_F(Transfer, ThePageShowsTheProgressPartWay)
{
    uploadFolder({ { "a.jpg", QByteArray(2048, 'a') }, { "a.thumb.jpg", QByteArray(512, 't') },
        { "b.jpg", QByteArray(2048, 'b') } });
    sessionDone();
    server.serve("/upload.php", HttpAnswer::page("status=ok"));
    server.queue("/upload.php", HttpAnswer::page("status=ok"));
    server.queue("/upload.php", HttpAnswer::page("status=ok"));
    server.queue("/upload.php", HttpAnswer::slow("status=ok|url=http://127.0.0.1/album/5", 8, 150));
    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return posts().size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(activeStep(), "TStepTransferring");
    EXPECT_EQ(child<QLabel>(QStringLiteral("lblBytesCount"))->text(), "2 kb");
    // One image counted: the thumbnail adds only its bytes.
    EXPECT_EQ(child<QProgressBar>(QStringLiteral("progress"))->value(), 1);
    testing_support::saveGrab(*window, QStringLiteral("Upload_transfer_part_way"));
    ASSERT_TRUE(resultShown());
}

// ---- The wizard's hidden browser ----

TEST_F(UploadTest, TheBrowserIsMadeOnceAWizardAndGoesWithIt)
{
    QPointer<platform::web::HiddenBrowser> browser = manager->Browser();
    ASSERT_FALSE(browser.isNull());
    EXPECT_EQ(manager->Browser(), browser.data());
    EXPECT_EQ(browser->defaultScheme(), "http");

    tellora::TfoWizard other(&owner);
    WizardManager second(&other, wpUpload);
    EXPECT_NE(second.Browser(), browser.data());

    delete window.data();
    EXPECT_TRUE(browser.isNull());
}
