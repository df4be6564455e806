/*
 * Exercises the sound stores against real files in the fixture's folder: how a title becomes a
 * file name, and how saving, moving and deleting a track act on its file. A track built by soundOn
 * is saved or deleted directly or through its store, and the outcome is read from the folder, from
 * the error reports in `reports`, and from the tag writes recorded by fake(). Whether a store
 * waits for a file held by another process depends on a live SoundMgr, so the waiting tests create
 * one before saving. The factory tests then check which store each factory name leads to and that
 * a default factory is assigned once.
 */
#include "sounds/tests/SoundLayerFixture.h"

#include "common/EInOutError.h"
#include "common/MurmexException.h"
#include "sounds/DirectorySoundStore.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"
#include "testing/ReadOnlyFolder.h"

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <chrono>

using namespace tellora;

namespace {

// Gives the track a positive duration, because saving passes over a sound with nothing recorded. A
// track left at its initial duration of -1 would make the save tests see no write and no report.
std::shared_ptr<SoundTrack> soundOn(
    const IFileInfoPtr& file, const ISoundStorePtr& store, const QString& title)
{
    auto sound = SoundTrack::create(TGlob {}, file, store, false);
    sound->setTitle(title);
    sound->setDuration(4.0);
    return sound;
}

// Another process that keeps the file open until it is killed.
class FileHolder {
public:
    explicit FileHolder(const IFileInfoPtr& file)
    {
        // The child gets the file as its standard input, so it stays open for as long as the child
        // lives, although sleep never reads from it.
        fProcess.setStandardInputFile(file->FullName());
        // Thirty seconds outlasts the waits tested here, and still ends the holder by itself if
        // nothing kills it.
        fProcess.start("sleep", { "30" });
        // Without waiting for the start, a save could run before the file is really held.
        EXPECT_TRUE(fProcess.waitForStarted(5000));
    }
    ~FileHolder() { release(); }
    void release()
    {
        // May run twice: once from a timer and again from the destructor. The second call finds
        // the process stopped and does nothing.
        if (fProcess.state() != QProcess::NotRunning) {
            fProcess.kill();
            // kill() only asks for the end. Waiting for it means the file is closed by the time
            // release() returns.
            fProcess.waitForFinished(5000);
        }
    }

private:
    QProcess fProcess;
};

} // namespace

using SoundStoreTest = SoundLayerTest;

// No file is created here, so the expected names follow from title and extension alone, with no
// number added for a name already taken.
TEST_F(SoundStoreTest, FileNameFromTheTitle)
{
    struct Case {
        const char* file;
        QString title;
        const char* expected;
    };
    const Case cases[] = {
        { "m.wma", QString(40, u'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.wma" },
        { "m.wma", "a/b:c", "a b c.wma" },
        { "m.wma", "???", "Message.wma" },
        { "m.wma", "", "Message.wma" },
        { "m.wma", "  \tHello\x01 ", "Hello.wma" },
        { "m.wma", "x\\y;z*\"<>|", "x y z.wma" },
        { "m.mp3", "Hi", "Hi.mp3" },
        { "m.zav.wma", "Hi", "Hi.wma" }, // never a .zav part
        { "m.wav", "Hi", "Hi.wav" },
        // A leading point would hide the file.
        { "m.wma", ".plan", "plan.wma" },
        { "m.wma", " . .. notes", "notes.wma" },
        { "m.wma", "...", "Message.wma" },
    };
    const auto store = std::make_shared<SoundStore>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto sound = soundOn(FileInfo::create(dir + "/" + c.file), store, c.title);
        // The file "x" need not exist; it serves only to obtain the folder as a Directory()
        // object. The plain store works out a name here although it does not rename when it saves.
        const IFileInfoPtr name = store->fileNameFor(sound, FileInfo::create(dir + "/x")->Directory());
        EXPECT_EQ(name->FullName(), dir + "/" + c.expected);
    }
}

TEST_F(SoundStoreTest, FolderStoreRenamesAfterTheTitleAndKeepsAFreeNameItAlreadyHas)
{
    // Occupies the name the title asks for, so the store has to move on to "Note1.wma" and must
    // leave this file's content alone.
    makeFile("Note.wma", "other sound");
    const auto store = std::make_shared<DirectorySoundStore>(false);
    const auto sound = soundOn(makeFile("message.wma", "mine"), store, "Note");
    int saved = 0;
    // Counts the saves that went through, and checks that the listener gets the store and the
    // track it was set up for.
    store->setAfterHeaderSavedListener([&](ISoundStore* sender, const ISoundTrackPtr& s) {
        EXPECT_EQ(sender, store.get());
        EXPECT_EQ(s, sound);
        ++saved;
    });

    sound->saveHeaderInfo(false);
    EXPECT_EQ(sound->getClassification()->Name(), "Note1.wma");
    EXPECT_EQ(filesInDir(), (QStringList { "Note.wma", "Note1.wma" }));
    EXPECT_EQ(contentOf("Note1.wma"), "mine");
    EXPECT_EQ(contentOf("Note.wma"), "other sound");
    // Exactly one write, addressed to the new name, shows that the rename comes before the tags
    // are written. In the other order the path recorded here would still be message.wma.
    const auto written = fake()->callsOf("writeWmaTags");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].args[0], (dir + "/Note1.wma").toStdString()) << "the tags go into the new file";

    // Its own name counts as free: saving again keeps the file.
    sound->saveHeaderInfo(false);
    EXPECT_EQ(sound->getClassification()->Name(), "Note1.wma");
    EXPECT_EQ(filesInDir(), (QStringList { "Note.wma", "Note1.wma" }));

    // No file is called Later.wma, so no number is added, and the former Note1.wma disappears
    // because the file is moved, not copied.
    sound->setTitle("Later");
    sound->saveHeaderInfo(false);
    EXPECT_EQ(sound->getClassification()->Name(), "Later.wma");
    EXPECT_EQ(filesInDir(), (QStringList { "Later.wma", "Note.wma" }));
    EXPECT_EQ(contentOf("Later.wma"), "mine");
    // Three saves, three notifications: the second one counts too, although it renamed nothing.
    EXPECT_EQ(saved, 3);
    EXPECT_TRUE(reports.empty());
}

// Three ways to keep a name: a folder store told to keep names, a renaming folder store with no
// title to use, and the plain store, which ignores the title when saving.
TEST_F(SoundStoreTest, StoresThatKeepFileNames)
{
    struct Case {
        const char* what;
        ISoundStorePtr store;
        QString title;
    };
    const Case cases[] = {
        { "folder store keeping names", std::make_shared<DirectorySoundStore>(true), "Note" },
        { "folder store, empty title", std::make_shared<DirectorySoundStore>(false), "" },
        { "plain store", std::make_shared<SoundStore>(), "Note" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sound = soundOn(makeFile("message.wma", "mine"), c.store, c.title);
        sound->saveHeaderInfo(false);
        EXPECT_EQ(sound->getClassification()->Name(), "message.wma");
        EXPECT_EQ(filesInDir(), QStringList { "message.wma" });
        // The recorded calls add up over the cases, so the last one belongs to the save just made.
        EXPECT_EQ(fake()->callsOf("writeWmaTags").back().args[0], (dir + "/message.wma").toStdString());
    }
}

// A move is refused when the target exists, when it is null, or when the track's own file is
// missing. After a refusal the track still points to its former file.
TEST_F(SoundStoreTest, ChangeClassificationOnlyOntoANewFile)
{
    const auto store = std::make_shared<SoundStore>();
    const auto sound = soundOn(makeFile("a.wma", "mine"), store, "");
    makeFile("taken.mp3", "theirs");

    EXPECT_FALSE(store->changeClassification(sound, FileInfo::create(dir + "/taken.mp3")));
    EXPECT_FALSE(store->changeClassification(sound, nullptr));
    EXPECT_EQ(sound->getClassification()->Name(), "a.wma");
    EXPECT_EQ(contentOf("a.wma"), "mine");
    EXPECT_EQ(contentOf("taken.mp3"), "theirs");

    // Only the name changes: the content stays "mine" under the new extension, with no conversion.
    // The later checks build on this move, hence the ASSERT.
    ASSERT_TRUE(store->changeClassification(sound, FileInfo::create(dir + "/b.mp3")));
    EXPECT_EQ(sound->getClassification()->Name(), "b.mp3");
    EXPECT_EQ(sound->getHeaderEditor()->getZavExtension(), ".mp3") << "the editor is chosen again";
    EXPECT_EQ(filesInDir(), (QStringList { "b.mp3", "taken.mp3" }));
    EXPECT_EQ(contentOf("b.mp3"), "mine");

    // The sound's file is gone: nothing to move.
    QFile::remove(dir + "/b.mp3");
    // The target name is free, so the refusal comes from the missing source alone.
    EXPECT_FALSE(store->changeClassification(sound, FileInfo::create(dir + "/c.mp3")));
    EXPECT_EQ(sound->getClassification()->Name(), "b.mp3");
}

TEST_F(SoundStoreTest, DeleteMovesTheFileIntoTheTrash)
{
    const auto sound = soundOn(makeFile("gone.wma", "mine"), std::make_shared<SoundStore>(), "");
    sound->deleteSound();
    EXPECT_TRUE(filesInDir().isEmpty());
    // The trash lies under the data folder of the test environment, laid out in the usual desktop
    // form: files/ holds the content and info/ a matching .trashinfo entry.
    const QString trash
        = QString::fromStdString(testing_support::TestEnvironment::dataHome().string()) + "/Trash";
    QFile kept(trash + "/files/gone.wma");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
    QFile info(trash + "/info/gone.wma.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The Path entry records where the file came from, which is what a desktop needs to restore
    // it. The comparison is in bytes, so the path is encoded as a file name first.
    EXPECT_TRUE(info.readAll().contains("Path=" + QFile::encodeName(dir + "/gone.wma")));

    // Deleting again finds nothing to move.
    EXPECT_NO_THROW(sound->deleteSound());
}

TEST_F(SoundStoreTest, FileHeldByAnotherProcessIsWaitedForThenReported)
{
    SoundMgr::getInstance(); // a live manager: the store waits
    // The stores' own count of tries, ten times closer together.
    const HeldFileWait wait { 51, 10 };
    const auto waited = std::chrono::milliseconds(wait.tries * wait.intervalMs);
    const auto store = std::make_shared<DirectorySoundStore>(false);
    store->setHeldFileWait(wait);
    const auto sound = soundOn(makeFile("message.wma", "mine"), store, "Note");
    // Drops earlier calls, so that the check for no tag writes covers the save alone.
    fake()->clearCalls();
    {
        // The holder must outlive the save. Leaving the block kills it, so the file is free again
        // for the checks that follow.
        FileHolder holder(sound->getClassification());
        const auto start = std::chrono::steady_clock::now();
        sound->saveHeaderInfo(false);
        EXPECT_GE(std::chrono::steady_clock::now() - start, waited) << "reported without waiting";
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, 1);
    EXPECT_TRUE(reports[0].text.startsWith("Error saving header\r\nIf you just listened to this sound track"))
        << reports[0].text.toStdString();
    EXPECT_TRUE(fake()->callsOf("writeWmaTags").empty());
    // The file was neither tagged nor renamed, even though the title asks for Note.wma.
    EXPECT_EQ(filesInDir(), QStringList { "message.wma" });

    // The plain store's warning names the reason.
    reports.clear();
    const auto plainStore = std::make_shared<SoundStore>();
    plainStore->setHeldFileWait(wait);
    // Reuses the same file: the failed save left the first track pointing to message.wma.
    const auto plain = soundOn(sound->getClassification(), plainStore, "Note");
    {
        FileHolder holder(plain->getClassification());
        plain->saveHeaderInfo(false);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Error saving header (ENotReady)");
}

// A recording made read-only (on a read-only medium): no player holds it, so the store neither
// waits nor blames playback; it says the file cannot be written and why, once, for each store.
TEST_F(SoundStoreTest, AReadOnlyRecordingIsReportedAsSuchWithoutWaiting)
{
    SoundMgr::getInstance(); // a live manager: a held file would be waited for
    const HeldFileWait wait { 51, 10 };
    const auto waited = std::chrono::milliseconds(wait.tries * wait.intervalMs);
    // Both kinds of store are tried, since they word the report for a held file differently but
    // must agree on a read-only one.
    const ISoundStorePtr stores[]
        = { std::make_shared<DirectorySoundStore>(false), std::make_shared<SoundStore>() };
    for (const ISoundStorePtr& store : stores) {
        reports.clear();
        const IFileInfoPtr file = makeFile("message.wma", "mine");
        // The wait is set through SoundStore, not the interface. The cast holds because both
        // entries above are SoundStore objects, one of them through DirectorySoundStore.
        static_cast<SoundStore&>(*store).setHeldFileWait(wait);
        const auto sound = soundOn(file, store, "Note");
        fake()->clearCalls();
        // The file's permissions block writing tags, and the read-only folder below blocks
        // renaming, so neither step of a save can succeed.
        QFile::setPermissions(file->FullName(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        {
            const testing_support::ReadOnlyFolder readOnly(dir.toStdString());
            const auto start = std::chrono::steady_clock::now();
            sound->saveHeaderInfo(false);
            // Finishing within 510 ms proves that the store told a refused permission from a file
            // in use before using up its tries.
            EXPECT_LT(std::chrono::steady_clock::now() - start, waited) << "waited for a player";
        }
        // Write permission comes back before the checks, and the file is removed at the end of the
        // pass, so the second store starts from a fresh message.wma.
        QFile::setPermissions(file->FullName(), QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains("Permission denied")) << reports[0].text.toStdString();
        EXPECT_TRUE(reports[0].text.contains(file->FullName())) << reports[0].text.toStdString();
        EXPECT_FALSE(reports[0].text.contains("If you just listened")) << reports[0].text.toStdString();
        EXPECT_TRUE(fake()->callsOf("writeWmaTags").empty());
        EXPECT_EQ(filesInDir(), QStringList { "message.wma" });
        QFile::remove(file->FullName());
    }
}

TEST_F(SoundStoreTest, FileReleasedDuringTheWaitIsSaved)
{
    SoundMgr::getInstance();
    // No setHeldFileWait here: the store's own wait applies, and the release after 300 ms has to
    // fall inside it.
    const auto store = std::make_shared<DirectorySoundStore>(false);
    const auto sound = soundOn(makeFile("message.wma", "mine"), store, "Note");
    // The timer captures the holder by reference, so the holder has to stay in scope until the
    // save returns.
    FileHolder holder(sound->getClassification());
    // Runs while the store waits: it lets the main thread's events run between its tries.
    QTimer::singleShot(300, [&] { holder.release(); });
    // Had the store blocked without running events, the timer could not fire during the wait and
    // the save would end in a report.
    sound->saveHeaderInfo(false);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(sound->getClassification()->Name(), "Note.wma");
    // However many tries the wait took, the tags are written once.
    EXPECT_EQ(fake()->callsOf("writeWmaTags").size(), 1u);
}

TEST_F(SoundStoreTest, UnwritableSoundsWithoutAManager)
{
    // Without a live manager nothing is waited for.
    const auto store = std::make_shared<SoundStore>();
    // The file is never created, so the save fails with ENotFound and is reported as a warning of
    // level 1, not thrown.
    const auto missing = soundOn(FileInfo::create(dir + "/missing.wma"), store, "x");
    missing->saveHeaderInfo(false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Error saving header (ENotFound)");
    EXPECT_EQ(reports[0].level, 1);

    // An empty sound (nothing recorded) and a sound without a file are passed over quietly.
    reports.clear();
    // Same missing file as before, yet no report: a duration of zero ends the save before the file
    // matters.
    const auto empty = soundOn(FileInfo::create(dir + "/missing.wma"), store, "x");
    empty->setDuration(0.0);
    empty->saveHeaderInfo(false);
    store->saveHeader(SoundTrack::create(TGlob {}, nullptr, store, false), false);
    store->saveHeader(nullptr, false);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(SoundMgr::getLiveInstance(), nullptr) << "the store never makes the manager";
}

TEST_F(SoundStoreTest, SharedAndDefaultFactories)
{
    // This must come first. A factory is made only by its exact name, but once made it is found in
    // any case, so the same lower-case call succeeds a few lines later.
    EXPECT_THROW(SoundTrackFactory::byName("directorysoundtrackfactory"), Exception)
        << "made only by the exact name";
    SoundTrackFactory* folder = SoundTrackFactory::byName("DirectorySoundTrackFactory");
    EXPECT_EQ(SoundTrackFactory::byName("DirectorySoundTrackFactory"), folder);
    EXPECT_EQ(SoundTrackFactory::byName("directorysoundtrackfactory"), folder) << "found ignoring case";
    // Caught by hand rather than with EXPECT_THROW, because the wording of the message is checked
    // as well.
    try {
        SoundTrackFactory::byName("OtherFactory");
        FAIL() << "made an unknown factory";
    } catch (const Exception& error) {
        EXPECT_EQ(
            error.message(), "Can not instantiate SoundTrackFactory. Classname OtherFactory not found.");
    }

    struct Case {
        const char* name;
        bool renames;
        bool plain;
    };
    // The fixed-file factory also uses a DirectorySoundStore, but one that keeps names. It is
    // therefore neither plain nor renaming: title "T" leaves m.wma as it is, while the folder
    // factory turns it into T.wma.
    for (const Case& c :
        { Case { "SoundTrackFactory", false, true }, Case { "DirectorySoundTrackFactory", true, false },
            Case { "FixedFileSoundTrackFactory", false, false } }) {
        SCOPED_TRACE(c.name);
        SoundTrackFactory* factory = SoundTrackFactory::byName(c.name);
        EXPECT_EQ(factory->className(), c.name);
        const ISoundStorePtr store = factory->getStore();
        const auto* folderStore = dynamic_cast<const DirectorySoundStore*>(store.get());
        EXPECT_EQ(folderStore == nullptr, c.plain);
        // Empties the folder for each case, so a T.wma left by an earlier one cannot influence the
        // name chosen.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        const ISoundTrackPtr sound = factory->newSoundTrack(TGlob {}, makeFile("m.wma", "x"), nullptr);
        sound->setTitle("T");
        sound->setDuration(1.0);
        store->saveHeader(sound, false);
        EXPECT_EQ(sound->getClassification()->Name(), c.renames ? "T.wma" : "m.wma");
    }

    QObject host;
    // Asking for the default is enough to fix it. From here on setDefaultFactory throws, although
    // nothing was ever set explicitly.
    SoundTrackFactory* byDefault = SoundTrackFactory::getDefaultFactory();
    EXPECT_EQ(byDefault->className(), "DirectorySoundTrackFactory");
    EXPECT_EQ(SoundTrackFactory::getDefaultFactory(), byDefault);
    const ISoundTrackPtr forRecording
        = byDefault->newSoundTrackForRecording(TGlob { 5, 6 }, FileInfo::create(dir + "/n.wav"), &host);
    // A track for recording counts as having its header loaded, as there is nothing to read yet;
    // one from newSoundTrack starts with the header still to be read.
    EXPECT_TRUE(forRecording->getImplementation()->isHeaderLoaded());
    EXPECT_EQ(forRecording->getHost(), &host);
    EXPECT_EQ(forRecording->getStore(), byDefault->getStore());
    EXPECT_FALSE(byDefault->newSoundTrack(TGlob {}, nullptr, nullptr)->getImplementation()->isHeaderLoaded());
    try {
        SoundTrackFactory::setDefaultFactory(std::make_unique<SoundTrackFactory>());
        FAIL() << "a second default";
    } catch (const MurmexException& error) {
        EXPECT_EQ(error.Level(), 1);
        EXPECT_EQ(error.WideMessage(),
            "Default SoundTrackFactory has already been assigned. Can not be assigned again. ");
    }
    // The refused call leaves the earlier default in place.
    EXPECT_EQ(SoundTrackFactory::getDefaultFactory(), byDefault);
}

TEST_F(SoundStoreTest, DefaultFactorySetOnce)
{
    auto own = std::make_unique<SoundTrackFactory>(std::make_shared<DirectorySoundStore>(false));
    // Taken before the move, since `own` is null afterwards. The pointer is only compared, as the
    // factory now belongs to setDefaultFactory.
    SoundTrackFactory* set = own.get();
    // Works only while no default exists, so nothing in this test may call getDefaultFactory
    // earlier.
    SoundTrackFactory::setDefaultFactory(std::move(own));
    EXPECT_EQ(SoundTrackFactory::getDefaultFactory(), set);
    EXPECT_THROW(
        SoundTrackFactory::setDefaultFactory(std::make_unique<SoundTrackFactory>()), MurmexException);
}

TEST_F(SoundStoreTest, ATrashThatCannotTakeTheFileLeavesItWhereItWas)
{
    // A plain file where the trash folder belongs: nothing can be moved into it.
    const QString trash
        = QString::fromStdString(testing_support::TestEnvironment::dataHome().string()) + "/Trash";
    // A trash folder left by an earlier deletion would keep the plain file from being created
    // under the same name.
    QDir(trash).removeRecursively();
    QFile blocker(trash);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto sound = soundOn(makeFile("kept.wma", "mine"), std::make_shared<SoundStore>(), "");
    // The failure must reach the caller as an EInOutError naming the file, so that it is not
    // mistaken for a deletion.
    try {
        sound->deleteSound();
        FAIL() << "reported as deleted";
    } catch (const EInOutError& error) {
        EXPECT_TRUE(error.message().contains(dir + "/kept.wma")) << error.message().toStdString();
    }
    EXPECT_EQ(contentOf("kept.wma"), "mine") << "never deleted instead";
    // Clears the name again, so that a later deletion can create its trash folder.
    QFile::remove(trash);
}
