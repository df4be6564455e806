#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::wmf {

// What a Windows Media profile (.prx) says about its audio stream. Profiles are the UTF-16
// XML that Windows Media profile files hold: a <profile> with <streamconfig> elements, each
// with a <wmmediatype> whose <WAVEFORMATEX> gives the wave format.
struct WmProfile {
    std::string name;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint32_t bitrate = 0; // bits per second
    // "MixedClassMode" once the profile was adjusted for mixed speech and music; our encoder
    // has no such mode, so the value is only carried along.
    std::string musicSpeechClassMode;

    // The profile as the wmav2 encoder can take it: a bitrate below 24 kbit/s is raised to
    // 24 kbit/s, the rate capped at 48 kHz, the channels at 2.
    WmProfile encodable() const;

    static constexpr std::uint32_t kMinBitrate = 24000;
    static constexpr std::uint32_t kMaxSampleRate = 48000;
    static constexpr std::uint16_t kMaxChannels = 2;
};

// Parses profile text (UTF-16 with or without a byte-order mark, or UTF-8) and returns the
// first audio stream. Throws WmfError(BadProfile) when the text is not such a profile.
WmProfile parseProfile(const void* data, std::size_t size);

// Reads and parses a profile file. Throws WmfError: CannotOpen when the file cannot be
// opened, CannotRead when it cannot be read completely, BadProfile as parseProfile.
WmProfile loadProfile(const std::filesystem::path& file);

} // namespace platform::wmf
