// The options wizard offscreen: the menu, the general options with the language catalogues, and
// the folders, against the test's private settings.

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/Translation.h"
#include "shell/UpdateCheck.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/Screenshots.h"
#include "wizards/TfoWizard.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace tellora;

namespace {

// The whole settings file as bytes. Tests take it before and after an action, and equal bytes
// prove that nothing was stored. A file that cannot be opened reads as empty.
QByteArray userHive()
{
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brellion/user.reg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test starts with the wizard open on its menu step and drives it through named widgets with
// real mouse and key events. The recording dialogs stand in for the user's: they count beeps, hand
// out queued folder answers and keep what was asked. The steps write real settings, which the
// tests read back through AppProps or userHive().
class OptionsWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language and the dialogs are in place before the wizard is built, since the tests
        // compare English captions and count beeps from zero.
        setLanguage(QStringLiteral("en_US"));
        dialogs = RecordingUserDialogs::install();
        open();
    }
    // Also called by a test whose wizard has closed itself; it points both window and menu at the
    // new objects.
    void open()
    {
        window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpMenu));
        window->show();
        mgr()->startWith(QStringLiteral("TStepSelectOptions"));
        // Kept so that tests can check that Cancel comes back to this very step object and not
        // merely to a step of the same class.
        menu = mgr()->Step();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // A wizard that closed itself has already cleared the pointer, and deleting null does
        // nothing. The window goes while the recording dialogs are still installed.
        delete window.data();
        UserDialogs::setInstance(nullptr);
        setLanguage(QStringLiteral("en_US"));
    }
    WizardManager* mgr() { return window->Manager(); }
    // Searches the whole window, hidden pages included, and takes the first widget of that type
    // and name. A missing one is recorded as a failure under its name and comes back null.
    template <class T = QWidget> T* child(const char* name)
    {
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // Empty when the manager has no current step.
    QString shownStep() { return mgr()->Step() ? mgr()->Step()->className() : QString(); }

    std::shared_ptr<RecordingUserDialogs> dialogs;
    // Becomes null when the wizard is deleted, which is how the tests see that it closed.
    QPointer<TfoWizard> window;
    QPointer<TWizardStep> menu;
};

} // namespace

TEST_F(OptionsWizardTest, EachMenuButtonReachesItsStepAndCancelComesBack)
{
    TestStepRows later({ QStringLiteral("TStepRecordOptions"), QStringLiteral("TStepTestRecording"),
        QStringLiteral("TStepTestPlayback") });
    testing_support::saveGrab(*window, QStringLiteral("Options_menu"));
    const struct {
        const char* button;
        // The buttons sit 50 apart from 24 down to 174, and Paths follows after a double gap at
        // 274.
        int top;
        int width;
        const char* caption;
        const char* step;
    } rows[] = {
        { "btnRecOptions", 24, 230, "Recording options", "TStepRecordOptions" },
        { "btnTestRecord", 74, 174, "Test recording", "TStepTestRecording" },
        { "btnTestPlayback", 124, 174, "Test playback", "TStepTestPlayback" },
        { "btnGeneral", 174, 230, "General", "TStepGeneralOptions" },
        { "btnPaths", 274, 174, "Paths", "TStepPaths" },
    };
    // The widths differ, 230 or 174, so the buttons line up by their right edges; the first one
    // sets the edge for the others.
    const int right = child<QPushButton>("btnRecOptions")->geometry().right();
    for (const auto& row : rows) {
        auto* button = child<QPushButton>(row.button);
        EXPECT_EQ(button->geometry().top(), row.top) << row.button;
        EXPECT_EQ(button->width(), row.width) << row.button;
        EXPECT_EQ(button->geometry().right(), right) << row.button;
        EXPECT_EQ(button->text(), QLatin1String(row.caption));
        EXPECT_TRUE(button->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(shownStep(), QLatin1String(row.step));
        EXPECT_FALSE(menu->isVisible()) << "the menu makes way for " << row.step;
        testing_support::saveGrab(*window, QStringLiteral("Options_") + QLatin1String(row.step));
        click("btnCancel");
        EXPECT_EQ(mgr()->Step(), menu.data()) << row.step << "'s Cancel returns to the menu";
        EXPECT_TRUE(menu->isVisible());
        // On the menu the same btnCancel reads Done and closes the wizard, so returning from a
        // page has to restore the caption and hide OK again.
        EXPECT_EQ(child<QPushButton>("btnCancel")->text(), QStringLiteral("Done"));
        EXPECT_FALSE(child<QPushButton>("btnOk")->isVisible());
    }
    // A beep is the sign of a step that could not be made, so none may sound on the way through
    // five working pages.
    EXPECT_EQ(dialogs->beeps, 0);
    EXPECT_EQ(child<QPushButton>("btnCheckUpdate")->geometry().right(), right);
}

TEST_F(OptionsWizardTest, AStepNotInThisBuildBeepsAndTheMenuStays)
{
    // A menu step taken out of the factory for the test.
    const QString name = QStringLiteral("TStepTestPlayback");
    const WizardManager::StepMaker maker = WizardManager::stepMaker(name);
    // The makers are shared by the whole process. The maker is put back right after the click,
    // ahead of the checks, so a failing check cannot leave later tests without this step.
    WizardManager::setStepMaker(name, {});
    click("btnTestPlayback");
    WizardManager::setStepMaker(name, maker);
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(mgr()->Step(), menu.data());
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(OptionsWizardTest, CheckForUpdatesAsksForTheCheckAndClosesTheWizard)
{
    click("btnCheckUpdate");
    EXPECT_TRUE(UpdateCheck::updateRequested());
    EXPECT_EQ(AppProps::getLastUpdateCheck(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The wizard is deleted through the event loop and not inside the click, so the pointer clears
    // only after the events have run.
    flushEvents();
    EXPECT_FALSE(window);
}

TEST_F(OptionsWizardTest, DoneClosesTheWizard)
{
    click("btnCancel");
    flushEvents();
    EXPECT_FALSE(window);
}

TEST_F(OptionsWizardTest, ChoosingALanguageShowsTheNoticeInItAndOkKeepsTheProgramsLanguage)
{
    // Starts from off, so that the box ticked below is a real change when useWebmail() is read
    // after OK.
    AppProps::setUseWebmail(false);
    click("btnGeneral");
    ASSERT_EQ(shownStep(), QStringLiteral("TStepGeneralOptions"));
    auto* list = child<QListWidget>("listLang");
    auto* notice = child<QLabel>("lblRestart");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("English")) << "the running language is selected";
    EXPECT_FALSE(notice->isVisible());

    const struct {
        const char* language;
        // English comes last, so the loop also proves that a notice already showing is hidden
        // again when the running language is chosen.
        const char* notice; // empty: hidden
    } choices[] = {
        { "Français", "Veuillez redémarrer le programme pour que les modifications prennent effet." },
        { "Deutsch", "Bitte starten Sie das Programm neu, damit die Änderungen wirksam werden." },
        { "Español", "Reinicie el programa para que los cambios surtan efecto." },
        { "English", "" },
    };
    for (const auto& choice : choices) {
        list->setCurrentItem(list->findItems(QString::fromUtf8(choice.language), Qt::MatchExactly).front());
        EXPECT_EQ(notice->isVisible(), *choice.notice != 0) << choice.language;
        if (*choice.notice) {
            EXPECT_EQ(notice->text(), QString::fromUtf8(choice.notice));
            // A label narrower than its size hint would cut the text, and the translations differ
            // in length.
            EXPECT_GE(notice->width(), notice->sizeHint().width()) << "the whole notice shows";
        }
        // Choosing a language translates the notice alone; the page and the program's current
        // language stay as they were.
        EXPECT_EQ(child<QLabel>("lblLang")->text(), QStringLiteral("Language")) << "the rest stays English";
        EXPECT_EQ(currentLanguage(), QStringLiteral("en_US"));
    }

    // The loop ended on English, so French is chosen again to give OK something to store.
    list->setCurrentItem(list->findItems(QStringLiteral("Français"), Qt::MatchExactly).front());
    testing_support::saveGrab(*window, QStringLiteral("Options_general_french_notice"));
    child<QCheckBox>("checkWebmail")->setChecked(true);
    click("btnOk");
    EXPECT_EQ(AppProps::getStringProperty(AppProps::rootKey(), QStringLiteral("Language")),
        QStringLiteral("fr_FR"));
    EXPECT_TRUE(AppProps::useWebmail());
    EXPECT_EQ(currentLanguage(), QStringLiteral("en_US")) << "the new language applies from the next start";
    // Showing the French notice must not leave the French catalogue in use for later translations.
    EXPECT_EQ(translate("Please restart the program for changes to take effect."),
        QStringLiteral("Please restart the program for changes to take effect."));
    flushEvents();
    EXPECT_FALSE(window) << "OK closes the whole wizard";
}

TEST_F(OptionsWizardTest, ResetForgetsTheTwoWarningAnswersAndShowsTheCheckMark)
{
    const QString zudevavez = AppProps::subKey(QStringLiteral("Zudevavez"));
    AppProps::setStringProperty(zudevavez, QStringLiteral("DontShowDiaryFotoWarning"), QStringLiteral("1"));
    AppProps::setDoDeleteImage(true);
    // A third value under the same key, there to show that the reset removes its two properties
    // and not the whole key.
    AppProps::setStringProperty(zudevavez, QStringLiteral("LastUpdateCheck"), QStringLiteral("2024-01-01"));
    click("btnGeneral");
    auto* mark = child<QWidget>("lblOk");
    EXPECT_FALSE(mark->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnFileAssoc")->isVisible());
    click("btnResetDefaults");
    EXPECT_FALSE(AppProps::hasProperty(zudevavez, QStringLiteral("DontShowDiaryFotoWarning")));
    // The property is removed, not written as false; the getter then falls back to false.
    EXPECT_FALSE(AppProps::hasProperty(zudevavez, QStringLiteral("DoDeleteImage")));
    EXPECT_FALSE(AppProps::getDoDeleteImage());
    EXPECT_TRUE(AppProps::hasProperty(zudevavez, QStringLiteral("LastUpdateCheck"))) << "only those two";
    EXPECT_TRUE(mark->isVisible());
    const QImage shot = testing_support::saveGrab(*window, QStringLiteral("Options_general_reset"));
    int green = 0;
    // The grab covers the whole window, so the mark's own coordinates are mapped into it. bottom()
    // and right() of a QRect lie inside it, hence <= in both loops.
    const QRect markArea(mark->mapTo(window, QPoint(0, 0)), mark->size());
    for (int y = markArea.top(); y <= markArea.bottom(); ++y)
        for (int x = markArea.left(); x <= markArea.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Adds 1 for each strongly green pixel: (0, 128, 0) counts, while white fails on its
            // red and blue and black on its green.
            green += c.green() > 100 && c.red() < 60 && c.blue() < 60;
        }
    EXPECT_GT(green, 100) << "a green check mark shows";
    // Cancel: back to the menu.
    click("btnCancel");
    EXPECT_EQ(mgr()->Step(), menu.data());
}

TEST_F(OptionsWizardTest, PathsStoreOnlyChangedFoldersThatExist)
{
    const QString base = QDir::tempPath() + QStringLiteral("/paths");
    QDir().mkpath(base + QStringLiteral("/notes"));
    QDir().mkpath(base + QStringLiteral("/diary"));
    QDir().mkpath(base + QStringLiteral("/new notes"));
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(base + QStringLiteral("/notes")));
    AppProps::setDiaryDirectory(base + QStringLiteral("/diary"));

    // Unchanged edits: nothing written, back to the menu.
    const QByteArray before = userHive();
    click("btnPaths");
    ASSERT_EQ(shownStep(), QStringLiteral("TStepPaths"));
    auto* notes = child<QLineEdit>("edNotes");
    auto* diary = child<QLineEdit>("edDiary");
    EXPECT_EQ(notes->text(), base + QStringLiteral("/notes"));
    EXPECT_EQ(diary->text(), base + QStringLiteral("/diary"));
    testing_support::saveGrab(*window, QStringLiteral("Options_paths"));
    click("btnOk");
    EXPECT_EQ(userHive(), before);
    EXPECT_EQ(mgr()->Step(), menu.data());

    // The chooser starts at the folder as laid out; a typed folder that does not exist turns red
    // and beeps, the other one is stored all the same.
    click("btnPaths");
    // The answer is queued before the click, because the chooser takes it while the click is being
    // handled.
    dialogs->directoryAnswers.push_back(base + QStringLiteral("/new notes"));
    click("btnNotes");
    ASSERT_EQ(dialogs->directoriesAsked.size(), 1u);
    EXPECT_EQ(dialogs->directoriesAsked.front().second, base + QStringLiteral("/notes"));
    EXPECT_EQ(notes->text(), base + QStringLiteral("/new notes"));
    diary->setText(base + QStringLiteral("/no such folder"));
    // The folders are judged one by one: the new notes folder exists and is stored, while the
    // diary folder does not and keeps its old value.
    click("btnOk");
    EXPECT_EQ(dialogs->beeps, 1);
    EXPECT_EQ(shownStep(), QStringLiteral("TStepPaths")) << "the step stays";
    EXPECT_EQ(diary->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_NE(notes->palette().color(QPalette::Text), QColor(Qt::red));
    // And says so in words, naming the folder.
    auto* error = child<QLabel>("lblError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "This folder does not exist: " + base + QStringLiteral("/no such folder"));
    const QString paths = AppProps::subKey(QStringLiteral("Paths"));
    EXPECT_EQ(AppProps::getStringProperty(paths, QStringLiteral("NotesDirectory")),
        base + QStringLiteral("/new notes"));
    EXPECT_EQ(AppProps::getDiaryDirectory(), base + QStringLiteral("/diary"));
    testing_support::saveGrab(*window, QStringLiteral("Options_paths_missing_folder"));

    // Cancel leaves without storing anything.
    const QByteArray stored = userHive();
    // This folder exists, so OK would have stored it; only Cancel keeps it out of the settings.
    diary->setText(base + QStringLiteral("/notes"));
    click("btnCancel");
    EXPECT_EQ(userHive(), stored);
    EXPECT_EQ(mgr()->Step(), menu.data());
}

// Settings that cannot be stored (their folder read-only): the folders' OK, the general options'
// OK and their reset neither close their step nor show the check mark as after a success; each
// says on its step what was not stored and why, and the settings file stays as it was.
TEST_F(OptionsWizardTest, StepsWhoseSettingsWereNotStoredStayAndSayWhy)
{
    const QString base = QDir::tempPath() + QStringLiteral("/unstored");
    QDir().mkpath(base + QStringLiteral("/notes"));
    QDir().mkpath(base + QStringLiteral("/new notes"));
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(base + QStringLiteral("/notes")));
    // Gives the reset something to remove, so that it really has to write.
    AppProps::setDoDeleteImage(true);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brellion");
    const QByteArray before = userHive();
    // Set only after the starting values are stored, as they could not be written later. It stays
    // in force to the end of the test; reading the file still works.
    const testing_support::ReadOnlyFolder readOnly(folder.toStdString());

    struct Case {
        const char* step;
        std::function<void()> act;
        const char* said;
    };
    const Case cases[] = {
        { "btnPaths",
            [&] {
                // A different folder that exists, so that OK passes the folder check and fails
                // only at storing.
                dialogs->directoryAnswers.push_back(base + QStringLiteral("/new notes"));
                click("btnNotes");
                click("btnOk");
            },
            "The folders were not stored." },
        { "btnGeneral", [&] { click("btnResetDefaults"); }, "The settings were not reset." },
        { "btnGeneral",
            [&] {
                // Flipped from the stored value, so the page has a change to store whichever way
                // the setting stands.
                child<QCheckBox>("checkWebmail")->setChecked(!AppProps::useWebmail());
                click("btnOk");
            },
            "The options were not stored." },
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        click(c.step);
        const QString step = shownStep();
        // The count runs on across the cases, so each one is measured from its own start.
        const int beeps = dialogs->beeps;
        c.act();
        EXPECT_EQ(shownStep(), step) << "the step stays";
        EXPECT_EQ(dialogs->beeps, beeps + 1);
        // Looked up under the current step, because the folders page and the general page each
        // have an lblError and a search of the whole window could find the other one.
        auto* error = mgr()->Step()->findChild<QLabel*>(QStringLiteral("lblError"));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isVisible());
        EXPECT_TRUE(error->text().startsWith(QLatin1String(c.said))) << error->text().toStdString();
        EXPECT_TRUE(error->text().contains(QStringLiteral("Permission denied")))
            << error->text().toStdString();
        // The folders page has no check mark, so a missing one is allowed here, where child()
        // would record a failure.
        if (auto* mark = mgr()->Step()->findChild<QWidget*>(QStringLiteral("lblOk"))) {
            EXPECT_FALSE(mark->isVisible()) << "no check mark for a reset that was not stored";
        }
        testing_support::saveGrab(*window, QStringLiteral("Options_unstored_%1").arg(++shot));
        click("btnCancel");
        ASSERT_EQ(mgr()->Step(), menu.data());
    }
    EXPECT_EQ(userHive(), before);
}

// On every page of the options menu Escape closes the wizard, where the page's Cancel goes back
// to the menu; Return on a menu button opens its page, Return in a field of a page presses OK.
TEST_F(OptionsWizardTest, EscapeClosesTheWizardFromEveryPageAndReturnPressesButtons)
{
    TestStepRows later({ QStringLiteral("TStepRecordOptions"), QStringLiteral("TStepTestRecording"),
        QStringLiteral("TStepTestPlayback") });
    // The empty name stands for the menu itself, where no button is clicked before Escape.
    for (const char* button :
        { "", "btnRecOptions", "btnTestRecord", "btnTestPlayback", "btnGeneral", "btnPaths" }) {
        SCOPED_TRACE(button);
        // Escape closed the wizard in the pass before, so each later pass needs a new one.
        if (!window)
            open();
        if (*button)
            click(button);
        // Both sides must agree: on the menu for the empty name, away from it for each button.
        // Otherwise Escape would be tried on the wrong page.
        ASSERT_EQ(mgr()->Step() == menu.data(), !*button);
        QTest::keyClick(window.data(), Qt::Key_Escape);
        flushEvents();
        EXPECT_FALSE(window) << "Escape closes the wizard";
    }

    open();
    window->activateWindow();
    // A widget gets keyboard focus only in an active window, and activation arrives through
    // events, so the test waits for it before setFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
    auto* recordingOptions = child<QPushButton>("btnRecOptions");
    recordingOptions->setFocus();
    testing_support::saveGrab(*window, QStringLiteral("Options_menu_button_focused"));
    QTest::keyClick(recordingOptions, Qt::Key_Return);
    EXPECT_EQ(shownStep(), QStringLiteral("TStepRecordOptions"));

    click("btnCancel");
    click("btnPaths");
    ASSERT_EQ(shownStep(), QStringLiteral("TStepPaths"));
    auto* notes = child<QLineEdit>("edNotes");
    notes->setFocus();
    // The key goes to the edit and not to the button, so the return to the menu shows that the
    // page passes Return on to OK.
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_EQ(mgr()->Step(), menu.data()) << "OK stores the folders and goes back to the menu";
}
