// The recording options step over the real sound manager and the fake recorder component,
// offscreen, against the test's private settings: the controls both ways, OK, the boost and the
// way to the MP3 encoder set-up and back.

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/Translation.h"
#include "platform/com/ComPtr.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"
#include "testing/fakes/IFakeVoiceRecorder.h"
#include "wizards/LameEncoderCheck.h"
#include "wizards/TStepRecordOptions.h"
#include "wizards/TfoWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace tellora;

namespace {

// The key under which these tests store and read the preferred format. The step uses the same one,
// since what OK stores is read back through it.
const QString kDefault = QStringLiteral("default");

// Each test stores its settings through AppProps first, then calls openOptions(), which makes the
// sound manager and clicks through to the step. After that it works the widgets by object name and
// compares three things: what the controls show, what AppProps holds, and which calls the fake
// recorder has noted.
class RecordOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare widget texts and an error message in English, so the language may not
        // depend on the machine.
        setLanguage(QStringLiteral("en_US"));
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
        testing_support::TestEnvironment::clearHives();
        ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
        scratch
            = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("recopts").string());
        // The lambda reads the member at each call, so a test can make libmp3lame appear or vanish
        // while the window is open. It holds this, as the error listener does, so TearDown has to
        // take both back.
        setLibmp3lameProbe([this] { return libmp3lamePresent; });
        dialogs = RecordingUserDialogs::install();
    }
    void TearDown() override
    {
        // The window goes first, while the dialogs, the probe and the sound manager it may use are
        // still in place. In a test that never opened one the pointer is null, and deleting null
        // does nothing.
        delete window.data();
        UserDialogs::setInstance(nullptr);
        setLibmp3lameProbe({});
        // Without this the next test would meet a manager that had already read this test's
        // settings.
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener(nullptr);
    }
    // An encoder setting naming a file that exists (any file: the step does not verify it).
    void installEncoder()
    {
        // Opening for writing creates the file, empty. Its being there is all that the step looks
        // at.
        QFile file(scratch + QStringLiteral("/libtellora-lame.so"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        AppProps::setLameEncoderPath(FileInfo::create(file.fileName()));
    }
    // The manager reads the recording settings when it is made: after the test stored its own.
    void openOptions()
    {
        // The first getInstance() of a test makes the manager, so settings stored later than this
        // are not the ones it read. The fake's own interface is asked of the very recorder the
        // program uses, so the calls seen through it are the program's.
        SoundMgr::getInstance().getRecorder()->DefaultInterface()->QueryInterface(
            testing_support::IFakeVoiceRecorder::iid, fake.putVoid());
        ASSERT_TRUE(fake);
        window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpMenu));
        window->show();
        // The step is reached by its button from the options step, not started directly, so that
        // OK and Cancel lead back there and a test can click btnRecOptions for another visit.
        mgr()->startWith(QStringLiteral("TStepSelectOptions"));
        QTest::mouseClick(child<QPushButton>("btnRecOptions"), Qt::LeftButton);
        ASSERT_EQ(shownStep(), QStringLiteral("TStepRecordOptions"));
    }
    WizardManager* mgr() { return window->Manager(); }
    // No step gives an empty name, so a comparison fails with a readable message instead of
    // following a null pointer.
    QString shownStep() { return mgr()->Step() ? mgr()->Step()->className() : QString(); }
    template <class T = QWidget> T* child(const char* name)
    {
        // The search goes by object name and type through all levels of the window. A widget of
        // that name but another type is not found either, and the failure names it.
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QRadioButton* radio(const char* name) { return child<QRadioButton>(name); }
    void click(const char* name)
    {
        // Radio buttons and check boxes take a click only on their indicator or text. The default
        // point is the centre, which in a wide control such as the 305 pixels of rbEncodingMp3
        // lies beyond a short text, so the click goes near the left edge.
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton, {}, QPoint(6, 8));
    }
    QStringList micItems()
    {
        QStringList items;
        auto* combo = child<QComboBox>("comboMic");
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    std::vector<double> boostsHanded()
    {
        // The fake notes arguments as text, hence the conversion. The values come in the order of
        // the calls since the last clearCalls().
        std::vector<double> values;
        for (const auto& call : fake->callsOf("setAudioBoost"))
            values.push_back(std::stod(call.args.at(0)));
        return values;
    }

    QString scratch;
    bool libmp3lamePresent = true;
    QStringList errors;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    platform::com::ComPtr<testing_support::IFakeVoiceRecorder> fake;
    // Turns null by itself if the window is destroyed before TearDown, which then deletes nothing
    // twice.
    QPointer<TfoWizard> window;
};

} // namespace

TEST_F(RecordOptionsTest, TheSettingsShowInTheControlsAndOkStoresThemBack)
{
    installEncoder();
    AppProps::setRecordingMode(rmWav);
    // The options are bit flags: 1 is noise reduction, 2 gain control and 4 starting immediately.
    // So 1 | 4 checks the first and the last and leaves gain control off.
    AppProps::setRecordingOptions(1 | 4);
    AppProps::setPreferredAudioFormat(kDefault, tafWav);
    AppProps::setAudioBoost(2.2);
    openOptions();
    testing_support::saveGrab(*window, QStringLiteral("RecordOptions_review_wav"));

    EXPECT_TRUE(radio("rbModeReview")->isChecked());
    EXPECT_TRUE(radio("rbEncodingWav")->isChecked()) << "a stored PCM WAV shows as compressed WAV";
    EXPECT_EQ(radio("rbEncodingWma")->text(), QStringLiteral("Windows Media Audio (.wma)"));
    EXPECT_EQ(radio("rbEncodingMp3")->text(), QStringLiteral("MP3 (.mp3)"));
    EXPECT_TRUE(child<QCheckBox>("checkNoiseReduction")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("checkGainControl")->isChecked());
    EXPECT_TRUE(radio("rbStartImmediately")->isChecked());
    // The slider counts in fifths: 2.2 * 5 = 11.
    EXPECT_EQ(child<QSlider>("fSlider")->value(), 11);
    EXPECT_EQ(child<QLabel>("lblBoostFactor")->text(), QStringLiteral("(2.2)"));
    EXPECT_TRUE(child("panBoost")->isVisible());
    EXPECT_EQ(child("rbEncodingMp3")->geometry(), QRect(16, 31, 305, 17));
    EXPECT_EQ(child("Panel1")->geometry(), QRect(104, 72, 321, 75));
    EXPECT_EQ(child("comboMic")->geometry(), QRect(120, 298, 257, 21));
    // Moving the slider stores the boost at once, so setting it up from the stored value could
    // write to the settings too.
    EXPECT_EQ(AppProps::getAudioBoost(), 2.2) << "laying out stores nothing";

    click("checkNoiseReduction");
    click("rbStartPaused");
    click("btnOk");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefault), tafAdpcm) << "compressed WAV is stored as ADPCM";
    EXPECT_EQ(AppProps::getRecordingMode(), rmWav);
    // Both flags were set at the start and both were clicked away. The mask leaves out bits that
    // have no control here.
    EXPECT_EQ(AppProps::getRecordingOptions() & 7, 0);
    EXPECT_EQ(shownStep(), QStringLiteral("TStepSelectOptions"));
}

TEST_F(RecordOptionsTest, LongTermRecordingIsWmaOnlyAndOkKeepsThePreferredFormat)
{
    // MP3 stays the preference only while an encoder is found; without one the step would open
    // with WMA and the test would prove nothing.
    installEncoder();
    AppProps::setRecordingMode(rmWav);
    AppProps::setPreferredAudioFormat(kDefault, tafMp3);
    openOptions();
    EXPECT_TRUE(radio("rbEncodingMp3")->isChecked());

    click("rbModeLongTerm");
    EXPECT_TRUE(radio("rbEncodingWma")->isChecked());
    EXPECT_FALSE(radio("rbEncodingMp3")->isEnabled());
    EXPECT_FALSE(radio("rbEncodingWav")->isEnabled());
    testing_support::saveGrab(*window, QStringLiteral("RecordOptions_long_term"));
    click("btnOk");
    // Long-term recording is stored as the mode alone. The WMA button it forces is not taken for
    // the user's choice of format, so MP3 is still there for the review mode.
    EXPECT_EQ(AppProps::getRecordingMode(), rmWma);
    EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefault), tafMp3);

    click("btnRecOptions");
    EXPECT_TRUE(radio("rbModeLongTerm")->isChecked()) << "a stored long-term mode shows again";
    click("rbModeReview");
    EXPECT_TRUE(radio("rbEncodingMp3")->isChecked()) << "back in review the preference selects";
    EXPECT_TRUE(radio("rbEncodingWav")->isEnabled());
}

TEST_F(RecordOptionsTest, TheBoostIsStoredWhileTheSliderMovesAndGainControlKeepsItFromTheRecorder)
{
    AppProps::setAudioBoost(2.2);
    openOptions();
    auto* slider = child<QSlider>("fSlider");
    // Opening the step may already have handed over a boost; only the slider's own calls are to be
    // counted.
    fake->clearCalls();
    slider->setValue(5);
    // The setting is a whole number of hundredths: slider 5 gives 5 / 5 = 1.0, stored as 100.
    EXPECT_EQ(AppProps::getIntegerProperty(AppProps::rootKey(), QStringLiteral("AudioBoost"), 0), 100);
    EXPECT_EQ(child<QLabel>("lblBoostFactor")->text(), QStringLiteral("(1.0)"));
    slider->setValue(40);
    EXPECT_EQ(AppProps::getAudioBoost(), 8.0);
    EXPECT_EQ(boostsHanded(), (std::vector<double> { 1.0, 8.0 })) << "the running level display reacts";

    click("checkGainControl");
    EXPECT_FALSE(child("panBoost")->isVisible());
    fake->clearCalls();
    click("btnOk");
    EXPECT_TRUE(boostsHanded().empty()) << "with gain control the client keeps its boost";
    EXPECT_EQ(AppProps::getRecordingOptions() & 2, 2);

    click("btnRecOptions");
    EXPECT_FALSE(child("panBoost")->isVisible()) << "the stored gain control hides the boost";
    click("checkGainControl");
    EXPECT_TRUE(child("panBoost")->isVisible());
    fake->clearCalls();
    click("btnOk");
    // The 8.0 set before gain control was switched on has survived both visits.
    EXPECT_EQ(boostsHanded(), (std::vector<double> { 8.0 }))
        << "without it OK hands the slider's boost again";
}

TEST_F(RecordOptionsTest, WithoutCaptureDevicesTheListIsNoneAloneOnEveryVisit)
{
    // No sound server answers (test.sh runs one for the whole suite): the system lists no
    // microphone.
    const QByteArray server = qgetenv("PULSE_SERVER");
    // A socket path where nobody listens. It has to be set before the step first asks for the
    // devices.
    qputenv("PULSE_SERVER", QByteArray("unix:") + QDir::tempPath().toLocal8Bit() + "/no-sound-server");
    // Runs however the test ends, so the later tests find the suite's server again. An empty value
    // counts as unset.
    const auto restore = qScopeGuard([&] {
        if (server.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", server);
    });
    AppProps::setCaptureDevice(QStringLiteral("DEFAULT"));
    // The second visit shows whether entries of the first are left in the list.
    for (int visit = 0; visit < 2; ++visit) {
        if (visit == 0)
            openOptions();
        else
            click("btnRecOptions");
        EXPECT_EQ(micItems(), QStringList { QStringLiteral("NONE") }) << "visit " << visit;
        EXPECT_EQ(child<QComboBox>("comboMic")->currentText(), QStringLiteral("NONE"));
        click("btnCancel");
    }
}

TEST_F(RecordOptionsTest, Mp3WithoutEncoderOpensTheSetUpAndItsReturnKeepsTheOtherEdits)
{
    TestStepRows setUp({ QStringLiteral("TStepEnableMp3") });
    // Without libmp3lame our own library in lib/, which the settings fall back to, is no encoder.
    libmp3lamePresent = false;
    AppProps::setLameEncoderPath(FileInfo::create(scratch + QStringLiteral("/gone.so")));
    AppProps::setRecordingMode(rmWav);
    AppProps::setRecordingOptions(0);
    AppProps::setPreferredAudioFormat(kDefault, tafMp3);
    openOptions();
    EXPECT_TRUE(radio("rbEncodingWma")->isChecked()) << "a vanished encoder drops the MP3 preference";
    EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefault), tafWma);
    EXPECT_FALSE(
        AppProps::hasProperty(AppProps::subKey(QStringLiteral("Paths")), QStringLiteral("LameEncoder")))
        << "the vanished file is forgotten";

    click("checkNoiseReduction");
    click("rbStartImmediately");
    click("rbEncodingMp3");
    ASSERT_EQ(shownStep(), QStringLiteral("TStepEnableMp3"));
    // Kept for the second return below as well, so the step object has to outlive its first
    // showing.
    TWizardStep* encoderStep = mgr()->Step();
    // Stands for the way back from the set-up, with the encoder step given as the one come from.
    // OK was never clicked, so the settings still hold options 0 and the checked controls can only
    // be the user's edits.
    mgr()->activate(QStringLiteral("TStepRecordOptions"), encoderStep);
    EXPECT_TRUE(radio("rbEncodingWma")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("checkNoiseReduction")->isChecked()) << "the edits are kept";
    EXPECT_TRUE(radio("rbStartImmediately")->isChecked());

    // Once the set-up found an encoder, MP3 stays selected.
    click("rbEncodingMp3");
    ASSERT_EQ(shownStep(), QStringLiteral("TStepEnableMp3"));
    // What a successful set-up leaves behind is done by hand here: the library is present, its
    // path stored and MP3 preferred.
    libmp3lamePresent = true;
    installEncoder();
    AppProps::setPreferredAudioFormat(kDefault, tafMp3);
    mgr()->activate(QStringLiteral("TStepRecordOptions"), encoderStep);
    EXPECT_TRUE(radio("rbEncodingMp3")->isChecked());
    click("btnOk");
    EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefault), tafMp3);
    EXPECT_EQ(AppProps::getRecordingOptions() & 5, 5);
}

TEST_F(RecordOptionsTest, CheckLameEncoderAnswersForEachSetting)
{
    const QString present = scratch + QStringLiteral("/libtellora-lame.so");
    QFile(present).open(QIODevice::WriteOnly);
    const struct {
        const char* what;
        QString path; // empty: none stored
        bool libmp3lame;
        bool answer;
        bool pathKept;
        TAudioFormat preference; // after the check, MP3 stored before
    } rows[] = {
        { "an existing library", present, true, true, true, tafMp3 },
        // Without libmp3lame the fallback to our own library in lib/ is no encoder either.
        { "a file that vanished", scratch + QStringLiteral("/old/lame_enc.dll"), false, false, false,
            tafWma },
        { "our library without libmp3lame", present, false, false, true, tafWma },
    };
    // The check changes settings as well as answering: a failed one lowers the MP3 preference to
    // WMA, and a vanished file loses its entry. Every row therefore stores its path and preference
    // anew.
    for (const auto& row : rows) {
        AppProps::setLameEncoderPath(FileInfo::create(row.path));
        AppProps::setPreferredAudioFormat(kDefault, tafMp3);
        libmp3lamePresent = row.libmp3lame;
        EXPECT_EQ(TStepRecordOptions::checkLameEncoder(), row.answer) << row.what;
        // The path is dropped only when the file is gone. In the last row the file exists but
        // libmp3lame does not, so the answer is no and the path stays.
        EXPECT_EQ(
            AppProps::hasProperty(AppProps::subKey(QStringLiteral("Paths")), QStringLiteral("LameEncoder")),
            row.pathKept)
            << row.what;
        EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefault), row.preference) << row.what;
        EXPECT_EQ(lameEncoderMissing(), !row.answer) << row.what;
    }
}

TEST_F(RecordOptionsTest, AStoredModeOutOfRangeIsReportedAndTheStepDoesNotShow)
{
    // The first visit, with a valid mode, only brings up the window and its steps. The bad mode is
    // stored afterwards, and the manager freed so that the next one made reads it.
    openOptions();
    click("btnCancel");
    AppProps::setRecordingMode(3);
    SoundMgr::freeInstance();
    auto* step = qobject_cast<TStepRecordOptions*>(mgr()->getStep(QStringLiteral("TStepRecordOptions")));
    ASSERT_TRUE(step);
    // The layout is called directly, so that the error reaches raisedBy.
    EXPECT_EQ(raisedBy([&] { step->doLayout(); }), QStringLiteral("Unknown recorder mode: 3 (594790)"));
}

// Over the private PulseAudio server of the tests labelled pulse (skipped without one).
TEST_F(RecordOptionsTest, OnPulseTheMicrophonesAreListedOnceInEachVisit)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        GTEST_SKIP() << "no PulseAudio server for the test";
    }
    AppProps::setCaptureDevice(QString());
    QStringList first;
    for (int visit = 0; visit < 2; ++visit) {
        if (visit == 0)
            openOptions();
        else
            click("btnRecOptions");
        const QStringList items = micItems();
        // DEFAULT, NONE and at least one microphone between them. Stopping here also keeps front()
        // and back() from an empty list.
        ASSERT_GE(items.size(), 3) << items.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(items.front(), QStringLiteral("DEFAULT"));
        EXPECT_EQ(items.back(), QStringLiteral("NONE"));
        // removeDuplicates() alters the list and returns how many entries it took out, so it works
        // on a copy and items stays whole for the comparison between visits.
        EXPECT_EQ(QStringList(items).removeDuplicates(), 0) << "visit " << visit;
        EXPECT_EQ(child<QComboBox>("comboMic")->currentText(), QStringLiteral("DEFAULT"));
        if (visit == 0)
            first = items;
        else
            EXPECT_EQ(items, first);
        click("btnCancel");
    }
}
