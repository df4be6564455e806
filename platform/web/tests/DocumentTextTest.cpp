/*
 * Checks how documentText turns a reply's bytes and its Content-Type into the text a page script
 * would read from the body. A table of cases feeds one parameterised test, which makes a single
 * call per case and compares the result with the expected string. The cases cover markup, white
 * space, character references, broken HTML and charsets. A separate timed test guards against a
 * search whose cost grows with the square of the page's length.
 */
#include <gtest/gtest.h>

#include "platform/web/DocumentText.h"

#include <QByteArray>
#include <QString>
#include <ctime>

using platform::web::documentText;

namespace {

// The content holds raw bytes in whatever charset contentType names, while text is the expected
// result already decoded, so the two can differ in bytes for the same letters.
struct TextCase {
    const char* what;
    QByteArray content;
    QByteArray contentType;
    QString text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. It makes a failing case show its description.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.what;
}

class DocumentTextTest : public ::testing::TestWithParam<TextCase> { };

} // namespace

TEST_P(DocumentTextTest, GivesWhatAPageScriptReadsAsTheBodysText)
{
    const TextCase& c = GetParam();
    // Both sides become UTF-8 std::strings so that a mismatch is printed as readable text.
    EXPECT_EQ(documentText(c.content, c.contentType).toStdString(), c.text.toStdString());
}

const QByteArray kHtml = "text/html; charset=utf-8";

// The numeric references that name no character are zero, the surrogate 0xD800 and 1114112, which
// is 0x110000, one past the last code point 0x10FFFF. Each must give one U+FFFD, the bytes ef bf
// bd.
INSTANTIATE_TEST_SUITE_P(Documents, DocumentTextTest,
    ::testing::Values(
        TextCase { "nested elements, head and title left out",
            "<html><head><title>Upload</title></head><body class=\"x\"><div><p>status=<b>ok</b></p>"
            "<p>url=http://a/album/1</p></div></body></html>",
            kHtml, "status=ok\nurl=http://a/album/1" },
        TextCase { "a service reply on one line keeps its separators",
            "<html><body>imageWidth=640| thumbWidth=120| nextaction=upload\n</body></html>", kHtml,
            "imageWidth=640| thumbWidth=120| nextaction=upload" },
        TextCase { "no body element: the whole document", "status=ok|url=http://a/1", kHtml,
            "status=ok|url=http://a/1" },
        TextCase { "white space runs become one blank", "<body>  a \n\t b  <br>c</body>", kHtml, "a b\nc" },
        TextCase { "named and numeric references",
            "<body>&amp;&lt;&gt;&quot;&apos;&#233;&#xE9;&#XE9;&nbsp;x</body>", kHtml,
            QString::fromUtf8("&<>\"'\xc3\xa9\xc3\xa9\xc3\xa9\xc2\xa0x") },
        TextCase { "unknown and unterminated references stay as written", "<body>&bogus; a&b &amp</body>",
            kHtml, "&bogus; a&b &amp" },
        TextCase { "a reference to no character is the replacement character",
            "<body>&#0;&#xD800;&#1114112;</body>", kHtml,
            QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") },
        TextCase { "an escaped tag is text, not markup", "<body>&lt;b&gt;bold&lt;/b&gt;</body>", kHtml,
            "<b>bold</b>" },
        TextCase { "scripts, styles and comments are no text",
            "<body><script>if (a<b) x=\"</p>\";</script>keep<!-- <p>hidden</p> "
            "-->ed<style>p{}</style></body>",
            kHtml, "keeped" },
        TextCase { "a < that opens no tag is text", "<body><p>1 < 2 <i>and</i> 3 <= 4</p></body>", kHtml,
            "1 < 2 and 3 <= 4" },
        TextCase { "unclosed elements and stray end tags", "<body><p>one<li>two</b></i><div>three", kHtml,
            "one\ntwo\nthree" },
        TextCase { "a tag never closed ends the text", "<body>status=ok<a href=\"x", kHtml, "status=ok" },
        TextCase { "an unclosed comment ends the text", "<body>ok<!-- no end", kHtml, "ok" },
        TextCase { "a quoted > inside an attribute",
            "<body><a title=\"a>b\" href = 'c>d' it's>link</a></body>", kHtml, "link" },
        TextCase {
            "text/plain as it stands", "a  <b>\n c &amp;", "text/plain; charset=utf-8", "a  <b>\n c &amp;" },
        TextCase { "the answer's charset", "<body>caf\xe9</body>", "text/html; charset=ISO-8859-1",
            QString::fromUtf8("caf\xc3\xa9") },
        TextCase { "no charset: UTF-8", "<body>caf\xc3\xa9</body>", "text/html",
            QString::fromUtf8("caf\xc3\xa9") }));

TEST(DocumentTextLengthTest, aPageOfAmpersandsTakesTimeInProportionToItsLength)
{
    // Every "&" once searched the rest of the text for its ";": 400 KB of them took 37 s of
    // processor time. A bound of 2 s is met with room to spare by a search that stops where a
    // reference must have ended, and never by one that runs to the end from every "&".
    const QByteArray page = "<body>" + QByteArray(400'000, '&') + "&amp;</body>";
    // The clock starts after the page is built, so only the conversion counts. std::clock measures
    // processor time.
    const std::clock_t started = std::clock();
    const QString text = documentText(page, kHtml);
    // The cast comes before the division, as an integer clock_t would lose the fraction: 1.9 s
    // would read as 1.
    const double seconds = double(std::clock() - started) / CLOCKS_PER_SEC;
    // The 400,000 bare ampersands stay as written and the closing "&amp;" adds one more. Left
    // undecoded, it would make 400,005 characters.
    EXPECT_EQ(text, QString(400'001, QLatin1Char('&')));
    EXPECT_LT(seconds, 2.0);
}
