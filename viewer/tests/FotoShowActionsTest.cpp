/*
 * Drives the photo viewer's window through its numbered actions and checks what the user would
 * find afterwards: the show, the files on disk, the trash, the view, the thumbnails and the
 * messages. Each test writes pictures and comments first, opens the window on one of them, runs
 * actions and then looks at the results. Fakes stand in for the dialogs, the wizard launcher, the
 * screen and the sound component; answers to a dialog have to be queued before the action that
 * asks. Work that ends on another thread or through a posted event is awaited by running the event
 * loop until a condition holds. Tests with several cases drop the window after each case, so that
 * the next starts from a fresh one.
 */
#include "viewer/tests/FotoShowFixture.h"

#include "common/FileInfo.h"
#include "photos/FotoPlayList2.h"
#include "photos/FotoUtils.h"
#include "shell/ScreenGrabber.h"
#include "shell/TfoAudioSnip.h"
#include "shell/ZavMenuItem.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/AutoPlayer.h"
#include "testing/EventLoopWait.h"
#include "testing/PictureSourceFakes.h"
#include "testing/RecordingWizardLauncher.h"
#include "testing/ThreadReads.h"
#include "testing/ZipBuilder.h"
#include "wizards/TStepPrepareFiles.h"
#include "wizards/TfoWizard.h"
#include "wizards/WindowWizardLauncher.h"
#include "wizards/tests/WizardFixture.h"

#include <QLabel>
#include <QListWidgetItem>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <optional>

using namespace tellora;
using testing_support::PictureGrabber;

namespace {

// Wizard starts as the fake launcher keeps them, and whether the popup menu was still open when
// each one started.
class MenuWatchingLauncher : public RecordingWizardLauncher {
public:
    // Notes the menu's visibility before handing the start on, so the note describes the moment
    // the wizard was asked for. Clearing started does not clear menuOpen, so the two lists match
    // by index only in a test that clears neither.
    void startWizard(const WizardStart& start) override
    {
        // Without a menu, because a test set none or the menu is already destroyed, the entry is
        // false.
        menuOpen.push_back(menu && menu->isVisible());
        RecordingWizardLauncher::startWizard(start);
    }
    // Set by the test that needs it; the QPointer turns null by itself when the window takes its
    // menu down.
    QPointer<QMenu> menu;
    std::vector<bool> menuOpen;
};

// A drag with the left button across a widget, as the user cuts out a screenshot.
void drag(QWidget* w, QPoint from, QPoint to)
{
    // Qt's rules for mouse events: a move names no button of its own, and buttons is the state
    // after the event. The global position is derived from the local one so that both name the
    // same point. sendEvent delivers at once, without the event loop.
    const auto send = [w](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A point halfway comes before the end, so the widget sees a real movement: from (20, 30) to
    // (80, 70) it passes (50, 50).
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // The left button is already up in the state that goes with its release.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Adds to the common window fixture a launcher that only keeps the wizard starts, and helpers for
// the menu, the trash and marked pictures. The launcher is replaced for each test, so no starts
// carry over from one test to the next.
class FotoShowActionsTest : public FotoShowTest {
protected:
    void SetUp() override
    {
        FotoShowTest::SetUp();
        wizards = std::make_shared<MenuWatchingLauncher>();
        WizardLauncher::setInstance(wizards);
    }
    void TearDown() override
    {
        FotoShowTest::TearDown();
        // The launcher and the grabber are static settings that outlive the test object. Resetting
        // them here also covers a test that ended early at an ASSERT, since TearDown still runs
        // then.
        WizardLauncher::setInstance(nullptr);
        ScreenGrabber::setInstance(nullptr);
    }

    // Asks the window anew at each call, because tests replace the window and load other shows
    // into it. A window must be open.
    IFotoPlayListPtr show() { return window->fotoPlayList(); }
    // The popup menu's item that runs action, wherever it sits in the tree.
    ZavMenuItem* menuItem(int action)
    {
        // findChildren searches the whole object tree under the menu, which is how items in
        // submenus are found too. The first item with the number wins.
        const auto items = window->popupMenu->findChildren<ZavMenuItem*>();
        for (ZavMenuItem* item : items)
            if (item->Tag() == action)
                return item;
        // ASSERT cannot be used in a function that returns a value, so a missing item is recorded
        // as a failure and null comes back. Callers that use the result directly rely on the item
        // being there.
        ADD_FAILURE() << "no menu item for " << action;
        return nullptr;
    }
    static QString trash()
    {
        // The desktop's trash folder, in the usual layout: the files lie under files, and a
        // .trashinfo record for each lies under info.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened gives a text of its own, so that it is not mistaken for an
        // empty file when contents are compared.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A JPEG of 64 x 48 (whole blocks, so a turn trims nothing): blue with a white 16 x 16
    // top-left corner, and a comment marker in the file. (Red is the colour of the window's own
    // marks.)
    static void writeMarkedJpeg(const QString& path)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The painter is a temporary that ends with this statement, so it has let go of the image
        // before the text is set and the image is saved.
        QPainter(&image).fillRect(0, 0, 16, 16, Qt::white);
        // Qt writes an image's text into the JPEG as a comment. A turn that decoded and encoded
        // the pixels anew could lose it, so finding it afterwards shows that the file's other
        // parts were carried over.
        image.setText(QStringLiteral("Note"), QStringLiteral("keep this marker"));
        ASSERT_TRUE(image.save(path, "JPG", 95));
        // An ASSERT in a helper leaves only the helper: the test is marked as failed but goes on.
        ASSERT_TRUE(bytesOf(path).contains("keep this marker"));
    }
    // Whether the picture's white corner is where expected, judged within the box that its blue
    // pixels span (thumbnails and the view put the photo somewhere inside a larger area).
    static bool whiteCornerAt(const QImage& image, Qt::Corner corner, QRect* blueBox = nullptr)
    {
        // Grows to the smallest box around the blue pixels. The white corner does not shrink it,
        // since blue still reaches all four edges: in the 64 x 48 picture the box is the whole
        // picture, 0 to 63 by 0 to 47.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixelColor(x, y), Qt::blue))
                    box |= QRect(x, y, 1, 1);
        // Handed out before the size check, so a caller gets the box even when the answer is
        // false.
        if (blueBox)
            *blueBox = box;
        // Nothing blue found, as before the picture is loaded, leaves an empty box. Answering
        // false lets callers use this as a condition to wait for.
        if (box.width() < 8 || box.height() < 8)
            return false;
        // The samples lie an eighth of the box in from its edges, clear of blurred borders. For 64
        // x 48 that is 8 and 6, so the top-left sample is (8, 6), inside the 16 x 16 white corner,
        // and the bottom-right one is (55, 41), in the blue.
        const int dx = box.width() / 8, dy = box.height() / 8;
        const QPoint corners[] = { { box.left() + dx, box.top() + dy }, { box.right() - dx, box.top() + dy },
            { box.left() + dx, box.bottom() - dy }, { box.right() - dx, box.bottom() - dy } };
        // Must stay in the same order as corners, because the loop pairs the two by index.
        const Qt::Corner order[]
            = { Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner };
        for (int i = 0; i < 4; ++i) {
            // Each sample has to be white exactly when it is the expected corner. A picture with a
            // second white corner, or with the white one elsewhere, fails.
            const bool white = near(image.pixelColor(corners[i]), Qt::white);
            if (white != (order[i] == corner))
                return false;
        }
        return true;
    }

    // Shared with WizardLauncher, which calls it, while the tests read its lists here.
    std::shared_ptr<MenuWatchingLauncher> wizards;
};

// The first part goes through the actions that take the whole show, the second through editing,
// which takes one comment.
TEST_F(FotoShowActionsTest, WizardActionsStartTheirVariantOverTheWholeShowAndEditOverTheSelectedComment)
{
    // Written before the window opens, so that b.png already has its comment when the show is
    // built.
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    ASSERT_EQ(show()->Count(), 3);
    struct Case {
        int action;
        TWizardProcess variant;
    };
    // Export and cloud both start the export variant, so the variant alone does not tell which
    // action ran.
    const Case cases[] = { { ACTION_EMAIL, wpEmail }, { ACTION_FACEBOOK, wpFacebook },
        { ACTION_EXPORT, wpExport }, { ACTION_CLOUD, wpExport }, { ACTION_OPTIONS, wpRecOptions } };
    for (const Case& c : cases) {
        // Emptied for each case, so that a size of 1 below means this action started one wizard
        // and no more.
        wizards->started.clear();
        // With false the action runs within the call, so its result can be checked on the next
        // line without waiting.
        window->executeAction(c.action, false);
        ASSERT_EQ(wizards->started.size(), 1u) << c.action;
        const WizardStart& start = wizards->started[0];
        EXPECT_EQ(start.variant, c.variant) << c.action;
        EXPECT_EQ(start.owner, window.get());
        EXPECT_TRUE(start.firstStep.isEmpty());
        ASSERT_EQ(start.sounds.size(), 3u) << c.action;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(start.sounds[i], show()->getItem(i));
    }

    wizards->started.clear();
    window->executeAction(ACTION_EDIT_SOUND, false);
    ASSERT_EQ(wizards->started.size(), 1u);
    // Editing names its first step itself and leaves the variant open; the actions above do the
    // reverse and leave the first step empty.
    EXPECT_EQ(wizards->started[0].variant, wpDontCare);
    EXPECT_EQ(wizards->started[0].firstStep, QStringLiteral("TStepSoundEdit"));
    ASSERT_EQ(wizards->started[0].sounds.size(), 1u);
    EXPECT_EQ(wizards->started[0].sounds[0], show()->getSelectedItem());
    // A photo without comment has nothing to edit.
    window->executeAction(ACTION_LAST, false);
    window->executeAction(ACTION_EDIT_SOUND, false);
    // The 1 is the start made above for the photo with a comment: the second attempt added none,
    // and reported nothing either.
    EXPECT_EQ(wizards->started.size(), 1u);
    EXPECT_TRUE(reports.empty());
}

// Neither kind of recording may break into a running playback: the state stays at playing and the
// recorder is not even prepared.
TEST_F(FotoShowActionsTest, RecordingActionsWhilePlayingDoNothing)
{
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    window->executeAction(ACTION_PLAY, false);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    // Drops the calls made by opening and starting to play, so that the list read below covers the
    // two recording actions alone.
    fake()->clearCalls();
    for (int action : { ACTION_RECORD_APPEND, ACTION_RECORD }) {
        window->executeAction(action, false);
        // Gives anything the action might have posted a chance to run before the state is judged.
        QCoreApplication::processEvents();
        EXPECT_EQ(manager().State(), SoundMgrPlaying::instance()) << action;
    }
    EXPECT_TRUE(fake()->callsOf("prepareToRecord").empty());
    // Ends the playback and waits for idle, so that the test does not finish in the middle of a
    // sound.
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
}

// The same step forward has two meanings: as an action it belongs to the auto-play and leaves it
// running, while a click on the button is the user taking over. The selection goes from 0 to 1 by
// the action and to 2 by the click.
TEST_F(FotoShowActionsTest, NextFromTheAutoPlayKeepsItAndTheNextButtonStopsIt)
{
    open({ photos + "/a.jpg" });
    window->executeAction(ACTION_PLAY_ALL, false);
    ASSERT_TRUE(window->getAutoPlayManager());
    window->executeAction(ACTION_NEXT, false);
    EXPECT_EQ(show()->getSelectedIndex(), 1);
    EXPECT_TRUE(window->getAutoPlayManager());
    // A click on a disabled button would do nothing, and the checks after it would then fail for a
    // misleading reason.
    ASSERT_TRUE(window->btnNext->isEnabled());
    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    EXPECT_EQ(show()->getSelectedIndex(), 2);
    EXPECT_FALSE(window->getAutoPlayManager());
}

TEST_F(FotoShowActionsTest, AnAsyncActionRunsAfterTheEventLoopTurnsAndAMenuClickAfterTheMenuClosed)
{
    open({ photos + "/a.jpg" });
    window->executeAction(ACTION_REMOVE_IMAGE, true);
    // Still 3 right after the call: with true the action is only posted. It takes effect in the
    // wait below, when the event loop runs.
    EXPECT_EQ(show()->Count(), 3);
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return show()->Count() == 2; }, 5000));
    // The photo left the show only; its file stays.
    EXPECT_TRUE(QFile::exists(photos + "/a.jpg"));

    ASSERT_TRUE(window->popupMenu);
    // From here on the launcher notes whether this menu is visible when a wizard starts.
    wizards->menu = window->popupMenu;
    // popup returns at once, unlike exec, so the test itself can go on and click into the open
    // menu.
    window->popupMenu->popup(window->mapToGlobal(QPoint(200, 200)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->popupMenu, 5000));
    ZavMenuItem* options = menuItem(ACTION_OPTIONS);
    ASSERT_TRUE(options && options->isEnabled());
    // The click goes to the menu at the place where the item is drawn, the way a user's click
    // arrives, instead of triggering the item directly.
    QTest::mouseClick(
        window->popupMenu, Qt::LeftButton, {}, window->popupMenu->actionGeometry(options).center());
    EXPECT_TRUE(wizards->started.empty()) << "the click only posts its action";
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !wizards->started.empty(); }, 5000));
    EXPECT_EQ(wizards->started[0].variant, wpRecOptions);
    // One entry, and it is false: a single wizard was started, and the menu was already hidden by
    // then.
    EXPECT_EQ(wizards->menuOpen, std::vector<bool> { false });
}

// The items take their enabling at the moment the menu opens, so the test opens it twice: once
// during a recording and once after Stop.
TEST_F(FotoShowActionsTest, WhileRecordingThePopupMenuOffersOnlyWhatARecordingAllows)
{
    open({ photos + "/b.png" });
    recordThroughWindow();
    window->popupMenu->popup(window->mapToGlobal(QPoint(300, 200)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->popupMenu, 5000));
    for (int action : { ACTION_PLAY, ACTION_PLAY_ALL, ACTION_REMOVE_IMAGE, ACTION_OPTIONS, ACTION_EMAIL,
             ACTION_FACEBOOK, ACTION_CLOUD, ACTION_DELETE_PHOTO, ACTION_NEW_SHOW, ACTION_DELETE_SOUND_FILE })
        EXPECT_FALSE(menuItem(action)->isEnabled()) << action;
    for (int action : { ACTION_STOP, ACTION_PAUSE, ACTION_SHOW_TOP_MENU, ACTION_ADD_PHOTOS })
        EXPECT_TRUE(menuItem(action)->isEnabled()) << action;
    // Highlights Stop only for the saved picture of the menu; the action itself is run after the
    // menu is hidden.
    window->popupMenu->setActiveAction(menuItem(ACTION_STOP));
    saveGrab(*window->popupMenu, QStringLiteral("FotoShowMenu_recording"));
    window->popupMenu->hide();
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));

    // Idle again: the same items come back when the menu opens next.
    window->popupMenu->popup(window->mapToGlobal(QPoint(300, 200)));
    // The menu sets its items while it opens, so they can be checked right after popup without
    // waiting for it to be drawn.
    EXPECT_TRUE(menuItem(ACTION_OPTIONS)->isEnabled());
    EXPECT_TRUE(menuItem(ACTION_REMOVE_IMAGE)->isEnabled());
    window->popupMenu->hide();
}

// Delete during a recording must neither end the take nor move its half-written file to the trash.
TEST_F(FotoShowActionsTest, DeletingTheCommentWhileRecordingLeavesTheTakeAlone)
{
    open({ photos + "/b.png" });
    recordThroughWindow();
    // Read while the recording runs, since this is the file the delete action could wrongly take.
    const QString take = manager().Sound()->getClassification()->FullName();
    // The fake component writes its file when the take ends: stand in for what a real one has
    // written so far.
    writeComment(take, 0.5);
    // Clears what earlier tests left, so that a file of that name in the trash could only come
    // from the action below.
    QDir(trash()).removeRecursively();
    window->executeAction(ACTION_DELETE_SOUND_FILE, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(manager().State(), SoundMgrRecording::instance());
    EXPECT_TRUE(QFile::exists(take));
    EXPECT_FALSE(QFile::exists(trash() + "/files/" + QFileInfo(take).fileName()));
    EXPECT_TRUE(reports.empty());
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
}

// Each row opens a folder of its own with two photos, one of them with a comment, and deletes the
// first photo. It then compares the question asked, the stored setting, the show, both files and
// the trash with what the row expects.
TEST_F(FotoShowActionsTest, DeletingAPhotoMovesItAndItsCommentIntoTheTrashAsTheUserAgreed)
{
    struct Case {
        const char* name;
        bool dontAsk; // DoDeleteImage already 1
        // The first value says whether the user agreed, the second whether the box was ticked.
        ConfirmationAnswer answer;
        bool trashBroken;
        bool trashed;
        bool settingAfter;
    };
    // The tick counts even with Cancel: in the third row the photo stays, but the setting is kept
    // and later deletions will not ask.
    const Case cases[] = {
        { "setting says do not ask", true, {}, false, true, true },
        { "OK", false, { true, false }, false, true, false },
        { "box ticked, Cancel", false, { false, true }, false, false, true },
        { "trash refuses", true, {}, true, false, true },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir + QStringLiteral("/delete%1").arg(++n);
        QDir().mkpath(folder);
        writePicture(folder + "/p.jpg", Qt::red);
        writePicture(folder + "/q.png", Qt::green);
        writeComment(folder + "/p.wav", 1.0);
        const QByteArray photoBytes = bytesOf(folder + "/p.jpg");
        // The trash may be a folder or, after a row with a broken trash, a plain file. The two
        // calls remove either kind.
        QDir(trash()).removeRecursively();
        QFile::remove(trash());
        if (c.trashBroken) {
            // A plain file where the trash folder belongs: no trash can be made, not even by root.
            QDir().mkpath(QFileInfo(trash()).path());
            QFile blocker(trash());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        // Any value but 0 means "do not ask", not only the 1 the box writes.
        AppProps::setIntegerProperty(AppProps::subKey("Zudevavez"), "DoDeleteImage", c.dontAsk ? 2 : 0);
        dialogs->confirmationsAsked.clear();
        dialogs->confirmationAnswers = { c.answer };
        reports.clear();
        open({ folder + "/p.jpg" });
        ASSERT_EQ(show()->Count(), 2);
        // Makes sure the photo with the comment is the selected one, because the action works on
        // the selection.
        ASSERT_EQ(show()->getImage()->Name(), QStringLiteral("p.jpg"));

        window->executeAction(ACTION_DELETE_PHOTO, false);

        // No question at all when the setting says so, otherwise exactly one.
        ASSERT_EQ(dialogs->confirmationsAsked.size(), c.dontAsk ? 0u : 1u);
        if (!c.dontAsk) {
            EXPECT_EQ(dialogs->confirmationsAsked[0].title, QStringLiteral("Delete image?"));
            EXPECT_TRUE(dialogs->confirmationsAsked[0].text.endsWith(folder + "/p.jpg"));
            EXPECT_EQ(dialogs->confirmationsAsked[0].checkboxCaption,
                QStringLiteral("Don't show this message again"));
        }
        EXPECT_EQ(AppProps::getIntegerProperty(AppProps::subKey("Zudevavez"), "DoDeleteImage", 0) != 0,
            c.settingAfter);
        EXPECT_EQ(show()->Count(), c.trashed ? 1 : 2);
        // The comment shares the photo's fate: both move, each with its record under info, or both
        // stay where they were.
        for (const QString name : { "p.jpg", "p.wav" }) {
            EXPECT_EQ(QFile::exists(folder + "/" + name), !c.trashed) << name.toStdString();
            EXPECT_EQ(QFile::exists(trash() + "/files/" + name), c.trashed) << name.toStdString();
            EXPECT_EQ(QFile::exists(trash() + "/info/" + name + ".trashinfo"), c.trashed)
                << name.toStdString();
        }
        if (!c.trashed) {
            EXPECT_EQ(bytesOf(folder + "/p.jpg"), photoBytes);
        }
        if (c.trashBroken) {
            // One message for the photo, although its comment could not be moved either.
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_TRUE(
                reports[0].text.startsWith("Can not move the file to the trash: " + folder + "/p.jpg"));
        } else {
            EXPECT_TRUE(reports.empty());
        }
        // The window goes before the next row changes the trash and the setting. Removing the
        // trash afterwards takes away the blocking file only, as QFile::remove does not delete a
        // folder.
        window.reset();
        QFile::remove(trash());
    }
}

// The two rounds differ only in whether the trash can be used, and each expectation on files, show
// and messages turns on that flag. A refused move must leave the comment both on disk and attached
// to its photo.
TEST_F(FotoShowActionsTest, DeletingACommentTrashesItAndKeepsThePhotoUnlessTheTrashRefuses)
{
    for (const bool trashBroken : { false, true }) {
        SCOPED_TRACE(trashBroken ? "trash refuses" : "trash works");
        // One Yes for the one question of this round; without it the deletion would not be agreed
        // to.
        dialogs->answers.push_back(DialogButton::Yes);
        const QString folder = dir + (trashBroken ? "/comment-kept" : "/comment-trashed");
        QDir().mkpath(folder);
        writePicture(folder + "/p.jpg", Qt::red);
        writeComment(folder + "/p.wav", 1.0);
        QDir(trash()).removeRecursively();
        if (trashBroken) {
            QDir().mkpath(QFileInfo(trash()).path());
            QFile blocker(trash());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        reports.clear();
        open({ folder + "/p.jpg" });
        ASSERT_TRUE(show()->imageHasSoundTrack(0));
        window->executeAction(ACTION_DELETE_SOUND_FILE, false);
        EXPECT_EQ(show()->Count(), 1);
        EXPECT_TRUE(QFile::exists(folder + "/p.jpg"));
        EXPECT_EQ(QFile::exists(folder + "/p.wav"), trashBroken);
        EXPECT_EQ(QFile::exists(trash() + "/files/p.wav"), !trashBroken);
        EXPECT_EQ(show()->imageHasSoundTrack(0), trashBroken);
        EXPECT_EQ(reports.size(), trashBroken ? 1u : 0u);
        window.reset();
        QFile::remove(trash());
    }
}

// A comment is a recording: Delete asks first, and No (also the default answer) keeps it.
TEST_F(FotoShowActionsTest, DeletingACommentAsksFirstAndNoKeepsIt)
{
    const QString folder = dir + "/comment-asked";
    QDir().mkpath(folder);
    writePicture(folder + "/p.jpg", Qt::red);
    writeComment(folder + "/p.wav", 1.0);
    QDir(trash()).removeRecursively();
    open({ folder + "/p.jpg" });
    ASSERT_TRUE(show()->imageHasSoundTrack(0));
    dialogs->asked.clear();
    // The first round queues a No. The second queues nothing, so the dialog fake's default answer
    // decides, as when the box is closed without a choice.
    for (const bool answered : { true, false }) {
        SCOPED_TRACE(answered ? "No" : "closed unanswered");
        if (answered)
            dialogs->answers.push_back(DialogButton::No);
        window->executeAction(ACTION_DELETE_SOUND_FILE, false);
        EXPECT_TRUE(QFile::exists(folder + "/p.wav"));
        EXPECT_TRUE(show()->imageHasSoundTrack(0));
    }
    // Two questions for two attempts: a refusal is not remembered.
    ASSERT_EQ(dialogs->asked.size(), 2u);
    EXPECT_TRUE(dialogs->asked[0].text.contains(folder + "/p.wav")) << dialogs->asked[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(trash() + "/files/p.wav"));
    EXPECT_TRUE(reports.empty());
}

// A turn reads the photo on a thread of its own: the window's thread reads none of it, however
// large the file (a motion photo's video after the picture here, which stays as it was).
TEST_F(FotoShowActionsTest, RotationTurnsTheJpegTheViewAndTheThumbnailAQuarter)
{
    // 16 MiB of zeros, far above the 1 MiB that the window's thread may read below, so reading the
    // whole file there would be noticed.
    QByteArray video(16 << 20, '\0');
    // Puts the type name where an MP4 file has it, after the four bytes of the first box's length.
    // The replacement is as long as what it replaces, so the size stays the same.
    video.replace(4, 4, "ftyp");
    struct Case {
        int action;
        Qt::Corner whiteCorner;
    };
    // A quarter turn to the right carries the top-left corner to the top right, one to the left
    // carries it to the bottom left.
    const Case cases[]
        = { { ACTION_ROTATE_RIGHT, Qt::TopRightCorner }, { ACTION_ROTATE_LEFT, Qt::BottomLeftCorner } };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString folder = dir + QStringLiteral("/rotate%1").arg(++n);
        QDir().mkpath(folder);
        writeMarkedJpeg(folder + "/r.jpg");
        {
            QFile photo(folder + "/r.jpg");
            ASSERT_TRUE(photo.open(QIODevice::Append));
            photo.write(video);
        }
        writeComment(folder + "/r.wav", 1.0);
        writePicture(folder + "/s.png", Qt::green);
        open({ folder + "/r.jpg" });
        // Kept for the thumbnail and the comment, which are looked up by position after the turn.
        const int index = show()->getSelectedIndex();
        // The unturned photo has to be in view first; otherwise a late first load could be taken
        // for the result of the turn.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return whiteCornerAt(window->fotoView->picture(), Qt::TopLeftCorner); }, 5000));

        // The counter is for this thread alone and is read again as soon as the action returns,
        // before the test itself reads the file.
        const qint64 before = testing_support::bytesReadByThisThread();
        window->executeAction(c.action, false);
        EXPECT_LT(testing_support::bytesReadByThisThread() - before, qint64(1) << 20)
            << "bytes of the photo read on the window's thread";
        // The turn is finished when the file on disk has its sides swapped, from 64 x 48 to 48 x
        // 64.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return QImage(folder + "/r.jpg").size() == QSize(48, 64); }, 5000));
        // What follows the picture in the file has to come through the turn byte for byte.
        EXPECT_TRUE(bytesOf(folder + "/r.jpg").endsWith(video));

        QImage stored(folder + "/r.jpg");
        EXPECT_EQ(stored.size(), QSize(48, 64));
        EXPECT_TRUE(whiteCornerAt(stored, c.whiteCorner));
        EXPECT_TRUE(bytesOf(folder + "/r.jpg").contains("keep this marker"));
        // The view shows the turned photo, and so does its thumbnail, both read again.
        QRect shown;
        // The old picture may still be shown while the new one loads, so the wait asks for both:
        // loading over and the corner in its new place.
        EXPECT_TRUE(testing_support::processEventsUntil(
            [&] {
                return !window->fotoView->isLoading()
                    && whiteCornerAt(window->fotoView->picture(), c.whiteCorner, &shown);
            },
            5000));
        // The area the view gives the picture has to turn upright too, not only the pixels in it.
        EXPECT_GT(window->fotoView->pictureRect().height(), window->fotoView->pictureRect().width());
        QRect thumbBox;
        EXPECT_TRUE(testing_support::processEventsUntil(
            [&] { return whiteCornerAt(window->thumbs->thumbnailAt(index), c.whiteCorner, &thumbBox); },
            5000));
        EXPECT_GT(thumbBox.height(), thumbBox.width());
        // Still the photo with its spoken comment.
        EXPECT_TRUE(show()->imageHasSoundTrack(index));
        saveGrab(*window, QStringLiteral("FotoShow_rotated_%1").arg(c.action));
        window.reset();
    }
    EXPECT_TRUE(reports.empty());
    // Counted over both turns: neither direction may end in a beep.
    EXPECT_EQ(dialogs->beeps, 0);
}

// A phone photo whose height is no multiple of the blocks it is stored in turns every way from the
// window, by its orientation mark: the view shows each turn, the user is told of no failure, and
// the file keeps its picture data (it grows by the mark alone).
TEST_F(FotoShowActionsTest, RotationTurnsAPhonePhotoEveryWay)
{
    const QString folder = dir + QStringLiteral("/phone");
    QDir().mkpath(folder);
    const QString path = folder + "/p.jpg";
    {
        // 40 is two and a half blocks of 16, so the blocks cannot simply be rearranged for each
        // turn without a remainder at the edge.
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter(&image).fillRect(0, 0, 16, 16, Qt::white);
        ASSERT_TRUE(image.save(path, "JPG", 95));
    }
    const QByteArray original = bytesOf(path);
    open({ path });
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return whiteCornerAt(window->fotoView->picture(), Qt::TopLeftCorner); }, 5000));
    struct Step {
        int action;
        Qt::Corner whiteCorner;
    };
    // The turns add up on the same file: the corner goes from top left to top right, then to
    // bottom right, and the turn to the left brings it back to top right.
    const Step steps[] = { { ACTION_ROTATE_RIGHT, Qt::TopRightCorner },
        { ACTION_ROTATE_RIGHT, Qt::BottomRightCorner }, { ACTION_ROTATE_LEFT, Qt::TopRightCorner } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.whiteCorner);
        window->executeAction(step.action, false);
        EXPECT_TRUE(testing_support::processEventsUntil(
            [&] {
                return !window->fotoView->isLoading()
                    && whiteCornerAt(window->fotoView->picture(), step.whiteCorner);
            },
            5000));
    }
    saveGrab(*window, QStringLiteral("FotoShow_phone_photo_turned"));
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0].text.toStdString());
    const QByteArray turned = bytesOf(path);
    // Three turns together may add fewer than 64 bytes, so the mark has to be updated in place and
    // not added anew with the picture data around it.
    EXPECT_LT(turned.size() - original.size(), 64) << "the mark alone was added";
    // The first 200 bytes are left out of the comparison, since the mark goes in near the start.
    // The rest of the original must be the end of the turned file.
    EXPECT_TRUE(turned.endsWith(original.right(original.size() - 200))) << "the picture data as it was";
}

TEST_F(FotoShowActionsTest, RotationLeavesOtherPicturesAndDamagedJpegsAsTheyWere)
{
    writePicture(photos + "/x.PNG", Qt::yellow);
    const QByteArray png = bytesOf(photos + "/x.PNG");
    open({ photos + "/x.PNG" });
    ASSERT_EQ(show()->getImage()->Name(), QStringLiteral("x.PNG"));
    window->executeAction(ACTION_ROTATE_RIGHT, false);
    // For a PNG the action does nothing and stays silent, even with the extension in capitals.
    EXPECT_EQ(bytesOf(photos + "/x.PNG"), png);
    EXPECT_EQ(dialogs->beeps, 0);
    EXPECT_TRUE(reports.empty());
    window.reset();

    // A header and nothing else, and a photo whose data ends early (a copy broken off): neither
    // is turned, and the user is told.
    writePicture(photos + "/whole.jpg", Qt::blue, QSize(640, 480));
    // Without its last 100 bytes the photo still begins like a good JPEG, so the damage shows only
    // when its data is read to the end.
    const QByteArray cut = bytesOf(photos + "/whole.jpg").chopped(100);
    // Removed so that the folder holds the cut copy and not the whole photo as well.
    QFile::remove(photos + "/whole.jpg");
    struct Damaged {
        QString name;
        QByteArray bytes;
        int action;
    };
    const Damaged damagedJpegs[] = {
        { "d.jpg", QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(200, 'x'), ACTION_ROTATE_LEFT },
        { "cut.jpg", cut, ACTION_ROTATE_RIGHT },
    };
    for (const Damaged& d : damagedJpegs) {
        SCOPED_TRACE(d.name.toStdString());
        const QString path = photos + "/" + d.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(d.bytes);
        // Closed before the window opens, so that all bytes are on disk when the show reads them.
        f.close();
        reports.clear();
        open({ path });
        ASSERT_EQ(show()->getImage()->Name(), d.name);
        window->executeAction(d.action, false);
        // The turn fails on its own thread, so the message arrives through the event loop and has
        // to be awaited.
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !reports.empty(); }, 5000));
        // A failed turn must leave the file exactly as it was, not half rewritten.
        EXPECT_EQ(bytesOf(path), d.bytes);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains("The image could not be rotated: " + path))
            << reports[0].text.toStdString();
        saveGrab(*window, QStringLiteral("FotoShow_damaged_jpeg_not_turned_") + d.name);
        window.reset();
    }

    // Nothing selected in an empty show: a beep.
    open();
    window->executeAction(ACTION_ROTATE_RIGHT, false);
    EXPECT_EQ(dialogs->beeps, 1);
}

// One dialog serves both purposes: chosen pictures are added to the show, while a chosen show file
// replaces it. The three parts build on each other, since the save question depends on the changes
// made before.
TEST_F(FotoShowActionsTest, OpeningAddsEveryChosenPictureOrLoadsAShowAfterAskingToSave)
{
    const QString more = dir + "/more";
    QDir().mkpath(more);
    writePicture(more + "/x.jpg", Qt::cyan);
    writePicture(more + "/y.jpeg", Qt::magenta);
    open({ photos + "/b.png" });
    dialogs->openAnswers.push_back({ more + "/x.jpg", more + "/y.jpeg" });
    window->executeAction(ACTION_ADD_PHOTOS, false);
    ASSERT_EQ(dialogs->opensAsked.size(), 1u);
    EXPECT_TRUE(dialogs->opensAsked[0].multiple);
    EXPECT_TRUE(dialogs->opensAsked[0].filters.contains("*.jpeg"));
    EXPECT_TRUE(dialogs->opensAsked[0].filters.contains("*.zav"));
    // The three photos of the folder and the two chosen ones.
    EXPECT_EQ(show()->Count(), 5);
    // The label counts from 1 while the index counts from 0.
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("%1/5").arg(show()->getSelectedIndex() + 1));
    QStringList names;
    show()->getImageNames(&names, false);
    EXPECT_TRUE(names.contains("x.jpg") && names.contains("y.jpeg")) << names.join(",").toStdString();
    // The added pictures have changed the show; without that, the next part would have nothing to
    // ask about.
    ASSERT_TRUE(show()->getNeedToSave());

    // A show file instead: the changed show is offered for saving first, then replaced.
    const QString other = dir + "/other";
    QDir().mkpath(other);
    writePicture(other + "/p.jpg", Qt::red);
    QFile zav(other + "/trip.ZAV");
    ASSERT_TRUE(zav.open(QIODevice::WriteOnly));
    zav.write("<zav-archive><slideshow><image filename=\"p.jpg\"/></slideshow></zav-archive>");
    zav.close();
    dialogs->openAnswers.push_back({ other + "/trip.ZAV" });
    window->executeAction(ACTION_ADD_PHOTOS, false);
    // Either kind of dialog, a question or a save dialog, counts as the offer to save, but there
    // may be only one.
    EXPECT_EQ(dialogs->asked.size() + dialogs->savesAsked.size(), 1u);
    EXPECT_EQ(show()->Count(), 1);
    // The show names its picture without a folder, so it is looked for beside the show file.
    EXPECT_EQ(show()->getImageFileForSound(0, false)->FullName(), other + "/p.jpg");
    ASSERT_TRUE(FotoUtils::getMostRecentFotoFile());
    EXPECT_EQ(FotoUtils::getMostRecentFotoFile()->FullName(), other + "/trip.ZAV");
    EXPECT_EQ(window->thumbs->count(), 1);

    // The same show again: it stays as it is, edits and all, and nothing is asked.
    show()->RemoveAt(0);
    // The removal is the edit that a second loading of the same show would undo.
    ASSERT_TRUE(show()->getNeedToSave());
    dialogs->openAnswers.push_back({ other + "/trip.ZAV" });
    window->executeAction(ACTION_ADD_PHOTOS, false);
    // The sum is still the 1 from the first loading, so this time nothing was asked. The count of
    // 0 below shows that the show was not read again.
    EXPECT_EQ(dialogs->asked.size() + dialogs->savesAsked.size(), 1u);
    EXPECT_EQ(show()->Count(), 0);
    EXPECT_TRUE(reports.empty());
}

// A show received as an archive, named on the command line: the window comes up without waiting
// for the show's files, the photo follows once they are unpacked, and their folder goes with the
// window.
TEST_F(FotoShowActionsTest, AReceivedShowComesUpAtOnceAndItsFolderGoesWithTheWindow)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPG", 95));
    // The archive holds the show's description and the one picture it names.
    testing_support::ZipBuilder()
        .add("Tellora.xml", "<zav-archive><slideshow><image filename=\"p.jpg\"/></slideshow></zav-archive>")
        .add("p.jpg", jpeg)
        .write(dir + "/received.zav");

    // Built directly, so that the count can be read before the event loop has run even once.
    window = std::make_unique<TfoFotoShow2>(QStringList { dir + "/received.zav" });
    EXPECT_EQ(show()->Count(), 0) << "the window waited for the show's files";
    window->show();
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return show()->Count() == 1; }));
    EXPECT_TRUE(near(shownCentre(), Qt::magenta));
    saveGrab(*window, QStringLiteral("FotoShow_received_show"));
    // Asked for while the window lives, since afterwards there is no show left to ask.
    const QString folder = show()->getImage()->Directory()->FullName();
    EXPECT_TRUE(QFile::exists(folder + "/p.jpg")) << folder.toStdString();
    window.reset();
    // The folder need not be gone when the destructor returns, so its removal is awaited.
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return !QFileInfo::exists(folder); }))
        << folder.toStdString() << " stayed after the window closed";
    EXPECT_TRUE(reports.empty());
}

// Tries both ways into the viewer, the command line and the open dialog. On either the user gets
// one message, and the second must also leave the present show usable.
TEST_F(FotoShowActionsTest, AShowOfANewerVersionIsRefusedOnEveryRoadAndTheWindowGoesOn)
{
    const QString newer = "This file was created with a more recent version of Tellora. Unable to read "
                          "this file. Please upgrade to the latest version of Tellora.";
    const QString other = dir + "/newer";
    QDir().mkpath(other);
    writePicture(other + "/p.jpg", Qt::red);
    // A higher number and a version that is no number at all are refused alike.
    for (const char* version : { "2", "x" }) {
        SCOPED_TRACE(version);
        const QString file = other + "/show-" + version + ".zav";
        QFile zav(file);
        ASSERT_TRUE(zav.open(QIODevice::WriteOnly));
        zav.write(QByteArray("<zav-archive version=\"") + version
            + "\"><slideshow><image filename=\"p.jpg\"/></slideshow></zav-archive>");
        zav.close();

        // Named on the command line: an empty show, and the user is told why.
        reports.clear();
        open({ file });
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains(newer)) << reports[0].text.toStdString();
        EXPECT_EQ(show()->Count(), 0);
        window.reset();

        // Chosen with Open over a show of pictures: the pictures stay, and still turn.
        reports.clear();
        open({ photos + "/b.png" });
        const int count = show()->Count();
        ASSERT_GT(count, 0);
        dialogs->openAnswers.push_back({ file });
        window->executeAction(ACTION_ADD_PHOTOS, false);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.contains(newer)) << reports[0].text.toStdString();
        EXPECT_EQ(show()->Count(), count);
        // A show made from a folder may have no show file, which counts as an empty name here. The
        // refused file must not have become the show's own, or a later save could go to it.
        EXPECT_NE(show()->getXmlFile() ? show()->getXmlFile()->FullName() : QString(), file);
        EXPECT_TRUE(show()->getRecordEnabled());
        window->executeAction(ACTION_NEXT, false);
        settle();
        saveGrab(*window, QStringLiteral("FotoShow_newer_show_refused_%1").arg(version));
        window.reset();
    }
}

// Takes two screenshots in a row into the same folder, where the second finds the first one's name
// already in use.
TEST_F(FotoShowActionsTest, ScreenshotsJoinTheShowUnderNamesOfTheirOwnAndOverwriteNothing)
{
    QImage desktop(400, 300, QImage::Format_RGB32);
    desktop.fill(QColor(200, 120, 40));
    // Stands in for the screen with one plain picture of known size and colour, so the cut-out can
    // be checked exactly.
    ScreenGrabber::setInstance(std::make_shared<PictureGrabber>(desktop));
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    ASSERT_TRUE(show()->Directory());
    const QString folder = show()->Directory()->FullName();
    for (int i = 1; i <= 2; ++i) {
        window->executeAction(ACTION_SCREENSHOT, false);
        QPointer<TfoAudioSnip> snip;
        // Dragging makes sense only once the snip window shows the whole grabbed picture, so
        // visibility, the end of the capture and the size of 400 x 300 are all awaited.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] {
                snip = window->findChild<TfoAudioSnip*>();
                return snip && snip->isVisible() && snip->isCapturing() == false
                    && snip->getPictureSize() == QPoint(400, 300);
            },
            10000));
        // Cuts out 80 - 20 = 60 by 70 - 30 = 40 pixels, the size expected of the saved files.
        drag(snip, QPoint(20, 30), QPoint(80, 70));
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return show()->Count() == 3 + i; }, 10000))
            << i;
        // The QPointer turns null when the snip window is destroyed. Waiting for that keeps the
        // next round from finding the old one.
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !snip; }, 5000))
            << "the snip goes once saved";
    }
    const QStringList shots = QDir(folder).entryList({ "screenshot*" }, QDir::Files, QDir::Name);
    ASSERT_EQ(shots.size(), 2) << shots.join(",").toStdString();
    // One of the two has the plain name; the other matches the pattern under a different name, so
    // neither replaced the other.
    EXPECT_TRUE(shots.contains("screenshot.jpg"));
    QStringList names;
    show()->getImageNames(&names, false);
    for (const QString& shot : shots) {
        EXPECT_TRUE(names.contains(shot)) << shot.toStdString();
        const QImage saved(folder + "/" + shot);
        EXPECT_EQ(saved.size(), QSize(60, 40)) << shot.toStdString();
        EXPECT_TRUE(near(saved.pixelColor(30, 20), QColor(200, 120, 40)));
    }
    // The photos and the comment that were there are untouched.
    EXPECT_EQ(QDir(photos).entryList(QDir::Files).size(), 4 + 2);
    EXPECT_TRUE(reports.empty());
}

} // namespace

// The programs' wizard service behind the same actions: a window owned by the viewer opens at the
// variant's first step over the whole show (the selected comment for editing), or the action beeps
// while this build has no such step.
TEST_F(FotoShowActionsTest, TheWizardServiceOpensTheViewersWizardsOrBeepsWhileTheirStepIsNotBuilt)
{
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    ASSERT_EQ(show()->Count(), 3);
    // Replaces the recording launcher set by the fixture, so that real wizard windows open from
    // here on.
    WindowWizardLauncher::install();
    // The mail wizard's photo worker goes on after its window is closed; the test waits for it.
    std::vector<QPointer<FotoWorker>> workers;
    TStepPrepareFiles::setWorkerObserver([&](FotoWorker* w) { workers.emplace_back(w); });
    struct Case {
        int action;
        TWizardProcess variant;
        const char* step;
    };
    // The variant does not settle the first step by itself: editing has the open variant and names
    // its step, while export and cloud share both values.
    const Case cases[] = { { ACTION_EMAIL, wpEmail, "TStepPrepareFiles" },
        { ACTION_OPTIONS, wpRecOptions, "TStepRecordOptions" },
        { ACTION_FACEBOOK, wpFacebook, "TStepFacebookTitle" },
        { ACTION_EDIT_SOUND, wpDontCare, "TStepSoundEdit" },
        { ACTION_EXPORT, wpExport, "TStepSelectAnyAction" },
        { ACTION_CLOUD, wpExport, "TStepSelectAnyAction" } };
    // Finds wizards by ownership, so one that opened without the viewer as its parent would be
    // missed and fail the test.
    auto wizardsOpen = [this] { return window->findChildren<TfoWizard*>(); };
    // The first pass uses the steps as they are built; the second adds test rows for those that
    // are not. The rows last as long as rows does, to the end of the pass.
    for (bool built : { false, true }) {
        QStringList steps;
        for (const Case& c : cases)
            steps << QLatin1String(c.step);
        const QStringList later = stepsNotBuilt(steps);
        EXPECT_TRUE(later.isEmpty()) << "every action's first step is built: "
                                     << later.join(',').toStdString();
        std::unique_ptr<TestStepRows> rows = built ? std::make_unique<TestStepRows>(later) : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.action) + (built ? ", built" : ", not built"));
            // Remembered for each case, because the fake's counter runs on through the whole test.
            const int beeps = dialogs->beeps;
            window->executeAction(c.action, false);
            const QList<TfoWizard*> opened = wizardsOpen();
            // Without the step the action must beep once and leave no window behind; the checks on
            // an open wizard are then skipped.
            if (!WizardManager::isStepBuilt(QLatin1String(c.step))) {
                EXPECT_EQ(dialogs->beeps, beeps + 1);
                EXPECT_TRUE(opened.isEmpty());
                continue;
            }
            ASSERT_EQ(opened.size(), 1);
            WizardManager* mgr = opened.front()->Manager();
            ASSERT_TRUE(mgr->Step());
            EXPECT_EQ(mgr->Step()->className(), QLatin1String(c.step));
            EXPECT_EQ(mgr->ProcessVariant(), c.variant);
            if (c.action == ACTION_EDIT_SOUND) {
                ASSERT_EQ(mgr->Sounds()->Count(), 1);
                EXPECT_EQ(mgr->Sounds()->getItem(0), show()->getSelectedItem());
            } else {
                ASSERT_EQ(mgr->Sounds()->Count(), 3);
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(mgr->Sounds()->getItem(i), show()->getItem(i));
            }
            // Closed before the next case, so that the search finds just the one that case opens.
            delete opened.front();
        }
    }
    // The observer holds a reference to the local list, so it is taken off before the list goes
    // out of scope.
    TStepPrepareFiles::setWorkerObserver({});
    // Each pointer turns null when its worker is destroyed. Up to a minute is allowed, since the
    // workers go on preparing photos after their wizard is deleted.
    EXPECT_TRUE(testing_support::processEventsUntil(
        [&] { return std::all_of(workers.begin(), workers.end(), [](const auto& w) { return w.isNull(); }); },
        60000));
    EXPECT_TRUE(reports.empty());
}
