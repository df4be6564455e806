// Mixing another WAV file into this one's samples, in place.

#include "sounds/WavEditor.h"

#include "common/OzException.h"
#include "common/RecorderMessages.h"
#include "common/WindowMessageEvent.h"
#include "sounds/WavFileStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tellora {

namespace {

constexpr std::size_t kBlockSamples = 1024;

// The 16-bit samples of a block, as the file holds them (little-endian).
void toSamples(const std::uint8_t* bytes, std::size_t count, std::int16_t* samples)
{
    // Bytes are copied without swapping, so this relies on a little-endian host, as does writing
    // mainSamples back below.
    std::memcpy(samples, bytes, count * 2);
}

} // namespace

std::int16_t WavEditor::mixSample(std::int16_t main, std::int16_t dub, double level1, double level2)
{
    const double value = main * level1 + dub * level2;
    if (value > 32767.0)
        return 32767;
    // Both bounds are tested before the cast, because converting an out-of-range double to int16
    // is undefined: 30000 * 1.0 + 10000 * 0.5 gives 35000 and returns 32767.
    if (value < -32768.0)
        return -32768;
    // The default rounding mode: to nearest, halves to the even neighbour.
    return static_cast<std::int16_t>(std::nearbyint(value));
}

bool WavEditor::overlay(
    const IFileInfoPtr& dubbFile, double level1, double level2, bool loop, QPointer<QObject> progressMonitor)
{
    WavFileStream target(sourcePath(), WavFileStream::Access::ReadWrite);
    // This walk also fills fWaveFormat, which conversionStep needs below; the same holds for
    // dubReader.
    const std::uint64_t mainSize = seekFirstData(target);
    if (mainSize == 0)
        return false;
    const std::uint64_t mainStart = target.position();

    WavFileStream dub(dubbFile->FullName(), WavFileStream::Access::Read);
    WavEditor dubReader(dubbFile);
    const std::uint64_t dubSize = dubReader.seekFirstData(dub);
    if (dubSize == 0)
        return false;
    const std::uint64_t dubStart = dub.position();
    // The dub ends with its data chunk: chunks behind it are not sound.
    const std::uint64_t dubEnd = dubStart + dubSize;

    const int step = conversionStep(fWaveFormat, dubReader.fWaveFormat);
    if (step < 0)
        throw OzException(QStringLiteral("Can not run dubb operation with this combination of audio files."));

    std::uint64_t remaining = mainSize;
    // At least 1, so that under 20 bytes of samples do not lead to a division by zero.
    const std::uint64_t tickSize = std::max<std::uint64_t>(1, remaining / 20);
    std::uint64_t lastShare = 20;
    std::array<std::int16_t, kBlockSamples> dubSamples;
    std::array<std::int16_t, kBlockSamples> mainSamples;
    std::array<std::uint8_t, kBlockSamples * 2> bytes;
    target.seek(mainStart);
    do {
        if (progressMonitor) {
            const std::uint64_t share = remaining / tickSize;
            if (share != lastShare) {
                lastShare = share;
                postWindowMessage(progressMonitor.data(), WM_WORKER_PROGRESS, 0, 1);
            }
        }
        auto readDub = [&] {
            // The inner min keeps the unsigned subtraction from wrapping if the position is past
            // dubEnd.
            const std::size_t wanted = static_cast<std::size_t>(
                std::min<std::uint64_t>(bytes.size(), dubEnd - std::min(dubEnd, dub.position())));
            return dub.read(std::span(bytes.data(), wanted));
        };
        std::size_t dubBytes = readDub();
        // A short last block is mixed first and the rewind comes on the next pass: 5000 bytes of
        // dub give 2048, 2048, 904, then start over.
        if (dubBytes == 0 && loop) {
            dub.seek(dubStart);
            dubBytes = readDub();
        }
        if (dubBytes == 0)
            break;
        toSamples(bytes.data(), dubBytes / 2, dubSamples.data());

        // Samples this dub block can serve: with step 2, 1024 dub samples cover 512 of the target.
        // The cap below keeps writes inside the data chunk.
        std::uint64_t n = (dubBytes / 2) / static_cast<std::uint64_t>(step);
        if (remaining < 2 * n)
            n = remaining / 2;
        const std::uint64_t at = target.position();
        // The buffer can be reused because the dub block already sits in dubSamples.
        const std::size_t got = target.read(std::span(bytes.data(), static_cast<std::size_t>(n * 2))) / 2;
        // Also ends the loop when a single odd byte remains, since n is then 0.
        if (got == 0)
            break;
        toSamples(bytes.data(), got, mainSamples.data());
        for (std::size_t i = 0; i < got; ++i)
            mainSamples[i]
                = mixSample(mainSamples[i], dubSamples[static_cast<std::size_t>(step) * i], level1, level2);
        // The read moved the position, so go back to overwrite the same samples.
        target.seek(at);
        target.write(std::span(reinterpret_cast<const std::uint8_t*>(mainSamples.data()), got * 2));
        remaining -= got * 2;
    } while (remaining > 0);
    return true;
}

} // namespace tellora
