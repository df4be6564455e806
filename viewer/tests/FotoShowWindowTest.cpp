#include "viewer/tests/FotoShowFixture.h"

#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "common/WindowMessageEvent.h"
#include "photos/FotoPlayList2.h"
#include "shell/FotoPictureLoader.h"
#include "shell/TfrTopMenu.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/tests/TabStops.h"
#include "sounds/DirectoryPlayList.h"
#include "viewer/FotoShowLayout.h"
#include "viewer/TfrSoundTrackMiniPanel.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// Keeps the numbers of the actions posted to a window.
class PostedActions : public QObject {
public:
    explicit PostedActions(QObject* window) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (static_cast<int>(e->type()) == WM_EXECUTE_ACTION)
            actions.push_back(static_cast<int>(static_cast<WindowMessageEvent*>(e)->WParam()));
        return false;
    }
    std::vector<int> actions;
};

// Holds the first picture read on its decoding thread until let go, and notes every read.
class FirstReadHeld {
public:
    FirstReadHeld()
    {
        setFotoDecodeHook([state = fState](const QString& path) {
            std::unique_lock lock(state->mutex);
            state->reads << path;
            if (state->reads.size() == 1)
                state->letGo.wait(lock, [&] { return state->released; });
        });
    }
    ~FirstReadHeld()
    {
        release();
        setFotoDecodeHook({});
    }
    void release()
    {
        {
            const std::lock_guard lock(fState->mutex);
            fState->released = true;
        }
        fState->letGo.notify_all();
    }
    QStringList reads() const
    {
        const std::lock_guard lock(fState->mutex);
        return fState->reads;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable letGo;
        bool released = false;
        QStringList reads;
    };
    // Shared with the hook, which a decoding thread may still be leaving when this goes.
    std::shared_ptr<State> fState = std::make_shared<State>();
};

} // namespace

// The photo the viewer was opened on is read first; the thumbnails of its folder wait until it is
// in, rather than being read beside it.
TEST_F(FotoShowTest, TheFirstPhotoIsReadBeforeAnyThumbnail)
{
    FirstReadHeld held;
    window = std::make_unique<TfoFotoShow2>(QStringList { photos + "/b.png" });
    window->show();
    ASSERT_TRUE(processEventsUntil([&] { return !held.reads().isEmpty(); }));
    window->grab(); // a paint asks for the thumbnails in view
    QCoreApplication::processEvents();
    EXPECT_EQ(window->thumbs->count(), 0);
    EXPECT_FALSE(window->thumbs->thumbnailsPending());
    EXPECT_TRUE(window->fotoView->isLoading());

    held.release();
    settle();
    EXPECT_EQ(window->thumbs->count(), 3);
    EXPECT_EQ(window->thumbs->currentIndex(), 1);
    EXPECT_FALSE(window->thumbs->thumbnailAt(1).isNull());
    ASSERT_FALSE(held.reads().isEmpty());
    EXPECT_EQ(held.reads().first(), photos + "/b.png");
    EXPECT_TRUE(near(shownCentre(), Qt::green));
}

TEST_F(FotoShowTest, WithoutArgumentTheTeaserInvitesToAddPhotos)
{
    open();
    EXPECT_TRUE(window->teaserShowing());
    EXPECT_FALSE(window->lblGetStarted->isHidden());
    EXPECT_FALSE(window->lblHelp->isHidden());
    EXPECT_TRUE(window->lblGetStarted->text().startsWith(
        QStringLiteral("Add comments to your best photos: View, talk & listen\nGet started")));
    EXPECT_TRUE(window->lblHelp->text().contains(QStringLiteral("\n\nDrag the thumbnails")));
    EXPECT_TRUE(window->lblImageCount->text().isEmpty());
    EXPECT_EQ(window->thumbs->count(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZAV View & Record - "));
    // The teaser picture of the install root fills the view.
    EXPECT_FALSE(window->fotoView->failed());
    EXPECT_FALSE(window->fotoView->pictureRect().isEmpty());
    saveGrab(*window, QStringLiteral("FotoShow_teaser"));

    PostedActions posted(window.get());
    QTest::mouseClick(window->fotoView, Qt::LeftButton, {}, window->fotoView->rect().center());
    EXPECT_TRUE(posted.actions.empty()) << "the click posts its action";
    QCoreApplication::processEvents();
    EXPECT_EQ(posted.actions, std::vector<int> { ACTION_ADD_PHOTOS });
}

// The teaser's help text over the photo stands whole at the size the window opens with, maximised
// on a 1024 x 768 screen, on an 800 x 600 one under a panel and a title bar, and at the window's
// smallest: wrapped within the view, with the height its lines need, and clear of the speaker in
// the teaser's picture: every pixel of the speaker that shows without the text shows with it.
TEST_F(FotoShowTest, TheTeasersHelpTextShowsWholeAtEverySizeAndLeavesTheSpeakerClear)
{
    open();
    const QSize opened = window->size();
    const auto speakerPixels = [](const QImage& shot, const QRect& within) {
        int inside = 0, outside = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (near(shot.pixelColor(x, y), QColor(47, 98, 203)))
                    ++(within.contains(x, y) ? inside : outside);
        return std::pair { inside, outside };
    };
    for (const QSize size :
        { opened, QSize(1024, 768), QSize(800, 600), QSize(800, 549), window->minimumSize() }) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window->resize(size);
        settle();
        ASSERT_EQ(window->size(), size);
        const QLabel& help = *window->lblHelp;
        ASSERT_TRUE(help.isVisible());
        const QRect inView = help.geometry();
        EXPECT_TRUE(window->fotoView->rect().contains(inView))
            << inView.x() << "," << inView.y() << " " << inView.width() << "x" << inView.height() << " in "
            << window->fotoView->width() << "x" << window->fotoView->height();
        const QRect text = help.fontMetrics().boundingRect(
            QRect(0, 0, help.width(), 100000), Qt::TextWordWrap | help.alignment(), help.text());
        EXPECT_LE(text.width(), help.width());
        EXPECT_LE(text.height(), help.height()) << "the last lines are cut";

        // The speaker lies where the layout keeps the text away from, and the text leaves it whole.
        const QRect speaker = teaserSpeakerRect(window->fotoView->pictureRect());
        window->lblHelp->hide();
        const auto [alone, astray] = speakerPixels(window->fotoView->grab().toImage(), speaker);
        window->lblHelp->show();
        const auto [withText, astrayWithText] = speakerPixels(
            saveGrab(*window->fotoView,
                QStringLiteral("FotoShow_teaser_help_%1x%2").arg(size.width()).arg(size.height())),
            speaker);
        EXPECT_GT(alone, speaker.width() * speaker.height() / 3) << "the speaker shows";
        EXPECT_EQ(astray, 0) << "the speaker lies within its rectangle";
        EXPECT_EQ(withText, alone) << "the help text covers the speaker";
        (void)astrayWithText;
    }
}

// The window at the sizes the viewer has on small screens: maximised on a 1024 x 768 screen
// under a panel, and at its smallest. Every control of the top menu that shows stands whole
// inside the window, and the tiles with no room are reached through the More tile, which lists
// them with their enabling and runs their actions (here: Hide); the bottom bar's controls do not
// overlap.
TEST_F(FotoShowTest, OnASmallScreenTheTopMenuShowsWholeTilesAndListsTheRestUnderMore)
{
    for (const QSize size : { QSize(1024, 740), QSize(800, 600) }) {
        SCOPED_TRACE(size.width());
        open();
        window->resize(size);
        QCoreApplication::processEvents();
        TfrTopMenu& menu = *window->frTop;
        ASSERT_EQ(menu.width(), size.width());
        for (const QWidget* shown : menu.findChildren<QWidget*>()) {
            if (shown->isHidden())
                continue;
            EXPECT_LE(shown->geometry().right() + 1, size.width())
                << shown->objectName().toStdString() << " " << shown->property("Tag").toInt() << " is cut";
            if (auto* label = qobject_cast<const QLabel*>(shown); label && !label->text().isEmpty())
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width() + 2)
                    << label->text().toStdString() << " shows whole";
        }
        // The bottom bar: the turn buttons end before the state text, which ends before Next.
        const QRect turnRight(
            window->btnRotateRight->mapTo(window->panBottom, QPoint(0, 0)), window->btnRotateRight->size());
        EXPECT_LT(turnRight.right(), window->lblState->x());
        EXPECT_LT(turnRight.right(), window->lblImageCount->x());
        EXPECT_LT(window->lblState->geometry().right(), window->btnNext->x());
        EXPECT_LE(window->btnLast->geometry().right() + 1, size.width());

        QToolButton* more = menu.moreButton();
        ASSERT_TRUE(more);
        ASSERT_FALSE(more->isHidden());
        saveGrab(*window, QStringLiteral("FotoShow_top_menu_%1x%2").arg(size.width()).arg(size.height()));

        emit more->menu()->aboutToShow();
        QStringList listed;
        QStringList sections;
        QStringList placed;
        QString section;
        QAction* hide = nullptr;
        for (QAction* entry : more->menu()->actions()) {
            if (entry->isSeparator()) {
                section = entry->text();
                sections << section;
                continue;
            }
            // Every entry stands under its group's name, as the tile under its header, so that
            // entries of one caption (a photo's Delete and a comment's) tell apart.
            EXPECT_FALSE(section.isEmpty()) << entry->text().toStdString() << " has no group";
            placed << section + QLatin1Char('/') + entry->text();
            listed << entry->text();
            if (entry->text() == QStringLiteral("Hide"))
                hide = entry;
        }
        QStringList hidden;
        for (QToolButton* b : menu.buttons())
            if (b->isHidden())
                hidden << b->toolTip();
        EXPECT_EQ(listed, hidden);
        EXPECT_EQ(placed.removeDuplicates(), 0) << placed.join(", ").toStdString();
        more->menu()->adjustSize();
        saveGrab(
            *more->menu(), QStringLiteral("FotoShow_more_list_%1x%2").arg(size.width()).arg(size.height()));
        EXPECT_TRUE(listed.contains(QStringLiteral("Options")));
        ASSERT_TRUE(hide);
        EXPECT_TRUE(hide->isEnabled());
        hide->trigger();
        EXPECT_TRUE(processEventsUntil([&] { return menu.isHidden(); })) << "Hide ran";
        window.reset();
    }
}

TEST_F(FotoShowTest, APictureOpensItsFolderAndTheKeysWalkThroughIt)
{
    open({ photos + "/b.png" });
    ASSERT_EQ(window->thumbs->count(), 3);
    EXPECT_FALSE(window->teaserShowing());
    EXPECT_TRUE(near(shownCentre(), Qt::green));
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("2/3"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZAV View & Record - b.png"));
    EXPECT_EQ(window->thumbs->currentIndex(), 1);

    struct Case {
        int key;
        QColor centre;
        const char* count;
    };
    for (const Case& c : { Case { Qt::Key_Right, Qt::blue, "3/3" }, Case { Qt::Key_Home, Qt::red, "1/3" },
             Case { Qt::Key_End, Qt::blue, "3/3" }, Case { Qt::Key_Left, Qt::green, "2/3" } }) {
        SCOPED_TRACE(c.count);
        QTest::keyClick(window.get(), static_cast<Qt::Key>(c.key));
        QCoreApplication::processEvents();
        EXPECT_TRUE(near(shownCentre(), c.centre)) << shownCentre().name().toStdString();
        EXPECT_EQ(window->lblImageCount->text(), QString::fromLatin1(c.count));
        EXPECT_EQ(window->thumbs->currentIndex(), QString::fromLatin1(c.count).left(1).toInt() - 1);
    }
    // The JPEG stands upright: taller than wide, its white band on top.
    QTest::keyClick(window.get(), Qt::Key_Home);
    settle();
    const QRect r = window->fotoView->pictureRect();
    EXPECT_GT(r.height(), r.width());
    const QImage shot = window->fotoView->grab().toImage();
    EXPECT_TRUE(near(QColor(shot.pixel(r.center().x(), r.top() + r.height() / 20)), Qt::white));
    saveGrab(*window, QStringLiteral("FotoShow_three_photos"));
}

// The window system sends a key to the focused control: one key steps one photo, whether the
// thumbnail strip (which steps by itself) or the window has the focus; a held key steps once
// more with each repeated press.
TEST_F(FotoShowTest, OneKeyStepsOnePhotoWhicheverControlHasTheFocus)
{
    open({ photos + "/b.png" });
    ASSERT_EQ(window->thumbs->count(), 3);
    QApplication::setActiveWindow(window.get());
    struct Step {
        Qt::Key key;
        const char* count;
    };
    const Step steps[] = { { Qt::Key_Home, "1/3" }, { Qt::Key_Right, "2/3" }, { Qt::Key_Right, "3/3" },
        { Qt::Key_Left, "2/3" }, { Qt::Key_Left, "1/3" }, { Qt::Key_End, "3/3" } };
    for (QWidget* holder : { static_cast<QWidget*>(window->thumbs), static_cast<QWidget*>(window.get()) }) {
        SCOPED_TRACE(holder->objectName().toStdString());
        holder->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), holder);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.count);
            QTest::keyClick(QApplication::focusWidget(), step.key);
            QCoreApplication::processEvents();
            EXPECT_EQ(window->lblImageCount->text(), QString::fromLatin1(step.count));
            EXPECT_EQ(window->thumbs->currentIndex(), window->fotoPlayList()->getSelectedIndex());
        }
    }

    // Left held from the last photo: the press, one repeat, the release.
    window->thumbs->setFocus();
    QWidget* focused = QApplication::focusWidget();
    QTest::sendKeyEvent(QTest::Press, focused, Qt::Key_Left, QString(), {});
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("3/3"));
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(focused, &repeated);
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("2/3"));
    QTest::sendKeyEvent(QTest::Release, focused, Qt::Key_Left, QString(), {});
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("1/3"));
}

// Every control Tab reaches in the viewer shows that it has the focus, also the sound strip's
// "…", so that Space never presses a button the user cannot see is chosen.
TEST_F(FotoShowTest, EveryTabStopShowsThatItHasTheFocus)
{
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    ASSERT_FALSE(window->frSoundMini->isHidden());
    const std::vector<QWidget*> stops = testing_support::tabStops(*window);
    ASSERT_GE(stops.size(), 3u);
    EXPECT_NE(std::find(stops.begin(), stops.end(), window->frSoundMini->btnEdit), stops.end())
        << "the strip's \"…\" is no Tab stop";
    for (std::size_t i = 0; i < stops.size(); ++i) {
        QWidget& stop = *stops[i];
        EXPECT_TRUE(testing_support::showsFocusMark(stop, *stops[(i + 1) % stops.size()]))
            << stop.objectName().toStdString() << ' ' << stop.metaObject()->className();
    }
    window->frSoundMini->btnEdit->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    saveGrab(*window, QStringLiteral("FotoShow_keyboard_on_title_button"));
}

// In the sound strip's title box Home and End move the caret, as in every text box; a key that
// leaves the photo keeps the typed title first, as Return does.
TEST_F(FotoShowTest, KeysInTheTitleBoxMoveItsCaretAndKeepTheTypedTitleWhenLeavingThePhoto)
{
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    QApplication::setActiveWindow(window.get());
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    ASSERT_FALSE(strip.isHidden()) << "the photo's comment b.wav was found";
    struct Case {
        Qt::Key leaving;
        const char* title;
        const char* countAfter;
    };
    const Case cases[] = { { Qt::Key_Down, "Trip", "3/3" }, { Qt::Key_PageUp, "Beach", "1/3" },
        { Qt::Key_Up, "Hill", "1/3" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        window->executeAction(ACTION_FIRST, false);
        window->executeAction(ACTION_NEXT, false);
        settle();
        ASSERT_EQ(window->lblImageCount->text(), QStringLiteral("2/3"));
        QTest::mouseClick(strip.btnEdit, Qt::LeftButton);
        ASSERT_FALSE(strip.edTitle->isHidden());
        strip.edTitle->setFocus();
        strip.edTitle->selectAll();
        QTest::keyClicks(strip.edTitle, QString::fromLatin1(c.title));
        const int length = int(qstrlen(c.title));
        QTest::keyClick(strip.edTitle, Qt::Key_Home);
        EXPECT_EQ(strip.edTitle->cursorPosition(), 0);
        QTest::keyClick(strip.edTitle, Qt::Key_End);
        EXPECT_EQ(strip.edTitle->cursorPosition(), length);
        EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("2/3"))
            << "the caret's keys stay on the photo";
        EXPECT_EQ(strip.edTitle->text(), QString::fromLatin1(c.title));

        QTest::keyClick(strip.edTitle, c.leaving);
        settle();
        EXPECT_EQ(window->lblImageCount->text(), QString::fromLatin1(c.countAfter));
        window->executeAction(ACTION_FIRST, false);
        window->executeAction(ACTION_NEXT, false);
        settle();
        EXPECT_TRUE(strip.edTitle->isHidden());
        EXPECT_TRUE(strip.lblTitle->text().startsWith(QString::fromLatin1(c.title)))
            << strip.lblTitle->text().toStdString();
    }
    EXPECT_TRUE(reports.empty());
    saveGrab(*window, QStringLiteral("FotoShow_title_kept"));
}

// A tile the keyboard reached (Tab frames it in white) is pressed by Return, Enter and Space as a
// click presses it, and Space then does not step; a button of the sound strip too. Without a
// framed tile Space steps. On a window 1024 pixels wide the More tile, reached so, opens its list
// by Space and by Return.
TEST_F(FotoShowTest, AFramedTileIsPressedBySpaceAndReturnAndTheMoreListOpensByKeys)
{
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    QApplication::setActiveWindow(window.get());
    QToolButton* openTile
        = window->frTop->findChild<QToolButton*>(QStringLiteral("button%1").arg(ACTION_ADD_PHOTOS));
    ASSERT_TRUE(openTile);
    PostedActions posted(window.get());
    int asked = 0;
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space }) {
        SCOPED_TRACE(key);
        openTile->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), openTile);
        if (key == Qt::Key_Return)
            saveGrab(*window, QStringLiteral("FotoShow_framed_tile"));
        QTest::keyClick(openTile, key);
        ASSERT_TRUE(processEventsUntil([&] { return posted.actions.size() == std::size_t(asked + 1); }));
        EXPECT_EQ(posted.actions.back(), ACTION_ADD_PHOTOS);
        EXPECT_EQ(dialogs->opensAsked.size(), std::size_t(++asked)) << "Open asked for pictures";
        EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("2/3")) << "no step";
    }
    // The buttons of the comment's strip: "..." edits the title, OK takes it.
    auto* edit = window->frSoundMini->findChild<QPushButton*>(QStringLiteral("btnEdit"));
    auto* ok = window->frSoundMini->findChild<QPushButton*>(QStringLiteral("btnUpdateHeader"));
    ASSERT_TRUE(edit && ok);
    ASSERT_TRUE(edit->isVisible());
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Space);
    ASSERT_TRUE(ok->isVisible()) << "the title is edited";
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_TRUE(edit->isVisible()) << "the title was taken";
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("2/3"));

    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("3/3")) << "Space steps without a framed tile";

    window->resize(1024, 740);
    QCoreApplication::processEvents();
    QToolButton* more = window->frTop->moreButton();
    ASSERT_TRUE(more && more->isVisible());
    for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return }) {
        SCOPED_TRACE(key);
        QApplication::setActiveWindow(window.get());
        more->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), more);
        // The list runs its own loop while it is open: it is looked at and closed from there.
        QStringList listed;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QMenu* list = more->menu();
            if (!list->isVisible())
                return;
            for (const QAction* entry : list->actions())
                listed << entry->text();
            saveGrab(*list, QStringLiteral("FotoShow_more_list_by_keys"));
            list->close();
        });
        watch.start(0);
        QTest::keyClick(more, key);
        watch.stop();
        EXPECT_TRUE(listed.contains(QStringLiteral("Options"))) << listed.join(",").toStdString();
        EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("3/3"));
    }
}

TEST_F(FotoShowTest, AShowFileLoadsWhateverTheCaseOfItsExtensionAndAnUnknownFileGivesAnEmptyShow)
{
    {
        auto show = FotoPlayList2::create(nullptr, false);
        show->setXmlFile(nullptr);
        show->addSoundsAndImagesFromFolder(
            { FileInfo::create(photos + "/a.jpg"), FileInfo::create(photos + "/c.png") });
        show->save();
        ASSERT_TRUE(show->getXmlFile());
        ASSERT_TRUE(QFile::rename(show->getXmlFile()->FullName(), photos + "/x.ZAV"));
    }
    open({ photos + "/x.ZAV" });
    EXPECT_EQ(window->thumbs->count(), 2);
    EXPECT_FALSE(window->teaserShowing());
    window.reset();

    QFile notes(photos + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    open({ photos + "/notes.txt" });
    ASSERT_TRUE(window->fotoPlayList());
    EXPECT_EQ(window->fotoPlayList()->Count(), 0);
    EXPECT_TRUE(window->teaserShowing());
    EXPECT_TRUE(reports.empty());
}

TEST_F(FotoShowTest, TheCornerOfThePhotoRemovesItWhenIdleAndBeepsWhileRecording)
{
    open({ photos + "/a.jpg" });
    const QRect r = window->lastImageRect();
    ASSERT_FALSE(r.isEmpty());
    const int right = r.x() + r.width();
    // The next photo changed on disk since it was read ahead: the click reads it anew, as a busy
    // machine reads it only after the click. Its corner lies elsewhere than the first photo's.
    {
        QFile next(photos + "/b.png");
        ASSERT_TRUE(next.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            next.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // Just outside the square: the next photo.
    QTest::mouseClick(window->fotoView, Qt::LeftButton, {}, QPoint(right - 50, r.y() + 10));
    EXPECT_EQ(window->fotoPlayList()->getSelectedIndex(), 1);
    EXPECT_EQ(window->fotoPlayList()->Count(), 3);

    settle();
    const QRect shown = window->lastImageRect();
    EXPECT_EQ(shown, window->fotoView->pictureRect());
    EXPECT_GT(shown.width(), shown.height()) << "the green photo lies on its long side";
    const QPoint corner(shown.x() + shown.width() - 49, shown.y() + 50);
    recordThroughWindow();
    dialogs->beeps = 0;
    QTest::mouseClick(window->fotoView, Qt::LeftButton, {}, corner);
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(window->fotoPlayList()->Count(), 3);
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));

    window->grab();
    QTest::mouseClick(window->fotoView, Qt::LeftButton, {}, corner);
    EXPECT_EQ(window->fotoPlayList()->Count(), 2);
    EXPECT_TRUE(QFile::exists(photos + "/b.png")) << "the photo stays on disk";
}

// During a take the photo stays; a click on another thumbnail leaves the red frame, the count
// and the take on the photo shown.
TEST_F(FotoShowTest, AThumbnailClickedDuringATakeLeavesTheFrameOnThePhotoShown)
{
    open({ photos + "/a.jpg" });
    ASSERT_EQ(window->thumbs->count(), 3);
    recordThroughWindow();
    const QRect third = window->thumbs->visualItemRect(window->thumbs->item(2));
    QTest::mouseClick(window->thumbs->viewport(), Qt::LeftButton, {}, third.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->fotoPlayList()->getSelectedIndex(), 0);
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("1/3"));
    EXPECT_EQ(window->thumbs->currentIndex(), 0);
    const QList<QListWidgetItem*> framed = window->thumbs->selectedItems();
    ASSERT_EQ(framed.size(), 1);
    EXPECT_EQ(window->thumbs->row(framed.front()), 0);
    saveGrab(*window, QStringLiteral("FotoShow_thumbnail_clicked_during_take"));
    window->executeAction(ACTION_STOP, false);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));

    // Once idle the click chooses the photo.
    QTest::mouseClick(window->thumbs->viewport(), Qt::LeftButton, {}, third.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->fotoPlayList()->getSelectedIndex(), 2);
    ASSERT_EQ(window->thumbs->selectedItems().size(), 1);
    EXPECT_EQ(window->thumbs->row(window->thumbs->selectedItems().front()), 2);
}

TEST_F(FotoShowTest, DroppingAThumbnailMovesThePhotoInTheShow)
{
    open({ photos + "/a.jpg" });
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < window->fotoPlayList()->Count(); ++i)
            names << window->fotoPlayList()->getImageFileForSound(i, false)->Name();
        return names;
    };
    auto centreOf
        = [&](int index) { return window->thumbs->visualItemRect(window->thumbs->item(index)).center(); };
    // Onto itself: nothing changes.
    EXPECT_FALSE(window->thumbs->drop(centreOf(0)));
    EXPECT_EQ(order(), (QStringList { "a.jpg", "b.png", "c.png" }));

    // The first onto the third: to the end, and it stays the shown photo.
    ASSERT_TRUE(window->thumbs->drop(centreOf(2)));
    QCoreApplication::processEvents();
    EXPECT_EQ(order(), (QStringList { "b.png", "c.png", "a.jpg" }));
    EXPECT_EQ(window->thumbs->files(), window->fotoView->items());
    EXPECT_TRUE(window->fotoView->items().last().endsWith(QStringLiteral("a.jpg")));
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("3/3"));
    EXPECT_EQ(window->thumbs->currentIndex(), 2);
    EXPECT_TRUE(near(shownCentre(), Qt::red));
    EXPECT_EQ(manager().Sound(), window->fotoPlayList()->getSelectedItem());
    EXPECT_TRUE(window->frTop->NeedToSavePlayList());
}

TEST_F(FotoShowTest, ClosingDuringATakeKeepsTheTakeBeepsAndKeepsTheWindow)
{
    struct Case {
        const char* what;
        const char* photo;
        TRecorderMode mode;
        // Brings the take into the state the close finds, through the window.
        std::function<void()> reach;
        SoundMgrState* state;
    };
    const Case cases[] = {
        { "recording", "b.png", rmWma, [this] { recordThroughWindow(); }, SoundMgrRecording::instance() },
        // Before the component has reported: nothing to stop yet, the take ends once it records.
        { "take still prepared", "c.png", rmWma, [this] { window->executeAction(ACTION_RECORD, false); },
            SoundMgrInitializingRecord::instance() },
        // The take so far played back (WAV mode): the review ends, and then the take.
        { "take reviewed", "a.jpg", rmWav,
            [this] {
                recordThroughWindow();
                window->executeAction(ACTION_PAUSE, false);
                ASSERT_TRUE(waitForState(SoundMgrPausingRecord::instance()));
                window->executeAction(ACTION_PLAY, false);
            },
            SoundMgrRecorderPlayback::instance() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().getRecordingOptions()->setRecMode(c.mode);
        open({ photos + "/" + c.photo });
        const int index = window->fotoPlayList()->getSelectedIndex();
        fake()->setTakeSeconds(2.0);
        fake()->setPositionMs(2000);
        fake()->clearCalls();
        ASSERT_NO_FATAL_FAILURE(c.reach());
        ASSERT_EQ(manager().State(), c.state) << manager().State()->className();
        dialogs->beeps = 0;
        dialogs->savesAsked.clear();
        EXPECT_FALSE(window->close());
        EXPECT_EQ(dialogs->beeps, 1);
        EXPECT_TRUE(window->isVisible());
        // The take ends as after Stop: stopped in the component and kept as the photo's comment;
        // the window stays.
        ASSERT_TRUE(waitForState(SoundMgrIdle::instance())) << manager().State()->className();
        EXPECT_EQ(fake()->callsOf("stop").size(), 1u);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->fotoPlayList()->imageHasSoundTrack(index));
        const IFileInfoPtr comment = window->fotoPlayList()->getItem(index)->getClassification();
        ASSERT_TRUE(comment);
        EXPECT_TRUE(comment->Exists());
        // Idle again, the window closes, offering first to save the show it changed.
        ASSERT_TRUE(window->fotoPlayList()->getNeedToSave());
        EXPECT_TRUE(dialogs->savesAsked.empty());
        EXPECT_TRUE(window->close());
        EXPECT_EQ(dialogs->savesAsked.size(), 1u);
        window.reset();
    }
}

TEST_F(FotoShowTest, ABrokenPhotoAndAMissingCommentLeaveTheWindowWorking)
{
    QFile broken(photos + "/b.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("\x89PNG\r\n\x1a\n but nothing of a picture follows");
    broken.close();
    writeComment(photos + "/c.wav", 2.0);
    open({ photos + "/b.png" });
    EXPECT_TRUE(window->fotoView->failed());
    EXPECT_EQ(window->lblImageCount->text(), QStringLiteral("2/3"));
    saveGrab(*window, QStringLiteral("FotoShow_broken_photo"));

    window->executeAction(ACTION_NEXT, false);
    settle();
    EXPECT_FALSE(window->fotoView->failed());
    ASSERT_TRUE(window->btnPlay->isEnabled());
    // The comment went away behind the show's back: the component cannot open it.
    ASSERT_TRUE(QFile::remove(photos + "/c.wav"));
    fake()->setResult("initPlayback", HRESULT(0x80070002)); // file not found
    reports.clear();
    QTest::mouseClick(window->btnPlay, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }));
    EXPECT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_GE(reports.front().level, 2);
    // The window goes on: the other photos still show.
    window->executeAction(ACTION_FIRST, false);
    EXPECT_TRUE(near(shownCentre(), Qt::red));
}

TEST_F(FotoShowTest, TheHostInterfaceIsAViewersWithoutSkinsTrayPagesOrSideBar)
{
    open({ photos + "/a.jpg" });
    EXPECT_EQ(window->getForm(), window.get());
    EXPECT_EQ(window->getSkin(), nullptr);
    EXPECT_THROW(window->setSkin(window.get()), Exception);
    EXPECT_EQ(window->getSideBarBounds(), QRect(0, 0, 0, 0));
    QObject* tray = window->getTrayManagerUntyped();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(window->getTrayManagerUntyped(), tray) << "made once";
    EXPECT_EQ(window->getSound(), window->fotoPlayList()->getSelectedItem());
    // Only a photo show is accepted, and the current one stays.
    const IPlaylistPtr folder = std::make_shared<DirectoryPlayList>(tellora::DirectoryInfo::create(photos));
    try {
        window->setPlayList(folder);
        ADD_FAILURE() << "a folder playlist was accepted";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Invalid playlist type assigned. Must be of type photoplayist but is : ")));
    }
    EXPECT_EQ(window->getPlayList(), std::static_pointer_cast<IPlaylist>(window->fotoPlayList()));
}

TEST_F(FotoShowTest, PlayAllRunsWithFiveSecondsAPhotoUntilStopped)
{
    writeComment(photos + "/a.wav", 1.0);
    open({ photos + "/a.jpg" });
    window->executeAction(ACTION_PLAY_ALL, false);
    AutoPlayer* player = window->getAutoPlayManager();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getMinimumTransitionTime(), 5000);
    ASSERT_TRUE(waitForState(SoundMgrPlaying::instance()));
    EXPECT_TRUE(window->btnStop->isEnabled());
    EXPECT_FALSE(window->buttonsEnabled());
    // The auto-play's own step to the next photo keeps it running; the Next button ends it.
    window->executeAction(ACTION_NEXT, false);
    EXPECT_NE(window->getAutoPlayManager(), nullptr);
    window->executeAction(ACTION_STOP_PLAY_ALL, false);
    EXPECT_EQ(window->getAutoPlayManager(), nullptr);
    ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
    EXPECT_TRUE(window->buttonsEnabled());
}

// A photo that cannot be shown shows one sentence, the reason, as the shared view draws it: the
// viewer adds nothing over it.
TEST(FotoShowPhotoView, APhotoThatCannotBeShownShowsItsReasonAlone)
{
    const QString dir
        = QDir::tempPath() + QStringLiteral("/tellora-unshown-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        { "empty.jpg", QByteArray() },
        { "text.jpg", "a shopping list, not a picture\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        FotoShowPhotoView viewer;
        FotoImageView plain;
        for (FotoImageView* view : { static_cast<FotoImageView*>(&viewer), &plain }) {
            view->resize(640, 400);
            view->show();
        }
        viewer.setItems({ path });
        viewer.setCurrentIndex(0);
        plain.loadAsync(path);
        ASSERT_TRUE(processEventsUntil([&] { return viewer.failed() && !plain.loadError().isEmpty(); }));
        const QImage shown = viewer.grab().toImage();
        saveGrab(viewer, QStringLiteral("FotoShowPhotoView_cannot_be_shown_%1").arg(QLatin1String(c.name)));
        EXPECT_EQ(shown, plain.grab().toImage()) << "the viewer draws over the reason";
    }
    QDir(dir).removeRecursively();
}

// Return in the title box stores the title and opens nothing: its release, met where the focus went
// as the box hid, presses no tile there, and the keys go back where they were before the box
// opened. During a take the typed title applies at once, and Return says nothing.
TEST_F(FotoShowTest, ReturnInTheTitleBoxStoresTheTitleAndOpensNothing)
{
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    QApplication::setActiveWindow(window.get());
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    ASSERT_FALSE(strip.isHidden());
    const auto pressReturnIn = [](QWidget* edit) {
        QTest::keyPress(edit, Qt::Key_Return);
        // The release goes where the focus is by then, as the window system sends it.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyRelease(focused ? focused : edit, Qt::Key_Return);
    };
    const struct {
        const char* name;
        bool duringTake;
    } cases[] = { { "Trip", false }, { "Beach", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.duringTake) {
            // A take of a new comment, for the photo after it.
            window->executeAction(ACTION_NEXT, false);
            settle();
            recordThroughWindow();
        } else {
            window->btnNext->setFocus();
            QTest::mouseClick(strip.lblTitle, Qt::LeftButton);
        }
        ASSERT_FALSE(strip.edTitle->isHidden());
        strip.edTitle->setFocus();
        strip.edTitle->selectAll();
        QTest::keyClicks(strip.edTitle, QString::fromLatin1(c.name));
        pressReturnIn(strip.edTitle);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs->opensAsked.empty()) << "Return opened a file dialog";
        EXPECT_TRUE(dialogs->savesAsked.empty());
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? std::string()
                                                         : reports.front().text.toStdString());
        reports.clear();
        EXPECT_EQ(manager().Sound()->getTitle(), QString::fromLatin1(c.name));
        if (!c.duringTake) {
            EXPECT_TRUE(strip.edTitle->isHidden());
            EXPECT_EQ(QApplication::focusWidget(), window->btnNext) << "the keys went back where they were";
        } else {
            window->executeAction(ACTION_STOP, false);
            ASSERT_TRUE(waitForState(SoundMgrIdle::instance()));
        }
    }
    saveGrab(*window, QStringLiteral("FotoShow_title_stored_by_return"));
}

// The comment can be titled on every screen the viewer meets: at 800 x 600 as at 1366 x 768 the
// title and speaker boxes have room, and neither they nor OK lie over the time or each other.
TEST_F(FotoShowTest, TheCommentCanBeTitledAtEveryWidth)
{
    writeComment(photos + "/b.wav", 1.0);
    open({ photos + "/b.png" });
    TfrSoundTrackMiniPanel& strip = *window->frSoundMini;
    for (const QSize size : { QSize(800, 600), QSize(1024, 600), QSize(1366, 768) }) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle();
        ASSERT_FALSE(strip.isHidden());
        QTest::mouseClick(strip.lblTitle, Qt::LeftButton);
        ASSERT_FALSE(strip.edTitle->isHidden());
        const QFontMetrics time = strip.lblPosition->fontMetrics();
        const int timeWidth = std::max(time.horizontalAdvance(strip.lblPosition->text()),
            time.horizontalAdvance(QStringLiteral("00:00/00:00")));
        const QRect drawnTime(strip.lblPosition->geometry().right() + 1 - timeWidth, strip.lblPosition->y(),
            timeWidth, strip.lblPosition->height());
        QList<QWidget*> line { strip.edTitle, strip.edSpeaker, strip.btnUpdateHeader };
        if (strip.lblTitleSpeaker->isVisible())
            line.prepend(strip.lblTitleSpeaker);
        for (QWidget* box : { strip.edTitle, strip.edSpeaker })
            EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(QStringLiteral("Title__")))
                << box->objectName().toStdString();
        for (int i = 0; i < line.size(); ++i) {
            SCOPED_TRACE(line[i]->objectName().toStdString());
            EXPECT_TRUE(strip.rect().contains(line[i]->geometry()));
            if (strip.lblPosition->isVisible())
                EXPECT_FALSE(line[i]->geometry().intersects(drawnTime)) << "over the time";
            if (i > 0)
                EXPECT_FALSE(line[i]->geometry().intersects(line[i - 1]->geometry()));
        }
        saveGrab(strip, QStringLiteral("FotoShow_title_boxes_%1").arg(size.width()));
        QTest::keyClick(strip.edTitle, Qt::Key_Escape);
        strip.showSound(manager().Sound(), 2);
        EXPECT_TRUE(strip.lblPosition->isVisible()) << "the time is back once the boxes close";
    }
}
