// What the presentation model saves, read back by LibreOffice as the independent reader.
#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/tests/SummarySlide.h"
#include "platform/office/pptx/tests/TalkFixture.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using platform::office::Presentation;

TEST(PresentationLibreOfficeTest, talkWithTwoLinkedRecordingsOpensWithItsTitlesAndTheLinks)
{
    // The test needs the libreoffice program on the search path. GTEST_SKIP returns from the test
    // body, so nothing below runs without it.
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const QString path = office_testing::copyOfTalk("lo");
    {
        // The model lives only in this block, so it has saved and is gone before LibreOffice opens
        // the same file.
        Presentation talk(path);
        office_testing::linkTwoRecordings(talk, QFileInfo(path).absolutePath());
        talk.save();
    }

    std::string failure;
    const std::vector<office_testing::LibreOfficeSlide> pages
        = office_testing::readWithLibreOffice(path, failure);
    // An assertion, because the checks below index pages 0 to 2; the text in failure is shown with
    // it.
    ASSERT_EQ(pages.size(), 3u) << failure;
    EXPECT_EQ(pages[0].title, "Welcome to the talk");
    EXPECT_EQ(pages[1].title, "The numbers");
    EXPECT_EQ(pages[2].title, "Questions & answers");
    EXPECT_TRUE(pages[0].media.empty());
    // LibreOffice's positions come back in centimetres, the model's are EMU, 360000 to the
    // centimetre: a left of 127000 reads as 0.353 and one of -317500 as -0.882, beyond the left
    // edge of the slide.
    EXPECT_EQ(pages[1].media,
        (std::vector<std::string> {
            "Talk.zav.wma at 0.353cm 1.058cm", "Talk.zav(1).wma at -0.882cm 2.117cm" }));
    EXPECT_TRUE(pages[2].media.empty());
}

TEST(PresentationLibreOfficeTest, aSummarySlideAddedFirstIsTheFirstPageWithItsTitleNumbersAndBackground)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const QString path = office_testing::copyOfTalk("lo-summary");
    {
        Presentation talk(path);
        office_testing::writeSummarySlide(talk, QStringLiteral("4, 6"));
        talk.save();
    }
    const std::filesystem::path out = testing_support::TestEnvironment::makeScratchDir("lo-out");
    // Flat ODF is a single XML file, so pugixml can read the result without unpacking a package.
    office_testing::convertAll("fodp", { path }, out);
    const std::string flat = office_testing::readText(out / "Talk.fodp").toStdString();
    pugi::xml_document read;
    ASSERT_TRUE(read.load_buffer(flat.data(), flat.size()));

    std::vector<std::string> titles, bodies, fills;
    for (const pugi::xpath_node page : read.select_nodes("//draw:page")) {
        std::string title, body;
        for (const pugi::xpath_node text :
            page.node().select_nodes(".//draw:frame[@presentation:class='title']//text()"))
            title += text.node().value();
        // Each paragraph adds its own text and that of its first span, then a bar. A whole
        // paragraph "4, 6" that is not the first therefore shows up as "|4, 6|" in the check
        // below.
        for (const pugi::xpath_node paragraph :
            page.node().select_nodes(".//draw:frame[@presentation:class='outline']//text:p"))
            body += std::string(paragraph.node().text().get()) + paragraph.node().child_value("text:span")
                + "|";
        titles.push_back(title);
        bodies.push_back(body);
        const std::string style = page.node().attribute("draw:style-name").value();
        // The background colour hangs on the style that the page names. pugixml yields an empty
        // string where the style or the attribute is absent, so fills keeps one entry for each
        // page.
        fills.push_back(
            read.select_node(
                    ("//style:style[@style:name='" + style + "']/style:drawing-page-properties").c_str())
                .node()
                .attribute("draw:fill-color")
                .value());
    }
    ASSERT_EQ(titles.size(), 4u) << flat;
    EXPECT_EQ(titles,
        (std::vector<std::string> {
            "Tellora Audio Comments", "Welcome to the talk", "The numbers", "Questions & answers" }));
    EXPECT_NE(bodies[0].find("|4, 6|"), std::string::npos) << bodies[0];
    EXPECT_NE(bodies[0].find(office_testing::kDownloadParagraph), std::string::npos) << bodies[0];
    EXPECT_EQ(fills[0], "#f0e8e0");
}

} // namespace
