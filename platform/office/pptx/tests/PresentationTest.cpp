// The presentation model over Talk.pptx: slides, titles and shapes as read, linked recordings
// added, moved and deleted, and what a save leaves in the file, read back by unzip and xmllint.
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/tests/TalkFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using office_testing::canonical;
using office_testing::copyOfTalk;
using office_testing::entriesOf;
using office_testing::entryOf;
using testing_support::runProgram;

// The absolute folder without a slash at its end, which is why callers put "/" before a file name.
QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

TEST(PresentationTest, readsSlidesTitlesAndShapesOfTheTalk)
{
    const Presentation talk(copyOfTalk());
    ASSERT_EQ(talk.slideCount(), 3);
    const struct {
        int id;
        QString title;
    } slides[] = { { 256, QStringLiteral("Welcome to the talk") }, { 257, QStringLiteral("The numbers") },
        { 258, QStringLiteral("Questions & answers") } };
    // Slide indexes count from 1 and the table from 0. Id and index are checked in both
    // directions, so slideId and slideIndex must be inverses of each other.
    for (int index = 1; index <= 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(talk.slideId(index), slides[index - 1].id);
        EXPECT_EQ(talk.slideIndex(slides[index - 1].id), index);
        EXPECT_TRUE(talk.hasTitle(index));
        EXPECT_EQ(talk.title(index), slides[index - 1].title);
    }
    // The two lookups fail differently: an unknown id gives index 0, which no slide can have,
    // while an index past the last slide throws.
    EXPECT_EQ(talk.slideIndex(259), 0);
    EXPECT_THROW(talk.slideId(4), std::out_of_range);

    const std::vector<SlideShape> shapes = talk.shapes(2);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].type, SlideShapeType::Placeholder);
    EXPECT_EQ(shapes[1].type, SlideShapeType::Picture);
    EXPECT_EQ(shapes[1].left, 2880000); // 8 cm
    EXPECT_EQ(shapes[1].top, 1800000); // 5 cm
    EXPECT_TRUE(shapes[1].link.isEmpty());
    // Reading alone must not mark the presentation as changed, or a later save would write the
    // file for nothing.
    EXPECT_TRUE(talk.saved());
}

// A copy of the talk with two recordings linked on slide 2 and saved, beside the original as
// "<name>.original".
QString talkWithTwoRecordings(const std::string& hint)
{
    const QString path = copyOfTalk(hint);
    // Copied before the model changes anything, so that the tests can compare the saved package
    // with the untouched one.
    QFile::copy(path, path + QStringLiteral(".original"));
    Presentation talk(path);
    office_testing::linkTwoRecordings(talk, folderOf(path));
    EXPECT_FALSE(talk.saved());
    talk.save();
    EXPECT_TRUE(talk.saved());
    return path;
}

TEST(PresentationTest, linkedRecordingsStandWhereTheyWerePutAndEverythingElseSurvivesTheSave)
{
    const QString path = talkWithTwoRecordings("linked");
    const QString original = path + QStringLiteral(".original");

    // A second model reads the file from disk, so the checks see what was saved and not what the
    // first model held in memory.
    const Presentation reread(path);
    const std::vector<SlideShape> shapes = reread.shapes(2);
    // The slide's own placeholder and picture come first and the recordings follow in the order
    // they were added, at positions 2 and 3.
    ASSERT_EQ(shapes.size(), 4u);
    // Positions in EMU, 12700 to the point: 127000 is 10 points and -317500 is -25 points. The
    // negative left must come back as it was put, not clamped to the slide's edge.
    const struct {
        QString link;
        std::int64_t left, top;
    } expected[] = { { QStringLiteral("Talk.zav.wma"), 127000, 381000 },
        { QStringLiteral("Talk.zav(1).wma"), -317500, 762000 } };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SlideShape& shape = shapes[size_t(2 + i)];
        EXPECT_EQ(shape.type, SlideShapeType::Media);
        EXPECT_EQ(shape.link, expected[i].link);
        EXPECT_EQ(shape.left, expected[i].left);
        EXPECT_EQ(shape.top, expected[i].top);
        EXPECT_EQ(shape.width, 254000);
        EXPECT_EQ(shape.height, 254000);
    }
    // Moving and deleting address a shape by its id, so two shapes of a slide must not share one.
    EXPECT_NE(shapes[2].id, shapes[3].id);
    EXPECT_NE(shapes[2].id, shapes[1].id);

    office_testing::expectOnlyLinksAdded(path, original, 2);
    // The link is external and the poster a picture of the package.
    const std::string rels = entryOf(path, "ppt/slides/_rels/slide2.xml.rels");
    EXPECT_NE(rels.find(R"(Target="Talk.zav.wma" TargetMode="External")"), std::string::npos) << rels;
    EXPECT_NE(rels.find(R"(Target="../media/telloraSpeaker.png")"), std::string::npos) << rels;
    // A PNG file begins with a byte that is not text, followed by the letters PNG, hence the
    // offset of 1.
    EXPECT_EQ(entryOf(path, "ppt/media/telloraSpeaker.png").substr(1, 3), "PNG");
}

TEST(PresentationTest, linksAreStoredRelativeToThePresentationOrAbsolute)
{
    const QString path = copyOfTalk("links");
    const QString folder = folderOf(path);
    // cleanPath resolves the "..", which makes this a plain absolute path in a folder beside the
    // presentation's.
    const QString outside = QDir::cleanPath(folder + QStringLiteral("/../elsewhere/Intro.zav.mp3"));
    // For each file: the path handed in, the link the model returns, and the target stored in the
    // relationships. A space is stored as %20 and read back as a space. A file outside the
    // presentation's folder is stored as a file URL and read back as its absolute path; "/" is
    // exempt from the encoding so that the separators stay.
    const struct {
        QString file, link, target;
    } cases[] = {
        { folder + QStringLiteral("/Talk.zav.wma"), QStringLiteral("Talk.zav.wma"),
            "Target=\"Talk.zav.wma\"" },
        { folder + QStringLiteral("/audio/my talk.zav.wma"), QStringLiteral("audio/my talk.zav.wma"),
            "Target=\"audio/my%20talk.zav.wma\"" },
        { outside, outside, "Target=\"file://" + QString(QUrl::toPercentEncoding(outside, "/")) + "\"" },
    };
    {
        Presentation talk(path);
        for (const auto& each : cases)
            talk.addMediaObject(1, each.file, 0, 0, 254000, 254000);
        talk.save();
    }
    const Presentation reread(path);
    const std::vector<SlideShape> shapes = reread.shapes(1);
    // Slide 1 has two shapes of its own, so the recording of case i stands at position 2 + i.
    ASSERT_EQ(shapes.size(), 2u + std::size(cases));
    const std::string rels = entryOf(path, "ppt/slides/_rels/slide1.xml.rels");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shapes[2 + i].link, cases[i].link);
        EXPECT_NE(rels.find(cases[i].target.toStdString()), std::string::npos) << rels;
    }
}

TEST(PresentationTest, deletedRecordingsLeaveTheTalkAsItWasAndMovedOnesStandAtTheirNewPlace)
{
    const QString path = talkWithTwoRecordings("deleted");
    const QString original = path + QStringLiteral(".original");
    {
        Presentation talk(path);
        // This list is a snapshot. Its ids stay usable after the move and the deletion, but its
        // positions do not: the shape at 3 here stands at 2 once the one before it is gone.
        const std::vector<SlideShape> shapes = talk.shapes(2);
        ASSERT_EQ(shapes.size(), 4u);
        // At 12700 EMU to the point, 10 and 90 points are the 127000 and 1143000 expected below.
        EXPECT_TRUE(talk.moveShape(2, shapes[3].id, 10 * kEmuPerPoint, 90 * kEmuPerPoint));
        EXPECT_TRUE(talk.deleteShape(2, shapes[2].id));
        // Deleting an id that is already gone reports false and does not throw.
        EXPECT_FALSE(talk.deleteShape(2, shapes[2].id));
        ASSERT_EQ(talk.shapes(2).size(), 3u);
        EXPECT_EQ(talk.shapes(2)[2].link, QStringLiteral("Talk.zav(1).wma"));
        EXPECT_EQ(talk.shapes(2)[2].left, 127000);
        EXPECT_EQ(talk.shapes(2)[2].top, 1143000);
        // The picture stays while a recording still shows it.
        talk.save();
        EXPECT_NE(entryOf(path, "ppt/media/telloraSpeaker.png"), "");
        // With the last recording gone, this save must also drop the picture, because the entries
        // are compared with the untouched copy's next.
        EXPECT_TRUE(talk.deleteShape(2, shapes[3].id));
        talk.save();
    }
    // Equal entry names show that no picture stays behind; the two comparisons after it show the
    // same for shapes and relationships on the slide.
    EXPECT_EQ(entriesOf(path), entriesOf(original));
    EXPECT_EQ(canonical(entryOf(path, "ppt/slides/slide2.xml")),
        canonical(entryOf(original, "ppt/slides/slide2.xml")));
    EXPECT_EQ(canonical(entryOf(path, "ppt/slides/_rels/slide2.xml.rels")),
        canonical(entryOf(original, "ppt/slides/_rels/slide2.xml.rels")));
}

TEST(PresentationTest, anUnchangedPresentationIsNotWritten)
{
    const QString path = copyOfTalk("unchanged");
    Presentation talk(path);
    // With the file removed under the open model, a save that wrote anything would bring it back.
    // The removal is asserted because the last check would mean nothing without it.
    ASSERT_TRUE(QFile::remove(path));
    talk.save();
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A presentation begun from a file has no name of its own until it is saved under one: its
// full name has no folder, and saving it leaves the file it was begun from as it was.
TEST(PresentationTest, aNewPresentationHasNoFileOfItsOwn)
{
    const QString path = copyOfTalk("new");
    const QByteArray before = office_testing::bytesOf(path);
    Presentation talk(path, Presentation::Opening::AsNew);
    EXPECT_EQ(talk.fullName(), QStringLiteral("Presentation1"));
    EXPECT_TRUE(QDir::isRelativePath(talk.fullName()));
    EXPECT_EQ(talk.slideCount(), 3);
    EXPECT_EQ(talk.title(2), QStringLiteral("The numbers"));
    // The change gives the save something to write. An unchanged presentation is not written at
    // all, so without it the missing name would not be put to the test.
    talk.addMediaObject(2, folderOf(path) + QStringLiteral("/Talk.zav.wma"), 0, 0, 254000, 254000);
    EXPECT_THROW(talk.save(), DocxError);
    EXPECT_EQ(office_testing::bytesOf(path), before);
    // The name is relative, so a save that used it as a path would have left a file in the working
    // directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Presentation1")));
}

// A file that is no presentation is refused with its reason, and stays as it was.
TEST(PresentationTest, refusesWhatIsNoPresentation)
{
    namespace fs = std::filesystem;
    const fs::path folder = testing_support::TestEnvironment::makeScratchDir("broken");
    const QByteArray talk = office_testing::bytesOf(QStringLiteral(OFFICE_FIXTURES "/Talk.pptx"));
    // The talk without the part its slide list names last.
    const QString damaged = copyOfTalk("no-slide");
    {
        DocxPackage package(damaged, "p:presentation");
        package.removeEntry("ppt/slides/slide3.xml");
        package.write(damaged);
    }
    // The talk with a slide of a million and one empty shapes' worth of elements.
    const QString crammed = copyOfTalk("crammed");
    {
        DocxPackage package(crammed, "p:presentation");
        package.putEntry("ppt/slides/slide2.xml",
            "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
                + QByteArray("<p:sp/>").repeated(1'000'001) + "</p:spTree></p:cSld></p:sld>");
        package.write(crammed);
    }
    // The reason is a part of the expected message. Half a zip file has lost the directory that
    // stands at its end, so it is no package; a file of no bytes is refused at a later step, for
    // its absent _rels/.rels. The letter is a whole package, but its main part is not a
    // presentation.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        { "truncated.pptx", talk.left(talk.size() / 2), "not a zip package" },
        { "empty.pptx", QByteArray(), "has no part _rels/.rels" },
        { "letter.pptx",
            office_testing::bytesOf(
                QStringLiteral(OFFICE_FIXTURES "/../../../docx/tests/fixtures/letter.docx")),
            "is no p:presentation part" },
        { "missing-slide.pptx", office_testing::bytesOf(damaged), "names a slide the package does not hold" },
        { "crammed.pptx", office_testing::bytesOf(crammed), "too large" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const QString path = QString::fromStdString((folder / each.name).string());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(each.bytes);
        // Closing flushes the bytes, so the model reads the whole file.
        file.close();
        // Caught by hand because the message is checked as well as the type. ADD_FAILURE records a
        // failure without throwing, so the handler below does not swallow it.
        try {
            Presentation presentation(path);
            ADD_FAILURE() << "opened";
        } catch (const DocxError& error) {
            EXPECT_NE(std::string(error.what()).find(each.reason), std::string::npos) << error.what();
        }
        EXPECT_EQ(office_testing::bytesOf(path), each.bytes);
    }
}

} // namespace
