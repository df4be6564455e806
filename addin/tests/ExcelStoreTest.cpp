// The spreadsheet's playlist and store on real workbooks, over the fake recorder component and
// the running module: takes kept in cell notes and played back, refusals, stepping between audio
// notes, deleting, and the sheet events that move an open control window along.
#include "addin/ExcelStore.h"
#include "addin/Base64Helper.h"
#include "addin/ControlWindow.h"
#include "addin/ExcelCommentWrapper.h"
#include "addin/ProtectedDocument.h"
#include "addin/SheetWrapper.h"
#include "addin/tests/AddInModuleFixture.h"
#include "common/AppProps.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "platform/office/docx/tests/ProtectedPackages.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"
#include "shell/TfoMainSquare.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/TfrTopMenu.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SimplePlayList.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <mutex>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using platform::office::CellNote;
using platform::office::Workbook;
using testing_support::processEventsUntil;

namespace {

class LogLines : public LogAppender {
public:
    void append(const QString& line) override
    {
        const std::lock_guard lock(fMutex);
        fLines << line;
    }
    QString all() const
    {
        const std::lock_guard lock(fMutex);
        return fLines.join(u'\n');
    }

private:
    mutable std::mutex fMutex;
    QStringList fLines;
};

class ExcelStoreTest : public AddInModuleTest {
protected:
    void SetUp() override
    {
        AddInModuleTest::SetUp();
        connect("16.0", ohtExcel);
        open(office_testing::copyOfBudget("sheet"));
        factory = module->TrackFactory();
        ASSERT_TRUE(factory);
    }

    void open(const QString& path)
    {
        book = std::make_shared<Workbook>(path);
        application->setWorkbook(book);
    }

    void select(int row, int column) { ASSERT_EQ(application->selectCell(row, column), S_OK); }

    std::optional<CellNote> noteAt(int row, int column)
    {
        return book->note(book->activeSheet(), row, column);
    }

    IFileInfoPtr soundFile(const QString& name, int size)
    {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + 3);
        return makeFile(name, bytes);
    }

    // An audio note on a cell, as a finished take leaves it.
    void audioNoteAt(SheetWrapper& playlist, int row, int column, int size)
    {
        select(row, column);
        ASSERT_TRUE(playlist.addMurmexComment(
            ExcelCommentWrapper(soundFile(QStringLiteral("note%1.wma").arg(size), size))));
    }

    // A take of the playlist: started, then what happens meanwhile, then stopped and ended.
    ISoundTrackPtr record(SheetWrapper& playlist, const std::function<void()>& meanwhile = {})
    {
        SoundMgr& manager = SoundMgr::getInstance();
        manager.getRecordingOptions()->setInstantRecording(true);
        fake()->setTakeSeconds(1.0);
        playlist.doRecord(false);
        if (playlist.Count() == 0)
            return nullptr;
        const ISoundTrackPtr sound = playlist.getSelectedItem();
        EXPECT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }));
        if (meanwhile)
            meanwhile();
        manager.stop();
        EXPECT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }));
        fake()->waitForEvents(std::chrono::seconds(5));
        QCoreApplication::processEvents();
        return sound;
    }

    static QByteArray bytesOf(const IFileInfoPtr& file)
    {
        QFile in(file ? file->FullName() : QString());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    QStringList reportTexts() const
    {
        QStringList texts;
        for (const Report& report : reports)
            texts << report.text;
        return texts;
    }

    std::shared_ptr<Workbook> book;
    SoundTrackFactory* factory = nullptr;
};

} // namespace

// A take into B2 becomes B2's note; after saving and opening the workbook again, selecting B2
// gives a sound whose file holds the very bytes recorded, made by the module's factory.
TEST_F(ExcelStoreTest, ATakeIsKeptInItsCellAndComesBackAfterReopening)
{
    select(2, 2);
    SheetWrapper playlist;
    EXPECT_EQ(playlist.getClassName(), QStringLiteral("SheetWrapper"));
    const ISoundTrackPtr take = record(playlist);
    ASSERT_TRUE(take);
    EXPECT_TRUE(reports.empty()) << reportTexts().join(u'|').toStdString();
    const QByteArray recorded = bytesOf(take->getClassification());
    ASSERT_GT(recorded.size(), 1000);
    ASSERT_TRUE(noteAt(2, 2));
    EXPECT_TRUE(noteAt(2, 2)->text.startsWith(QStringLiteral("Tellora\n\n\n - Do not edit - \n\nExtension=")
        + take->getClassification()->Extension() + u'\n'));
    EXPECT_FALSE(book->saved());
    EXPECT_EQ(noteAt(3, 1)->text, QStringLiteral("Checked against the receipts"));

    book->save();
    const QString path = book->fullName();
    open(path);
    select(1, 1);
    select(2, 2);
    SheetWrapper again;
    again.selectionChange();
    ASSERT_EQ(again.Count(), 1);
    const ISoundTrackPtr sound = again.getSelectedItem();
    EXPECT_EQ(bytesOf(sound->getClassification()), recorded);
    EXPECT_EQ(sound->getStore(), factory->getStore()) << "the module's factory made it";
    EXPECT_EQ(sound->getClassification()->Directory()->FullName(),
        SystemInfo::getWorkingDir(excelWorkingSubFolder())->FullName());
    EXPECT_EQ(again.getTitleRenderer()->asText(sound, &again), QStringLiteral("Tellora comment"));

    // The title the window gave it goes nowhere: the working file keeps its name and bytes.
    sound->getStore()->saveHeader(sound, false);
    EXPECT_EQ(bytesOf(sound->getClassification()), recorded);

    select(1, 1);
    again.selectionChange();
    EXPECT_EQ(again.Count(), 0);
}

TEST_F(ExcelStoreTest, RecordingOnACellWithANoteWarnsAndRecordsNothing)
{
    select(3, 1);
    SheetWrapper playlist;
    EXPECT_FALSE(record(playlist));
    EXPECT_EQ(reportTexts(),
        QStringList { QStringLiteral("No active cell found or this cell already has a comment. Can not add "
                                     "another comment. Record the comment into a different cell or delete "
                                     "the existing comment in self cell.") });
    EXPECT_EQ(reports.front().level, 1);
    EXPECT_TRUE(fake()->callsOf("prepareToRecord").empty());
    EXPECT_EQ(noteAt(3, 1)->text, QStringLiteral("Checked against the receipts"));
    EXPECT_TRUE(book->saved());
}

// The user moves onto A3, which has a note, while the take runs: the note still goes into B2,
// where the take started, and A3 keeps its own.
TEST_F(ExcelStoreTest, ATakeLandsInTheCellItStartedIn)
{
    select(2, 2);
    SheetWrapper playlist;
    const ISoundTrackPtr take = record(playlist, [&] { select(3, 1); });
    ASSERT_TRUE(take);
    EXPECT_TRUE(reports.empty()) << reportTexts().join(u'|').toStdString();
    ASSERT_TRUE(noteAt(2, 2));
    const auto kept = ExcelCommentWrapper::extractFrom(noteAt(2, 2)->text);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->encoded().toLatin1(), Base64Helper::encodeBytes(bytesOf(take->getClassification())));
    EXPECT_EQ(noteAt(3, 1)->text, QStringLiteral("Checked against the receipts"));
}

// The cell the take started in got a note meanwhile: the user is told, and the recording waits in
// the voice-message folder.
TEST_F(ExcelStoreTest, ATakeItsCellCannotTakeIsKeptInTheVoiceFolder)
{
    select(2, 2);
    SheetWrapper playlist;
    QByteArray recorded;
    const ISoundTrackPtr take = record(
        playlist, [&] { book->addNote(0, 2, 2, QStringLiteral("Typed meanwhile"), QStringLiteral("Anna")); });
    ASSERT_TRUE(take);
    EXPECT_EQ(noteAt(2, 2)->text, QStringLiteral("Typed meanwhile"));
    const QString kept = take->getClassification()->FullName();
    EXPECT_TRUE(kept.startsWith(AppProps::getMurmexNotesDirectory()->FullName() + u'/'))
        << kept.toStdString();
    EXPECT_GT(QFile(kept).size(), 1000);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports.front().text.contains(QStringLiteral("No active cell found or this cell already")))
        << reports.front().text.toStdString();
    EXPECT_TRUE(reports.front().text.contains(kept)) << reports.front().text.toStdString();
}

// A take into a sheet its author protected with its notes: the user is told that the sheet is
// protected and where the take is kept, and the workbook takes nothing.
TEST_F(ExcelStoreTest, ATakeIntoASheetWhoseNotesAreLockedIsKeptAndTheUserTold)
{
    const QString path = office_testing::copyOfBudget("locked-sheet");
    office_testing::insertIntoEntry(path, "xl/worksheets/sheet1.xml", "</sheetData>",
        "<sheetProtection sheet=\"true\" objects=\"true\"/>");
    const QByteArray before = office_testing::bytesOf(path);
    open(path);
    select(2, 2);
    SheetWrapper playlist;
    const ISoundTrackPtr take = record(playlist);
    ASSERT_TRUE(take);
    EXPECT_FALSE(noteAt(2, 2));
    EXPECT_TRUE(book->saved());
    const QString kept = take->getClassification()->FullName();
    EXPECT_TRUE(kept.startsWith(AppProps::getMurmexNotesDirectory()->FullName() + u'/'))
        << kept.toStdString();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports.front().text.contains(ProtectedDocument::sheetRefusedTakeText()))
        << reports.front().text.toStdString();
    EXPECT_TRUE(reports.front().text.contains(kept)) << reports.front().text.toStdString();
    book->save();
    EXPECT_EQ(office_testing::bytesOf(path), before);
}

// Next and previous select the nearest cell with an audio note past the active one, in row order,
// passing over plain notes; past the last (first) nothing moves. Both always answer false.
TEST_F(ExcelStoreTest, NextAndPreviousSelectTheNearestAudioNote)
{
    SheetWrapper playlist;
    audioNoteAt(playlist, 2, 2, 30);
    audioNoteAt(playlist, 3, 4, 40);
    select(1, 3);
    const auto at = [&] { return std::pair(book->activeRow(), book->activeColumn()); };
    const struct {
        bool forward;
        std::pair<int, int> then;
    } steps[] = {
        { true, { 2, 2 } },
        { true, { 3, 4 } }, // over A3's plain note
        { true, { 3, 4 } },
        { false, { 2, 2 } },
        { false, { 2, 2 } },
    };
    for (const auto& step : steps) {
        EXPECT_FALSE(step.forward ? playlist.next() : playlist.previous());
        EXPECT_EQ(at(), step.then);
    }
    EXPECT_TRUE(reports.empty()) << reportTexts().join(u'|').toStdString();
}

TEST_F(ExcelStoreTest, DeletingRemovesTheNoteAndMarksTheWorkbookUnsaved)
{
    SheetWrapper playlist;
    audioNoteAt(playlist, 2, 2, 30);
    book->save();
    ASSERT_TRUE(book->saved());
    playlist.selectionChange();
    ASSERT_EQ(playlist.Count(), 1);

    playlist.deleteSelected();
    EXPECT_FALSE(noteAt(2, 2));
    EXPECT_FALSE(book->saved());
    EXPECT_EQ(playlist.Count(), 0);
    EXPECT_EQ(noteAt(3, 1)->text, QStringLiteral("Checked against the receipts"));
}

// The window's "Delete > Audio" tile deletes the active cell's note, as the spreadsheet's delete
// does: the saved workbook no longer has it, and nothing went to the trash in its place.
TEST_F(ExcelStoreTest, TheWindowsAudioTileDeletesTheNote)
{
    {
        SheetWrapper notes;
        audioNoteAt(notes, 2, 2, 30);
    }
    book->save();
    module->barMurmexWordControls0Click();
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    ASSERT_TRUE(window);
    const IPlaylistPtr sheet = window->getPlayList();
    ASSERT_EQ(sheet->Count(), 1);
    const ISoundTrackPtr sound = sheet->getItem(0);
    const QString copy = sound->getClassification()->Name();
    QToolButton* audio = window->topMenu()->trackedButton(ACTION_DELETE_SOUND_FILE);
    ASSERT_TRUE(audio);
    ASSERT_TRUE(processEventsUntil([&] { return audio->isVisible() && audio->isEnabled(); }));

    QTest::mouseClick(audio, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return sheet->Count() == 0 || !sound->getClassification(); }));
    EXPECT_FALSE(noteAt(2, 2));
    book->save();
    open(book->fullName());
    EXPECT_FALSE(noteAt(2, 2));
    EXPECT_EQ(noteAt(3, 1)->text, QStringLiteral("Checked against the receipts"));
    EXPECT_FALSE(QFileInfo::exists(
        QString::fromStdString((testing_support::TestEnvironment::dataHome() / "Trash/files").string()) + u'/'
        + copy));
    EXPECT_TRUE(reports.empty()) << reportTexts().join(u'|').toStdString();
    ControlWindow::closeInstance();
}

// A workbook keeps no photos: the window opened from the bar offers none of the photo tiles, and
// a click on them neither shows a photo frame nor changes the workbook.
TEST_F(ExcelStoreTest, TheWindowOffersNoPhotosTheWorkbookCannotKeep)
{
    book->save();
    const QByteArray before = bytesOf(FileInfo::create(book->fullName()));
    module->barMurmexWordControls0Click();
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    ASSERT_TRUE(window);
    for (const int action : { ACTION_ADD_PHOTOS, ACTION_SCREENSHOT, ACTION_ECARD }) {
        SCOPED_TRACE(action);
        QToolButton* tile = window->topMenu()->trackedButton(action);
        ASSERT_TRUE(tile);
        EXPECT_TRUE(tile->isVisible());
        EXPECT_FALSE(tile->isEnabled());
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->fotoFrame());
    testing_support::saveGrab(*window, "ExcelControlWindow-noPhotos");
    book->save();
    EXPECT_EQ(bytesOf(FileInfo::create(book->fullName())), before);
    ControlWindow::closeInstance();
}

// A dropped sound becomes the active cell's note; a dropped text file changes nothing.
TEST_F(ExcelStoreTest, ADroppedSoundBecomesTheCellsNote)
{
    select(2, 3);
    SheetWrapper playlist;
    EXPECT_EQ(playlist.importFile(makeFile(QStringLiteral("notes.txt"), "plain")), ddFileNotSupported);
    EXPECT_FALSE(noteAt(2, 3));
    const IFileInfoPtr dropped = soundFile(QStringLiteral("spoken.wma"), 500);
    EXPECT_EQ(playlist.importFile(dropped), ddSuccess);
    ASSERT_TRUE(noteAt(2, 3));
    const auto note = ExcelCommentWrapper::extractFrom(noteAt(2, 3)->text);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->encoded().toLatin1(), Base64Helper::encodeBytes(bytesOf(dropped)));
    EXPECT_EQ(playlist.importFile(dropped), ddInvalidState) << "the cell has its note now";
}

// On a chart sheet there is no cell: nothing is recorded, found, dropped or deleted.
TEST_F(ExcelStoreTest, AChartSheetHasNoUsableCell)
{
    open(office_testing::smallWorkbook());
    ASSERT_EQ(application->activateSheet(2), S_OK);
    ASSERT_TRUE(book->isChartSheet(book->activeSheet()));
    SheetWrapper playlist;
    EXPECT_FALSE(playlist.getActiveMurmexComment());
    EXPECT_FALSE(record(playlist));
    EXPECT_EQ(playlist.importFile(soundFile(QStringLiteral("dropped.wma"), 100)), ddInvalidState);
    EXPECT_FALSE(playlist.next());
    EXPECT_FALSE(playlist.previous());
    playlist.deleteSelected();
    playlist.selectionChange();
    EXPECT_EQ(playlist.Count(), 0);
    EXPECT_EQ(reports.size(), 2u) << "recording and dropping were refused";
    EXPECT_TRUE(fake()->callsOf("prepareToRecord").empty());
    EXPECT_TRUE(book->saved());
}

// A note that looks like an audio note but whose count is no number gives no sound; the failure
// is logged as no cell found.
TEST_F(ExcelStoreTest, ACountThatIsNoNumberIsLoggedAndGivesNoSound)
{
    const auto lines = std::make_shared<LogLines>();
    TLogger::getRootLogger()->setLevel(LogLevel::Debug);
    TLogger::getRootLogger()->addAppender(lines);
    book->addNote(0, 2, 2, QStringLiteral("Tellora\nExtension=.wma\nHash=four\nContent=YWJj"), "Anna");
    select(2, 2);
    SheetWrapper playlist;
    playlist.selectionChange();
    EXPECT_EQ(playlist.Count(), 0);
    EXPECT_TRUE(lines->all().contains(QStringLiteral("No Active Cell found"))) << lines->all().toStdString();
    EXPECT_TRUE(lines->all().contains(QStringLiteral("Hash Conversion Problem")));
}

// A note that cannot be read (its count no number, an extension naming a folder): the button
// opens the window without a sound and the user is told once why; moving onto such a note from a
// good one empties the list rather than keep the good one's sound.
TEST_F(ExcelStoreTest, AnUnreadableNoteIsReportedOnceAndShowsNoSound)
{
    {
        SheetWrapper notes;
        audioNoteAt(notes, 2, 2, 30);
    }
    const struct {
        const char* name;
        QString note;
    } cases[] = {
        { "count no number", QStringLiteral("Tellora\nExtension=.wma\nHash=four\nContent=YWJj") },
        { "extension naming a folder",
            QStringLiteral("Tellora\nExtension=/../../x.wma\nHash=4\nContent=YWJj") },
    };
    int row = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        book->addNote(0, row, 2, c.note, QStringLiteral("Anna"));
        select(row, 2);
        reports.clear();
        module->barMurmexWordControls0Click();
        TfoMainSquare* window = ControlWindow::getLiveInstance();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->getPlayList()->Count(), 0);
        ASSERT_EQ(reports.size(), 1u) << reportTexts().join(u'|').toStdString();
        EXPECT_TRUE(reports[0].text.startsWith(QStringLiteral("This audio comment cannot be read.")))
            << reports[0].text.toStdString();

        select(2, 2);
        ASSERT_EQ(window->getPlayList()->Count(), 1);
        reports.clear();
        select(row, 2);
        EXPECT_EQ(window->getPlayList()->Count(), 0);
        EXPECT_EQ(reports.size(), 1u);
        ControlWindow::closeInstance();
        QCoreApplication::processEvents();
        ++row;
    }
}

// The bar's button opens the control window over the active cell's note; moving the cell, or to
// another sheet, moves it along. A window over another playlist gets a sheet playlist.
// A note keeps no title typed after its take (the workbook holds the sound as the take left it):
// the control window offers no title edit for it, neither by the pencil nor by a click on the title.
TEST_F(ExcelStoreTest, TheControlWindowOffersNoTitleANoteCannotKeep)
{
    {
        SheetWrapper notes;
        audioNoteAt(notes, 2, 2, 30);
    }
    module->barMurmexWordControls0Click();
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->getPlayList()->Count(), 1);
    TfrSoundRecMain& transport = *window->transportFrame();
    ASSERT_TRUE(processEventsUntil([&] { return transport.lblTitle->isVisible(); }));
    EXPECT_FALSE(transport.imgEdit->isVisible()) << "no pencil";
    for (QWidget* clicked : std::initializer_list<QWidget*> { transport.lblTitle, transport.lblSpeaker }) {
        QTest::mouseClick(clicked, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(transport.edTitle->isVisible());
        EXPECT_FALSE(transport.edSpeaker->isVisible());
    }
    testing_support::saveGrab(*window, "ExcelControlWindow-noTitleEdit");
    ControlWindow::closeInstance();
}

TEST_F(ExcelStoreTest, TheControlWindowFollowsTheActiveCell)
{
    {
        SheetWrapper notes;
        audioNoteAt(notes, 2, 2, 30);
    }
    // Without a window the events do nothing.
    select(1, 1);
    select(2, 2);
    EXPECT_FALSE(ControlWindow::exists());

    module->barMurmexWordControls0Click();
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    ASSERT_TRUE(window);
    EXPECT_EQ(dialogs->beeps, 0);
    auto sheet = std::dynamic_pointer_cast<ISheetWrapper>(window->getPlayList());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Count(), 1);
    QTest::qWait(50);
    testing_support::saveGrab(*window, "ExcelControlWindow");

    select(1, 1);
    EXPECT_EQ(sheet->Count(), 0);
    select(2, 2);
    EXPECT_EQ(sheet->Count(), 1);
    ASSERT_EQ(application->activateSheet(1), S_OK);
    EXPECT_EQ(sheet->Count(), 0);
    ASSERT_EQ(application->activateSheet(0), S_OK);
    EXPECT_EQ(sheet->Count(), 1) << "the first sheet's cell is B2 again";

    window->setPlayList(std::make_shared<SimplePlayList>(
        factory->newSoundTrack(TGlob {}, soundFile(QStringLiteral("other.wma"), 60), nullptr)));
    select(1, 1);
    select(2, 2);
    sheet = std::dynamic_pointer_cast<ISheetWrapper>(window->getPlayList());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Count(), 1);
    ControlWindow::closeInstance();
}
