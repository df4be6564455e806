// The sound-edit wizard from the real main window on a virtual X screen (test.sh runs the x11
// label in xvfb-run), over the real recorder component: Edit, Append…, Continue.

#include "wizards/tests/RealMainWindowFixture.h"

#include "shell/TfrTopMenu.h"
#include "testing/Ffprobe.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tellora;

namespace {

// The length ffprobe reports for the file, or -1.0 when it cannot be run or exits with an error.
double secondsOf(const QString& file)
{
    const auto probe = testing_support::ffprobe(file.toStdString());
    return probe && probe->exitCode == 0 ? std::stod(probe->formatValue("duration")) : -1.0;
}

} // namespace

using SoundEditOnX11 = RealMainWindowTest;

TEST_F(SoundEditOnX11, AppendingAFileThroughTheMenuLengthensTheStoredSound)
{
    // The waits for exposed windows and the screen grab below need a real X server, so under
    // another platform plugin the case is skipped, not failed.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server (ctest label x11)";
    }
    const QString sound = wmaTone(voice + QStringLiteral("/message.wma"), 2.0, 440.0);
    const QString other = wmaTone(dir + QStringLiteral("/music.wma"), 1.5, 880.0);
    const double before = secondsOf(sound);
    const double added = secondsOf(other);
    // Encoding may shift the 2.0 s tone slightly, hence 1.9; a failed probe, which gives -1.0,
    // stops the case here too.
    ASSERT_GT(before, 1.9);

    open({ sound });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 5000));
    window->resize(942, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->getSound()->getClassification()->FullName(), sound);
    QToolButton* edit = window->topMenu()->trackedButton(ACTION_EDIT_SOUND);
    ASSERT_TRUE(edit && edit->isVisible() && edit->isEnabled());
    QTest::mouseClick(edit, Qt::LeftButton);
    QCoreApplication::processEvents();
    QPointer<TfoWizard> wizard = shownWizard();
    ASSERT_TRUE(wizard);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.data(), 5000));
    // Looks in the step shown at the moment of the call and then in the whole wizard, so the same
    // lambda still works after the menu has given way to the merge step.
    const auto button = [&](const char* name) {
        QPushButton* found = wizard->Manager()->Step()->findChild<QPushButton*>(QLatin1String(name));
        return found ? found : wizard->findChild<QPushButton*>(QLatin1String(name));
    };
    ASSERT_EQ(button("btnMerge")->text(), QStringLiteral("Append…"));

    // The answer has to be queued before the click, because the file question comes up while the
    // click is being handled.
    dialogs->openAnswers.push_back({ other });
    QTest::mouseClick(button("btnMerge"), Qt::LeftButton);
    ASSERT_EQ(wizard->Manager()->Step()->className(), QStringLiteral("TStepMergeSounds"));
    QTest::qWait(50);
    testing_support::saveScreenshot(
        wizard->screen()->grabWindow(0).toImage(), QStringLiteral("SoundEdit_x11_merge"));
    QTest::mouseClick(button("btnOk"), Qt::LeftButton);
    // The QPointer turns null when the wizard is destroyed, which is what ends the wait.
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return wizard.isNull(); }, 60000))
        << "the wizard closes after the merge";
    // The merge writes into the stored sound itself: about 2.0 + 1.5 = 3.5 s are expected in the
    // file that was measured before.
    EXPECT_NEAR(secondsOf(sound), before + added, 0.1);
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? std::string() : reports.front().text.toStdString());
}
