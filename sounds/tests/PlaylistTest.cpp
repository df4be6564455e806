/*
 * Runs AbstractPlaylist through tables of operations and compares the resulting selection, return
 * values and listener calls with the expected ones. The list tests mostly build a Fixture, which
 * fills a playlist first and attaches an event log last, so the log holds just what the tested
 * operation caused. The sending and export tests replace the wizard launcher and the user dialogs
 * with recording ones, queue the answers a user would give, and then look at what was asked,
 * reported and written. Those replacements are shared by the whole process, so they are taken out
 * again after use.
 */
#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/EListError.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/DefaultTitleRenderer.h"
#include "sounds/EInvalidPointer.h"
#include "sounds/SoundTrack.h"
#include "sounds/String2.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RecordingWizardLauncher.h"
#include "testing/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <functional>
#include <string>
#include <vector>

// The playlist base on sounds the test makes: the order of selection and content events, the
// navigation, sorting, sending through the wizard services and the exports through the dialogs.

using namespace tellora;

namespace {

// A playlist whose playback is only counted.
class CountingPlaylist : public AbstractPlaylist {
public:
    // Counting instead of playing lets a test see whether a selection change started playback,
    // without a sound device or a real file.
    void play() override { ++plays; }
    int plays = 0;
};

// What the playlist told its listeners, in order: "select <index>" or "content <count>".
struct EventLog {
    std::vector<std::string> events;
    // The index is read from the sender during the call, so an entry shows the state the playlist
    // had at that moment. A playlist that fired before updating itself would log the old index.
    void onSelected(IPlaylist* sender)
    {
        events.push_back("select " + std::to_string(sender->getSelectedIndex()));
    }
    void onContent(IPlaylist* sender) { events.push_back("content " + std::to_string(sender->Count())); }
};

// The file argument stays null, so getClassification() returns null for such a sound. The sort
// test relies on this for its "-" entry and the export test for a sound with nothing to export.
ISoundTrackPtr soundWithoutFile(const QString& title)
{
    ISoundTrackPtr sound = SoundTrack::create(TGlob {}, nullptr, nullptr, true);
    sound->setTitle(title);
    return sound;
}

// A playlist of count sounds "s0", "s1", ... with selected selected and no autoplay, listened to.
struct Fixture {
    std::shared_ptr<CountingPlaylist> list = std::make_shared<CountingPlaylist>();
    std::vector<ISoundTrackPtr> sounds;
    EventLog log;

    // The order matters. Autoplay goes off before the first Add, because adding to an empty list
    // selects the sound and would count a play. The listeners come last, so filling the list and
    // choosing the start selection leave no entries in the log. The list keeps the address of log,
    // so a Fixture has to stay where it was built.
    Fixture(int count, int selected)
    {
        list->setAutoPlay(false);
        for (int i = 0; i < count; ++i) {
            sounds.push_back(soundWithoutFile(QStringLiteral("s%1").arg(i)));
            list->Add(sounds.back());
        }
        list->setSelectedIndex(selected);
        list->SelectedItemChangedHandler().addListener(&log, &EventLog::onSelected);
        list->ContentChangedHandler().addListener(&log, &EventLog::onContent);
    }
    QString selectedTitle() const
    {
        ISoundTrackPtr s = list->getSelectedItem();
        return s ? s->getTitle() : QStringLiteral("<none>");
    }
};

} // namespace

TEST(PlaylistEvents, EachOperationLeavesTheSelectionAndFiresItsEventsInOrder)
{
    // One row: a list of count sounds with selected chosen, the operation, and then the index, the
    // title and the exact events expected. An empty events list means that the operation must stay
    // silent.
    struct Case {
        const char* what;
        int count;
        int selected;
        std::function<void(Fixture&)> op;
        int newIndex;
        const char* selectedTitle;
        std::vector<std::string> events;
    };
    // Each call makes a new sound, so no two rows share one.
    const auto fresh = [](const char* t) { return soundWithoutFile(QString::fromLatin1(t)); };
    // Order is part of the expectation: adding to an empty list fires "select 0" before "content
    // 1", while removing the selected last sound fires "content 2" before "select 1". Inserting at
    // or before the selection moves the index along with the sound, from 1 to 2, and fires no
    // selection event. An index past the end is brought back to the last one, so selecting 5 of 3
    // gives 2 and still fires "select 2", whereas selecting the current index fires nothing.
    const Case cases[] = {
        { "add to an empty list", 0, -1, [&](Fixture& f) { f.list->Add(fresh("new")); }, 0, "new",
            { "select 0", "content 1" } },
        { "insert before the selection", 3, 1, [&](Fixture& f) { f.list->Insert(0, fresh("new")); }, 2, "s1",
            { "content 4" } },
        { "insert after the selection", 3, 1, [&](Fixture& f) { f.list->Insert(2, fresh("new")); }, 1, "s1",
            { "content 4" } },
        { "insert at the selection", 3, 1, [&](Fixture& f) { f.list->Insert(1, fresh("new")); }, 2, "s1",
            { "content 4" } },
        { "insert two before the selection", 3, 1,
            [&](Fixture& f) {
                // A batch counts as one change: two sounds put in at 0 move the selection from 1
                // to 3, and the listeners hear a single "content 5" instead of one event per
                // sound.
                SoundTrackList two;
                two.Add(fresh("a"));
                two.Add(fresh("b"));
                f.list->insertAll(two, 0);
            },
            3, "s1", { "content 5" } },
        { "remove the selected last sound", 3, 2, [](Fixture& f) { f.list->RemoveAt(2); }, 1, "s1",
            { "content 2", "select 1" } },
        { "remove a sound before the selection", 3, 1, [](Fixture& f) { f.list->RemoveAt(0); }, 1, "s2",
            { "content 2" } },
        { "remove the only sound", 1, 0, [](Fixture& f) { f.list->RemoveAt(0); }, -1, "<none>",
            { "content 0", "select -1" } },
        { "setItem on the selection", 3, 1, [&](Fixture& f) { f.list->setItem(1, fresh("new")); }, 1, "new",
            { "select 1" } },
        { "setItem elsewhere", 3, 1, [&](Fixture& f) { f.list->setItem(0, fresh("new")); }, 1, "s1", {} },
        { "move the selection", 3, 1, [](Fixture& f) { f.list->move(1, 2); }, 2, "s1", {} },
        { "move another sound across the selection", 3, 1, [](Fixture& f) { f.list->move(0, 2); }, 0, "s1",
            {} },
        { "move out of range", 3, 1, [](Fixture& f) { f.list->move(1, 3); }, 1, "s1", {} },
        { "clear", 3, 1, [](Fixture& f) { f.list->clear(); }, -1, "<none>", { "content 0" } },
        { "clear an empty list", 0, -1, [](Fixture& f) { f.list->clear(); }, -1, "<none>", {} },
        { "select past the end", 3, 2, [](Fixture& f) { f.list->setSelectedIndex(5); }, 2, "s2",
            { "select 2" } },
        { "select -1 on a filled list", 3, 1, [](Fixture& f) { f.list->setSelectedIndex(-1); }, 0, "s0",
            { "select 0" } },
        { "select the selected index", 3, 1, [](Fixture& f) { f.list->setSelectedIndex(1); }, 1, "s1", {} },
        { "select on an empty list", 0, -1, [](Fixture& f) { f.list->setSelectedIndex(-1); }, -1, "<none>",
            { "select -1" } },
        { "sort", 3, 1, [](Fixture& f) { f.list->sort(slsFilenameASC); }, 1, "s1", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Fixture for each row keeps the events and the selection of one operation out of
        // the next.
        Fixture f(c.count, c.selected);
        c.op(f);
        EXPECT_EQ(f.list->getSelectedIndex(), c.newIndex);
        EXPECT_EQ(f.selectedTitle(), QString::fromLatin1(c.selectedTitle));
        EXPECT_EQ(f.log.events, c.events);
        // Autoplay is off in the Fixture, so a play here would mean that an operation starts
        // playback regardless of that setting.
        EXPECT_EQ(f.list->plays, 0);
    }
}

// Autoplay is left at its initial setting, which this test expects to be on. The play count
// reaches 1 with the first sound and has to stay there through the two later selection changes.
TEST(PlaylistEvents, AutoPlayStartsANewSelectionUnlessPrivateOrAddedAndSelected)
{
    auto list = std::make_shared<CountingPlaylist>();
    list->Add(soundWithoutFile("first"));
    EXPECT_EQ(list->plays, 1) << "the first sound added is selected and played";

    ISoundTrackPtr secret = soundWithoutFile("secret");
    secret->setPrivate(true);
    list->Add(secret);
    // Adding the second sound does not move the selection, so the private sound has to be selected
    // explicitly to show that it is not played.
    list->setSelectedIndex(1);
    EXPECT_EQ(list->plays, 1) << "a private sound is not played on its own";

    // The result is the index of the new sound, 2 after two earlier ones. Playback is held back
    // just for this call, so autoplay must read as on afterwards.
    EXPECT_EQ(list->addAndSelect(soundWithoutFile("recorded")), 2);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    EXPECT_EQ(list->plays, 1);
    EXPECT_TRUE(list->getAutoPlay()) << "addAndSelect puts autoplay back";
}

// Guards the firing loop against a list that shrinks under it: with [once, log], the removal of
// once during its own call moves log into the first place, and a plain index loop would then step
// over log.
TEST(PlaylistEvents, AListenerMayRemoveItselfWhileItIsCalled)
{
    struct SelfRemoving {
        IPlaylist* list = nullptr;
        int calls = 0;
        void onContent(IPlaylist*)
        {
            ++calls;
            list->ContentChangedHandler().removeListener(this, &SelfRemoving::onContent);
        }
    };
    Fixture f(0, -1);
    SelfRemoving once;
    once.list = f.list.get();
    // Ahead of the log, so the log is the listener that moves into its place.
    TPlayListMultiEventHandler& handler = f.list->ContentChangedHandler();
    // The Fixture attached the log already, so it is taken off and added again to come behind
    // once.
    handler.removeListener(&f.log, &EventLog::onContent);
    handler.addListener(&once, &SelfRemoving::onContent);
    handler.addListener(&f.log, &EventLog::onContent);

    f.list->Add(soundWithoutFile("a"));
    f.list->Add(soundWithoutFile("b"));
    EXPECT_EQ(once.calls, 1);
    // "content 1" shows that the log was still reached in the round in which once left. Adding b
    // fires no selection event, because a is already selected.
    EXPECT_EQ(f.log.events, (std::vector<std::string> { "select 0", "content 1", "content 2" }));

    // A listener added twice is removed once per call.
    handler.addListener(&f.log, &EventLog::onContent);
    handler.removeListener(&f.log, &EventLog::onContent);
    f.log.events.clear();
    f.list->Add(soundWithoutFile("c"));
    EXPECT_EQ(f.log.events, (std::vector<std::string> { "content 3" }));
}

// Each row starts at a given index, makes one step and checks the return value, the new index and
// that an event comes exactly when the step changed something. With linear off, Next from 2 of 3
// goes to 0; with linear on it returns false and stays at 2. A single sound wraps onto itself,
// which counts as no change.
TEST(PlaylistNavigation, StepsWrapOrStopAndTheEnableFlagsIgnoreWrapping)
{
    enum Op { Next, Previous, First, Last };
    struct Case {
        int count;
        int selected;
        bool linear;
        Op op;
        bool changed;
        int newIndex;
    };
    // Rows with selected -1 start without a selection. Next then goes to 0, and Previous wraps to
    // the last index, 2, unless linear is on, in which case it stays at -1.
    const Case cases[] = {
        { 3, 0, false, Next, true, 1 },
        { 3, 2, false, Next, true, 0 },
        { 3, 2, true, Next, false, 2 },
        { 3, -1, false, Next, true, 0 },
        { 0, -1, false, Next, false, -1 },
        { 1, 0, false, Next, false, 0 },
        { 3, 1, false, Previous, true, 0 },
        { 3, 0, false, Previous, true, 2 },
        { 3, 0, true, Previous, false, 0 },
        { 3, -1, false, Previous, true, 2 },
        { 3, -1, true, Previous, false, -1 },
        { 3, 2, false, First, true, 0 },
        { 3, 0, false, First, false, 0 },
        { 0, -1, false, First, false, -1 },
        { 3, 0, false, Last, true, 2 },
        { 3, 2, false, Last, false, 2 },
        { 0, -1, false, Last, false, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "count " << c.count << " selected " << c.selected << " linear " << c.linear << " op " << c.op);
        Fixture f(c.count, 0);
        // A filled list turns -1 into 0 unless null is allowed, so the permission is given just
        // long enough to set the start position and withdrawn before the step that is tested.
        f.list->setAllowNull(true);
        f.list->setSelectedIndex(c.selected);
        f.list->setAllowNull(false);
        f.list->setLinearIterations(c.linear);
        // Choosing the start position has fired events of its own, which must not count towards
        // the step.
        f.log.events.clear();
        bool changed = false;
        switch (c.op) {
        case Next:
            changed = f.list->next();
            break;
        case Previous:
            changed = f.list->previous();
            break;
        case First:
            changed = f.list->first();
            break;
        case Last:
            changed = f.list->last();
            break;
        }
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(f.list->getSelectedIndex(), c.newIndex);
        EXPECT_EQ(f.log.events.size(), c.changed ? 1u : 0u);
    }

    // The flags describe plain neighbours in the list. At 2 of 3 next is reported as disabled,
    // although next() with wrapping would go to 0; without a selection next is enabled and
    // previous is not.
    struct Flags {
        int count;
        int selected;
        bool nextEnabled;
        bool previousEnabled;
    };
    const Flags flags[] = { { 0, -1, false, false }, { 3, -1, true, false }, { 3, 0, true, false },
        { 3, 1, true, true }, { 3, 2, false, true }, { 1, 0, false, false } };
    for (const Flags& c : flags) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " selected " << c.selected);
        Fixture f(c.count, 0);
        f.list->setAllowNull(true);
        f.list->setSelectedIndex(c.selected);
        EXPECT_EQ(f.list->getNextEnabled(), c.nextEnabled);
        EXPECT_EQ(f.list->getPreviousEnabled(), c.previousEnabled);
    }
}

// Failed list operations must leave the list as it was: after the throws the count is still 2 and
// the log is empty. Adding an empty list is no error, but returns -1 and fires nothing.
TEST(PlaylistList, IndexErrorsAndInsertAllRange)
{
    Fixture f(2, 0);
    EXPECT_THROW(f.list->getItem(2), EListError);
    EXPECT_THROW(f.list->getItem(-1), EListError);
    EXPECT_THROW(f.list->RemoveAt(5), EListError);
    SoundTrackList one;
    one.Add(soundWithoutFile("x"));
    try {
        // With two sounds, 3 lies beyond the position just after the last one.
        f.list->insertAll(one, 3);
        // FAIL() returns from the test and throws nothing, so the handler below is reached just by
        // an exception of insertAll. The same holds for the sort test.
        FAIL() << "no exception";
    } catch (const Exception& ex) {
        // The whole text is compared, including the number and the space at its end.
        EXPECT_EQ(ex.message(), "Invalid list operation. Index out of range. (385799868) ");
    }
    EXPECT_EQ(f.list->Count(), 2);
    EXPECT_EQ(f.list->addAll(SoundTrackList {}, false), -1);
    EXPECT_TRUE(f.log.events.empty());
}

// The three files are chosen so that the two orders differ. By name, a comparison that respects
// case would put "C.mp3" before "b.wma"; by date the ages of 5, 10 and 30 minutes give C, A, b.
// The sound without a file is added first, so it has to be moved to end up last.
TEST(PlaylistSort, ByNameIgnoringCaseAndByDateNewestFirstWithSoundsWithoutFileLast)
{
    const QString dir
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("sort").string());
    // name, minutes ago
    const std::vector<std::pair<QString, int>> files { { "b.wma", 30 }, { "C.mp3", 5 }, { "A.wma", 10 } };
    CountingPlaylist list;
    list.setAutoPlay(false);
    list.Add(soundWithoutFile("nofile"));
    for (const auto& [name, minutesAgo] : files) {
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // QFile buffers what is written. Without the flush, the byte would reach the disk at
        // close() and set the modification time back to now, after setFileTime() had changed it.
        f.flush();
        f.setFileTime(
            QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
        f.close();
        list.Add(SoundTrack::create(TGlob {}, FileInfo::create(dir + "/" + name), nullptr, true));
    }
    // Joins the file names in list order, so one string comparison checks the whole order.
    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i) {
            IFileInfoPtr file = list.getItem(i)->getClassification();
            out << (file ? file->Name() : QStringLiteral("-"));
        }
        return out.join(' ');
    };
    list.sort(slsFilenameASC);
    EXPECT_EQ(names(), "A.wma b.wma C.mp3 -");
    list.sort(slsFileDateDESC);
    EXPECT_EQ(names(), "C.mp3 A.wma b.wma -");
    try {
        // 7 is not a supported order, and the exception must name the number it was given.
        list.sort(static_cast<SoundListSortOrderEnum>(7));
        FAIL() << "no exception";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), "SoundListSortOrder not supported: 7");
    }
}

// The title loses the last extension and then a trailing ".zav", compared with case: "Morning
// talk.zav.wma" becomes "Morning talk", but "Morning talk.ZAV.wma" keeps its ".ZAV". A null file
// or sound gives a fixed text instead of an error.
TEST(PlaylistTitles, DefaultRendererTitlesFromTheFileAndString2)
{
    struct Case {
        const char* file;
        const char* title;
    };
    const Case cases[]
        = { { "/x/Morning talk.zav.wma", "Morning talk" }, { "/x/Morning talk.ZAV.wma", "Morning talk.ZAV" },
              { "/x/plain.wav", "plain" }, { "/x/noext", "noext" } };
    for (const Case& c : cases)
        EXPECT_EQ(
            DefaultTitleRenderer::shortFileTitle(FileInfo::create(QString::fromLatin1(c.file))), c.title)
            << c.file;
    EXPECT_EQ(DefaultTitleRenderer::shortFileTitle(nullptr), "( error )");

    DefaultTitleRenderer renderer;
    ISoundTrackPtr sound
        = SoundTrack::create(TGlob {}, FileInfo::create("/x/Morning talk.zav.wma"), nullptr, true);
    // The renderer also stores the text as the title of the sound, which the next line checks, so
    // the order of these two matters. The tooltip keeps the full file name with both extensions.
    EXPECT_EQ(renderer.asText(sound, nullptr), "Morning talk");
    EXPECT_EQ(sound->getTitle(), "Morning talk") << "the short file title becomes the title";
    EXPECT_EQ(renderer.asToolTip(sound, nullptr), "Morning talk.zav.wma");
    EXPECT_EQ(renderer.asText(nullptr, nullptr), "(nothing selected)");
    EXPECT_EQ(renderer.asAuthor(nullptr, nullptr), "(unknown)");
    EXPECT_EQ(renderer.asToolTip(nullptr, nullptr),
        "The current playlist is empty. No soundtrack can be played back.");
    // Two calls must return the same shared renderer.
    EXPECT_EQ(DefaultTitleRenderer::getDefaultRenderer(), DefaultTitleRenderer::getDefaultRenderer());
    EXPECT_FALSE(DefaultTitleRenderer::getDefaultRenderer()->isEditable());

    EXPECT_TRUE(String2::EndsWith("talk.zav", ".zav"));
    EXPECT_FALSE(String2::EndsWith("talk.ZAV", ".zav"));
    // A text shorter than the suffix must give false, not read before its start.
    EXPECT_FALSE(String2::EndsWith("av", ".zav"));
    // The last argument is a length: three characters from index 2 are "cde".
    EXPECT_EQ(String2::Substring("abcdef", 2, 3), "cde");
    EXPECT_EQ(String2::Length("abc"), 3);
}

// sendViaEmail() returns true just when the sound went straight to the mail program. In the other
// rows a wizard takes over and the result is false, as it is for an empty list, where neither
// happens.
TEST(PlaylistSending, EmailGoesToTheMailOrTheWizardByTheUsersChoice)
{
    testing_support::TestEnvironment::clearHives();
    auto wizards = RecordingWizardLauncher::install();
    {
        Fixture empty(0, -1);
        EXPECT_FALSE(empty.list->sendViaEmail());
        EXPECT_TRUE(wizards->started.empty());
        EXPECT_TRUE(wizards->sent.empty());
    }
    struct Case {
        const char* what;
        bool emailModeSelected;
        bool webmail;
        int images;
        bool result;
        // The wizard step the send must start with; it also decides which branch of the checks
        // below applies to the row.
        const char* step; // nullptr: sent by mail
    };
    const Case cases[] = {
        { "first use", false, false, 0, false, "TStepFirstTimeEmail" },
        { "mail client", true, false, 0, true, nullptr },
        { "webmail", true, true, 0, false, "TStepWebmail" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stored settings are cleared before each row and set anew, so the choice made in one
        // row cannot decide the next.
        testing_support::TestEnvironment::clearHives();
        AppProps::setEmailModeSelected(c.emailModeSelected);
        AppProps::setUseWebmail(c.webmail);
        wizards->started.clear();
        wizards->sent.clear();
        Fixture f(2, 1);
        EXPECT_EQ(f.list->sendViaEmail(), c.result);
        if (c.step) {
            ASSERT_EQ(wizards->started.size(), 1u);
            EXPECT_EQ(wizards->started[0].firstStep, c.step);
            EXPECT_EQ(wizards->started[0].variant, wpDontCare);
            // Before the user has chosen a way to send, the wizard starts without a sound. The
            // webmail wizard gets exactly one, the selected s1.
            const std::size_t handed = c.emailModeSelected ? 1u : 0u;
            ASSERT_EQ(wizards->started[0].sounds.size(), handed);
            if (handed) {
                EXPECT_EQ(wizards->started[0].sounds[0], f.sounds[1]);
            }
            EXPECT_TRUE(wizards->sent.empty());
        } else {
            ASSERT_EQ(wizards->sent.size(), 1u);
            EXPECT_EQ(wizards->sent[0].sound, f.sounds[1]);
            EXPECT_TRUE(wizards->sent[0].upFront.isEmpty());
            EXPECT_TRUE(wizards->started.empty());
        }
    }
    WizardLauncher::setInstance(nullptr);
}

// --- exports

namespace {

class PlaylistExportTest : public ::testing::Test {
protected:
    // The dialogs and the error listener are in place before a test body runs, so no export can
    // open a real dialog and each report lands in reports with its level.
    void SetUp() override
    {
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            reports.push_back({ msg, level });
        });
        dir = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("export").string());
    }
    // The listener captured this, so it must be gone before the test object is destroyed.
    void TearDown() override
    {
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }
    // The file is closed when f goes out of scope, so its content is complete by the time the
    // caller uses the result. An existing file of that name is overwritten.
    IFileInfoPtr makeFile(const QString& name, const QByteArray& content)
    {
        QFile f(dir + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return FileInfo::create(dir + "/" + name);
    }
    // A file that cannot be opened gives "<missing>", which a test can tell from an empty file.
    QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<std::pair<QString, int>> reports;
    QString dir;
};

} // namespace

// The answer "copy" has no extension at all, yet the export writes copy.zav.wma. The dialog itself
// proposes the plain source name in the documents folder, and no question is asked because the
// target does not exist yet.
TEST_F(PlaylistExportTest, ExportWritesTheChosenNameWithTheDoubleExtension)
{
    const IFileInfoPtr source = makeFile("talk.wma", "WMA-BYTES");
    dialogs->saveAnswers.push_back(dir + "/copy");
    ASSERT_TRUE(AbstractPlaylist::exportFile(source));
    EXPECT_EQ(contentOf(dir + "/copy.zav.wma"), "WMA-BYTES");
    EXPECT_FALSE(QFile::exists(dir + "/copy.wma"));
    ASSERT_EQ(dialogs->savesAsked.size(), 1u);
    const auto& asked = dialogs->savesAsked[0];
    EXPECT_EQ(asked.title, "Export Dialog");
    EXPECT_EQ(asked.filters, "wma Files (*.wma);;All Files (*)");
    EXPECT_EQ(asked.initialName, SystemInfo::MyDocuments()->FullName() + "/talk.wma");
    EXPECT_EQ(asked.defaultExtension, ".wma");
    EXPECT_TRUE(dialogs->asked.empty());
    EXPECT_TRUE(reports.empty());
}

// The user picks copy.wma, which does not exist, while the name really written, copy.zav.wma,
// does. The question must therefore name the second file, or the old content would be lost without
// warning. No leaves "OLD" in place, and Yes replaces it with "NEW".
TEST_F(PlaylistExportTest, ExportAsksAboutTheFileReallyWrittenAndKeepsItOnNo)
{
    const IFileInfoPtr source = makeFile("talk.wma", "NEW");
    makeFile("copy.zav.wma", "OLD");
    dialogs->saveAnswers.push_back(dir + "/copy.wma");
    dialogs->answers.push_back(DialogButton::No);
    EXPECT_FALSE(AbstractPlaylist::exportFile(source));
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_TRUE(dialogs->asked[0].text.contains(dir + "/copy.zav.wma"))
        << dialogs->asked[0].text.toStdString();
    EXPECT_EQ(contentOf(dir + "/copy.zav.wma"), "OLD");

    dialogs->saveAnswers.push_back(dir + "/copy.wma");
    dialogs->answers.push_back(DialogButton::Yes);
    EXPECT_TRUE(AbstractPlaylist::exportFile(source));
    EXPECT_EQ(contentOf(dir + "/copy.zav.wma"), "NEW");
}

// The number of save dialogs is carried through the whole test: 1 after the cancelled export,
// still 1 after the missing file and the refused .mp3, 2 after song.zav.mp3, and still 2 at the
// end. That shows which refusals come before the dialog and which after it.
TEST_F(PlaylistExportTest, RefusalsAndCancelWriteNothing)
{
    const IFileInfoPtr mp3 = makeFile("song.mp3", "MP3");
    const IFileInfoPtr zavMp3 = makeFile("song.zav.mp3", "MP3");
    const IFileInfoPtr missing = FileInfo::create(dir + "/gone.wma");

    // Cancel in the dialog.
    EXPECT_FALSE(AbstractPlaylist::exportFile(mp3));
    EXPECT_EQ(dialogs->savesAsked.size(), 1u);

    // A missing file is reported before any dialog.
    EXPECT_FALSE(AbstractPlaylist::exportFile(missing));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "Unable to export because file does not exist: \r\n" + missing->FullName());
    EXPECT_EQ(reports[0].second, 2);
    // A null file is an error of the caller and throws, unlike a missing file, which is reported,
    // or a null sound passed to exportSound(), which just returns false.
    EXPECT_THROW(AbstractPlaylist::exportFile(nullptr), EInvalidPointer);

    // Only WMA files convert to WAV: an .mp3 is refused before the dialog.
    reports.clear();
    EXPECT_FALSE(AbstractPlaylist::exportToWav(mp3));
    EXPECT_EQ(dialogs->savesAsked.size(), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "Currently only .wma files can be exported to a .wav file");

    // A double extension passes the name test, then the conversion is refused for its .mp3.
    reports.clear();
    // With a name chosen, the export gets past the dialog, so the refusal has to come from the
    // conversion. The proposed name drops both extensions: song.zav.mp3 becomes song.wav.
    dialogs->saveAnswers.push_back(dir + "/out.wav");
    EXPECT_FALSE(AbstractPlaylist::exportToWav(zavMp3));
    ASSERT_EQ(dialogs->savesAsked.size(), 2u);
    EXPECT_EQ(dialogs->savesAsked[1].initialName, SystemInfo::MyDocuments()->FullName() + "/song.wav");
    EXPECT_EQ(dialogs->savesAsked[1].filters, "wav Files (*.wav);;All Files (*)");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first,
        "Unable to export the file. \r\n\r\nError Message: Can not convert .mp3 files to wav");
    EXPECT_FALSE(QFile::exists(dir + "/out.wav"));

    // A selected sound without file exports nothing.
    EXPECT_FALSE(AbstractPlaylist::exportSound(soundWithoutFile("x")));
    EXPECT_FALSE(AbstractPlaylist::exportSound(nullptr));
    EXPECT_EQ(dialogs->savesAsked.size(), 2u);
}

// The content is not real MP3 data, so the test passes only if the bytes are copied without being
// decoded. The proposal keeps the source's own .mp3 and adds the new ending to it.
TEST_F(PlaylistExportTest, Mp3ExportOfAnMp3IsACopyUnderTheZavName)
{
    const IFileInfoPtr mp3 = makeFile("song.mp3", "MP3-BYTES");
    dialogs->saveAnswers.push_back(dir + "/out.mp3");
    ASSERT_TRUE(AbstractPlaylist::exportToMp3(mp3));
    EXPECT_EQ(dialogs->savesAsked[0].initialName, dir + "/song.mp3.zav.mp3");
    EXPECT_EQ(dialogs->savesAsked[0].filters, "mp3 Files (*.mp3);;All Files (*)");
    EXPECT_EQ(contentOf(dir + "/out.zav.mp3"), "MP3-BYTES");
}

// The MP3 is proposed beside the sound, under the name the export writes, so that accepting the
// proposal puts the MP3 where the recorder window's "MP3 beside the sound" puts it.
TEST_F(PlaylistExportTest, Mp3ExportProposesTheFileBesideTheSound)
{
    // A .wma ending is replaced whatever its case, and a .zav before it is not doubled. Other
    // endings stay in the name, so take.wav becomes take.wav.zav.mp3.
    struct Case {
        const char* source;
        const char* proposed;
    };
    for (const Case& c :
        { Case { "message.zav.wma", "message.zav.mp3" }, Case { "Voice.WMA", "Voice.zav.mp3" },
            Case { "take.wav", "take.wav.zav.mp3" }, Case { "song.mp3", "song.mp3.zav.mp3" } }) {
        SCOPED_TRACE(c.source);
        // Clearing the recorded dialogs makes index 0 the one of this row. No answer is queued, so
        // the dialog counts as cancelled and the placeholder bytes are not converted.
        dialogs->savesAsked.clear();
        const IFileInfoPtr source = makeFile(QString::fromLatin1(c.source), "SOUND-BYTES");
        EXPECT_FALSE(AbstractPlaylist::exportToMp3(source)) << "the dialog is cancelled";
        ASSERT_EQ(dialogs->savesAsked.size(), 1u);
        EXPECT_EQ(dialogs->savesAsked[0].initialName, dir + "/" + c.proposed);
    }
}
