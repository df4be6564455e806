/*
 * Exercises photo shows, ordered lists of photos that can carry a sound comment, through
 * FotoPlayList2 and the FotoUtils helpers. A test builds a show from scratch files or opens a .zav
 * file, acts on it, then checks its entries, the files on disk, the dialogs shown and the errors
 * reported. A .zav is either plain XML or a zip archive; an archive is unpacked in the background,
 * so its tests run the event loop until the expected count appears. Answers to dialogs are queued
 * before the call that asks, and the fixture resets process-wide state after a test.
 */
#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/MurmexException.h"
#include "common/SystemInfo.h"
#include "common/ZipReader.h"
#include "photos/FotoPlayList2.h"
#include "photos/FotoUtils.h"
#include "photos/ZavArchive.h"
#include "photos/tests/PhotoFixtures.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTrackList.h"
#include "testing/EventLoopWait.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/TestEnvironment.h"
#include "testing/ZipBuilder.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>

using namespace tellora;
using namespace photo_fixtures;

namespace {

// The host window as far as a show uses it: the actions it is asked to run.
class FakeHostWindow : public IZavForm {
public:
    // The getters give null or empty values, so a show under test has to manage with a host that
    // has no window, playlist or sound to offer.
    IPlaylistPtr getPlayList() override { return nullptr; }
    QWidget* getForm() override { return nullptr; }
    AutoPlayer* getAutoPlayManager() override { return nullptr; }
    void setAutoPlayManager(AutoPlayer*) override { }
    QObject* getSkin() override { return nullptr; }
    void setSkin(QObject*) override { }
    ISoundTrackPtr getSound() override { return nullptr; }
    void setPlayList(const IPlaylistPtr&) override { }
    QObject* getTrayManagerUntyped() override { return nullptr; }
    void updateTitle() override { }
    QRect getSideBarBounds() override { return {}; }
    void translate() override { }
    // Nothing is run here: the request is written down with its async flag, so a test can compare
    // the whole sequence of requests.
    void executeAction(int action, bool async) override { actions.emplace_back(action, async); }

    // Pairs of action number and async flag, in the order in which they were asked for.
    std::vector<std::pair<int, bool>> actions;
};

// Replaces the process-wide collaborators of a show (dialogs, error listener, settings, voice
// recorder) with ones a test can inspect, and supplies the folder and helpers the tests build
// their shows with.
class FotoPlayList : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs = RecordingUserDialogs::install();
        // The listener captures this fixture and appends to its reports, so it must not outlive
        // the fixture; TearDown replaces it with an empty one.
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { reports << msg; });
        // The stored settings include the most recent show file, which create(nullptr) opens;
        // clearing them keeps a show of one test from turning up in the next.
        testing_support::TestEnvironment::clearHives();
        ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
        dir = scratch("show");
    }
    void TearDown() override
    {
        // Events still queued are delivered while the host window, sound manager and dialogs are
        // in place; after the lines below they would meet a half-dismantled setup.
        QCoreApplication::processEvents();
        // The current host form is process-wide too, and some tests set a FakeHostWindow of their
        // own; clearing it keeps that window from reaching the next test.
        setCurrentZavForm(nullptr);
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener({});
        UserDialogs::setInstance(nullptr);
    }

    // A show of the photos named, with the comments named beside them, in a fresh show.
    std::shared_ptr<FotoPlayList2> showOf(const QStringList& photos, const QStringList& comments = {})
    {
        // The comment files have to exist before the photos are added, since adding is when a
        // photo is matched with the sound file beside it.
        for (const QString& c : comments)
            comment(dir + "/" + c);
        std::vector<IFileInfoPtr> files;
        for (const QString& p : photos)
            files.push_back(photo(dir + "/" + p));
        // none.zav is not created, so the show starts without entries. Adding the photos then
        // gives it a show file name in their folder, such as audio-show2.zav when the two names
        // before it are taken.
        auto show = FotoPlayList2::create(FileInfo::create(dir + "/none.zav"), false);
        show->addSoundsAndImagesFromFolder(files);
        return show;
    }
    // Puts a show into comparable text, one "photo:comment" per entry in show order. A photo
    // without a comment ends in the colon: a.jpg with a.wma gives "a.jpg:a.wma", alone it gives
    // "a.jpg:".
    static QStringList entries(FotoPlayList2& show)
    {
        QStringList names;
        for (int i = 0; i < show.Count(); ++i) {
            const IFileInfoPtr c = show.getItem(i)->getClassification();
            names << show.getImageFileForSound(i, false)->Name() + ":" + (c ? c->Name() : QString());
        }
        return names;
    }

    // Holds the answers a test queues (answers, saveAnswers) and the questions and messages that
    // came up (asked, savesAsked, shown).
    std::shared_ptr<RecordingUserDialogs> dialogs;
    // Texts passed to the error handler, in order. Messages shown through the dialogs do not land
    // here, so a test can tell the two ways of telling the user apart.
    QStringList reports;
    // The folder showOf works in. Some tests point it at a new scratch folder midway, and shows
    // built afterwards then lie there.
    QString dir;
};

} // namespace

// Follows the remembered file through its whole life: unset gives null, a path with a space in it
// comes back unchanged and is the one AppProps holds, and setting null forgets it again.
TEST(FotoUtils, MostRecentShowFile)
{
    // This test runs without the fixture, so it clears the settings itself; a file remembered by
    // an earlier test would break the first expectation.
    testing_support::TestEnvironment::clearHives();
    EXPECT_EQ(FotoUtils::getMostRecentFotoFile(), nullptr);
    FotoUtils::setMostRecentFotoFile(FileInfo::create("/shows/a b.zav"));
    ASSERT_NE(FotoUtils::getMostRecentFotoFile(), nullptr);
    EXPECT_EQ(FotoUtils::getMostRecentFotoFile()->FullName(), "/shows/a b.zav");
    EXPECT_EQ(AppProps::getFotoFile(), "/shows/a b.zav");
    FotoUtils::setMostRecentFotoFile(nullptr);
    EXPECT_EQ(FotoUtils::getMostRecentFotoFile(), nullptr);
}

// The comment of a photo is the first listed sound file named after it and a point; a longer
// name that merely begins with the photo's belongs to another photo.
TEST(FotoUtils, FindsThePhotosComment)
{
    const IFileInfoPtr photo = FileInfo::create("/p/IMG_0001.jpg");
    // Each case pairs a folder listing with the comment expected for IMG_0001.jpg. IMG_00012.mp3
    // fails as a "2" follows the photo's name instead of a point; img_0001.mp3 fails on case,
    // while the extension .WAV passes in capitals. IMG_0001.zav.mp3 wins over IMG_0001.wma because
    // it is listed first, and .txt and .jpg files are no sounds. An empty string means no comment
    // was found.
    const std::pair<QStringList, QString> cases[] = {
        { { "IMG_00012.mp3", "IMG_0001.wma" }, "IMG_0001.wma" },
        { { "IMG_0001.zav.mp3", "IMG_0001.wma" }, "IMG_0001.zav.mp3" },
        { { "img_0001.mp3", "IMG_0001.txt", "IMG_0001.jpg" }, "" },
        { { "IMG_0001.7.WAV" }, "IMG_0001.7.WAV" },
        { { "IMG_00012.mp3" }, "" },
    };
    for (const auto& [names, expected] : cases)
        EXPECT_EQ(FotoUtils::findComment(photo, names), expected) << names.join(",").toStdString();
}

TEST_F(FotoPlayList, AddingPhotosMakesTheShowFileNameAndPlacesThemAfterTheSelection)
{
    // Both audio-show.zav and audio-show1.zav are taken, so the name is counted up to the first
    // free one, audio-show2.zav.
    comment(dir + "/audio-show.zav", "x");
    comment(dir + "/audio-show1.zav", "x");
    auto show = showOf({ "a.jpg", "b.jpg" });
    EXPECT_EQ(show->getXmlFile()->FullName(), dir + "/audio-show2.zav");
    EXPECT_FALSE(show->getXmlFile()->Exists()) << "not written before save";
    EXPECT_TRUE(show->getNeedToSave());
    // The first photo is selected after adding to an empty show; the next photos go in behind it,
    // not at the end.
    EXPECT_EQ(show->getSelectedIndex(), 0);

    std::vector<IFileInfoPtr> more = { photo(dir + "/c.jpg"), photo(dir + "/d.png"), photo(dir + "/e.JPEG") };
    // A text file among the photos is passed over, while e.JPEG is taken although its extension is
    // in capitals.
    more.push_back(comment(dir + "/notes.txt"));
    show->addSoundsAndImagesFromFolder(more);
    // With a.jpg selected at index 0, the three new photos keep their order and land at 1 to 3,
    // which pushes b.jpg from 1 to 4.
    EXPECT_EQ(entries(*show), QStringList({ "a.jpg:", "c.jpg:", "d.png:", "e.JPEG:", "b.jpg:" }));

    // A photo the show holds already (any case) adds nothing and changes nothing.
    auto single = showOf({ "f.jpg" });
    // Saving clears the flag first; otherwise the photo added by showOf would leave it set, and
    // the check below could not tell whether the duplicate changed anything.
    single->save();
    single->addSoundsAndImagesFromFolder({ FileInfo::create(dir + "/F.JPG") });
    EXPECT_EQ(single->Count(), 1);
    EXPECT_FALSE(single->getNeedToSave());
}

TEST_F(FotoPlayList, MatchingTakesNoCommentOfAnotherPhoto)
{
    // IMG_0001.jpg has two near misses: IMG_00012.mp3 goes on with a digit, and img_0001.mp3
    // differs in case. IMG_0002.zav.mp3 does belong to IMG_0002.jpg, since a point follows the
    // photo's name and more text may come before the extension.
    auto show
        = showOf({ "IMG_0001.jpg", "IMG_0002.jpg" }, { "IMG_00012.mp3", "IMG_0002.zav.mp3", "img_0001.mp3" });
    EXPECT_EQ(entries(*show), QStringList({ "IMG_0001.jpg:", "IMG_0002.jpg:IMG_0002.zav.mp3" }));
}

TEST_F(FotoPlayList, RecordingWritesTheCommentBesideThePhoto)
{
    // The preferred format decides the extension of a new recording, so the names expected below
    // end in .wma.
    AppProps::setPreferredAudioFormat("default", tafWma);
    // Two rounds: first the plain name Beach.wma is free, then a file of that name already lies in
    // the folder.
    for (const bool taken : { false, true }) {
        dir = scratch("record");
        // Had Beach.wma been there when the photo was added, it would have been matched as the
        // photo's comment. It therefore waits under another name and is renamed once the show is
        // built.
        if (taken)
            comment(dir + "/Beach.wma.keep", "x");
        auto show = showOf({ "Beach.png" });
        if (taken) // the name is taken, but not by a comment of the show
            QFile::rename(dir + "/Beach.wma.keep", dir + "/Beach.wma");
        show->doRecord(false);
        const IFileInfoPtr file = show->getSelectedItem()->getClassification();
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Directory()->FullName(), dir);
        if (taken) {
            // A number of one to four digits goes between the photo's name and the extension, as
            // in Beach.17.wma. Such a name still begins with the photo's name and a point, so
            // findComment would match it to the photo again.
            EXPECT_TRUE(QRegularExpression("^Beach\\.[0-9]{1,4}\\.wma$").match(file->Name()).hasMatch())
                << file->Name().toStdString();
        } else {
            EXPECT_EQ(file->Name(), "Beach.wma");
        }
        // The sound manager holds the very track that is now the show's selected entry, and it has
        // left its idle state: the recording was started, not merely prepared.
        EXPECT_EQ(SoundMgr::getInstance().Sound(), show->getSelectedItem());
        EXPECT_NE(SoundMgr::getInstance().State(), SoundMgrIdle::instance());
        EXPECT_TRUE(show->getNeedToSave());
        // The manager is shared by both rounds, so the recording is stopped before the next round
        // starts one of its own.
        SoundMgr::getInstance().State()->forceStop();
    }
}

TEST_F(FotoPlayList, RecordingAgainAsksAndCancelLeavesTheComment)
{
    // a.wma is matched when the show is built, so recording here would overwrite an existing
    // comment. Saving next clears the flag, so that it can show whether Cancel changed anything.
    auto show = showOf({ "a.jpg" }, { "a.wma" });
    show->save();
    const ISoundTrackPtr before = show->getSelectedItem();
    dialogs->answers.push_back(DialogButton::Cancel);
    show->doRecord(false);
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].text,
        "This image already has a recording. If you click OK, it will be overwritten by your new "
        "recording. ");
    EXPECT_EQ(dialogs->asked[0].defaultButton, DialogButton::Cancel);
    // Cancel leaves the same track object in place, not just an equal one; the OK case further
    // down puts a new object there.
    EXPECT_EQ(show->getSelectedItem(), before);
    EXPECT_EQ(readBytes(dir + "/a.wma"), "comment bytes");
    EXPECT_EQ(SoundMgr::getInstance().State(), SoundMgrIdle::instance());
    EXPECT_FALSE(show->getNeedToSave());

    // OK: a new take over the same file; a failure of that take keeps the old comment.
    dialogs->answers.push_back(DialogButton::Ok);
    show->doRecord(false);
    EXPECT_NE(show->getSelectedItem(), before);
    EXPECT_EQ(show->getSelectedItem()->getClassification()->FullName(), dir + "/a.wma");
    SoundMgr::getInstance().State()->forceStop();
    // The failure is reported by hand after the recorder was stopped. As a.wma was there before
    // this take, it stays both on disk and in the entry; for a photo that had no comment, the
    // failed take is removed instead.
    show->actionFailed(atRecord);
    EXPECT_EQ(entries(*show), QStringList({ "a.jpg:a.wma" }));
    EXPECT_TRUE(QFile::exists(dir + "/a.wma"));
}

TEST_F(FotoPlayList, DeletingACommentPutsItIntoTheTrashAndKeepsThePhoto)
{
    // Just the first photo has a comment, and it is the selected one, so deleteSelected has a
    // sound file to remove there and none at index 1.
    auto show = showOf({ "a.jpg", "b.jpg" }, { "a.mp3" });
    show->deleteSelected();
    EXPECT_EQ(entries(*show), QStringList({ "a.jpg:", "b.jpg:" }));
    EXPECT_FALSE(QFile::exists(dir + "/a.mp3"));
    // The desktop trash lies under the user's data folder: the file itself goes to Trash/files,
    // and a .trashinfo record of the same name goes to Trash/info.
    const QString trash
        = QString::fromStdString(testing_support::TestEnvironment::dataHome().string()) + "/Trash";
    EXPECT_TRUE(QFile::exists(trash + "/files/a.mp3"));
    EXPECT_TRUE(QFile::exists(trash + "/info/a.mp3.trashinfo"));
    EXPECT_TRUE(QFile::exists(dir + "/a.jpg"));

    show->setSelectedIndex(1);
    show->deleteSelected(); // no comment: nothing happens
    EXPECT_EQ(show->Count(), 2);

    // A failed new take leaves the photo without comment; its file goes to the trash.
    show->setSelectedIndex(0);
    // The photo has lost its comment by now, so there is nothing to overwrite and no answer has to
    // be queued for a question.
    show->doRecord(false);
    SoundMgr::getInstance().State()->forceStop();
    // Puts bytes at the path the new take was given, so that the failure reported next has a file
    // to clear away.
    comment(show->getSelectedItem()->getClassification()->FullName(), "half a take");
    show->actionFailed(atRecord);
    EXPECT_EQ(entries(*show), QStringList({ "a.jpg:", "b.jpg:" }));
}

TEST_F(FotoPlayList, ExportSelectionsAndRemovingPhotosWithoutComment)
{
    // Comments lie beside the second and fourth photo, which leaves a gap before each of them; a
    // mix-up of positions between photos and sounds would show.
    auto show = showOf({ "a.jpg", "b.jpg", "c.jpg", "d.jpg" }, { "b.wma", "d.mp3" });
    std::vector<IFileInfoPtr> images;
    std::vector<IFileInfoPtr> audios;
    show->getImagesAndAudios(iafmAll, images, audios);
    EXPECT_EQ(images.size(), 4u);
    ASSERT_EQ(audios.size(), 4u);
    // The two vectors run in parallel: a photo without a comment gets a null entry, so audios[i]
    // belongs to images[i] and callers have to check for null.
    EXPECT_EQ(audios[0], nullptr);
    EXPECT_EQ(audios[1]->Name(), "b.wma");
    // The vectors still hold the four entries of the call before. A size of 2 afterwards, not 6,
    // shows that the call replaces their contents instead of appending.
    show->getImagesAndAudios(iafmWithAudio, images, audios);
    EXPECT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1]->Name(), "d.jpg");
    SoundTrackList tracks;
    show->getSoundTracks(iafmWithAudio, tracks);
    EXPECT_EQ(tracks.Count(), 2);

    // The selection follows its photo: d.jpg is at index 3, and with a.jpg and c.jpg gone from
    // before it, it ends up at 3 - 2 = 1. The return value is the number of photos removed.
    show->setSelectedIndex(3);
    EXPECT_EQ(show->removeImagesWithoutAudio(), 2);
    EXPECT_EQ(entries(*show), QStringList({ "b.jpg:b.wma", "d.jpg:d.mp3" }));
    EXPECT_EQ(show->getSelectedIndex(), 1);
}

TEST_F(FotoPlayList, SaveAndReloadGiveTheSameShow)
{
    // This photo lies in a folder below the show file, which makes the saved document name a
    // directory as well as a file.
    QDir().mkpath(dir + "/trip");
    const IFileInfoPtr far = photo(dir + "/trip/far.jpg");
    comment(dir + "/trip/far.wma");
    auto show = showOf({ "a.jpg", "b.jpg" }, { "a.wma" });
    show->addSoundsAndImagesFromFolder({ far });
    show->save();
    EXPECT_FALSE(show->getNeedToSave());
    EXPECT_EQ(FotoUtils::getMostRecentFotoFile()->FullName(), show->getXmlFile()->FullName());
    // xmllint parses the document independently of the program's own reader; with --noout it
    // prints errors alone, and exit code 0 means well-formed XML.
    const auto lint
        = testing_support::runProgram({ "xmllint", "--noout", show->getXmlFile()->FullName().toStdString() });
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    // The folder is stored relative to the show file and with a trailing backslash, as
    // dir="trip\". Reading has to turn that back into a usable path, which the reload below
    // confirms.
    EXPECT_TRUE(readBytes(show->getXmlFile()->FullName()).contains("dir=\"trip\\\" filename=\"far.jpg\""));

    // Without a file given, the most recent show file opens.
    auto again = FotoPlayList2::create(nullptr, false);
    EXPECT_EQ(entries(*again), entries(*show));
    EXPECT_FALSE(again->getTemporary());
    EXPECT_TRUE(again->getRecordEnabled());

    // A save that cannot write reports it, keeps the old file and still needs saving.
    const QByteArray saved = readBytes(show->getXmlFile()->FullName());
    // Removing an entry makes the show differ from its file, so that a save which did get through
    // would change the bytes compared below.
    show->RemoveAt(0);
    {
        // The folder is locked just for this block; the lock ends with the scope, before the file
        // is read back.
        testing_support::ReadOnlyFolder locked(dir.toStdString());
        show->save();
    }
    EXPECT_EQ(readBytes(show->getXmlFile()->FullName()), saved);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_TRUE(show->getNeedToSave());
}

TEST_F(FotoPlayList, AskingToSave)
{
    auto host = std::make_shared<FakeHostWindow>();
    // The host has to be set before the show turns to it; its list of actions is compared at the
    // end of the test.
    setCurrentZavForm(host);
    auto one = showOf({ "a.jpg" });
    one->askToSave();
    EXPECT_TRUE(dialogs->asked.empty());
    EXPECT_TRUE(dialogs->savesAsked.empty()) << "one photo without a show file asks nothing";

    auto two = showOf({ "b.jpg", "c.jpg" });
    // The name chosen has no extension; the show adds .zav itself, so "chosen" becomes chosen.zav.
    dialogs->saveAnswers.push_back(dir + "/chosen");
    two->askToSave();
    ASSERT_EQ(dialogs->savesAsked.size(), 1u);
    EXPECT_EQ(two->getXmlFile()->FullName(), dir + "/chosen.zav");
    EXPECT_TRUE(two->getXmlFile()->Exists());

    // Marks the show as changed without altering its entries, which is enough for closing to ask.
    // Answering No drops the changes and still lets the show close.
    two->needToSave();
    dialogs->answers.push_back(DialogButton::No);
    EXPECT_TRUE(two->doCloseQuery());
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].text,
        "Changes to your Audio-Show have not been saved. Do you want to save the changes?");
    EXPECT_EQ(dialogs->asked[0].defaultButton, DialogButton::Yes);

    // The show does not send anything itself: it returns false and hands one asynchronous action
    // to the host window. The exact comparison also shows that the saving and closing before it
    // asked the host for nothing.
    EXPECT_FALSE(two->sendViaEmail());
    EXPECT_EQ(host->actions, (std::vector<std::pair<int, bool>> { { 956, true } }));
}

// A show received as an archive is the archive's: its file is the archive, and saving writes the
// archive anew with the show as it now is, its photos and comments in it, and everything else the
// archive held (an introduction, thumbnails, other entries and elements) as it was. The archive
// keeps its mode; unzip and xmllint read what was written. It records once its files are in.
TEST_F(FotoPlayList, AShowFromAnArchiveIsSavedBackIntoTheArchiveWithWhatElseItHeld)
{
    // Besides two photos and a comment, the archive holds things a show does not list as entries:
    // an introduction, an extra element and a thumbnail. These are what the save must carry over.
    testing_support::ZipBuilder()
        .add("Tellora.xml",
            "<zav-archive><slideshow><image filename=\"p.jpg\"><audio filename=\"p.wma\"/></image>"
            "<image filename=\"q.jpg\"/><introduction filename=\"intro.wma\"/></slideshow>"
            "<extra note=\"kept\"/></zav-archive>")
        .add("p.jpg", "p")
        .add("p.wma", "w")
        .add("q.jpg", "q")
        .add("intro.wma", "i")
        .add("q.jpg.thumb.jpg", "t")
        .write(dir + "/sent.zav");
    namespace fs = std::filesystem;
    // Mode 0640. A file newly created under the common umask of 022 would get 0644, so a rewritten
    // archive that is still 0640 had its mode carried over.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions((dir + "/sent.zav").toStdString(), mode);
    auto show = FotoPlayList2::create(FileInfo::create(dir + "/sent.zav"), false);
    EXPECT_TRUE(show->getTemporary());
    EXPECT_EQ(show->getXmlFile()->FullName(), dir + "/sent.zav");
    EXPECT_FALSE(show->getRecordEnabled()) << "nothing to record for before the files are in";
    // The files arrive through the event loop. Until it has run the show is empty and does not
    // record, so the checks on entries and recording have to come after this wait.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return show->Count() == 2; }));
    EXPECT_TRUE(show->getRecordEnabled());
    EXPECT_TRUE(show->getRecordRefusal().isEmpty());
    EXPECT_EQ(readBytes(show->getImageFileForSound(0, false)->FullName()), "p");
    // The photos are served from a folder whose name starts with fotoarc_ and not from beside the
    // archive; the tests on unpacking look for that prefix.
    EXPECT_TRUE(show->getImageFileForSound(0, false)->Directory()->Name().startsWith("fotoarc_"));

    // Drops q.jpg and adds a photo from another folder, so that the save has both a file to leave
    // out and a new one to take in.
    show->RemoveAt(1);
    show->addSoundsAndImagesFromFolder({ photo(dir + "/more/r.jpg") });
    show->save();
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
    EXPECT_FALSE(show->getNeedToSave());
    EXPECT_EQ(FotoUtils::getMostRecentFotoFile()->FullName(), dir + "/sent.zav");
    EXPECT_EQ(fs::status((dir + "/sent.zav").toStdString()).permissions(), mode)
        << "the archive keeps its mode";
    EXPECT_EQ(filesBelow(dir), QStringList({ "more/r.jpg", "sent.zav" })) << "nothing left beside it";
    const auto tested = unzipTest(dir + "/sent.zav");
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;

    const QString out = scratch("unzipped");
    ASSERT_EQ(testing_support::runProgram(
                  { "unzip", "-q", (dir + "/sent.zav").toStdString(), "-d", out.toStdString() })
                  .exitCode,
        0);
    // q.jpg is gone with its entry, but its thumbnail stays, as the archive held it apart from the
    // show's photos. The new photo from the more folder is stored as r.jpg, without its folder.
    EXPECT_EQ(filesBelow(out),
        QStringList({ "Tellora.xml", "intro.wma", "p.jpg", "p.wma", "q.jpg.thumb.jpg", "r.jpg" }));
    EXPECT_EQ(readBytes(out + "/p.wma"), "w");
    EXPECT_EQ(readBytes(out + "/intro.wma"), "i");
    const auto lint
        = testing_support::runProgram({ "xmllint", "--noout", (out + "/Tellora.xml").toStdString() });
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const QByteArray document = readBytes(out + "/Tellora.xml");
    EXPECT_TRUE(document.contains("<introduction filename=\"intro.wma\"")) << document.toStdString();
    EXPECT_TRUE(document.contains("<extra note=\"kept\"")) << document.toStdString();
    // The closing quote belongs to the search text: it finds a file name that ends in q.jpg, so a
    // mention of q.jpg.thumb.jpg would not count as a match.
    EXPECT_FALSE(document.contains("q.jpg\"")) << document.toStdString();

    // The first show is let go before the archive is opened again, so the entries compared below
    // come from what was written into the archive.
    show.reset();
    auto again = FotoPlayList2::create(FileInfo::create(dir + "/sent.zav"), false);
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return again->Count() == 2; }));
    EXPECT_EQ(entries(*again), QStringList({ "p.jpg:p.wma", "r.jpg:" }));
    EXPECT_EQ(readBytes(again->getItem(0)->getClassification()->FullName()), "w");

    // This .zav is plain XML and has no slideshow element. It is reported through the error
    // handler and loadFromXmlContainer returns normally, whereas a show beyond the size bound
    // makes it throw.
    writeBytes(
        dir + "/movie.zav", "<zav-archive><flashmovie url=\"https://example.com/m.swf\"/></zav-archive>");
    again->loadFromXmlContainer(FileInfo::create(dir + "/movie.zav"));
    EXPECT_EQ(reports, QStringList({ "Invalid file" }));
    EXPECT_EQ(again->Count(), 2) << "the show keeps its entries";
}

// A show of an archive that cannot be changed where it lies does not record, and says why when
// asked to; it is saved nowhere else than where the user chooses, and records once it was.
TEST_F(FotoPlayList, AShowWhoseArchiveCannotBeChangedRecordsOnlyOnceSavedElsewhere)
{
    auto host = std::make_shared<FakeHostWindow>();
    setCurrentZavForm(host);
    const QString locked = dir + "/locked";
    QDir().mkpath(locked);
    testing_support::ZipBuilder()
        .add("Tellora.xml", "<zav-archive><slideshow><image filename=\"p.jpg\"/></slideshow></zav-archive>")
        .add("p.jpg", "p")
        .write(locked + "/sent.zav");
    const QByteArray before = readBytes(locked + "/sent.zav");
    // Declared outside the block, since the show has to outlive the lock: it is saved elsewhere
    // after the folder can be written again.
    std::shared_ptr<FotoPlayList2> show;
    {
        // Locking the folder, not the file, is enough to refuse the change: on a POSIX system,
        // putting a new file in place of the old one needs write permission on the folder.
        testing_support::ReadOnlyFolder readOnly(locked.toStdString());
        show = FotoPlayList2::create(FileInfo::create(locked + "/sent.zav"), false);
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return show->Count() == 1; }));
        // The files are in by now, so it is the archive's place, not the unpacking, that keeps
        // recording off here.
        EXPECT_FALSE(show->getRecordEnabled());
        const QString why = show->getRecordRefusal();
        EXPECT_TRUE(why.contains(locked + "/sent.zav")) << why.toStdString();
        EXPECT_TRUE(why.contains("Permission denied")) << why.toStdString();
        EXPECT_TRUE(why.contains("Save as")) << why.toStdString();

        // Recording is refused with a message dialog carrying the text of getRecordRefusal. It
        // does not go to the error handler, which is why the failed save below is the first
        // report.
        show->doRecord(false);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, why);
        // getLiveInstance can give null, and no manager at all is as good a proof that nothing was
        // recorded as an idle one.
        const SoundMgr* manager = SoundMgr::getLiveInstance();
        EXPECT_TRUE(!manager || manager->State() == SoundMgrIdle::instance()) << "no recording was asked for";
        EXPECT_EQ(show->getSelectedItem()->getClassification(), nullptr);

        show->needToSave();
        show->save();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].contains("Permission denied")) << reports[0].toStdString();
        EXPECT_TRUE(show->getNeedToSave());
    }
    // Both the refused recording and the failed save must have left the archive byte for byte as
    // it was.
    EXPECT_EQ(readBytes(locked + "/sent.zav"), before);

    // Save as: the dialog starts at the archive itself, and the show is an archive of its own.
    dialogs->saveAnswers.push_back(dir + "/mine.zav");
    show->saveAs();
    ASSERT_EQ(dialogs->savesAsked.size(), 1u);
    EXPECT_EQ(dialogs->savesAsked[0].initialName, locked + "/sent.zav");
    EXPECT_FALSE(show->getNeedToSave());
    EXPECT_TRUE(show->getRecordEnabled());
    EXPECT_TRUE(show->getRecordRefusal().isEmpty());
    // A show that came from an archive is saved as a zip and not as plain XML, so the new file
    // carries the photos with it.
    EXPECT_TRUE(ZipReader::isZipArchive(dir + "/mine.zav"));
    EXPECT_EQ(readBytes(locked + "/sent.zav"), before);
}

// Saved before its files are unpacked, the archive would lose them: the save waits for them.
TEST_F(FotoPlayList, AShowOfAnArchiveIsNotSavedWhileItsFilesAreUnpacked)
{
    testing_support::ZipBuilder()
        .add("Tellora.xml", "<zav-archive><slideshow><image filename=\"p.jpg\"/></slideshow></zav-archive>")
        .add("p.jpg", "p")
        .write(dir + "/sent.zav");
    const QByteArray before = readBytes(dir + "/sent.zav");
    auto show = FotoPlayList2::create(FileInfo::create(dir + "/sent.zav"), false);
    // No events have run since create, so the archive's own photo is not in the show yet; saving
    // at this point would write a show without p.jpg.
    show->addSoundsAndImagesFromFolder({ photo(dir + "/r.jpg") });
    show->save();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("still being opened")) << reports[0].toStdString();
    EXPECT_TRUE(show->getNeedToSave());
    EXPECT_EQ(readBytes(dir + "/sent.zav"), before);

    // Once the files are in, the photo added early is kept beside the one from the archive. The
    // entries at the end put p.jpg first, although r.jpg was added before it arrived.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return show->Count() == 2; }));
    show->save();
    EXPECT_EQ(reports.size(), 1);
    auto again = FotoPlayList2::create(FileInfo::create(dir + "/sent.zav"), false);
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return again->Count() == 2; }));
    EXPECT_EQ(entries(*again), QStringList({ "p.jpg:", "r.jpg:" }));
}

namespace {

const QByteArray kOnePhotoShow
    = "<zav-archive><slideshow><image filename=\"p.jpg\"><audio filename=\"p.wma\"/>"
      "</image></slideshow></zav-archive>";

// The folders shows of archives are unpacked into.
QStringList unpackedFolders()
{
    // The tests compare this list before and after an action and look at the difference, so
    // folders that were there already do not disturb them.
    return QDir(SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName())
        .entryList({ "fotoarc_*" }, QDir::Dirs);
}

// count entries of 60 MB of zeros each, a few hundred kilobytes packed, named as given.
void addZeros(testing_support::ZipBuilder& zip, const QString& prefix, int count)
{
    // 60 << 20 is 62,914,560 bytes. Five such entries make 300 MB, which is over the 256 MB bound,
    // while four would make 240 MB and stay under it.
    const QByteArray zeros(60 << 20, '\0');
    for (int i = 0; i < count; ++i)
        zip.add(prefix + QString::number(i), zeros);
}

} // namespace

// A received show unpacks only the files its document names, and off the window's thread: the
// show comes back at once, empty, and fills once its files are in. Entries it does not name (300
// MB of zeros, packed into a few hundred kilobytes) are never written.
TEST_F(FotoPlayList, AnArchiveUnpacksOnlyWhatItsShowNamesOffTheWindowsThread)
{
    testing_support::ZipBuilder zip;
    zip.add("Tellora.xml", kOnePhotoShow).add("p.jpg", "photo").add("p.wma", "comment");
    // The fillers alone exceed the 256 MB bound, yet the show opens: the bound counts the files
    // its document names, not the whole archive.
    addZeros(zip, "filler", 5);
    zip.write(dir + "/filled.zav");
    // Makes sure the zeros really were packed, to less than 1 MB here, so that the size of the
    // archive gives no hint of the 300 MB in it.
    ASSERT_LT(QFileInfo(dir + "/filled.zav").size(), 1 << 20);

    auto show = FotoPlayList2::create(FileInfo::create(dir + "/filled.zav"), false);
    // No events have been processed since create, so a count above zero here would mean that
    // create had waited for the unpacking.
    EXPECT_EQ(show->Count(), 0) << "the show came back only once it was unpacked";
    EXPECT_TRUE(show->getTemporary());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return show->Count() == 1; }));
    EXPECT_EQ(readBytes(show->getImage()->FullName()), "photo");
    // The document is unpacked along with the two files it names; a filler in this folder would
    // show that unnamed entries are written too.
    EXPECT_EQ(filesBelow(show->getImage()->Directory()->FullName()),
        QStringList({ "Tellora.xml", "p.jpg", "p.wma" }));
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
}

// What a show names may unpack to 256 MB at most: a show naming 300 MB (a few hundred kilobytes
// packed) is refused before anything is unpacked, and the show shown before stays.
TEST_F(FotoPlayList, AShowNamingMoreThanTheBoundIsRefusedBeforeAnythingIsUnpacked)
{
    testing_support::ZipBuilder zip;
    QByteArray document = "<zav-archive><slideshow>";
    // Names p0.jpg to p4.jpg, the same names the entries are stored under below, so that all five
    // count towards the bound.
    for (int i = 0; i < 5; ++i)
        document += "<image filename=\"p" + QByteArray::number(i) + ".jpg\"/>";
    zip.add("Tellora.xml", document + "</slideshow></zav-archive>");
    const QByteArray zeros(60 << 20, '\0');
    for (int i = 0; i < 5; ++i)
        zip.add(QString("p%1.jpg").arg(i), zeros);
    zip.write(dir + "/large.zav");

    // Gives the show an entry of its own, which has to survive the refused load.
    auto show = showOf({ "a.jpg" });
    const QStringList before = unpackedFolders();
    try {
        show->loadFromXmlContainer(FileInfo::create(dir + "/large.zav"));
        ADD_FAILURE() << "a show of 300 MB was taken";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains("too large")) << e.message().toStdString();
    }
    // Gives work that might still be queued a chance to run, so that an unpacking begun in spite
    // of the refusal would show up in the folder list.
    QCoreApplication::processEvents();
    EXPECT_EQ(unpackedFolders(), before);
    EXPECT_EQ(entries(*show), QStringList({ "a.jpg:" }));
}

// The folder a received show was unpacked into goes when the show closes, whichever way it
// closes, also while its files are still being unpacked; a show saved elsewhere too, as it carries
// the files in it.
TEST_F(FotoPlayList, TheUnpackedFolderGoesWhenTheShowCloses)
{
    testing_support::ZipBuilder()
        .add("Tellora.xml", kOnePhotoShow)
        .add("p.jpg", "photo")
        .add("p.wma", "comment")
        .write(dir + "/sent.zav");
    photo(dir + "/other/q.jpg");
    // A plain XML show beside its photo: loading it needs no unpacked folder, unlike loading
    // sent.zav.
    writeBytes(dir + "/other/q.zav",
        "<zav-archive><slideshow><image filename=\"q.jpg\"/></slideshow></zav-archive>");
    auto host = std::make_shared<FakeHostWindow>();
    setCurrentZavForm(host);
    // One way for a show to give up its unpacked folder, run by the loop below against a freshly
    // opened sent.zav.
    struct Close {
        const char* how;
        // True waits until the files are in before closing; false closes while the unpacking may
        // still be under way.
        bool unpackedFirst;
        // Takes the shared pointer by reference, so that a case can let go of the loop's own hold
        // on the show and not just of a copy.
        std::function<void(std::shared_ptr<FotoPlayList2>&)> close;
    };
    const Close closes[] = {
        { "the show let go", true, [](auto& show) { show.reset(); } },
        { "let go while unpacking", false, [](auto& show) { show.reset(); } },
        { "another show loaded", true,
            [&](auto& show) { show->loadFromXmlContainer(FileInfo::create(dir + "/other/q.zav")); } },
        { "another received show loaded", true,
            [&](auto& show) { show->loadFromXmlContainer(FileInfo::create(dir + "/sent.zav")); } },
        { "a new show begun", true, [](auto& show) { show->setXmlFile(nullptr); } },
        { "saved elsewhere, then let go", true,
            [&](auto& show) {
                // Queued inside the case, so that the answer is there when saveAs asks and is used
                // up within the same round.
                dialogs->saveAnswers.push_back(dir + "/kept.zav");
                show->saveAs();
                show.reset();
            } },
    };
    for (const Close& c : closes) {
        SCOPED_TRACE(c.how);
        const QStringList before = unpackedFolders();
        auto show = FotoPlayList2::create(FileInfo::create(dir + "/sent.zav"), false);
        const QStringList during = unpackedFolders();
        // The folder is made within create, before any file is in. Its name can therefore be found
        // even for the case that closes during the unpacking.
        ASSERT_EQ(during.size(), before.size() + 1);
        QString folder;
        for (const QString& name : during)
            if (!before.contains(name))
                folder = SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName() + "/" + name;
        if (c.unpackedFirst) {
            ASSERT_TRUE(testing_support::processEventsUntil([&] { return show->Count() == 1; }));
            EXPECT_TRUE(QFile::exists(folder + "/p.jpg"));
        }
        c.close(show);
        // The folder may go some time after the close, so the loop keeps processing events until
        // it is gone instead of checking once.
        EXPECT_TRUE(testing_support::processEventsUntil([&] { return !QFileInfo::exists(folder); }))
            << folder.toStdString() << " stayed";
        // The received show that took its place comes in whole.
        if (show && show->getTemporary()) {
            EXPECT_TRUE(testing_support::processEventsUntil([&] { return show->Count() == 1; }));
        }
    }
    // The show saved elsewhere holds its files.
    auto kept = FotoPlayList2::create(FileInfo::create(dir + "/kept.zav"), false);
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return kept->Count() == 1; }));
    EXPECT_EQ(readBytes(kept->getImage()->FullName()), "photo");
    EXPECT_EQ(readBytes(kept->getSelectedItem()->getClassification()->FullName()), "comment");
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
}

TEST_F(FotoPlayList, WhatAShowDoesNotProvide)
{
    auto show = showOf({ "a.jpg" });
    // Each call must throw an Exception whose text matches exactly, including its number, its
    // capital or small first letter and the form with a colon. A call that returns normally
    // reaches ADD_FAILURE and is reported with the text it should have thrown.
    const std::pair<std::function<void()>, const char*> cases[] = {
        { [&] { show->firstImage(); }, "Not implemented (7548661)" },
        { [&] { show->lastImage(); }, "Not implemented (7548662)" },
        { [&] { show->previousImage(); }, "Not implemented (7548663)" },
        { [&] { show->nextImage(); }, "Not implemented (7548664)" },
        { [&] { show->setMultiSelectionChangeListener({}); }, "Not implemented (7548665)" },
        { [&] { show->getImagePositionAmongSelected(); }, "Not implemented (342905)" },
        { [&] { show->getMultiSelectedIndex(0); }, "Not implemented: 3095423" },
        { [&] { show->recordIntroduction(); }, "Not implemented (5897226)" },
        { [&] { show->selectFile(nullptr); }, "not implemented (682949)" },
        { [&] { show->setDirectory(nullptr); }, "not implemented (683249)" },
        { [&] { show->setImageCacheEnabled(true); },
            "Fotoplaylist does not support IDirectoryPlayLists Image Caching. (154794)" },
        { [&] { show->bulkRecycle(SoundTrackList()); },
            "Bulk recycle not implemented for fotoplaylist (387277)" },
    };
    for (const auto& [call, text] : cases) {
        try {
            call();
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), text);
        }
    }
    EXPECT_EQ(show->getModuleTitle(), "Photo messages");
    EXPECT_EQ(show->getHelpPage(), "fotomessages.html");
    EXPECT_EQ(show->getTrayFactoryClassName(), "FotoPageFactory");
    EXPECT_EQ(show->refresh(), -1);
}

// Settings that cannot be stored keep no show from being saved or opened: the show name not
// remembered is told once, as every settings write that fails.
TEST_F(FotoPlayList, AShowIsSavedAndOpenedWhenItsNameCannotBeRemembered)
{
    auto show = showOf({ "a.jpg", "b.jpg" });
    // other.zav does not exist, so this show starts empty; it is later switched to the file the
    // first show was saved to.
    auto other = FotoPlayList2::create(FileInfo::create(dir + "/other.zav"), false);
    const std::filesystem::path settings = testing_support::TestEnvironment::configHome() / "Brellion";
    // The settings folder has to exist before it can be locked.
    std::filesystem::create_directories(settings);
    {
        // Just the settings are locked. The show file lies in the scratch folder, so saving and
        // opening it can succeed while remembering its name cannot.
        testing_support::ReadOnlyFolder locked(settings);
        EXPECT_NO_THROW(show->save());
        EXPECT_FALSE(show->getNeedToSave());
        EXPECT_TRUE(show->getXmlFile()->Exists());
        EXPECT_NO_THROW(other->setXmlFile(show->getXmlFile()));
        EXPECT_EQ(entries(*other), entries(*show));
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    QCoreApplication::processEvents();
    // Both the save and the switch of show file remember a name, and both fail to here, yet one
    // message is shown. It comes through the dialogs after events have run, not through the error
    // handler.
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("Permission denied")))
        << dialogs->shown[0].text.toStdString();
}

TEST_F(FotoPlayList, SwitchingShowFiles)
{
    auto first = showOf({ "a.jpg", "b.jpg" });
    first->save();
    const IFileInfoPtr firstFile = first->getXmlFile();
    // The second show gets a folder of its own, so that its show file and photos are apart from
    // those of the first.
    dir = scratch("second");
    auto second = showOf({ "c.jpg" });
    // With nothing left to save, the switch to the first file asks no question; the one dialog
    // counted at the end belongs to the later change.
    second->save();

    int contentChanges = 0;
    // Counts content notifications. The listener is registered by address, so the counter has to
    // stay in place until it is removed.
    struct Counter {
        int* count;
        void onChange(IPlaylist*) { ++*count; }
    } counter { &contentChanges };
    second->ContentChangedHandler().addListener(&counter, &Counter::onChange);
    second->move(0, 0);
    EXPECT_FALSE(second->getNeedToSave()) << "a move to the same place changes nothing";

    // Another show file: loaded with the listeners paused, and remembered as the most recent.
    second->setXmlFile(FileInfo::create(firstFile->FullName()));
    EXPECT_EQ(entries(*second), QStringList({ "a.jpg:", "b.jpg:" }));
    // The entries were replaced, yet the listener heard nothing; code that relies on this event
    // does not learn of a switch of files through it.
    EXPECT_EQ(contentChanges, 0);
    EXPECT_EQ(FotoUtils::getMostRecentFotoFile()->FullName(), firstFile->FullName());
    QStringList names;
    second->getImageNames(&names, false);
    EXPECT_EQ(names, QStringList({ "a.jpg", "b.jpg" }));
    // Swaps the two photos, which gives the show a change to save and an order that can be
    // recognised when the file is read again.
    second->move(0, 1);
    EXPECT_TRUE(second->getNeedToSave());

    // None: asks to save the changes first, then the show is empty.
    dialogs->answers.push_back(DialogButton::Yes);
    // The answer Yes writes the moved order to the first show's file before the entries are
    // cleared; clearing first would leave nothing to save.
    second->setXmlFile(nullptr);
    EXPECT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(second->Count(), 0);
    EXPECT_EQ(second->getXmlFile(), nullptr);
    auto reread = FotoPlayList2::create(firstFile, false);
    EXPECT_EQ(entries(*reread), QStringList({ "b.jpg:", "a.jpg:" })) << "saved in the moved order";
    // The counter is declared after the show and so is destroyed before it; without this call the
    // show would be left holding a dangling address.
    second->ContentChangedHandler().removeListener(&counter, &Counter::onChange);
}
