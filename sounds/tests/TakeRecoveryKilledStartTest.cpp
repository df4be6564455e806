#include "sounds/tests/TakeRecoveryFixture.h"

#include "testing/FatStick.h"
#include "testing/KilledChild.h"
#include "testing/NoBirthFolder.h"

#include <optional>

using namespace take_recovery;

// A program killed at any step of a recovery (a power loss): the next start puts the take in its
// place once, and nothing of the cut recovery is left behind.
TEST_F(TakeRecoveryTest, AStartKilledAtAnyStepOfARecoveryLeavesTheTakeForTheNextOnce)
{
    struct Form {
        const char* what;
        const char* file;
        Bytes bytes;
        const char* recovered;
        double seconds;
        double tolerance;
    };
    const std::vector<Form> forms {
        { "WAV", "message.wav", killedCapture(1.2), "message (recovered).wav", 1.2, 0.001 },
        { "WMA", ".message.wma.Ab12Cd", killedWmaPart(2.5), "message (recovered).wma",
            decodedSeconds(killedWmaPart(2.5)), 0.05 },
    };
    for (const bool noBirth : { false, true })
        for (const Form& form : forms) {
            for (const char* step : { "sound-written", "note-updated", "published", "reservation-removed" }) {
                SCOPED_TRACE(std::string(form.what) + ", killed at " + step
                    + (noBirth ? ", into a voice folder without birth times" : ""));
                SetUp();
                // Where no birth time is kept, neither a mark nor an identity tells a working file of
                // the suite's: the note that named it does.
                std::optional<testing_support::NoBirthFolder> noBirthVoice;
                if (noBirth) {
                    noBirthVoice.emplace(
                        testing_support::TestEnvironment::makeScratchDir("no-birth") / "voice");
                    ASSERT_TRUE(noBirthVoice->mounted()) << noBirthVoice->why();
                    places.voice = noBirthVoice->folder();
                    fs::remove_all(places.voice / "lost+found");
                    fs::create_directory_symlink(places.outside, places.voice / "link");
                    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
                }
                RecordSpec r { runningNote(form.file[0] == '.' ? "" : form.file) };
                reserve(r.note, places.voice / "message.wma");
                r.files[form.file] = form.bytes;
                makeRecord(places.journal, r, "20261201-121212-77-a");

                start(1, { QStringLiteral("--kill-at"), QString::fromLatin1(step) }, true);
                start(1);
                std::vector<std::string> wanted { form.recovered };
                EXPECT_EQ(published(), wanted);
                EXPECT_NEAR(secondsOf(places.voice / form.recovered), form.seconds, form.tolerance);
                EXPECT_EQ(namesInVoice(), (std::vector<std::string> { "link", form.recovered }))
                    << "no reservation, no working file";
                expectNothingElseChanged();
            }
        }
}

// A start killed right after each file-system step of putting a take in where the voice folder
// keeps no links nor marks (FAT-like), as a power loss ends it, and on a real FAT stick once the
// take's name was made and before it was filled: the take is written whole in its record and
// filled into its name from there (the folder's disk takes its bytes once), so the next start
// finds it whole in its name, finishes the name, or puts it in; the take is in the folder once,
// whole, nothing of it hidden, no record left.
TEST_F(TakeRecoveryTest, AStartKilledAtAnyStepOnAFolderWithoutLinksLeavesTheTakeInItOnce)
{
    const auto freshRecord = [&] {
        RecordSpec r { runningNote("message.wav") };
        r.files["message.wav"] = killedCapture(1.2);
        makeRecord(places.journal, r, "20261201-131313-77-a");
    };
    const auto expectTheTakeOnce = [&](const std::vector<std::string>& others) {
        std::vector<std::string> wanted = others;
        wanted.push_back("message (recovered).wav");
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(namesInVoice(), wanted) << "the take once, nothing hidden";
        EXPECT_NEAR(secondsOf(places.voice / "message (recovered).wav"), 1.2, 0.001);
        expectNothingElseChanged();
    };
    freshRecord();
    const ProgramRun counted = start(1, { QStringLiteral("--fat"), QStringLiteral("--count-steps") }).front();
    ASSERT_GT(counted.steps, 0);
    expectTheTakeOnce({ "link" });
    EXPECT_EQ(
        counted.written, static_cast<long long>(fs::file_size(places.voice / "message (recovered).wav")))
        << "the take's bytes written to the voice folder's disk more than once";
    for (int n = 0; n < counted.steps; ++n) {
        SCOPED_TRACE("killed after step " + std::to_string(n) + " of " + std::to_string(counted.steps));
        SetUp();
        freshRecord();
        start(1, { QStringLiteral("--fat"), QStringLiteral("--kill-after-step"), QString::number(n) }, true);
        start(1, { QStringLiteral("--fat") });
        expectTheTakeOnce({ "link" });
    }

    SCOPED_TRACE("on a FAT stick, killed once the name was made");
    SetUp();
    testing_support::FatStick stick(testing_support::TestEnvironment::makeScratchDir("stick") / "voice");
    ASSERT_TRUE(stick.mounted()) << stick.why();
    places.voice = stick.folder();
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(q(places.voice)));
    freshRecord();
    start(1, { QStringLiteral("--kill-at"), QStringLiteral("name-made") }, true);
    ASSERT_TRUE(fs::exists(places.voice / "message (recovered).wav")) << "killed before the name was made";
    start(1);
    expectTheTakeOnce({});
}
