#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <sys/types.h>

#include "platform/media/MediaResult.h"

namespace zavrec {

// One WAV file as the recorder writes it: "RIFF", "WAVE", an empty 802-byte "bext" chunk,
// "fmt " with the connection's format block, then "data". Keeps the audio's extent across
// closing, so a reopened file continues after its audio.
//
// The file is readable as it grows, so that a take whose program is killed (or whose machine
// loses power) keeps what was said: every write of audio is followed by the RIFF and data sizes
// that describe the audio up to its current end, the RIFF chunk ending with it. After a rewind
// the old audio past the new end lies outside the RIFF chunk until complete() turns it into a
// "JUNK" chunk. A pause or a stop completes the file as before.
//
// A WAV file ends at 4 GiB: its RIFF size counts the bytes after its first eight in 32 bits.
// Audio that would take the file past its largest size is refused whole (kResultFileTooLarge), so
// the file keeps every byte written before, each in its place.
class WavDataFile {
public:
    static constexpr std::uint32_t kBextSize = 802;
    // Bytes before the format block, and after it up to the first sample.
    static constexpr std::int64_t kHeaderBeforeFormat = 12 + 8 + kBextSize + 8;
    static constexpr std::int64_t kHeaderAfterFormat = 8;
    // The largest WAV file: a RIFF size of 0xFFFFFFFF and the eight bytes it does not count.
    static constexpr std::int64_t kLargestFile = 0xFFFFFFFFLL + 8;

    // largestFile: the size the file never grows past; smaller than kLargestFile only in tests,
    // which so meet the limit without writing gibibytes.
    explicit WavDataFile(std::int64_t largestFile = kLargestFile);
    ~WavDataFile();
    WavDataFile(const WavDataFile&) = delete;
    WavDataFile& operator=(const WavDataFile&) = delete;

    // Opens for reading and writing: an existing file as it is, or a new (emptied) one. Never
    // through a link and never waiting (a pipe under the name holds nobody up); once opened, the
    // file is opened again only while the name still denotes that very file: a file another
    // program put under the name meanwhile (an older copy a sync tool puts back, a pipe) is never
    // written into (ERROR_FILE_INVALID). A file the program that runs the take made under the name
    // and handed over (platform/files/HandedFiles.h) is that file, opened through the open file
    // the program holds, never by the name.
    media::HRESULT open(const std::filesystem::path& path, bool existing);
    bool isOpen() const { return fFile >= 0; }
    // The open file (-1 when closed), for reading what it holds.
    int fd() const { return fFile; }
    // Closes without touching the header.
    void close();

    // Writes the header from the start of the file; the audio starts empty.
    media::HRESULT writeHeader(std::span<const std::uint8_t> formatBlock);
    // Continues a file whose data chunk is already there, after its audio.
    void continueAfter(std::int64_t dataChunkPosition, std::uint32_t dataSize);
    // Appends audio to the data chunk and brings the sizes on disk up to its new end. On a
    // failure nothing of these bytes stays in the file beyond the audio written before, so the
    // file can still be completed. Bytes beyond room() are refused whole: kResultFileTooLarge.
    media::HRESULT writeAudio(std::span<const std::uint8_t> bytes);
    // How many bytes of audio the file still takes before it reaches its largest size.
    std::uint32_t room() const;
    // The audio ends at bytePosition from now on, and the sizes on disk say so; what followed
    // it, up to the most the file ever held, is overwritten with zeros.
    media::HRESULT rewindTo(std::uint32_t bytePosition);
    // Fills in the RIFF and data sizes; old audio left behind by a rewind becomes a "JUNK"
    // chunk when there is room for its header.
    media::HRESULT complete();

    std::int64_t dataChunkPosition() const { return fDataChunkPosition; }
    std::uint32_t writtenSize() const { return fWrittenSize; }
    std::uint32_t highWaterSize() const { return fHighWaterSize; }
    // True once the file has a data chunk of ours (a header was written or a file continued):
    // from then on the file is reopened as it is, never emptied.
    bool hasHeader() const { return fHasHeader; }

private:
    media::HRESULT writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes);
    // The interim sizes: the RIFF chunk ends with audioBytes of audio, which the data chunk holds.
    media::HRESULT writeCurrentSizes(std::uint32_t audioBytes);
    media::HRESULT writeU32At(std::int64_t offset, std::uint32_t value);
    std::int64_t audioStart() const { return fDataChunkPosition + 8; }

    std::int64_t fLargestFile;
    int fFile = -1;
    // The file opened first under fPath: its device and inode (0 before).
    std::filesystem::path fPath;
    dev_t fDevice = 0;
    ino_t fInode = 0;
    std::int64_t fDataChunkPosition = 0;
    std::uint32_t fWrittenSize = 0;
    std::uint32_t fHighWaterSize = 0;
    bool fHasHeader = false;
};

} // namespace zavrec
