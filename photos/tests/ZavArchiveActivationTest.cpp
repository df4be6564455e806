/*
 * Activates small archives written by the test and checks what comes of them: the viewer started
 * with certain arguments, a playlist returned, or a message passed to the error listener. The
 * fixture makes a scratch folder the program directory and puts a stub where the viewer belongs,
 * so that the start can be read back as a list of arguments. A movie yields no playlist and a
 * viewer start, a slide show yields a FotoPlayList2 on unpacked or existing files. Program
 * directory, dialogs and error listener belong to the whole process, so the fixture resets them
 * after every case.
 */
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/ProgramFolders.h"
#include "common/SharedCodeVariant.h"
#include "common/SystemInfo.h"
#include "photos/FotoPlayList2.h"
#include "photos/ZavArchive.h"
#include "photos/tests/PhotoFixtures.h"
#include "platform/shellapi/tests/StubProgram.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/ZipBuilder.h"

#include <QCoreApplication>

using namespace tellora;
using namespace photo_fixtures;
using testing_support::ZipBuilder;

namespace {

// An install folder of the test's own whose SwfPeek records how it was started.
class ActivateArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { reports << msg; });
        dir = scratch("activate");
        setProgramDirectory(DirectoryInfo::create(dir + "/install"));
        // The stub has to lie in bin below the program directory set in the line before, or
        // activating a movie would not start it.
        viewer = std::make_unique<StubProgram>(dir + "/install/bin", "SwfPeek");
    }
    void TearDown() override
    {
        // Queued events run first, while the listener, the dialogs and the sound manager of the
        // case are still there to serve them.
        QCoreApplication::processEvents();
        setProgramDirectory(nullptr);
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        // The listener captures this, so it must be gone before the fixture is destroyed.
        ErrorHandler::instance().setErrorListener({});
        UserDialogs::setInstance(nullptr);
    }
    // Writes the document as the first entry, followed by the files in the order given. Entry
    // names are passed on as they are, "../" included, so a case can give an entry a path that
    // leads out of the folder.
    IFileInfoPtr archiveOf(
        const char* name, const QByteArray& document, const QList<QPair<QString, QByteArray>>& files = {})
    {
        ZipBuilder zip;
        zip.add("Tellora.xml", document);
        for (const auto& [entry, data] : files)
            zip.add(entry, data);
        zip.write(dir + "/" + name);
        return FileInfo::create(dir + "/" + name);
    }
    QStringList viewerArguments()
    {
        // Without a start the list stays empty, so the comparison in the test fails with a
        // readable difference.
        const auto raw = viewer->waitForRawArguments();
        QStringList args;
        if (raw)
            for (const QByteArray& a : *raw)
                args << QString::fromUtf8(a);
        return args;
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::unique_ptr<StubProgram> viewer;
    QStringList reports;
    QString dir;
};

} // namespace

TEST_F(ActivateArchive, MoviesPlayInTheViewer)
{
    // From the web, at the default size.
    EXPECT_EQ(ZavArchive::activateArchive(archiveOf(
                  "web.zav", "<zav-archive><flashmovie url=\"https://example.com/m.swf\"/></zav-archive>")),
        nullptr);
    // The document gives no width or height, so 800 and 600 are the defaults; the next movie
    // brings its own 640 and 480.
    EXPECT_EQ(viewerArguments(), QStringList({ "https://example.com/m.swf", "800", "600", "utf8" }));

    // From the archive, under its last name component only, in the working folder.
    const QByteArray movie = "FWS movie bytes";
    EXPECT_EQ(ZavArchive::activateArchive(archiveOf("packed.zav",
                  "<zav-archive><flashmovie filename=\"../../show.swf\" width=\"640\" height=\"480\"/>"
                  "<slideshow/></zav-archive>",
                  { { "../../show.swf", movie } })),
        nullptr);
    const QStringList args = viewerArguments();
    // Fatal, because args[0] below would be out of range on an empty list.
    ASSERT_EQ(args.size(), 4);
    const QString working = SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName();
    // Both the attribute and the entry say "../../show.swf"; the entry is found by that full name,
    // but its file is written as "show.swf" directly in the working folder.
    EXPECT_EQ(args[0], working + "/show.swf");
    EXPECT_EQ(args.mid(1), QStringList({ "640", "480", "utf8" }));
    EXPECT_EQ(readBytes(args[0]), movie);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();

    // An address that is not on the web never reaches the viewer.
    for (const char* url : { "file:///etc/passwd", "javascript:alert(1)", "/tmp/m.swf" }) {
        // Each address must bring exactly one message of its own, so those of the round before are
        // dropped.
        reports.clear();
        ZavArchive::activateArchive(archiveOf(
            "local.zav", QByteArray("<zav-archive><flashmovie url=\"") + url + "\"/></zav-archive>"));
        EXPECT_EQ(reports.size(), 1) << url;
    }
    // That nothing was started can only be shown by waiting: one wait after the loop covers all
    // three addresses.
    EXPECT_FALSE(viewer->waitForRawArguments(std::chrono::milliseconds(300)));
}

TEST_F(ActivateArchive, ShowsUnpackIntoAFolderOfTheirOwn)
{
    const IFileInfoPtr archive = archiveOf("show.zav",
        "<zav-archive><slideshow><image filename=\"p.jpg\"><audio "
        "filename=\"p.wma\"/></image></slideshow></zav-archive>",
        { { "p.jpg", "photo" }, { "p.wma", "comment" }, { "p.jpg.thumb.jpg", "thumb" } });
    // The same archive is activated twice while the first playlist is still alive, so the second
    // must not reuse the first one's files.
    const IPlaylistPtr first = ZavArchive::activateArchive(archive);
    const IPlaylistPtr second = ZavArchive::activateArchive(archive);
    // The cast gives null both for no playlist and for one of another type; the reports printed
    // below then tell the reason.
    auto* a = dynamic_cast<FotoPlayList2*>(first.get());
    auto* b = dynamic_cast<FotoPlayList2*>(second.get());
    ASSERT_TRUE(a && b) << reports.join("\n").toStdString();
    // The lists are given time in the event loop to fill; getImage() is not asked for before both
    // hold their one photo.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return a->Count() == 1 && b->Count() == 1; }));
    EXPECT_TRUE(a->getTemporary());
    EXPECT_EQ(a->getXmlFile()->FullName(), archive->FullName()) << "the show's file is the archive";
    ASSERT_EQ(a->Count(), 1);
    ASSERT_EQ(b->Count(), 1);
    EXPECT_NE(a->getImage()->Directory()->FullName(), b->getImage()->Directory()->FullName());
    EXPECT_TRUE(a->getImage()->Directory()->Name().startsWith("fotoarc_"));
    // The archive holds a fourth entry, "p.jpg.thumb.jpg", which must be absent here, while the
    // document itself is unpacked along with the photo and its comment.
    EXPECT_EQ(
        filesBelow(a->getImage()->Directory()->FullName()), QStringList({ "Tellora.xml", "p.jpg", "p.wma" }))
        << "thumbnails are not unpacked";
    EXPECT_EQ(readBytes(a->getImage()->FullName()), "photo");
}

// Inside the office add-in a show opens no playlist and nothing is unpacked.
TEST_F(ActivateArchive, TheAddInOpensNoShow)
{
    const IFileInfoPtr archive = archiveOf("show.zav",
        "<zav-archive><slideshow><image filename=\"p.jpg\"/></slideshow></zav-archive>",
        { { "p.jpg", "photo" } });
    // Folders left by earlier cases may lie in the working folder too, so the count is compared
    // before and after rather than with zero.
    const auto unpacked = [] {
        return QDir(SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName())
            .entryList({ "fotoarc_*" }, QDir::Dirs)
            .size();
    };
    const auto before = unpacked();
    setSharedCodeVariant(SharedCodeVariant::AddIn);
    const IPlaylistPtr playList = ZavArchive::activateArchive(archive);
    // The variant holds for the whole process; it is set back before the first expectation, so
    // that the cases after this one run as the main program again.
    setSharedCodeVariant(SharedCodeVariant::MainProgram);
    EXPECT_EQ(playList, nullptr);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
    EXPECT_EQ(unpacked(), before);
}

TEST_F(ActivateArchive, WhatCannotBeShownIsReported)
{
    EXPECT_EQ(ZavArchive::activateArchive(
                  archiveOf("new.zav", "<zav-archive version=\"2\"><slideshow/></zav-archive>")),
        nullptr);
    EXPECT_EQ(reports,
        QStringList({ "This file was created with a more recent version of Tellora. Unable to read "
                      "this file. Please upgrade to the latest version of Tellora." }));
    reports.clear();
    // An archive with neither movie nor show is no error: no playlist, and no message either.
    EXPECT_EQ(ZavArchive::activateArchive(archiveOf("empty.zav", "<zav-archive/>")), nullptr);
    EXPECT_TRUE(reports.isEmpty());
    // Unlike the movie above, whose path is cut to its last component, a show with such an entry
    // is refused as a whole.
    EXPECT_EQ(ZavArchive::activateArchive(archiveOf("escape.zav",
                  "<zav-archive><slideshow><image filename=\"../x.jpg\"/></slideshow></zav-archive>",
                  { { "../x.jpg", "x" } })),
        nullptr);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("Error reading archive file.")) << reports[0].toStdString();
    // Shows unpack into a folder directly below the working folder, so "../x.jpg" taken literally
    // would land here.
    EXPECT_FALSE(QFile::exists(SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName() + "/x.jpg"));

    // A plain show document opens in place.
    photo(dir + "/beside.jpg");
    // The name in the document is relative and is resolved against the folder of the document,
    // where the photo has just been put.
    writeBytes(dir + "/plain.zav",
        "<zav-archive><slideshow><image filename=\"beside.jpg\"/></slideshow></zav-archive>");
    const IPlaylistPtr plain = ZavArchive::activateArchive(FileInfo::create(dir + "/plain.zav"));
    auto* show = dynamic_cast<FotoPlayList2*>(plain.get());
    ASSERT_TRUE(show);
    EXPECT_EQ(show->getImage()->FullName(), dir + "/beside.jpg");
    // Nothing was unpacked: the photos are the user's own files, so the list must not count as
    // temporary as the one from a zip does.
    EXPECT_FALSE(show->getTemporary());
}
