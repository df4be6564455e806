#include "testing/FileSizeLimit.h"
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "component/KVoiceRecorder.h"
#include "platform/com/Com.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/FfmpegLibrary.h"
#include "platform/wmf/WmfError.h"
#include "recorder/component/tests/FakeRecordingGraph.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"
#include "testing/recorder/InProcessRecorderTest.h"
#include "testing/recorder/WithoutFfmpeg.h"

// The conversions, tags, segment copies and AVI videos as a client reaches them: through the
// recorder's interface, with real files, judged by ffprobe. The classes behind each method have
// their own tests; these show what the recorder adds: the arguments handed on, the state it
// ends in and the events it raises.

using namespace zavrec;
using namespace testing_support;
using namespace std::chrono_literals;
using platform::com::ComBstr;
using platform::com::ComPtr;
using recorder_tests::FakeDevices;
using recorder_tests::FakeGraph;
namespace fs = std::filesystem;
namespace ff = platform::wmf::ff;

namespace {

// The install root is the parent of the folder holding this test program; the voice profile
// and the encoder library lie there as they do beside an installed program.
fs::path installRoot()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

fs::path voiceProfile()
{
    return installRoot() / "sounds" / "profiles" / "wma-mixed.zav.prx";
}

fs::path lameLibrary()
{
    return installRoot() / "lib" / "libtellora-lame.so";
}

constexpr double kWmaFrameSeconds = 1024.0 / 22050; // one wmav2 frame at 22050 Hz
const HRESULT kFileNotFound = HRESULT_FROM_WIN32(2);

using testing_support::FileSizeLimit;

double number(const std::string& text)
{
    try {
        return std::stod(text);
    } catch (...) {
        return -1.0;
    }
}

// The length ffprobe gives a file, -1 when it cannot read it.
double probedSeconds(const fs::path& file)
{
    const auto probed = ffprobe(file);
    return probed ? number(probed->formatValue("duration")) : -1.0;
}

class RecorderConversionTest : public InProcessRecorderTest {
protected:
    void SetUp() override
    {
        fDir = TestEnvironment::makeScratchDir();
        KVoiceRecorder::Dependencies dependencies;
        dependencies.devices = std::make_shared<FakeDevices>(
            std::vector<CaptureDevice> { { "Built-in Microphone", "alsa_input.builtin" } });
        dependencies.makeGraph = [this](IGraphErrorCallback&) {
            auto graph = std::make_unique<FakeGraph>();
            fGraph = graph.get();
            return graph;
        };
        ASSERT_NO_FATAL_FAILURE(createRecorder(std::move(dependencies)));
        ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);
        ASSERT_EQ(fRecorder->put_Lame(ComBstr(lameLibrary().string()).get()), S_OK);
    }

    // A WAV recording that has just stopped: the moment the client converts its file.
    void recordWav() { InProcessRecorderTest::recordWav(fDir / "take.wav"); }

    fs::path sineWav(const std::string& name, double seconds = 3.0)
    {
        const fs::path file = fDir / name;
        writePcmWav(file, 22050, 1, sineSamples(440.0, 22050, seconds));
        return file;
    }

    // A WMA file made by the component from a 3 s tone.
    fs::path makeWma(const std::string& name)
    {
        recordWav();
        const fs::path wma = fDir / name;
        EXPECT_EQ(
            fRecorder->wav2wma(ComBstr(sineWav(name + ".wav").string()).get(), ComBstr(wma.string()).get()),
            S_OK);
        EXPECT_TRUE(waitForIdleEvent());
        fSink->clear();
        return wma;
    }

    HRESULT call(HRESULT (IVoiceRecorder::*method)(BSTR, BSTR), const fs::path& a, const fs::path& b)
    {
        return (fRecorder.get()->*method)(ComBstr(a.string()).get(), ComBstr(b.string()).get());
    }

    fs::path fDir;
    FakeGraph* fGraph = nullptr;
};

TEST_F(RecorderConversionTest, Wav2WmaEndsIdleAndWma2WavDecodesItBack)
{
    recordWav();
    const fs::path wav = sineWav("tone.wav");
    const fs::path wma = fDir / "tone.wma";
    ASSERT_EQ(call(&IVoiceRecorder::wav2wma, wav, wma), S_OK);
    ASSERT_TRUE(waitForIdleEvent()) << "no rsIdle after the conversion";
    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsIdle }));
    EXPECT_EQ(state(), rsIdle);

    const auto probed = ffprobe(wma);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->formatValue("format_name"), "asf") << probed->errors;
    ASSERT_TRUE(probed->stream("audio"));
    EXPECT_EQ(probed->stream("audio")->at("codec_name"), "wmav2");
    EXPECT_NEAR(number(probed->formatValue("duration")), 3.0, kWmaFrameSeconds);

    // wma2wav is synchronous and leaves the state alone.
    fSink->clear();
    const fs::path back = fDir / "back.wav";
    ASSERT_EQ(call(&IVoiceRecorder::wma2wav, wma, back), S_OK);
    EXPECT_TRUE(fSink->events().empty());
    const Bytes bytes = readFileBytes(back);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    const auto le32 = [&](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(le32(24), 22050u); // sample rate
    EXPECT_EQ(bytes[22], 1); // mono
    EXPECT_EQ(le32(40), bytes.size() - 44);
    EXPECT_NEAR((bytes.size() - 44) / 2.0, 3.0 * 22050, 1024);
}

// A conversion that cannot start answers its failure and changes nothing; one that fails on the
// way raises the error event and then ends idle, like a finished one.
TEST_F(RecorderConversionTest, AFailingWav2WmaIsReportedByResultOrByEventAndIdle)
{
    recordWav();
    EXPECT_EQ(call(&IVoiceRecorder::wav2wma, fDir / "missing.wav", fDir / "a.wma"), kFileNotFound);
    EXPECT_EQ(state(), rsWavWritten);
    ASSERT_EQ(fRecorder->put_Profile(ComBstr((fDir / "none.prx").string()).get()), S_OK);
    EXPECT_EQ(
        call(&IVoiceRecorder::wav2wma, sineWav("short.wav", 0.5), fDir / "b.wma"), ZAVREC_E_PROFILE_OPEN);
    EXPECT_EQ(state(), rsWavWritten);
    EXPECT_TRUE(fSink->events().empty());
    EXPECT_FALSE(fs::exists(fDir / "a.wma") || fs::exists(fDir / "b.wma"));

    ASSERT_EQ(fRecorder->put_Profile(ComBstr(voiceProfile().string()).get()), S_OK);
    const fs::path wav = sineWav("long.wav", 30.0);
    {
        FileSizeLimit limit(30000); // the WMA needs about 90 kB
        ASSERT_EQ(call(&IVoiceRecorder::wav2wma, wav, fDir / "c.wma"), S_OK);
        ASSERT_TRUE(waitForIdleEvent());
    }
    const auto events = fSink->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].dispId, _IAudioMixEvents::fireAudioError);
    ASSERT_EQ(events[0].arguments.size(), 1u);
    EXPECT_LT(events[0].arguments[0].lVal, 0);
    EXPECT_EQ(events[1].dispId, _IAudioMixEvents::fireStateChanged);
    EXPECT_EQ(state(), rsIdle);
    EXPECT_FALSE(fs::exists(fDir / "c.wma"));
    // A conversion's source is still there: unlike a take, its working file is removed.
    for (const auto& entry : fs::directory_iterator(fDir))
        EXPECT_FALSE(platform::files::workingFileTarget(entry.path().filename().string())) << entry.path();
}

TEST_F(RecorderConversionTest, ASecondWav2WmaWhileOneRunsIsRefused)
{
    recordWav();
    const fs::path wav = sineWav("long.wav", 60.0);
    ASSERT_EQ(call(&IVoiceRecorder::wav2wma, wav, fDir / "first.wma"), S_OK);
    const HRESULT second = call(&IVoiceRecorder::wav2wma, wav, fDir / "second.wma");
    ASSERT_TRUE(waitForIdleEvent());
    EXPECT_EQ(second, static_cast<HRESULT>(0x80040227u)); // VFW_E_WRONG_STATE
    EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsIdle })) << "one end, for the first";
    EXPECT_NEAR(probedSeconds(fDir / "first.wma"), 60.0, kWmaFrameSeconds);
    EXPECT_FALSE(fs::exists(fDir / "second.wma"));
}

// wav2mp3 brings a finished WAV recording to rsIdle, but leaves a recording that is under way
// alone; a failure changes nothing.
TEST_F(RecorderConversionTest, Wav2Mp3AndTheRecorderState)
{
    struct Case {
        const char* name;
        std::function<void(IVoiceRecorder&)> before;
        bool lameThere;
        HRESULT result;
        TRecorderState after;
        std::vector<std::int64_t> events;
    };
    const Case cases[] = {
        { "after a WAV recording", [&](IVoiceRecorder&) { recordWav(); }, true, S_OK, rsIdle, { rsIdle } },
        { "during a recording",
            [&](IVoiceRecorder& r) {
                recordWav();
                ASSERT_EQ(r.prepareToRecord(ComBstr((fDir / "next.wav").string()).get(), rmWav), S_OK);
                ASSERT_EQ(r.resume(), S_OK);
                fSink->clear();
            },
            true, S_OK, rsRecording, {} },
        { "encoder library missing", [&](IVoiceRecorder&) { recordWav(); }, false, ZAVREC_E_LAME_LOAD,
            rsWavWritten, {} },
    };
    const fs::path wav = sineWav("tone.wav");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(*fRecorder);
        const fs::path lame = c.lameThere ? lameLibrary() : fDir / "libmissing.so";
        ASSERT_EQ(fRecorder->put_Lame(ComBstr(lame.string()).get()), S_OK);
        const fs::path mp3 = fDir / ("out" + std::to_string(n++) + ".mp3");
        EXPECT_EQ(call(&IVoiceRecorder::wav2mp3, wav, mp3), c.result);
        EXPECT_EQ(state(), c.after);
        EXPECT_EQ(fSink->states(), c.events);
        if (c.result == S_OK) {
            const auto probed = ffprobe(mp3);
            ASSERT_TRUE(probed);
            ASSERT_TRUE(probed->stream("audio")) << probed->errors;
            EXPECT_EQ(probed->stream("audio")->at("codec_name"), "mp3");
            // 32 kbit/s CBR carries no Info tag: the encoder's padding counts into the length.
            EXPECT_NEAR(number(probed->formatValue("duration")), 3.0, 0.15);
        } else {
            EXPECT_FALSE(fs::exists(mp3));
        }
        fRecorder->close();
        fSink->clear();
    }
}

namespace {

// A 4 s tone as another program writes WMA (ffmpeg), its packets turned to noise from `keep`
// bytes into the data on; without a length, its header's play and send durations are 0.
fs::path wmaTurningToNoise(const fs::path& dir, const std::string& name, std::size_t keep, bool withLength)
{
    const fs::path wav = dir / (name + ".wav");
    writePcmWav(wav, 22050, 1, sineSamples(440.0, 22050, 4.0));
    const fs::path wma = dir / name;
    const ProgramOutput made = runProgram(
        { "ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a", "wmav2", "-b:a", "32k", wma.string() });
    EXPECT_EQ(made.exitCode, 0) << made.err;
    Bytes bytes = readFileBytes(wma);
    const auto le64 = [&bytes](std::size_t at) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | bytes.at(at + static_cast<std::size_t>(i));
        return v;
    };
    // The data object follows the header; its packets follow its own 50 bytes.
    const std::size_t packets = static_cast<std::size_t>(le64(16)) + 50;
    std::uint32_t seed = 4711;
    for (std::size_t at = packets + keep; at < bytes.size(); ++at)
        bytes[at] = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    if (!withLength) {
        // The file properties object comes first in the header: play and send durations.
        const std::size_t properties = 30;
        for (std::size_t at = properties + 64; at < properties + 80; ++at)
            bytes[at] = 0;
    }
    writeFileBytes(wma, bytes);
    return wma;
}

} // namespace

// A WMA file of another writer whose packets turn to noise reads as a sound that ends where the
// noise starts (0.5 s of 4 s, or nothing at all when its header states no length): a conversion
// of it into WAV or MP3 fails and leaves no file, instead of answering success for a sound that
// lost most of itself.
TEST_F(RecorderConversionTest, AWmaWhosePacketsTurnToNoiseConvertsToNothing)
{
    struct Case {
        const char* name;
        std::size_t keep;
        bool withLength;
    };
    const Case cases[] = {
        { "noise after 3 KB", 3072, true },
        { "noise throughout, no length stated", 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path wma = wmaTurningToNoise(fDir, "noise.wma", c.keep, c.withLength);
        const fs::path wav = fDir / "noise.wav.out";
        const fs::path mp3 = fDir / "noise.mp3";
        EXPECT_NE(call(&IVoiceRecorder::wma2wav, wma, wav), S_OK);
        EXPECT_FALSE(fs::exists(wav));
        EXPECT_NE(call(&IVoiceRecorder::wma2mp3, wma, mp3), S_OK);
        EXPECT_FALSE(fs::exists(mp3));
    }
}

TEST_F(RecorderConversionTest, TagsRoundTripAndFollowTheWmaIntoItsMp3)
{
    const fs::path wma = makeWma("message.wma");
    const GUID skin { 0x0A1B2C3D, 0x1111, 0x2222, { 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA } };
    ASSERT_EQ(fRecorder->writeWmaTags(ComBstr(wma.string()).get(), ComBstr("Zoë Speaker").get(),
                  ComBstr("Weekly news").get(), ComBstr("Hello{2.5sec}world").get(), skin, 1),
        S_OK);

    ComBstr author, title, transcript;
    std::uint64_t duration = 0;
    GUID readSkin {};
    std::int32_t isPrivate = 0;
    ASSERT_EQ(fRecorder->readWmaTags(ComBstr(wma.string()).get(), author.out(), title.out(), transcript.out(),
                  &duration, &readSkin, &isPrivate),
        S_OK);
    EXPECT_EQ(author.toUtf8(), "Zoë Speaker");
    EXPECT_EQ(title.toUtf8(), "Weekly news");
    EXPECT_EQ(transcript.toUtf8(), "Hello{2.5sec}world");
    EXPECT_NEAR(duration / 1e7, 3.0, kWmaFrameSeconds);
    EXPECT_EQ(readSkin, skin);
    EXPECT_EQ(isPrivate, 1);

    const fs::path mp3 = fDir / "message.mp3";
    ASSERT_EQ(call(&IVoiceRecorder::wma2mp3, wma, mp3), S_OK);
    EXPECT_TRUE(fSink->events().empty()) << "wma2mp3 changes no state";

    ComBstr skinUrl;
    ASSERT_EQ(fRecorder->readMp3Tags(ComBstr(mp3.string()).get(), author.out(), title.out(), transcript.out(),
                  skinUrl.out(), &duration),
        S_OK);
    EXPECT_EQ(author.toUtf8(), "Zoë Speaker");
    EXPECT_EQ(title.toUtf8(), "Weekly news");
    EXPECT_EQ(transcript.toUtf8(), "Hello{2.5sec}world");
    EXPECT_NE(skinUrl.toUtf8().find("{0a1b2c3d-1111-2222-3344-5566778899aa}"), std::string::npos)
        << skinUrl.toUtf8();

    ASSERT_EQ(fRecorder->writeMp3Tags(ComBstr(mp3.string()).get(), ComBstr("Other Speaker").get(),
                  ComBstr("").get(), ComBstr("Bye").get(), nullptr),
        S_OK);
    ASSERT_EQ(fRecorder->readMp3Tags(ComBstr(mp3.string()).get(), author.out(), title.out(), transcript.out(),
                  skinUrl.out(), &duration),
        S_OK);
    EXPECT_EQ(author.toUtf8(), "Other Speaker");
    EXPECT_TRUE(title.empty());
    EXPECT_EQ(transcript.toUtf8(), "Bye");
    EXPECT_TRUE(skinUrl.empty());
    EXPECT_NEAR(duration / 1e7, 3.0, 0.15);
}

TEST_F(RecorderConversionTest, TagCallsOnFilesTheyCannotReadFailAndHandOutEmptyTexts)
{
    const fs::path missing = fDir / "missing.mp3";
    ComBstr author("stale"), title, transcript, skinUrl;
    std::uint64_t duration = 99;
    EXPECT_EQ(fRecorder->readMp3Tags(ComBstr(missing.string()).get(), author.out(), title.out(),
                  transcript.out(), skinUrl.out(), &duration),
        ZAVREC_E_MP3_TAGS_OPEN);
    EXPECT_TRUE(author.empty() && title.empty() && transcript.empty() && skinUrl.empty());
    EXPECT_EQ(duration, 0u);

    GUID skin { 1, 2, 3, { 4 } };
    std::int32_t isPrivate = 1;
    EXPECT_TRUE(FAILED(fRecorder->readWmaTags(ComBstr((fDir / "missing.wma").string()).get(), author.out(),
        title.out(), transcript.out(), &duration, &skin, &isPrivate)));
    EXPECT_TRUE(author.empty());
    EXPECT_EQ(skin, GUID {});
    EXPECT_EQ(isPrivate, 0);

    EXPECT_TRUE(FAILED(fRecorder->writeWmaTags(ComBstr((fDir / "missing.wma").string()).get(),
        ComBstr("a").get(), ComBstr("t").get(), nullptr, GUID {}, 0)));
    EXPECT_TRUE(FAILED(fRecorder->writeMp3Tags(
        ComBstr(missing.string()).get(), ComBstr("a").get(), nullptr, nullptr, nullptr)));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(RecorderConversionTest, WmaSplitMergeCopiesTheWholeFileOrReportsByItsResult)
{
    const fs::path wma = makeWma("source.wma");
    ASSERT_EQ(fRecorder->writeWmaTags(ComBstr(wma.string()).get(), ComBstr("Author").get(),
                  ComBstr("Copied title").get(), nullptr, GUID {}, 0),
        S_OK);
    // The recorder's segments belong to the player; the copy keeps the whole file.
    ASSERT_EQ(fRecorder->addSegment(5'000'000, 10'000'000), S_OK);

    const fs::path copy = fDir / "copy.wma";
    ASSERT_EQ(call(&IVoiceRecorder::wmaSplitMerge, wma, copy), S_OK);
    EXPECT_NEAR(probedSeconds(copy), probedSeconds(wma), 0.001);
    ComBstr author, title, transcript;
    std::uint64_t duration = 0;
    GUID skin {};
    std::int32_t isPrivate = 0;
    ASSERT_EQ(fRecorder->readWmaTags(ComBstr(copy.string()).get(), author.out(), title.out(),
                  transcript.out(), &duration, &skin, &isPrivate),
        S_OK);
    EXPECT_EQ(title.toUtf8(), "Copied title");

    EXPECT_EQ(call(&IVoiceRecorder::wmaSplitMerge, fDir / "missing.wma", fDir / "none.wma"), kFileNotFound);
    EXPECT_FALSE(fs::exists(fDir / "none.wma"));
    EXPECT_TRUE(fSink->events().empty());
}

// A packed DIB: header, no colour table, 24-bit rows padded to four bytes.
Bytes packedDib(std::int32_t width, std::int32_t height)
{
    Bytes dib;
    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    putU32(dib, 40);
    putU32(dib, static_cast<std::uint32_t>(width));
    putU32(dib, static_cast<std::uint32_t>(height));
    putU16(dib, 1); // planes
    putU16(dib, 24);
    putU32(dib, 0); // BI_RGB
    putU32(dib, stride * height);
    putU32(dib, 2835);
    putU32(dib, 2835);
    putU32(dib, 0);
    putU32(dib, 0);
    for (std::uint32_t i = 0; i < stride * static_cast<std::uint32_t>(height); ++i)
        dib.push_back(static_cast<std::uint8_t>(i * 7));
    return dib;
}

TEST_F(RecorderConversionTest, AnAviOfABitmapInMemoryAndAWavFile)
{
    const fs::path avi = fDir / "show.avi";
    const ComBstr target(avi.string());
    EXPECT_EQ(fRecorder->addAviImage(ComBstr((fDir / "a.bmp").string()).get(), 100), ZAVREC_E_AVI_STATE);
    EXPECT_EQ(fRecorder->closeAvi(), S_OK);

    ASSERT_EQ(fRecorder->createAvi(target.get(), 100), S_OK);
    EXPECT_EQ(fRecorder->createAvi(target.get(), 100), ZAVREC_E_AVI_STATE);
    // The block lives on the heap, above 4 GiB on 64-bit Linux: a handle cut to 32 bits would
    // point elsewhere.
    const Bytes picture = packedDib(16, 8);
    ASSERT_EQ(fRecorder->addAviBitmap(reinterpret_cast<std::uintptr_t>(picture.data()), 250), S_OK);
    ASSERT_EQ(fRecorder->addAviAudio(ComBstr(sineWav("voice.wav", 1.0).string()).get(), 0), S_OK);
    ASSERT_EQ(fRecorder->closeAvi(), S_OK);

    const auto probed = ffprobe(avi);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->formatValue("format_name"), "avi") << probed->errors;
    const auto* video = probed->stream("video");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->at("width"), "16");
    EXPECT_EQ(video->at("height"), "8");
    const auto* audio = probed->stream("audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->at("codec_name"), "pcm_s16le");
    EXPECT_EQ(audio->at("sample_rate"), "22050");
    EXPECT_TRUE(fSink->events().empty());
}

// After a WAV recording, as the main program converts its take: WMA and ADPCM, which need FFmpeg,
// do not start and say why with the component's own code (no event follows, the recorder stays
// where the recording left it, no file is left); MP3 needs only its encoder and ends idle.
TEST_F(RecorderConversionTest, WithoutFfmpegTheConversionsOfATakeEndVisibly)
{
    if (!runningWithoutFfmpeg())
        return;
    try {
        ff::loadAll();
        FAIL() << "FFmpeg was loaded: the test cannot take it away";
    } catch (const platform::wmf::WmfError& e) {
        ASSERT_EQ(e.kind(), platform::wmf::WmfError::Kind::LibraryMissing) << e.what();
    }

    struct Case {
        const char* name;
        HRESULT (IVoiceRecorder::*convert)(BSTR, BSTR);
        const char* target;
        HRESULT result;
    };
    const Case cases[] = {
        { "WAV to WMA", &IVoiceRecorder::wav2wma, "take.wma", ZAVREC_E_FFMPEG_LOAD },
        { "WAV to ADPCM", &IVoiceRecorder::convert2adpcm, "take-adpcm.wav", ZAVREC_E_FFMPEG_LOAD },
        { "WAV to MP3", &IVoiceRecorder::wav2mp3, "take.mp3", S_OK },
    };
    const fs::path wav = sineWav("tone.wav", 2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(recordWav());
        const fs::path target = fDir / c.target;
        const HRESULT hr
            = (fRecorder.get()->*c.convert)(ComBstr(wav.string()).get(), ComBstr(target.string()).get());
        EXPECT_EQ(hr, c.result);
        if (FAILED(hr)) {
            EXPECT_TRUE(fSink->events().empty()) << "a conversion that did not start raises no event";
            EXPECT_EQ(state(), rsWavWritten);
            EXPECT_FALSE(fs::exists(target));
            EXPECT_TRUE(platform::files::abandonedIn(fDir).empty());
        } else {
            EXPECT_EQ(fSink->states(), (std::vector<std::int64_t> { rsIdle }));
            EXPECT_EQ(state(), rsIdle);
            const Bytes mp3 = readFileBytes(target);
            ASSERT_GE(mp3.size(), 2u);
            EXPECT_TRUE(mp3[0] == 0xFF && (mp3[1] & 0xE0) == 0xE0) << "no MP3 frame at the start";
        }
        fRecorder->close();
        fSink->clear();
    }
}

} // namespace
