#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "filters/CWavWriter.h"
#include "filters/FileResult.h"
#include "filters/SpeexPreprocessor.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/testing/FilterHarness.h"
#include "testing/ExternalProgram.h"
#include "testing/FileSizeLimit.h"
#include "testing/KilledChild.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"
#include "zavrec/ZavRecErrors.h"

using namespace zavrec;
using namespace media;
using namespace media_testing;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kRate = 22050;
constexpr std::size_t kHeaderSize = 856; // 838 bytes of chunks around an 18-byte format block
constexpr REFERENCE_TIME kSecond = 10'000'000;
constexpr PoolProperties kPool { 4, 1 << 18 };

std::uint32_t u32At(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

std::string tagAt(const Bytes& bytes, std::size_t offset)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset), 4);
}

// The file as the writer lays it out, checked on the way: RIFF size, the empty bext chunk and
// the format block; samples are the data chunk's bytes.
struct WrittenWav {
    Bytes file;
    Bytes format;
    std::uint32_t riffSize = 0;
    std::uint32_t dataSize = 0;
    std::vector<std::int16_t> samples;
};

WrittenWav readWritten(const std::filesystem::path& path)
{
    WrittenWav w;
    w.file = readFileBytes(path);
    EXPECT_GE(w.file.size(), kHeaderSize);
    if (w.file.size() < kHeaderSize)
        return w;
    EXPECT_EQ(tagAt(w.file, 0), "RIFF");
    w.riffSize = u32At(w.file, 4);
    EXPECT_EQ(w.riffSize, w.file.size() - 8);
    EXPECT_EQ(tagAt(w.file, 8), "WAVE");
    EXPECT_EQ(tagAt(w.file, 12), "bext");
    EXPECT_EQ(u32At(w.file, 16), 802u);
    EXPECT_TRUE(
        std::all_of(w.file.begin() + 20, w.file.begin() + 822, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(tagAt(w.file, 822), "fmt ");
    const std::uint32_t formatSize = u32At(w.file, 826);
    w.format.assign(w.file.begin() + 830, w.file.begin() + 830 + formatSize);
    const std::size_t dataChunk = 830 + formatSize;
    EXPECT_EQ(tagAt(w.file, dataChunk), "data");
    w.dataSize = u32At(w.file, dataChunk + 4);
    const std::size_t available = std::min<std::size_t>(w.dataSize, w.file.size() - dataChunk - 8);
    w.samples.resize(available / 2);
    std::memcpy(w.samples.data(), w.file.data() + dataChunk + 8, w.samples.size() * 2);
    return w;
}

// Seconds of audio sox finds in a WAV file by its header; -1 when it cannot read it.
double soxSeconds(const std::filesystem::path& file)
{
    const ProgramOutput out = runProgram({ "soxi", "-D", file.string() });
    return out.exitCode == 0 ? std::stod(out.out) : -1.0;
}

// The samples sox decodes from a WAV file, from the sample `from` on: what any player gets.
std::vector<std::int16_t> soxSamples(const std::filesystem::path& file, std::uint64_t from = 0)
{
    const ProgramOutput out = runProgram({ "sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-",
        "trim", std::to_string(from) + "s" });
    EXPECT_EQ(out.exitCode, 0) << out.err;
    std::vector<std::int16_t> samples(out.out.size() / 2);
    std::memcpy(samples.data(), out.out.data(), samples.size() * 2);
    return samples;
}

// Seconds of audio ffprobe finds in a file; -1 when it cannot read it.
double ffprobeSeconds(const std::filesystem::path& file)
{
    const ProgramOutput out = runProgram(
        { "ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string() });
    return out.exitCode == 0 && !out.out.empty() ? std::stod(out.out) : -1.0;
}

// Pushes seconds of a tone in pieces of a twentieth of a second, as a capture device hands them.
void pushSeconds(FilterHarness& h, double seconds)
{
    const auto tone = sineSamples(440.0, kRate, seconds, 8000.0);
    for (std::size_t at = 0; at < tone.size(); at += kRate / 20)
        ASSERT_EQ(
            h.pushPcm16(std::span(tone).subspan(at, std::min<std::size_t>(kRate / 20, tone.size() - at))),
            S_OK);
}

std::vector<std::int16_t> concat(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Counts the offsets the writer hands to the level meter.
class OffsetRecorder : public IVolumeMetter {
public:
    HRESULT setVolumeEvent(IVolumeEvent*) override { return S_OK; }
    HRESULT getPosition(double*) override { return S_OK; }
    HRESULT getVolume(double*) override { return S_OK; }
    HRESULT addPositionOffset(double ms) override
    {
        offsets.push_back(ms);
        return S_OK;
    }
    HRESULT getPeakLevel(double*) override { return S_OK; }
    std::vector<double> offsets;
};

class WavWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnvironment::makeScratchDir("wavwriter");
        target = dir / "message.wav";
        writer = std::make_shared<CWavWriter>();
    }

    // Attaches the writer for mono 16-bit PCM and names the target; append is off unless asked.
    void attach(std::uint32_t rate = kRate, bool append = false)
    {
        ASSERT_EQ(writer->SetFileName(target.u16string(), nullptr), S_OK);
        writer->setAppend(append ? 1 : 0);
        ASSERT_EQ(harness.attach(writer, MediaType::pcm(rate, 1, 16), kPool), S_OK);
    }

    // Pushes the samples in uneven pieces, as a capture device delivers them.
    void pushInPieces(const std::vector<std::int16_t>& samples)
    {
        static constexpr std::size_t kPieces[] = { 1000, 37, 2205, 4410, 777 };
        std::size_t at = 0;
        for (std::size_t i = 0; at < samples.size(); ++i) {
            const std::size_t n = std::min(kPieces[i % std::size(kPieces)], samples.size() - at);
            ASSERT_EQ(harness.pushPcm16(std::span(samples).subspan(at, n)), S_OK);
            at += n;
        }
    }

    void record(const std::vector<std::int16_t>& samples)
    {
        ASSERT_EQ(harness.run(), S_OK);
        pushInPieces(samples);
        ASSERT_EQ(harness.stop(), S_OK);
    }

    std::filesystem::path dir;
    std::filesystem::path target;
    std::shared_ptr<CWavWriter> writer;
    FilterHarness harness;
};

TEST_F(WavWriterTest, NewRecordingHasTheExactLayoutAndTheInputSamples)
{
    attach();
    const auto tone = sineSamples(440.0, kRate, 1.0, 12000.0);
    record(tone);

    const WrittenWav w = readWritten(target);
    EXPECT_EQ(w.file.size(), kHeaderSize + 44100);
    EXPECT_EQ(w.riffSize, 44948u);
    EXPECT_EQ(w.dataSize, 44100u);
    EXPECT_EQ(w.format, WaveFormat::pcm(kRate, 1, 16).toBytes());
    EXPECT_EQ(w.samples, tone);
    EXPECT_TRUE(harness.takeEvents().empty());
}

TEST_F(WavWriterTest, PositionIsExactMilliseconds)
{
    attach();
    EXPECT_EQ(writer->getPosition(), 0.0);
    ASSERT_EQ(harness.run(), S_OK);
    // 1.36 s of audio: 1360 ms, not rounded down to a step of 500 ms.
    pushInPieces(std::vector<std::int16_t>(29988, 5));
    EXPECT_DOUBLE_EQ(writer->getPosition(), 1360.0);
}

TEST_F(WavWriterTest, PauseCompletesTheFileAndResumeContinuesTheSameDataChunk)
{
    attach();
    const auto first = sineSamples(300.0, kRate, 0.5, 8000.0);
    const auto second = sineSamples(500.0, kRate, 0.25, 8000.0);

    ASSERT_EQ(harness.run(), S_OK);
    pushInPieces(first);
    ASSERT_EQ(harness.pause(), S_OK);
    // While paused the file is whole: a player can read what was recorded so far.
    EXPECT_EQ(readWritten(target).samples, first);

    ASSERT_EQ(harness.run(), S_OK);
    pushInPieces(second);
    ASSERT_EQ(harness.stop(), S_OK);

    const WrittenWav w = readWritten(target);
    EXPECT_EQ(w.file.size(), kHeaderSize + (first.size() + second.size()) * 2);
    EXPECT_EQ(w.samples, concat(first, second));
}

// A stopped take's file replaced under its name (an older copy renamed over it, as a sync tool
// does, or a pipe put there): going on with the take never writes into what bears the name now,
// and never waits on a pipe; it fails with its own result, and the replacement is left as it was.
TEST_F(WavWriterTest, ResumingNeverWritesIntoAFileReplacedUnderItsName)
{
    for (const bool pipe : { false, true }) {
        SCOPED_TRACE(pipe ? "a pipe" : "an older copy");
        const std::filesystem::path path = dir / (pipe ? "piped.wav" : "copied.wav");
        FilterHarness h;
        auto w = std::make_shared<CWavWriter>();
        ASSERT_EQ(w->SetFileName(path.u16string(), nullptr), S_OK);
        w->setAppend(0);
        ASSERT_EQ(h.attach(w, MediaType::pcm(kRate, 1, 16), kPool), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        ASSERT_EQ(h.pushPcm16(sineSamples(300.0, kRate, 0.5, 8000.0)), S_OK);
        ASSERT_EQ(h.stop(), S_OK);
        w->closeFiles(); // as the recorder does at a stop: the next run opens the file again
        // Made beside, then renamed over the name, as a sync tool does.
        const std::filesystem::path beside = dir / "beside";
        if (pipe)
            ASSERT_EQ(::mkfifo(beside.c_str(), 0600), 0);
        else
            testing_support::writeFileBytes(beside, testing_support::Bytes(100, 'x'));
        std::filesystem::rename(beside, path);
        h.takeEvents();
        ASSERT_EQ(h.run(), S_OK);
        MediaEvent event;
        ASSERT_TRUE(h.waitForEvent(EC_ERRORABORT, 5s, &event));
        EXPECT_EQ(static_cast<HRESULT>(event.param1), kResultFileReplaced);
        EXPECT_EQ(h.stop(), S_OK);
        if (!pipe) {
            EXPECT_EQ(testing_support::readFileBytes(path), testing_support::Bytes(100, 'x'));
        }
    }
}

// The sizes on disk follow the audio as it is written, so that a take ended from outside (a kill,
// a power loss) leaves WAV files that players read to their end: both files read by sox while the
// take runs, never completed by a pause or a stop, fresh, resumed, appended to and rewound.
TEST_F(WavWriterTest, TheSizesOnDiskFollowTheAudioWhileTheTakeRuns)
{
    struct Case {
        const char* name;
        double existingSeconds; // a file to append to, of this many seconds
        std::function<void(CWavWriter&, FilterHarness&)> record; // leaves the take going
        double targetSeconds;
        double copySeconds;
    };
    const Case cases[] = {
        { "a fresh take", 0, [](CWavWriter&, FilterHarness& h) { pushSeconds(h, 1.5); }, 1.5, 1.5 },
        { "resumed after a pause", 0,
            [](CWavWriter&, FilterHarness& h) {
                pushSeconds(h, 0.5);
                ASSERT_EQ(h.pause(), S_OK);
                ASSERT_EQ(h.run(), S_OK);
                pushSeconds(h, 0.7);
            },
            1.2, 1.2 },
        { "appended to a file", 0.5, [](CWavWriter&, FilterHarness& h) { pushSeconds(h, 1.0); }, 1.5, 1.0 },
        { "rewound, not yet resumed", 0,
            [](CWavWriter& w, FilterHarness& h) {
                pushSeconds(h, 2.0);
                ASSERT_EQ(h.pause(), S_OK);
                ASSERT_EQ(w.continueRecordingAt(kSecond / 2, false), S_OK);
            },
            0.5, 0.5 },
        { "recording again after a rewind", 0,
            [](CWavWriter& w, FilterHarness& h) {
                pushSeconds(h, 2.0);
                ASSERT_EQ(h.pause(), S_OK);
                ASSERT_EQ(w.continueRecordingAt(kSecond / 2, false), S_OK);
                ASSERT_EQ(h.run(), S_OK);
                pushSeconds(h, 0.25);
            },
            0.75, 0.75 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name) + ".wav");
        const auto copy = dir / (std::string(c.name) + ".original.wav");
        if (c.existingSeconds > 0)
            writePcmWav(file, kRate, 1, sineSamples(200.0, kRate, c.existingSeconds, 6000.0));
        FilterHarness h;
        auto w = std::make_shared<CWavWriter>();
        ASSERT_EQ(w->SetFileName(file.u16string(), nullptr), S_OK);
        ASSERT_EQ(w->setWavFileOriginal(copy.u16string()), S_OK);
        w->setAppend(c.existingSeconds > 0 ? 1 : 0);
        ASSERT_EQ(h.attach(w, MediaType::pcm(kRate, 1, 16), kPool), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        ASSERT_NO_FATAL_FAILURE(c.record(*w, h));

        EXPECT_NEAR(soxSeconds(file), c.targetSeconds, 0.0005);
        EXPECT_NEAR(soxSeconds(copy), c.copySeconds, 0.0005);
        // The RIFF chunk ends with the audio; old audio behind a rewind lies outside it.
        const Bytes bytes = readFileBytes(copy);
        ASSERT_GE(bytes.size(), kHeaderSize);
        EXPECT_EQ(u32At(bytes, 4), kHeaderSize - 8 + u32At(bytes, kHeaderSize - 4));
        EXPECT_TRUE(harness.takeEvents().empty());
        ASSERT_EQ(h.stop(), S_OK);
    }
}

// A take whose program is killed keeps what was said: the recorder's files, which nothing
// completed, read to the audio written before the kill, the copy sample for sample.
TEST_F(WavWriterTest, AKilledTakeLeavesFilesThatReadToTheKill)
{
    const auto copy = dir / "original.wav";
    const auto tone = sineSamples(440.0, kRate, 3.0, 9000.0);
    KilledChild recorder([&](KilledChild& child) {
        FilterHarness h;
        auto w = std::make_shared<CWavWriter>();
        w->SetFileName(target.u16string(), nullptr);
        w->setWavFileOriginal(copy.u16string());
        w->setAppend(0);
        // As a take records: denoised and levelled, so both files grow by whole frames.
        w->setPreprocessorOptions(true, true, 20000);
        if (h.attach(w, MediaType::pcm(kRate, 1, 16), kPool) != S_OK || h.run() != S_OK)
            return;
        for (std::size_t at = 0; at < tone.size(); at += 2205)
            if (h.pushPcm16(std::span(tone).subspan(at, std::min<std::size_t>(2205, tone.size() - at)))
                != S_OK)
                return;
        child.tell("written");
        child.waitForKill();
    });
    ASSERT_EQ(recorder.nextLine(), "written");
    ASSERT_TRUE(recorder.kill());

    const double copySeconds = soxSeconds(copy);
    EXPECT_NEAR(copySeconds, 3.0, 0.03); // all but the part of a frame the preprocessor waits for
    EXPECT_EQ(soxSeconds(target), copySeconds);
    const WrittenWav original = readWritten(copy);
    ASSERT_EQ(original.dataSize, original.samples.size() * 2);
    EXPECT_TRUE(std::equal(original.samples.begin(), original.samples.end(), tone.begin()));
    const WrittenWav processed = readWritten(target);
    EXPECT_EQ(processed.samples.size(), original.samples.size());
}

TEST_F(WavWriterTest, AppendingContinuesAnExistingFileAfterItsAudio)
{
    const auto old = sineSamples(200.0, kRate, 0.5, 6000.0);
    writePcmWav(target, kRate, 1, old);
    OffsetRecorder meter;
    writer->setVolumeMetter(&meter);
    attach(kRate, true);

    const auto added = sineSamples(700.0, kRate, 0.3, 6000.0);
    record(added);

    const Bytes file = readFileBytes(target);
    // The file keeps its own header (a canonical 44-byte one), its data chunk grown.
    ASSERT_EQ(file.size(), 44 + (old.size() + added.size()) * 2);
    EXPECT_EQ(tagAt(file, 12), "fmt ");
    EXPECT_EQ(u32At(file, 4), file.size() - 8);
    EXPECT_EQ(u32At(file, 40), (old.size() + added.size()) * 2);
    std::vector<std::int16_t> samples((file.size() - 44) / 2);
    std::memcpy(samples.data(), file.data() + 44, samples.size() * 2);
    EXPECT_EQ(samples, concat(old, added));
    // The meter's position goes on after the 500 ms that were there.
    ASSERT_EQ(meter.offsets.size(), 1u);
    EXPECT_DOUBLE_EQ(meter.offsets[0], 500.0);
    EXPECT_DOUBLE_EQ(writer->getPosition(), 800.0);
}

TEST_F(WavWriterTest, AppendingToAnEmptyFileWritesANewFile)
{
    writeFileBytes(target, {});
    attach(kRate, true);
    const auto tone = sineSamples(440.0, kRate, 0.2);
    record(tone);
    const WrittenWav w = readWritten(target);
    EXPECT_EQ(w.samples, tone);
}

TEST_F(WavWriterTest, AFileThatCannotTakeTheRecordingIsRefusedAndLeftUntouched)
{
    struct Case {
        const char* name;
        Bytes existing;
        HRESULT expected;
    };
    const auto tone = sineSamples(440.0, 44100, 0.1);
    const Case cases[] = {
        { "stereo", pcmWav(kRate, 2, sineSamples(440.0, kRate, 0.1, 5000.0, 2)), ZAVREC_E_DUBB_SOURCE },
        { "44.1 kHz", pcmWav(44100, 1, tone), ZAVREC_E_DUBB_SOURCE },
        { "8-bit",
            RiffBuilder().chunk("fmt ", pcmFormat(1, kRate, 8)).chunk("data", Bytes(100, 0x80)).bytes(),
            ZAVREC_E_DUBB_SOURCE },
        { "not a WAV file", Bytes(64, 'x'), kResultNotWavFile },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterHarness h;
        auto w = std::make_shared<CWavWriter>();
        const auto path = dir / (std::string(c.name) + ".wav");
        writeFileBytes(path, c.existing);
        ASSERT_EQ(w->SetFileName(path.u16string(), nullptr), S_OK);
        w->setAppend(1);
        ASSERT_EQ(h.attach(w, MediaType::pcm(kRate, 1, 16), kPool), S_OK);

        ASSERT_EQ(h.run(), S_OK);
        MediaEvent event;
        ASSERT_TRUE(h.waitForEvent(EC_ERRORABORT, 5s, &event));
        EXPECT_EQ(static_cast<HRESULT>(event.param1), c.expected);
        ASSERT_EQ(h.pushPcm16(sineSamples(300.0, kRate, 0.1)), S_OK);
        // A pause and a resume do not bring the file back into the recording.
        ASSERT_EQ(h.pause(), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        ASSERT_EQ(h.pushPcm16(sineSamples(300.0, kRate, 0.1)), S_OK);
        EXPECT_NE(w->continueRecordingAt(0, true), S_OK);
        ASSERT_EQ(h.stop(), S_OK);
        w.reset();
        EXPECT_EQ(readFileBytes(path), c.existing);
    }
}

TEST_F(WavWriterTest, AFileThatCannotBeOpenedRaisesAnErrorEvent)
{
    struct Case {
        const char* name;
        std::u16string path;
        bool append;
        HRESULT expected;
    };
    const Case cases[] = {
        { "missing folder", (dir / "no-such-folder" / "x.wav").u16string(), false,
            static_cast<HRESULT>(0x80070002u) },
        { "append to a missing file", (dir / "missing.wav").u16string(), true,
            static_cast<HRESULT>(0x80070002u) },
        { "no name", u"", false, kResultInvalidName },
        { "a read-only folder", (dir / "locked" / "x.wav").u16string(), false, E_ACCESSDENIED },
    };
    std::filesystem::create_directory(dir / "locked");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ReadOnlyFolder> locked;
        if (c.expected == E_ACCESSDENIED)
            locked.emplace(dir / "locked");
        FilterHarness h;
        auto w = std::make_shared<CWavWriter>();
        ASSERT_EQ(w->SetFileName(c.path, nullptr), S_OK);
        w->setAppend(c.append ? 1 : 0);
        ASSERT_EQ(h.attach(w, MediaType::pcm(kRate, 1, 16), kPool), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        MediaEvent event;
        ASSERT_TRUE(h.waitForEvent(EC_ERRORABORT, 5s, &event));
        EXPECT_EQ(static_cast<HRESULT>(event.param1), c.expected);
        EXPECT_EQ(h.pushPcm16(sineSamples(300.0, kRate, 0.1)), S_OK);
        ASSERT_EQ(h.stop(), S_OK);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.wav"));
}

TEST_F(WavWriterTest, ContinuingAtAnEarlierPositionWithStopNowEndsTheAudioThere)
{
    attach();
    const auto tone = sineSamples(440.0, kRate, 3.0, 9000.0);
    record(tone);

    EXPECT_EQ(writer->continueRecordingAt(kSecond * 3 / 2, true), S_OK);

    const WrittenWav w = readWritten(target);
    ASSERT_EQ(w.file.size(), kHeaderSize + 132300);
    EXPECT_EQ(w.dataSize, 66150u);
    EXPECT_EQ(std::vector<std::int16_t>(w.samples.begin(), w.samples.end()),
        std::vector<std::int16_t>(tone.begin(), tone.begin() + 33075));
    // The old audio behind the new end is silenced and wrapped in a JUNK chunk.
    const std::size_t junk = kHeaderSize + 66150;
    EXPECT_EQ(tagAt(w.file, junk), "JUNK");
    EXPECT_EQ(u32At(w.file, junk + 4), 132300u - 66150u - 8u);
    EXPECT_TRUE(std::all_of(w.file.begin() + junk + 8, w.file.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(WavWriterTest, ARewindByLessThanAChunkHeaderKeepsTheDataSize)
{
    attach();
    record(std::vector<std::int16_t>(22050, 1234));
    // 0.99991 s is 44096 bytes: two samples back, too few for a JUNK header.
    EXPECT_EQ(writer->continueRecordingAt(9'999'100, true), S_OK);
    const WrittenWav w = readWritten(target);
    EXPECT_EQ(w.dataSize, 44100u);
    EXPECT_EQ(w.samples[22048], 0);
    EXPECT_EQ(w.samples[22047], 1234);
}

TEST_F(WavWriterTest, ContinuingAtAnEarlierPositionRecordsOverWhatFollowed)
{
    OffsetRecorder meter;
    writer->setVolumeMetter(&meter);
    attach();
    const auto tone = sineSamples(440.0, kRate, 2.0, 9000.0);
    ASSERT_EQ(harness.run(), S_OK);
    pushInPieces(tone);
    ASSERT_EQ(harness.pause(), S_OK);
    EXPECT_EQ(writer->continueRecordingAt(kSecond / 2, false), S_OK);
    // The files stay open for the next run; a second call meets them open.
    EXPECT_EQ(writer->continueRecordingAt(kSecond / 4, false), S_FALSE);
    ASSERT_EQ(meter.offsets.size(), 1u);
    EXPECT_DOUBLE_EQ(meter.offsets[0], 500.0);
    EXPECT_DOUBLE_EQ(writer->getPosition(), 500.0);

    const auto over = std::vector<std::int16_t>(kRate / 2, -777);
    ASSERT_EQ(harness.run(), S_OK);
    pushInPieces(over);
    ASSERT_EQ(harness.stop(), S_OK);

    const WrittenWav w = readWritten(target);
    EXPECT_EQ(w.dataSize, 44100u);
    EXPECT_EQ(w.samples, concat(std::vector<std::int16_t>(tone.begin(), tone.begin() + kRate / 2), over));
    EXPECT_EQ(tagAt(w.file, kHeaderSize + 44100), "JUNK");
    EXPECT_EQ(u32At(w.file, kHeaderSize + 44100 + 4), 88200u - 44100u - 8u);
}

TEST_F(WavWriterTest, AWriterLetGoOfWithOpenFilesCompletesThem)
{
    {
        FilterHarness h;
        ASSERT_EQ(writer->SetFileName(target.u16string(), nullptr), S_OK);
        writer->setAppend(0);
        ASSERT_EQ(h.attach(writer, MediaType::pcm(kRate, 1, 16), kPool), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        ASSERT_EQ(h.pushPcm16(sineSamples(440.0, kRate, 2.0, 9000.0)), S_OK);
        ASSERT_EQ(h.stop(), S_OK);
        ASSERT_EQ(writer->continueRecordingAt(kSecond, false), S_OK);
    }
    writer.reset();
    const WrittenWav w = readWritten(target);
    EXPECT_EQ(w.dataSize, 44100u);
    EXPECT_EQ(tagAt(w.file, kHeaderSize + 44100), "JUNK");
}

TEST_F(WavWriterTest, AudioBoostMultipliesTruncatesAndLimits)
{
    struct Case {
        double gain;
        std::vector<std::int16_t> in;
        std::vector<std::int16_t> out;
    };
    const Case cases[] = {
        { 2.0, { 20000, -20000, 100, -100, 0 }, { 32767, -32768, 200, -200, 0 } },
        { 0.5, { 3, -3, 32767, -32768 }, { 1, -1, 16383, -16384 } },
        { 1.0, { 3, -3, 32767, -32768 }, { 3, -3, 32767, -32768 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        FilterHarness h;
        auto w = std::make_shared<CWavWriter>();
        const auto path = dir / "boost.wav";
        ASSERT_EQ(w->SetFileName(path.u16string(), nullptr), S_OK);
        w->setAppend(0);
        w->setAudioBoost(c.gain);
        ASSERT_EQ(h.attach(w, MediaType::pcm(kRate, 1, 16), kPool), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        ASSERT_EQ(h.pushPcm16(c.in), S_OK);
        ASSERT_EQ(h.stop(), S_OK);
        EXPECT_EQ(readWritten(path).samples, c.out);
    }
}

TEST_F(WavWriterTest, PreprocessingKeepsEverySampleAndTheCopyHoldsTheCapturedOnes)
{
    const auto copy = dir / "original.wav";
    ASSERT_EQ(writer->setWavFileOriginal(copy.u16string()), S_OK);
    writer->setPreprocessorOptions(true, true, 20000);
    attach();
    // Noisy speech-like input whose length is no multiple of the preprocessor's frame.
    std::vector<std::int16_t> input = sineSamples(220.0, kRate, 1.2, 3000.0);
    std::uint32_t seed = 1;
    for (auto& s : input) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int16_t>(s + static_cast<std::int16_t>((seed >> 16) % 2001) - 1000);
    }
    input.resize(input.size() - 123);
    record(input);

    const WrittenWav original = readWritten(copy);
    const WrittenWav processed = readWritten(target);
    EXPECT_EQ(original.samples, input);
    ASSERT_EQ(processed.samples.size(), input.size());
    EXPECT_NE(processed.samples, input);
    // The last samples, short of a whole frame, were processed and written too, not dropped.
    EXPECT_TRUE(std::any_of(
        processed.samples.end() - 100, processed.samples.end(), [](std::int16_t s) { return s != 0; }));
}

TEST_F(WavWriterTest, SwitchingPreprocessingOffLetsTheSamplesThroughAsTheyCame)
{
    writer->setPreprocessorOptions(false, true, 20000);
    attach();
    const auto processedPart = sineSamples(440.0, kRate, 0.5, 3000.0);
    const auto plainPart = sineSamples(440.0, kRate, 0.5, 3000.0);
    ASSERT_EQ(harness.run(), S_OK);
    pushInPieces(processedPart);
    writer->setPreprocessorOptions(false, false, 20000);
    pushInPieces(plainPart);
    ASSERT_EQ(harness.stop(), S_OK);
    const WrittenWav w = readWritten(target);
    ASSERT_EQ(w.samples.size(), processedPart.size() + plainPart.size());
    EXPECT_TRUE(std::equal(plainPart.begin(), plainPart.end(), w.samples.begin() + processedPart.size()));
}

TEST_F(WavWriterTest, PreprocessingRunsAtTheConnectionsRate)
{
    // The same audio through a preprocessor made for each rate: the writer's output matches
    // the one made for the rate it is connected at.
    for (std::uint32_t rate : { 16000u, 22050u }) {
        SCOPED_TRACE(rate);
        const int frame = SpeexPreprocessor::frameSizeFor(rate);
        auto input = sineSamples(180.0, rate, 0.0, 0.0);
        std::uint32_t seed = 9;
        for (int i = 0; i < frame * 40; ++i) {
            seed = seed * 1664525u + 1013904223u;
            input.push_back(static_cast<std::int16_t>(
                3000.0 * std::sin(i * 0.07) + static_cast<int>((seed >> 16) % 3001) - 1500));
        }
        auto expected = input;
        SpeexPreprocessor reference(frame, static_cast<int>(rate));
        reference.apply({ true, true, 20000 });
        for (std::size_t at = 0; at < expected.size(); at += static_cast<std::size_t>(frame))
            reference.run(std::span(expected).subspan(at, static_cast<std::size_t>(frame)));

        FilterHarness h;
        auto w = std::make_shared<CWavWriter>();
        const auto path = dir / ("rate" + std::to_string(rate) + ".wav");
        ASSERT_EQ(w->SetFileName(path.u16string(), nullptr), S_OK);
        w->setAppend(0);
        w->setPreprocessorOptions(true, true, 20000);
        ASSERT_EQ(h.attach(w, MediaType::pcm(rate, 1, 16), kPool), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        ASSERT_EQ(h.pushPcm16(input), S_OK);
        ASSERT_EQ(h.stop(), S_OK);
        EXPECT_EQ(readWritten(path).samples, expected);
    }
}

TEST_F(WavWriterTest, SettingsMayChangeWhileStreaming)
{
    writer->setPreprocessorOptions(true, false, 20000);
    attach();
    ASSERT_EQ(harness.run(), S_OK);
    const auto tone = sineSamples(440.0, kRate, 0.1, 5000.0);
    {
        // The recorder's callers change settings and read the position on their own thread.
        std::jthread caller([&](std::stop_token stop) {
            for (int i = 0; !stop.stop_requested(); ++i) {
                writer->setPreprocessorOptions(i % 2 == 0, i % 3 == 0, 15000 + i % 100);
                writer->setAudioBoost(1.0 + (i % 4) * 0.25);
                (void)writer->getPosition();
            }
        });
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(harness.pushPcm16(tone), S_OK);
    }
    ASSERT_EQ(harness.stop(), S_OK);
    EXPECT_EQ(readWritten(target).samples.size(), tone.size() * 30);
}

TEST_F(WavWriterTest, ADiskWithNoRoomStopsTheRecordingWithAnError)
{
    FilterHarness h;
    auto w = std::make_shared<CWavWriter>();
    ASSERT_EQ(w->SetFileName(u"/dev/full", nullptr), S_OK);
    w->setAppend(0);
    ASSERT_EQ(h.attach(w, MediaType::pcm(kRate, 1, 16), kPool), S_OK);
    ASSERT_EQ(h.run(), S_OK);
    MediaEvent event;
    ASSERT_TRUE(h.waitForEvent(EC_ERRORABORT, 5s, &event));
    EXPECT_EQ(static_cast<HRESULT>(event.param1), kResultDiskFull);
    EXPECT_EQ(h.stop(), S_OK);
}

// The sizes are written when the recording stops; when that write fails (the disk filled up
// in the meantime) the stop reports it: the file's header does not describe its audio.
TEST_F(WavWriterTest, AHeaderThatCannotBeCompletedAtStopIsReported)
{
    attach();
    ASSERT_EQ(harness.run(), S_OK);
    pushInPieces(sineSamples(440.0, kRate, 0.5, 8000.0));
    EXPECT_TRUE(harness.takeEvents().empty());
    {
        // Every write from here on fails as on a full disk, the header's own fields included.
        FileSizeLimit limit(2);
        ASSERT_EQ(harness.stop(), S_OK);
    }
    MediaEvent event;
    ASSERT_TRUE(harness.waitForEvent(EC_ERRORABORT, 5s, &event));
    EXPECT_EQ(static_cast<HRESULT>(event.param1), kResultDiskFull);
}

// The file-size limit applies to the whole process, so the recording runs in a child. The child
// reports through its exit code; alarm() bounds it, so waitpid cannot hang.
TEST_F(WavWriterTest, RunningOutOfSpaceKeepsWhatWasWrittenAsACompleteFile)
{
    constexpr rlim_t kLimit = kHeaderSize + 30000;
    const auto tone = sineSamples(440.0, kRate, 1.0, 9000.0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        const FileSizeLimit limit(kLimit);
        int code = 0;
        {
            FilterHarness h;
            auto w = std::make_shared<CWavWriter>();
            w->SetFileName(target.u16string(), nullptr);
            w->setAppend(0);
            if (h.attach(w, MediaType::pcm(kRate, 1, 16), kPool) != S_OK || h.run() != S_OK)
                _exit(11);
            HRESULT pushed = S_OK;
            for (std::size_t at = 0; at < tone.size() && succeeded(pushed); at += 2205)
                pushed
                    = h.pushPcm16(std::span(tone).subspan(at, std::min<std::size_t>(2205, tone.size() - at)));
            MediaEvent event;
            if (!h.waitForEvent(EC_ERRORABORT, 5s, &event))
                code = 12;
            else if (!isOutOfSpace(static_cast<HRESULT>(event.param1)))
                code = 13;
            else if (succeeded(pushed))
                code = 14;
            h.stop();
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const WrittenWav w = readWritten(target);
    EXPECT_LE(w.file.size(), kLimit);
    EXPECT_EQ(w.dataSize, w.file.size() - kHeaderSize);
    EXPECT_GT(w.dataSize, 20000u);
    EXPECT_EQ(w.dataSize % 4410, 0u); // whole pushes only: a piece that did not fit is not half there
    EXPECT_TRUE(std::equal(w.samples.begin(), w.samples.end(), tone.begin()));
}

// The most a WAV file holds is 4 GiB: its RIFF size counts the bytes after its first eight in 32
// bits. A take that reaches it ends there, as on a full disk: the writer's error stops the
// recording, and what it wrote is a whole file, every sample that fitted in its place, in the
// processed file and in its unprocessed companion alike, the two ending on the same sample. The
// writer is made with a smaller largest size here, so that no test writes 4 GiB; the next test
// meets the real one.
TEST_F(WavWriterTest, ATakeThatReachesTheLargestWavFileEndsThereWithEverySampleThatFitted)
{
    // Odd, so that the last sample would only half fit.
    constexpr std::int64_t kLargest = kHeaderSize + 30001;
    struct Case {
        const char* name;
        double existingSeconds; // a file to append to, of this many seconds (a 44-byte header)
        bool companion; // an unprocessed copy beside the processed file
        bool preprocessed;
    };
    const Case cases[] = {
        { "a take alone", 0, false, false },
        { "a processed take and its companion", 0, true, true },
        { "a take appended to a file, and its companion", 0.2, true, true },
    };
    const auto tone = sineSamples(440.0, kRate, 1.0, 9000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name) + ".wav");
        const auto copy = dir / (std::string(c.name) + ".original.wav");
        const auto existing = sineSamples(200.0, kRate, c.existingSeconds, 6000.0);
        if (c.existingSeconds > 0)
            writePcmWav(file, kRate, 1, existing);
        FilterHarness h;
        auto w = std::make_shared<CWavWriter>(kLargest);
        ASSERT_EQ(w->SetFileName(file.u16string(), nullptr), S_OK);
        if (c.companion) {
            ASSERT_EQ(w->setWavFileOriginal(copy.u16string()), S_OK);
        }
        w->setAppend(c.existingSeconds > 0 ? 1 : 0);
        w->setPreprocessorOptions(c.preprocessed, c.preprocessed, 20000);
        ASSERT_EQ(h.attach(w, MediaType::pcm(kRate, 1, 16), kPool), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        HRESULT pushed = S_OK;
        for (std::size_t at = 0; at < tone.size() && succeeded(pushed); at += 2205)
            pushed = h.pushPcm16(std::span(tone).subspan(at, std::min<std::size_t>(2205, tone.size() - at)));
        MediaEvent event;
        ASSERT_TRUE(h.waitForEvent(EC_ERRORABORT, 5s, &event)) << "the take went on past the largest size";
        EXPECT_EQ(static_cast<HRESULT>(event.param1), kResultFileTooLarge);
        EXPECT_TRUE(isOutOfSpace(static_cast<HRESULT>(event.param1)));
        EXPECT_TRUE(failed(pushed));
        EXPECT_EQ(h.stop(), S_OK);

        // Filled up to the last whole sample, with sizes that say so.
        const Bytes bytes = readFileBytes(file);
        const std::size_t header = c.existingSeconds > 0 ? 44 : kHeaderSize;
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kLargest - 1));
        EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(u32At(bytes, header - 4), bytes.size() - header);
        const std::size_t added = (bytes.size() - header) / 2 - existing.size();
        // Read back whole by sox and ffprobe: the audio before, then every sample the take wrote.
        const std::vector<std::int16_t> read = soxSamples(file);
        ASSERT_EQ(read.size(), existing.size() + added);
        EXPECT_TRUE(std::equal(existing.begin(), existing.end(), read.begin()));
        if (!c.preprocessed) {
            EXPECT_TRUE(std::equal(read.begin() + existing.size(), read.end(), tone.begin()));
        }
        EXPECT_NEAR(ffprobeSeconds(file), double(read.size()) / kRate, 0.001);
        if (c.companion) {
            // The companion holds the captured samples the take added to the file, no more.
            const WrittenWav original = readWritten(copy);
            EXPECT_EQ(original.dataSize, original.file.size() - kHeaderSize);
            EXPECT_EQ(soxSamples(copy), std::vector<std::int16_t>(tone.begin(), tone.begin() + added));
        }
    }
}

// The real largest size, met through a file to append to whose audio ends a third of a second
// short of 4 GiB (sparse: its holes take no room on the disk). The take fills the file up to its
// last whole sample and ends there; the audio the file had stays as it was, its first samples too (a take
// once counted its bytes past 4 GiB in 32 bits, went on at the start of the file's audio and wrote over it).
// The companion holds what was added.
TEST_F(WavWriterTest, AtFourGibibytesATakeEndsAndTheAudioBeforeItStaysAsItWas)
{
    // The RIFF size counts all but eight bytes in 32 bits; the last byte would be half a sample.
    constexpr std::uint64_t kLargest = 0xFFFFFFFFull + 8 - 1;
    constexpr std::uint32_t kRoom = 14700;
    constexpr std::uint64_t kHeld = kLargest - 44 - kRoom;
    const auto head = sineSamples(300.0, kRate, 0.1, 7000.0);
    writeSparsePcmWav(target, kRate, 1, head, kHeld);
    const auto copy = dir / "original.wav";
    ASSERT_EQ(writer->setWavFileOriginal(copy.u16string()), S_OK);
    attach(kRate, true);
    ASSERT_EQ(harness.run(), S_OK);
    const auto tone = sineSamples(440.0, kRate, 1.0, 9000.0);
    HRESULT pushed = S_OK;
    for (std::size_t at = 0; at < tone.size() && succeeded(pushed); at += 2205)
        pushed
            = harness.pushPcm16(std::span(tone).subspan(at, std::min<std::size_t>(2205, tone.size() - at)));
    MediaEvent event {};
    EXPECT_TRUE(harness.waitForEvent(EC_ERRORABORT, 5s, &event)) << "the take went on past 4 GiB";
    EXPECT_EQ(static_cast<HRESULT>(event.param1), kResultFileTooLarge);
    EXPECT_EQ(harness.stop(), S_OK);

    EXPECT_EQ(std::filesystem::file_size(target), kLargest);
    const Bytes header = readFileBytesAt(target, 0, 44);
    ASSERT_EQ(header.size(), 44u);
    EXPECT_EQ(u32At(header, 4), kLargest - 8);
    EXPECT_EQ(u32At(header, 40), kHeld + kRoom);
    const Bytes first = readFileBytesAt(target, 44, head.size() * 2);
    EXPECT_TRUE(first == pcmBytes(head)) << "the take wrote over the file's first samples";
    const std::vector<std::int16_t> added(tone.begin(), tone.begin() + kRoom / 2);
    const Bytes last = readFileBytesAt(target, 44 + kHeld, kRoom);
    EXPECT_TRUE(last == pcmBytes(added));
    // Players read it to its end: sox from where the take began, ffprobe the whole length.
    EXPECT_EQ(soxSamples(target, kHeld / 2), added);
    EXPECT_NEAR(ffprobeSeconds(target), double(kHeld + kRoom) / (2.0 * kRate), 0.01);
    EXPECT_EQ(soxSamples(copy), added);
}

TEST_F(WavWriterTest, NamesOfTwoHundredSixtyUnitsAreRefused)
{
    const std::u16string tooLong(260, u'a');
    const std::u16string longest(259, u'a');
    EXPECT_EQ(writer->SetFileName(tooLong, nullptr), kResultFilenameTooLong);
    EXPECT_EQ(writer->setWavFileOriginal(tooLong), kResultFilenameTooLong);
    EXPECT_EQ(writer->SetFileName(longest, nullptr), S_OK);
    std::u16string name;
    MediaType type;
    EXPECT_EQ(writer->GetCurFile(name, &type), S_OK);
    EXPECT_EQ(name, longest);
}

TEST_F(WavWriterTest, AcceptsOnlyMonoAtTheRecordingRates)
{
    struct Case {
        MediaType type;
        bool accepted;
    };
    WaveFormat adpcm = WaveFormat::pcm(kRate, 1, 4);
    adpcm.formatTag = WAVE_FORMAT_ADPCM;
    adpcm.blockAlign = 256;
    const Case cases[] = {
        { MediaType::pcm(16000, 1, 16), true },
        { MediaType::pcm(22050, 1, 16), true },
        { MediaType::audio(adpcm), true },
        { MediaType::pcm(44100, 1, 16), false },
        { MediaType::pcm(22050, 2, 16), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.describe());
        FilterHarness h;
        EXPECT_EQ(succeeded(h.attach(std::make_shared<CWavWriter>(), c.type)), c.accepted);
    }
}

} // namespace
