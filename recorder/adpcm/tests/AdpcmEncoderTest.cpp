#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "adpcm/AdpcmEncoder.h"
#include "adpcm/PcmEncoder.h"
#include "platform/media/FilterCatalog.h"
#include "platform/media/acm/AcmCodecFilter.h"
#include "platform/media/acm/AcmCodecs.h"
#include "platform/media/acm/AcmResult.h"
#include "platform/media/acm/WavFileParser.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FileSizeLimit.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

// The ADPCM and PCM conversion graphs with real files: what they write is judged by our own
// parser, by ffprobe and by sox, and decoded back against the tone that went in.

using namespace zavrec;
using namespace zavrec::dshow;
using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Both completion callbacks, with what they heard; waits are bounded.
class Reports final : public IAdpcmEncodeCompletedCallback, public IPcmEncodeCompletedCallback {
public:
    void onAdpcmEncodeCompleted() override { completed(); }
    void onAdpcmEncodeError(ResultCode result, const std::string&) override { failedWith(result); }
    void onPcmEncodeCompleted() override { completed(); }
    void onPcmEncodeError(ResultCode result, const std::string&) override { failedWith(result); }

    // Run on the event thread after a completion or an error is counted.
    std::function<void()> afterCompletion;
    std::function<void()> afterError;

    bool waitForEnds(int count, std::chrono::seconds timeout = 20s)
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, timeout, [&] { return fCompleted + int(fErrors.size()) >= count; });
    }
    int completions() const
    {
        std::lock_guard lock(fMutex);
        return fCompleted;
    }
    std::vector<ResultCode> errors() const
    {
        std::lock_guard lock(fMutex);
        return fErrors;
    }

private:
    void completed()
    {
        {
            std::lock_guard lock(fMutex);
            ++fCompleted;
        }
        fChanged.notify_all();
        if (afterCompletion)
            afterCompletion();
    }
    void failedWith(ResultCode result)
    {
        {
            std::lock_guard lock(fMutex);
            fErrors.push_back(result);
        }
        fChanged.notify_all();
        if (afterError)
            afterError();
    }

    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    int fCompleted = 0;
    std::vector<ResultCode> fErrors;
};

struct WavContent {
    media::WaveFormat format;
    Bytes audio;
};

WavContent readWav(const fs::path& file)
{
    media::acm::WavFileParser parser;
    EXPECT_EQ(parser.open(file), S_OK) << file;
    WavContent content { parser.format(), Bytes(parser.dataSize()) };
    std::size_t got = 0;
    EXPECT_EQ(parser.read(0, content.audio, got), S_OK);
    content.audio.resize(got);
    return content;
}

std::vector<std::int16_t> asSamples(const Bytes& bytes)
{
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

double snrDb(const std::vector<std::int16_t>& original, const std::vector<std::int16_t>& decoded)
{
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const double d = i < decoded.size() ? decoded[i] : 0.0;
        signal += double(original[i]) * original[i];
        noise += (original[i] - d) * (original[i] - d);
    }
    return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

// "Samples read:" of sox's stat report, 0 when it is not there.
std::size_t soxSamplesRead(const std::string& report)
{
    const std::string key = "Samples read:";
    const std::size_t at = report.find(key);
    if (at == std::string::npos)
        return 0;
    try {
        return std::stoul(report.substr(at + key.size()));
    } catch (...) {
        return 0;
    }
}

// The files in the folder besides the ones named: a working file left behind shows here.
std::vector<std::string> otherFiles(const fs::path& dir, const std::vector<std::string>& known)
{
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

// An ADPCM WAV file of the given format whose blocks are random bytes; with valid predictors
// every block decodes (to noise), without them the codec refuses the first block.
void writeRandomBlocks(
    const fs::path& file, const media::WaveFormat& format, std::size_t bytes, bool validPredictors)
{
    Bytes audio(bytes);
    std::uint32_t seed = 99;
    for (auto& b : audio)
        b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    if (validPredictors)
        for (std::size_t at = 0; at < audio.size(); at += format.blockAlign)
            audio[at] %= 7;
    RiffBuilder().chunk("fmt ", format.toBytes()).chunk("data", audio).writeTo(file);
}

// Starts one conversion of either graph: its result.
using AcmConversionEncoder = std::function<ResultCode(const fs::path&, const fs::path&)>;

class AdpcmEncoderTest : public ::testing::Test {
protected:
    fs::path fDir = TestEnvironment::makeScratchDir("adpcm");

    fs::path tone(
        const std::string& name, std::uint32_t rate = 22050, std::uint16_t channels = 1, double seconds = 2.0)
    {
        const fs::path file = fDir / name;
        writePcmWav(file, rate, channels, sineSamples(440.0, rate, seconds, 10000.0, channels));
        return file;
    }
};

} // namespace

// A mono tone becomes an ADPCM WAV file that our parser, ffprobe and sox read, with the codec's
// format block and the right byte rate; convert2pcm turns it back into 16-bit PCM close to
// the tone.
TEST_F(AdpcmEncoderTest, ToneToAdpcmAndBackToPcm)
{
    for (const std::uint32_t rate : { 22050u, 16000u }) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        Reports reports;
        AdpcmEncoder adpcm(&reports);
        PcmEncoder pcm(&reports);
        const fs::path source = tone("tone.wav", rate);
        const fs::path packed = fDir / "tone-adpcm.wav";
        const fs::path unpacked = fDir / "tone-pcm.wav";

        ASSERT_EQ(adpcm.encode(source, packed), S_OK);
        ASSERT_TRUE(reports.waitForEnds(1));
        ASSERT_EQ(reports.completions(), 1);
        EXPECT_TRUE(adpcm.graph().filters().empty()) << "the graph is cleared at the end";

        const WavContent packedWav = readWav(packed);
        EXPECT_EQ(packedWav.format.formatTag, media::WAVE_FORMAT_ADPCM);
        EXPECT_EQ(packedWav.format.channels, 1);
        EXPECT_EQ(packedWav.format.samplesPerSec, rate);
        EXPECT_EQ(packedWav.format.blockAlign, 512);
        EXPECT_EQ(packedWav.format.bitsPerSample, 4);
        EXPECT_EQ(packedWav.format.avgBytesPerSec, rate * 512 / 1012);
        ASSERT_EQ(packedWav.format.extra.size(), 32u);
        EXPECT_EQ(packedWav.format.extra[0] | packedWav.format.extra[1] << 8, 1012);
        const std::size_t blocks = (2 * rate + 1011) / 1012;
        EXPECT_EQ(packedWav.audio.size(), blocks * 512);
        // The WAV writer's own layout: bext first.
        const Bytes raw = readFileBytes(packed);
        EXPECT_EQ(std::string(raw.begin() + 12, raw.begin() + 16), "bext");

        const auto probed = ffprobe(packed);
        ASSERT_TRUE(probed);
        ASSERT_TRUE(probed->stream("audio")) << probed->errors;
        EXPECT_EQ(probed->stream("audio")->at("codec_name"), "adpcm_ms");
        EXPECT_EQ(probed->stream("audio")->at("sample_rate"), std::to_string(rate));
        EXPECT_EQ(probed->stream("audio")->at("bit_rate"), std::to_string(rate * 512 / 1012 * 8));
        const ProgramOutput info = runProgram({ "sox", "--i", packed.string() }, 20s);
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("4-bit MS ADPCM"), std::string::npos) << info.out;
        const ProgramOutput stat = runProgram({ "sox", packed.string(), "-n", "stat" }, 20s);
        EXPECT_EQ(stat.exitCode, 0) << stat.err;
        EXPECT_EQ(soxSamplesRead(stat.err), blocks * 1012) << stat.err;

        ASSERT_EQ(pcm.encode(packed, unpacked), S_OK);
        ASSERT_TRUE(reports.waitForEnds(2));
        ASSERT_EQ(reports.completions(), 2);
        const WavContent unpackedWav = readWav(unpacked);
        EXPECT_EQ(unpackedWav.format, media::WaveFormat::pcm(rate, 1, 16));
        EXPECT_EQ(unpackedWav.audio.size(), blocks * 1012 * 2);
        EXPECT_GT(snrDb(sineSamples(440.0, rate, 2.0), asSamples(unpackedWav.audio)), 30.0)
            << "4-bit ADPCM keeps a pure tone near 38 dB";
        EXPECT_EQ(
            otherFiles(fDir, { "tone.wav", "tone-adpcm.wav", "tone-pcm.wav" }), std::vector<std::string> {});
        EXPECT_TRUE(reports.errors().empty());
    }
}

// Each step that fails gives its own code, at once, leaves the graph empty, writes nothing
// under the target name and keeps what was there.
TEST_F(AdpcmEncoderTest, FailingStepsGiveTheirCodeAndKeepTheTarget)
{
    const fs::path notWav = fDir / "notes.wav";
    writeFileBytes(notWav, Bytes { 'h', 'e', 'l', 'l', 'o' });
    const fs::path eightBit = fDir / "eight.wav";
    RiffBuilder().chunk("fmt ", pcmFormat(1, 22050, 8)).chunk("data", Bytes(2000, 0x80)).writeTo(eightBit);
    // Names of 260 characters and more are refused, as on the system the files are shared with.
    const fs::path longFolder = fDir / std::string(200, 'd');
    fs::create_directory(longFolder);

    struct Case {
        const char* name;
        bool toAdpcm;
        fs::path source;
        fs::path target;
        ResultCode result;
    };
    const std::vector<Case> cases = {
        { "missing source", true, fDir / "missing.wav", fDir / "out.wav", ZAVREC_E_WMA_OPEN },
        { "not a WAV file", true, notWav, fDir / "out.wav", ZAVREC_E_CONNECT_FIRST },
        { "stereo", true, tone("stereo.wav", 22050, 2), fDir / "out.wav", ZAVREC_E_CONNECT_THIRD },
        { "a rate the writer does not take", true, tone("44k.wav", 44100), fDir / "out.wav",
            ZAVREC_E_CONNECT_THIRD },
        { "8-bit PCM", true, eightBit, fDir / "out.wav", ZAVREC_E_CONNECT_SECOND },
        { "8-bit PCM to PCM", false, eightBit, fDir / "out.wav", ZAVREC_E_CONNECT_SECOND },
        { "stereo to PCM", false, tone("stereo.wav", 22050, 2), fDir / "out.wav", ZAVREC_E_CONNECT_THIRD },
        { "a folder that is not there", true, tone("mono.wav"), fDir / "nowhere" / "out.wav",
            ZAVREC_E_SET_FILE_NAME },
        { "a target name the writer refuses", true, tone("mono.wav"), longFolder / std::string(100, 'n'),
            ZAVREC_E_SET_FILE_NAME },
    };
    Reports reports;
    AdpcmEncoder adpcm(&reports);
    PcmEncoder pcm(&reports);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before { 'o', 'l', 'd' };
        if (fs::exists(c.target.parent_path()))
            writeFileBytes(c.target, before);
        const ResultCode result
            = c.toAdpcm ? adpcm.encode(c.source, c.target) : pcm.encode(c.source, c.target);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE((c.toAdpcm ? adpcm : static_cast<AcmConversionGraph&>(pcm)).graph().filters().empty());
        if (fs::exists(c.target)) {
            EXPECT_EQ(readFileBytes(c.target), before);
        }
        for (const fs::path& folder : { fDir, longFolder })
            for (const std::string& name : otherFiles(folder, {}))
                EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
    EXPECT_EQ(reports.completions(), 0);
    EXPECT_TRUE(reports.errors().empty());
}

// Without the codec in the catalog the step that looks for it fails with its code.
TEST_F(AdpcmEncoderTest, NoCompressorOfThatName)
{
    Reports reports;
    AdpcmEncoder adpcm(&reports); // registers the codecs
    auto& catalog = media::FilterCatalog::instance();
    catalog.remove(media::FilterCategory::AudioCompressor, media::acm::kMsAdpcmName);
    EXPECT_EQ(adpcm.encode(tone("tone.wav"), fDir / "out.wav"), ZAVREC_E_CONVERSION_GRAPH);
    EXPECT_FALSE(fs::exists(fDir / "out.wav"));
    catalog.add(media::FilterCategory::AudioCompressor, media::acm::kMsAdpcmName, [] {
        return std::make_shared<media::acm::AcmCodecFilter>(
            media::acm::AcmCodecFilter::Conversion::ToMsAdpcm);
    });
}

// A graph whose clock cannot be taken out would convert in real time: that is a failure with
// an empty graph, not a positive code with the graph left built.
TEST_F(AdpcmEncoderTest, AClockThatStaysIsAFailure)
{
    class KeepsItsClock : public AdpcmEncoder {
    public:
        using AdpcmEncoder::AdpcmEncoder;

    protected:
        HRESULT removeReferenceClock() override { return media::VFW_E_NOT_STOPPED; }
    };
    Reports reports;
    KeepsItsClock adpcm(&reports);
    const ResultCode result = adpcm.encode(tone("tone.wav"), fDir / "out.wav");
    EXPECT_EQ(result, ZAVREC_E_RUN_CONVERSION);
    EXPECT_TRUE(adpcm.graph().filters().empty());
    EXPECT_FALSE(fs::exists(fDir / "out.wav"));
}

// convert2pcm writes its target anew whatever is there: nothing, an empty file, or a PCM file
// of the same format that appending would have continued.
TEST_F(AdpcmEncoderTest, PcmConversionWritesTheTargetAnew)
{
    Reports reports;
    AdpcmEncoder adpcm(&reports);
    PcmEncoder pcm(&reports);
    const fs::path packed = fDir / "packed.wav";
    ASSERT_EQ(adpcm.encode(tone("tone.wav", 22050, 1, 1.0), packed), S_OK);
    ASSERT_TRUE(reports.waitForEnds(1));
    const std::size_t expectedBytes = readWav(packed).audio.size() / 512 * 1012 * 2;

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
    };
    const std::vector<Case> cases = {
        { "missing", [](const fs::path&) {} },
        { "empty", [](const fs::path& f) { writeFileBytes(f, {}); } },
        { "PCM of the same format",
            [](const fs::path& f) { writePcmWav(f, 22050, 1, sineSamples(300.0, 22050, 3.0)); } },
    };
    int ends = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = fDir / "target.wav";
        fs::remove(target);
        c.prepare(target);
        ASSERT_EQ(pcm.encode(packed, target), S_OK);
        ASSERT_TRUE(reports.waitForEnds(++ends));
        const WavContent out = readWav(target);
        EXPECT_EQ(out.format, media::WaveFormat::pcm(22050, 1, 16));
        EXPECT_EQ(out.audio.size(), expectedBytes);
    }
    EXPECT_TRUE(reports.errors().empty());
}

// A block the codec cannot read, found while converting, is reported through the callback; the
// half-written output is dropped and the old target stays.
TEST_F(AdpcmEncoderTest, AFailureWhileConvertingIsReportedAndLeavesNoHalfFile)
{
    Reports reports;
    AdpcmEncoder adpcm(&reports);
    PcmEncoder pcm(&reports);
    const fs::path packed = fDir / "packed.wav";
    ASSERT_EQ(adpcm.encode(tone("tone.wav", 22050, 1, 3.0), packed), S_OK);
    ASSERT_TRUE(reports.waitForEnds(1));

    // Damage a block in the middle: predictor index 9 names no coefficient pair.
    WavContent content = readWav(packed);
    content.audio[512 * 40] = 9;
    const fs::path damaged = fDir / "damaged.wav";
    RiffBuilder().chunk("fmt ", content.format.toBytes()).chunk("data", content.audio).writeTo(damaged);

    const fs::path target = fDir / "target.wav";
    const Bytes before { 'o', 'l', 'd' };
    writeFileBytes(target, before);
    ASSERT_EQ(pcm.encode(damaged, target), S_OK) << "the damage shows only while converting";
    ASSERT_TRUE(reports.waitForEnds(2));
    EXPECT_EQ(reports.completions(), 1);
    EXPECT_EQ(reports.errors(), std::vector<ResultCode> { media::acm::kInvalidFileFormat });
    EXPECT_EQ(readFileBytes(target), before);
    EXPECT_EQ(otherFiles(fDir, { "tone.wav", "packed.wav", "damaged.wav", "target.wav" }),
        std::vector<std::string> {});
    EXPECT_TRUE(pcm.graph().filters().empty());
}

// A disk that fills up while converting gives the system's disk-full code, as a recording and
// wav2wma do; a folder that takes no file is the step that names the target. The old target
// stays and no working file is left.
TEST_F(AdpcmEncoderTest, AFullDiskAndAReadOnlyFolder)
{
    const fs::path source = tone("long.wav", 22050, 1, 20.0); // the ADPCM file needs about 225 kB
    fs::create_directory(fDir / "locked");
    const Bytes before { 'o', 'l', 'd' };
    writeFileBytes(fDir / "packed.wav", before);
    Reports reports;
    AdpcmEncoder adpcm(&reports);
    {
        FileSizeLimit limit(40000);
        ASSERT_EQ(adpcm.encode(source, fDir / "packed.wav"), S_OK);
        ASSERT_TRUE(reports.waitForEnds(1));
    }
    EXPECT_EQ(reports.errors(), std::vector<ResultCode> { static_cast<ResultCode>(0x80070070u) });
    EXPECT_EQ(readFileBytes(fDir / "packed.wav"), before);
    {
        ReadOnlyFolder locked(fDir / "locked");
        EXPECT_EQ(adpcm.encode(source, fDir / "locked" / "packed.wav"), ZAVREC_E_SET_FILE_NAME);
    }
    EXPECT_TRUE(fs::is_empty(fDir / "locked"));
    EXPECT_EQ(otherFiles(fDir, { "long.wav", "packed.wav", "locked" }), std::vector<std::string> {});
    EXPECT_EQ(reports.completions(), 0);
}

// ADPCM blocks of random bytes decode to nothing a listener wants: the conversion fails and
// writes nothing, as for a single damaged block.
TEST_F(AdpcmEncoderTest, RandomAdpcmBlocksFailTheConversion)
{
    Reports reports;
    AdpcmEncoder adpcm(&reports);
    PcmEncoder pcm(&reports);
    const fs::path packed = fDir / "packed.wav";
    ASSERT_EQ(adpcm.encode(tone("tone.wav", 22050, 1, 3.0), packed), S_OK);
    ASSERT_TRUE(reports.waitForEnds(1));
    const WavContent content = readWav(packed);
    struct Case {
        const char* name;
        std::size_t bytes;
        bool validPredictors; // each block starts with a predictor the codec knows
    } cases[] = {
        { "random blocks", content.audio.size(), false },
        { "random blocks with valid predictors", content.audio.size(), true },
        { "less than one block", 100, false },
    };
    int ends = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path random = fDir / "random.wav";
        writeRandomBlocks(random, content.format, c.bytes, c.validPredictors);

        const fs::path target = fDir / "target.wav";
        const auto errorsBefore = reports.errors().size();
        const ResultCode started = pcm.encode(random, target);
        if (started == S_OK) {
            ASSERT_TRUE(reports.waitForEnds(++ends));
        } else {
            EXPECT_LT(started, 0);
        }
        if (c.validPredictors) {
            // Noise, but sound: every block decodes.
            EXPECT_EQ(reports.errors().size(), errorsBefore);
            EXPECT_GT(readWav(target).audio.size(), 0u);
            fs::remove(target);
        } else {
            EXPECT_TRUE(started != S_OK || reports.errors().size() == errorsBefore + 1);
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(otherFiles(fDir, { "tone.wav", "packed.wav", "random.wav" }), std::vector<std::string> {});
    }
}

// The client starts the next conversion when it hears of the end of one, on the thread that
// told it, whether the last one completed or failed: the next one runs to its own end and is
// reported once.
TEST_F(AdpcmEncoderTest, TheNextConversionCanStartFromTheReportOfTheLast)
{
    {
        Reports reports;
        AdpcmEncoder adpcm(&reports);
        const fs::path first = fDir / "first.wav";
        const fs::path second = fDir / "second.wav";
        const fs::path source = tone("tone.wav");
        std::atomic<ResultCode> secondResult { -1 };
        reports.afterCompletion = [&] {
            if (secondResult.load() == -1) {
                secondResult = 0;
                secondResult = adpcm.encode(source, second);
            }
        };
        ASSERT_EQ(adpcm.encode(source, first), S_OK);
        ASSERT_TRUE(reports.waitForEnds(2));
        EXPECT_EQ(secondResult.load(), S_OK);
        EXPECT_EQ(reports.completions(), 2);
        EXPECT_EQ(readFileBytes(first), readFileBytes(second));
    }

    // Decoding: the first source either decodes or is refused; the second is long enough to
    // be still converting when the thread that reported the first goes on.
    Reports packing;
    AdpcmEncoder adpcm(&packing);
    const fs::path packed = fDir / "packed.wav";
    ASSERT_EQ(adpcm.encode(tone("long.wav", 22050, 1, 30.0), packed), S_OK);
    ASSERT_TRUE(packing.waitForEnds(1));
    ASSERT_EQ(packing.completions(), 1);
    const WavContent packedContent = readWav(packed);
    const fs::path refused = fDir / "refused.wav";
    writeRandomBlocks(refused, packedContent.format, 4 * packedContent.format.blockAlign, false);
    struct Case {
        const char* name;
        fs::path first;
        int firstCompletions;
    } cases[] = {
        { "after a completion", packed, 1 },
        { "after an error", refused, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path second = fDir / "second-pcm.wav";
        std::atomic<ResultCode> secondResult { -1 };
        Reports reports;
        PcmEncoder pcm(&reports);
        const auto startSecond = [&] {
            if (secondResult.load() == -1) {
                secondResult = 0;
                secondResult = pcm.encode(packed, second);
            }
        };
        reports.afterCompletion = startSecond;
        reports.afterError = startSecond;
        ASSERT_EQ(pcm.encode(c.first, fDir / "first-pcm.wav"), S_OK);
        ASSERT_TRUE(reports.waitForEnds(2));
        EXPECT_EQ(secondResult.load(), S_OK);
        EXPECT_EQ(reports.completions(), c.firstCompletions + 1);
        EXPECT_EQ(reports.errors().size(), std::size_t(1 - c.firstCompletions));
        EXPECT_EQ(readWav(second).audio.size(), packedContent.audio.size() / 512 * 1012 * 2);
        fs::remove(second);
        fs::remove(fDir / "first-pcm.wav");
    }
}

// Many clients convert at once, each on its own thread with its own components, and each
// starts its next conversion as soon as it hears of the last: a refused source, a source that
// decodes, a tone to pack. Every conversion that started ends with exactly one report of the
// right kind, however the threads of the clients and of the graphs interleave.
TEST_F(AdpcmEncoderTest, ManyConversionsAtOnceEachEndExactlyOnce)
{
    Reports packing;
    AdpcmEncoder packer(&packing);
    const fs::path source = tone("tone.wav", 22050, 1, 0.5);
    const fs::path packed = fDir / "packed.wav";
    ASSERT_EQ(packer.encode(source, packed), S_OK);
    ASSERT_TRUE(packing.waitForEnds(1));
    ASSERT_EQ(packing.completions(), 1);
    const WavContent content = readWav(packed);
    const fs::path refused = fDir / "refused.wav";
    const fs::path noise = fDir / "noise.wav";
    writeRandomBlocks(refused, content.format, content.audio.size(), false);
    writeRandomBlocks(noise, content.format, content.audio.size(), true);

    constexpr int kClients = 8;
    constexpr int kRounds = 12;
    struct Outcome {
        int started = 0;
        int completions = 0;
        std::vector<ResultCode> errors;
        bool allEnded = true;
    };
    std::vector<Outcome> outcomes(kClients);
    {
        std::vector<std::jthread> clients;
        for (int client = 0; client < kClients; ++client)
            clients.emplace_back([&, client] {
                Outcome& outcome = outcomes[client];
                const fs::path dir = fDir / ("client" + std::to_string(client));
                fs::create_directory(dir);
                Reports reports;
                {
                    PcmEncoder pcm(&reports);
                    AdpcmEncoder adpcm(&reports);
                    const auto step
                        = [&](AcmConversionEncoder encode, const fs::path& from, const fs::path& to) {
                              if (!outcome.allEnded)
                                  return;
                              const ResultCode started = encode(from, to);
                              if (started != S_OK) {
                                  outcome.errors.push_back(started);
                                  return;
                              }
                              ++outcome.started;
                              outcome.allEnded = reports.waitForEnds(outcome.started);
                          };
                    const AcmConversionEncoder decode
                        = [&](const fs::path& from, const fs::path& to) { return pcm.encode(from, to); };
                    const AcmConversionEncoder pack
                        = [&](const fs::path& from, const fs::path& to) { return adpcm.encode(from, to); };
                    for (int round = 0; round < kRounds; ++round) {
                        step(decode, refused, dir / "refused-pcm.wav");
                        step(decode, noise, dir / "noise-pcm.wav");
                        step(pack, source, dir / "tone-adpcm.wav");
                    }
                }
                // The components are gone: nothing more can be reported.
                outcome.completions = reports.completions();
                const std::vector<ResultCode> reported = reports.errors();
                outcome.errors.insert(outcome.errors.end(), reported.begin(), reported.end());
            });
    }
    for (int client = 0; client < kClients; ++client) {
        SCOPED_TRACE(testing::Message() << "client " << client);
        const Outcome& outcome = outcomes[client];
        EXPECT_TRUE(outcome.allEnded) << "a conversion reported neither completion nor error";
        EXPECT_EQ(outcome.started, 3 * kRounds);
        EXPECT_EQ(outcome.completions, 2 * kRounds);
        ASSERT_EQ(outcome.errors.size(), std::size_t(kRounds));
        for (const ResultCode error : outcome.errors)
            EXPECT_LT(error, 0);
        const fs::path dir = fDir / ("client" + std::to_string(client));
        EXPECT_FALSE(fs::exists(dir / "refused-pcm.wav"));
        EXPECT_EQ(readWav(dir / "noise-pcm.wav").audio.size(), content.audio.size() / 512 * 1012 * 2);
        EXPECT_EQ(readFileBytes(dir / "tone-adpcm.wav"), readFileBytes(packed));
    }
}
