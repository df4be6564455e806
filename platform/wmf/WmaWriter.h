#pragma once

#include "platform/wmf/PcmFormat.h"
#include "platform/wmf/WmProfile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform::wmf {

// Encodes 16-bit PCM into a WMA file (ASF container, wmav2) with the settings of a profile,
// made encodable (WmProfile::encodable). The input may have any rate and 1 or 2 channels; it
// is resampled to the profile's format.
//
// The wmav2 decoder drops the first frame the encoder wrote, so the writer puts one frame of
// silence before the sound and records that lead-in and the sound's exact length in two
// attributes of the file; PcmReader uses them to give back exactly the samples written.
// Tags are written by TagLib into the finished file; only a title given at the start goes into
// the header here (a recovered take's, which no tag editor touches before it is in place).
//
// Every call throws WmfError on failure; the file is then incomplete. A conversion's caller
// removes it; a recording's keeps what wholeBytes() says was written whole.
class WmaWriter {
public:
    // When the file's bytes reach the disk.
    enum class Flushing {
        // As FFmpeg's buffers fill: conversions, whose source stays where it is.
        AtEnd,
        // The header and every packet as soon as it is complete: a recording, which a kill or a
        // power loss may cut at any moment. Such a file decodes up to its last packet on disk
        // although its header never got its sizes (PcmReader reads it as unfinished).
        EachPacket,
    };

    WmaWriter(const std::filesystem::path& file, const WmProfile& profile, PcmFormat input,
        Flushing flushing = Flushing::AtEnd, const std::string& title = {});
    WmaWriter(const WmaWriter&) = delete;
    WmaWriter& operator=(const WmaWriter&) = delete;
    ~WmaWriter();

    // The format the encoder works in: the profile's, made encodable.
    PcmFormat encodedFormat() const;
    // Samples per channel in one encoder frame (1024 at 22050 Hz, 2048 at 44100 Hz).
    int frameSize() const;

    // Appends interleaved samples in the input format.
    void write(const std::int16_t* samples, std::size_t frames);
    // Encodes what is left, completes the file and closes it. Nothing may be written after.
    void finish();

    // Samples per channel of the sound written so far, in the encoded format (without the lead-in).
    std::int64_t length() const;
    // With Flushing::EachPacket: how many bytes at the start of the file hold the header and
    // whole packets, all handed to the file; a write that failed after them may have left part
    // of a packet behind. 0 with Flushing::AtEnd.
    std::int64_t wholeBytes() const;

    // Attribute names under which the lead-in and the length (samples per channel) are stored.
    static constexpr const char* kLeadInAttribute = "Tellora/LeadInSamples";
    static constexpr const char* kLengthAttribute = "Tellora/LengthSamples";

private:
    struct State;
    std::unique_ptr<State> fState;
};

} // namespace platform::wmf
