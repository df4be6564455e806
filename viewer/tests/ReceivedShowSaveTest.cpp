#include "viewer/tests/FotoShowFixture.h"

#include "common/SystemInfo.h"
#include "common/ZipReader.h"
#include "photos/FotoPlayList2.h"
#include "photos/ZavArchive.h"
#include "shell/TfrTopMenu.h"
#include "shell/controls/TOzSpeedButton.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/FileSizeLimit.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/SmallTmpfs.h"
#include "testing/ZipBuilder.h"

#include <QRandomGenerator>
#include <filesystem>
#include <memory>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// A show received as an archive (as the viewer opens one sent by mail): in a folder "received"
// of the test, the archive sent.zav of three photos red, green and blue, each of 300 x 200 with a
// band of noise (so that each is some tens of kilobytes packed), the first with a spoken comment.
class ReceivedShowSaveTest : public FotoShowTest {
protected:
    void SetUp() override
    {
        FotoShowTest::SetUp();
        received = dir + "/received";
        QDir().mkpath(received);
        const QString parts = dir + "/parts";
        QDir().mkpath(parts);
        QRandomGenerator noise(99);
        testing_support::ZipBuilder zip;
        zip.add("Tellora.xml",
            "<zav-archive><slideshow><image filename=\"r.jpg\"><audio filename=\"r.wav\"/></image>"
            "<image filename=\"g.jpg\"/><image filename=\"b.jpg\"/></slideshow></zav-archive>");
        for (const auto& [name, colour] : { std::pair { "r.jpg", QColor(Qt::red) },
                 { "g.jpg", QColor(Qt::green) }, { "b.jpg", QColor(Qt::blue) } }) {
            QImage photo(300, 200, QImage::Format_RGB32);
            photo.fill(colour);
            for (int y = 170; y < 200; ++y)
                for (int x = 0; x < 300; ++x)
                    photo.setPixel(x, y, noise.generate());
            ASSERT_TRUE(photo.save(parts + "/" + name, "JPG", 95));
            zip.add(name, bytesOf(parts + "/" + name));
        }
        writeComment(parts + "/r.wav", 0.5);
        zip.add("r.wav", bytesOf(parts + "/r.wav"));
        archive = received + "/sent.zav";
        zip.write(archive);
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The entries of an archive as unzip lists them, sorted.
    static QStringList entriesOf(const QString& zip)
    {
        const auto listed = testing_support::runProgram({ "unzip", "-Z1", zip.toStdString() });
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        QStringList names = QString::fromStdString(listed.out).split('\n', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }
    // The viewer opened on a show file, once its photos are in and the first one shows.
    void openShow(const QString& file, int count)
    {
        open({ file });
        ASSERT_TRUE(processEventsUntil([&] { return window->fotoPlayList()->Count() == count; }))
            << reports.size();
        settle();
    }
    // The folder the show's photos were unpacked into.
    QString unpackedFolder() const { return window->fotoPlayList()->getImage()->Directory()->FullName(); }
    // Files of the working folder where archives are unpacked, outside the unpacked shows' own
    // folders.
    static QStringList workingFiles()
    {
        return QDir(SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName()).entryList(QDir::Files);
    }

    QString received;
    QString archive;
};

} // namespace

// The user removes a photo from a received show and closes the viewer, saying Yes to saving the
// changes: the archive itself now holds the show without that photo (its other photos and the
// comment as they were, read back by unzip), nothing of it is left in the unpacked folder, which
// goes with the window, and the viewer opens the archive again as it was saved.
TEST_F(ReceivedShowSaveTest, ClosingWithYesSavesTheChangesIntoTheArchive)
{
    openShow(archive, 3);
    const QString folder = unpackedFolder();
    EXPECT_TRUE(window->btnRecord->isEnabled()) << "the show records: it can be saved";
    QTest::keyClick(window.get(), Qt::Key_Right);
    ASSERT_EQ(window->fotoPlayList()->getSelectedIndex(), 1);
    window->executeAction(ACTION_REMOVE_IMAGE, false);
    ASSERT_EQ(window->fotoPlayList()->Count(), 2);

    dialogs->answers.push_back(DialogButton::Yes);
    EXPECT_TRUE(window->close());
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].text,
        "Changes to your Audio-Show have not been saved. Do you want to save the changes?");
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
    window.reset();
    EXPECT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(folder); })) << folder.toStdString();
    EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(",").toStdString();

    EXPECT_EQ(entriesOf(archive), QStringList({ "Tellora.xml", "b.jpg", "r.jpg", "r.wav" }));
    EXPECT_EQ(testing_support::runProgram({ "unzip", "-tq", archive.toStdString() }).exitCode, 0);
    EXPECT_EQ(QDir(received).entryList(QDir::Files | QDir::Hidden), QStringList({ "sent.zav" }));
    EXPECT_EQ(ZipReader(archive).read("r.wav", 1 << 20), bytesOf(dir + "/parts/r.wav"));

    openShow(archive, 2);
    EXPECT_TRUE(near(shownCentre(), Qt::red));
    EXPECT_TRUE(window->fotoPlayList()->imageHasSoundTrack(0));
    window->executeAction(ACTION_NEXT, false);
    EXPECT_TRUE(near(shownCentre(), Qt::blue));
    saveGrab(*window, QStringLiteral("FotoShow_received_show_saved"));
}

// A show opened through a symbolic link is saved into the file the link leads to: the link stays
// a link, the archive it leads to holds the changes, and no working file is left beside either.
TEST_F(ReceivedShowSaveTest, AShowOpenedThroughALinkIsSavedIntoTheFileTheLinkLeadsTo)
{
    const QString links = dir + "/links";
    QDir().mkpath(links);
    const QString link = links + "/show.zav";
    ASSERT_TRUE(QFile::link(archive, link));
    openShow(link, 3);
    QTest::keyClick(window.get(), Qt::Key_Right);
    window->executeAction(ACTION_REMOVE_IMAGE, false);
    ASSERT_EQ(window->fotoPlayList()->Count(), 2);
    dialogs->answers.push_back(DialogButton::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
    window.reset();

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), archive);
    EXPECT_EQ(entriesOf(archive), QStringList({ "Tellora.xml", "b.jpg", "r.jpg", "r.wav" }));
    EXPECT_EQ(
        QDir(received).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({ "sent.zav" }));
    EXPECT_EQ(QDir(links).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({ "show.zav" }));
}

// A received show whose archive lies where it cannot be changed (a read-only folder): Record is
// off and says why, Alt+R tells it; Save as starts at the archive itself and writes a new archive
// that carries the photos and the comment, and the show records from then on. The new archive
// names nothing of the unpacked folder: after the window went with that folder, the viewer shows
// it whole.
TEST_F(ReceivedShowSaveTest, SaveAsWritesAnArchiveOfItsOwnAndTheShowRecordsFromThen)
{
    const QByteArray before = bytesOf(archive);
    const QString pictures = dir + "/Pictures";
    QDir().mkpath(pictures);
    {
        testing_support::ReadOnlyFolder locked(received.toStdString());
        openShow(archive, 3);
        EXPECT_FALSE(window->btnRecord->isEnabled());
        const QString why = window->fotoPlayList()->getRecordRefusal();
        EXPECT_TRUE(why.contains(archive)) << why.toStdString();
        EXPECT_EQ(window->btnRecord->toolTip(), why);
        QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, why);
        EXPECT_EQ(manager().State(), SoundMgrIdle::instance());
        saveGrab(*window, QStringLiteral("FotoShow_received_show_read_only"));

        dialogs->saveAnswers.push_back(pictures + "/myshow.zav");
        window->executeAction(ACTION_SAVE_SHOW_AS, false);
    }
    ASSERT_EQ(dialogs->savesAsked.size(), 1u);
    EXPECT_EQ(dialogs->savesAsked[0].initialName, archive) << "not the unpacked folder's document";
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
    EXPECT_TRUE(window->btnRecord->isEnabled());
    EXPECT_TRUE(window->btnRecord->toolTip().startsWith("Record a comment"));
    EXPECT_FALSE(window->frTop->NeedToSavePlayList());
    const QString folder = unpackedFolder();
    window.reset();
    EXPECT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(folder); })) << folder.toStdString();
    EXPECT_EQ(bytesOf(archive), before);

    const QString saved = pictures + "/myshow.zav";
    EXPECT_EQ(entriesOf(saved), QStringList({ "Tellora.xml", "b.jpg", "g.jpg", "r.jpg", "r.wav" }));
    const QByteArray document = ZipReader(saved).read("Tellora.xml", 1 << 20);
    EXPECT_FALSE(document.contains("fotoarc_")) << document.toStdString();
    EXPECT_FALSE(document.contains("dir=")) << document.toStdString();
    openShow(saved, 3);
    EXPECT_TRUE(near(shownCentre(), Qt::red));
    EXPECT_TRUE(window->fotoPlayList()->imageHasSoundTrack(0));
    EXPECT_TRUE(window->btnRecord->isEnabled());
}

// Saving the changes into the archive when the disk fills (a file-size limit; a file system too
// full for the new archive beside the old one): the user is told, the archive stays byte for
// byte, and nothing is left beside it or in the working folder.
TEST_F(ReceivedShowSaveTest, ADiskThatFillsWhileTheArchiveIsSavedLeavesItAsItWas)
{
    const QString stick = dir + "/stick";
    const qint64 archiveBytes = QFileInfo(archive).size();
    for (const bool onAFullStick : { false, true }) {
        SCOPED_TRACE(onAFullStick ? "full file system" : "file-size limit");
        reports.clear();
        dialogs->asked.clear();
        std::unique_ptr<testing_support::SmallTmpfs> small;
        QString target = archive;
        if (onAFullStick) {
            // Room for the archive and a third of another beside it.
            small = std::make_unique<testing_support::SmallTmpfs>(
                stick.toStdString(), std::size_t(archiveBytes + archiveBytes / 3) / 1024 + 8);
            ASSERT_TRUE(small->mounted()) << small->why();
            target = stick + "/sent.zav";
            ASSERT_TRUE(QFile::copy(archive, target));
        }
        const QByteArray before = bytesOf(target);
        openShow(target, 3);
        window->executeAction(ACTION_REMOVE_IMAGE, false);
        ASSERT_EQ(window->fotoPlayList()->Count(), 2);
        dialogs->answers.push_back(DialogButton::Yes);
        {
            std::unique_ptr<testing_support::FileSizeLimit> limit;
            if (!onAFullStick)
                limit = std::make_unique<testing_support::FileSizeLimit>(archiveBytes / 3);
            window->close();
        }
        ASSERT_EQ(dialogs->asked.size(), 1u);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains("Cannot write the file " + target + ": "))
            << reports[0].text.toStdString();
        window.reset();
        EXPECT_EQ(bytesOf(target), before);
        EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "sent.zav" }));
        EXPECT_TRUE(processEventsUntil([] { return workingFiles().isEmpty(); }))
            << workingFiles().join(",").toStdString();
    }
}
