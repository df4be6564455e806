/*
 * Steps through a list of files and the silence after each, as a small state machine its reader
 * drives: nextFile, beginPause when that file has ended, takePause until nothing is due, then
 * nextFile again.
 */
#include "segments/KDubPlaylist.h"

#include <algorithm>

namespace zavrec {

void KDubPlaylist::add(std::filesystem::path file, std::uint32_t pauseAfterMs)
{
    fEntries.push_back({ std::move(file), pauseAfterMs });
}

void KDubPlaylist::rewind()
{
    fNext = 0;
    fWantsNext = true;
    fPauseLeft = 0;
}

std::optional<std::filesystem::path> KDubPlaylist::nextFile()
{
    if (fNext >= fEntries.size())
        return std::nullopt;
    fWantsNext = false;
    fPauseLeft = 0;
    return fEntries[fNext++].file;
}

bool KDubPlaylist::beginPause(std::uint32_t sampleRate, std::uint16_t channels)
{
    // fNext already points past the current file, hence the - 1; before any file was taken there
    // is no pause.
    const std::uint32_t ms = fNext > 0 ? fEntries[fNext - 1].pauseAfterMs : 0;
    // Whole frames, so that the next file starts on a frame boundary.
    const std::uint64_t frames = static_cast<std::uint64_t>(ms) * sampleRate / 1000;
    // At 22050 Hz mono, 250 ms are 5512.5 frames, cut to 5512.
    fPauseLeft = frames * channels;
    fWantsNext = fPauseLeft == 0;
    return fPauseLeft > 0;
}

std::size_t KDubPlaylist::takePause(std::size_t max)
{
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(fPauseLeft, max));
    fPauseLeft -= n;
    if (fPauseLeft == 0)
        fWantsNext = true;
    return n;
}

} // namespace zavrec
