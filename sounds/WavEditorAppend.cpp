// Appending the samples of other WAV files to this one.

#include "sounds/WavEditor.h"

#include "common/Exception.h"
#include "common/OzException.h"
#include "common/RecorderMessages.h"
#include "common/WindowMessageEvent.h"
#include "platform/riff/RiffChunkWalker.h"
#include "sounds/WavFileStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tellora {

namespace riff = platform::riff;

namespace {

constexpr std::size_t kBlockBytes = 2048;
constexpr std::uint64_t kMaxRiffLength = 0xFFFFFFFFull + 8;

// Bytes that copySamples writes for `count` source bytes taken with `step`: of every block of up
// to 2048 bytes, the first sample and every step-th after it (an odd last byte is dropped).
std::uint64_t copiedBytes(std::uint64_t count, int step)
{
    const std::uint64_t perBlock = (kBlockBytes / 2 + step - 1) / step;
    const std::uint64_t lastSamples = (count % kBlockBytes) / 2;
    return 2 * ((count / kBlockBytes) * perBlock + (lastSamples + step - 1) / step);
}

void postTick(const QPointer<QObject>& progress)
{
    if (progress)
        postWindowMessage(progress.data(), WM_WORKER_PROGRESS, 0, 1);
}

// The bytes of one sample frame; never 0 (the walk refuses a format without channels or bits).
std::uint64_t frameBytes(const media::WaveFormat& format)
{
    return std::uint64_t(format.channels) * ((format.bitsPerSample + 7u) / 8u);
}

} // namespace

// Cuts the last chunks so that the samples of all chunks together end on a whole frame.
void WavEditor::cutToWholeFrames(std::vector<DataChunk>& chunks, std::uint64_t frame)
{
    std::uint64_t total = 0;
    for (const DataChunk& chunk : chunks)
        total += chunk.size;
    for (std::uint64_t excess = total % frame; excess > 0 && !chunks.empty();) {
        const std::uint64_t cut = std::min(excess, chunks.back().size);
        chunks.back().size -= cut;
        excess -= cut;
        if (chunks.back().size == 0)
            chunks.pop_back();
    }
}

// One file to be appended: open (others may still read it, nobody may edit it), its step, and
// its data chunks, the first one first.
struct WavEditor::AppendInput {
    std::unique_ptr<WavFileStream> stream;
    int step = 0;
    std::vector<DataChunk> chunks;
};

std::uint64_t WavEditor::copySamples(WavFileStream& src, WavFileStream& dest,
    const QPointer<QObject>& progressMonitor, int step, std::uint64_t count)
{
    std::array<std::uint8_t, kBlockBytes> in;
    std::array<std::uint8_t, kBlockBytes> out;
    const std::uint64_t end = src.position() + count;
    std::uint64_t blocks = 0;
    std::uint64_t written = 0;
    while (src.position() < end) {
        if (progressMonitor && blocks % 10 == 0)
            postTick(progressMonitor);
        ++blocks;
        const std::size_t wanted
            = static_cast<std::size_t>(std::min<std::uint64_t>(end - src.position(), kBlockBytes));
        if (src.read(std::span(in.data(), wanted)) < wanted)
            throw Exception(
                QStringLiteral("The file \"%1\" is shorter than its header says").arg(src.path()));
        std::size_t n = 0;
        for (std::size_t sample = 0; sample < wanted / 2; sample += static_cast<std::size_t>(step), n += 2)
            std::memcpy(out.data() + n, in.data() + 2 * sample, 2);
        dest.write(std::span(out.data(), n));
        written += n;
    }
    return written;
}

std::vector<WavEditor::DataChunk> WavEditor::dataChunksFrom(WavFileStream& src, std::uint64_t firstSize)
{
    std::vector<DataChunk> chunks { { src.position(), firstSize } };
    riff::RiffChunkWalker rest(src, src.position() + firstSize + (firstSize & 1), src.size());
    while (const auto chunk = rest.next())
        if (chunk->is("data"))
            chunks.push_back({ chunk->dataOffset, chunk->size });
    return chunks;
}

std::uint64_t WavEditor::copyDataChunks(WavFileStream& src, WavFileStream& dest,
    const QPointer<QObject>& progressMonitor, int step, const std::vector<DataChunk>& chunks)
{
    std::uint64_t written = 0;
    for (const DataChunk& chunk : chunks) {
        src.seek(chunk.offset);
        // Only the first chunk ticks: the others are rare and short.
        written += copySamples(
            src, dest, &chunk == &chunks.front() ? progressMonitor : nullptr, step, chunk.size);
    }
    return written;
}

bool WavEditor::appendFiles(const QList<IFileInfoPtr>& files, QPointer<QObject> progressMonitor)
{
    WavFileStream target(sourcePath(), WavFileStream::Access::ReadWrite);
    scanChunks(target);
    // Without a data chunk there is no place for the samples.
    if (fLastDataBlockStart == 0)
        throw Exception(QStringLiteral("Not a valid wave file"));

    // Every input is opened and checked before anything is written, so a file that cannot be
    // appended leaves this one as it was.
    std::vector<AppendInput> inputs;
    std::uint64_t added = 0;
    for (const IFileInfoPtr& file : files) {
        AppendInput input;
        input.stream = std::make_unique<WavFileStream>(file->FullName(), WavFileStream::Access::Read);
        WavEditor reader(file);
        const std::uint32_t firstSize = reader.seekFirstData(*input.stream);
        input.step = conversionStep(fWaveFormat, reader.fWaveFormat);
        if (input.step < 0)
            throw OzException(QStringLiteral("This audio file can not be converted: ") + file->FullName());
        // A file whose data chunk cannot be found (a chunk before it that runs past the end of
        // the file, a missing pad byte) is damaged, not empty: appending nothing would report
        // success and lose the take the user meant to add.
        if (reader.fLastDataBlockStart == 0)
            throw Exception(QStringLiteral("Not a valid wave file"));
        input.chunks = dataChunksFrom(*input.stream, firstSize);
        // A take cut short may end inside a frame; its lone bytes would shift every sample that
        // follows it by part of a frame.
        cutToWholeFrames(input.chunks, frameBytes(reader.fWaveFormat));
        for (const DataChunk& chunk : input.chunks)
            added += copiedBytes(chunk.size, input.step);
        inputs.push_back(std::move(input));
    }

    // The new samples go right behind the last whole frame of the last data chunk (a take cut
    // short may end inside a frame, and the new samples must start on a frame); whatever followed
    // the chunk (a LIST chunk, say) moves up behind them, with the pad byte RIFF wants after an
    // odd-sized chunk.
    const std::uint64_t partialFrame
        = std::min<std::uint64_t>(fDataTotal % frameBytes(fWaveFormat), fLastDataBlockSize);
    const std::uint64_t oldLength = target.size();
    const std::uint64_t keptDataSize = fLastDataBlockSize - partialFrame;
    const std::uint64_t dataEnd = fLastDataBlockStart + 8 + keptDataSize;
    const std::uint64_t trailingStart
        = std::min(oldLength, fLastDataBlockStart + 8 + fLastDataBlockSize + (fLastDataBlockSize & 1));
    const std::uint64_t trailingLength = oldLength - trailingStart;
    const std::uint64_t newDataSize = keptDataSize + added;
    const std::uint64_t newTrailingStart = dataEnd + added + (trailingLength > 0 ? (newDataSize & 1) : 0);
    const std::uint64_t newLength = newTrailingStart + trailingLength;
    if (newDataSize > 0xFFFFFFFFull || newLength > kMaxRiffLength)
        throw OzException(
            QStringLiteral("The appended files would make \"%1\" larger than a wave file can be")
                .arg(target.path()));
    if (added == 0)
        return true;

    std::vector<std::uint8_t> oldGap(
        static_cast<std::size_t>(trailingStart - std::min(dataEnd, trailingStart)));
    target.readSome(dataEnd, oldGap);
    // Space first: a full disk shows here, before any byte of the file has changed.
    target.reserve(newLength);
    try {
        target.moveBytes(trailingStart, newTrailingStart, trailingLength);
        target.seek(dataEnd);
        for (AppendInput& input : inputs)
            copyDataChunks(*input.stream, target, progressMonitor, input.step, input.chunks);
        if (newTrailingStart > target.position()) {
            const std::uint8_t pad = 0;
            target.write(std::span(&pad, 1));
        }
        target.writeU32At(fLastDataBlockStart + 4, static_cast<std::uint32_t>(newDataSize));
        target.writeU32At(4, static_cast<std::uint32_t>(newLength - 8));
        // Fewer new bytes than the partial frame they replace move what follows down.
        if (newLength < oldLength)
            target.truncate(newLength);
    } catch (...) {
        // Back to the old file: what followed the data returns to its place, the rest goes.
        try {
            target.moveBytes(newTrailingStart, trailingStart, trailingLength);
            target.seek(dataEnd);
            target.write(oldGap);
            target.writeU32At(fLastDataBlockStart + 4, fLastDataBlockSize);
            target.truncate(oldLength);
        } catch (...) {
        }
        throw;
    }
    fLastDataBlockSize = static_cast<std::uint32_t>(newDataSize);
    fDataTotal = fDataTotal - partialFrame + added;
    fFileSize = static_cast<std::uint32_t>(newLength);
    computeDuration();
    return true;
}

} // namespace tellora
