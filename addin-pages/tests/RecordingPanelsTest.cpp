/*
 * Drives the recording page's panels through their named controls with Qt clicks and keys, and
 * compares the outcome with the sound, its file or the list of action numbers a fake host
 * collects. The title panel tests run takes through the shared SoundMgr, so a take must be running
 * before it is stopped, and idle before its file is read back. The other fixtures need no
 * recorder. Settings, the clipboard, the current form and PanelMgr's draw are shared by the whole
 * process, so tests set what they depend on first and build the panel afterwards.
 */
#include "addin-pages/tests/SoundDialogFixture.h"
#include "addin-pages/tests/TrayPageFakes.h"

#include "addin-pages/ButtonPanel.h"
#include "addin-pages/MemoPanel.h"
#include "addin-pages/PanelMgr.h"
#include "addin-pages/RecordingDonePanel.h"
#include "addin-pages/RecordingTitlePanel.h"
#include "addin-pages/ZavSkinProvider.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundStore.h"
#include "testing/ReadOnlyFolder.h"
#include "wizards/EmailMgr.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTranslator>

// The side panels, the title panel and the next actions of the recording page, each on its own:
// the title panel on the recorder window over the real sound manager and the fake recorder, the
// next actions over a host that records the actions it is asked to run.

using testing_support::processEventsUntil;

namespace {

// Builds a new track object from the file and loads its header, so a test sees what is on disk and
// not what a live sound holds in memory. A header that fails to load is recorded as a failure, but
// the track is still returned.
ISoundTrackPtr soundOf(const QString& path)
{
    const ISoundTrackPtr sound = SoundTrackFactory::byName(QStringLiteral("SoundTrackFactory"))
                                     ->newSoundTrack(TGlob {}, FileInfo::create(path), nullptr);
    EXPECT_TRUE(sound->getHeaderEditor()->loadHeaderInfo(sound, true));
    return sound;
}

// Fixture for the title panel. A test calls openPanel() first, because child() goes through the
// panel pointer and startTake() clicks in the window. startTake() and stopTake() then move the
// shared SoundMgr between recording and idle.
class RecordingTitlePanelTest : public SoundDialogWindowTest {
protected:
    // The panel where the recording page puts it, on the open tray.
    RecordingTitlePanel& openPanel()
    {
        useModule("mso-word");
        TFoSoundDialog2& w = open();
        w.onTrayPageAdjust(true, 0, 0);
        // The offsets leave a margin of 45 pixels at the right and the bottom: 447 is 402 + 45,
        // and 219 is 174 + 45. A window 900 wide gives a panel 453 wide.
        panel = new RecordingTitlePanel(w, 402, 174, w.width() - 447, w.height() - 219);
        panel->show();
        return *panel;
    }
    template <class T> T* child(const char* name) const { return panel->findChild<T*>(name); }
    QLineEdit* edTitle() const { return child<QLineEdit>("edTitle"); }
    QLineEdit* edAuthor() const { return child<QLineEdit>("edAuthor"); }
    TOzSpeedButton* update() const { return child<TOzSpeedButton>("btnHeaderUpdate"); }
    // The Update button is created only when first needed, so a null pointer counts as not shown,
    // the same as a hidden button.
    bool updateShown() const { return update() && update()->isVisible(); }
    static bool waitFor(SoundMgrState* state)
    {
        // States are compared by pointer, so the caller passes the state's own instance(). The
        // answer is false if the state is not reached in time.
        return processEventsUntil([state] { return SoundMgr::getInstance().State() == state; });
    }
    // Record on the head, up to a running take.
    void startTake()
    {
        SoundMgr& mgr = SoundMgr::getInstance();
        QTest::mouseClick(window->findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        // The click may lead to a running take or to a paused one, so either state ends this wait.
        ASSERT_TRUE(processEventsUntil([&mgr] {
            return mgr.State() == SoundMgrRecording::instance()
                || mgr.State() == SoundMgrPausingRecord::instance();
        }));
        // pause() works as a toggle: in the paused state it sets the take running.
        if (mgr.State() == SoundMgrPausingRecord::instance())
            mgr.pause();
        ASSERT_TRUE(waitFor(SoundMgrRecording::instance()));
    }
    void stopTake()
    {
        // Idle is reached only while events are processed, and the take's file is not read before
        // that.
        SoundMgr::getInstance().stop();
        ASSERT_TRUE(waitFor(SoundMgrIdle::instance()));
    }
    // The take's file read afresh.
    ISoundTrackPtr takeFromFile() const
    {
        return soundOf(SoundMgr::getInstance().Sound()->getClassification()->FullName());
    }

    // A QPointer turns null if the panel is deleted with its window, and it does not delete the
    // panel itself.
    QPointer<RecordingTitlePanel> panel;
};

} // namespace

TEST_F(RecordingTitlePanelTest, TypingDuringATakeGoesIntoTheSoundAndItsFileAtOnce)
{
    RecordingTitlePanel& p = openPanel();
    EXPECT_EQ(edTitle()->text(), window->getSound()->getTitle()) << "the host's sound at first";
    EXPECT_EQ(p.getNextControlTopPosition(), 78);
    startTake();
    // The fixture made this panel, not the page, so the test calls synchronizeFields() itself
    // after a state change to move the fields from the host's sound to the running take.
    p.synchronizeFields();
    ASSERT_TRUE(edTitle()->isVisible());

    edTitle()->selectAll();
    // No Enter follows: during a take each change reaches the sound as it is typed.
    QTest::keyClicks(edTitle(), "Harbour walk");
    EXPECT_EQ(SoundMgr::getInstance().Sound()->getTitle(), "Harbour walk");
    EXPECT_EQ(shownTitle(), "Harbour walk") << "the head's title follows at once";
    edAuthor()->selectAll();
    QTest::keyClicks(edAuthor(), "Ines");
    EXPECT_EQ(AppProps::getDefaultAuthor(), "Ines");
    // A check box reacts only on its indicator and text. The click therefore goes near the left
    // edge, since the centre of a wide box may be empty.
    QTest::mouseClick(child<QCheckBox>("checkPrivate"), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(SoundMgr::getInstance().Sound()->isPrivate());
    EXPECT_FALSE(updateShown()) << "no Update during a take";
    saveGrab(*window, "RecordingTitlePanel-take");

    stopTake();
    const ISoundTrackPtr stored = takeFromFile();
    // Read from a new track, so this shows that the title reached the file without any Update.
    EXPECT_EQ(stored->getTitle(), "Harbour walk");
    EXPECT_EQ(stored->getAuthor(), "Ines");
}

TEST_F(RecordingTitlePanelTest, AfterTheTakeChangesWaitForUpdateOrEnter)
{
    RecordingTitlePanel& p = openPanel();
    startTake();
    stopTake();
    p.synchronizeFields();
    const ISoundTrackPtr sound = SoundMgr::getInstance().Sound();
    const QString before = sound->getTitle();
    // The default speaker and the sound's speaker are made to differ on purpose. If updating the
    // title alone also stored the speaker as the default, "Zoe" would turn into "Ines" and the
    // check after Enter would fail.
    AppProps::setDefaultAuthor(QStringLiteral("Zoe"));
    sound->setAuthor(QStringLiteral("Ines"));
    p.synchronizeFields();

    // Enter before Update was ever shown does nothing.
    QTest::keyClick(edTitle(), Qt::Key_Return);
    EXPECT_EQ(update(), nullptr);

    edTitle()->selectAll();
    QTest::keyClicks(edTitle(), "Pier");
    ASSERT_TRUE(updateShown());
    // QRect::right() is the last pixel inside, so + 1 gives the edge and 8 is the gap. An edit at
    // x 10 and 200 wide has right() 209, which puts the button at 218.
    EXPECT_EQ(update()->x(), edTitle()->geometry().right() + 1 + 8);
    EXPECT_LE(update()->geometry().right() + 1, p.width()) << "the edit narrows to keep the button inside";
    EXPECT_TRUE(edTitle()->font().italic());
    // Both the sound in memory and the file must still hold the old title while Update is pending.
    EXPECT_EQ(sound->getTitle(), before) << "nothing written before Update";
    EXPECT_EQ(takeFromFile()->getTitle(), before);
    saveGrab(*window, "RecordingTitlePanel-update");

    QTest::keyClick(edTitle(), Qt::Key_Return);
    EXPECT_FALSE(updateShown());
    EXPECT_FALSE(edTitle()->font().italic());
    // With the button gone, the edit returns to its full width, which is 128 less than the
    // panel's: 325 in a panel of 453.
    EXPECT_EQ(edTitle()->width(), p.width() - 128);
    EXPECT_EQ(takeFromFile()->getTitle(), "Pier");
    EXPECT_EQ(AppProps::getDefaultAuthor(), "Zoe") << "an unchanged speaker leaves DefaultAuthor";

    edAuthor()->selectAll();
    QTest::keyClicks(edAuthor(), "Omar");
    ASSERT_TRUE(updateShown());
    // The title was stored with Enter; the speaker goes through the button, so both ways of
    // confirming are covered.
    QTest::mouseClick(update(), Qt::LeftButton);
    EXPECT_EQ(AppProps::getDefaultAuthor(), "Omar");
    EXPECT_EQ(takeFromFile()->getAuthor(), "Omar");
}

// A header that cannot be written is reported; the window goes on and the file stays as it was.
TEST_F(RecordingTitlePanelTest, AnUpdateThatCannotBeWrittenIsReportedAndLeavesTheFile)
{
    RecordingTitlePanel& p = openPanel();
    startTake();
    stopTake();
    p.synchronizeFields();
    const ISoundTrackPtr sound = SoundMgr::getInstance().Sound();
    const QString file = sound->getClassification()->FullName();
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The whole file is kept, not just its title, so that even a partly written header would show
    // in the comparison at the end.
    const QByteArray before = original.readAll();
    original.close();
    // Shortens the store's wait for a held file so that the expected failure comes quickly. A
    // store of another type keeps its own wait.
    if (auto store = std::dynamic_pointer_cast<SoundStore>(sound->getStore()))
        store->setHeldFileWait({ 1, 1 });
    // This blocks writing in place. On POSIX systems a new file can still be renamed over a
    // read-only one, because that depends on the folder's permissions, so the folder is closed as
    // well below.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    edTitle()->selectAll();
    QTest::keyClicks(edTitle(), "Never stored");
    ASSERT_TRUE(updateShown());
    {
        // The guard covers only the Enter press; its block ends before the file is opened again
        // for the comparison.
        testing_support::ReadOnlyFolder readOnly(QFileInfo(file).path().toStdString());
        QTest::keyClick(edTitle(), Qt::Key_Return);
    }
    // Gives queued events a turn before the report is looked for.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reports.empty());
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(edTitle()->text(), "Never stored") << "what the user typed stays";
    EXPECT_TRUE(TFoSoundDialog2::exists());
}

TEST_F(RecordingTitlePanelTest, DuringReviewAndPlaybackTheFieldsReturnToTheSound)
{
    RecordingTitlePanel& p = openPanel();
    startTake();
    SoundMgr& mgr = SoundMgr::getInstance();
    // Playback of an unfinished take is reached from its pause: recording, then pausing, then
    // recorder playback.
    mgr.pause();
    ASSERT_TRUE(waitFor(SoundMgrPausingRecord::instance()));
    mgr.Sound()->setTitle(QStringLiteral("Take"));
    p.synchronizeFields();
    mgr.play();
    ASSERT_TRUE(waitFor(SoundMgrRecorderPlayback::instance()));

    // Nothing is selected first, so an accepted key would leave an extra "x" in the text; the
    // field must go back to exactly "Take".
    QTest::keyClicks(edTitle(), "x");
    EXPECT_EQ(edTitle()->text(), "Take");
    EXPECT_EQ(mgr.Sound()->getTitle(), "Take");
    EXPECT_FALSE(updateShown());
    mgr.stop();
    // Ending playback does not end the take, so any state other than playback will do here.
    // stopTake() then brings the shared manager to idle.
    ASSERT_TRUE(processEventsUntil([&mgr] { return mgr.State() != SoundMgrRecorderPlayback::instance(); }));
    stopTake();
}

namespace {

// A host with a sound of its own that records the actions it is asked to run.
class SoundHost : public tray_fakes::Host {
public:
    // Read on every getSound() call, so a test can replace or clear it after the panel has been
    // built.
    ISoundTrackPtr sound;
    ISoundTrackPtr getSound() override { return sound; }
};

// Puts three lines into the social network's label, as a longer translation would.
class LongerTexts : public QTranslator {
public:
    // A QTranslator without a loaded catalogue counts as empty, and installTranslator() then
    // answers false. This makes Qt treat it as one that has texts.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override
    {
        // Matches the start of the source text only. The returned text spells its line breaks as
        // backslashes and an n, which the panel turns into real ones, giving three lines.
        if (QLatin1String(source).startsWith(QLatin1String("Uploads your audio message")))
            return QStringLiteral("Uploads your \\\\naudio message \\\\nto your wall");
        // A null string tells Qt that there is no translation here, so every other text stays as
        // it would be without this translator.
        return {};
    }
};

// Fixture for the next actions. The panel sits on a fake host whose actions list shows which
// action numbers the clicks asked for, in order.
class RecordingDonePanelTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        useModule("mso-word");
        host.sound = soundOf(voice + "/a.wav");
        host.sound->setTitle(QStringLiteral("Harbour walk"));
        host.sound->setTranscript(QStringLiteral("{0sec}Meet me at the pier"));
        // A child widget counts as visible only when its parents are shown, so the visibility
        // checks need the form on screen first.
        host.form.show();
    }
    // Call this after settings, hints, translator and attachment are in place, since the panel
    // takes them up while it is built. A second call only overwrites the pointer, so the earlier
    // panel has to be deleted first.
    RecordingDonePanel& make()
    {
        panel = new RecordingDonePanel(&host.form, host, 402, 270, 473, 300);
        panel->show();
        return *panel;
    }
    template <class T> T* child(const char* name) const { return panel->findChild<T*>(name); }
    TOzSpeedButton* button(const char* name) const { return child<TOzSpeedButton>(name); }
    QRadioButton* filePath() const { return child<QRadioButton>("rbFilePath"); }

    SoundHost host;
    QPointer<RecordingDonePanel> panel;
};

} // namespace

TEST_F(RecordingDonePanelTest, WithoutWebmailTheButtonMailsTheRecording)
{
    AppProps::setUseWebmail(false);
    make();
    EXPECT_EQ(button("btnEmail")->Caption(), "Send via email");
    EXPECT_FALSE(filePath()->isVisible());
    EXPECT_FALSE(child<QRadioButton>("rbBodyText")->isVisible());
    EXPECT_FALSE(button("btnSaveToFlash")->isVisible()) << "a sound without photos";
    EXPECT_FALSE(child<QLabel>("lblSaveToFlash")->isVisible());
    // Two clicks show that without webmail the button repeats the same action and does not
    // alternate between choices.
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(button("btnEmail"), Qt::LeftButton);
    QTest::mouseClick(button("btnFacebook"), Qt::LeftButton);
    EXPECT_EQ(host.actions, (std::vector<int> { 6, 6, 30 }));
    saveGrab(host.form, "RecordingDonePanel-mail");

    // The icon's hint shows only while hints are on.
    EXPECT_EQ(child<QWidget>("icoFacebook")->toolTip(), "Upload to Facebook");
    // Deleting through data() also clears the QPointer. The panel has to be rebuilt because the
    // changed hint setting shows on a new panel.
    delete panel.data();
    setNoHints(true);
    make();
    EXPECT_TRUE(child<QWidget>("icoFacebook")->toolTip().isEmpty());
}

TEST_F(RecordingDonePanelTest, WebmailCopiesThePathAndTheMailTextInTurn)
{
    AppProps::setUseWebmail(false);
    make();
    QTest::mouseClick(child<QCheckBox>("checkWebmail"), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(AppProps::useWebmail());
    EXPECT_EQ(button("btnEmail")->Caption(), "Copy for webmail") << "at once";
    ASSERT_TRUE(filePath()->isVisible());
    EXPECT_TRUE(filePath()->isChecked());
    EXPECT_EQ(child<QLabel>("lblEmail")->y(), button("btnEmail")->y()) << "two lines stand level";
    // Both choices show their whole text, side by side.
    for (const char* name : { "rbFilePath", "rbBodyText" }) {
        const auto* choice = child<QRadioButton>(name);
        EXPECT_GE(choice->width(), choice->sizeHint().width()) << name;
    }
    EXPECT_LT(filePath()->geometry().right(), child<QRadioButton>("rbBodyText")->x());
    saveGrab(host.form, "RecordingDonePanel-webmail");

    // The file path first: the window's e-mail action, and "Text" is next.
    QTest::mouseClick(button("btnEmail"), Qt::LeftButton);
    EXPECT_EQ(host.actions, std::vector<int> { 6 });
    EXPECT_TRUE(child<QRadioButton>("rbBodyText")->isChecked());

    // Then the mail text, on the clipboard instead of the action; "File path" is ticked again.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(button("btnEmail"), Qt::LeftButton);
    // The list is unchanged: copying the text runs no action on the host.
    EXPECT_EQ(host.actions, std::vector<int> { 6 });
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("Meet me at the pier")) << copied.toStdString();
    EXPECT_EQ(copied, EmailMgr::getBodyText(host.sound, QString()));
    EXPECT_TRUE(filePath()->isChecked());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, 0);
    EXPECT_EQ(reports[0].text,
        "Body text message has been copied to the clipboard. Switch to your web browser and paste into the "
        "message field.");

    // "Text" without a sound does nothing at all.
    host.sound = nullptr;
    // "File path" is ticked at this point, so the first e-mail click still runs action 6 and ticks
    // "Text". The second click finds "Text" without a sound: the list stays at 6, 6 and the tick
    // does not move back.
    QTest::mouseClick(filePath(), Qt::LeftButton);
    QTest::mouseClick(button("btnEmail"), Qt::LeftButton);
    QTest::mouseClick(button("btnEmail"), Qt::LeftButton);
    EXPECT_EQ(host.actions, (std::vector<int> { 6, 6 }));
    EXPECT_TRUE(child<QRadioButton>("rbBodyText")->isChecked());
}

TEST_F(RecordingDonePanelTest, PhotosBringTheMovieButtonAndALongLabelStaysAboveItsButton)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(20, 30, 90));
    ASSERT_TRUE(picture.save(dir + "/p.jpg"));
    auto attachment = std::make_unique<SoundImageAttachment>();
    attachment->addImage(FileInfo::create(dir + "/p.jpg"));
    // The photos have to be on the sound before make(), because they decide whether the movie
    // button is shown.
    host.sound->setAttachment(std::move(attachment));
    LongerTexts longer;
    // Installed only while the panel is built. The labels keep the text they received, so the
    // checks can run after the translator is removed.
    QCoreApplication::installTranslator(&longer);
    make();
    QCoreApplication::removeTranslator(&longer);

    ASSERT_TRUE(button("btnSaveToFlash")->isVisible());
    EXPECT_EQ(button("btnSaveToFlash")->Caption(), "Save as Flash movie");
    EXPECT_EQ(child<QLabel>("lblFacebook")->text(), "Uploads your \naudio message \nto your wall");
    // Three lines are taller than the button, so the label starts 8 pixels higher: a button at y
    // 100 has its label at 92. The two-line label below stays level with its button.
    EXPECT_EQ(child<QLabel>("lblFacebook")->y(), button("btnFacebook")->y() - 8);
    EXPECT_EQ(child<QLabel>("lblSaveToFlash")->y(), button("btnSaveToFlash")->y());
    saveGrab(host.form, "RecordingDonePanel-photos");
    QTest::mouseClick(button("btnSaveToFlash"), Qt::LeftButton);
    // The icon runs the same action, 30, as the button beside it.
    QTest::mouseClick(child<QWidget>("icoFacebook"), Qt::LeftButton);
    EXPECT_EQ(host.actions, (std::vector<int> { 31, 30 }));
}

namespace {

// Fixture for the tips and button panels at the side; its host supplies the form they are placed
// on.
class SidePanelTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        useModule("mso-word");
        tray_fakes::gJournal = nullptr;
    }
    void TearDown() override
    {
        // PanelMgr outlives the test, while the draw set below captures a loop variable by
        // reference. Left in place, it would refer to a variable that no longer exists.
        PanelMgr::getInstance().setDraw({});
        SoundDialogWindowTest::TearDown();
    }
    const ZavSkin& skin() { return ZavSkinProvider::getInstance().getDefaultSkin(); }
    tray_fakes::Host host;
};

} // namespace

TEST_F(SidePanelTest, TheRecordingPageGetsATipByTheDrawAndNoOtherPageGetsOne)
{
    tray_fakes::MenuPage menu(host);
    EXPECT_EQ(PanelMgr::getInstance().getPanel(menu, &host.form, QRect(80, 414, 272, 150), skin()), nullptr);

    // Draws at both ends of each range: 0 to 40 gives the speech tip, 41 to 80 the photo tip and
    // 81 to 99 the Facebook tip. Moving a limit by one makes a row fail.
    const struct {
        int draw;
        const char* title;
        const char* firstLine;
    } cases[] = {
        { 0, "Improve speech-to-text", "- Use a high-quality microfone" },
        { 40, "Improve speech-to-text", "- Use a high-quality microfone" },
        { 41, "Add photos", "Add photos to your message and send along " },
        { 80, "Add photos", "Add photos to your message and send along " },
        { 81, "Upload to Facebook", "Try our new Facebook feature: Upload your " },
        { 99, "Upload to Facebook", "Try our new Facebook feature: Upload your " },
    };
    for (const auto& c : cases) {
        // Every row gets a new page. The tip is among the page's components and goes with it at
        // the end of the turn, so no earlier tip is left on the form.
        tray_fakes::RecordingPage page(host);
        PanelMgr::getInstance().setDraw([&c] { return c.draw; });
        auto* tip = dynamic_cast<MemoPanel*>(
            PanelMgr::getInstance().getPanel(page, &host.form, QRect(80, 414, 272, 150), skin()));
        ASSERT_NE(tip, nullptr) << c.draw;
        EXPECT_EQ(tip->title(), c.title) << c.draw;
        // section() with 0, 0 cuts out the text before the first line break, so the rest of the
        // tip is not compared.
        EXPECT_EQ(tip->text().section('\n', 0, 0), c.firstLine) << c.draw;
        EXPECT_EQ(tip->geometry(), QRect(80, 414, 272, 150));
        EXPECT_EQ(tip->parentWidget(), &host.form);
        const auto owned = page.components();
        EXPECT_NE(std::find(owned.begin(), owned.end(), tip), owned.end()) << "freed with the page";
        if (c.draw == 0) {
            host.form.show();
            saveGrab(host.form, "SidePanel-tip");
        }
    }
}

TEST_F(SidePanelTest, AButtonPanelRunsItsActionOnTheCurrentHostAndBeepsWithoutOne)
{
    auto* panel = AbstractPanel::make<ButtonPanel>(&host.form, QRect(80, 414, 272, 150), skin());
    panel->setTitle(QStringLiteral("Share"));
    panel->setButtonInfo(skin(), QStringLiteral("Upload"), QStringLiteral("To your wall"), 30, "FACEBOOK16");
    auto* icon = panel->findChild<QWidget*>("iconBtn");
    ASSERT_NE(icon, nullptr);
    // The icon stands 8 pixels right of the button and 5 below its top. A button at (10, 40) that
    // is 100 wide puts it at (118, 45).
    EXPECT_EQ(icon->geometry(),
        QRect(panel->findChild<QWidget*>("btn")->geometry().right() + 1 + 8,
            panel->findChild<QWidget*>("btn")->y() + 5, 23, 18));

    // With no current form there is nobody to run the action, so the click must end in one beep.
    setCurrentZavForm(nullptr);
    QTest::mouseClick(panel->findChild<QWidget*>("btn"), Qt::LeftButton);
    EXPECT_EQ(dialogs->beeps, 1);

    // This host is neither the one the panel sits on nor known when the panel was built. The
    // action reaching it shows that the current form is looked up at the click.
    auto current = std::make_shared<tray_fakes::Host>();
    setCurrentZavForm(current);
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_EQ(current->actions, std::vector<int> { 30 });
    // The current form is shared by the whole process, so it is cleared for the tests that follow.
    setCurrentZavForm(nullptr);
}
