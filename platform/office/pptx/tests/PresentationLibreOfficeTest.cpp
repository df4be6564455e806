// What the presentation model saves, read back by LibreOffice as the independent reader.
#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/tests/SummarySlide.h"
#include "platform/office/pptx/tests/TalkFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using platform::office::Presentation;
using testing_support::runProgram;

TEST(PresentationLibreOfficeTest, talkWithTwoLinkedRecordingsOpensWithItsTitlesAndTheLinks)
{
    namespace fs = std::filesystem;
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString path = office_testing::copyOfTalk("lo");
    const fs::path folder = fs::path(path.toStdString()).parent_path();
    {
        Presentation talk(path);
        office_testing::linkTwoRecordings(talk, QFileInfo(path).absolutePath());
        talk.save();
    }

    // LibreOffice 7.4 fails to write a flat presentation holding linked media ("Error Area:Io
    // Class:Write"), so the talk is converted to its packaged form and the content read from it.
    const fs::path profile = testing_support::TestEnvironment::makeScratchDir("lo-profile");
    const fs::path out = testing_support::TestEnvironment::makeScratchDir("lo-out");
    const auto converted
        = runProgram({ "libreoffice", "-env:UserInstallation=file://" + profile.string(), "--headless",
                         "--convert-to", "odp", "--outdir", out.string(), path.toStdString() },
            std::chrono::seconds(120));
    ASSERT_EQ(converted.exitCode, 0) << converted.out << converted.err;
    const std::string content = runProgram({ "unzip", "-p", (out / "Talk.odp").string(), "content.xml" }).out;
    pugi::xml_document read;
    ASSERT_TRUE(read.load_buffer(content.data(), content.size())) << converted.out << converted.err;

    struct Page {
        std::string title;
        std::vector<std::string> media; // "file at x y"
    };
    std::vector<Page> pages;
    for (const pugi::xpath_node page : read.select_nodes("//draw:page")) {
        Page seen;
        for (const pugi::xpath_node text :
            page.node().select_nodes(".//draw:frame[@presentation:class='title']//text()"))
            seen.title += text.node().value();
        for (const pugi::xpath_node plugin : page.node().select_nodes(".//draw:plugin")) {
            // A link in the package is relative to the package as a folder.
            const QString href = QUrl::fromPercentEncoding(plugin.node().attribute("xlink:href").value());
            const QString file
                = QDir::cleanPath(QString::fromStdString((out / "Talk.odp").string()) + "/" + href);
            const pugi::xml_node frame = plugin.node().parent();
            seen.media.push_back(QFileInfo(file).absolutePath() == QString::fromStdString(folder.string())
                    ? QFileInfo(file).fileName().toStdString() + " at " + frame.attribute("svg:x").value()
                        + " " + frame.attribute("svg:y").value()
                    : "elsewhere: " + file.toStdString());
        }
        pages.push_back(seen);
    }
    ASSERT_EQ(pages.size(), 3u) << content;
    EXPECT_EQ(pages[0].title, "Welcome to the talk");
    EXPECT_EQ(pages[1].title, "The numbers");
    EXPECT_EQ(pages[2].title, "Questions & answers");
    EXPECT_TRUE(pages[0].media.empty());
    EXPECT_EQ(pages[1].media,
        (std::vector<std::string> {
            "Talk.zav.wma at 0.353cm 1.058cm", "Talk.zav(1).wma at -0.882cm 2.117cm" }));
    EXPECT_TRUE(pages[2].media.empty());
}

TEST(PresentationLibreOfficeTest, aSummarySlideAddedFirstIsTheFirstPageWithItsTitleNumbersAndBackground)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString path = office_testing::copyOfTalk("lo-summary");
    {
        Presentation talk(path);
        office_testing::writeSummarySlide(talk, QStringLiteral("4, 6"));
        talk.save();
    }
    const std::filesystem::path out = testing_support::TestEnvironment::makeScratchDir("lo-out");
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
        for (const pugi::xpath_node paragraph :
            page.node().select_nodes(".//draw:frame[@presentation:class='outline']//text:p"))
            body += std::string(paragraph.node().text().get()) + paragraph.node().child_value("text:span")
                + "|";
        titles.push_back(title);
        bodies.push_back(body);
        const std::string style = page.node().attribute("draw:style-name").value();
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
