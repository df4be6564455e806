/*
 * Drives the skin provider, preview requests, the dialog window and the page writer against a
 * loopback HTTP server and a skin folder on disk. The fixture points both service addresses at
 * that server. A test serves an answer under a path, asks for a skin or preview, pumps the event
 * loop until the transfer is over, then compares the files on disk with the server's request
 * count. The count tells a remembered result from a repeated request, which the return value alone
 * cannot. The provider is one shared instance that remembers failures, so two of the looping tests
 * free it after each case.
 */
#include "addin-pages/HtmlWriter.h"
#include "addin-pages/SkinApplication.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/tests/ZavSkinProviderFixture.h"
#include "common/ServiceAddresses.h"
#include "common/SystemUtils.h"
#include "common/tests/JpegFixtures.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/LoopbackHttpServer.h"

#include <QRegularExpression>
#include <QWidget>

using testing_support::HttpAnswer;
using testing_support::LoopbackHttpServer;
using testing_support::processEventsUntil;

namespace {

// The path as a client sends it: the braces percent-encoded.
QString encodedName(const QUuid& id)
{
    // Percent-encoding leaves letters, digits and hyphens alone, so
    // {10000000-0000-0000-0000-000000000000} becomes %7B10000000-0000-0000-0000-000000000000%7D.
    return QString::fromLatin1(QUrl::toPercentEncoding(braced(id, true)));
}

// Tests use this path both to serve an answer and to read its request count, so the two cannot
// drift apart.
QString archivePath(const QUuid& id)
{
    return "/archive/" + encodedName(id) + ".zip";
}

// Gives the bytes of a skin archive with these properties. The archive is written to a temporary
// file and read back, and the returned array holds its own copy, so the file can go before the
// caller uses it.
QByteArray skinArchive(const QByteArray& properties)
{
    const QString path = QDir::temp().filePath("fixture-skin.zip");
    skin_fixtures::SkinEntries(properties).write(path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(path);
    return bytes;
}

// The loopback server stands for the skin server and the catalogue site.
class SkinDownloadTest : public ZavSkinProviderTest {
protected:
    void SetUp() override
    {
        ZavSkinProviderTest::SetUp();
        // Each case starts with an empty skin folder.
        QDir(userSkins).removeRecursively();
        QDir().mkpath(userSkins);
        // Both services get the same root, so one server sees the archive and preview requests and
        // its address also appears in the links of the local pages.
        const QString root = server.url("/").toString();
        AppProps::setStringProperty(ServiceAddresses::settingsKey(), ServiceAddresses::kSkinServer, root);
        AppProps::setStringProperty(ServiceAddresses::settingsKey(), ServiceAddresses::kProductSite, root);
        writeSkin(builtInPath(), "Built in");
    }
    void TearDown() override
    {
        // The check a test installed must not answer for the next test, which may expect to be
        // online.
        setInternetConnectedCheck(nullptr);
        ZavSkinProviderTest::TearDown();
    }
    // Lets the running download end and its report arrive.
    static bool downloadEnded(ZavSkinProvider& provider)
    {
        return processEventsUntil([&] { return !provider.isDownloading(); });
    }
    QString skinList() const { return userSkins + "/skinlist.html"; }

    // googletest builds a new fixture object for each test, so request counts never carry over
    // from one test to another.
    LoopbackHttpServer server;
};

} // namespace

// Follows one skin through four requests: two while it is being fetched, one after the end, and
// one for a different skin without a window. A complete archive is then loaded from the folder,
// while a failed one is held back by the blacklist; both leave the server's count at 1.
TEST_F(SkinDownloadTest, OneDownloadAtATimeAndAFailedSkinIsNotAskedForAgain)
{
    struct Case {
        const char* name;
        HttpAnswer answer;
        // Decides all the later expectations: the archive, the list page and the loaded skin exist
        // exactly when this is true, and the skin is blacklisted exactly when it is false.
        bool lands;
    };
    const QByteArray archive = skinArchive("title=From the server\r\nversion=2.0\r\n");
    const Case cases[] = {
        { "complete", HttpAnswer::sized(archive), true },
        { "not found", HttpAnswer::failing(404), false },
        { "cut short", HttpAnswer::dropped(archive, archive.size() / 2), false },
    };
    QWidget form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server lives through all the cases, so a new id gives each one its own path and a
        // count that starts at 0.
        const QUuid id = QUuid::createUuid();
        server.serve(archivePath(id), c.answer);
        ZavSkinProvider& provider = ZavSkinProvider::getInstance();
        // The page has to exist before the download, or its absence after a failure would prove
        // nothing.
        provider.buildSkinPage(true);
        ASSERT_TRUE(QFile::exists(skinList()));

        // Asked twice while the first download runs: one request.
        EXPECT_EQ(provider.requestSkin(id, &form), nullptr);
        EXPECT_EQ(provider.requestSkin(id, &form), nullptr);
        ASSERT_TRUE(downloadEnded(provider));
        EXPECT_EQ(server.requestCount(archivePath(id)), 1);
        EXPECT_EQ(ZavSkinProvider::lastRequestedSkinId(), id);

        EXPECT_EQ(QFile::exists(userSkins + "/" + braced(id, true) + ".zip"), c.lands);
        EXPECT_EQ(provider.isBlacklisted(id), !c.lands);
        // A failed download drops the list page, so that it is written anew.
        EXPECT_EQ(QFile::exists(skinList()), c.lands);
        // The request that returned null before now gives the skin itself if the archive landed,
        // as it is read from the folder.
        ZavSkin* skin = provider.requestSkin(id, &form);
        EXPECT_EQ(skin != nullptr, c.lands);
        if (skin) {
            EXPECT_EQ(skin->getTitle(), "From the server");
        }
        // Nothing more is asked of the server: the skin is here, or it failed before.
        ASSERT_TRUE(downloadEnded(provider));
        EXPECT_EQ(server.requestCount(archivePath(id)), 1);
        // Without a window asking, a missing skin is not fetched at all.
        const QUuid unasked = QUuid::createUuid();
        EXPECT_EQ(provider.requestSkin(unasked), nullptr);
        EXPECT_FALSE(provider.isDownloading());
        // The next case gets a new provider, without this one's blacklist.
        ZavSkinProvider::freeInstance();
    }
}

// The request returns the preview's file before the picture has arrived, so a caller gets the
// final path at once and has to wait for the file to appear there.
TEST_F(SkinDownloadTest, APreviewIsFetchedOnceAndNotWhileOffline)
{
    // With the archive already in the folder, the skin loads without a window and without a
    // download.
    writeSkin(userSkins + "/" + braced(kOther, false) + ".zip", "Other");
    const QString previewPath = "/preview/" + encodedName(kOther) + ".png";
    server.serve(previewPath, HttpAnswer::sized(skin_fixtures::encode(skin_fixtures::flat(Qt::red), "PNG")));
    ZavSkin* skin = ZavSkinProvider::getInstance().requestSkin(kOther);
    ASSERT_TRUE(skin);

    // The picture is already being served, so a count of 0 shows that the check held the request
    // back, not that the server had no answer.
    setInternetConnectedCheck([] { return false; });
    EXPECT_EQ(skin_application::requestPreviewFile(*skin), nullptr);
    EXPECT_EQ(server.requestCount(previewPath), 0);

    setInternetConnectedCheck([] { return true; });
    const IFileInfoPtr file = skin_application::requestPreviewFile(*skin);
    ASSERT_TRUE(file);
    // Asked again while it comes: not fetched twice.
    EXPECT_EQ(skin_application::requestPreviewFile(*skin)->FullName(), file->FullName());
    ASSERT_TRUE(processEventsUntil([&] { return QFileInfo::exists(file->FullName()); }));
    EXPECT_EQ(file->FullName(), userSkins + "/preview/" + braced(kOther, false) + ".png");
    EXPECT_EQ(skin_application::requestPreviewFile(*skin)->FullName(), file->FullName());
    EXPECT_EQ(server.requestCount(previewPath), 1);
}

// A preview is a picture of the skin server: a page, a picture of another server (by a redirect)
// or one whose header claims more pixels than photos have is not kept, and is asked for again
// the next time.
TEST_F(SkinDownloadTest, APreviewThatIsNoPictureOfTheSkinServerIsNotKept)
{
    // A second server has its own port and therefore another origin. Its count at the end shows
    // whether the redirect was followed.
    LoopbackHttpServer elsewhere;
    const QByteArray png = skin_fixtures::encode(skin_fixtures::flat(Qt::red), "PNG");
    elsewhere.serve("/red.png", HttpAnswer::sized(png));
    // The JPEG's header claims 65500 by 65500, which is 4,290,250,000 pixels, however few bytes
    // the answer has.
    const HttpAnswer answers[] = { HttpAnswer::page("<html><body>no preview</body></html>"),
        HttpAnswer::redirect(302, elsewhere.url("/red.png").toEncoded()),
        HttpAnswer::sized(jpeg_fixtures::jpegClaiming(65500, 65500)) };
    setInternetConnectedCheck([] { return true; });
    for (const HttpAnswer& answer : answers) {
        const QUuid id = QUuid::createUuid();
        SCOPED_TRACE(answer.body.left(40).toStdString());
        writeSkin(userSkins + "/" + braced(id, false) + ".zip", "Other");
        const QString previewPath = "/preview/" + encodedName(id) + ".png";
        server.serve(previewPath, answer);
        ZavSkin* skin = ZavSkinProvider::getInstance().requestSkin(id);
        ASSERT_TRUE(skin);
        // A file is returned here too, as the answer is not known yet; it only names where a
        // preview would be stored.
        const IFileInfoPtr file = skin_application::requestPreviewFile(*skin);
        ASSERT_TRUE(file);
        // Once the first download has ended without a preview, the next request fetches again.
        ASSERT_TRUE(processEventsUntil([&] {
            // Asking on every pass is harmless while the first fetch runs, as it adds no request.
            // The count can reach 2 only after that fetch has ended, which shows that a failed
            // preview, unlike a failed skin, is not remembered.
            skin_application::requestPreviewFile(*skin);
            return server.requestCount(previewPath) >= 2;
        }));
        EXPECT_FALSE(QFileInfo::exists(file->FullName()));
    }
    EXPECT_EQ(elsewhere.requestCount("/red.png"), 0);
}

// Opening the window on an old default skin is what starts the new fetch: the test itself never
// asks for a download. The old skin stays in use meanwhile, as the window's skin id shows.
TEST_F(SkinDownloadTest, SkinsBeforeVersionTwoAreFetchedAgainWhileOnline)
{
    struct Case {
        const char* name;
        QByteArray version;
        bool online;
        int requests;
    };
    const Case cases[] = {
        { "version 1 online", "1.3", true, 1 },
        { "no version online", "", true, 1 },
        { "version 1 offline", "1.3", false, 0 },
        { "version 2 online", "2.0", true, 0 },
    };
    AppProps::createInstance(QStringLiteral("mso-word"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid id = QUuid::createUuid();
        skin_fixtures::SkinEntries("title=Old\r\nversion=" + c.version + "\r\n")
            .write(userSkins + "/" + braced(id, false) + ".zip");
        // The fetch is made to fail, so that only the attempt is counted and no newer archive
        // replaces the old one.
        server.serve(archivePath(id), HttpAnswer::failing(404));
        // The flag is copied into the check, which stays installed after this pass of the loop is
        // over.
        setInternetConnectedCheck([online = c.online] { return online; });
        setDefaultSkinSetting(braced(id, false));
        {
            // The inner block destroys the window before the provider is freed below.
            TFoSoundDialog2 window;
            ZavSkinProvider& provider = ZavSkinProvider::getInstance();
            ASSERT_EQ(window.skin().SkinId(), id);
            // Where no fetch is expected, nothing is downloading and this holds at once.
            ASSERT_TRUE(downloadEnded(provider));
        }
        EXPECT_EQ(server.requestCount(archivePath(id)), c.requests);
        ZavSkinProvider::freeInstance();
    }
}

// Checks the written pages with xmllint as an outside parser, so that a title with markup in it
// has to come back as one text and not as elements.
TEST_F(SkinDownloadTest, TheLocalPagesAreHtmlWithTheSkinsInOrderAndNamesAsText)
{
    // Archive names sort ignoring case; a name that is no GUID adds nothing.
    const QUuid first("{10000000-0000-0000-0000-000000000000}");
    const QUuid second("{a0000000-0000-0000-0000-000000000000}");
    writeSkin(userSkins + "/" + braced(second, true) + ".zip", "Second");
    skin_fixtures::SkinEntries("title=<b>\"x\"&\r\nauthor=O'Brien\r\nversion=2.0\r\n")
        .write(userSkins + "/" + braced(first, false) + ".zip");
    writeSkin(userSkins + "/not-a-guid.zip", "Stray");
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    const QString address = provider.buildSkinPage(false);
    EXPECT_EQ(QUrl(address).toLocalFile(), skinList());
    const IFileInfoPtr create = HtmlWriter::buildPageSkinCreate();

    for (const QString& page : { skinList(), create->FullName() }) {
        SCOPED_TRACE(page.toStdString());
        const auto lint = testing_support::runProgram({ "xmllint", "--html", "--noout", page.toStdString() });
        EXPECT_EQ(lint.exitCode, 0) << lint.err;
    }
    // xmllint prints text nodes in escaped form, so the title <b>"x"& comes out as
    // &lt;b&gt;"x"&amp;. The quotes stay as they are, since text needs no escape for them.
    const auto titles = testing_support::runProgram(
        { "xmllint", "--html", "--xpath", "//div[@class='info']/p[1]/text()", skinList().toStdString() });
    ASSERT_EQ(titles.exitCode, 0) << titles.err;
    EXPECT_EQ(QString::fromStdString(titles.out).split('\n', Qt::SkipEmptyParts),
        QStringList({ "Built in", "&lt;b&gt;\"x\"&amp;", "Second" }));
    const auto links = testing_support::runProgram(
        { "xmllint", "--html", "--xpath", "//div[@class='leftMenu']//a/@href", skinList().toStdString() });
    EXPECT_NE(links.out.find(server.url("/selectcommand.php?cmd=localskins").toString().toStdString()),
        std::string::npos)
        << links.out;
    // The summaries point at the site the settings name.
    QFile file(skinList());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(server.url("/showskin.php?skinid=").toString() + braced(first, false)));
    EXPECT_FALSE(text.contains("Stray"));

    // Written once; asked again without force it is left as it is.
    file.close();
    // An empty file takes the page's place. Had the call without force written the page again, its
    // size would no longer be 0.
    QFile::remove(skinList());
    QFile(skinList()).open(QIODevice::WriteOnly);
    provider.buildSkinPage(false);
    EXPECT_EQ(QFileInfo(skinList()).size(), 0);
    // Deleting a skin also removes the list page, which would otherwise still show it.
    EXPECT_TRUE(provider.deleteSkinFiles(braced(second, true)));
    EXPECT_FALSE(QFile::exists(skinList()));
    EXPECT_FALSE(QFile::exists(userSkins + "/" + braced(second, true) + ".zip"));
}

TEST_F(SkinDownloadTest, DeletingSkinFilesTakesOnlyAGuid)
{
    // Lies one level above the skin folder, exactly where "../victim" with ".zip" added would
    // lead.
    const QString outside = userSkins + "/../victim.zip";
    QFile(outside).open(QIODevice::WriteOnly);
    writeSkin(userSkins + "/" + braced(kOther, false) + ".zip", "Other");
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    // The last text is a real skin's id without its opening brace: even a near match is refused,
    // and that skin's archive has to survive.
    for (const QString& text :
        { QString("../victim"), QString(""), QString("{}"), braced(kOther, false).mid(1) }) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(provider.deleteSkinFiles(text));
    }
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(userSkins + "/" + braced(kOther, false) + ".zip"));
}

TEST(HtmlWriterTest, TextsAndScriptStringsCannotLeaveTheirPlace)
{
    struct Case {
        QString raw;
        QString asHtml;
        QString asScript;
    };
    const Case cases[] = {
        { "rain.wav", "rain.wav", "'rain.wav'" },
        { "it's <x>.wav", "it&#39;s &lt;x&gt;.wav", "'it\\u0027s \\u003cx\\u003e.wav'" },
        { "a\"b&c\\d", "a&quot;b&amp;c\\d", "'a\\u0022b\\u0026c\\u005cd'" },
        { "line\nend</script>", "line\nend&lt;/script&gt;", "'line\\u000aend\\u003c/script\\u003e'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(HtmlWriter::html(c.raw), c.asHtml);
        EXPECT_EQ(HtmlWriter::scriptString(c.raw), c.asScript);
    }
}
