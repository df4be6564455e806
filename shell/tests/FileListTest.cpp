/*
 * Works the Files panel the way a user does, with clicks and keys, and compares its rows with the
 * playlist, the folder and the window's caption. The fixture gives the three sounds fixed times
 * and supplies helpers that find and click rows and headers. The same list is followed through
 * sorting, recording, deleting, renaming, a change of folder and files changed from outside. Some
 * updates arrive through the event loop, so those tests wait for the rows before they compare
 * them.
 */
#include "shell/tests/MainWindowFixture.h"

#include "shell/FileItem.h"
#include "shell/TfrDirectoryList.h"
#include "shell/TfrSoundRecMain.h"
#include "sounds/IDirectoryPlayList.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// The Files panel of the main window over a folder of three sounds, the real sound manager and
// the fake recorder component.

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// setFileTime needs an open file, and ReadWrite opens it without cutting its content, as WriteOnly
// would.
void setModified(const QString& path, const QDateTime& time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

class FileListTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base comes first because the lines after it need its voice folder. The British
        // locale fixes the form of the dates the tests expect, such as 05/03/16.
        MainWindowTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // c is the oldest, b the newest.
        setModified(voice + "/c.wav", QDateTime(QDate(2016, 3, 5), QTime(9, 30)));
        setModified(voice + "/a.wav", QDateTime(QDate(2016, 3, 5), QTime(14, 7)));
        setModified(voice + "/b.wav", QDateTime(QDate(2017, 1, 2), QTime(8, 0)));
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        // The default locale belongs to the whole process, so it is put back for the tests that
        // follow.
        QLocale::setDefault(QLocale::c());
    }
    // Call this before list(), rows(), row() or the click helpers, which use filesFrame() without
    // a check. The fixed size keeps the saved pictures comparable and gives the path label a
    // limited width.
    TfrDirectoryList& openFiles()
    {
        open();
        window->resize(732, 366);
        QTest::mouseClick(window->filesHeader(), Qt::LeftButton);
        EXPECT_TRUE(window->filesFrame() && window->filesFrame()->isVisible());
        return *window->filesFrame();
    }
    QTreeWidget& list() { return *window->filesFrame()->list(); }
    QStringList rows()
    {
        QStringList names;
        for (int i = 0; i < list().topLevelItemCount(); ++i)
            names << list().topLevelItem(i)->text(0);
        return names;
    }
    QStringList selectedRows()
    {
        QStringList names;
        for (int i = 0; i < list().topLevelItemCount(); ++i) {
            if (list().topLevelItem(i)->isSelected())
                names << list().topLevelItem(i)->text(0);
        }
        return names;
    }
    // Returns null when no row has exactly this name in the first column.
    QTreeWidgetItem* row(const QString& name)
    {
        const auto found = list().findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Clicks the middle of the row in the viewport, so selection goes through the same mouse
    // handling as a user's click, including a lock on the rows.
    void clickRow(const QString& name, Qt::KeyboardModifiers modifiers = {})
    {
        QTreeWidgetItem* item = row(name);
        ASSERT_TRUE(item) << name.toStdString();
        QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, list().visualItemRect(item).center());
    }
    void clickHeader(int column)
    {
        QHeaderView* header = list().header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                header->height() / 2));
    }
    // The cast to a reference throws std::bad_cast if the window's playlist is not one over a
    // folder.
    IDirectoryPlayList& playlist() { return dynamic_cast<IDirectoryPlayList&>(*window->getPlayList()); }
};

} // namespace

TEST_F(FileListTest, OpensNewestFirstAndTheHeadersSortAndShowTheirDirection)
{
    TfrDirectoryList& files = openFiles();
    EXPECT_EQ(rows(), QStringList({ "b.wav", "a.wav", "c.wav" }));
    // Image 1 marks the order a column takes first, 0 the reverse and -1 a column that is not
    // sorted by. The first order is a to z for names but newest first for times, so 1 does not
    // mean ascending.
    EXPECT_EQ(files.headerImage(1), 1);
    EXPECT_EQ(files.headerImage(0), -1);
    EXPECT_EQ(row("a.wav")->text(1), QStringLiteral("05/03/16 14:07"));
    EXPECT_EQ(selectedRows(), QStringList({ "a.wav" })) << "the playlist's selected sound";
    EXPECT_EQ(files.pathLabel()->toolTip(), voice);
    saveGrab(*window, QStringLiteral("FilesPanel_opened_732"));

    struct Click {
        int column;
        QStringList order;
        int image;
    };
    // The list opens sorted by time, so the first click on the name column starts with its own
    // first order and the second reverses it. Going back to the time column starts with newest
    // first again.
    const Click clicks[] = {
        { 0, { "a.wav", "b.wav", "c.wav" }, 1 },
        { 0, { "c.wav", "b.wav", "a.wav" }, 0 },
        { 1, { "b.wav", "a.wav", "c.wav" }, 1 },
        { 1, { "c.wav", "a.wav", "b.wav" }, 0 },
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.column);
        clickHeader(c.column);
        EXPECT_EQ(rows(), c.order);
        EXPECT_EQ(files.headerImage(c.column), c.image);
        // There are two columns, so 1 - column is the other one, which must have lost its mark.
        EXPECT_EQ(files.headerImage(1 - c.column), -1);
        EXPECT_EQ(selectedRows(), QStringList({ "a.wav" })) << "sorting keeps the selection";
    }

    // A row chosen by the user is the playlist's selection.
    clickRow("c.wav");
    EXPECT_EQ(window->getSound()->getClassification()->Name(), QStringLiteral("c.wav"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zav Voice Recorder - c.wav"));
}

TEST_F(FileListTest, TheNameColumnSortsIgnoringCase)
{
    // An upper-case name among lower-case ones: a sort by character codes would put it first.
    ASSERT_TRUE(QFile::copy(voice + "/a.wav", voice + "/B2.wav"));
    openFiles();
    clickHeader(0);
    // Without regard to case, "b.wav" and "B2.wav" first differ at their second character, where
    // the point sorts before the 2.
    EXPECT_EQ(rows(), QStringList({ "a.wav", "b.wav", "B2.wav", "c.wav" }));
    clickHeader(0);
    EXPECT_EQ(rows(), QStringList({ "c.wav", "B2.wav", "b.wav", "a.wav" }));
    saveGrab(*window, QStringLiteral("FilesPanel_sorted_by_name_descending"));
}

TEST_F(FileListTest, TheTimeReadsWithTheLocalesSeparatorsAndAVanishedFileReadsQuestionMarks)
{
    const QDateTime time(QDate(2016, 3, 5), QTime(14, 7));
    struct Case {
        QLocale locale;
        const char* text;
    };
    // Day, month and two-digit year keep their order in each locale; only the separators change,
    // and Finnish puts a point in the time as well.
    const Case cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedKingdom), "05/03/16 14:07" },
        { QLocale(QLocale::German, QLocale::Germany), "05.03.16 14:07" },
        { QLocale(QLocale::Finnish, QLocale::Finland), "05.03.16 14.07" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatModifiedTime(time, c.locale), QString::fromLatin1(c.text));
    }

    open();
    const ISoundTrackPtr sound = window->getSound();
    FileItem item(sound);
    // The file goes away before the item has read its time. The failed read must not be kept, or
    // the name's return below would still show question marks. Renaming leaves the modification
    // time alone, so 14:07 is expected again.
    ASSERT_TRUE(QFile::rename(voice + "/a.wav", voice + "/gone.wav"));
    EXPECT_EQ(item.renderModified(), QStringLiteral("??"));
    EXPECT_FALSE(item.FileLoaded()) << "nothing cached for a file that is not there";
    ASSERT_TRUE(QFile::rename(voice + "/gone.wav", voice + "/a.wav"));
    EXPECT_EQ(item.renderModified(), QStringLiteral("05/03/16 14:07"));
    ASSERT_TRUE(QFile::remove(voice + "/a.wav"));
    // By now the time has been read once, so the item answers from its cache even though the file
    // is gone.
    EXPECT_EQ(item.renderModified(), QStringLiteral("05/03/16 14:07")) << "read once, then cached";
}

TEST_F(FileListTest, DuringATakeTheNewSoundIsMissingAndNothingCanBeSelectedAfterwardsItIsListedAndSelected)
{
    openFiles();
    fake()->setPositionMs(1000); // a take of a second
    recordThroughWindow(true);
    // Taken while recording, so it already lacks the new sound; the header click below must leave
    // exactly this order.
    const QStringList before = rows();
    EXPECT_TRUE(selectedRows().isEmpty());
    clickRow("c.wav");
    EXPECT_TRUE(selectedRows().isEmpty()) << "the rows are locked while recording";
    list().setFocus();
    // Select all and the arrow key reach the list by other ways than a click, and the lock has to
    // hold for them too.
    QTest::keyClick(&list(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_TRUE(selectedRows().isEmpty()) << "also for the keyboard";
    clickHeader(0);
    EXPECT_EQ(rows(), before) << "the headers do not sort while recording";
    ASSERT_EQ(manager().State(), SoundMgrRecording::instance());
    const QString take = manager().Sound()->getClassification()->Name();
    // The manager already has a name for the running take, but the list must not offer it yet.
    EXPECT_FALSE(rows().contains(take));
    saveGrab(*window, QStringLiteral("FilesPanel_recording"));

    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    // The manager can be idle before the list has taken in the new file, so the test waits for the
    // fourth row.
    ASSERT_TRUE(processEventsUntil([&] { return rows().size() == 4; }))
        << rows().join(' ').toStdString() << " / " << window->getPlayList()->Count() << " "
        << QDir(voice).entryList(QDir::Files).join(' ').toStdString();
    // The name is asked for again after Stop and not carried over from the take.
    const QString stored = window->getSound()->getClassification()->Name();
    EXPECT_TRUE(rows().contains(stored));
    EXPECT_EQ(selectedRows(), QStringList({ stored }));
    // The other files have times from 2016 and 2017, so a file written just now leads a list
    // sorted newest first.
    EXPECT_EQ(rows().first(), stored) << "the newest file comes first";
}

TEST_F(FileListTest, AListClosedDuringATakeShowsTheNewSoundWhenOpenedAgain)
{
    openFiles();
    // A second click on the header closes the panel, so the take ends while no list is showing.
    QTest::mouseClick(window->filesHeader(), Qt::LeftButton);
    ASSERT_FALSE(window->filesFrame()->isVisible());
    fake()->setPositionMs(1000);
    recordThroughWindow(true);
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    const QString stored = window->getSound()->getClassification()->Name();

    QTest::mouseClick(window->filesHeader(), Qt::LeftButton);
    ASSERT_TRUE(window->filesFrame()->isVisible());
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(selectedRows(), QStringList({ stored }));
}

TEST_F(FileListTest, ARowWhoseSoundLeftThePlaylistBeepsAndTheListIsRebuilt)
{
    openFiles();
    ASSERT_TRUE(QFile::remove(voice + "/b.wav"));
    playlist().refresh(); // the playlist has read the folder again, the list has not
    // The dialogs only count upwards; starting from 0 ties the single beep to this click.
    dialogs->beeps = 0;
    clickRow("b.wav");
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(rows(), QStringList({ "a.wav", "c.wav" }));
}

// Another program removed the file; the playlist has not looked at the folder since. Its row
// selects no vanished sound: a beep, and the list is read from the folder again.
TEST_F(FileListTest, ARowWhoseFileWasRemovedOutsideBeepsAndTheListIsReadFromTheFolder)
{
    openFiles();
    ASSERT_EQ(rows().size(), 3);
    ASSERT_TRUE(QFile::remove(voice + "/b.wav"));
    // One file goes and another comes, so the number of rows stays at 3. Only the names can show
    // that the folder was really read again.
    writeWav("d.wav", 1.0);
    dialogs->beeps = 0;
    clickRow("b.wav");
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(rows().size(), 3);
    EXPECT_FALSE(row("b.wav"));
    EXPECT_TRUE(row("d.wav")) << "the folder was read again";
    // The click on the vanished file must leave the window with a sound that exists, not with none
    // and not with b.wav.
    ASSERT_TRUE(window->getSound() && window->getSound()->getClassification());
    EXPECT_TRUE(window->getSound()->getClassification()->Exists());
    EXPECT_NE(window->getSound()->getClassification()->Name(), QStringLiteral("b.wav"));
    saveGrab(*window, QStringLiteral("FileList_after_file_removed_outside"));
}

TEST_F(FileListTest, DeleteWithTwoRowsSelectedTrashesBothInOneStep)
{
    openFiles();
    // A plain click replaces the a.wav selected on opening; the click with Ctrl then adds c.wav to
    // b.wav.
    clickRow("b.wav");
    clickRow("c.wav", Qt::ControlModifier);
    ASSERT_EQ(selectedRows(), QStringList({ "b.wav", "c.wav" }));
    dialogs->asked.clear();
    window->executeAction(ACTION_DELETE, false);
    // Deleted files go to the desktop's trash under the data folder, where they can be looked up
    // by their own names.
    const QString trash
        = QString::fromStdString(testing_support::TestEnvironment::dataHome().string()) + "/Trash/files";
    EXPECT_TRUE(QFile::exists(trash + "/b.wav"));
    EXPECT_TRUE(QFile::exists(trash + "/c.wav"));
    EXPECT_TRUE(QFile::exists(voice + "/a.wav"));
    // Checked because deleting several rows takes another way than deleting one: both files go
    // without a question for each.
    EXPECT_TRUE(dialogs->asked.empty()) << "one step, no question per file";
    EXPECT_EQ(window->getPlayList()->Count(), 1);
    EXPECT_EQ(rows(), QStringList({ "a.wav" }));

    // One row selected: the playlist deletes its selected sound the usual way.
    clickRow("a.wav");
    window->executeAction(ACTION_DELETE, false);
    EXPECT_FALSE(QFile::exists(voice + "/a.wav"));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(FileListTest, AfterATitleChangeTheFocusedRowShowsTheRenamedFile)
{
    openFiles();
    clickRow("b.wav");
    TfrSoundRecMain& transport = *window->transportFrame();
    QTest::mouseClick(transport.lblTitle, Qt::LeftButton);
    transport.edTitle->setText(QStringLiteral("Greetings"));
    QTest::keyClick(transport.edTitle, Qt::Key_Return);
    const QString renamed = window->getSound()->getClassification()->Name();
    ASSERT_NE(renamed, QStringLiteral("b.wav")) << "the folder store names the file after its title";
    // The row is reached as the current item because its old name no longer finds it. The list
    // follows the rename through the event loop, hence the wait.
    ASSERT_TRUE(processEventsUntil([&] { return list().currentItem()->text(0) == renamed; }));
    // 02/01/17 08:00 is the time set for b.wav in SetUp; storing the title writes the file, so the
    // row must show a later one.
    EXPECT_NE(list().currentItem()->text(1), QStringLiteral("02/01/17 08:00")) << "the time is read again";
    EXPECT_TRUE(QFile::exists(voice + "/" + renamed));
}

TEST_F(FileListTest, ChangeAsksForAFolderAndListsItsSounds)
{
    const QString other = dir + "/other";
    QDir().mkpath(other);
    writeWav("z.wav", 1.0, other);
    TfrDirectoryList& files = openFiles();

    // No answer has been queued, so the folder dialog counts as cancelled and the list must stay
    // as it is. The folder asked for is recorded all the same.
    QTest::mouseClick(files.changeButton(), Qt::LeftButton); // cancelled
    ASSERT_EQ(dialogs->directoriesAsked.size(), 1u);
    EXPECT_EQ(dialogs->directoriesAsked[0].second, voice) << "starts in the playlist's folder";
    EXPECT_EQ(rows().size(), 3);

    dialogs->directoryAnswers.push_back(other);
    QTest::mouseClick(files.changeButton(), Qt::LeftButton);
    EXPECT_EQ(playlist().Directory()->FullName(), other);
    EXPECT_EQ(files.pathLabel()->toolTip(), other);
    EXPECT_EQ(rows(), QStringList({ "z.wav" }));

    // A path too long for the label keeps its start and its end.
    const QString deep = dir + "/" + QString(120, QLatin1Char('x')) + "/last";
    // The folder name of 120 letters cannot fit the label, so the middle gives way to an ellipsis
    // (U+2026). The tooltip keeps the whole path.
    QDir().mkpath(deep);
    dialogs->directoryAnswers.push_back(deep);
    QTest::mouseClick(files.changeButton(), Qt::LeftButton);
    const QString shown = files.pathLabel()->text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(dir.left(10))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/last"))) << shown.toStdString();
    EXPECT_EQ(files.pathLabel()->toolTip(), deep);
    saveGrab(*window, QStringLiteral("FilesPanel_long_path"));

    EXPECT_THROW(files.setPlayLIst(nullptr), Exception);
    // EXPECT_THROW only checks the type, so the call is made again to read the message.
    try {
        files.setPlayLIst(nullptr);
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Must be a dirplaylist (690319)"));
    }
}

// A take that ends by itself (its disk fills while it records) is stored and told, and once its
// message is answered the window shows it as after Stop, as it is in the voice folder: selected in
// the list and named in the caption, with its title and its length.
TEST_F(FileListTest, ATakeThatEndsByItselfIsShownAsATakeEndedByStop)
{
    // The value does not fit a signed 32-bit number as written, hence the cast; it comes out
    // negative, which is how an HRESULT marks a failure.
    const HRESULT diskFull = static_cast<HRESULT>(0x80070070u);
    struct Case {
        const char* what;
        TRecorderMode mode;
        QString title; // typed while the take runs
    };
    const Case cases[] = {
        { "WMA, untitled", rmWma, QString() },
        { "WAV converted, untitled", rmWav, QString() },
        { "WAV converted, titled", rmWav, QStringLiteral("Greetings") },
    };
    openFiles();
    TfrSoundRecMain& f = *window->transportFrame();
    for (const Case& c : cases) {
        // Each case runs twice, first ended by Stop and then by the error, and both runs must meet
        // the same expectations at the end of the loop.
        for (const bool byStop : { true, false }) {
            SCOPED_TRACE(std::string(c.what) + (byStop ? ", Stop" : ", a full disk"));
            manager().getRecordingOptions()->setRecMode(c.mode);
            // Emptied for each run, so that reports[0] below is the message of this take.
            reports.clear();
            // The length and the position agree on four seconds, which the label must show
            // afterwards as 00:04.
            fake()->setTakeSeconds(4.0);
            fake()->setPositionMs(4000);
            // Assertions inside the helper would only leave the helper; this makes them end the
            // test as well.
            ASSERT_NO_FATAL_FAILURE(recordThroughWindow(true));
            if (!c.title.isEmpty())
                f.edTitle->setText(c.title);
            if (byStop)
                window->executeAction(ACTION_STOP, false);
            else
                fake()->raiseAudioError(diskFull);
            ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
            // The order matters: the recorder first delivers the events it still holds, and then
            // the calls these have posted to the window are run. Only after both can the message,
            // the list and the caption be compared.
            fake()->waitForEvents(std::chrono::seconds(5));
            ASSERT_TRUE(testing_support::processPostedEvents());
            if (!byStop) {
                ASSERT_EQ(reports.size(), 1u) << "the message, answered";
                EXPECT_TRUE(reports[0].text.contains(QLatin1String("is full")))
                    << reports[0].text.toStdString();
            }
            const IFileInfoPtr stored = window->getSound()->getClassification();
            ASSERT_TRUE(stored && stored->Exists());
            EXPECT_EQ(QFileInfo(stored->FullName()).absolutePath(), QFileInfo(voice).absoluteFilePath());
            // The message has to name the file under which the take was really stored, so this
            // waits until that file is known.
            if (!byStop) {
                EXPECT_TRUE(reports[0].text.contains(stored->FullName())) << reports[0].text.toStdString();
            }
            saveGrab(*window,
                QStringLiteral("MainWindow_take_ended_by_%1_%2")
                    .arg(byStop ? "stop" : "full_disk",
                        QString::fromLatin1(c.what).replace(", ", "_").replace(' ', '_')));
            EXPECT_EQ(selectedRows(), QStringList({ stored->Name() }));
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Zav Voice Recorder - ") + stored->Name());
            // A take without a title shows a placeholder in the label; a title typed during the
            // take must survive either ending.
            EXPECT_EQ(f.lblTitle->text().toStdString(),
                (c.title.isEmpty() ? QStringLiteral("(untitled)") : c.title).toStdString());
            EXPECT_TRUE(f.edTitle->isHidden());
            EXPECT_EQ(f.lblPosition->text().toStdString(), "00:00 / 00:04");
            // Clears the calls of this take so that the next run starts with an empty record.
            fake()->clearCalls();
        }
    }
}

// A copy that a wizard the window started writes into the voice folder (Edit, then Export) shows
// in the file list once the wizard is closed and the window active again, without reopening it.
TEST_F(FileListTest, ACopyAWizardExportedIntoTheFolderShowsOnceTheWindowIsBack)
{
    openFiles();
    // The list is refreshed when the window becomes active, so the test first makes sure that it
    // is active and can lose that state later.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    ASSERT_FALSE(rows().contains(QStringLiteral("exported copy.wav")));
    for (const int action : { ACTION_EDIT_SOUND, ACTION_EXPORT }) {
        SCOPED_TRACE(action);
        const std::size_t started = wizards->starts.size();
        window->executeAction(action, false);
        // Each action must start exactly one wizard; the count goes on from the previous turn.
        ASSERT_EQ(wizards->starts.size(), started + 1);
        // The wizard's window takes the keys and writes its copy; then it closes.
        QApplication::setActiveWindow(nullptr);
        // The action's number is part of the name, so the copy from the first turn cannot satisfy
        // the wait in the second.
        const QString copy = QStringLiteral("exported copy %1.wav").arg(action);
        writeWav(copy, 0.5);
        // The file was written while the window was inactive. Coming back is the only thing that
        // can bring it into the list, as the panel is not reopened.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(processEventsUntil([&] { return rows().contains(copy); }))
            << rows().join(", ").toStdString();
    }
}
