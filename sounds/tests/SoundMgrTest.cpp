/*
 * Drives SoundMgr against a fake recorder component and checks three outlets: the calls the
 * component received, the reports and dialogs the user would see, and the settings left in
 * AppProps. Settings the set-up uses are stored before the first getRecorder(), because that call
 * makes the component and hands them over. The call log, the reports and the dialog counters add
 * up during a test, so a test that counts one step alone clears them first or allows for what came
 * before. The manager is a single shared instance, and freeInstance() ends it so that the next
 * getInstance() starts anew.
 */
#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "common/MurmexException.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundTrack.h"

using namespace tellora;

using SoundMgrTest = SoundLayerTest;

// getLiveInstance() only looks: it answers null before getInstance() has made the manager and
// again after freeInstance(), so asking it does not bring a manager into being.
TEST_F(SoundMgrTest, OneManagerWhichMakesItsRecorderOnFirstNeed)
{
    EXPECT_EQ(SoundMgr::getLiveInstance(), nullptr);
    SoundMgr& manager = SoundMgr::getInstance();
    EXPECT_EQ(SoundMgr::getLiveInstance(), &manager);
    EXPECT_EQ(&SoundMgr::getInstance(), &manager);
    EXPECT_EQ(manager.getVolume(), -800);
    SoundMgr::freeInstance();
    EXPECT_EQ(SoundMgr::getLiveInstance(), nullptr);
}

// The stored microphone is not among them: it is handed over with the first take
// (SoundMgrStatesTest.TheStoredMicrophoneIsHandedOverWithTheFirstTake).
TEST_F(SoundMgrTest, RecorderSetUpRunsInOrderWithTheStoredSettings)
{
    AppProps::setAudioBoost(1.5);
    // Stored only to show that the set-up leaves it alone: a put_CaptureDevice call would turn up
    // as an extra entry in the list compared below.
    AppProps::setCaptureDevice("Test Microphone");
    SoundMgr& manager = SoundMgr::getInstance();
    TCoVoiceRecorder* client = manager.getRecorder();
    ASSERT_NE(client, nullptr);

    const auto calls = fake()->calls();
    std::vector<std::pair<std::string, std::vector<std::string>>> seen;
    for (const auto& call : calls)
        seen.emplace_back(call.method, call.args);
    const std::string profile
        = (dataDirectory("sounds/profiles")->FullName() + "/wma-mixed.zav.prx").toStdString();
    // The whole list is compared, so a missing, additional or misplaced call fails the test, as
    // does a changed argument. The boost of 1.5 stored above must arrive as "1.5".
    EXPECT_EQ(seen,
        (std::vector<std::pair<std::string, std::vector<std::string>>> {
            { "put_DubbFactor", { "1" } }, // the client connects
            { "put_Monitor", { "1" } },
            { "setAudioBoost", { "1.5" } },
            { "put_Profile", { profile } },
        }));
    EXPECT_TRUE(client->getOnClipPlaybackCompletedHandler()) << "the clip player's end is handled";
    EXPECT_TRUE(client->OnAudioError());
    EXPECT_TRUE(client->OnStateChanged());
    EXPECT_TRUE(client->OnVolumeLevel());

    // Later calls give the same client and set nothing up again.
    fake()->clearCalls();
    EXPECT_EQ(manager.getRecorder(), client);
    EXPECT_NE(manager.getRecordingOptions(), nullptr);
    EXPECT_EQ(manager.getPlayer(), client->asPlayer());
    EXPECT_TRUE(client->getOnPlaybackCompletedHandler());
    EXPECT_EQ(manager.DubbController(), client->asDubbController());
    EXPECT_TRUE(fake()->calls().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(SoundMgrTest, AComponentThatCannotBeMadeIsReportedAndTriedAgain)
{
    // With its class unregistered the component cannot be created, and COM answers
    // REGDB_E_CLASSNOTREG, the 80040154 expected in the report.
    platform::com::unregisterInprocServer(CLSID_CoVoiceRecorder);
    SoundMgr& manager = SoundMgr::getInstance();
    EXPECT_EQ(manager.getRecorder(), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, 2);
    EXPECT_TRUE(reports[0].text.contains("($80040154)")) << reports[0].text.toStdString();
    EXPECT_EQ(manager.getRecordingOptions(), nullptr);
    EXPECT_EQ(manager.getPlayer(), nullptr);
    EXPECT_EQ(manager.DubbController(), nullptr);
    // One report from getRecorder() and one from each of the three getters after it make four. A
    // failure is not remembered, which is what lets the same manager succeed once the class is
    // registered again.
    EXPECT_EQ(reports.size(), 4u) << "every call tries again, and reports again";

    ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
    ASSERT_NE(manager.getRecorder(), nullptr);
    EXPECT_NE(manager.getRecordingOptions(), nullptr);
    EXPECT_EQ(fake()->callsOf("put_Profile").size(), 1u) << "the whole set-up ran";
}

// Both errors are reported and drop the current sound, but only the first code touches the
// settings: the format goes from MP3 to WMA and the encoder path is forgotten. After E_FAIL both
// stay as stored.
TEST_F(SoundMgrTest, AMissingMp3EncoderReportedByTheComponentSwitchesNewSoundsToWma)
{
    struct Case {
        HRESULT hr;
        bool forgetsEncoder;
    };
    for (const Case& c : { Case { static_cast<HRESULT>(0xE7FB0126u), true }, Case { E_FAIL, false } }) {
        SCOPED_TRACE(c.hr);
        const IFileInfoPtr lame = makeFile("lame.so", "x");
        AppProps::setLameEncoderPath(lame);
        AppProps::setPreferredAudioFormat("default", tafMp3);
        // The wait below ends as soon as there is a report, so one left from the first round would
        // end the second round's wait before its error was handled.
        reports.clear();
        SoundMgr& manager = SoundMgr::getInstance();
        // Gives the manager a current sound; without one the check for null below would hold even
        // if nothing were dropped.
        manager.setSound(SoundTrack::create(TGlob {}, nullptr, nullptr, false));
        fake()->raiseAudioError(c.hr);
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !reports.empty(); }));
        EXPECT_EQ(reports[0].level, 2);
        EXPECT_EQ(manager.Sound(), nullptr) << "the current sound is dropped";
        EXPECT_EQ(AppProps::getPreferredAudioFormat("default"), c.forgetsEncoder ? tafWma : tafMp3);
        EXPECT_EQ(AppProps::getLameEncoderPath()->equals(lame), !c.forgetsEncoder);
        SoundMgr::freeInstance();
    }
}

// A source that already has the wanted format, whatever the case of its extension, a null source,
// and an OGG file for the WAV conversion all leave the component alone. The caller gets its own
// target back, which is null if it gave none.
TEST_F(SoundMgrTest, ConversionsThatHaveNothingToDoAnswerTheTargetAsGiven)
{
    SoundMgr& manager = SoundMgr::getInstance();
    const IFileInfoPtr given = FileInfo::create(dir + "/given.out");
    struct Case {
        const char* what;
        IFileInfoPtr result;
        IFileInfoPtr expected;
    };
    // The conversions run while this table is built; the loop below only compares their answers.
    const Case cases[] = {
        { "mp3 of an mp3", manager.convertToMp3Experimental(FileInfo::create(dir + "/a.mp3"), given), given },
        { "mp3 of an MP3, no target",
            manager.convertToMp3Experimental(FileInfo::create(dir + "/a.MP3"), nullptr), nullptr },
        { "mp3 of nothing", manager.convertToMp3Experimental(nullptr, given), given },
        { "wav of a wav", manager.convertWmaOrMp3ToWav(FileInfo::create(dir + "/a.wav"), given), given },
        { "wav of an ogg", manager.convertWmaOrMp3ToWav(FileInfo::create(dir + "/a.ogg"), nullptr), nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.expected);
    }
    // Makes sure the recorder exists before the calls are counted, so the log holds the four
    // set-up calls whether or not a conversion had needed the recorder.
    EXPECT_EQ(SoundMgr::getInstance().getRecorder() != nullptr, true);
    EXPECT_EQ(methods().size(), 4u) << "nothing but the set-up reached the component";
    EXPECT_EQ(dialogs->waitCursors, 0);
}

// Without a target the result goes into the working folder under the source's name with the new
// extension. "talk.zav.wma" becomes "talk.zav.mp3", while "voice.wav", which lacks the inner
// ".zav", gains it and becomes "voice.zav.mp3".
TEST_F(SoundMgrTest, ConversionsIntoNewWorkingFilesUnderTheHourglass)
{
    AppProps::setLameEncoderPath(makeFile("lame.so", "x"));
    SoundMgr& manager = SoundMgr::getInstance();
    const IFileInfoPtr wma = makeFile("talk.zav.wma", "wma bytes");
    const IFileInfoPtr mp3 = manager.convertToMp3Experimental(wma, nullptr);
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->Name(), "talk.zav.mp3");
    EXPECT_EQ(mp3->Directory()->FullName(), SystemInfo::getWorkingDir("Tellora\\Email")->FullName());
    EXPECT_EQ(fake()->callsOf("wma2mp3").at(0).args,
        (std::vector<std::string> { wma->FullName().toStdString(), mp3->FullName().toStdString() }));
    EXPECT_EQ(fake()->callsOf("put_Lame").size(), 1u) << "the encoder was handed over first";

    const IFileInfoPtr wav = makeFile("voice.wav", "wav bytes");
    const IFileInfoPtr fromWav = manager.convertToMp3Experimental(wav, nullptr);
    EXPECT_EQ(fromWav->Name(), "voice.zav.mp3");
    EXPECT_EQ(fake()->callsOf("wav2mp3").size(), 1u);

    bool done = false;
    const IFileInfoPtr pcm = manager.convertWmaOrMp3ToWav(mp3, nullptr, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(pcm->Name(), "talk.zav.wav");
    EXPECT_EQ(fake()->callsOf("wma2wav").size(), 1u) << "the component decodes MP3 as well";
    // One hourglass for each of the three conversions so far.
    EXPECT_EQ(dialogs->waitCursors, 3);
    EXPECT_EQ(dialogs->waitCursorDepth, 0) << "every hourglass was taken back";

    // done is still true from the conversion before, so the failing call has to write false
    // itself.
    fake()->setResult("wma2wav", E_FAIL);
    manager.convertWmaOrMp3ToWav(wma, FileInfo::create(dir + "/out.wav"), &done);
    EXPECT_FALSE(done);
}

TEST_F(SoundMgrTest, WithoutAnEncoderTheUserIsAskedToInstallOne)
{
    AppProps::setLameEncoderPath(FileInfo::create(dir + "/no-such-lame.so"));
    SoundMgr& manager = SoundMgr::getInstance();
    EXPECT_FALSE(manager.ensureLamePathIsSet());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Please install the LAME MP3 encoder! ");
    const IFileInfoPtr target = FileInfo::create(dir + "/t.mp3");
    // The target comes back although nothing was converted, so a non-null answer does not prove
    // that an MP3 was made.
    EXPECT_EQ(manager.convertToMp3Experimental(makeFile("a.wma", "x"), target), target);
    EXPECT_TRUE(fake()->callsOf("wma2mp3").empty());

    AppProps::setLameEncoderPath(makeFile("lame.so", "x"));
    EXPECT_TRUE(manager.ensureLamePathIsSet());
    EXPECT_TRUE(manager.getRecorder()->LamePathSet());
}

TEST_F(SoundMgrTest, AnEncoderChosenAfterAnotherIsTheOneTheComponentUsesNext)
{
    const IFileInfoPtr first = makeFile("lame_enc.so", "x");
    const IFileInfoPtr chosen = makeFile("libtellora-lame.so", "x");
    AppProps::setLameEncoderPath(first);
    SoundMgr& manager = SoundMgr::getInstance();
    ASSERT_TRUE(manager.ensureLamePathIsSet());
    // The MP3 set-up stores another library while the program runs.
    AppProps::setLameEncoderPath(chosen);
    // The first of these two calls finds a path other than the one handed over and passes it on;
    // the second finds it unchanged and must stay silent. That gives two put_Lame calls for three
    // requests.
    EXPECT_TRUE(manager.ensureLamePathIsSet());
    EXPECT_TRUE(manager.ensureLamePathIsSet());
    std::vector<std::string> told;
    for (const auto& call : fake()->callsOf("put_Lame"))
        told.push_back(call.args.at(0));
    EXPECT_EQ(told,
        (std::vector<std::string> { first->FullName().toStdString(), chosen->FullName().toStdString() }))
        << "each library once, the chosen one last";
}

// Before there is a recorder the device is only stored, and making the recorder does not hand it
// over. Once the client exists, a change is both stored and passed on at once, so "After" is the
// only name the component hears.
TEST_F(SoundMgrTest, CaptureDeviceIsStoredAndHandedToAnExistingClient)
{
    SoundMgr& manager = SoundMgr::getInstance();
    manager.setAudioCaptureDevice("Before");
    EXPECT_EQ(AppProps::getCaptureDevice(), "Before");
    manager.getRecorder();
    EXPECT_TRUE(fake()->callsOf("put_CaptureDevice").empty()) << "the set-up lists no devices";
    manager.setAudioCaptureDevice("After");
    EXPECT_EQ(AppProps::getCaptureDevice(), "After");
    const auto devices = fake()->callsOf("put_CaptureDevice");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].args[0], "After");
}
