// Pushes ten minutes of generated speech-like PCM through the recorder's capture filters as
// fast as the graph takes it (no clock), with denoise and automatic gain on, and prints the
// speed against real time and the peak memory:
//
//   bench_record [seconds]        default 600
//
// The level meter, the automatic gain and the WAV writer do not share a format (the automatic
// gain takes 44100 Hz only, the writer 16000 or 22050 Hz mono), so the two chains the recorder
// builds are measured one after the other:
//   WAV mode:  level meter -> WAV writer (its own preprocessor)      22050 Hz mono, to a file
//   WMA mode:  level meter -> automatic gain -> sink                 44100 Hz mono
// Target: at least 300 x real time each, and a peak memory that does not grow with the length
// (the memory is printed after the first tenth of the audio and at the end).
//
// The writers alone, in the 20 ms buffers a capture device hands over, show what keeping a take
// readable as it grows costs (informative, no target):
//   WAV file:  WAV writer without preprocessing (its sizes brought up to date at every buffer)
//   WMA file:  ASF writer, voice profile (every packet flushed to the file)

#include "bench/BenchMeasures.h"
#include <sys/resource.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "filters/CWavWriter.h"
#include "filters/KVolumeMetter.h"
#include "filters/OzAutoGainFilter.h"
#include "platform/media/BaseRenderer.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/ffmpeg/AsfWriterFilter.h"
#include "platform/media/testing/PushSource.h"

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::since;

// Stands in for the ASF writer: takes every sample and keeps nothing.
class DiscardingSink : public media::BaseRenderer {
protected:
    media::HRESULT checkMediaType(const media::MediaType& type) override
    {
        return type.isPcm() ? media::S_OK : media::S_FALSE;
    }
    media::HRESULT doRenderSample(const media::SamplePtr&) override { return media::S_OK; }
    bool followsClock() const override { return false; }
};

class Levels : public zavrec::IVolumeEvent {
public:
    media::HRESULT onVolumeChanged(double) override
    {
        ++count;
        return media::S_OK;
    }
    std::size_t count = 0;
};

// Speech-like audio: a voiced buzz whose pitch glides, shaped into syllables of about 200 ms
// with pauses between words, over a little room noise.
class SpeechGenerator {
public:
    explicit SpeechGenerator(std::uint32_t rate)
        : fRate(rate)
    {
    }

    void fill(std::vector<std::int16_t>& out)
    {
        for (auto& s : out) {
            const double t = static_cast<double>(fN++) / fRate;
            const double pitch = 120.0 + 30.0 * std::sin(2 * std::numbers::pi * 0.7 * t);
            fPhase += 2 * std::numbers::pi * pitch / fRate;
            double voice = 0;
            for (int h = 1; h <= 8; ++h)
                voice += std::sin(h * fPhase) / h;
            const double syllable = std::max(0.0, std::sin(2 * std::numbers::pi * 2.5 * t));
            const double word = std::fmod(t, 2.0) < 1.6 ? 1.0 : 0.0;
            fSeed = fSeed * 1664525u + 1013904223u;
            const double noise = (static_cast<double>(fSeed >> 16) / 32768.0 - 1.0) * 200.0;
            s = static_cast<std::int16_t>(
                std::clamp(4000.0 * voice * syllable * word + noise, -32768.0, 32767.0));
        }
    }

private:
    std::uint32_t fRate;
    std::uint64_t fN = 0;
    double fPhase = 0;
    std::uint32_t fSeed = 12345;
};

bool check(media::HRESULT hr, const char* what)
{
    if (media::failed(hr))
        std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
    return media::succeeded(hr);
}

// Builds push -> chain in a graph without a clock, pushes `seconds` of speech in buffers of
// 1/buffersPerSecond s (100 ms unless told) and returns the speed against real time (0 on failure).
double runChain(const char* name, std::uint32_t rate,
    const std::vector<std::shared_ptr<media::BaseFilter>>& chain, double seconds,
    std::size_t buffersPerSecond = 10)
{
    media::FilterGraph graph;
    graph.setClock(nullptr);
    const media::MediaType type = media::MediaType::pcm(rate, 1, 16);
    auto source = std::make_shared<media_testing::PushSource>(type);
    if (!check(graph.addFilter(source, "Source"), "addFilter"))
        return 0;
    std::vector<media::BaseFilter*> wired { source.get() };
    for (const auto& f : chain) {
        if (!check(graph.addFilter(f, ""), "addFilter"))
            return 0;
        wired.push_back(f.get());
    }
    if (!check(graph.connectChain(wired), "connect") || !check(graph.run(), "run"))
        return 0;

    // Ten seconds of speech made up front and sent round and round, so the measurement is of
    // the filters, not of the generator, and the input takes no more memory for a longer run.
    SpeechGenerator speech(rate);
    std::vector<std::int16_t> clip(static_cast<std::size_t>(rate) * 10);
    speech.fill(clip);
    const std::size_t perBuffer = rate / buffersPerSecond;
    const auto buffers = static_cast<std::size_t>(seconds * static_cast<double>(buffersPerSecond));
    const auto started = Clock::now();
    media::REFERENCE_TIME time = 0;
    for (std::size_t i = 0; i < buffers; ++i) {
        const std::int16_t* samples = clip.data() + (i % (10 * buffersPerSecond)) * perBuffer;
        const media::REFERENCE_TIME next
            = time + 10'000'000 / static_cast<media::REFERENCE_TIME>(buffersPerSecond);
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(samples), perBuffer * 2);
        if (!check(source->push(bytes, time, next), "push"))
            return 0;
        time = next;
        if (i + 1 == buffers / 10)
            std::printf(
                "  %-9s peak memory after %4.0f s of audio: %ld KiB\n", name, seconds / 10, peakKiB());
    }
    source->pushEndOfStream();
    graph.stop();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("  %-9s peak memory after %4.0f s of audio: %ld KiB\n", name, seconds, peakKiB());
    return seconds / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_record [seconds]\n");
        return 2;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("bench_record-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    Levels wavLevels;
    auto wavMeter = std::make_shared<zavrec::KVolumeMetter>();
    wavMeter->setVolumeEvent(&wavLevels);
    auto writer = std::make_shared<zavrec::CWavWriter>();
    writer->SetFileName((dir / "message.wav").u16string(), nullptr);
    writer->setAppend(0);
    writer->setPreprocessorOptions(true, true, 20000);
    writer->setVolumeMetter(wavMeter.get());
    const double wavSpeed = runChain("WAV mode", 22050, { wavMeter, writer }, seconds);
    const auto fileSize = std::filesystem::file_size(dir / "message.wav");
    writer.reset();

    Levels wmaLevels;
    auto wmaMeter = std::make_shared<zavrec::KVolumeMetter>();
    wmaMeter->setVolumeEvent(&wmaLevels);
    auto autoGain = std::make_shared<zavrec::OzAutoGainFilter>();
    autoGain->setOptions(true, true, 20000);
    const double wmaSpeed
        = runChain("WMA mode", 44100, { wmaMeter, autoGain, std::make_shared<DiscardingSink>() }, seconds);

    auto plainWriter = std::make_shared<zavrec::CWavWriter>();
    plainWriter->SetFileName((dir / "plain.wav").u16string(), nullptr);
    plainWriter->setAppend(0);
    const double wavFileSpeed = runChain("WAV file", 22050, { plainWriter }, seconds, 50);
    plainWriter.reset();

    auto asfWriter = std::make_shared<media::AsfWriterFilter>();
    asfWriter->configureFilterUsingProfile({ "voice", 22050, 1, 32000, "" });
    asfWriter->setFileName(dir / "message.wma");
    const double wmaFileSpeed = runChain("WMA file", 22050, { asfWriter }, seconds, 50);
    asfWriter.reset();

    std::filesystem::remove_all(dir);
    std::printf("WAV file (22050 Hz, 20 ms buffers: WAV writer, sizes kept current): %.0f x real time\n",
        wavFileSpeed);
    std::printf("WMA file (22050 Hz, 20 ms buffers: ASF writer, every packet flushed): %.0f x real time\n",
        wmaFileSpeed);
    std::printf("WAV mode (22050 Hz: level meter -> WAV writer, denoise + AGC): %.0f x real time, %ju bytes "
                "written\n",
        wavSpeed, static_cast<std::uintmax_t>(fileSize));
    std::printf(
        "WMA mode (44100 Hz: level meter -> automatic gain, denoise + AGC): %.0f x real time\n", wmaSpeed);
    std::printf(
        "target: 300 x real time each -> %s\n", wavSpeed >= 300 && wmaSpeed >= 300 ? "met" : "NOT met");
    return wavSpeed > 0 && wmaSpeed > 0 ? 0 : 1;
}
