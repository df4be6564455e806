#pragma once

#include "common/IFileInfo.h"
#include "platform/media/WaveFormat.h"
#include "platform/riff/RiffChunkWalker.h"
#include "sounds/HeaderTags.h"
#include "sounds/SoundFormatInfo.h"
#include "sounds/SoundsExport.h"
#include "sounds/WavBlockBext.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tellora {

class WavFileStream;

// Works directly on the RIFF structure of one WAV file: reads its format, the length of its
// samples and its bext metadata, rewrites the bext chunk in place, appends the samples of other
// WAV files and mixes another WAV file into its samples. Editing works on 16-bit PCM only.
//
// One editor serves one file and one task on one thread; every operation opens and closes the
// file itself. Samples move in 2048-byte blocks through fixed buffers, so files of any length
// are edited without being read whole. Failures throw: Exception "Not a valid wave file" for a
// file that is not a WAV file we can read, OzException for formats the editor cannot combine,
// EInOutError for files that cannot be opened, read or written.
class TELLORA_SOUNDS_EXPORT WavEditor {
public:
    explicit WavEditor(IFileInfoPtr source);
    ~WavEditor();
    WavEditor(const WavEditor&) = delete;
    WavEditor& operator=(const WavEditor&) = delete;

    // Reads format, duration and tags. EInvalidPointer "No file specified" without a file.
    void readHeader();
    // Writes the tags into the file's first bext chunk, in place and at its size; nothing else of
    // the file changes. When the tags do not fit, the chunk grows and the chunks behind it move
    // up; a failure then (a full disk) throws EInOutError and leaves the file as it was.
    // Exception "bext header not found" when the file has none.
    bool updateBextHeader(const HeaderTags& tags);
    // Appends the samples of each file, in list order, behind this file's last data chunk;
    // chunks that followed it stay behind the new samples. Every file is checked first: a file
    // in a format that cannot be converted throws OzException "This audio file can not be
    // converted: " + its full name, and a failure while writing (a full disk) cuts the file back;
    // either way the file is left as it was. Posts one progress tick per ten blocks.
    bool appendFiles(const QList<IFileInfoPtr>& files, QPointer<QObject> progressMonitor);
    // Mixes dubbFile into this file's first data chunk in place: each sample becomes
    // sample * level1 + dub sample * level2, clamped to 16 bits. Without loop the dub is mixed in
    // once from the start; with loop it repeats until this file's samples end. False (nothing
    // changed) when either file has no samples. Posts about 20 progress ticks.
    bool overlay(const IFileInfoPtr& dubbFile, double level1, double level2, bool loop,
        QPointer<QObject> progressMonitor);

    // The chunks of the file, one line each, and the bext chunk's title and speaker.
    QString ToString();
    // "22050Hz mono PCM/uncompressed".
    QString formatToString() const;
    QString getWaveSubType() const;
    static QString waveSubTypeName(std::uint16_t formatTag);
    int getBytesPerSecond() const;
    bool isPcmUncompressed() const;
    QString listChunks() const { return {}; }

    // How samples of `src` are taken into a file of format `dest`: 1 every sample, 2 every
    // second, 4 every fourth (16-bit samples counted singly, not by frames); -1 when the formats
    // cannot be combined.
    static int conversionStep(const media::WaveFormat& dest, const media::WaveFormat& src);

    // One mixed sample: main * level1 + dub * level2, clamped to 16 bits, halves rounded to the
    // even neighbour.
    static std::int16_t mixSample(std::int16_t main, std::int16_t dub, double level1, double level2);

    const media::WaveFormat& WaveFormat() const { return fWaveFormat; }
    const IFileInfoPtr& Source() const { return fSource; }
    // Length of all samples in 100-ns units.
    std::int64_t Duration() const { return fDuration; }
    const SoundFormatInfo& FormatInfo() const { return fFormatInfo; }
    const HeaderTags& Tags() const { return fTags; }
    void setTags(const HeaderTags& tags) { fTags = tags; }

private:
    using ChunkVisitor = std::function<void(const platform::riff::RiffChunk&)>;

    // The file's full name; EInvalidPointer "No file specified" without a file.
    QString sourcePath() const;
    // Walks the chunks from the start: format, data total and last data chunk, bext tags. With
    // stopAtData the walk ends at the first data chunk and answers it.
    std::optional<platform::riff::RiffChunk> walkChunks(
        WavFileStream& stream, bool stopAtData, const ChunkVisitor& visit = {});
    // Walks every chunk: format, data total and last data chunk, bext tags, duration.
    void scanChunks(WavFileStream& stream, const ChunkVisitor& visit = {});
    // Walks to the first data chunk and leaves the stream on its first sample: its size, 0 when
    // there is none.
    std::uint32_t seekFirstData(WavFileStream& stream);
    // Walks to the first bext chunk and leaves the stream on its header: false when there is none.
    bool findBextChunk(WavFileStream& stream);
    void clearWalkState();
    // Rewrites the bext chunk the stream stands on at the size its tags need.
    void growBextChunk(WavFileStream& stream);

    // The places of a file's samples: offset and size of each data chunk.
    struct DataChunk {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    struct AppendInput;
    // Copies count bytes of samples from the source's position, taking the first 16-bit sample
    // of each 2048-byte block and every step-th after it; one progress tick per ten blocks.
    // The bytes written.
    static std::uint64_t copySamples(WavFileStream& src, WavFileStream& dest,
        const QPointer<QObject>& progressMonitor, int step, std::uint64_t count);
    // The first data chunk (the source stands on its first sample) and every data chunk after it.
    static std::vector<DataChunk> dataChunksFrom(WavFileStream& src, std::uint64_t firstSize);
    // Cuts the last chunks so that all of them together hold whole frames of `frame` bytes.
    static void cutToWholeFrames(std::vector<DataChunk>& chunks, std::uint64_t frame);
    // copySamples over every chunk; only the first one ticks.
    static std::uint64_t copyDataChunks(WavFileStream& src, WavFileStream& dest,
        const QPointer<QObject>& progressMonitor, int step, const std::vector<DataChunk>& chunks);
    void readFormatChunk(WavFileStream& stream, const platform::riff::RiffChunk& chunk);
    void readBextChunk(WavFileStream& stream, const platform::riff::RiffChunk& chunk);
    void computeDuration();

    IFileInfoPtr fSource;
    std::uint32_t fFileSize = 0;
    std::unique_ptr<WavBlockBext> fBext;
    media::WaveFormat fWaveFormat;
    std::int64_t fDuration = 0;
    std::uint64_t fDataTotal = 0;
    std::uint64_t fLastDataBlockStart = 0;
    std::uint32_t fLastDataBlockSize = 0;
    HeaderTags fTags;
    SoundFormatInfo fFormatInfo;
};

} // namespace tellora
