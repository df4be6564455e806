/*
 * These tests drive the main window's photo frame as a user would, mostly through window actions,
 * and check the outcome in four places: the selected sound's attachment, the strip, the shown
 * picture and the files on disk. The fixture writes fresh photos, opens the window with its frame
 * and puts fakes in place of the greeting-card browser and the desktop grabber. Loading, turning
 * and downloading finish later, so a test starts an action, runs the event loop until a condition
 * holds, and then checks. Failures are read from reports, dialogs->shown or dialogs->beeps, which
 * a test clears before the step it wants to judge.
 */
#include "shell/tests/MainWindowFixture.h"

#include "common/AppProps.h"
#include "common/LosslessJpegRotation.h"
#include "common/ServiceAddresses.h"
#include "common/SystemInfo.h"
#include "common/tests/JpegFixtures.h"
#include "platform/registry/Registry.h"
#include "shell/FotoImageView.h"
#include "shell/FotoThumbStrip.h"
#include "shell/GreetingCardBrowser.h"
#include "shell/RecordingStateDisplay.h"
#include "shell/ScreenGrabber.h"
#include "shell/TDownLoadURLEx.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/TfoAudioSnip.h"
#include "shell/TfoImagePreview.h"
#include "shell/TfrFoto.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/TfrTopMenu.h"
#include "shell/controls/OzSplitterEx.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/IDirectoryPlayList.h"
#include "sounds/SoundImageAttachment.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/PictureSourceFakes.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/ThreadReads.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>

using namespace tellora;
using platform::registry::Hive;
using platform::registry::Registry;
using testing_support::bytesReadByThisThread;
using testing_support::processEventsUntil;
namespace fs = std::filesystem;

namespace {

// Counts the photo-change messages that reach a window.
class MessageCounter : public QObject {
public:
    // Not reset within a test, so expected values add up: 1 after adding photos, 2 after removing
    // one again.
    int photosChanged = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The message number is the application's own and no named QEvent type, hence the
        // comparison as plain integers.
        if (static_cast<int>(e->type()) == WM_PHOTOS_CHANGED)
            ++photosChanged;
        // Returning false passes the event on to the window, so counting does not change how the
        // window handles it.
        return false;
    }
};

// A new QImage has undefined pixels until it is filled, so the fill must come before the picture
// is used.
QImage solid(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Makes a screen snip independent of the machine the tests run on: the "desktop" has a known size
// and one colour.
class PictureGrabber : public ScreenGrabber {
public:
    // At 300 x 200 the picture contains the whole area the snip test drags over, from (10, 20) to
    // (170, 140).
    QImage grabDesktop() override { return solid(300, 200, QColor(20, 120, 220)); }
};

// Gives each test the same five files: two landscape JPEGs, one portrait JPEG, a PNG and a text
// file. The differing shapes and kinds let a test tell by size or content which file was shown,
// turned or refused.
class FotoFrameTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the photo folder below is made under the base's dir.
        MainWindowTest::SetUp();
        photos = dir + "/photos";
        QDir().mkpath(photos);
        red = writePhoto("red.jpg", solid(640, 480, Qt::red));
        // Portrait, unlike red and blue. It is also the shape the red photo must have after a
        // quarter turn.
        green = writePhoto("green.jpg", solid(480, 640, Qt::green));
        blue = writePhoto("blue.jpg", solid(640, 480, Qt::blue));
        QImage pngPicture = solid(200, 100, Qt::yellow);
        // A picture that is not a JPEG: it may be added like the others, but a turn has to leave
        // its bytes alone.
        png = photos + "/yellow.png";
        pngPicture.save(png);
        text = photos + "/notes.txt";
        QFile f(text);
        // The file is closed, and so flushed, when f goes out of scope at the end of the set-up,
        // before a test body reads it.
        f.open(QIODevice::WriteOnly);
        f.write("not a photo\n");
    }
    void TearDown() override
    {
        // Both instances outlive a single test. Left set, the fake browser would still be there
        // for a later test such as the greeting-card one, which first expects that there is no
        // browser.
        GreetingCardBrowser::setInstance(nullptr);
        ScreenGrabber::setInstance(nullptr);
        MainWindowTest::TearDown();
    }
    // Returns the full path, the form in which attachments and the image view report their files.
    // The file is closed on return, so the caller can hand the path on at once.
    QString writePhoto(const QString& name, const QImage& image)
    {
        const QString path = photos + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Orientation 1 is the EXIF value for an upright picture, so the stored width and height
        // are also the ones shown.
        f.write(jpeg_fixtures::jpegWithOrientation(image, 1));
        return path;
    }
    // The window with its photo frame; counts the photo-change messages from here on.
    TfrFoto& openWithFrame()
    {
        open();
        // The filter goes in before the frame is made, so a message sent while the frame is being
        // shown would be counted too.
        window->installEventFilter(&counter);
        window->showFotoFrame();
        return *window->fotoFrame();
    }
    // The window with its photo frame and the greeting-card page stood in for, opened from the
    // window, with the loopback server as the product site.
    std::shared_ptr<testing_support::FakeCardBrowser> openCardPage(
        const testing_support::LoopbackHttpServer& server)
    {
        // The order matters: the fake must be the current browser before the action asks for one,
        // and the site setting changes only after the page is opened, so the page itself is opened
        // with the address configured before.
        openWithFrame();
        auto browser = std::make_shared<testing_support::FakeCardBrowser>();
        GreetingCardBrowser::setInstance(browser);
        window->executeAction(ACTION_ECARD, false);
        // A fatal ASSERT cannot be used in a function that returns a value, so this check only
        // records the failure; callers assert the handler again before they call it.
        EXPECT_TRUE(browser->handler);
        AppProps::setStringProperty(ServiceAddresses::settingsKey(),
            QLatin1String(ServiceAddresses::kProductSite), server.url(QString()).toString());
        return browser;
    }
    SoundImageAttachment* attachmentOf(const ISoundTrackPtr& sound)
    {
        // Gives null for no sound, for a sound without an attachment and for an attachment of
        // another kind alike. Tests that must tell these apart look at getAttachment() itself.
        return sound ? dynamic_cast<SoundImageAttachment*>(sound->getAttachment()) : nullptr;
    }
    // Lists the photos in attachment order. A null attachment gives an empty list, so "nothing
    // attached" can be compared with {} without a separate check.
    static QStringList filesOf(const SoundImageAttachment* attachment)
    {
        QStringList files;
        // The null test stands in the loop condition, so getImageCount() is not called on a
        // missing attachment.
        for (int i = 0; attachment && i < attachment->getImageCount(); ++i)
            files << attachment->getImage(i)->FullName();
        return files;
    }
    // Waits until the frame's picture and thumbnails are read.
    bool settled(TfrFoto& frame)
    {
        // The event loop runs between the checks, which lets finished reads reach the frame. The
        // result is false if the state is not reached in time, so callers wrap the call in
        // ASSERT_TRUE.
        return processEventsUntil([&] {
            if (frame.imageView()->isLoading() || frame.thumbs()->thumbnailsPending())
                return false;
            // Thumbnails are demanded only of a visible strip. With a single photo the strip is
            // hidden, and the wait then ends without asking for its thumbnail.
            for (int i = 0; frame.thumbs()->isVisible() && i < frame.thumbs()->count(); ++i)
                if (frame.thumbs()->thumbnailAt(i).isNull())
                    return false;
            return true;
        });
    }
    // Sends only the release, with no press before it, since the release is what the picture
    // reacts to. The event is delivered before sendEvent returns, so its effect can be checked on
    // the next line.
    static void release(QWidget* w, QPoint pos)
    {
        // The left button is given as the one that changed, while the buttons still held are none,
        // as in a real release.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }
    // Also finds previews that are closed but not yet deleted, which is how a test sees hidden
    // ones piling up.
    QList<TfoImagePreview*> previews() { return window->findChildren<TfoImagePreview*>(); }

    QString photos, red, green, blue, png, text;
    MessageCounter counter;
};

} // namespace

TEST_F(FotoFrameTest, AddPhotosWithoutAFrameMakesOneSizesTheWindowAndAsksOnlyAfterThePostedAction)
{
    open();
    window->installEventFilter(&counter);
    ASSERT_EQ(window->fotoFrame(), nullptr);
    ASSERT_TRUE(window->recordingDisplay());
    const ISoundTrackPtr sound = window->getSound();
    ASSERT_TRUE(sound);
    // With no attachment at the start, the one found later must have been made by the action.
    ASSERT_EQ(sound->getAttachment(), nullptr);
    // One answer for one dialog: the three files the user would select together.
    dialogs->openAnswers.push_back({ red, green, blue });

    // Returns with the frame in place but before the dialog is asked; the dialog follows once the
    // event loop runs.
    window->executeAction(ACTION_ADD_PHOTOS, false);
    ASSERT_TRUE(window->fotoFrame());
    EXPECT_EQ(window->recordingDisplay(), nullptr) << "the frame brings its own recording display";
    // 940 x 660, or as much of it as the work area holds with the window's frame.
    const QRect work = window->screen()->availableGeometry();
    const QSize borders = window->frameGeometry().size() - window->size();
    // The expected size is worked out from the real screen. With a work area of 1920 x 1080 and
    // borders of 2 x 30 it is 940 x 660; with a work area of 800 x 600 it is 798 x 570.
    EXPECT_EQ(window->size(),
        QSize(
            std::min(work.width() - borders.width(), 940), std::min(work.height() - borders.height(), 660)));
    EXPECT_TRUE(work.contains(window->frameGeometry()));
    EXPECT_TRUE(dialogs->opensAsked.empty()) << "the dialog waits for the posted action";
    ASSERT_TRUE(processEventsUntil([&] { return !dialogs->opensAsked.empty(); }));
    EXPECT_TRUE(dialogs->opensAsked[0].multiple);
    // No photo folder has been remembered yet, so the dialog starts in the user's pictures folder.
    EXPECT_EQ(dialogs->opensAsked[0].initialDir,
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    EXPECT_EQ(AppProps::getAttachFotoDir(), photos);

    // Three photos for a sound without any: one new attachment, the strip, one message.
    TfrFoto& frame = *window->fotoFrame();
    EXPECT_EQ(filesOf(attachmentOf(sound)), (QStringList { red, green, blue }));
    ASSERT_TRUE(settled(frame));
    // Delivers messages still waiting in the queue, so that a second photo-change message would
    // show up in the count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.photosChanged, 1);
    EXPECT_TRUE(frame.thumbs()->isVisible());
    EXPECT_TRUE(frame.splitter()->handle(1)->isVisible());
    // The strip's height is fixed here as part of the expected layout, whatever height the window
    // got from the screen.
    EXPECT_EQ(frame.thumbs()->height(), 108);
    // QRect::bottom() is the last row inside the rectangle, so the neighbour that touches it
    // starts one further down: a menu covering rows 0 to 39 puts the frame at 40. The next check
    // uses the same rule.
    EXPECT_EQ(frame.geometry().top(), window->topMenu()->geometry().bottom() + 1);
    EXPECT_EQ(window->transportFrame()->geometry().top(), frame.geometry().bottom() + 1);
    EXPECT_EQ(frame.imageView()->fileName(), red);
    saveGrab(*window, QStringLiteral("FotoFrame_three_photos"));

    // The next time the dialog opens where the photos came from.
    dialogs->openAnswers.push_back({});
    window->executeAction(ACTION_ADD_PHOTOS, false);
    // The frame exists by now, so the dialog is asked during the action itself and no wait is
    // needed. The empty answer chooses nothing; only the starting folder matters here.
    ASSERT_EQ(dialogs->opensAsked.size(), 2u);
    EXPECT_EQ(dialogs->opensAsked[1].initialDir, photos);
}

TEST_F(FotoFrameTest, OnePhotoShowsNoStripAndItsCrossRemovesIt)
{
    TfrFoto& frame = openWithFrame();
    const ISoundTrackPtr sound = window->getSound();
    // The green photo is used because the search below looks for pure red, which this picture does
    // not contain.
    frame.addImageFiles({ green });
    ASSERT_TRUE(settled(frame));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.photosChanged, 1);
    // A strip and its splitter handle are of use only from two photos on, so both stay hidden for
    // one.
    EXPECT_FALSE(frame.thumbs()->isVisible());
    EXPECT_FALSE(frame.splitter()->handle(1)->isVisible());
    ASSERT_TRUE(frame.imageView()->hasPicture());
    const QImage grab = saveGrab(*window, QStringLiteral("FotoFrame_one_photo"));
    // The red cross at the picture's top-right corner.
    const QRect picture
        = frame.imageView()->pictureRect().translated(frame.imageView()->mapTo(window.get(), QPoint(0, 0)));
    bool cross = false;
    // Looks through the 19 columns and 18 rows at the picture's top-right corner and stops at the
    // first pure red pixel. QRect::right() is the last column inside, so a picture ending at x =
    // 499 is searched from 481 to 499. The rectangle was moved into window coordinates above
    // because the grab shows the whole window.
    for (int x = picture.right() - 18; x <= picture.right() && !cross; ++x)
        for (int y = picture.top(); y < picture.top() + 18 && !cross; ++y)
            cross = grab.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(cross);

    // Taken again in the image view's own coordinates, since the click is sent to the view and not
    // to the window.
    const QRect shown = frame.imageView()->pictureRect();
    release(frame.imageView(), QPoint(shown.right() - 5, shown.top() + 5));
    // Removing the last photo takes the attachment off the sound altogether; an empty one must not
    // stay behind.
    EXPECT_EQ(sound->getAttachment(), nullptr);
    EXPECT_EQ(frame.thumbs()->count(), 0);
    EXPECT_FALSE(frame.imageView()->hasPicture());
    QCoreApplication::processEvents();
    // One message for adding the photo and one for removing it.
    EXPECT_EQ(counter.photosChanged, 2);
    EXPECT_TRUE(previews().isEmpty()) << "the click on the cross opens no preview";
}

TEST_F(FotoFrameTest, DraggingTheFirstThumbnailOntoTheThirdReordersStripAndAttachment)
{
    TfrFoto& frame = openWithFrame();
    frame.addImageFiles({ red, green, blue });
    ASSERT_TRUE(settled(frame));
    FotoThumbStrip& strip = *frame.thumbs();
    // The thumbnail to be moved is made the current one first, as it would be at the start of a
    // drag.
    strip.setCurrentRow(0);
    // The centre of the third thumbnail, in the coordinates of the viewport, to which the drag
    // events are sent.
    const QPoint third = strip.visualItemRect(strip.item(2)).center();
    QMimeData mime;
    // The payload "0" matches the row made current above, so the drop concerns the first
    // thumbnail.
    mime.setData(QStringLiteral("application/x-tellora-foto-thumb"), "0");
    // What the desktop delivers at the end of a drag.
    QDragEnterEvent enter(third, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The enter, move and drop events are sent by hand to the viewport, where an item view
    // receives them. A real QDrag would run its own loop and need a mouse.
    QCoreApplication::sendEvent(strip.viewport(), &enter);
    QDragMoveEvent move(third, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &move);
    QDropEvent drop(QPointF(third), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &drop);
    // Dropping row 0 on row 2 puts red last and moves the other two up by one: red, green, blue
    // becomes green, blue, red.
    const QStringList expected { green, blue, red };
    EXPECT_EQ(strip.files(), expected);
    // Strip and attachment must agree after the move, because the attachment is what stays with
    // the sound.
    EXPECT_EQ(filesOf(attachmentOf(window->getSound())), expected);
    EXPECT_EQ(frame.imageView()->fileName(), red) << "the moved photo stays selected and shown";

    // Removing the selected (last) photo selects the one before it.
    window->executeAction(ACTION_REMOVE_IMAGE, false);
    EXPECT_EQ(filesOf(attachmentOf(window->getSound())), (QStringList { green, blue }));
    // Red stood in row 2. With two rows left the last valid row is 1, where blue now stands.
    EXPECT_EQ(strip.currentRow(), 1);
    EXPECT_EQ(frame.imageView()->fileName(), blue);
}

TEST_F(FotoFrameTest, OnlyPicturesAreAddedAndAFirstFileOfAnotherKindStopsTheWholeSelection)
{
    // The attached list is what the sound must hold afterwards, in the order chosen; beeps is how
    // often a refused selection or file makes itself heard.
    struct Case {
        const char* name;
        QStringList chosen;
        QStringList attached;
        int beeps;
    };
    // Position decides: a text file in front refuses the two photos behind it as well, while one
    // in the middle is left out alone. Either way there is one beep for the selection.
    const Case cases[] = {
        { "text first", { text, red, green }, {}, 1 },
        { "text among photos", { red, text, png }, { red, png }, 1 },
        { "photos only", { png, blue }, { png, blue }, 0 },
    };
    TfrFoto& frame = openWithFrame();
    const ISoundTrackPtr sound = window->getSound();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a sound without photos. The refresh makes the frame take that in,
        // and the beep count is cleared so that only this case is counted.
        sound->setAttachment(nullptr);
        frame.refresh(sound);
        dialogs->beeps = 0;
        frame.addImageFiles(c.chosen);
        EXPECT_EQ(filesOf(attachmentOf(sound)), c.attached);
        EXPECT_EQ(dialogs->beeps, c.beeps);
    }
    // A sound whose attachment is no list of photos refuses them; through the action the user is
    // told so.
    sound->setAttachment(std::make_unique<SoundAttachment>());
    // The attachment was replaced behind the frame's back, so the frame has to be told before it
    // is used again.
    frame.refresh(sound);
    // Called directly, the frame throws. The same refusal through the window's action below
    // arrives as a single report instead of an exception.
    EXPECT_THROW(frame.addImageFiles({ red }), Exception);
    dialogs->openAnswers.push_back({ red });
    reports.clear();
    window->executeAction(ACTION_ADD_PHOTOS, false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, QStringLiteral("Can not add image to attachment"));
    EXPECT_EQ(reports[0].level, 2);
}

// Settings that cannot be stored keep no photo out: the photos the user chose are added, and the
// folder not remembered is told once, as every settings write that fails.
TEST_F(FotoFrameTest, PhotosAreAddedWhenTheirFolderCannotBeRemembered)
{
    // The frame is opened while the settings can still be written, so the failed write counted
    // later belongs to adding the photos.
    TfrFoto& frame = openWithFrame();
    const ISoundTrackPtr sound = window->getSound();
    ASSERT_TRUE(sound);
    const fs::path settings = Registry::hiveFile(Hive::CurrentUser).parent_path();
    // The folder has to exist before it can be made read-only, and nothing here guarantees that
    // settings have been written already.
    fs::create_directories(settings);
    // Stays in place until the test ends, so the action and the events it causes run with the
    // folder read-only.
    const testing_support::ReadOnlyFolder readOnly(settings);
    dialogs->openAnswers.push_back({ red, green });
    reports.clear();
    window->executeAction(ACTION_ADD_PHOTOS, false);
    // The failed write is told through a dialog that may come after the action has returned, so
    // the test waits for it.
    ASSERT_TRUE(processEventsUntil([&] { return !dialogs->shown.empty(); }));
    ASSERT_TRUE(settled(frame));
    EXPECT_EQ(filesOf(attachmentOf(sound)), (QStringList { red, green }));
    // The streamed text is evaluated only when the check fails, so reports[0] is not touched while
    // the list is empty. The failed settings write must not come through this channel, which would
    // mean the photos were refused.
    EXPECT_TRUE(reports.empty()) << reports[0].text.toStdString();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    // "Permission denied" is the system's own wording for a refused write, so the message must
    // carry the cause and not just say that something failed.
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("Permission denied")))
        << dialogs->shown[0].text.toStdString();
}

TEST_F(FotoFrameTest, WithoutASelectedSoundPhotosGoToThePendingPhotos)
{
    // A folder without sounds gives a play list with nothing to select, which is the state this
    // test needs.
    const QString empty = dir + "/empty";
    QDir().mkpath(empty);
    TfrFoto& frame = openWithFrame();
    auto playList = std::make_shared<DirectoryPlayList>(DirectoryInfo::create(empty));
    window->setPlayList(playList);
    ASSERT_EQ(window->getSound(), nullptr);
    frame.addImageFiles({ red, blue });
    // Without a sound to attach to, the photos are kept in the play list's image cache, in the
    // order chosen.
    EXPECT_EQ(filesOf(playList->getImageCache()), (QStringList { red, blue }));
    ASSERT_TRUE(settled(frame));
    EXPECT_TRUE(frame.thumbs()->isVisible());
    EXPECT_EQ(frame.imageView()->fileName(), red);
    // Picking a row starts a new read of the picture, hence the second wait before the shown file
    // is checked.
    frame.thumbs()->setCurrentRow(1);
    ASSERT_TRUE(settled(frame));
    EXPECT_EQ(frame.imageView()->fileName(), blue) << "a thumbnail of the pending photos shows when picked";

    // The other sounds' photos are not the pending ones: a selected sound without photos shows none.
    window->setPlayList(std::make_shared<DirectoryPlayList>(DirectoryInfo::create(voice)));
    // Changing the play list is enough: the test calls no refresh, so the frame must follow the
    // window's selection on its own.
    EXPECT_FALSE(frame.imageView()->hasPicture());
    EXPECT_EQ(frame.thumbs()->count(), 0);
}

TEST_F(FotoFrameTest, TurningChangesAJpegOnDiskAndLeavesAPngAsItIs)
{
    TfrFoto& frame = openWithFrame();
    frame.addImageFiles({ red, png });
    ASSERT_TRUE(settled(frame));
    // The complete bytes are kept, because comparing sizes alone would miss a PNG that was merely
    // written again.
    const QByteArray pngBefore = [&] {
        QFile f(png);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    frame.thumbs()->setCurrentRow(0);
    window->executeAction(ACTION_ROTATE_RIGHT, false);
    // QImageReader takes the size from the file, so this polls the disk until the turn has been
    // stored. A quarter turn makes 480 x 640 out of 640 x 480.
    ASSERT_TRUE(processEventsUntil([&] { return QImageReader(red).size() == QSize(480, 640); }));
    // The thumbnail's longer side is 80, so 480 x 640 divided by 8 gives 60 x 80. An old thumbnail
    // would still be wider than high.
    ASSERT_TRUE(processEventsUntil([&] {
        return settled(frame) && frame.thumbs()->thumbnailAt(0).size() == QSize(60, 80)
            && frame.imageView()->pictureFullSize() == QSize(480, 640);
    })) << "the thumbnail and the picture are read again";
    window->executeAction(ACTION_ROTATE_LEFT, false);
    // The turn back must be on disk before the selection moves on to the PNG.
    ASSERT_TRUE(processEventsUntil([&] { return QImageReader(red).size() == QSize(640, 480); }));

    frame.thumbs()->setCurrentRow(1);
    window->executeAction(ACTION_ROTATE_RIGHT, false);
    // Nothing is expected to change, so there is no condition to poll for. Waiting until no turn
    // is under way, and then handling its events, gives a wrong write the chance to happen before
    // the bytes are compared.
    lossless_jpeg::waitForTurns();
    QCoreApplication::processEvents();
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pngBefore);

    dialogs->beeps = 0;
    // Row -1 clears the current item. The turn then has no photo to work on and answers with one
    // beep.
    frame.thumbs()->setCurrentRow(-1);
    window->executeAction(ACTION_ROTATE_LEFT, false);
    EXPECT_EQ(dialogs->beeps, 1) << "nothing selected to turn";
}

TEST_F(FotoFrameTest, ACutJpegIsNotTurnedAndTheUserIsTold)
{
    // The photo's data ends early (a copy broken off): turning it would store grey for the rest.
    QFile whole(red);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Only the last 100 bytes are missing. The header is intact, so the photo can still be added
    // and shown, and the damage matters first when it is turned.
    const QByteArray cut = whole.readAll().chopped(100);
    const QString path = photos + "/cut.jpg";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cut);
    // Closed so that the frame reads the complete cut file; the same QFile is opened again below
    // to compare the contents.
    f.close();

    TfrFoto& frame = openWithFrame();
    frame.addImageFiles({ path });
    ASSERT_TRUE(settled(frame));
    frame.thumbs()->setCurrentRow(0);
    reports.clear();
    window->executeAction(ACTION_ROTATE_RIGHT, false);
    // The turn fails in the background, so the report comes some time after the action has
    // returned.
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
    ASSERT_EQ(reports.size(), 1u);
    // Only the start of the message is fixed: it must name the photo, while the words after the
    // colon depend on the cause.
    EXPECT_TRUE(reports[0].text.startsWith("Error accessing image " + path + ": "))
        << reports[0].text.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A refused turn must leave the photo exactly as it was, byte for byte.
    EXPECT_EQ(f.readAll(), cut);
    saveGrab(*window, QStringLiteral("FotoFrame_cut_jpeg_not_turned"));
}

// A turn reads the photo on a thread of its own: the window's thread reads none of it and keeps
// answering meanwhile. The photo is replaced once the turn is complete, what follows its picture
// (a motion photo's video here) kept, and the frame shows it turned.
TEST_F(FotoFrameTest, ATurnReadsThePhotoOffTheWindowsThread)
{
    const QByteArray picture = [&] {
        QFile f(red);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // 24 << 20 is 25,165,824 bytes, far more than the limit checked below, so reading the file
    // even once on this thread would show.
    QByteArray video(24 << 20, '\0');
    // An MP4 file carries the type "ftyp" at byte 4, after the four-byte length of its first box.
    // Four bytes replace four, so the size stays the same.
    video.replace(4, 4, "ftyp");
    const QString path = photos + "/motion.jpg";
    {
        // The inner block closes the file before the frame opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(picture + video);
    }
    TfrFoto& frame = openWithFrame();
    frame.addImageFiles({ path });
    ASSERT_TRUE(settled(frame));
    frame.thumbs()->setCurrentRow(0);

    // Taken once the photo is loaded, so reads made for showing it do not count. A negative value
    // would make the difference below meaningless, hence the check.
    const qint64 before = bytesReadByThisThread();
    ASSERT_GE(before, 0);
    window->executeAction(ACTION_ROTATE_RIGHT, false);
    // The limit is 1 MiB, against more than 24 MiB for the photo. That leaves room for small reads
    // by the action, but not for the file.
    EXPECT_LT(bytesReadByThisThread() - before, qint64(1) << 20)
        << "bytes of the photo read on the window's thread";

    ASSERT_TRUE(processEventsUntil([&] { return QImageReader(path).size() == QSize(480, 640); }));
    // The new size can be read as soon as the photo is replaced; this also waits for the turn
    // itself to be over before the file is opened.
    lossless_jpeg::waitForTurns();
    QFile turned(path);
    ASSERT_TRUE(turned.open(QIODevice::ReadOnly));
    // Compares the whole 24 MiB tail, so a shortened or shifted video would fail.
    EXPECT_TRUE(turned.readAll().endsWith(video));
    ASSERT_TRUE(processEventsUntil(
        [&] { return settled(frame) && frame.imageView()->pictureFullSize() == QSize(480, 640); }));
    saveGrab(*window, QStringLiteral("FotoFrame_turned_off_the_windows_thread"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(FotoFrameTest, AClickOnThePictureOpensAPreviewButNotTheClickThatClosedTheDialog)
{
    TfrFoto& frame = openWithFrame();
    dialogs->openAnswers.push_back({ red });
    window->executeAction(ACTION_ADD_PHOTOS, false);
    ASSERT_TRUE(settled(frame));
    // Closing the dialog sets a time until which releases are ignored. It must still be more than
    // 1.5 seconds ahead, which also leaves time for the two clicks below.
    EXPECT_GT(frame.ignoreMouseUpUntil(), QDateTime::currentDateTime().addMSecs(1500));
    const QRect shown = frame.imageView()->pictureRect();
    const QPoint middle = shown.center();
    release(frame.imageView(), middle);
    EXPECT_TRUE(previews().isEmpty()) << "the release of the dialog's closing click";
    // Nor does that click remove the photo when it ends on the red cross.
    release(frame.imageView(), QPoint(shown.right() - 5, shown.top() + 5));
    EXPECT_TRUE(frame.imageView()->hasPicture());
    EXPECT_EQ(filesOf(attachmentOf(window->getSound())), QStringList { red });

    // Moves the limit into the past instead of sleeping until it has run out.
    frame.setIgnoreMouseUpUntil(QDateTime::currentDateTime().addSecs(-1));
    release(frame.imageView(), middle);
    // Exactly one preview: the two ignored clicks must not have opened others that appear late.
    ASSERT_EQ(previews().size(), 1);
    TfoImagePreview* preview = previews().first();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("File: red.jpg"));
    // The preview reads its picture after it is shown, so the grab and the closing click have to
    // wait for it.
    ASSERT_TRUE(processEventsUntil([&] { return preview->imageView()->hasPicture(); }));
    saveGrab(*preview, QStringLiteral("FotoFrame_preview"));
    // A click on the preview's picture closes it.
    const QPointer<TfoImagePreview> closed = preview;
    release(preview->imageView(), preview->imageView()->pictureRect().center());
    // Either outcome is right at this moment: already deleted, or hidden and waiting for its
    // deletion.
    EXPECT_TRUE(!closed || !closed->isVisible());
    // Closed, it is gone: clicks do not pile up hidden previews in the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletions normally run when control returns to the event loop, which does not
    // happen inside a test body. They were therefore run by hand just above.
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(previews().isEmpty());
}

TEST_F(FotoFrameTest, ThePreviewComesBackWhereItWasLeft)
{
    open();
    const QRect placed(120, 90, 500, 420);
    {
        // The block destroys the first preview before the second is made, so the second can take
        // its place only from what the first stored on closing.
        TfoImagePreview first(window.get(), FileInfo::create(red));
        first.setGeometry(placed);
        first.show();
        first.close();
    }
    TfoImagePreview second(window.get(), FileInfo::create(blue));
    // Checked without showing the window: the constructor alone must bring the old bounds back,
    // though the file is a different one.
    EXPECT_EQ(second.geometry(), placed);
    EXPECT_EQ(second.windowTitle(), QStringLiteral("File: blue.jpg"));
}

// A greeting card is a picture of the product site: only that is fetched and added. Anything else
// is told in words and leaves nothing behind: a page, a local file, a picture of another server (also by a
// redirect), and a "picture" no card is (one without end, one announced far larger than any
// picture a page offers, one whose header claims more pixels than photos have, a progressive one
// whose reading would hold more than a card needs beside the browser).
TEST_F(FotoFrameTest, AGreetingCardIsDownloadedAndAddedOnlyWhenItIsAPictureOfTheSite)
{
    // Two servers on different ports, so the second counts as another site although both run on
    // this machine.
    testing_support::LoopbackHttpServer server;
    testing_support::LoopbackHttpServer elsewhere;
    QByteArray card;
    {
        QBuffer buffer(&card);
        buffer.open(QIODevice::WriteOnly);
        solid(320, 200, Qt::magenta).save(&buffer, "jpeg");
    }
    server.serve(QStringLiteral("/cards/birthday.jpg"), testing_support::HttpAnswer::sized(card));
    server.serve(QStringLiteral("/cards/page.html"),
        testing_support::HttpAnswer::sized("<html><body>Choose a card</body></html>"));
    // The same valid card as on the site, so a refusal can be due only to where it comes from.
    elsewhere.serve(QStringLiteral("/x.jpg"), testing_support::HttpAnswer::sized(card));
    server.serve(QStringLiteral("/cards/away.jpg"),
        testing_support::HttpAnswer::redirect(302, elsewhere.url(QStringLiteral("/x.jpg")).toEncoded()));
    server.serve(QStringLiteral("/cards/claims.jpg"),
        testing_support::HttpAnswer::sized(jpeg_fixtures::jpegClaiming(65500, 65500)));
    // A progressive picture of 2,500 x 2,500 with data enough: its reading would hold 19 MB.
    server.serve(QStringLiteral("/cards/costly.jpg"),
        testing_support::HttpAnswer::sized(jpeg_fixtures::withCodedData(
            jpeg_fixtures::claimingSize(
                jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(16, 16), true), 2500, 2500),
            64 << 10)));
    // The start of a picture, and then more of it without end.
    server.serve(QStringLiteral("/cards/endless.jpg"), testing_support::HttpAnswer::endless(card.left(2000)));
    testing_support::HttpAnswer announced = testing_support::HttpAnswer::sized(card);
    // The body is the small card, but the announced length is 2 << 30, or 2,147,483,648 bytes. The
    // download has to give up on the announcement, as that much data never comes.
    announced.length = qint64(2) << 30;
    server.serve(QStringLiteral("/cards/announced.jpg"), announced);
    server.serve(QStringLiteral("/cards/loop.jpg"),
        testing_support::HttpAnswer::redirect(
            302, server.url(QStringLiteral("/cards/loop.jpg")).toEncoded()));
    server.serve(
        QStringLiteral("/cards/cut.jpg"), testing_support::HttpAnswer::dropped(card, card.size() / 2));
    // Headers, and then nothing until the test lets the answer go.
    server.serve(QStringLiteral("/cards/stalled.jpg"), testing_support::HttpAnswer::sized(card));
    server.holdAnswers(QStringLiteral("/cards/stalled.jpg"));

    TfrFoto& frame = openWithFrame();
    // Beeps and reports are cleared so that the two checks after the action see its own answer and
    // nothing from opening the window.
    dialogs->beeps = 0;
    reports.clear();
    window->executeAction(ACTION_ECARD, false);
    // No greeting-card page without the browser window: the user is told so, not beeped at.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, GreetingCardBrowser::missingText());
    EXPECT_EQ(dialogs->beeps, 0);

    auto browser = std::make_shared<testing_support::FakeCardBrowser>();
    GreetingCardBrowser::setInstance(browser);
    window->executeAction(ACTION_ECARD, false);
    ASSERT_TRUE(browser->handler);
    // The page must belong to the main window and open at an https address. This is checked before
    // the site setting is pointed at the plain loopback server.
    EXPECT_EQ(browser->owners.at(0), window.get());
    EXPECT_TRUE(browser->urls.at(0).startsWith(QStringLiteral("https://")));
    // The loopback server stands for the product site from here on.
    AppProps::setStringProperty(ServiceAddresses::settingsKey(),
        QLatin1String(ServiceAddresses::kProductSite), server.url(QString()).toString());
    const ISoundTrackPtr sound = window->getSound();

    // One address handed over by the card page. added tells whether the sound gets it, fetched
    // whether the site is asked for it at all.
    struct Case {
        const char* name;
        QString url;
        bool added;
        bool fetched;
        // The words a card that is not added is told with, fetched or not.
        const char* why = "";
        // The requests it makes of the site when fetched: a redirect to itself asks until the
        // download stops following.
        int requests = 1;
    };
    const auto site = [&](const char* path) { return server.url(QLatin1String(path)).toString(); };
    // Refusals come at three stages: before a request (local file, other server), during the
    // transfer (redirects, size, time, broken connection) and after it (not a picture). The
    // redirect to itself is asked 11 times, the first request and ten followed redirects.
    const Case cases[] = {
        { "a card picture", site("/cards/birthday.jpg"), true, true },
        { "a web page", site("/cards/page.html"), false, true, "not a picture" },
        { "a local file", QUrl::fromLocalFile(red).toString(), false, false,
            "no web address; cards come only from" },
        { "a picture of another server", elsewhere.url(QStringLiteral("/x.jpg")).toString(), false, false,
            "another site; cards come only from" },
        { "a redirect to another server", site("/cards/away.jpg"), false, true, "may not be fetched" },
        { "a picture larger than photos are", site("/cards/claims.jpg"), false, true, "not a picture" },
        { "a progressive picture costing more than a card", site("/cards/costly.jpg"), false, true,
            "not a picture" },
        { "a picture announced far too large", site("/cards/announced.jpg"), false, true, "larger than" },
        { "a picture without end", site("/cards/endless.jpg"), false, true, "larger than" },
        { "a redirect to itself", site("/cards/loop.jpg"), false, true, "redirects more than", 11 },
        { "a picture cut in half", site("/cards/cut.jpg"), false, true, "bytes remaining" },
        { "a server that stalls", site("/cards/stalled.jpg"), false, true, "did not end in time" },
    };
    // A stalled card gives up after this, as the download's own deadline would after minutes.
    TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds(3000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case without photos. The wait below ends as soon as an attachment exists, so
        // one left from the case before would end it at once.
        sound->setAttachment(nullptr);
        frame.refresh(sound);
        dialogs->beeps = 0;
        reports.clear();
        const QString path = QUrl(c.url).path();
        // The server's counts only grow, so the check at the end of the case works with the
        // difference.
        const int requests = server.requestCount(path);
        browser->handler(&browser->page, c.url);
        EXPECT_FALSE(browser->page.isVisible()) << "the page goes once a card is chosen";
        // Ends on whatever comes first: a beep, an attachment or a report. A beep is not expected,
        // but including it makes a wrong one fail quickly. The 30 seconds are well above the
        // 3-second cap, so the stalled card is over in time.
        ASSERT_TRUE(processEventsUntil(
            [&] { return dialogs->beeps > 0 || attachmentOf(sound) || !reports.empty(); }, 30000));
        if (c.added) {
            const QStringList files = filesOf(attachmentOf(sound));
            ASSERT_EQ(files.size(), 1);
            EXPECT_TRUE(files[0].section('/', -1).startsWith(QStringLiteral("greetingcard")));
            // The size read from the stored file shows that the whole card arrived, not merely
            // that a file was made.
            EXPECT_EQ(QImageReader(files[0]).size(), QSize(320, 200));
            EXPECT_EQ(dialogs->beeps, 0);
        } else {
            // Exactly one report, since a failed card must not be told twice.
            ASSERT_EQ(reports.size(), 1u);
            const QString words = reports[0].text;
            EXPECT_TRUE(words.startsWith("The greeting card could not be fetched from " + c.url))
                << words.toStdString();
            EXPECT_TRUE(words.contains(QLatin1String(c.why))) << words.toStdString();
            EXPECT_EQ(dialogs->beeps, 0);
            EXPECT_EQ(attachmentOf(sound), nullptr);
        }
        // Leaves out the local file, whose URL has no port, and the other server, which is checked
        // after the loop.
        if (QUrl(c.url).port() == server.port()) {
            EXPECT_EQ(server.requestCount(path), requests + (c.fetched ? c.requests : 0));
        }
    }
    // Covers both ways there: the direct address and the redirect from the site's away.jpg.
    EXPECT_EQ(elsewhere.requestCount(QStringLiteral("/x.jpg")), 0)
        << "nothing is fetched from another server";

    // A stalled card shows its download with a Cancel; the user who cancels is told nothing more.
    TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds(0));
    reports.clear();
    dialogs->beeps = 0;
    const int stalledRequests = server.requestCount(QStringLiteral("/cards/stalled.jpg"));
    // Download windows of earlier cases may still wait for their deletion, so a window counts as
    // the new one only if it was not there before.
    const QWidgetList before = QApplication::topLevelWidgets();
    browser->handler(&browser->page, site("/cards/stalled.jpg"));
    QPointer<TFoDownloadProgress> progress;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shown = dynamic_cast<TFoDownloadProgress*>(top); shown && !before.contains(top))
                progress = shown;
        // Waiting for the request as well as the window makes sure that Cancel meets a download
        // that has really begun.
        return progress && server.requestCount(QStringLiteral("/cards/stalled.jpg")) > stalledRequests;
    }));
    testing_support::saveGrab(*progress, QStringLiteral("FotoFrame_greetingcard_stalled"));
    auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The download stops at its next report, which the server's next bytes bring.
    server.releaseAnswers(QStringLiteral("/cards/stalled.jpg"));
    const QString working = SystemInfo::getWorkingDir(QStringLiteral("Tellora/Wav"))->FullName();
    const auto cards
        = [&] { return QDir(working).entryList({ QStringLiteral("greetingcard*") }, QDir::Files); };
    // The deletion of the window is deferred, so it is run by hand in each round; progress turns
    // null once the window is gone.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !progress;
        },
        30000))
        << "the download ends and its window goes";
    // The one file is the birthday card added in the first case. The cancelled download must not
    // leave a second.
    EXPECT_EQ(cards().size(), 1) << cards().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(reports.empty()) << "the user who cancelled knows";
    EXPECT_EQ(dialogs->beeps, 0);
    // The last case of the loop took the attachment off and added none, so null here means the
    // cancelled card was not added either.
    EXPECT_EQ(attachmentOf(sound), nullptr);
    // Refused downloads leave no files behind in the working folder.
    const QStringList left = QDir(SystemInfo::getWorkingDir(QStringLiteral("Tellora/Wav"))->FullName())
                                 .entryList({ QStringLiteral("greetingcard*") }, QDir::Files);
    EXPECT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
}

// A card that is not added is told once its download window has gone: the error box never stands
// beside a window that still says "Downloading".
TEST_F(FotoFrameTest, AFailedGreetingCardsDownloadWindowGoesBeforeTheFailureIsTold)
{
    testing_support::LoopbackHttpServer server;
    // Arrives complete but is no picture, so it fails after the transfer. The next one announces
    // 4000 bytes and loses its connection after 2000, so it fails during the transfer.
    server.serve(QStringLiteral("/cards/page.html"),
        testing_support::HttpAnswer::sized("<html><body>Choose a card</body></html>"));
    server.serve(
        QStringLiteral("/cards/cut.jpg"), testing_support::HttpAnswer::dropped(QByteArray(4000, 'j'), 2000));
    const auto browser = openCardPage(server);
    ASSERT_TRUE(browser->handler);
    // What stands on the screen at the moment the failure is told.
    QStringList shownWhenTold;
    // The listener runs at the moment the failure is told, which a check after the wait could not
    // catch. It goes on filling reports, because the checks below need them.
    ErrorHandler::instance().setErrorListener([&](const QString& msg, int level) {
        reports.push_back({ msg, level, "" });
        // Visibility counts here, not existence: a window already hidden but not yet deleted does
        // not stand beside the error.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<TFoDownloadProgress*>(top); progress && progress->isVisible())
                shownWhenTold << msg;
    });
    for (const char* path : { "/cards/page.html", "/cards/cut.jpg" }) {
        SCOPED_TRACE(path);
        reports.clear();
        shownWhenTold.clear();
        browser->handler(&browser->page, server.url(QLatin1String(path)).toString());
        ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }, 30000));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].text.startsWith("The greeting card could not be fetched"))
            << reports[0].text.toStdString();
        EXPECT_TRUE(shownWhenTold.isEmpty()) << "a download window still showed beside the error";
    }
}

// A card whose server sends the head of its answer and then nothing: the user's Cancel ends the
// download at once, long before the download's idle time would; the connection is let go, the
// window goes, nothing is added and nothing is said.
TEST_F(FotoFrameTest, CancelEndsAGreetingCardWhoseServerFellSilentAtOnce)
{
    testing_support::LoopbackHttpServer server;
    const QString path = QStringLiteral("/cards/silent.jpg");
    server.serve(path, testing_support::HttpAnswer::headOnly(QByteArray(40000, 'j')));
    const auto browser = openCardPage(server);
    ASSERT_TRUE(browser->handler);
    const ISoundTrackPtr sound = window->getSound();
    reports.clear();
    dialogs->beeps = 0;
    const auto cards = [] {
        return QDir(SystemInfo::getWorkingDir(QStringLiteral("Tellora/Wav"))->FullName())
            .entryList({ QStringLiteral("greetingcard*") }, QDir::Files);
    };
    // Files from before are listed first, so the comparison at the end holds whatever the working
    // folder contained.
    const QStringList cardsBefore = cards();

    const QWidgetList before = QApplication::topLevelWidgets();
    browser->handler(&browser->page, server.url(path).toString());
    QPointer<TFoDownloadProgress> progress;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shown = dynamic_cast<TFoDownloadProgress*>(top); shown && !before.contains(top))
                progress = shown;
        // Once bytes have been sent, the head of the answer is on its way, so Cancel falls into
        // the silence and not into connecting.
        return progress && server.bytesSent(path) > 0;
    }));
    testing_support::saveGrab(*progress, QStringLiteral("FotoFrame_greetingcard_silent"));
    auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The server sends nothing more: only the Cancel can end the download before its idle time
    // (a minute).
    ASSERT_TRUE(processEventsUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Both have to end: the window by its deferred deletion, run just above, and the
            // connection as the server sees it. The 30-second limit is below the idle time of a
            // minute, so the idle time cannot be what ends the download.
            return !progress && server.openConnections() == 0;
        },
        30000))
        << "the download ends, its connection closes and its window goes";
    EXPECT_TRUE(reports.empty()) << "the user who cancelled knows";
    EXPECT_EQ(dialogs->beeps, 0);
    EXPECT_EQ(attachmentOf(sound), nullptr);
    EXPECT_EQ(cards(), cardsBefore) << "nothing of the card is left";
}

TEST_F(FotoFrameTest, AScreenSnipBecomesAPhotoAndTheWindowFitsAroundIt)
{
    // Set before the action runs, so the snip works on the fixed picture and not on the real
    // desktop.
    ScreenGrabber::setInstance(std::make_shared<PictureGrabber>());
    TfrFoto& frame = openWithFrame();
    // From the top-left corner the window has room to grow, so its later size is not limited by
    // where it happened to open.
    window->move(0, 0);
    window->executeAction(ACTION_SCREENSHOT, false);
    ASSERT_TRUE(processEventsUntil([&] { return frame.snip() && frame.snip()->isVisible(); }));
    TfoAudioSnip* snip = frame.snip();
    // Coordinates are the snip window's own. A move changes no button, so it names none as its
    // cause, while the button held down is passed separately.
    auto send = [snip](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), snip->mapToGlobal(QPointF(pos)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(snip, &e);
    };
    // The drag spans 170 - 10 = 160 by 140 - 20 = 120 pixels, the size the stored screenshot must
    // have.
    send(QEvent::MouseButtonPress, QPoint(10, 20), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(170, 140), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(170, 140), Qt::NoButton);
    const ISoundTrackPtr sound = window->getSound();
    // The photo is attached some time after the release, so the attachment is the sign that the
    // snip has finished.
    ASSERT_TRUE(processEventsUntil([&] { return attachmentOf(sound) != nullptr; }));
    const QStringList files = filesOf(attachmentOf(sound));
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].section('/', -1).startsWith(QStringLiteral("screenshot")));
    EXPECT_EQ(QImageReader(files[0]).size(), QSize(160, 120));
    const QRect work = window->screen()->availableGeometry();
    // As large as the picture plus the frame's surroundings, within the work area and never below
    // the window's least size.
    const QSize wanted(std::min(160 + 470, work.width()), std::min(120 + 325, work.height()));
    // The size asked for is 630 x 445 if the work area holds it. expandedTo takes the larger value
    // in each direction: with a least size of, say, 700 x 400 the result is 700 x 445.
    EXPECT_EQ(window->size(), wanted.expandedTo(window->minimumSize()));
}

TEST_F(FotoFrameTest, HostBoundsStayInsideTheWorkArea)
{
    const QRect work(0, 0, 1000, 700);
    struct Case {
        QRect current;
        QSize wanted;
        QRect expected;
    };
    // In the second case the right edge would be at 600 + 600 = 1200, so x goes back to 1000 - 600
    // = 400; the bottom would be at 300 + 500 = 800, so y goes back to 700 - 500 = 200. A position
    // that already fits is kept, as in the first and last cases.
    const Case cases[] = {
        { { 100, 50, 500, 400 }, { 600, 500 }, { 100, 50, 600, 500 } },
        { { 600, 300, 500, 400 }, { 600, 500 }, { 400, 200, 600, 500 } }, // moved back inside
        { { 100, 50, 500, 400 }, { 1200, 800 }, { 0, 0, 1000, 700 } }, // larger than the work area
        { { 100, 50, 900, 600 }, { 300, 200 }, { 100, 50, 300, 200 } }, // it may shrink
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostBoundsFor(c.current, c.wanted, work), c.expected);
}

// The window sized for a screen snip's picture keeps its frame, title bar included, inside the
// work area: a picture taller or wider than the work area holds gets the window the work area's
// room less its frame.
TEST_F(FotoFrameTest, AWindowSizedForAPictureKeepsItsFrameInsideTheWorkArea)
{
    open();
    const QRect work = window->screen()->availableGeometry();
    const QSize borders = window->frameGeometry().size() - window->size();
    // isEmpty() is true if either measure is zero, so the platform must add to both width and
    // height. Without a frame the test would prove nothing.
    ASSERT_FALSE(borders.isEmpty()) << "the platform draws no frame here";
    // The largest inner size whose frame still fits: 1920 x 1080 with borders of 2 x 30 leaves
    // 1918 x 1050.
    const QSize room = work.size() - borders;
    struct Case {
        const char* name;
        QSize wanted;
        QPoint at;
    };
    const Case cases[] = {
        { "fits", { 700, 500 }, { 40, 30 } },
        { "near the bottom right", { 700, 500 }, { work.right() - 100, work.bottom() - 100 } },
        { "taller than the work area", { 700, work.height() + 50 }, { 40, 30 } },
        { "wider than the work area", { work.width() + 50, 500 }, { 40, 30 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->move(c.at);
        // The same starting size for each case, so the outcome does not depend on the case before.
        window->resize(664, 362);
        // Moves and resizes may reach the window system only with the events, so they are handled
        // before the call and again before the result is read.
        QCoreApplication::processEvents();
        sizeHostWithinWorkArea(window.get(), c.wanted);
        QCoreApplication::processEvents();
        // Only the side that is too large is cut: with the 1918 x 1050 above, a wish for 700 x
        // 1130 becomes 700 x 1050.
        EXPECT_EQ(window->size(), c.wanted.boundedTo(room));
        EXPECT_TRUE(work.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    }
}

TEST_F(FotoFrameTest, TheRecordingStateAndLevelShowOverThePicture)
{
    TfrFoto& frame = openWithFrame();
    frame.addImageFiles({ red });
    ASSERT_TRUE(settled(frame));
    recordThroughWindow(true);
    RecordingStateDisplay* display = frame.stateDisplay();
    EXPECT_TRUE(display->LedRed()->isVisible());
    // As a child of the image view the lamp lies over the picture and moves with it.
    EXPECT_EQ(display->LedRed()->parentWidget(), frame.imageView());
    // The level is passed in directly, so the meter moves whatever the microphone delivers.
    window->onVolumeLevel(nullptr, 20000);
    EXPECT_GT(display->meter()->Level(), 0);
    saveGrab(*window, QStringLiteral("FotoFrame_recording"));
    window->executeAction(ACTION_STOP, false);
    // Recording ends some time after the action; waiting for the idle state keeps the tear-down
    // from meeting a running recording.
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
}

TEST_F(FotoFrameTest, SelectingASoundWithPhotosBringsTheFrameWhichThenFollowsTheSelection)
{
    open();
    const ISoundTrackPtr first = window->getSound();
    window->executeAction(ACTION_NEXT, false);
    // The photos are attached while another sound is selected, so the frame can come only from
    // selecting the first one again.
    ASSERT_NE(window->getSound(), first);
    auto attached = std::make_unique<SoundImageAttachment>();
    attached->addImage(FileInfo::create(red));
    attached->addImage(FileInfo::create(blue));
    first->setAttachment(std::move(attached));
    // An attachment given to a sound that is not selected must not bring up the frame.
    EXPECT_EQ(window->fotoFrame(), nullptr);

    window->executeAction(ACTION_PREVIOUS, false);
    ASSERT_TRUE(window->fotoFrame());
    TfrFoto& frame = *window->fotoFrame();
    EXPECT_EQ(frame.thumbs()->files(), (QStringList { red, blue }));
    ASSERT_TRUE(settled(frame));
    EXPECT_EQ(frame.imageView()->fileName(), red);

    window->executeAction(ACTION_NEXT, false);
    // The same object, not a new one: once made, the frame is kept for sounds without photos and
    // just shows itself empty.
    EXPECT_EQ(window->fotoFrame(), &frame) << "the frame stays";
    EXPECT_EQ(frame.thumbs()->count(), 0);
    EXPECT_FALSE(frame.imageView()->hasPicture());
    EXPECT_FALSE(frame.thumbs()->isVisible());
}
