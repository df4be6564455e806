/*
 * Runs conversions of generated WAV files in a scratch folder and checks the returned codes, the
 * callback's reports and what is left on disk. A test writes its input, hands a Reports object to
 * a Wav2Wma, calls convert() and blocks in waitFor() until the converter's thread has reported.
 * The result of convert() covers what is refused at the call, Reports what happens afterwards.
 * Reports is declared before the converter wherever both are used: the converter's destructor
 * joins the thread, so the callback object must outlive it.
 */
#include "wma/Wav2Wma.h"
#include "wma/LoadWmaProfile.h"
#include "wma/WmaResults.h"

#include "platform/wmf/tests/SignalCheck.h"
#include "recorder/wma/tests/WmaTestSupport.h"
#include "testing/MalformedWavFiles.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <taglib/asffile.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

using namespace zavrec;
using namespace wma_test;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Records the converter's reports and lets the test wait for them, never longer than a timeout.
class Reports : public IWav2WmaCompletedCallback {
public:
    // Has to be set before convert() starts the thread, which reads it without a lock.
    std::function<void()> onCompleted; // runs on the converter's thread

    void onWav2WmaCompleted() override
    {
        // The hook runs before the report is counted and without fMutex: a test woken by waitFor()
        // finds the hook's results already written, and the hook could query this object without a
        // deadlock.
        if (onCompleted)
            onCompleted();
        std::lock_guard lock(fMutex);
        ++fCompleted;
        fChanged.notify_all();
    }
    void onWav2WmaError(ResultCode result, const std::string& description) override
    {
        std::lock_guard lock(fMutex);
        fErrors.push_back(result);
        fDescription = description;
        fChanged.notify_all();
    }
    // Waits until `count` reports of either kind arrived.
    bool waitFor(int count, std::chrono::seconds timeout = 60s)
    {
        // The count is a running total since construction, completions and errors together: after
        // three completions and one error, waitFor(4) returns at once. A timeout of 0s just asks
        // whether that many have arrived.
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(
            lock, timeout, [&] { return fCompleted + static_cast<int>(fErrors.size()) >= count; });
    }
    int completed()
    {
        std::lock_guard lock(fMutex);
        return fCompleted;
    }
    // Returns a copy, so the test can look at it while the converter's thread may still add to the
    // list.
    std::vector<ResultCode> errors()
    {
        std::lock_guard lock(fMutex);
        return fErrors;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fCompleted = 0;
    std::vector<ResultCode> fErrors;
    std::string fDescription;
};

} // namespace

TEST(Wav2Wma, ThreeSecondSineBecomesAWmaFfprobeAndTagLibRead)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writePcmWav(dir / "in.wav", 22050, 1, sineSamples(440.0, 22050, 3.0));
    Reports reports;
    Wav2Wma converter(&reports);
    ASSERT_EQ(converter.convert(dir / "in.wav", dir / "out.wma", shippedProfile()), wma::kOk);
    ASSERT_TRUE(reports.waitFor(1));
    ASSERT_EQ(reports.completed(), 1);
    // run() clears the busy flag before it calls back, so this holds as soon as the report is in.
    EXPECT_FALSE(converter.isConverting());

    const std::string probed = probe(dir / "out.wma");
    EXPECT_EQ(probeValue(probed, "format_name"), "asf") << probed;
    EXPECT_EQ(probeValue(probed, "codec_name"), "wmav2") << probed;
    // The allowance is 1024 samples, about 46 ms at 22050 Hz. The leading "0" turns a missing
    // value into 0, which fails the comparison instead of making stod throw.
    EXPECT_NEAR(std::stod("0" + probeValue(probed, "duration")), 3.0, 1024.0 / 22050) << probed;

    TagLib::ASF::File file((dir / "out.wma").c_str());
    ASSERT_TRUE(file.isValid());
    ASSERT_TRUE(file.audioProperties());
    EXPECT_EQ(file.audioProperties()->sampleRate(), 22050);
    EXPECT_EQ(file.audioProperties()->channels(), 1);
    // The same 1024 samples, rounded up to whole milliseconds.
    EXPECT_NEAR(file.audioProperties()->lengthInMilliseconds(), 3000, 47);

    EXPECT_EQ(folderContents(dir), (std::vector<std::string> { "in.wav", "out.wma" })); // no temporary left
}

TEST(Wav2Wma, RefusesWhatCannotBeConvertedBeforeStarting)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writePcmWav(dir / "in.wav", 22050, 1, sineSamples(440.0, 22050, 0.5));
    writeFileBytes(dir / "notes.wav", Bytes { 'h', 'e', 'l', 'l', 'o' });
    writeFileBytes(dir / "bad.prx", Bytes { '<', 'x', '/', '>' });
    const Bytes samples = pcmBytes(sineSamples(440.0, 22050, 0.5));
    const Bytes fmt = pcmFormat(1, 22050, 16);
    // No bits per sample: FFmpeg would take the samples as 8-bit and make the WMA twice as long.
    RiffBuilder()
        .chunk("fmt ", Bytes(fmt.begin(), fmt.begin() + 14))
        .chunk("data", samples)
        .writeTo(dir / "short-fmt.wav");
    RiffBuilder().chunk("fmt ", pcmFormat(1, 1, 16)).chunk("data", samples).writeTo(dir / "1hz.wav");
    fs::create_directory(dir / "locked");
    struct Case {
        const char* name;
        fs::path wav, wma, profile;
        ResultCode expected;
    };
    // convert() checks the profile, then the source, then the target. Each case breaks one of them
    // and keeps the other two good, so the code returned shows which check refused it.
    const Case cases[] = {
        { "missing profile", dir / "in.wav", dir / "a.wma", dir / "none.prx", ZAVREC_E_PROFILE_OPEN },
        { "profile that is no profile", dir / "in.wav", dir / "a.wma", dir / "bad.prx",
            ZAVREC_E_PROFILE_LOAD },
        { "missing WAV", dir / "none.wav", dir / "a.wma", shippedProfile(),
            static_cast<ResultCode>(0x80070002u) },
        { "WAV that is not audio", dir / "notes.wav", dir / "a.wma", shippedProfile(),
            wma::kUnsupportedStream },
        { "target in a missing folder", dir / "in.wav", dir / "no" / "a.wma", shippedProfile(),
            ZAVREC_E_SET_FILE_NAME },
        { "target in a read-only folder", dir / "in.wav", dir / "locked" / "a.wma", shippedProfile(),
            ZAVREC_E_SET_FILE_NAME },
        { "fmt of 14 bytes", dir / "short-fmt.wav", dir / "a.wma", shippedProfile(),
            wma::kUnsupportedStream },
        { "1 Hz", dir / "1hz.wav", dir / "a.wma", shippedProfile(), wma::kUnsupportedStream },
    };
    Reports reports;
    Wav2Wma converter(&reports);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Engaged just for the case that aims at this folder; it is destroyed with the loop pass,
        // before the next case and the listings below.
        std::optional<ReadOnlyFolder> locked;
        if (c.wma.parent_path() == dir / "locked")
            locked.emplace(dir / "locked");
        EXPECT_EQ(converter.convert(c.wav, c.wma, c.profile), c.expected);
        EXPECT_FALSE(converter.isConverting());
    }
    // Exactly the inputs: no refused call left a target or a temporary file behind.
    EXPECT_EQ(folderContents(dir),
        (std::vector<std::string> {
            "1hz.wav", "bad.prx", "in.wav", "locked", "notes.wav", "short-fmt.wav" }));
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
    EXPECT_FALSE(reports.waitFor(1, 0s)); // nothing started, nothing reported
}

// A second conversion while one runs is refused; the first goes on and reports its end. From
// inside that report a new conversion may start at once.
TEST(Wav2Wma, OneConversionAtATimeAndTheNextMayStartFromTheReport)
{
    const auto dir = TestEnvironment::makeScratchDir();
    // Long enough that the first conversion is still running when the second call comes.
    writePcmWav(dir / "long.wav", 22050, 1, sineSamples(440.0, 22050, 120.0));
    writePcmWav(dir / "short.wav", 22050, 1, sineSamples(440.0, 22050, 0.5));
    Reports reports;
    Wav2Wma converter(&reports);
    // -1 means that the hook has not run yet. The chained conversion calls the same hook when it
    // completes, and the value stored by then keeps it from starting a third one.
    ResultCode chained = -1;
    reports.onCompleted = [&] {
        // This runs on the first conversion's own thread. convert() moves that thread's handle
        // into the new thread, which joins it, so the call does not wait for itself.
        if (chained == -1)
            chained = converter.convert(dir / "short.wav", dir / "chained.wma", shippedProfile());
    };

    ASSERT_EQ(converter.convert(dir / "long.wav", dir / "long.wma", shippedProfile()), wma::kOk);
    EXPECT_EQ(converter.convert(dir / "short.wav", dir / "refused.wma", shippedProfile()), wma::kWrongState);
    // The refused call makes no report, so the two awaited here are those of the long and the
    // chained conversion.
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(chained, wma::kOk);
    EXPECT_EQ(reports.completed(), 2);
    EXPECT_TRUE(reports.errors().empty());
    // 120 s at 22050 Hz are 2,646,000 samples; a first conversion cut short by the refused call
    // would fall below that.
    EXPECT_NEAR(static_cast<double>(decodeAll(dir / "long.wma").size()), 120.0 * 22050, 1024);
    EXPECT_TRUE(fs::exists(dir / "chained.wma"));
    EXPECT_FALSE(fs::exists(dir / "refused.wma"));
}

// A client that knows a conversion ended by its file appearing (the sound manager does) starts
// the next one at once: the converter must already be free then.
TEST(Wav2Wma, TheNextConversionMayStartAsSoonAsTheFileAppears)
{
    const auto dir = TestEnvironment::makeScratchDir();
    writePcmWav(dir / "short.wav", 22050, 1, sineSamples(440.0, 22050, 0.2));
    Reports reports;
    Wav2Wma converter(&reports);
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        // Each round needs a name of its own: a file left by an earlier round would end the wait
        // below at once.
        const fs::path target = dir / ("take" + std::to_string(i) + ".wma");
        ASSERT_EQ(converter.convert(dir / "short.wav", target, shippedProfile()), wma::kOk) << "round " << i;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // Polls without sleeping, so that the next convert() follows the rename closely. run()
        // renames the file and clears the busy flag under the mutex that convert() also takes, so
        // a call that lands between the two steps waits instead of being refused.
        while (!fs::exists(target) && std::chrono::steady_clock::now() < deadline) { }
        ASSERT_TRUE(fs::exists(target)) << "round " << i;
    }
    // A file appears before its report is made, so the last report may still be on its way when
    // the loop ends.
    ASSERT_TRUE(reports.waitFor(kRounds));
    EXPECT_TRUE(reports.errors().empty());
}

// A write that fails part-way (a full disk) ends the conversion with an error report; the
// target keeps what it held before and no partial file is left.
TEST(Wav2Wma, FailureWhileConvertingIsReportedAndLeavesNoFile)
{
    const auto dir = TestEnvironment::makeScratchDir();
    // Written before the limit below applies: 30 s are 661,500 samples, far more than 30000 bytes
    // can hold.
    writePcmWav(dir / "in.wav", 22050, 1, sineSamples(440.0, 22050, 30.0));
    writeFileBytes(dir / "out.wma", Bytes { 'o', 'l', 'd' });
    Reports reports;
    Wav2Wma converter(&reports);
    {
        // The wait for the report stays inside this scope, so the limit holds for as long as the
        // converter's thread is writing.
        FileSizeLimit limit(30000); // the WMA needs about 90 kB
        ASSERT_EQ(converter.convert(dir / "in.wav", dir / "out.wma", shippedProfile()), wma::kOk);
        ASSERT_TRUE(reports.waitFor(1));
    }
    ASSERT_EQ(reports.errors().size(), 1u);
    // The code comes through resultFromWmfError, which would answer E_FAIL if the failed write
    // carried no errno.
    EXPECT_EQ(reports.errors()[0], static_cast<ResultCode>(0x80070070u)) << "the disk-full code";
    EXPECT_EQ(reports.completed(), 0);
    EXPECT_FALSE(converter.isConverting());
    // run() commits the temporary file only after a success, so the old content was never
    // replaced.
    EXPECT_EQ(readFileBytes(dir / "out.wma"), (Bytes { 'o', 'l', 'd' }));
    EXPECT_EQ(folderContents(dir), (std::vector<std::string> { "in.wav", "out.wma" }));
}

TEST(Wav2Wma, ProfileMarkedMixedOnlyByTheExactWord)
{
    const auto dir = TestEnvironment::makeScratchDir();
    // The copies have the same content, so a difference in the mode can come from the name alone.
    fs::copy_file(shippedProfile(), dir / "wma-mixed.zav.prx");
    fs::copy_file(shippedProfile(), dir / "wma-MIXED.zav.prx");
    platform::wmf::WmProfile profile;
    ASSERT_EQ(loadWmaProfile(dir / "wma-mixed.zav.prx", profile), wma::kOk);
    EXPECT_EQ(profile.musicSpeechClassMode, "MixedClassMode");
    // The same object is loaded again: loadWmaProfile() assigns the whole profile first, so the
    // mode set by the previous load does not linger.
    ASSERT_EQ(loadWmaProfile(dir / "wma-MIXED.zav.prx", profile), wma::kOk);
    EXPECT_EQ(profile.musicSpeechClassMode, "");
    EXPECT_EQ(profile.sampleRate, 22050u);
    // A folder named "mixed" says nothing about the profile inside it.
    fs::create_directories(dir / "mixed");
    fs::copy_file(shippedProfile(), dir / "mixed" / "voice.prx");
    ASSERT_EQ(loadWmaProfile(dir / "mixed" / "voice.prx", profile), wma::kOk);
    EXPECT_EQ(profile.musicSpeechClassMode, "");
}

// The damaged WAV files every WAV reader of the system answers alike: converted, or refused at
// the call with nothing written.
TEST(Wav2Wma, DamagedWavFilesGetTheAnswerEveryWavReaderGives)
{
    const auto dir = TestEnvironment::makeScratchDir();
    Reports reports;
    Wav2Wma converter(&reports);
    // Counts the files accepted so far. Reports keeps running totals, so the third accepted file
    // waits for 3, however many were refused in between.
    int ends = 0;
    for (const auto& c : malformedWavCases()) {
        SCOPED_TRACE(c.name);
        writeFileBytes(dir / "case.wav", c.file);
        // The target of the previous case must go, or the checks for its existence would say
        // nothing about this one.
        fs::remove(dir / "case.wma");
        const ResultCode result = converter.convert(dir / "case.wav", dir / "case.wma", shippedProfile());
        // A refusal comes before any thread is started, so the folder can be checked without
        // waiting.
        if (!c.accepted) {
            EXPECT_EQ(result, wma::kUnsupportedStream);
            EXPECT_FALSE(fs::exists(dir / "case.wma"));
            continue;
        }
        ASSERT_EQ(result, wma::kOk);
        ASSERT_TRUE(reports.waitFor(++ends));
        // waitFor() also counts errors; this shows that the report was a completion.
        EXPECT_EQ(reports.completed(), ends);
        EXPECT_TRUE(fs::exists(dir / "case.wma"));
    }
    EXPECT_TRUE(reports.errors().empty());
}
