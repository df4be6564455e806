#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/riff/RiffChunkWalker.h"
#include "zavrec/ZavRecErrors.h"

namespace zavrec {

// Results of KWavFileReader::open besides S_OK (0) and the system's own errors (0x8007xxxx).
inline constexpr ResultCode WAV_E_NOT_RIFF_WAVE = static_cast<ResultCode>(0x80040200u);
inline constexpr ResultCode WAV_E_NOT_PCM = static_cast<ResultCode>(0x80040201u);
inline constexpr ResultCode WAV_E_SAMPLE_SIZE = static_cast<ResultCode>(0x8004022Bu);
// A chunk is missing or runs past the end of the file.
inline constexpr ResultCode WAV_E_CHUNK_NOT_FOUND = static_cast<ResultCode>(0x8004022Fu);
// The file holds no RIFF header at all (empty or shorter than 12 bytes).
inline constexpr ResultCode WAV_E_NO_HEADER = static_cast<ResultCode>(0x80070103u);
// open() was given no path.
inline constexpr ResultCode WAV_E_NO_PATH = static_cast<ResultCode>(0x8007007Bu);
// Reading the samples failed (an I/O error, not the end of the data).
inline constexpr ResultCode WAV_E_READ_FAULT = static_cast<ResultCode>(0x8007001Eu);

// A small reader of PCM WAV files: finds the format and the data through platform/riff/WavChunks
// (skipping bext, JUNK, LIST and anything else it does not need) and hands out the samples. It
// never reads past the end of the file, whatever the chunk sizes claim.
class KWavFileReader {
public:
    struct PcmFormat {
        std::uint16_t formatTag = 0;
        std::uint16_t channels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t byteRate = 0;
        std::uint16_t blockAlign = 0;
        std::uint16_t bitsPerSample = 0;
    };

    KWavFileReader() = default;
    ~KWavFileReader();
    KWavFileReader(const KWavFileReader&) = delete;
    KWavFileReader& operator=(const KWavFileReader&) = delete;

    // S_OK when the file is open on its data; a failure code otherwise (and nothing stays open):
    // the system's code (platform::com::resultFromErrno) for a file that cannot be read.
    // With a file already open: S_OK and nothing else.
    ResultCode open(const std::filesystem::path& path);
    // Reads up to maxSamples samples (bitsPerSample / 8 bytes each, channels interleaved) into
    // buffer: the number read, 0 at the end of the data, -1 when reading fails.
    std::int64_t readSamples(void* buffer, std::int64_t maxSamples);
    void close();

    bool isOpen() const { return fFile.isOpen(); }
    const PcmFormat& format() const { return fFormat; }
    std::uint32_t formatChunkSize() const { return fFormatChunkSize; }
    // The offset of the "data" chunk's header, the data size it declares and the bytes not yet
    // read (never more than the file holds).
    std::int64_t dataChunkPosition() const { return fDataChunkPosition; }
    std::int64_t dataSize() const { return fDataSize; }
    std::int64_t remainingBytes() const { return fRemaining; }

private:
    ResultCode parse();

    platform::riff::FileSource fFile;
    std::uint32_t fFormatChunkSize = 0;
    PcmFormat fFormat;
    std::int64_t fDataChunkPosition = 0;
    std::int64_t fDataSize = 0;
    std::int64_t fRemaining = 0;
    std::int64_t fReadPosition = 0;
};

} // namespace zavrec
