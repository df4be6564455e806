#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "platform/office/pptx/Presentation.h"
#include "testing/ExternalProgram.h"

// Talk.pptx, a talk LibreOffice wrote from Talk.fodp beside it: three slides with title
// placeholders ("Welcome to the talk", "The numbers", "Questions & answers"), a text body on the
// first, a picture on the second, speaker notes on the first two.
namespace office_testing {

inline QString copyOfTalk(const std::string& hint = "talk")
{
    return copyOfFixture("Talk.pptx", hint);
}

// Two recordings linked on slide 2, as the presentation store puts them: 20 x 20 points at Top 30
// and 60, Left 10 and -25.
inline void linkTwoRecordings(platform::office::Presentation& talk, const QString& folder)
{
    using platform::office::kEmuPerPoint;
    talk.addMediaObject(2, folder + QStringLiteral("/Talk.zav.wma"), 10 * kEmuPerPoint, 30 * kEmuPerPoint,
        20 * kEmuPerPoint, 20 * kEmuPerPoint);
    talk.addMediaObject(2, folder + QStringLiteral("/Talk.zav(1).wma"), -25 * kEmuPerPoint, 60 * kEmuPerPoint,
        20 * kEmuPerPoint, 20 * kEmuPerPoint);
}

// The entry names of a package in their order, as unzip lists them.
inline std::vector<std::string> entriesInOrder(const QString& package)
{
    std::vector<std::string> names;
    const std::string listing = testing_support::runProgram({ "unzip", "-Z1", package.toStdString() }).out;
    size_t start = 0;
    while (start < listing.size()) {
        const size_t end = listing.find('\n', start);
        names.push_back(listing.substr(start, end - start));
        start = end == std::string::npos ? listing.size() : end + 1;
    }
    return names;
}

// The XML's canonical form as xmllint writes it, after dropping what `drop` selects.
inline std::string canonical(const std::string& xml, const char* drop = nullptr)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata));
    if (drop)
        for (const pugi::xpath_node found : document.select_nodes(drop))
            found.node().parent().remove_child(found.node());
    const std::filesystem::path file = testing_support::TestEnvironment::makeScratchDir("c14n") / "part.xml";
    document.save_file(file.c_str(), "", pugi::format_raw);
    const auto read = testing_support::runProgram({ "xmllint", "--c14n", file.string() });
    EXPECT_EQ(read.exitCode, 0) << read.err;
    return read.out;
}

// What a save after linking recordings on one slide of the talk may change: that slide and its
// relationships by our media shapes and their relationships, and the speaker picture added at
// the end. Every other entry is byte for byte the original's; every slide read canonically
// without our shapes is the original's.
inline void expectOnlyLinksAdded(const QString& saved, const QString& original, int slide)
{
    const std::string part = "ppt/slides/slide" + std::to_string(slide) + ".xml";
    const std::string relationships = "ppt/slides/_rels/slide" + std::to_string(slide) + ".xml.rels";
    std::vector<std::string> names = entriesInOrder(original);
    names.push_back("ppt/media/telloraSpeaker.png");
    EXPECT_EQ(entriesInOrder(saved), names);
    const std::set<std::string> changed { part, relationships, "ppt/media/telloraSpeaker.png" };
    for (const std::string& name : names) {
        if (!changed.count(name)) {
            EXPECT_EQ(entryOf(saved, name), entryOf(original, name)) << name;
        }
    }
    for (const char* each : { "ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide3.xml" })
        EXPECT_EQ(canonical(entryOf(saved, each), "//p:pic[p:nvPicPr/p:nvPr/a:audioFile]"),
            canonical(entryOf(original, each)))
            << each;
    EXPECT_EQ(canonical(entryOf(saved, relationships),
                  "//Relationship[@Type='http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships/audio' or contains(@Target,'telloraSpeaker')]"),
        canonical(entryOf(original, relationships)));
}

// A slide as LibreOffice reads a presentation: its title, and its media as "<file> at <x> <y>"
// for a file beside the presentation ("elsewhere: <path>" for any other).
struct LibreOfficeSlide {
    std::string title;
    std::vector<std::string> media;
};

// LibreOffice 7.4 fails to write a flat presentation holding linked media ("Error Area:Io
// Class:Write"), so the presentation is converted to its packaged form (odp) and the content read
// from that. Empty, with LibreOffice's output in `failure`, when the conversion fails.
inline std::vector<LibreOfficeSlide> readWithLibreOffice(const QString& path, std::string& failure)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(path.toStdString()).parent_path();
    const fs::path out = testing_support::TestEnvironment::makeScratchDir("lo-out");
    const auto converted
        = runLibreOffice({ "--convert-to", "odp", "--outdir", out.string(), path.toStdString() });
    const fs::path odp = out / (QFileInfo(path).completeBaseName().toStdString() + ".odp");
    const std::string content
        = testing_support::runProgram({ "unzip", "-p", odp.string(), "content.xml" }).out;
    pugi::xml_document read;
    if (converted.exitCode != 0 || !read.load_buffer(content.data(), content.size())) {
        failure = converted.out + converted.err;
        return {};
    }
    std::vector<LibreOfficeSlide> slides;
    for (const pugi::xpath_node page : read.select_nodes("//draw:page")) {
        LibreOfficeSlide seen;
        for (const pugi::xpath_node text :
            page.node().select_nodes(".//draw:frame[@presentation:class='title']//text()"))
            seen.title += text.node().value();
        for (const pugi::xpath_node plugin : page.node().select_nodes(".//draw:plugin")) {
            // A link in the package is relative to the package as a folder.
            const QString href = QUrl::fromPercentEncoding(plugin.node().attribute("xlink:href").value());
            const QString file = QDir::cleanPath(QString::fromStdString(odp.string()) + "/" + href);
            const pugi::xml_node frame = plugin.node().parent();
            seen.media.push_back(QFileInfo(file).absolutePath() == QString::fromStdString(folder.string())
                    ? QFileInfo(file).fileName().toStdString() + " at " + frame.attribute("svg:x").value()
                        + " " + frame.attribute("svg:y").value()
                    : "elsewhere: " + file.toStdString());
        }
        slides.push_back(seen);
    }
    return slides;
}

} // namespace office_testing
