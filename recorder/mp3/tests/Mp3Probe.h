#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What FFmpeg's own tools make of an encoded file, so the tests judge our MP3s by an independent
// reader. Every tool runs under `timeout`, so a hung tool fails the test in seconds.
namespace mp3_probe {

// One MPEG-2 layer III frame at 22050 Hz, in seconds.
constexpr double kFrame = 576.0 / 22050.0;

struct StreamInfo {
    int sampleRate = 0;
    int channels = 0;
    int bitRate = 0;
    double duration = 0.0; // seconds, as ffprobe reports it
};

std::optional<StreamInfo> probe(const std::filesystem::path& file);
// The first audio stream decoded to mono 16-bit samples at its own rate.
std::vector<std::int16_t> decode(const std::filesystem::path& file);

struct Tone {
    double seconds = 0.0; // from the first to the last sample above a tenth of the peak
    double frequency = 0.0; // from the zero crossings in between
};
Tone measureTone(const std::vector<std::int16_t>& samples, int sampleRate);

} // namespace mp3_probe
