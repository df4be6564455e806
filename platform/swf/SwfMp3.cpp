/*
 * Takes the sound frames out of an MP3 file and maps sample rates to the movie's codes. fromFile
 * skips leading tags and junk, then walks from frame to frame by the length parseHeader computes,
 * copying frames as long as they match the first in rate and channels. rateCode and soundData then
 * supply what a sound tag needs from the result.
 */
#include "platform/swf/SwfMp3.h"

#include <algorithm>
#include <cstring>

namespace platform::swf {

std::optional<std::uint8_t> swfRateCode(int sampleRate)
{
    switch (sampleRate) {
    // Half of 11025 is 5512.5, so both roundings are accepted.
    case 5512:
    case 5513:
        return 0;
    case 11025:
        return 1;
    case 22050:
        return 2;
    case 44100:
        return 3;
    default:
        return std::nullopt;
    }
}

int swfRate(std::uint8_t code)
{
    static constexpr int kRates[] = { 5512, 11025, 22050, 44100 };
    // The mask keeps the index inside the table for larger values.
    return kRates[code & 3];
}

std::optional<std::uint8_t> SwfMp3::rateCode() const
{
    if (sampleRate == 5512)
        return std::nullopt; // MP3 has no such rate
    return swfRateCode(sampleRate);
}

std::vector<std::uint8_t> SwfMp3::soundData() const
{
    // The two extra bytes in front start as zero and stay so: they are the seek samples.
    std::vector<std::uint8_t> out(frames.size() + 2);
    std::copy(frames.begin(), frames.end(), out.begin() + 2);
    return out;
}

std::optional<SwfMp3::FrameHeader> SwfMp3::parseHeader(std::span<const std::uint8_t> at)
{
    // A frame starts with eleven set bits: the whole first byte and the top three of the second.
    if (at.size() < 4 || at[0] != 0xFF || (at[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (at[1] >> 3) & 3; // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (at[1] >> 1) & 3; // 1: layer III
    const int bitrateIndex = at[2] >> 4;
    const int rateIndex = (at[2] >> 2) & 3;
    // Refuses the reserved version and rate, other layers, the invalid bitrate index 15, and index
    // 0, which states no bitrate to compute a length from.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static constexpr int kBitratesV1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static constexpr int kBitratesV2[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    static constexpr int kRatesV1[] = { 44100, 48000, 32000 };
    FrameHeader h;
    h.mpeg1 = version == 3;
    // MPEG 2 halves the MPEG 1 rates and MPEG 2.5 quarters them: 44100, 22050, 11025.
    h.sampleRate = kRatesV1[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
    const int bitrate = (h.mpeg1 ? kBitratesV1 : kBitratesV2)[bitrateIndex] * 1000;
    const int padding = (at[2] >> 1) & 1;
    h.samples = h.mpeg1 ? 1152 : 576;
    // The division rounds down: 128 kbit/s at 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or
    // 418 with padding.
    h.length = static_cast<std::size_t>((h.mpeg1 ? 144 : 72) * bitrate / h.sampleRate + padding);
    h.channels = (at[3] >> 6) == 3 ? 1 : 2;
    return h;
}

std::optional<SwfMp3> SwfMp3::fromFile(std::span<const std::uint8_t> file)
{
    std::size_t pos = 0;
    // ID3v2 tags (there may be more than one) before the first frame.
    while (file.size() - pos >= 10 && std::memcmp(file.data() + pos, "ID3", 3) == 0) {
        const auto* s = file.data() + pos + 6;
        // The size has seven bits to a byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257. It leaves out the
        // ten-byte header and the footer, which are added below.
        const std::size_t size
            = (s[0] & 0x7F) << 21 | (s[1] & 0x7F) << 14 | (s[2] & 0x7F) << 7 | (s[3] & 0x7F);
        const std::size_t footer = (file[pos + 5] & 0x10) ? 10 : 0;
        if (size + 10 + footer > file.size() - pos)
            return std::nullopt;
        pos += size + 10 + footer;
    }
    // The first frame may be preceded by junk; look for it within a small window.
    const std::size_t searchEnd = std::min(file.size(), pos + 4096);
    while (pos + 4 <= searchEnd && !parseHeader(file.subspan(pos)))
        ++pos;

    SwfMp3 mp3;
    bool first = true;
    while (pos + 4 <= file.size()) {
        const auto h = parseHeader(file.subspan(pos));
        // Trailing tags and a cut last frame end the walk here; what was gathered before is kept.
        if (!h || h->length > file.size() - pos)
            break;
        if (first) {
            mp3.sampleRate = h->sampleRate;
            mp3.channels = h->channels;
            // The encoder's Xing/Info (or VBRI) frame holds no sound: leave it out.
            const auto frame = file.subspan(pos, h->length);
            // The Xing or Info mark follows the four header bytes and the side information, whose
            // size depends on version and channels: for MPEG 1 stereo it lies at byte 36.
            const std::size_t sideInfo
                = h->mpeg1 ? (h->channels == 1 ? 17 : 32) : (h->channels == 1 ? 9 : 17);
            const bool info = (frame.size() >= 4 + sideInfo + 4
                                  && (std::memcmp(frame.data() + 4 + sideInfo, "Xing", 4) == 0
                                      || std::memcmp(frame.data() + 4 + sideInfo, "Info", 4) == 0))
                || (frame.size() >= 40 && std::memcmp(frame.data() + 36, "VBRI", 4) == 0);
            first = false;
            if (info) {
                // Its samples are not counted, but its rate and channels remain the measure for
                // later frames.
                pos += h->length;
                continue;
            }
        } else if (h->sampleRate != mp3.sampleRate || h->channels != mp3.channels) {
            break;
        }
        mp3.frames.insert(mp3.frames.end(), file.begin() + static_cast<std::ptrdiff_t>(pos),
            file.begin() + static_cast<std::ptrdiff_t>(pos + h->length));
        mp3.samplesPerChannel += static_cast<std::uint32_t>(h->samples);
        pos += h->length;
    }
    // Also reached when the file holds nothing but an info frame.
    if (mp3.frames.empty())
        return std::nullopt;
    return mp3;
}

} // namespace platform::swf
