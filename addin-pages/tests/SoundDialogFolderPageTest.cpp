/*
 * Checks the folder page in the recorder window's tray, where the list of files and the window's
 * playlist have to show the same files and the same selection. The base fixture's SetUp() already
 * chooses the settings module and registers the page factories, so the tests go straight to open()
 * and then openFolderPage(). From there they change one side by click, playlist call, folder
 * choice, skin or title, and read the other.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/DirectoryFileListPage.h"
#include "addin-pages/TrayManager.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/SoundMgr.h"
#include "testing/EventLoopWait.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

// "Voice messages" in the recorder window over its folder of a.wav and b.wav, with the window's
// own factories.
class SoundDialogFolderPageTest : public SoundDialogPagesTest {
protected:
    // The tab opens the folder page, the best page for a folder playlist.
    QListWidget* openFolderPage(TFoSoundDialog2& w)
    {
        w.move(0, 0);
        QTest::mouseClick(w.findChild<QWidget*>("imgTrayButton"), Qt::LeftButton);
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. Callers
        // check the returned list for null themselves.
        EXPECT_NE(qobject_cast<tellora::DirectoryFileListPage*>(w.getTrayManager().getActivePage()), nullptr);
        return w.findChild<QListWidget*>("listFiles");
    }
    static QStringList rows(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    static QPoint rowCentre(QListWidget* list, int row)
    {
        // The rectangle is in viewport coordinates, so clicks at this point have to be sent to
        // list->viewport() and not to the list.
        return list->visualItemRect(list->item(row)).center();
    }
};

} // namespace

TEST_F(SoundDialogFolderPageTest, TheListAndThePlaylistFollowEachOther)
{
    TFoSoundDialog2& w = open();
    QListWidget* list = openFolderPage(w);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(list), (QStringList { "a.wav", "b.wav" }));
    EXPECT_EQ(list->currentRow(), w.getPlayList()->getSelectedIndex());
    EXPECT_EQ(w.findChild<QLabel*>("lblPath")->text(), "../voice");
    saveGrab(w, "SoundDialogFolderPageTest-voice-messages");

    // Both directions are tried: a click on row 1 moves the playlist, then index 0 set on the
    // playlist moves the list back.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 1);
    w.getPlayList()->setSelectedIndex(0);
    EXPECT_EQ(list->currentRow(), 0);

    // A new file in the folder reaches the list.
    writeWav(voice + "/c.wav", 0.5);
    std::dynamic_pointer_cast<IDirectoryPlayList>(w.getPlayList())->refresh();
    EXPECT_EQ(rows(list), (QStringList { "a.wav", "b.wav", "c.wav" }));
}

TEST_F(SoundDialogFolderPageTest, ADoubleClickPlaysTheFile)
{
    TFoSoundDialog2& w = open();
    QListWidget* list = openFolderPage(w);
    ASSERT_NE(list, nullptr);
    // Starts from idle, so that the playback seen at the end can only come from the double click.
    SoundMgr::getInstance().stop();
    ASSERT_TRUE(testing_support::processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
    EXPECT_EQ(w.getPlayList()->getSelectedIndex(), 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
    EXPECT_TRUE(
        testing_support::processEventsUntil([] { return SoundMgr::getInstance().State()->isPlayback(); }));
}

// The change button follows the folder's name but never passes the form's width - 202; the
// folder is asked through the dialogs service.
TEST_F(SoundDialogFolderPageTest, ALongFolderNameKeepsTheChangeButtonInside)
{
    TFoSoundDialog2& w = open();
    ASSERT_NE(openFolderPage(w), nullptr);
    auto* change = w.findChild<TOzSpeedButton*>("btnChange");
    auto* path = w.findChild<QLabel*>("lblPath");
    // QRect::right() is the last pixel inside, hence the + 1; the gap is 8. A label at x = 10 that
    // is 100 wide has right() = 109, so the button stands at 118.
    EXPECT_EQ(change->x(), path->geometry().right() + 1 + 8);

    const QString longFolder = dir + "/" + QString(80, QLatin1Char('x'));
    QDir().mkpath(longFolder);
    writeWav(longFolder + "/long.wav", 0.5);
    // Queued before the click, because the dialog is answered while the click is being handled.
    dialogs->directoryAnswers.push_back(longFolder);
    QTest::mouseClick(w.findChild<QWidget*>("btnDir"), Qt::LeftButton);
    ASSERT_EQ(dialogs->directoriesAsked.size(), 1u);
    // Canonical paths are compared, so links or a different spelling of the same folder do not
    // matter.
    EXPECT_EQ(QDir(dialogs->directoriesAsked[0].second).canonicalPath(), QDir(voice).canonicalPath());
    QListWidget* list = w.findChild<QListWidget*>("listFiles");
    EXPECT_EQ(rows(list), QStringList { "long.wav" });
    // Confirms that the name is long enough to push the button past the limit; otherwise the next
    // check would not show the limit at work.
    EXPECT_GT(path->geometry().right() + 1 + 8, w.width() - 202);
    EXPECT_EQ(change->x(), w.width() - 202);
    saveGrab(w, "SoundDialogFolderPageTest-long-folder");
}

// The folder page in the tray takes the colours of a skin the user switches to.
TEST_F(SoundDialogFolderPageTest, ASkinChangeRecoloursTheList)
{
    // Written and set before open(): the provider was freed in SetUp(), so it reads this archive
    // and setting when the window first needs them.
    AppProps::setStringProperty(AppProps::rootKey(), "DefaultSkin", writeDuskSkin().toString());
    TFoSoundDialog2& w = open();
    QListWidget* list = openFolderPage(w);
    ASSERT_NE(list, nullptr);
    const QColor duskTray = list->palette().color(QPalette::Base);
    // The dusk skin is both shown and the default, so the action returns the default to the
    // built-in skin. a.wav has no skin of its own, so the window changes with it.
    w.executeAction(42, false);
    ASSERT_EQ(w.skin().SkinId(), ZavSkin::defaultSkinId());
    const ZavSkin& skin = w.skin();
    // The two skins must differ in this colour, or a list that was never recoloured would pass as
    // well.
    ASSERT_NE(colorToQColor(skin.TrayBackground()), duskTray);
    EXPECT_EQ(list->palette().color(QPalette::Base), colorToQColor(skin.TrayBackground()));
    EXPECT_EQ(list->palette().color(QPalette::Text), colorToQColor(skin.TrayForeground()));
    EXPECT_EQ(w.findChild<QLabel*>("lblPage")->palette().color(QPalette::WindowText),
        colorToQColor(skin.TrayForeground()));
    saveGrab(w, "SoundDialogFolderPageTest-skin-changed");
}

TEST_F(SoundDialogFolderPageTest, TheListFollowsARenameOnTheHead)
{
    TFoSoundDialog2& w = open();
    QListWidget* list = openFolderPage(w);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(w.getPlayList()->getSelectedIndex(), 0);
    // The head's title names the file.
    QTest::mouseClick(w.findChild<QLabel*>("lblTitle"), Qt::LeftButton);
    auto* edit = w.findChild<QLineEdit*>("txEditing");
    ASSERT_TRUE(edit->isVisible());
    edit->selectAll();
    QTest::keyClicks(edit, "Monday plan");
    QTest::keyClick(edit, Qt::Key_Return);
    // The new name is read back from the sound, so the test does not depend on how a title is
    // turned into a file name.
    const QString renamed = w.getSound()->getClassification()->Name();
    ASSERT_NE(renamed, "a.wav") << "the title renames the file";
    ASSERT_TRUE(QFile::exists(voice + "/" + renamed));
    // Looks at the current row instead of row 0, as the new name may sort to another place; the
    // selection has to move with the file.
    EXPECT_EQ(rows(list).at(list->currentRow()), renamed);
    EXPECT_FALSE(rows(list).contains("a.wav"));
    saveGrab(w, "SoundDialogFolderPageTest-renamed");
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}
