/*
 * Synthesizes a voice-like sound and writes it behind a WAV header. The length fixes the number of
 * frames up front, so the header goes out first with its final sizes. Samples then gather in a
 * one-second buffer, written whenever it is full.
 */
#include "SpeechLikeWav.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace bench {

void writeSpeechLikeWav(double seconds, const std::filesystem::path& file)
{
    const std::uint32_t rate = 22050;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(frames * 2);
    out.write("RIFF", 4);
    // Besides the samples, 36 bytes follow this field: 4 for WAVE, 24 for the format chunk, 8 for
    // the data chunk's header.
    u32(bytes + 36);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);

    std::vector<std::int16_t> pcm;
    pcm.reserve(rate);
    auto flush = [&] {
        out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
        pcm.clear();
    };
    double phase = 0;
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double syllable = std::fmod(t, 0.25) / 0.25;
        const bool pause = std::fmod(t, 3.0) > 2.6;
        const double envelope = pause ? 0.0 : std::sin(std::numbers::pi * syllable);
        const double pitch = 110.0 + 40.0 * std::sin(2 * std::numbers::pi * 0.7 * t);
        // Summing the phase keeps the wave unbroken while the pitch glides between 70 and 150 Hz.
        phase += 2 * std::numbers::pi * pitch / rate;
        double v = 0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin(h * phase) / h;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 16) / 65536.0 - 0.5) * 0.05;
        // The twelve harmonics sum to less than 3.11, so a sample stays below 19,000 and fits 16
        // bits.
        pcm.push_back(static_cast<std::int16_t>(6000.0 * (envelope * v + hiss)));
        if (pcm.size() == rate)
            flush();
    }
    flush();
    // The stream keeps its error state, so this one test also catches a failed open or earlier
    // write.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace bench
