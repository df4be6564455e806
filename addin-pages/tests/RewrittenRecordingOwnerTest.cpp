// Every road that rewrites or renames a recording, taken from the windows as the user takes it,
// over the real recorder component: the recording belongs to another user and group with a
// private mode (as a shared folder or a second account holds it), and the file that results is
// still that user's file, with that group and that mode. Only root may give a file to another
// user, so the cases run where the tests run as root (as in CI).

#include "wizards/tests/RealMainWindowFixture.h"

#include "addin-pages/TFoSoundDialog2.h"
#include "shell/TfrSoundRecMain.h"
#include "testing/Ffprobe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tellora;

namespace {

// Another user's recording.
constexpr uid_t kOtherUser = 65534; // nobody
constexpr gid_t kOtherGroup = 65534; // nogroup
// Owner may read and write, group may read, others nothing. A new file under the common umask 022
// gets 0644, so a rewrite that does not carry the mode over is noticed.
constexpr mode_t kPrivateMode = 0640;

// The default length of -1 stands for a file that could not be probed. It lies below every road's
// lower limit, so such a file fails the length check.
struct Probed {
    double seconds = -1;
    std::string title;
    std::string artist;
};

Probed probed(const QString& file)
{
    const auto probe = testing_support::ffprobe(file.toStdString());
    // std::stod throws on an empty string, so a missing duration is sorted out before the
    // conversion.
    if (!probe || probe->exitCode != 0 || probe->formatValue("duration").empty())
        return {};
    return { std::stod(probe->formatValue("duration")), probe->formatValue("TAG:title"),
        probe->formatValue("TAG:artist") };
}

} // namespace

// Fixture that adds a file-backed microphone and the recorder window to the main window tests. Its
// helpers press the same buttons and fields a user would, so a road passes through the windows and
// not straight into the store.
class RewrittenRecordingOwner : public RealMainWindowTest {
protected:
    void SetUp() override
    {
        // Takes record a WAV and are converted into the sound's WMA file when they end. The
        // component finds its microphone when it is made.
        const std::filesystem::path microphone
            = testing_support::TestEnvironment::makeScratchDir("microphone") / "microphone.wav";
        testing_support::writePcmWav(
            microphone, 22050, 1, testing_support::sineSamples(660.0, 22050, 30.0, 8000.0));
        ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", microphone.c_str(), 1), 0);
        RealMainWindowTest::SetUp();
        // The options belong to the manager, so they are set after the base class has done its
        // set-up.
        manager().getRecordingOptions()->setRecMode(rmWav);
        manager().getRecordingOptions()->setInstantRecording(true);
    }
    void TearDown() override
    {
        // A road normally closes the recorder window itself; this covers a test that ended early,
        // and it comes before the base class takes its part down.
        head.reset();
        RealMainWindowTest::TearDown();
        ::unsetenv("TELLORA_CAPTURE_FILE");
    }

    // The sound-edit wizard over the main window's sound, as Edit in the top menu opens it.
    TfoWizard* editSound()
    {
        window->executeAction(ACTION_EDIT_SOUND, false);
        QCoreApplication::processEvents();
        TfoWizard* wizard = shownWizard();
        EXPECT_TRUE(wizard && wizard->Manager()->Step()) << "no sound-edit wizard";
        return wizard;
    }
    static void clickIn(TfoWizard* wizard, const char* name)
    {
        // The current step is searched first, then the whole wizard, because buttons such as btnOk
        // may lie outside the step.
        QAbstractButton* button = wizard->Manager()->Step()->findChild<QAbstractButton*>(QLatin1String(name));
        if (!button)
            button = wizard->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        // Clicks 8 pixels from the left edge at half height, which also hits the mark of a radio
        // button or check box: (8, 10) on a button 20 high.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Used as a wait condition. Events are flushed first so that a wizard that has just closed is
    // no longer found.
    bool wizardGone()
    {
        flushEvents();
        return shownWizard() == nullptr;
    }

    // Types text into one of the transport's in-place fields (title or speaker) and enters it.
    void typeIntoTransport(QLabel* label, QLineEdit* field, const QString& text)
    {
        // The field appears only after its label is clicked; typing before that would reach
        // nothing.
        QTest::mouseClick(label, Qt::LeftButton);
        ASSERT_TRUE(field->isVisible());
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        flushEvents();
    }

    // Empty except while the recorder window's road runs.
    std::unique_ptr<TFoSoundDialog2> head;
};

// Sends a fresh two-second recording down each road in turn. Ownership and mode are changed after
// the file is made, the road does its work, all windows are closed, and only then is the resulting
// file examined.
TEST_F(RewrittenRecordingOwner, EveryRoadThatRewritesOrRenamesARecordingKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString overlay = dir + QStringLiteral("/music.wav");
    testing_support::writePcmWav(
        overlay.toStdString(), 22050, 1, testing_support::sineSamples(880.0, 22050, 0.5, 6000.0));
    const QString appended = wmaTone(dir + QStringLiteral("/more.wma"), 1.0, 880.0);

    // One row of the table. take answers a path because the file may have another name afterwards.
    // An empty title or artist means that the file must not carry that tag.
    struct Road {
        const char* name;
        // Takes the road over the recording; answers the recording's file afterwards.
        std::function<QString(const QString& recording)> take;
        // What the file holds afterwards: its length, and the title or speaker typed.
        double atLeast;
        double atMost;
        const char* title;
        const char* artist;
    };
    const Road roads[] = {
        { "Continue recording",
            [&](const QString& recording) {
                open({ recording });
                TfoWizard* wizard = editSound();
                clickIn(wizard, "btnContinueRecording");
                EXPECT_TRUE(waitForState(SoundMgrRecording::instance())) << "the take continues";
                const double from = manager().getPosition();
                // Waits for one more second of take: starting from position 2.0 it ends at 3.0. It
                // also ends if recording stops by itself, so a broken take does not use up the
                // whole wait. The lower limit of 2.8 thus proves that sound was added, while the
                // wide upper limit allows for a slow stop.
                EXPECT_TRUE(testing_support::processEventsUntil([&] {
                    return manager().State() != SoundMgrRecording::instance()
                        || manager().getPosition() >= from + 1.0;
                }));
                window->executeAction(ACTION_STOP, false);
                // The long limit leaves time for the recorded WAV to be converted into the sound's
                // WMA file, which ends before idle.
                EXPECT_TRUE(testing_support::processEventsUntil(
                    [&] { return manager().State() == SoundMgrIdle::instance(); }, 60000));
                return window->getSound()->getClassification()->FullName();
            },
            2.8, 10.0, "", "" },
        { "a title typed in the main window",
            [&](const QString& recording) {
                open({ recording });
                TfrSoundRecMain& transport = *window->transportFrame();
                typeIntoTransport(transport.lblTitle, transport.edTitle, QStringLiteral("Harbour walk"));
                // The path is asked for after the edit, since storing a title may also rename the
                // file.
                return window->getSound()->getClassification()->FullName();
            },
            1.9, 2.1, "Harbour walk", "" },
        { "a speaker typed in the main window",
            [&](const QString& recording) {
                open({ recording });
                TfrSoundRecMain& transport = *window->transportFrame();
                typeIntoTransport(transport.lblSpeaker, transport.edSpeaker, QStringLiteral("Ann"));
                return window->getSound()->getClassification()->FullName();
            },
            1.9, 2.1, "", "Ann" },
        { "a title on the recorder window's head",
            [&](const QString& recording) {
                head = std::make_unique<TFoSoundDialog2>(nullptr, QStringList { recording });
                head->show();
                QCoreApplication::processEvents();
                auto* title = head->findChild<QLabel*>(QStringLiteral("lblTitle"));
                auto* edit = head->findChild<QLineEdit*>(QStringLiteral("txEditing"));
                EXPECT_TRUE(title && edit);
                // The check above does not stop the function, so it returns here itself. The empty
                // path then fails the test in the loop.
                if (!title || !edit)
                    return QString();
                QTest::mouseClick(title, Qt::LeftButton);
                edit->selectAll();
                QTest::keyClicks(edit, "Monday plan");
                QTest::keyClick(edit, Qt::Key_Return);
                flushEvents();
                // The path and the picture are taken while the window still exists; it is closed
                // before the file is examined.
                const QString file = head->getSound()->getClassification()->FullName();
                saveGrab(*head, QStringLiteral("RewrittenRecordingOwner_head_title"));
                head.reset();
                return file;
            },
            1.9, 2.1, "Monday plan", "" },
        { "Mix Save",
            [&](const QString& recording) {
                open({ recording });
                TfoWizard* wizard = editSound();
                // The answer is queued before the click, because the button opens the file dialog
                // at once.
                dialogs->openAnswers.push_back({ overlay });
                clickIn(wizard, "btnMixSounds");
                clickIn(wizard, "btnOk");
                // The first OK starts the mix and the button reads "Save" once the result is
                // ready. Clicking earlier would not store anything, so the text is the signal for
                // the second click. The half-second overlay lies within the two seconds, so the
                // length stays near 2.0.
                EXPECT_TRUE(testing_support::processEventsUntil(
                    [&] {
                        auto* ok = wizard->findChild<QPushButton*>(QStringLiteral("btnOk"));
                        return ok && ok->isVisible() && ok->text() == QStringLiteral("Save");
                    },
                    60000))
                    << "the mix is ready for Save";
                clickIn(wizard, "btnOk");
                EXPECT_TRUE(testing_support::processEventsUntil([&] { return wizardGone(); }, 60000));
                return window->getSound()->getClassification()->FullName();
            },
            1.9, 2.1, "", "" },
        { "Append",
            [&](const QString& recording) {
                open({ recording });
                TfoWizard* wizard = editSound();
                dialogs->openAnswers.push_back({ appended });
                clickIn(wizard, "btnMerge");
                clickIn(wizard, "btnOk");
                // The wizard closes when the joined file is stored: 2.0 and 1.0 seconds make 3.0,
                // checked within a tenth.
                EXPECT_TRUE(testing_support::processEventsUntil([&] { return wizardGone(); }, 60000));
                return window->getSound()->getClassification()->FullName();
            },
            2.9, 3.1, "", "" },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Reports of an earlier road would otherwise fail this one at the check for none.
        reports.clear();
        const QString recording = wmaTone(voice + QStringLiteral("/message.wma"), 2.0, 440.0);
        ASSERT_EQ(::chown(recording.toLocal8Bit().constData(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(recording.toLocal8Bit().constData(), kPrivateMode), 0);

        const QString result = road.take(recording);
        // The recorder window's road opens no main window, so there may be nothing to grab. Spaces
        // in the name become underscores: "Mix Save" gives RewrittenRecordingOwner_Mix_Save.
        if (window)
            saveGrab(*window,
                QStringLiteral("RewrittenRecordingOwner_%1")
                    .arg(QString::fromLatin1(road.name).replace(u' ', u'_')));
        // The window is closed before the file is examined, so anything written on closing is
        // included in the checks.
        window.reset();
        flushEvents();

        ASSERT_FALSE(result.isEmpty());
        struct stat after { };
        ASSERT_EQ(::stat(result.toLocal8Bit().constData(), &after), 0) << result.toStdString();
        EXPECT_EQ(after.st_uid, kOtherUser) << result.toStdString();
        EXPECT_EQ(after.st_gid, kOtherGroup) << result.toStdString();
        // st_mode also holds the file type, and the mask keeps only the permission and special
        // bits: 0100640 becomes 0640.
        EXPECT_EQ(after.st_mode & 07777, kPrivateMode) << result.toStdString();
        const Probed what = probed(result);
        EXPECT_GE(what.seconds, road.atLeast) << "the road did its work";
        EXPECT_LE(what.seconds, road.atMost);
        EXPECT_EQ(what.title, road.title);
        EXPECT_EQ(what.artist, road.artist);
        EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
        // The result may have a new name, so both paths are removed and the next road starts with
        // its own file. Removing a path that is already gone merely returns false.
        QFile::remove(result);
        QFile::remove(recording);
    }
}
