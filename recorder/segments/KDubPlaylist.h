#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zavrec {

// Files to be decoded one after the other as one stream, each followed by a pause of
// silence. The WMA reader asks it for the next file when the current one has ended and takes
// the pause from it in portions.
//
// The pause is counted at the format the reader hands out (its rate and channel count), so
// 500 ms are half a second whatever the files' rate.
class KDubPlaylist {
public:
    void add(std::filesystem::path file, std::uint32_t pauseAfterMs);
    std::size_t size() const { return fEntries.size(); }
    // Back to the first file, no pause due.
    void rewind();

    // True before the first file and once the pause after a file is over.
    bool wantsNextFile() const { return fWantsNext; }
    // Takes the next file; nullopt when the list is exhausted.
    std::optional<std::filesystem::path> nextFile();

    // The current file has ended: its pause becomes due, counted in 16-bit values for the
    // given format. Returns false (and wants the next file) when the file has no pause.
    bool beginPause(std::uint32_t sampleRate, std::uint16_t channels);
    bool pauseDue() const { return fPauseLeft > 0; }
    // Takes up to max values of the due pause; when it is used up, the list wants its next file.
    std::size_t takePause(std::size_t max);

private:
    struct Entry {
        std::filesystem::path file;
        std::uint32_t pauseAfterMs;
    };
    std::vector<Entry> fEntries;
    std::size_t fNext = 0; // index of the next file to hand out
    bool fWantsNext = true;
    std::uint64_t fPauseLeft = 0;
};

} // namespace zavrec
