/*
 * Runs a FotoPanel2 on the recorder window and compares its widgets with the SoundImageAttachment
 * of the selected sound. Photos come in through addFiles, the file dialog, a screenshot or a
 * greeting card; the last two finish later, so those tests pump the event loop until a condition
 * holds. A sound must be selected before photos() can give an attachment, which is why openPanel
 * selects a.wav before it builds the panel. The grabber, card browser and movie launcher are
 * process-wide settings that TearDown resets. Two plain tests check the window's size and position
 * arithmetic without a window.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/FotoPanel2.h"
#include "addin-pages/SoundDialogShape.h"
#include "common/ServiceAddresses.h"
#include "common/SystemInfo.h"
#include "photos/FlashWorker.h"
#include "platform/swf/SwfReader.h"
#include "shell/FotoImageView.h"
#include "shell/FotoThumbStrip.h"
#include "shell/GreetingCardBrowser.h"
#include "shell/ScreenGrabber.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/TfoAudioSnip.h"
#include "shell/TfrFoto.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundImageAttachment.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/PictureSourceFakes.h"

#include <QBuffer>
#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <span>

// The Photo tab's panel on the recorder window's open tray, over the window's folder playlist with
// a.wav selected, the real sound manager and the fake recorder component; photos are JPEGs and
// PNGs the test draws.

using testing_support::FakeCardBrowser;
using testing_support::PictureGrabber;
using testing_support::processEventsUntil;

namespace {

// Sends one mouse event straight to the widget, given a position in the widget's own coordinates.
// The buttons argument is the state after the event, so a press passes the left button and a
// release passes none.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Qt reports no causing button for a move; the held button shows only in buttons. The global
    // position is derived from the local one, so both name the same point.
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent runs the handler before it returns, so the event can live on the stack and a test
    // can send press, move and release in a row.
    QCoreApplication::sendEvent(w, &event);
}

class FotoPanel2Test : public SoundDialogWindowTest {
protected:
    // The panel goes before the base class clears up the window it was built on.
    void TearDown() override
    {
        delete panel.data();
        // These settings outlive a test, so a fake left in place would answer in the tests that
        // run after it.
        ScreenGrabber::setInstance(nullptr);
        GreetingCardBrowser::setInstance(nullptr);
        // The launcher installed by the screenshot test holds a reference to a local vector of
        // that test, so it must not stay installed once the test has ended.
        FlashWorker::setLauncher({});
        SoundDialogWindowTest::TearDown();
    }

    // Brings the window to the point where photos can be added: module chosen, window open, tray
    // out, sound selected, then the panel. The module is set before open() and the sound is
    // selected before the panel is constructed.
    FotoPanel2& openPanel()
    {
        useModule("mso-outlook");
        TFoSoundDialog2& w = open();
        w.onTrayPageAdjust(true, 0, 0);
        // The cast is to a reference, so a window with another kind of playlist throws
        // std::bad_cast here instead of failing later on a null pointer.
        auto& list = dynamic_cast<IDirectoryPlayList&>(*w.getPlayList());
        EXPECT_GE(list.selectFile(FileInfo::create(voice + QStringLiteral("/a.wav"))), 0);
        // The panel starts at 402, 134 and leaves 45 pixels free at the right and at the bottom:
        // 447 - 402 = 45 and 179 - 134 = 45.
        panel = new FotoPanel2(&w, &w, QRect(402, 134, w.width() - 447, w.height() - 179), false);
        panel->show();
        return *panel;
    }
    // Draws a one-colour picture in the test's folder and returns its full path. QImage::save
    // takes the format from the extension, so the name decides between JPEG and PNG. A subfolder
    // in the name must exist already, as save does not create it.
    QString picture(const QString& name, QColor colour, QSize size = { 320, 240 })
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir + u'/' + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Finds a control by type and object name. The result is null when the panel has no such
    // child, which one test uses to show that a control has not been created yet.
    template <class Control> Control* control(const char* name) const
    {
        return panel->findChild<Control*>(QLatin1String(name));
    }
    ISoundTrackPtr sound() const { return window->getPlayList()->getSelectedItem(); }
    // Null when no sound is selected, when the sound has no attachment or when the attachment is
    // of another type. Tests that expect no photos compare with null; the others dereference the
    // result only after photos were added.
    SoundImageAttachment* photos() const
    {
        return sound() ? dynamic_cast<SoundImageAttachment*>(sound()->getAttachment()) : nullptr;
    }
    // File names without their folders, in the attachment's order, so one comparison checks both
    // content and sequence. Without an attachment the list is empty.
    QStringList photoNames() const
    {
        QStringList names;
        if (SoundImageAttachment* a = photos())
            for (int i = 0; i < a->getImageCount(); ++i)
                names.append(a->getImage(i)->Name());
        return names;
    }
    // Waits up to 10 seconds until the large view has finished with this file. The name alone
    // would not do: the picture must be there and loading must be over before a grab or a click on
    // it means anything.
    bool shows(const QString& path) const
    {
        auto* view = control<FotoImageView>("imageView");
        return processEventsUntil(
            [&] { return view->fileName() == path && view->hasPicture() && !view->isLoading(); }, 10000);
    }

    // Becomes null by itself when the panel is destroyed, so the delete in TearDown is harmless if
    // no panel was made or it is already gone.
    QPointer<FotoPanel2> panel;
};

} // namespace

// Width and height are decided separately, the larger of present and stored winning: 1200 x 700
// with a stored 1000 x 800 becomes 1200 x 800. With a photo show the stored size is ignored.
TEST(FotoPanel2Rule, TheHostGrowsToTheStoredSizeButNeverShrinksAndAPhotoShowKeepsItsSize)
{
    struct Case {
        QSize present, stored;
        bool photoShow;
        QSize wanted;
    };
    const Case cases[] = {
        { { 920, 700 }, { 1000, 800 }, false, { 1000, 800 } },
        { { 1200, 700 }, { 1000, 800 }, false, { 1200, 800 } },
        { { 900, 900 }, { 1000, 800 }, false, { 1000, 900 } },
        { { 920, 700 }, { 1000, 800 }, true, { 920, 700 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FotoPanel2::enlargedHostSize(c.present, c.stored, c.photoShow), c.wanted);
}

// The work area's right edge is 1920 + 1280 = 3200. A window at 2400 with width 1000 would end at
// 3400, so it moves left by 200 to 2200; one at y 400 with height 800 would end at 1200, 216 past
// 984, so it moves up to 184. Only a size larger than the work area is cut. The start at 1920
// shows that the limits are the monitor's own and not zero.
TEST(FotoPanel2Rule, AWindowThatWouldPassTheWorkAreaMovesBackOrIsCutToIt)
{
    // A second monitor to the right of the first: its work area starts at 1920.
    const QRect work(1920, 0, 1280, 984);
    struct Case {
        QRect current;
        QSize wanted;
        QRect result;
    };
    const Case cases[] = {
        { { 2000, 100, 900, 700 }, { 1000, 800 }, { 2000, 100, 1000, 800 } }, // fits
        { { 2400, 100, 900, 700 }, { 1000, 800 }, { 2200, 100, 1000, 800 } }, // moved left
        { { 2000, 400, 900, 700 }, { 1000, 800 }, { 2000, 184, 1000, 800 } }, // moved up
        { { 2000, 100, 900, 700 }, { 1500, 1100 }, { 1920, 0, 1280, 984 } }, // cut at the work area's edges
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostBoundsFor(c.current, c.wanted, work), c.result);
}

// One long session in which each step starts from the photos, times and selected row the previous
// one left, so steps cannot be moved or dropped on their own.
TEST_F(FotoPanel2Test, PhotosAreAddedShownTimedReorderedAndRemoved)
{
    FotoPanel2& p = openPanel();
    ASSERT_TRUE(control<QLabel>("imgThumbs") && control<QLabel>("imgThumbs")->isVisible())
        << "the teaser stands in for the photo";
    EXPECT_FALSE(control<FotoImageView>("imageView")->isVisible());
    saveGrab(*window, QStringLiteral("FotoPanel2_teaser"));
    // Every text of the teaser shows whole inside the tray, on a screen narrower than the tray
    // was drawn for too: a text too long for one line wraps.
    const QRect tray = sound_dialog_shape::trayInside(window->size());
    for (const QLabel* label : p.findChildren<QLabel*>()) {
        // Hidden labels and labels without text have nothing that could be cut off.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        // The tray rectangle is worked out from the window's size, so the label's position is
        // mapped into window coordinates before the two are compared.
        const QRect place(label->mapTo(window.get(), QPoint(0, 0)), label->size());
        EXPECT_LE(place.right(), tray.right());
        // A wrapping label may be narrower than its text but must be high enough for the lines
        // that its width forces; a label that does not wrap must be as wide as its size hint.
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        else
            EXPECT_GE(label->width(), label->sizeHint().width());
    }

    // One photo: large, without thumbnails, stopwatch or timing.
    const QString red = picture(QStringLiteral("red.jpg"), Qt::red);
    p.addFiles({ red });
    EXPECT_EQ(photoNames(), QStringList { "red.jpg" });
    EXPECT_FALSE(control<QLabel>("imgThumbs")->isVisible());
    EXPECT_FALSE(control<FotoThumbStrip>("thumbs")->isVisible());
    EXPECT_FALSE(control<OzBiColorTransButton>("btnStopwatch")->isVisible());
    // The timing frame does not exist before the stopwatch is clicked, so the lookup gives null
    // and not a hidden frame.
    EXPECT_EQ(control<QFrame>("panTiming"), nullptr);
    ASSERT_TRUE(shows(red));
    saveGrab(*window, QStringLiteral("FotoPanel2_one_photo"));

    // Three: the strip and the stopwatch; the stopwatch opens the timing controls.
    const QString green = picture(QStringLiteral("green.png"), Qt::darkGreen);
    const QString blue = picture(QStringLiteral("blue.jpeg"), Qt::blue);
    p.addFiles({ green, blue });
    EXPECT_EQ(photoNames(), (QStringList { "red.jpg", "green.png", "blue.jpeg" }));
    auto* strip = control<FotoThumbStrip>("thumbs");
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->count(), 3);
    ASSERT_TRUE(control<OzBiColorTransButton>("btnStopwatch")->isVisible());
    // The frame is looked up right after the click with no wait, so it has to be created within
    // the click handler.
    control<OzBiColorTransButton>("btnStopwatch")->click();
    auto* timing = control<QFrame>("panTiming");
    ASSERT_TRUE(timing && timing->isVisible());
    EXPECT_FALSE(control<OzBiColorTransButton>("btnStopwatch")->isVisible());
    auto* edit = control<QLineEdit>("edTiming");
    auto* automatic = control<QRadioButton>("rbTimingAuto");
    auto* fixed = control<QRadioButton>("rbTimingExplicit");

    // The first photo's time is always 0 and cannot be edited.
    strip->setCurrentRow(0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_FALSE(fixed->isEnabled());

    // A time for the second; one before it for the third switches the third to Auto.
    strip->setCurrentRow(1);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(automatic->isChecked());
    // Setting the text is enough to store the time and to switch from Auto to the explicit choice.
    // Positions count ten million to one unit of the edit, so 5 is stored as 50,000,000.
    edit->setText(QStringLiteral("5"));
    EXPECT_EQ(photos()->getImageInfo(1)->Position(), 50'000'000);
    EXPECT_TRUE(fixed->isChecked());
    strip->setCurrentRow(2);
    // 3 would be 30,000,000, which lies before the second photo's 50,000,000. The third photo is
    // left with no position, and the second must keep its own, which is checked on returning to
    // row 1.
    edit->setText(QStringLiteral("3"));
    EXPECT_EQ(photos()->getImageInfo(2)->Position(), ImageInfo::kNoPosition);
    EXPECT_TRUE(automatic->isChecked());
    strip->setCurrentRow(1);
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    EXPECT_TRUE(fixed->isChecked());
    ASSERT_TRUE(shows(green));
    saveGrab(*window, QStringLiteral("FotoPanel2_three_photos_timing"));

    // How the photos travel with a mail.
    auto* packType = control<QComboBox>("comboPackType");
    // A key press takes the combo box's user path, which also emits activated; setCurrentIndex
    // would not.
    QTest::keyClick(packType, Qt::Key_Down);
    EXPECT_EQ(photos()->getPackType(), sptFlashMovie);

    // Dropping the first thumbnail on the third puts it after the third.
    strip->setCurrentRow(0);
    // The current row is the one that is moved, and the drop point is the centre of the third
    // thumbnail. The attachment and the strip hold the order separately, so both are checked
    // afterwards.
    ASSERT_TRUE(strip->dropAt(strip->visualItemRect(strip->item(2)).center()));
    EXPECT_EQ(photoNames(), (QStringList { "green.png", "blue.jpeg", "red.jpg" }));
    EXPECT_EQ(strip->files(), (QStringList { green, blue, red }));

    // Removing the last of several selects the new last.
    strip->setCurrentRow(2);
    // The picture must have loaded first, because the click below is placed by the rectangle it is
    // drawn in.
    ASSERT_TRUE(shows(red));
    auto* view = control<FotoImageView>("imageView");
    const QRect shown = view->pictureRect();
    // The spot that removes a photo is in the picture's top right corner; the click lands 5 pixels
    // inside both edges. With two photos left, row 2 no longer exists and row 1 becomes current.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(shown.right() - 5, shown.top() + 5));
    EXPECT_EQ(photoNames(), (QStringList { "green.png", "blue.jpeg" }));
    EXPECT_EQ(strip->currentRow(), 1);
    EXPECT_TRUE(shows(blue));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// Tells two kinds of refusal apart: a list that begins with a file of another type is turned down
// whole with a beep, while a list of picture names is worked through and each unreadable file is
// reported.
TEST_F(FotoPanel2Test, OnlyPicturesThatCanBeReadAreAdded)
{
    FotoPanel2& p = openPanel();
    const QString text = dir + QStringLiteral("/notes.txt");
    const QString broken = dir + QStringLiteral("/broken.jpg");
    // Both files hold the same plain text; only the extension differs, so broken.jpg passes as a
    // picture by name and fails when it is read.
    for (const QString& path : { text, broken }) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    const QString good = picture(QStringLiteral("good.jpg"), Qt::yellow);

    p.addFiles({ text, good });
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(sound()->getAttachment(), nullptr) << "a list that starts with another file adds nothing";

    // The good file sits between two bad ones, so a failure must neither stop the run nor undo
    // what was added.
    p.addFiles({ broken, good, dir + QStringLiteral("/missing.png") });
    EXPECT_EQ(photoNames(), QStringList { "good.jpg" });
    // Exactly two reports also means that the first call, which only beeped, reported nothing.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, QStringLiteral("Error accessing image broken.jpg"));
    EXPECT_EQ(reports[1].text, QStringLiteral("Error accessing image missing.png"));

    // Through the dialog (the teaser's first third): the chosen folder is where it opens next.
    const QString more = picture(QStringLiteral("more.png"), Qt::gray);
    // The fake dialog answers its first opening with one file and its second with an empty list.
    // The second call is made only to see which folder the dialog was asked to start in.
    dialogs->openAnswers = { { more }, {} };
    p.executeTeaserAction(960, false);
    EXPECT_EQ(photoNames(), (QStringList { "good.jpg", "more.png" }));
    EXPECT_EQ(AppProps::getAttachFotoDir(), dir);
    p.executeTeaserAction(960, false);
    ASSERT_EQ(dialogs->opensAsked.size(), 2u);
    EXPECT_EQ(dialogs->opensAsked[1].initialDir, dir);
    EXPECT_TRUE(dialogs->opensAsked[1].multiple);
}

// The stored size takes effect on the first addition, so it is written after the panel is open and
// before addFiles is called.
TEST_F(FotoPanel2Test, TheWindowGrowsOnceToTheStoredSizeWithinTheWorkArea)
{
    FotoPanel2& p = openPanel();
    AppProps::setIntegerProperty(
        AppProps::subKey(QStringLiteral("Windows")), QStringLiteral("FotoPanel2.w"), 1010);
    AppProps::setIntegerProperty(
        AppProps::subKey(QStringLiteral("Windows")), QStringLiteral("FotoPanel2.h"), 790);
    // Taken before the addition, since the expected bounds are worked out from the old position
    // and size.
    const QRect before = window->geometry();
    const QRect work = window->screen()->availableGeometry();
    p.addFiles({ picture(QStringLiteral("one.jpg"), Qt::cyan) });
    // The offscreen screen is narrower than the stored width: the window is cut to the work area,
    // but not below its own minimum.
    QRect expected
        = hostBoundsFor(before, FotoPanel2::enlargedHostSize(before.size(), QSize(1010, 790), false), work);
    // Qt does not make a window smaller than its minimum size, so a cut to the work area can end
    // wider or higher than the work area allows.
    expected.setSize(expected.size().expandedTo(window->minimumSize()));
    EXPECT_EQ(window->geometry(), expected);
    // The expected rectangle comes from the panel's own rule functions, so the height is checked
    // as a plain number too. This needs a work area at least 790 high.
    EXPECT_EQ(window->height(), 790);

    // A later resize with a photo shown is remembered; it does not make the panel grow again.
    window->resize(950, 650);
    // Lets pending events run so that the new size has been stored before it is read back.
    QCoreApplication::processEvents();
    const QString windows = AppProps::subKey(QStringLiteral("Windows"));
    EXPECT_EQ(AppProps::getIntegerProperty(windows, QStringLiteral("FotoPanel2.w"), 0), 950);
    EXPECT_EQ(AppProps::getIntegerProperty(windows, QStringLiteral("FotoPanel2.h"), 0), 650);
    p.addFiles({ picture(QStringLiteral("two.jpg"), Qt::magenta) });
    EXPECT_EQ(window->size(), QSize(950, 650)) << "only the first addition grows the window";
}

// The idle state is passed to the panel directly, and the buttons must have changed by the time
// onStateChanged returns.
TEST_F(FotoPanel2Test, IdleInTheAddInDisablesTheFourButtons)
{
    FotoPanel2& p = openPanel();
    for (const char* name : { "btnImage", "btnScreenshot", "btnGreetingCard" })
        EXPECT_TRUE(control<TOzSpeedButton>(name)->isEnabled()) << name;
    p.onStateChanged(SoundMgrIdle::instance());
    for (const char* name : { "btnImage", "btnScreenshot", "btnGreetingCard", "btnPreviewMovie" })
        EXPECT_FALSE(control<TOzSpeedButton>(name)->isEnabled()) << name;
    // 960 is a valid action that other tests pass with false; here, in the idle state and with
    // true, it must throw.
    EXPECT_THROW(p.executeTeaserAction(960, true), Exception);
    // Written as try and catch because the message is compared as well; ADD_FAILURE covers the
    // case that nothing is thrown. 963 is the first number after the three actions 960 to 962.
    try {
        p.executeTeaserAction(963, false);
        ADD_FAILURE() << "963 is no teaser action";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("Action not supported in this context: 963 (e394557)"));
    }
}

TEST_F(FotoPanel2Test, AScreenshotJoinsTheSoundAndThePreviewIsAMovieThatOpens)
{
    FotoPanel2& p = openPanel();
    QImage desktop(400, 300, QImage::Format_RGB32);
    desktop.fill(QColor(30, 120, 200));
    // Must be in place before action 961 runs, so that the screenshot is taken from this drawn
    // picture and not from the real screen.
    ScreenGrabber::setInstance(std::make_shared<PictureGrabber>(desktop));

    p.executeTeaserAction(961, false);
    TfoAudioSnip* snip = nullptr;
    // The snipping window is created some time after the action returns, so the search is repeated
    // until it exists and is visible. A null pointer counts as not yet.
    ASSERT_TRUE(processEventsUntil([&] {
        snip = p.findChild<TfoAudioSnip*>();
        return snip && snip->isVisible();
    }));
    // Drags a selection from 20, 30 to 180, 150. The saved picture must be 180 - 20 = 160 wide and
    // 150 - 30 = 120 high.
    mouse(snip, QEvent::MouseButtonPress, QPoint(20, 30), Qt::LeftButton);
    mouse(snip, QEvent::MouseMove, QPoint(180, 150), Qt::LeftButton);
    mouse(snip, QEvent::MouseButtonRelease, QPoint(180, 150), Qt::NoButton);
    ASSERT_TRUE(processEventsUntil([&] { return photos() && photos()->getImageCount() == 1; }, 5000));
    const IFileInfoPtr shot = photos()->getImage(0);
    EXPECT_TRUE(shot->Name().startsWith(QLatin1String("screenshot")));
    EXPECT_EQ(shot->Extension(), QStringLiteral(".jpg"));
    // Both folders are compared as canonical paths, so a symbolic link or another spelling of the
    // same folder makes no difference.
    EXPECT_EQ(QDir(shot->Directory()->FullName()).canonicalPath(),
        QDir(SystemInfo::getWorkingDir(QStringLiteral("Tellora\\Wav"))->FullName()).canonicalPath());
    QImageReader reader(shot->FullName());
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(160, 120));

    // The preview: offered while a WAV take is ready, a movie the strict reader accepts, opened.
    std::vector<QString> launched;
    // Records the file in place of opening a player. The vector is captured by reference and so
    // must live until the launcher is reset.
    FlashWorker::setLauncher([&launched](const QString& file, int, int) {
        launched.push_back(file);
        return true;
    });
    SoundMgr& mgr = SoundMgr::getInstance();
    // Sound and recording mode are set before the new state is announced, and the button is
    // checked directly after that call.
    mgr.setSound(sound());
    mgr.getRecordingOptions()->setRecMode(rmWav);
    p.onStateChanged(SoundMgrPausingRecord::instance());
    auto* preview = control<TOzSpeedButton>("btnPreviewMovie");
    ASSERT_TRUE(preview->isEnabled() && preview->isVisible());
    QTest::mouseClick(preview, Qt::LeftButton);
    // The movie is built after the click returns, so the test waits up to a minute for the
    // launcher to be called.
    ASSERT_TRUE(processEventsUntil([&] { return !launched.empty(); }, 60000));
    EXPECT_TRUE(QFileInfo(launched[0]).fileName().startsWith(QLatin1String("preview")));
    EXPECT_TRUE(launched[0].contains(QLatin1String("FotoMail")));
    QFile movie(launched[0]);
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    const QByteArray data = movie.readAll();
    const auto read = platform::swf::SwfReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(data.data()), std::size_t(data.size())));
    // A movie can be returned and still have problems listed, so both are checked; the assertion
    // comes first because without a movie the error text is the useful output.
    ASSERT_TRUE(read.movie) << read.error;
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
}

// The fake browser keeps the handler it was given, and the test plays the user by calling it with
// a page and an address. One card is no picture, one is from another site and one is good.
TEST_F(FotoPanel2Test, AGreetingCardChosenOnItsPageIsFetchedAndAdded)
{
    testing_support::LoopbackHttpServer server;
    QByteArray card;
    {
        // The inner block closes the buffer, so the JPEG bytes are complete before the server gets
        // them.
        QBuffer buffer(&card);
        buffer.open(QIODevice::WriteOnly);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        image.save(&buffer, "jpeg");
    }
    server.serve(QStringLiteral("/cards/birthday.jpg"), testing_support::HttpAnswer::sized(card));
    server.serve(
        QStringLiteral("/cards/error.html"), testing_support::HttpAnswer::sized("<html>gone</html>"));

    FotoPanel2& p = openPanel();
    // Clears what opening the panel may have reported, so the count below belongs to the action
    // alone.
    reports.clear();
    p.executeTeaserAction(962, false);
    // No greeting-card page without the browser window: the user is told so, not beeped at.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, GreetingCardBrowser::missingText());

    auto browser = std::make_shared<FakeCardBrowser>();
    GreetingCardBrowser::setInstance(browser);
    p.executeTeaserAction(962, false);
    ASSERT_TRUE(browser->handler);
    EXPECT_EQ(browser->owners.at(0), window.get());
    EXPECT_TRUE(browser->urls.at(0).endsWith(QStringLiteral("/tellora/index.php")));
    // Cards are pictures of the product site: the loopback server stands for it from here on.
    AppProps::setStringProperty(ServiceAddresses::settingsKey(),
        QLatin1String(ServiceAddresses::kProductSite), server.url(QString()).toString());

    reports.clear();
    const QString page = server.url(QStringLiteral("/cards/error.html")).toString();
    // The page must be hidden when the handler returns, although the result of the fetch arrives
    // later and has to be waited for.
    browser->handler(&browser->page, page);
    EXPECT_FALSE(browser->page.isVisible()) << "the page goes once a card is chosen";
    // A page is no card: the user is told why nothing was added.
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }, 10000));
    EXPECT_TRUE(reports[0].text.startsWith("The greeting card could not be fetched from " + page))
        << reports[0].text.toStdString();
    EXPECT_EQ(photos(), nullptr);

    // An address of another site is refused before anything is fetched, in words too.
    reports.clear();
    // The path is one the server does offer, so only the site part of the address can cause the
    // refusal.
    const QString foreign = QStringLiteral("http://127.0.0.1:9/cards/birthday.jpg");
    browser->handler(&browser->page, foreign);
    // There is no wait before this check: the refusal has to be reported within the handler call.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.startsWith("The greeting card could not be fetched from " + foreign))
        << reports[0].text.toStdString();
    EXPECT_TRUE(reports[0].text.contains("cards come only from")) << reports[0].text.toStdString();
    EXPECT_EQ(photos(), nullptr);

    browser->handler(&browser->page, server.url(QStringLiteral("/cards/birthday.jpg")).toString());
    ASSERT_TRUE(processEventsUntil([&] { return photos() && photos()->getImageCount() == 1; }, 10000));
    EXPECT_TRUE(photos()->getImage(0)->Name().startsWith(QLatin1String("greetingcard")));
    EXPECT_EQ(QImageReader(photos()->getImage(0)->FullName()).size(), QSize(300, 200));
    EXPECT_EQ(dialogs->beeps, 0);
    // Still the one report of the refused address; fetching the good card added none.
    EXPECT_EQ(reports.size(), 1u);
}

namespace {

// A folder playlist that keeps its photos in a folder of its own and keeps what it was told.
class PhotoFolderPlayList : public DirectoryPlayList, public IImageFolderPlayList {
public:
    // The sounds' folder goes to the base class and the photos' folder is kept here, so the two
    // can differ.
    PhotoFolderPlayList(const IDirectoryInfoPtr& sounds, IDirectoryInfoPtr photos)
        : DirectoryPlayList(sounds)
        , fPhotos(std::move(photos))
    {
    }
    IDirectoryInfoPtr getImageFolder() override { return fPhotos; }
    // Notes only the kind of change, in the order of the calls; the sound is ignored.
    void imagesChanged(const ISoundTrackPtr&, TImageAttachmentChange change) override
    {
        changes.push_back(change);
    }
    std::vector<TImageAttachmentChange> changes;

private:
    IDirectoryInfoPtr fPhotos;
};

} // namespace

// Sets the window up by hand because open() must be given this playlist; the remaining steps match
// openPanel. The test keeps its own pointer to the playlist to read the recorded changes at the
// end.
TEST_F(FotoPanel2Test, APlaylistWithAPhotoFolderGetsCopiesAndHearsOfEveryChange)
{
    useModule("mso-outlook");
    const QString kept = dir + QStringLiteral("/kept");
    QDir().mkpath(kept);
    auto playList
        = std::make_shared<PhotoFolderPlayList>(DirectoryInfo::create(voice), DirectoryInfo::create(kept));
    TFoSoundDialog2& w = open(playList);
    w.onTrayPageAdjust(true, 0, 0);
    ASSERT_GE(playList->selectFile(FileInfo::create(voice + QStringLiteral("/a.wav"))), 0);
    // Stored in the fixture's member so that control(), shows() and TearDown work on this panel
    // too.
    panel = new FotoPanel2(&w, &w, QRect(402, 134, w.width() - 447, w.height() - 179), false);
    panel->show();

    const QString red = picture(QStringLiteral("red.jpg"), Qt::red);
    QDir().mkpath(dir + QStringLiteral("/other"));
    // A second file named red.jpg in another folder, in a darker red, so that the two copies can
    // be told apart by colour.
    const QString otherRed = picture(QStringLiteral("other/red.jpg"), Qt::darkRed);
    panel->addFiles({ red, otherRed });
    ASSERT_EQ(photos()->getImageCount(), 2);
    // Held from before the move and the removal, so the copies on disk can still be checked when
    // the attachment no longer lists them.
    const IFileInfoPtr first = photos()->getImage(0), second = photos()->getImage(1);
    EXPECT_EQ(first->FullName(), kept + QStringLiteral("/red.jpg"));
    EXPECT_EQ(second->Directory()->FullName(), kept);
    EXPECT_NE(second->Name(), QStringLiteral("red.jpg")) << "a name taken in the folder is not replaced";
    // The copy is compared with its source by a decoded pixel; had the first photo been copied
    // twice, the colours would differ.
    EXPECT_EQ(QImage(second->FullName()).pixelColor(5, 5), QImage(otherRed).pixelColor(5, 5));

    auto* strip = control<FotoThumbStrip>("thumbs");
    strip->setCurrentRow(0);
    // Moves the first photo behind the second, so the copy of the darker picture is now at row 0
    // and is the one removed below.
    ASSERT_TRUE(strip->dropAt(strip->visualItemRect(strip->item(1)).center()));

    // Removing the shown photo deletes the playlist's copy, never the user's own file.
    strip->setCurrentRow(0);
    ASSERT_TRUE(shows(second->FullName()));
    auto* view = control<FotoImageView>("imageView");
    const QRect shown = view->pictureRect();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(shown.right() - 5, shown.top() + 5));
    EXPECT_FALSE(second->Exists());
    EXPECT_TRUE(QFileInfo::exists(otherRed));
    EXPECT_TRUE(first->Exists());
    // One entry for each user action, not for each file: the two photos added by one addFiles call
    // give a single iacAdd.
    EXPECT_EQ(playList->changes, (std::vector<TImageAttachmentChange> { iacAdd, iacRearrange, iacDelete }));
}
