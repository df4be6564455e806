// Slides added to Talk.pptx and dressed with a background, fills and formatted text, read back from
// the saved file by unzip and xmllint.
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/tests/SummarySlide.h"
#include "platform/office/pptx/tests/TalkFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace platform::office;
using office_testing::copyOfTalk;
using office_testing::entriesOf;
using office_testing::literal;
using testing_support::runProgram;

// What xmllint finds for an XPath expression in an entry of the package (local names only, so
// that the expressions need no namespace bindings).
std::string xpath(const QString& package, const std::string& entry, const std::string& expression)
{
    // Package, entry and expression reach the shell as arguments $0 to $2, so it does not
    // interpret the quotes and brackets in them. unzip takes the entry name as a pattern, in which
    // the brackets of [Content_Types].xml are special; the name goes through literal() first.
    const auto out = runProgram({ "sh", "-c", "unzip -p \"$0\" \"$1\" | xmllint --xpath \"$2\" -",
        package.toStdString(), literal(entry), expression });
    // The exit code is that of xmllint, the last program in the pipe. A failure is recorded and
    // the function still returns, as an ASSERT cannot be used where a value is returned.
    EXPECT_EQ(out.exitCode, 0) << entry << " " << expression << ": " << out.err;
    std::string value = out.out;
    // One newline at the end belongs to the output and not to the value; it is dropped so that
    // results compare equal to plain strings.
    if (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// The part of the first slide in show order, as the saved package names it.
std::string firstSlidePart(const QString& package)
{
    // A sldId element has two attributes with the local name id: the slide's number, in no
    // namespace, and the relationship id, which is in one. The namespace test picks the second.
    const std::string relId = xpath(package, "ppt/presentation.xml",
        "string(//*[local-name()='sldId'][1]/@*[local-name()='id' and namespace-uri()!=''])");
    const std::string target = xpath(package, "ppt/_rels/presentation.xml.rels",
        "string(//*[local-name()='Relationship'][@Id='" + relId + "']/@Target)");
    // Targets are relative to the folder of presentation.xml, so "slides/slide4.xml" becomes
    // "ppt/slides/slide4.xml".
    return "ppt/" + target;
}

TEST(SlideDesignTest, aSummarySlideAddedFirstIsSavedAsTheSlideXmlSays)
{
    const QString path = copyOfTalk("summary");
    const QString original = path + ".original";
    ASSERT_TRUE(QFile::copy(path, original));
    {
        Presentation talk(path);
        // Selected before the new slide goes in front. The selection must follow its slide from
        // index 2 to 3, as slide 256 goes from 1 to 2.
        talk.setSelectedSlide(2);
        office_testing::writeSummarySlide(talk, "4, 6");
        EXPECT_EQ(talk.slideIndex(256), 2);
        EXPECT_EQ(talk.selectedSlide(), 3) << "the selected slide stays selected";
        talk.save();
    }

    const Presentation reopened(path);
    ASSERT_EQ(reopened.slideCount(), 4);
    // The new slide takes 259, one past the highest id in the talk, and the others keep theirs
    // although their indexes shift.
    EXPECT_EQ(reopened.slideId(1), 259);
    EXPECT_EQ(reopened.title(1), QStringLiteral("Tellora Audio Comments"));
    EXPECT_EQ((std::vector { reopened.slideId(2), reopened.slideId(3), reopened.slideId(4) }),
        (std::vector { 256, 257, 258 }));

    const std::string slide = firstSlidePart(path);
    // The part is numbered after the three already there; its place in the show comes from the
    // slide list, not from its name.
    EXPECT_EQ(slide, "ppt/slides/slide4.xml");
    const std::string rels = "ppt/slides/_rels/slide4.xml.rels";
    const std::string target = xpath(
        path, rels, "string(//*[local-name()='Relationship'][contains(@Type,'slideLayout')]/@Target)");
    // The layout's target is relative to the slide's folder. cleanPath resolves the "..", since
    // entry names in the package are plain paths.
    const std::string layout
        = QDir::cleanPath(QStringLiteral("ppt/slides/") + QString::fromStdString(target)).toStdString();
    EXPECT_EQ(xpath(path, layout, "string(/*/@type)"), "obj") << layout;
    EXPECT_EQ(xpath(path, "[Content_Types].xml",
                  "string(//*[local-name()='Override'][@PartName='/" + slide + "']/@ContentType)"),
        "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");

    // The title is found by its placeholder type, the body as the second shape among its siblings,
    // so these expressions also fix the order of the shapes.
    const std::string title = "//*[local-name()='sp'][.//*[local-name()='ph'][@type='title']]";
    const std::string body = "//*[local-name()='sp'][2]";
    // Sizes are in hundredths of a point, so 3200 is 32 points. The body has eight paragraphs but
    // five runs, four at 18 points and one at 12, so at least three paragraphs are empty. string()
    // looks at the first match only; the counts make sure that every run or paragraph is
    // formatted.
    const struct {
        std::string expression, expected;
    } expectations[] = {
        { "string(//*[local-name()='bg']//*[local-name()='srgbClr']/@val)", "F0E8E0" },
        { "string(" + title + "/*[local-name()='spPr']/*[local-name()='solidFill']/*/@val)", "FFFFFF" },
        { "string(" + title + "//*[local-name()='r'])", "Tellora Audio Comments" },
        { "string(" + title + "//*[local-name()='rPr']/@sz)", "3200" },
        { "string(" + title + "//*[local-name()='rPr']/*[local-name()='latin']/@typeface)",
            "Times New Roman" },
        { "string(" + title + "//*[local-name()='rPr']/*[local-name()='solidFill']/*/@val)", "0000FF" },
        { "string(" + body + "/*[local-name()='spPr']/*[local-name()='solidFill']/*/@val)", "FFFFFF" },
        { "concat(" + body + "//*[local-name()='lvl1pPr']/@marL, ' ', " + body
                + "//*[local-name()='lvl1pPr']/@indent)",
            "0 0" },
        { "count(" + body + "//*[local-name()='p'])", "8" },
        { "count(" + body + "//*[local-name()='p'][*[local-name()='pPr']/*[local-name()='buNone']])", "8" },
        { "count(" + body + "//*[local-name()='r'])", "5" },
        { "count(" + body + "//*[local-name()='rPr'][@sz='1800'])", "4" },
        { "string(" + body + "//*[local-name()='p'][2])", "4, 6" },
        { "string(" + body + "//*[local-name()='p'][7])", office_testing::kDownloadParagraph },
        { "string(" + body + "//*[local-name()='p'][7]/*[local-name()='r']/*[local-name()='rPr']/@sz)",
            "1200" },
        { "count(" + body + "//*[local-name()='rPr'][*[local-name()='latin']/@typeface='Times New Roman']"
                + "[*[local-name()='solidFill']/*/@val='000000'])",
            "5" },
    };
    for (const auto& [expression, expected] : expectations)
        EXPECT_EQ(xpath(path, slide, expression), expected) << expression;

    // Every entry the new slide has no business with is as it was, byte for byte.
    const std::set<std::string> changed
        = { "[Content_Types].xml", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels", slide, rels };
    // Adding a slide may bring exactly two new entries, the slide and its relationships, and may
    // take none away.
    std::set<std::string> expected = entriesOf(original);
    expected.insert(slide);
    expected.insert(rels);
    EXPECT_EQ(entriesOf(path), expected);
    for (const std::string& name : entriesOf(original)) {
        if (!changed.count(name)) {
            EXPECT_EQ(office_testing::entryOf(path, name), office_testing::entryOf(original, name)) << name;
        }
    }
    // The entries that were rewritten cannot be compared by bytes, so they are checked for being
    // well-formed XML; --noout keeps xmllint from printing them.
    for (const std::string& name : changed) {
        const auto lint = runProgram(
            { "sh", "-c", "unzip -p \"$0\" \"$1\" | xmllint --noout -", path.toStdString(), literal(name) });
        EXPECT_EQ(lint.exitCode, 0) << name << ": " << lint.err;
    }
}

TEST(SlideDesignTest, slidesGoWhereTheyAreAddedAndTakeTheNextId)
{
    // The index is the place the new slide takes, and slides from there on move back by one. With
    // three slides, 4 appends.
    const struct {
        int index;
        std::vector<int> ids;
    } cases[] = {
        { 1, { 259, 256, 257, 258 } },
        { 2, { 256, 259, 257, 258 } },
        { 4, { 256, 257, 258, 259 } },
    };
    for (const auto& [index, ids] : cases) {
        // A fresh copy for each case, so that the next id is 259 every time.
        const QString path = copyOfTalk("add");
        {
            Presentation talk(path);
            EXPECT_EQ(talk.addSlide(index), 259);
            EXPECT_FALSE(talk.saved());
            talk.save();
        }
        const Presentation reopened(path);
        std::vector<int> read;
        for (int i = 1; i <= reopened.slideCount(); ++i)
            read.push_back(reopened.slideId(i));
        EXPECT_EQ(read, ids) << "added at " << index;
        EXPECT_EQ(reopened.title(reopened.slideIndex(256)), QStringLiteral("Welcome to the talk"));
        EXPECT_TRUE(reopened.title(index).isEmpty());
        EXPECT_EQ(reopened.shapes(index).size(), 2u) << "the layout's title and body";
    }
    Presentation talk(copyOfTalk("add"));
    // The valid range runs from 1 to one past the last slide, here 1 to 4. The refused calls use
    // up no id: the next slide still gets 259.
    EXPECT_THROW(talk.addSlide(0), std::out_of_range);
    EXPECT_THROW(talk.addSlide(5), std::out_of_range);
    EXPECT_EQ(talk.addSlide(4), 259);
    EXPECT_EQ(talk.addSlide(1), 260) << "one past the highest, also before it is saved";
}

TEST(SlideDesignTest, idsOtherWritersLeaveAreReadAsNumbersAndNewOnesStayInTheFormatsRange)
{
    // Talk.pptx with its ids changed as other writers may leave them (kept for the fuzz targets).
    const struct {
        const char* file;
        std::vector<int> ids; // after adding a slide first
    } cases[] = {
        { "slide-id-largest.pptx", { 258, 256, 257, 2147483647 } }, // the format's last id
        { "slide-id-leading-zero.pptx", { 259, 256, 257, 258 } }, // "0256" is 256
        { "relationship-id-largest.pptx", { 259, 256, 257, 258 } }, // "rId2147483647"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = office_testing::copyOfFixtureIn(OFFICE_FIXTURES "/../data", c.file, "ids");
        {
            Presentation talk(path);
            // Where 2147483647 is taken there is no higher id to give, so the new slide gets 258,
            // which is free in that file. The other two files count on from 258 to 259.
            EXPECT_EQ(talk.addSlide(1), c.ids.front());
            talk.save();
        }
        const Presentation reopened(path);
        std::vector<int> read;
        for (int i = 1; i <= reopened.slideCount(); ++i)
            read.push_back(reopened.slideId(i));
        EXPECT_EQ(read, c.ids);
        EXPECT_EQ(reopened.title(2), QStringLiteral("Welcome to the talk"));
        // The new slide's relationship id is a number within an int's range, used once.
        const std::string relId = xpath(path, "ppt/presentation.xml",
            "string(//*[local-name()='sldId'][1]/@*[local-name()='id' and namespace-uri()!=''])");
        // An assertion, because the number is cut off after these three letters.
        ASSERT_TRUE(relId.starts_with("rId")) << relId;
        const std::string number = relId.substr(3);
        EXPECT_FALSE(number.empty());
        EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << relId;
        // Read as long long so that a number beyond an int's range fails the comparison instead of
        // the conversion. stoll throws on an empty string, and the check for that above does not
        // stop the test, hence the "0".
        EXPECT_LE(std::stoll(number.empty() ? "0" : number), 2147483647LL) << relId;
        EXPECT_EQ(xpath(path, "ppt/_rels/presentation.xml.rels",
                      "count(//*[local-name()='Relationship'][@Id='" + relId + "'])"),
            "1");
    }
}

TEST(SlideDesignTest, aPresentationWithoutTitleAndContentLayoutGetsNoSlideAndStaysAsItWas)
{
    const QString path = copyOfTalk("nolayout");
    {
        // The talk's title-and-content layout turned into another kind.
        DocxPackage package(path, "p:presentation");
        package.xmlPart("ppt/slideLayouts/slideLayout3.xml")->child("p:sldLayout").attribute("type")
            = "twoObj";
        package.markChanged("ppt/slideLayouts/slideLayout3.xml");
        package.write(path);
    }
    // Taken after the layout was changed, so the comparison at the end is with the prepared file
    // and not with Talk.pptx.
    const QByteArray before = office_testing::bytesOf(path);
    Presentation talk(path);
    EXPECT_THROW(talk.addSlide(1), DocxError);
    // The refusal must come before any change: no slide is counted, the presentation still passes
    // as saved, and the save that follows has nothing to write.
    EXPECT_EQ(talk.slideCount(), 3);
    EXPECT_TRUE(talk.saved());
    talk.save();
    EXPECT_EQ(office_testing::bytesOf(path), before);
}

TEST(SlideDesignTest, insertedTextSplitsIntoParagraphsAndCarriesTheFormattingBeforeIt)
{
    Presentation talk(copyOfTalk("text"));
    const int body = talk.shapes(1)[1].id; // "Why we talk instead of typing", 24 points DejaVu Serif
    ASSERT_EQ(talk.paragraphCount(1, body), 1);
    // Only size and bullet are set. The font name is left out and must stay DejaVu Serif, as the
    // loop below checks.
    ASSERT_TRUE(talk.formatText(1, body, 1, 1, { .size = 20.0, .bullet = true }));
    // Paragraph 0 stands for the whole text, so this goes after its last character. "\r\n", "\r"
    // and "\n" each count as one break: three breaks turn one paragraph into four, the last of
    // them empty. shapeText joins them with "\r".
    ASSERT_TRUE(talk.insertText(1, body, 0, QStringLiteral(" and listen\r\nsecond\rthird\n")));
    EXPECT_EQ(
        talk.shapeText(1, body), QStringLiteral("Why we talk instead of typing and listen\rsecond\rthird\r"));
    // Runs to 4 so that the empty last paragraph is checked too; text typed there later would
    // start with the same formatting.
    for (int paragraph = 1; paragraph <= 4; ++paragraph) {
        const auto format = talk.textFormat(1, body, paragraph);
        EXPECT_EQ(format.size, 20.0) << paragraph;
        EXPECT_EQ(format.fontName, QStringLiteral("DejaVu Serif")) << paragraph;
        EXPECT_EQ(format.bullet, true) << paragraph;
    }
    EXPECT_FALSE(talk.insertText(1, body, 5, QStringLiteral("x"))) << "no fifth paragraph";
    EXPECT_TRUE(talk.insertText(1, body, 2, QStringLiteral("!")));
    EXPECT_EQ(talk.shapeText(1, body).split(QLatin1Char('\r')).at(1), QStringLiteral("second!"));
    // The range reaches past the fourth paragraph. It is refused as a whole, so paragraph 3, which
    // does exist, keeps its 20 points.
    EXPECT_FALSE(talk.formatText(1, body, 3, 5, { .size = 12.0 }));
    EXPECT_EQ(talk.textFormat(1, body, 3).size, 20.0) << "a failed format changes nothing";
}

TEST(SlideDesignTest, followingTheMasterBackgroundAgainDropsTheSlidesOwn)
{
    Presentation talk(copyOfTalk("background"));
    EXPECT_TRUE(talk.followsMasterBackground(2));
    EXPECT_FALSE(talk.setBackgroundColor(2, 0x123456)) << "the master is not changed through a slide";
    EXPECT_TRUE(talk.saved());
    // Leaving the master gives the slide a background of its own that starts out white. Only then
    // does setBackgroundColor take effect.
    talk.setFollowMasterBackground(2, false);
    // Colours are compared without an alpha byte: QRgb(0xffffff) is not the opaque white that
    // qRgb(255, 255, 255) would give.
    EXPECT_EQ(talk.backgroundColor(2), QRgb(0xffffff));
    EXPECT_TRUE(talk.setBackgroundColor(2, 0x123456));
    EXPECT_EQ(talk.backgroundColor(2), QRgb(0x123456));
    talk.setFollowMasterBackground(2, true);
    EXPECT_TRUE(talk.followsMasterBackground(2));
    // A slide that follows its master has no colour of its own to report, so the result is empty
    // and not the master's colour.
    EXPECT_EQ(talk.backgroundColor(2), std::nullopt);
}

} // namespace
