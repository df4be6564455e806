#pragma once

#include "platform/vfw/AviFile.h"
#include "platform/vfw/BitmapInfoHeader.h"
#include "platform/vfw/WaveFormatEx.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace platform::vfw {
class DibView;
}

namespace zavrec {

// One AVI video being made of still pictures and the audio of recordings. Pictures are stored
// uncompressed; a picture shown for several frame lengths is written once and followed by empty
// frames, which players show as a repeat of it. Results are HRESULT values (the AVIERR codes of
// platform/vfw/AviErr.h); no exception leaves a method.
//
// Bitmap handles: a bitmap is handed over as a pointer-sized handle to a device-independent
// bitmap block in memory: a 40-byte BITMAPINFOHEADER, its colour table (biClrUsed entries of
// four bytes; for 8 bits a pixel or fewer, biClrUsed 0 means the full table of 2^biBitCount),
// then the rows, each padded to four bytes; uncompressed (BI_RGB) at 1, 4, 8, 16, 24 or 32 bits
// a pixel. The block must stay readable, as long as its header says, for the length of the call.
//
// The file is written under a temporary name beside the target and takes the target's name only
// when close() finishes it; an AVI that failed on the way is dropped at close and the target is
// left as it was.
class KAviWriter {
public:
    explicit KAviWriter(
        std::int32_t frameLength, std::uint64_t maxFileSize = platform::vfw::kAvi10MaxFileSize);
    ~KAviWriter();
    KAviWriter(const KAviWriter&) = delete;
    KAviWriter& operator=(const KAviWriter&) = delete;

    // Opens the AVI. AVIERR_BADPARAM for a frame length below 1 ms, AVIERR_FILEOPEN when the
    // target cannot be written; the writer then stays without an open AVI.
    std::int32_t open(const std::filesystem::path& target);

    // Adds the picture for `duration` ms: duration / frame length frames, at least one.
    std::int32_t addBitmap(std::uintptr_t bitmap, std::int32_t duration);
    // The same with a picture read from a BMP file; AVIERR_BADPARAM when it is not one we read.
    std::int32_t addImage(const std::filesystem::path& bmpFile, std::int32_t duration);
    // Adds the samples of a WAV file after the audio written so far; when startPos (ms from the
    // start of the video) lies beyond that, silence fills the gap first.
    std::int32_t addAudio(const std::filesystem::path& wavFile, std::int32_t startPos);
    // Finishes the file: AVI_OK, AVIERR_ERROR when a failure earlier had already spoilt the AVI
    // (the unfinished file is removed), or the write error that kept it from being finished.
    // Without an open AVI: AVI_OK.
    std::int32_t close();

    bool hasOpenAvi() const { return fAvi != nullptr; }
    bool errorFlag() const;
    std::int64_t framesWritten() const;
    std::int64_t samplesWritten() const;

private:
    struct OpenAvi;

    std::int32_t addFrame(const platform::vfw::DibView& picture, std::int32_t duration);
    std::int32_t writeFrames(const platform::vfw::DibView& picture, std::int64_t count);
    std::int32_t addAudioFile(const std::filesystem::path& wavFile, std::int32_t startPos);
    std::int32_t fail(std::int32_t result);

    std::int32_t fFrameLength;
    std::uint64_t fMaxFileSize;
    std::unique_ptr<OpenAvi> fAvi;
};

} // namespace zavrec
