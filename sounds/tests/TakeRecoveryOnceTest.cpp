#include "sounds/tests/TakeRecoveryFixture.h"

#include <cmath>

using namespace take_recovery;

// Every state a record can be left in, and notes that were cut, lost, replaced by something that
// is no note, or crafted: one start recovers each take once, into the voice-message folder unless
// its note names a voice folder, under its title or its name, and touches nothing else; a take
// nothing can be read from is put beside as it is and told once; a second start has nothing to do.
TEST_F(TakeRecoveryTest, EveryStateOfARecordIsRecoveredOnceByOneStart)
{
    expectEachRecoveredOnce(journalStates());
}

// Records a finish left half removed, and crafted ones: the take in place is not put in twice and
// its record goes; nothing is removed outside the voice folders nor taken for the take in place on
// an identity without its birth; what is published is sound, named as sound, never hidden.
TEST_F(TakeRecoveryTest, AHalfRemovedOrCraftedRecordIsRecoveredOnceAsSound)
{
    expectEachRecoveredOnce(craftedRecords());
}

void TakeRecoveryTest::expectEachRecoveredOnce(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const RecordSpec made = c.make(places);
        makeRecord(rootFor(c), made, c.recordName);

        const std::vector<ProgramRun> runs = start(1);
        ASSERT_EQ(runs.size(), 1u);
        const ProgramRun& run = runs.front();
        std::vector<std::string> wanted;
        for (const Expected& e : c.expected)
            wanted.push_back(e.name);
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(published(), wanted);
        EXPECT_EQ(run.recovered.size() + run.damaged.size(), c.expected.size());
        EXPECT_TRUE(run.left.isEmpty()) << run.left.join(u'|').toStdString();
        for (const Expected& e : c.expected) {
            const fs::path file = places.voice / e.name;
            if (e.seconds > 0)
                EXPECT_NEAR(secondsOf(file), e.seconds, file.extension() == ".wav" ? 0.001 : 0.05) << e.name;
            if (!e.tag.empty()) {
                const std::size_t eq = e.tag.find('=');
                EXPECT_EQ(tagOf(file, e.tag.substr(0, eq)), e.tag.substr(eq + 1));
            }
        }
        if (c.damaged) {
            ASSERT_EQ(run.damaged.size(), 1);
            const auto& [name, bytes] = *made.files.begin();
            EXPECT_EQ(testing_support::readFileBytes(places.voice / c.expected.front().name), bytes)
                << "a take that cannot be mended is kept byte for byte";
        }
        EXPECT_EQ(run.toldLines > 0, !c.expected.empty());
        // The voice folder holds what the case put there and what the start published: no
        // reservation, no working file.
        std::vector<std::string> inVoice;
        for (const auto& entry : fs::directory_iterator(places.voice))
            inVoice.push_back(entry.path().filename().string());
        std::vector<std::string> expectedInVoice = wanted;
        expectedInVoice.push_back("link");
        expectedInVoice.insert(expectedInVoice.end(), c.voiceFilesBefore.begin(), c.voiceFilesBefore.end());
        std::sort(inVoice.begin(), inVoice.end());
        std::sort(expectedInVoice.begin(), expectedInVoice.end());
        expectedInVoice.erase(
            std::unique(expectedInVoice.begin(), expectedInVoice.end()), expectedInVoice.end());
        EXPECT_EQ(inVoice, expectedInVoice);
        expectNothingElseChanged();

        const std::vector<ProgramRun> again = start(1);
        EXPECT_TRUE(again.front().recovered.isEmpty() && again.front().damaged.isEmpty())
            << "a take is recovered once, and a damaged one told once";
        EXPECT_EQ(again.front().toldLines, 0);
    }
}

// The records of every case at once, read by two programs that start at the same moment: each
// take lands in exactly one file, none replaces another, and the two programs tell of different
// takes.
TEST_F(TakeRecoveryTest, TwoProgramsStartingTogetherRecoverEachTakeOnce)
{
    std::vector<double> expectedSeconds;
    std::vector<double> wantedWav;
    int n = 0;
    for (const Case& c : journalStates()) {
        makeRecord(rootFor(c), c.make(places), c.recordName + "-" + std::to_string(n++));
        for (const Expected& e : c.expected) {
            expectedSeconds.push_back(e.seconds);
            if (e.name.ends_with(".wav"))
                wantedWav.push_back(std::round(e.seconds * 1000));
        }
    }
    // Forty takes of one name, as programs leave them that were killed one after the other.
    for (int i = 0; i < 40; ++i) {
        RecordSpec r { runningNote("message.wav") };
        r.note.stored = q(places.voice / "message.wma");
        r.files["message.wav"] = killedCapture(0.30 + 0.01 * i);
        makeRecord(places.journal, r, "20261201-111111-" + std::to_string(1000 + i));
        expectedSeconds.push_back(0.30 + 0.01 * i);
        wantedWav.push_back(std::round((0.30 + 0.01 * i) * 1000));
    }

    const std::vector<ProgramRun> runs = start(2);
    ASSERT_EQ(runs.size(), 2u);
    QStringList all = runs[0].recovered + runs[0].damaged;
    const QStringList second = runs[1].recovered + runs[1].damaged;
    for (const QString& file : second)
        EXPECT_FALSE(all.contains(file)) << "both programs claim " << file.toStdString();
    all += second;
    EXPECT_EQ(static_cast<std::size_t>(all.size()), expectedSeconds.size());
    EXPECT_EQ(published().size(), expectedSeconds.size()) << "a recovered take replaced another";

    // Each PCM take is the one it was: their lengths, to the sample, are those recorded.
    std::vector<double> got;
    for (const std::string& name : published())
        if (name.ends_with(".wav"))
            got.push_back(std::round(secondsOf(places.voice / name) * 1000));
    std::sort(got.begin(), got.end());
    std::sort(wantedWav.begin(), wantedWav.end());
    EXPECT_EQ(got, wantedWav);
    expectNothingElseChanged();
}
