// The multipart request of one file as the upload service reads it, and the encoding of form
// values.

#include "wizards/FileUploader.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "platform/web/HiddenBrowser.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tellora;
using testing_support::HttpAnswer;
using testing_support::LoopbackHttpServer;

// A blank becomes a plus sign, and other bytes outside the kept set become a percent sign with two
// lower-case hex digits. Encoding goes by byte, not by character: the two UTF-8 bytes c3 a9 of one
// letter give %c3%a9.
TEST(UrlEncode, KeepsLettersDigitsAndTheServicesMarksAndEncodesEveryOtherByte)
{
    // The row that starts with a zero byte passes its length of 4, since a QByteArray made from a
    // bare literal would stop at that byte and be empty.
    const struct {
        QByteArray text;
        QByteArray encoded;
    } cases[] = {
        { "AZaz09", "AZaz09" },
        { "!$'()*-.@_", "!$'()*-.@_" },
        { "my trip", "my+trip" },
        { "\xc3\xa9", "%c3%a9" },
        { "a/b", "a%2fb" },
        { "&=?#%+~\"<>", "%26%3d%3f%23%25%2b%7e%22%3c%3e" },
        { QByteArray("\0\r\n\xff", 4), "%00%0d%0a%ff" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlEncode(c.text), c.encoded) << c.text.toStdString();
}

class FileUploaderTest : public ::testing::Test {
protected:
    void SetUp() override { browser.setDefaultScheme(QStringLiteral("http")); }
    // Writes the bytes under exactly this name, because the name itself ends up in the form. The
    // QFile closes on return, which flushes the bytes before the caller uses the file.
    IFileInfoPtr file(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir::tempPath() + "/" + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return FileInfo::create(path);
    }
    // Runs the event loop until at least count requests have arrived; false means the wait ran out
    // first.
    bool posted(int count)
    {
        return testing_support::processEventsUntil(
            [&] { return server.requestCount("/upload.php") >= count; });
    }

    // Declared before the browser and therefore destroyed after it, so the server outlives the
    // client that talks to it.
    LoopbackHttpServer server;
    platform::web::HiddenBrowser browser;
};

// The body the service reads, written out by hand: the 76-character boundary, the plain fields
// in order, then the file part with two blanks before name=, its type and its bytes as they are.
TEST_F(FileUploaderTest, TheBodyIsTheServicesFormByteForByte)
{
    server.serve("/upload.php", HttpAnswer::page("status=ok"));
    // Line breaks, two dashes and a zero byte would show any text handling or cutting at zero. The
    // explicit length of 13 keeps what follows the zero byte.
    const QByteArray bytes("\xff\xd8\r\n--\0tiny\r\n", 13);
    FileUploader uploader(&browser);
    uploader.setCookies("PHPSESSID=abc; lang=en");
    uploader.setUrl(server.url("/upload.php").toString());
    // Must not reach the body: the true passed with the next parameter drops those added before
    // it, while the false passed with "title" appends.
    uploader.addParam("stale", "x", false);
    uploader.addParam("finished", "true", true);
    // The caller encodes the value and the uploader sends it unchanged; a second encoding would
    // turn My+trip into My%2btrip.
    uploader.addParam("title", urlEncode("My trip"), false);
    uploader.setFile("file", file("Beach+Day.jpg", bytes));
    uploader.execute();
    // Stops the test here if nothing arrived, since requests()[0] below needs at least one
    // request.
    ASSERT_TRUE(posted(1));

    const QByteArray boundary
        = "---------------------------CPB8517YGJLZ8Y0H2Q5GXQ628431C2HZA3N4XKL188741E6EP";
    ASSERT_EQ(boundary.size(), 76);
    // Each delimiter line is two dashes plus the boundary, and the last one has two more dashes at
    // its end. The line break after the bytes belongs to the form, so these bytes, which end in
    // one themselves, are followed by a second.
    const QByteArray expected = "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"finished\"\r\n" + "\r\n" + "true\r\n" + "--" + boundary
        + "\r\n" + "Content-Disposition: form-data; name=\"title\"\r\n" + "\r\n" + "My+trip\r\n" + "--"
        + boundary + "\r\n" + "Content-Disposition: form-data;  name=\"file\"; filename=\"Beach+Day.jpg\"\r\n"
        + "Content-Type: image/jpeg\r\n" + "\r\n" + bytes + "\r\n" + "--" + boundary + "--\r\n";
    const testing_support::HttpRequest request = server.requests("/upload.php")[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, expected);
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(request.headerCount("Cookie"), 1);
    EXPECT_EQ(request.header("Cookie"), "PHPSESSID=abc; lang=en");
}

TEST_F(FileUploaderTest, ListsThatDoNotPairUpAndUnreadableFilesAreRefusedBeforeAnythingIsSent)
{
    server.serve("/upload.php", HttpAnswer::page("status=ok"));
    const IFileInfoPtr one = file("one.jpg", "1");
    const struct {
        const char* what;
        std::function<void(FileUploader&)> setUp;
        QString message;
    } cases[] = {
        { "more names than values",
            [](FileUploader& u) {
                u.setParams({ "a", "b" }), u.setValues({ "1" });
            },
            "FileUploader: Names and Values must have the same length." },
        { "more file fields than files",
            [&](FileUploader& u) {
                u.setFiles({ one }), u.setFileParams({ "file", "other" });
            },
            "FileUploader: File parameters and FileValues must have the same length." },
        { "a file that is gone",
            [](FileUploader& u) { u.setFile("file", FileInfo::create("/nonexistent/a.jpg")); },
            "The file /nonexistent/a.jpg cannot be read." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileUploader uploader(&browser);
        uploader.setUrl(server.url("/upload.php").toString());
        // Outside the try block on purpose of the check: the setters have to accept lists of
        // unequal length, and only execute() may throw.
        c.setUp(uploader);
        try {
            uploader.execute();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // The condition is never true, so this runs the event loop for the full 200 ms and gives a
    // request sent by mistake time to arrive before the count is read.
    testing_support::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(server.requestCount("/upload.php"), 0);
}

// A file name is the user's, not the form's: a quote or a line break in it is escaped as browsers
// escape it, so the name can neither end its header nor add a field of its own.
TEST_F(FileUploaderTest, AFileNameCannotAddFieldsToTheForm)
{
    // Only the quote, CR and LF are replaced, as %22, %0D and %0A with upper-case digits, unlike
    // urlEncode. Blanks, semicolons and UTF-8 letters stay as they are.
    const struct {
        const char* name;
        QByteArray sent;
    } cases[] = {
        { "a\".jpg", "a%22.jpg" },
        { "b\r\nContent-Disposition: form-data; name=\"admin\"\r\n\r\n1.jpg",
            "b%0D%0AContent-Disposition: form-data; name=%22admin%22%0D%0A%0D%0A1.jpg" },
        { "c\n.jpg", "c%0A.jpg" },
        { "Grüße.jpg", "Grüße.jpg" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileUploader uploader(&browser);
        uploader.setFile("file", file(QString::fromUtf8(c.name), "x"));
        // Builds the form without sending it, so no address is set and no request is awaited.
        const QByteArray body = uploader.body();
        EXPECT_TRUE(body.contains("name=\"file\"; filename=\"" + c.sent + "\"\r\nContent-Type: "))
            << body.toStdString();
        // Counts the header only after a real line break. The second name contains the same words,
        // but behind %0D%0A; unescaped it would bring the count to 2.
        EXPECT_EQ(body.count("\r\nContent-Disposition"), 1) << "one part, one header";
    }
}
