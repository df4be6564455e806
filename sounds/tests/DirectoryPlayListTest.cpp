/*
 * Drives a folder playlist over real files in a scratch folder, with a fake component answering
 * for recording and WAV conversion. Files that a test wants listed at the start are written before
 * the list is built, because building it reads the folder. The list's two signals go into one
 * shared log, which a test clears just before the step it examines, so the number and order of
 * signals are checked along with names, selection and files on disk. Recording needs the event
 * loop to run between steps, as the manager changes state only while events are processed.
 */
#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/SystemInfo.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/EInvalidPointer.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "testing/RiffBuilder.h"

#include <QImage>

#include <algorithm>
#include <filesystem>

// The folder playlist in a scratch folder over the fake component: listing, refreshing,
// recording new messages, importing dropped files and moving files to the test's own trash.

using namespace tellora;
using testing_support::processEventsUntil;
namespace fs = std::filesystem;

namespace {

// Keeps both kinds of signal in a single vector, so that a comparison also fixes how selections
// and content changes interleave.
struct EventLog {
    std::vector<std::string> events;
    // The index is read while the signal is being raised, so an entry shows the state a real
    // listener would find, even one that lasts only until the next signal.
    void onSelected(IPlaylist* sender)
    {
        events.push_back("select " + std::to_string(sender->getSelectedIndex()));
    }
    // Logs the count at the moment of the signal; a "content 0" entry therefore reveals a list
    // that was emptied on the way to its final content.
    void onContent(IPlaylist* sender) { events.push_back("content " + std::to_string(sender->Count())); }
};

} // namespace

// Adds to the sound layer fixture the helpers for making sounds, opening the list and reading it
// back. The log is a fixture member and so outlives the lists held in test bodies, whose listeners
// point at it.
class DirectoryPlayListTest : public SoundLayerTest {
protected:
    // A short tone as a WAV file in the scratch folder (any name, any extension).
    void makeSound(const QString& name, const QString& in = QString())
    {
        // An empty folder argument means the scratch folder. The bytes written are WAV whatever
        // the extension says, so a test can get a listed "c.wma" or an unlisted "notes.txt" the
        // same way.
        const QString folder = in.isEmpty() ? dir : in;
        testing_support::writePcmWav(
            (folder + "/" + name).toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 0.2));
    }

    std::shared_ptr<DirectoryPlayList> open()
    {
        auto list = std::make_shared<DirectoryPlayList>(DirectoryInfo::create(dir));
        // The listeners are attached after construction, so signals raised while the folder is
        // first read are not in the log; tests see only what follows open().
        list->SelectedItemChangedHandler().addListener(&log, &EventLog::onSelected);
        list->ContentChangedHandler().addListener(&log, &EventLog::onContent);
        return list;
    }

    static QStringList names(DirectoryPlayList& list)
    {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i) {
            // A row can outlive its file, in which case it has no classification; "-" keeps its
            // place in the result so that indexes still match.
            const IFileInfoPtr f = list.getItem(i)->getClassification();
            out << (f ? f->Name() : QStringLiteral("-"));
        }
        return out;
    }

    QString selectedName(DirectoryPlayList& list)
    {
        const ISoundTrackPtr s = list.getSelectedItem();
        return s && s->getClassification() ? s->getClassification()->Name() : QStringLiteral("<none>");
    }

    // Files moved to the trash arrive here under their own names, inside the test environment's
    // data home rather than the user's.
    static QString trashFiles()
    {
        return QString::fromStdString(
            (testing_support::TestEnvironment::dataHome() / "Trash" / "files").string());
    }

    EventLog log;
};

TEST_F(DirectoryPlayListTest, ListsTheFolderSortedIgnoringCaseAndRefreshKeepsOrResetsTheSelection)
{
    makeSound("b.wav");
    makeSound("A.mp3");
    makeSound("c.wma");
    makeSound("notes.txt");
    auto list = open();
    // Only three of the four files are listed: notes.txt is left out for its extension, although
    // its content is the same tone.
    EXPECT_EQ(names(*list), QStringList({ "A.mp3", "b.wav", "c.wma" }));
    EXPECT_EQ(list->getSelectedIndex(), 0);
    EXPECT_EQ(list->getClassName(), "DirectoryPlayList");
    EXPECT_EQ(list->getTrayFactoryClassName(), "DirectoryListPageFactory");

    // A new file outside the program shows after refresh; the selected sound stays selected.
    list->setSelectedIndex(1);
    makeSound("a0.wav");
    log.events.clear();
    EXPECT_EQ(list->refresh(), 2);
    EXPECT_EQ(selectedName(*list), "b.wav");
    // Refresh empties the list and fills it again: the count drops to 0, the selection is
    // announced as 0, the count jumps to 4 in one signal, and the selection returns to b.wav. That
    // sound moved from 1 to 2 because a0.wav now sorts between A.mp3 and b.wav.
    EXPECT_EQ(log.events, (std::vector<std::string> { "content 0", "select 0", "content 4", "select 2" }));

    // The selected file deleted outside the program: the first sound is selected.
    ASSERT_TRUE(QFile::remove(dir + "/b.wav"));
    EXPECT_EQ(list->refresh(), 0);
    EXPECT_EQ(names(*list), QStringList({ "A.mp3", "a0.wav", "c.wma" }));

    EXPECT_EQ(list->selectFile(FileInfo::create(dir + "/c.wma")), 2);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    // A file that is not listed yields -1 and leaves the selection alone, so a caller may try a
    // file without first saving the current index.
    EXPECT_EQ(list->selectFile(FileInfo::create(dir + "/b.wav")), -1);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    EXPECT_FALSE(list->getAutoPlay()) << "a folder playlist never plays by selecting";
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// Opened for a file, the folder playlist selects that file's sound first and reads no other
// header; opened without one, or for a file it does not list, it selects and reads the first.
TEST_F(DirectoryPlayListTest, OpenedForAFileOnlyThatSoundIsSelectedAndRead)
{
    // A null request stands for opening without a file. "gone.wav" is never created, so it must
    // fall back to the first sound just as null does.
    struct Case {
        const char* request;
        const char* selected;
    };
    for (const Case& c :
        { Case { nullptr, "a.wav" }, Case { "c.wav", "c.wav" }, Case { "gone.wav", "a.wav" } }) {
        SCOPED_TRACE(c.request ? c.request : "no request");
        // Each case gets a folder of its own, such as "c.wav.d", so no case meets files or sounds
        // left by the one before.
        const QString folder = dir + "/" + (c.request ? QString::fromLatin1(c.request) : "none") + ".d";
        QDir().mkpath(folder);
        for (const char* name : { "a.wav", "b.wav", "c.wav" })
            makeSound(QString::fromLatin1(name), folder);
        const IFileInfoPtr request
            = c.request ? FileInfo::create(folder + "/" + QString::fromLatin1(c.request)) : nullptr;
        auto list = std::make_shared<DirectoryPlayList>(DirectoryInfo::create(folder), request);
        EXPECT_EQ(selectedName(*list), QString::fromLatin1(c.selected));
        for (int i = 0; i < list->Count(); ++i) {
            const ISoundTrackPtr sound = list->getItem(i);
            // The header must be loaded for the selected index and for no other: with "c.wav"
            // requested, index 2 is loaded while 0 and 1 are not. The check also relies on
            // getItem() not loading a header itself.
            EXPECT_EQ(sound->getImplementation()->isHeaderLoaded(), i == list->getSelectedIndex())
                << sound->getClassification()->Name().toStdString();
        }
    }
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

TEST_F(DirectoryPlayListTest, NamesThatDifferInCaseSortAsTheLettersDo)
{
    // By character codes "B" and "Z" would come before every lower-case name.
    for (const char* name : { "b.mp3", "Z.wav", "a.wma", "B1.wav" })
        makeSound(name);
    auto list = open();
    // Ignoring case, "b.mp3" and "B1.wav" share their first letter, and the second character
    // decides: the dot comes before the 1.
    EXPECT_EQ(names(*list), QStringList({ "a.wma", "b.mp3", "B1.wav", "Z.wav" }));
}

TEST_F(DirectoryPlayListTest, RefusesAMissingOrNullFolder)
{
    // The two refusals differ in type: a null folder is an invalid pointer, while a folder that
    // does not exist is an I/O error whose message carries the full path.
    EXPECT_THROW(DirectoryPlayList(nullptr), EInvalidPointer);
    try {
        DirectoryPlayList list(DirectoryInfo::create(dir + "/nope"));
        FAIL() << "no exception";
    } catch (const EInOutError& ex) {
        EXPECT_EQ(ex.message(), "Directory not found: " + dir + "/nope");
    }
    auto list = open();
    EXPECT_THROW(list->setDirectory(nullptr), Exception);
    // The rejected null must not replace the folder already in use, or the list would be left
    // without one after the exception.
    EXPECT_EQ(list->Directory()->FullName(), dir);
}

TEST_F(DirectoryPlayListTest, TwoRecordingsWithWmaPreferredMakeMessageAndMessage1)
{
    AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWma);
    AppProps::setDefaultAuthor(QStringLiteral("Ada"));
    RecordingOptions* options = SoundMgr::getInstance().getRecordingOptions();
    ASSERT_NE(options, nullptr);
    options->setRecMode(rmWma);
    options->setInstantRecording(true);
    fake()->setTakeSeconds(1.0);
    fake()->setPositionMs(1000);

    auto list = open();
    SoundMgr& manager = SoundMgr::getInstance();
    // The first pass leaves message.wma behind, which is what forces the second one to number its
    // name.
    for (const char* expected : { "message.wma", "message1.wma" }) {
        SCOPED_TRACE(expected);
        list->doRecord(false);
        EXPECT_EQ(selectedName(*list), expected);
        EXPECT_EQ(list->getSelectedItem()->getAuthor(), "Ada");
        // doRecord() selects the new row at once, but the manager reaches the recording state
        // later, through events; stopping before that would not end a running take.
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }));
        manager.stop();
        ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrIdle::instance(); }));
        // The fake's events and then the queued Qt events are let through before the file is
        // looked for.
        fake()->waitForEvents(std::chrono::seconds(5));
        QCoreApplication::processEvents();
        EXPECT_TRUE(QFile::exists(dir + "/" + expected));
    }
    EXPECT_EQ(names(*list), QStringList({ "message.wma", "message1.wma" }));

    // Recording on needs a working copy; without one nothing happens.
    fake()->clearCalls();
    list->doRecord(true);
    EXPECT_TRUE(fake()->callsOf("prepareToRecord").empty());
    list->setRecordEnabled(false);
    list->doRecord(false);
    // With recording disabled, the same call that added a row in the loop adds none, so the count
    // stays at the two takes.
    EXPECT_EQ(list->Count(), 2);
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// A new recording whose preparation fails leaves the list as it was before Record: its row goes
// and the sound selected before is selected again, announced once, without reading (and
// reporting) the damaged sound next to the row on the way.
TEST_F(DirectoryPlayListTest, AFailedNewRecordingGivesTheSelectionBackToTheSoundSelectedBefore)
{
    AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWma);
    makeSound("a.wav");
    makeSound("b.wav");
    QFile damaged(dir + "/c.wav");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("RIFF\x10\0\0\0WAVEjunk");
    damaged.close();
    auto list = open();
    SoundMgr& manager = SoundMgr::getInstance();
    fake()->setResult("prepareToRecord", static_cast<HRESULT>(0xE7FB0071u));
    // Two starting points are needed: a.wav alone would also pass if the list merely fell back to
    // its first sound, while b.wav at index 1 shows that the earlier selection is remembered.
    for (const char* before : { "a.wav", "b.wav" }) {
        SCOPED_TRACE(before);
        ASSERT_GE(list->selectFile(FileInfo::create(dir + "/" + before)), 0);
        // Cleared after the selection and before recording, so the single report expected at the
        // end can only come from the attempt itself.
        reports.clear();
        list->doRecord(false);
        ASSERT_EQ(selectedName(*list), "message.wma");
        const ISoundTrackPtr take = list->getSelectedItem();
        ASSERT_TRUE(processEventsUntil([&] { return !reports.empty() && manager.State()->isIdle(); }));
        ASSERT_EQ(manager.Sound(), nullptr) << "the manager dropped the take";
        log.events.clear();
        // The test makes this call itself, after the manager has reported the error, gone idle and
        // let go of the take; the list then removes the row it had added.
        list->actionFailed(atRecord);
        EXPECT_EQ(names(*list), QStringList({ "a.wav", "b.wav", "c.wav" }));
        EXPECT_EQ(selectedName(*list), before);
        // One removal gives one content signal (4 rows to 3) and one selection signal, with index
        // 0 for a.wav or 1 for b.wav. A stop at c.wav on the way would show as an extra entry.
        EXPECT_EQ(log.events,
            (std::vector<std::string> { "content 3", "select " + std::to_string(list->getSelectedIndex()) }));
        EXPECT_EQ(reports.size(), 1u) << "the preparation's error alone";
    }
    // A failed action on a sound the list did not add for a recording drops it and selects as ever.
    ASSERT_GE(list->selectFile(FileInfo::create(dir + "/a.wav")), 0);
    list->actionFailed(atRecord);
    // Here a.wav came from the folder listing, so there is no earlier selection to return to;
    // after it goes, index 0 falls to b.wav.
    EXPECT_EQ(names(*list), QStringList({ "b.wav", "c.wav" }));
    EXPECT_EQ(selectedName(*list), "b.wav");
}

TEST_F(DirectoryPlayListTest, DroppedFilesAreCopiedUnderFreeNamesAndUnsupportedOnesNotAtAll)
{
    const QString outside
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("drops").string());
    makeSound("talk.wav");
    makeSound("x.zav.wma");
    makeSound("talk.wav", outside);
    makeSound("x.zav.wma", outside);
    makeSound("loud.WAV", outside);
    QFile text(outside + "/readme.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();

    auto list = open();
    struct Case {
        const char* dropped;
        DragDropResultType result;
        const char* added; // nullptr: nothing
    };
    // The number goes before the last extension only, so "x.zav.wma" becomes "x.zav1.wma".
    // "loud.WAV" is refused because the supported extensions are matched with case, unlike the
    // sort order.
    const Case cases[] = {
        { "talk.wav", ddSuccess, "talk1.wav" },
        { "x.zav.wma", ddSuccess, "x.zav1.wma" },
        { "readme.txt", ddFileNotSupported, nullptr },
        { "loud.WAV", ddFileNotSupported, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        const QStringList before = filesInDir();
        EXPECT_EQ(list->importFile(FileInfo::create(outside + "/" + c.dropped)), c.result);
        QStringList expected = before;
        if (c.added) {
            expected << c.added;
            expected.sort();
            EXPECT_EQ(selectedName(*list), c.added);
            // An imported sound is appended and selected, not sorted into place; a later refresh
            // is what orders the list by name.
            EXPECT_EQ(list->getSelectedIndex(), list->Count() - 1);
            EXPECT_EQ(
                contentOf(c.added), contentOf(c.dropped == QString("talk.wav") ? "talk.wav" : "x.zav.wma"));
        }
        EXPECT_EQ(filesInDir(), expected);
    }
    EXPECT_EQ(list->Count(), 4);
}

TEST_F(DirectoryPlayListTest, BulkRecycleMovesTheFilesToTheTrashAndFiresTheSelectionOnce)
{
    for (const char* name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" })
        makeSound(name);
    auto list = open();
    list->setSelectedIndex(2);
    // The selected c.wav is among the doomed sounds, and they are given in the reverse of list
    // order, so the removal must not depend on ascending indexes.
    SoundTrackList doomed;
    doomed.Add(list->getItem(2));
    doomed.Add(list->getItem(1));
    log.events.clear();

    list->bulkRecycle(doomed);
    EXPECT_EQ(names(*list), QStringList({ "a.wav", "d.wav", "e.wav" }));
    EXPECT_EQ(list->getSelectedIndex(), 0);
    // Each removal signals its own count (5 to 4, then 3), a closing content signal repeats 3, and
    // only then is the selection announced, once. Listeners thus never load a sound that is about
    // to be removed.
    EXPECT_EQ(log.events, (std::vector<std::string> { "content 4", "content 3", "content 3", "select 0" }));
    EXPECT_EQ(filesInDir(), QStringList({ "a.wav", "d.wav", "e.wav" }));
    EXPECT_TRUE(QFile::exists(trashFiles() + "/b.wav"));
    EXPECT_TRUE(QFile::exists(trashFiles() + "/c.wav"));

    // Sounds that are not in the list change nothing.
    log.events.clear();
    SoundTrackList strangers;
    // This is a separate track object for a file that is listed. Nothing happens to a.wav, so
    // bulkRecycle() matches the track objects of the list, not their paths.
    strangers.Add(SoundTrack::create(TGlob {}, FileInfo::create(dir + "/a.wav"), nullptr, true));
    list->bulkRecycle(strangers);
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(QFile::exists(dir + "/a.wav"));
}

TEST_F(DirectoryPlayListTest, AFileThatCannotGoToTheTrashIsReportedAndKept)
{
    makeSound("a.wav");
    makeSound("b.wav");
    // The trash cannot be made where a file stands in its place.
    const fs::path trash = testing_support::TestEnvironment::dataHome() / "Trash";
    fs::remove_all(trash);
    fs::create_directories(trash.parent_path());
    QFile blocker(QString::fromStdString(trash.string()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Removes the blocking file from a destructor because a failing ASSERT returns from the test
    // early; left in place, it would keep later tests from using the trash.
    struct Unblock {
        fs::path path;
        ~Unblock() { fs::remove(path); }
    } unblock { trash };

    auto list = open();
    list->setSelectedIndex(1);
    list->deleteSoundFile();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.startsWith("Can not move the file to the trash: " + dir + "/b.wav"))
        << reports[0].text.toStdString();
    // The row keeps its file reference when the move fails; clearing it first would leave a row
    // without a file while b.wav still lies on disk.
    ASSERT_TRUE(list->getSelectedItem()->getClassification());
    EXPECT_TRUE(QFile::exists(dir + "/b.wav"));

    reports.clear();
    SoundTrackList both;
    both.Add(list->getItem(0));
    both.Add(list->getItem(1));
    list->bulkRecycle(both);
    EXPECT_EQ(list->Count(), 2) << "sounds whose files stayed stay listed";
    // Both moves fail, yet the bulk call gives one report for the whole batch instead of one for
    // each sound.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(filesInDir(), QStringList({ "a.wav", "b.wav" }));
}

TEST_F(DirectoryPlayListTest, DeletingTheSelectedSoundOrOnlyItsFile)
{
    makeSound("a.wav");
    makeSound("b.wav");
    auto list = open();
    int deletes = 0;
    list->setOnDeleteHandler([&](QObject*) { ++deletes; });

    list->setSelectedIndex(1);
    log.events.clear();
    list->deleteSoundFile();
    EXPECT_FALSE(QFile::exists(dir + "/b.wav"));
    EXPECT_TRUE(QFile::exists(trashFiles() + "/b.wav"));
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->getSelectedItem()->getClassification(), nullptr);
    // deleteSoundFile() takes away the file but not the row: the count stays 2, the classification
    // becomes null, and the only signal is a selection at the same index, so listeners can redraw
    // the emptied row.
    EXPECT_EQ(log.events, (std::vector<std::string> { "select 1" }));

    list->setSelectedIndex(0);
    list->deleteSelected();
    EXPECT_TRUE(QFile::exists(trashFiles() + "/a.wav"));
    EXPECT_EQ(list->Count(), 1);
    // The counter has been running since before the first deletion, so 1 is the total for removing
    // a file alone and removing a whole sound.
    EXPECT_EQ(deletes, 1);

    list->setDeleteEnabled(false);
    list->deleteSelected();
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

TEST_F(DirectoryPlayListTest, AFailedRecordingDropsItsSoundButNeverARecordedFile)
{
    makeSound("kept.wav");
    makeSound("begun.wav");
    auto list = open();
    struct Case {
        const char* file;
        double duration;
        bool fileStays;
    };
    // The duration decides what happens to the file: at 3.0 seconds it counts as a recording and
    // stays on disk, while -1.0 marks one that never got sound, so the file goes with its row.
    const Case cases[] = { { "kept.wav", 3.0, true }, { "begun.wav", -1.0, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_GE(list->selectFile(FileInfo::create(dir + "/" + c.file)), 0);
        list->getSelectedItem()->setDuration(c.duration);
        const int before = list->Count();
        list->actionFailed(atRecord);
        EXPECT_EQ(list->Count(), before - 1);
        EXPECT_EQ(QFile::exists(dir + "/" + c.file), c.fileStays);
    }
    // Both rows are gone by now (2 to 1 to 0), so this also covers a failure that reaches an empty
    // list.
    list->actionFailed(atPlay);
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(DirectoryPlayListTest, TheImageCacheFollowsOnlyWhileEnabledAndKeepsItsContentWhenOff)
{
    auto list = open();
    SoundImageAttachment photos;
    const QString jpeg = dir + "/p.jpg";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(jpeg));
    photos.addImage(FileInfo::create(jpeg));

    list->updateImageCache(&photos);
    EXPECT_EQ(list->getImageCache(), nullptr);
    list->setImageCacheEnabled(true);
    ASSERT_NE(list->getImageCache(), nullptr);
    // The update made while the cache was off was dropped, not held back: enabling it shows an
    // empty cache instead of the one photo.
    EXPECT_EQ(list->getImageCache()->getImageCount(), 0);
    list->updateImageCache(&photos);
    EXPECT_EQ(list->getImageCache()->getImageCount(), 1);
    list->setImageCacheEnabled(false);
    EXPECT_EQ(list->getImageCache(), nullptr);
    // A null attachment empties an enabled cache, as the last step shows; while the cache is off
    // the call must have no effect, or the photo would be lost.
    list->updateImageCache(nullptr);
    list->setImageCacheEnabled(true);
    EXPECT_EQ(list->getImageCache()->getImageCount(), 1) << "turning the cache off keeps its content";
    list->updateImageCache(nullptr);
    EXPECT_EQ(list->getImageCache()->getImageCount(), 0);
}

TEST_F(DirectoryPlayListTest, WavExportOfAListedWmaSucceedsOnlyWhenTheComponentWroteTheFile)
{
    makeSound("talk.wma");
    auto list = open();
    const IFileInfoPtr wma = list->getSelectedItem()->getClassification();
    struct Case {
        const char* what;
        HRESULT result;
        bool exported;
    };
    // The failing case has to come first: out.wav stays on disk after a successful export and
    // would make the check for a missing file fail.
    const Case cases[]
        = { { "the component fails", E_FAIL, false }, { "the component converts", S_OK, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        fake()->setResult("wma2wav", c.result);
        // Each export asks for a target name once, so one answer is queued for each case.
        dialogs->saveAnswers.push_back(dir + "/out.wav");
        EXPECT_EQ(AbstractPlaylist::exportToWav(wma), c.exported);
        EXPECT_EQ(QFile::exists(dir + "/out.wav"), c.exported);
        const bool reported = std::any_of(reports.begin(), reports.end(),
            [](const Report& r) { return r.text.startsWith("Unable to export the file."); });
        EXPECT_EQ(reported, !c.exported);
    }
    // The name offered to the user is built from the documents folder and the sound's name with
    // its extension changed to wav, not from the folder the sound lies in.
    EXPECT_EQ(dialogs->savesAsked[0].initialName, SystemInfo::MyDocuments()->FullName() + "/talk.wav");
}
