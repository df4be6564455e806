#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/RiffBuilder.h"

namespace testing_support {

// WAV files damaged in the ways RIFF readers get wrong, with the one answer every WAV reader of
// the system gives: refused as malformed, or read with exactly `dataBytes` bytes of audio.
// All hold 16-bit mono PCM at 8000 Hz; the audio, where there is any, is sineSamples(440, 8000,
// 0.01) (160 bytes).
struct MalformedWavCase {
    std::string name;
    Bytes file;
    bool accepted;
    std::uint64_t dataBytes; // when accepted
};

inline std::vector<MalformedWavCase> malformedWavCases()
{
    const Bytes fmt = pcmFormat(1, 8000, 16);
    const Bytes audio = pcmBytes(sineSamples(440, 8000, 0.01));
    const auto sizeAt = [](Bytes bytes, std::size_t at, std::uint32_t size) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        return bytes;
    };
    const Bytes canonical = RiffBuilder().chunk("fmt ", fmt).chunk("data", audio).bytes(); // data at 36
    Bytes cutByOne = canonical;
    cutByOne.pop_back();
    // "JUNK" whose size would wrap a 32-bit offset round to the start of the file.
    Bytes wrapping = RiffBuilder().chunk("JUNK", Bytes(8)).chunk("fmt ", fmt).chunk("data", audio).bytes();
    wrapping = sizeAt(wrapping, 16, 0xFFFFFFF8u);
    return {
        { "odd chunk with its pad byte",
            RiffBuilder().chunk("JUNK", Bytes(3, 0xEE)).chunk("fmt ", fmt).chunk("data", audio).bytes(), true,
            160 },
        { "data size past the end", sizeAt(canonical, 40, 0x7FFFFFF0u), true, 160 },
        { "data cut inside a sample", cutByOne, true, 158 },
        { "wrapping size", wrapping, false, 0 },
        { "zero-length fmt", RiffBuilder().chunk("fmt ", {}).chunk("data", audio).bytes(), false, 0 },
        { "fmt without the bits per sample",
            RiffBuilder().chunk("fmt ", Bytes(fmt.begin(), fmt.begin() + 14)).chunk("data", audio).bytes(),
            false, 0 },
        { "fmt size past the end", sizeAt(canonical, 16, 0x7FFFFFFFu), false, 0 },
        { "nested LIST before fmt",
            RiffBuilder()
                .list(RiffBuilder("misc")
                          .list(RiffBuilder("deep").chunk("note", { 'x' }))
                          .chunk("more", { 'y', 0 }))
                .chunk("fmt ", fmt)
                .chunk("data", audio)
                .bytes(),
            true, 160 },
        { "fmt only inside a LIST",
            RiffBuilder().list(RiffBuilder("INFO").chunk("fmt ", fmt)).chunk("data", audio).bytes(), false,
            0 },
        { "no data chunk", RiffBuilder().chunk("fmt ", fmt).bytes(), false, 0 },
        { "another RIFF form", RiffBuilder("AVI ").chunk("fmt ", fmt).chunk("data", audio).bytes(), false,
            0 },
    };
}

} // namespace testing_support
