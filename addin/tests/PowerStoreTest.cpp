// Recordings linked on the slides of a real presentation, over the running module in the
// presentation program and the fake recorder component: where a take's file goes and where its
// link stands, which links a slide's playlist takes, stepping between slides, re-linking and
// deleting, and the program's events.
#include "addin/tests/PowerStoreFixture.h"
#include "common/AppProps.h"
#include "shell/TfrTopMenu.h"
#include "sounds/takes/TakeJournal.h"
#include "testing/Screenshots.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using platform::office::kEmuPerPoint;
using platform::office::Presentation;
using platform::office::SlideShape;
using platform::office::SlideShapeType;
using testing_support::processEventsUntil;

namespace {

// A slide range of no slides, as a selection without slides gives it.
class EmptySlideRange final : public platform::com::ComObject<IPowerSlideRange> {
public:
    HRESULT get_Count(LONG* count) override { return *count = 0, S_OK; }
    HRESULT Item(LONG, IPowerSlide**) override { return E_INVALIDARG; }
    HRESULT get_SlideID(LONG*) override { return E_FAIL; }
};

} // namespace

// In the presentation program the module starts with its own settings and the presentation
// factory, and no working folder: recordings go beside the presentation.
TEST_F(PowerStoreTest, thePresentationProgramStartsWithItsFactory)
{
    ASSERT_NE(AppProps::getInstance(), nullptr);
    EXPECT_EQ(AppProps::getInstance()->ModuleName(), "mso-powerpoint");
    EXPECT_NE(dynamic_cast<PowerFactory*>(module->TrackFactory()), nullptr);
    EXPECT_TRUE(module->workingFolder().isEmpty());
    EXPECT_EQ(module->currentSlideId(), INT_MAX);
}

// Two takes on slide 2: the first file is Talk.zav.wma beside the presentation, the second the
// folder's next free name that is still known as ours; their links stand 30 points apart under
// the slide's title, and the launch's note goes to the log only.
TEST_F(PowerStoreTest, takesAreStoredBesideThePresentationAndLinkedBelowEachOther)
{
    TfoMainSquare* window = launchOn(2);
    ASSERT_TRUE(window);
    EXPECT_EQ(shownPlaylist()->getSlideId(), talk->slideId(2));
    EXPECT_EQ(window->windowTitle().isEmpty(), false);
    EXPECT_TRUE(log->has(QStringLiteral("RepaintWhenActivated")));
    EXPECT_FALSE(log->has(QStringLiteral("adxComAddInModuleError")));
    EXPECT_TRUE(dialogs->shown.empty());

    takeOne();
    takeOne();
    const QStringList files = QDir(folder).entryList({ QStringLiteral("*.wma") }, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("Talk.zav.wma")));
    const QString second = files[0] == QStringLiteral("Talk.zav.wma") ? files[1] : files[0];
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Talk\\.\\d+\\.zav\\.wma$")).match(second).hasMatch())
        << second.toStdString();
    EXPECT_TRUE(SlideWrapper::isZavMediaName(second));

    const auto links = media(2);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].link, QStringLiteral("Talk.zav.wma"));
    EXPECT_EQ(links[1].link, second);
    EXPECT_EQ(links[0].top, 381000);
    EXPECT_EQ(links[1].top, 762000);
    for (const SlideShape& shape : links) {
        EXPECT_EQ(shape.left, 10 * kEmuPerPoint);
        EXPECT_EQ(shape.width, 20 * kEmuPerPoint);
    }
    const auto playlist = shownPlaylist();
    ASSERT_EQ(playlist->Count(), 2);
    EXPECT_EQ(playlist->getItem(0)->getTitle(), QStringLiteral("The numbers"));
    EXPECT_TRUE(playlist->getDeleteEnabled());
    // The window shows the new take under the slide's title.
    const auto labels = window->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->isVisibleTo(label->window()) && label->text() == QStringLiteral("The numbers");
    }));

    // Read again as a new selection reads the slide: both recordings, under their title.
    const auto again = SlideWrapper::getSlideWrapperForId(talk->slideId(2));
    ASSERT_EQ(again->Count(), 2);
    EXPECT_EQ(again->getItem(0)->getTitle(), QStringLiteral("The numbers"));
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
    testing_support::saveGrab(*window, "PowerStore_slide2_two_takes");
}

// With comments hidden on the slide the link stands beside it; a dropped file on an empty slide
// stands at the top, as the first of the slide.
TEST_F(PowerStoreTest, linksBesideTheSlideAndDroppedFiles)
{
    launchOn(3);
    SlideWrapper::setShowCommentsOnSlide(false);
    takeOne();
    auto links = media(3);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].left, -317500);
    EXPECT_EQ(links[0].top, 381000);

    SlideWrapper::setShowCommentsOnSlide(true);
    ASSERT_EQ(application->selectSlide(1), S_OK);
    const auto playlist = shownPlaylist();
    ASSERT_EQ(playlist->getSlideId(), talk->slideId(1));
    const QString dropped = makeSound(install + QStringLiteral("/spoken.mp3"), 700);
    EXPECT_EQ(
        playlist->importFile(FileInfo::create(install + QStringLiteral("/notes.txt"))), ddFileNotSupported);
    EXPECT_EQ(playlist->importFile(FileInfo::create(dropped)), ddSuccess);
    links = media(1);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].top, 0);
    EXPECT_EQ(links[0].left, 10 * kEmuPerPoint);
    // The copy keeps its format's extension.
    EXPECT_TRUE(links[0].link.startsWith(QStringLiteral("Talk."))) << links[0].link.toStdString();
    EXPECT_TRUE(links[0].link.endsWith(QStringLiteral(".zav.mp3"))) << links[0].link.toStdString();
    EXPECT_EQ(QFileInfo(folder + u'/' + links[0].link).size(), 700);
    EXPECT_EQ(playlist->Count(), 1);
    EXPECT_EQ(warnings().count(QStringLiteral("adding a sound file.")), 2);
}

// A presentation that was never saved has no folder for its recordings: nothing records.
TEST_F(PowerStoreTest, anUnsavedPresentationRecordsNothing)
{
    talk = std::make_shared<Presentation>(path, Presentation::Opening::AsNew);
    application->setPresentation(talk);
    TfoMainSquare* window = launchOn(2);
    ASSERT_TRUE(window);
    const QStringList before = QDir(folder).entryList(QDir::Files);
    shownPlaylist()->doRecord(false);
    QTest::qWait(100);
    EXPECT_TRUE(SoundMgr::isIdleNow());
    EXPECT_EQ(shownPlaylist()->Count(), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    EXPECT_TRUE(media(2).empty());
    EXPECT_EQ(warnings(),
        QStringList { QStringLiteral("Please save your presentation before starting to record.") });
    const QString dropped = makeSound(install + QStringLiteral("/spoken.wma"));
    EXPECT_EQ(shownPlaylist()->importFile(FileInfo::create(dropped)), ddInvalidState);
    EXPECT_TRUE(
        warnings().contains(QStringLiteral("Please save your presentation before adding a sound file.")));
}

// Which links a slide's playlist takes: ours by the ".zav" before the extension, wherever the
// link points, as long as the file is there (or was moved along with the presentation).
TEST_F(PowerStoreTest, aSlidesPlaylistTakesOurLinksWhoseFilesAreThere)
{
    const QString elsewhere
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("elsewhere").string());
    link(3, makeSound(folder + QStringLiteral("/Intro.mp3")));
    link(3, makeSound(folder + QStringLiteral("/Intro.ZAV.mp3")));
    link(3, makeSound(folder + QStringLiteral("/Talk.zav.wma"), 101));
    link(3, makeSound(elsewhere + QStringLiteral("/Away.zav.wma"), 102));
    link(3, makeSound(elsewhere + QStringLiteral("/Moved.zav.wma"), 103));
    QFile::rename(elsewhere + QStringLiteral("/Moved.zav.wma"), folder + QStringLiteral("/Moved.zav.wma"));
    link(3, elsewhere + QStringLiteral("/Gone.zav.wma"));
    link(3, QStringLiteral("Missing.zav.wma"));

    const auto links = media(3);
    ASSERT_EQ(links.size(), 7u);
    EXPECT_EQ(links[2].link, QStringLiteral("Talk.zav.wma"));
    EXPECT_EQ(links[3].link, elsewhere + QStringLiteral("/Away.zav.wma"));

    const auto playlist = SlideWrapper::getSlideWrapperForId(talk->slideId(3));
    ASSERT_TRUE(playlist);
    QList<qint64> sizes;
    for (int i = 0; i < playlist->Count(); ++i)
        sizes << playlist->getItem(i)->getClassification()->Length();
    EXPECT_EQ(sizes, (QList<qint64> { 101, 102, 103 }));
    EXPECT_TRUE(log->has(QStringLiteral("not a Tellora file: Intro.mp3")));
    EXPECT_TRUE(log->has(QStringLiteral("not a Tellora file: Intro.ZAV.mp3")));
    EXPECT_TRUE(log->has(QStringLiteral("retrieving file name: Talk.zav.wma")));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(playlist->getDeleteEnabled());
    EXPECT_FALSE(SlideWrapper::getSlideWrapperForId(talk->slideId(1))->getDeleteEnabled());
}

// A relative link that leads out of the presentation's folder, by ".." steps or through a symbolic
// link, gives the playlist nothing: deleting what it does list never touches a file outside.
TEST_F(PowerStoreTest, aSlidesPlaylistTakesNoRelativeLinkOutOfTheFolder)
{
    const QString elsewhere
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("elsewhere").string());
    const QString away = makeSound(elsewhere + QStringLiteral("/Away.zav.wma"), 102);
    ASSERT_TRUE(QFile::link(away, folder + QStringLiteral("/Linked.zav.wma")));
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/Shared")));
    for (const QString& outside : { QDir(folder).relativeFilePath(away),
             QStringLiteral("../").repeated(folder.count(u'/') + 6) + away.mid(1),
             QStringLiteral("Linked.zav.wma"), QStringLiteral("Shared/Away.zav.wma") })
        link(2, outside);
    link(2, makeSound(folder + QStringLiteral("/Inside.zav.wma"), 101), 30);

    launchOn(2);
    const auto playlist = shownPlaylist();
    ASSERT_TRUE(playlist);
    QList<qint64> sizes;
    for (int i = 0; i < playlist->Count(); ++i)
        sizes << playlist->getItem(i)->getClassification()->Length();
    EXPECT_EQ(sizes, QList<qint64> { 101 });
    for (int left = playlist->Count(); left > 0; --left)
        playlist->deleteSelected();
    EXPECT_EQ(playlist->Count(), 0);
    EXPECT_EQ(QFileInfo(away).size(), 102);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(
        (testing_support::TestEnvironment::dataHome() / "Trash/files/Away.zav.wma").string())));
    EXPECT_TRUE(reports.empty());
}

// Next and previous go on to the nearest slide with recordings of ours, and say when there is none.
TEST_F(PowerStoreTest, steppingGoesOnToTheNextSlideWithRecordings)
{
    link(1, makeSound(folder + QStringLiteral("/Talk.zav.wma")));
    link(2, makeSound(folder + QStringLiteral("/Intro.mp3")));
    link(3, makeSound(folder + QStringLiteral("/Talk.1.zav.wma")));
    link(3, makeSound(folder + QStringLiteral("/Talk.2.zav.wma")), 30);

    TfoMainSquare* window = launchOn(1);
    ASSERT_EQ(shownPlaylist()->Count(), 1);
    // The window's Next, which holds no other reference to the playlist that steps away.
    window->executeAction(ACTION_NEXT, false);
    EXPECT_EQ(talk->selectedSlide(), 3);
    // The selection gave the window the new slide's playlist.
    auto third = shownPlaylist();
    ASSERT_EQ(third->getSlideId(), talk->slideId(3));
    ASSERT_EQ(third->Count(), 2);
    EXPECT_EQ(module->currentSlideId(), talk->slideId(3));
    EXPECT_TRUE(third->next()) << "within the slide";
    EXPECT_EQ(third->getSelectedIndex(), 1);
    EXPECT_FALSE(third->next());
    EXPECT_EQ(talk->selectedSlide(), 3);
    EXPECT_EQ(warnings(), QStringList { QStringLiteral("No more Tellora audio comments found.") });
    EXPECT_TRUE(third->previous());
    EXPECT_EQ(third->getSelectedIndex(), 0);
    EXPECT_TRUE(third->previous());
    EXPECT_EQ(talk->selectedSlide(), 1);
    EXPECT_FALSE(shownPlaylist()->previous());
    EXPECT_EQ(warnings().size(), 2);
    QCoreApplication::processEvents();
}

// A changed title is written into the file, and the link is made again where the old one stood.
TEST_F(PowerStoreTest, aChangedTitleRelinksTheRecordingAtItsPlace)
{
    launchOn(2);
    takeOne();
    auto links = media(2);
    ASSERT_EQ(links.size(), 1u);
    ASSERT_TRUE(talk->moveShape(2, links[0].id, 50 * kEmuPerPoint, 120 * kEmuPerPoint));
    const ISoundTrackPtr sound = shownPlaylist()->getItem(0);
    sound->setTitle(QStringLiteral("Numbers, spoken"));
    sound->getStore()->saveHeader(sound, false);
    links = media(2);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].link, QStringLiteral("Talk.zav.wma"));
    EXPECT_EQ(links[0].left, 50 * kEmuPerPoint);
    EXPECT_EQ(links[0].top, 120 * kEmuPerPoint);

    const auto reread = SlideWrapper::getSlideWrapperForId(talk->slideId(2));
    ASSERT_EQ(reread->Count(), 1);
    EXPECT_EQ(reread->getItem(0)->getTitle(), QStringLiteral("Numbers, spoken"));
}

// Delete takes the link off the slide and the file into the trash.
TEST_F(PowerStoreTest, deleteMovesTheFileIntoTheTrash)
{
    link(2, makeSound(folder + QStringLiteral("/Talk.zav.wma"), 321));
    link(2, makeSound(folder + QStringLiteral("/Talk.7.zav.wma"), 322), 30);
    launchOn(2);
    const auto playlist = shownPlaylist();
    ASSERT_EQ(playlist->Count(), 2);
    playlist->deleteSelected();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Talk.zav.wma")));
    const QString trashed = QString::fromStdString(
        (testing_support::TestEnvironment::dataHome() / "Trash/files/Talk.zav.wma").string());
    EXPECT_EQ(QFileInfo(trashed).size(), 321);
    const auto links = media(2);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].link, QStringLiteral("Talk.7.zav.wma"));
    EXPECT_EQ(playlist->Count(), 1);
    EXPECT_TRUE(reports.empty());
}

// The window's "Delete > Audio" tile takes the recording off the slide together with its file, as
// Delete does: no link to a file in the trash stays on the slide.
TEST_F(PowerStoreTest, theWindowsAudioTileUnlinksTheRecordingWithItsFile)
{
    link(2, makeSound(folder + QStringLiteral("/Tiled.zav.wma"), 321));
    TfoMainSquare* window = launchOn(2);
    ASSERT_TRUE(window);
    const auto playlist = shownPlaylist();
    ASSERT_EQ(playlist->Count(), 1);
    const ISoundTrackPtr sound = playlist->getItem(0);
    QToolButton* audio = window->topMenu()->trackedButton(ACTION_DELETE_SOUND_FILE);
    ASSERT_TRUE(audio);
    ASSERT_TRUE(processEventsUntil([&] { return audio->isVisible() && audio->isEnabled(); }));

    QTest::mouseClick(audio, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return playlist->Count() == 0 || !sound->getClassification(); }));
    EXPECT_TRUE(media(2).empty());
    EXPECT_EQ(playlist->Count(), 0);
    const QString trashed = QString::fromStdString(
        (testing_support::TestEnvironment::dataHome() / "Trash/files/Tiled.zav.wma").string());
    EXPECT_EQ(QFileInfo(trashed).size(), 321);
    EXPECT_TRUE(reports.empty());
}

// A take that failed goes with its link and file; a sound that failed otherwise only leaves the
// list.
TEST_F(PowerStoreTest, aFailedTakeGoesWithItsLinkAndOtherFailuresOnlyLeaveTheList)
{
    link(2, makeSound(folder + QStringLiteral("/Talk.zav.wma"), 321));
    link(2, makeSound(folder + QStringLiteral("/Talk.7.zav.wma"), 322), 30);
    launchOn(2);
    const auto playlist = shownPlaylist();
    ASSERT_EQ(playlist->Count(), 2);
    playlist->actionFailed(atPlay);
    ASSERT_EQ(playlist->Count(), 1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Talk.zav.wma")));
    EXPECT_EQ(media(2).size(), 2u);
    ASSERT_EQ(playlist->getSelectedItem()->getClassification()->Name(), QStringLiteral("Talk.7.zav.wma"));
    playlist->actionFailed(atRecord);
    EXPECT_EQ(playlist->Count(), 0);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Talk.7.zav.wma")));
    const auto links = media(2);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].link, QStringLiteral("Talk.zav.wma"));
    playlist->actionFailed(atRecord);
    EXPECT_TRUE(reports.empty());
}

// Ranges: the first slide's id, or no slide for a range of none.
TEST_F(PowerStoreTest, slideRanges)
{
    const auto empty = platform::com::makeComObject<EmptySlideRange>();
    EXPECT_EQ(SlideWrapper::getSlideIdFromRange(empty.get()), 2147483647);
    EXPECT_EQ(SlideWrapper::getSlideIdFromRange(nullptr), 2147483647);
    EXPECT_EQ(SlideWrapper::getSlideFromRange(empty.get()), nullptr);
    ASSERT_EQ(application->selectSlide(3), S_OK);
    ComPtr<IPowerDocumentWindow> window;
    ASSERT_EQ(SlideWrapper::application()->get_ActiveWindow(window.put()), S_OK);
    ComPtr<IPowerSelection> selection;
    window->get_Selection(selection.put());
    ComPtr<IPowerSlideRange> range;
    selection->get_SlideRange(range.put());
    EXPECT_EQ(SlideWrapper::getSlideIdFromRange(range.get()), talk->slideId(3));
    EXPECT_EQ(SlideWrapper::getFirstSlide()->getSlideId(), talk->slideId(1));
    EXPECT_EQ(SlideWrapper::getLastSlide()->getSlideId(), talk->slideId(3));
}

// The active slide is found through the slide pane; its view's name goes to the log, and the user
// sees nothing of it.
TEST_F(PowerStoreTest, theActiveSlideLogsItsViewAndShowsNoBox)
{
    ASSERT_EQ(application->selectSlide(2), S_OK);
    const auto active = SlideWrapper::getActiveSlide();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->getSlideId(), talk->slideId(2));
    EXPECT_TRUE(log->has(QStringLiteral("ViewNormal(9)")));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(reports.empty());
    application->setActivePane(1);
    EXPECT_EQ(SlideWrapper::getActiveSlide(), nullptr);
    EXPECT_TRUE(log->has(QStringLiteral("Unexpected view type: 11")));
}

// The program's events: with the window open the selection and the show give it their slide's
// playlist and closing the presentation closes it; with none open a selection is remembered for
// the next launch, and a launch without a slide only beeps.
TEST_F(PowerStoreTest, eventsWithAndWithoutTheWindow)
{
    link(3, makeSound(folder + QStringLiteral("/Talk.zav.wma")));
    module->barMurmexWordControls0Click();
    EXPECT_FALSE(ControlWindow::exists());
    EXPECT_EQ(dialogs->beeps, 1);

    ASSERT_EQ(application->selectSlide(3), S_OK);
    EXPECT_FALSE(ControlWindow::exists());
    EXPECT_EQ(module->currentSlideId(), talk->slideId(3));

    module->barMurmexWordControls0Click();
    QPointer<TfoMainSquare> window = ControlWindow::getLiveInstance();
    ASSERT_TRUE(window);
    EXPECT_EQ(shownPlaylist()->Count(), 1);
    // A second launch with the window open changes nothing.
    module->barMurmexWordControls0Click();
    EXPECT_EQ(ControlWindow::getLiveInstance(), window.data());

    ASSERT_EQ(application->selectSlide(1), S_OK);
    EXPECT_EQ(shownPlaylist()->getSlideId(), talk->slideId(1));
    EXPECT_EQ(module->currentSlideId(), talk->slideId(1));
    ASSERT_EQ(application->showSlide(3), S_OK);
    EXPECT_EQ(shownPlaylist()->getSlideId(), talk->slideId(3));
    EXPECT_EQ(shownPlaylist()->Count(), 1);
    application->endShow();

    ASSERT_EQ(application->closePresentation(), S_OK);
    EXPECT_FALSE(ControlWindow::exists());
    EXPECT_TRUE(processEventsUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(reports.empty());
}

namespace {

// What becomes of the slide a take was started on while it records, and the words that say why
// no slide links the take.
struct UnplacedTake {
    const char* name;
    std::function<void(platform::office::WordApplication&)> meanwhile;
    const char* why;
};

void PrintTo(const UnplacedTake& take, std::ostream* out)
{
    *out << take.name;
}

class PowerStoreUnplacedTakeTest : public PowerStoreTest,
                                   public ::testing::WithParamInterface<UnplacedTake> { };

} // namespace

// A take that no slide takes at Stop is whole in its file beside the presentation, which nothing
// removes: the user is told why it is linked nowhere and where it is, and its record is gone.
TEST_P(PowerStoreUnplacedTakeTest, isToldWithWhereItIs)
{
    launchOn(2);
    SoundMgr& manager = SoundMgr::getInstance();
    manager.getRecordingOptions()->setInstantRecording(true);
    shownPlaylist()->doRecord(false);
    ASSERT_TRUE(processEventsUntil([&] { return manager.State() == SoundMgrRecording::instance(); }));
    GetParam().meanwhile(*application);
    if (!SoundMgr::isIdleNow())
        manager.stop();
    ASSERT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));

    const QString take = folder + QStringLiteral("/Talk.zav.wma");
    EXPECT_GT(QFileInfo(take).size(), 0);
    EXPECT_TRUE(media(2).empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.contains(QString::fromUtf8(GetParam().why))) << reports[0].text.toStdString();
    EXPECT_TRUE(reports[0].text.contains(QStringLiteral("The recording was kept as ") + take))
        << reports[0].text.toStdString();
    EXPECT_TRUE(TakeJournal::recordFolders().isEmpty());
    // The window, where it stays open, still lists the take, whose file it plays from beside the
    // presentation.
    if (TfoMainSquare* window = ControlWindow::getLiveInstance())
        testing_support::saveGrab(*window, QStringLiteral("PowerStore_unplaced_take_") + GetParam().name);
}

const char* const kSlideGone = "The slide this recording was made for is no longer there";

const UnplacedTake kUnplacedTakes[] = {
    // The presentation program finds no slide of the take's id any more.
    { "slideDeleted",
        [](platform::office::WordApplication& program) {
            program.plan().fail("Slides.FindBySlideID", E_INVALIDARG);
        },
        kSlideGone },
    // The window closes with its presentation, which ends the take.
    { "presentationClosed",
        [](platform::office::WordApplication& program) { ASSERT_EQ(program.closePresentation(), S_OK); },
        kSlideGone },
    { "linkRefused",
        [](platform::office::WordApplication& program) {
            program.plan().fail("Shapes.AddMediaObject", E_FAIL);
        },
        "did not take the recording's link" },
};

INSTANTIATE_TEST_SUITE_P(AtStop, PowerStoreUnplacedTakeTest, ::testing::ValuesIn(kUnplacedTakes),
    [](const ::testing::TestParamInfo<UnplacedTake>& info) { return std::string(info.param.name); });
