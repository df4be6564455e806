/*
 * Judges finished MP3 files from outside, with ffprobe for the stream's properties and ffmpeg for
 * its sound, so the encoder is not checked by its own code. decode() gives the mono samples from
 * which measureTone() works out length and pitch.
 */
#include "Mp3Probe.h"

#include "testing/ExternalProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace mp3_probe {

namespace {

// Runs a tool with its arguments (no shell) and answers its standard output; nullopt when it
// cannot run, fails or runs past the timeout.
std::optional<std::string> run(const std::vector<std::string>& args)
{
    auto result = testing_support::runProgram(args);
    if (result.exitCode != 0)
        return std::nullopt;
    // A member of a local is not moved by a plain return; the explicit move saves copying a whole
    // decoded file.
    return std::move(result.out);
}

} // namespace

// Reads key=value lines; a key that is not printed leaves its field as StreamInfo initialises it.
std::optional<StreamInfo> probe(const std::filesystem::path& file)
{
    const auto out = run({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
        "stream=sample_rate,channels,bit_rate:format=duration", "-of", "default=nw=1", file.string() });
    if (!out)
        return std::nullopt;
    StreamInfo info;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "sample_rate")
            info.sampleRate = std::atoi(value.c_str());
        else if (key == "channels")
            info.channels = std::atoi(value.c_str());
        else if (key == "bit_rate")
            info.bitRate = std::atoi(value.c_str());
        else if (key == "duration")
            info.duration = std::atof(value.c_str());
    }
    return info;
}

std::vector<std::int16_t> decode(const std::filesystem::path& file)
{
    // Failure gives an empty vector, which measureTone() answers with an untouched Tone.
    const auto out
        = run({ "ffmpeg", "-v", "error", "-nostdin", "-i", file.string(), "-ac", "1", "-f", "s16le", "-" });
    std::vector<std::int16_t> samples;
    if (out) {
        samples.resize(out->size() / 2);
        std::copy_n(out->data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    }
    return samples;
}

Tone measureTone(const std::vector<std::int16_t>& samples, int sampleRate)
{
    Tone tone;
    if (samples.empty() || sampleRate <= 0)
        return tone;
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    // The limit follows the loudest sample: a peak of 10000 counts everything above 1000 as tone.
    // In pure silence nothing exceeds 0.
    const int threshold = peak / 10;
    const auto loud = [threshold](std::int16_t s) { return std::abs(static_cast<int>(s)) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    if (first == samples.end())
        return tone;
    const auto begin = static_cast<std::size_t>(first - samples.begin());
    // Subtracts the quiet samples at the back, so end lies one past the last loud one.
    const auto end = samples.size() - static_cast<std::size_t>(last - samples.rbegin());
    tone.seconds = static_cast<double>(end - begin) / sampleRate;
    int crossings = 0;
    for (std::size_t i = begin + 1; i < end; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    // Each cycle changes sign twice: 880 crossings in one second make 440 Hz.
    tone.frequency = tone.seconds > 0 ? crossings / 2.0 / tone.seconds : 0.0;
    return tone;
}

} // namespace mp3_probe
