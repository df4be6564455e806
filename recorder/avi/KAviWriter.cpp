/*
 * Builds one AVI from pictures and WAV files, appending each add to the end of its video or audio
 * stream. The public calls run inside guarded() and share one OpenAvi, which exists only between a
 * successful open and close. Each stream is created by the first add that needs it, and that add
 * fixes its format. An add checks format and size before it writes; a failure from then on goes
 * through fail(), which makes later adds refuse and close() drop the file instead of committing
 * it.
 */
#include "avi/KAviWriter.h"

#include "avi/WavAudioSource.h"
#include "platform/vfw/DibImage.h"
#include "platform/vfw/DibView.h"
#include "platform/vfw/FourCC.h"

#include <algorithm>
#include <limits>
#include <new>

namespace zavrec {

namespace vfw = platform::vfw;

namespace {

// Audio goes into chunks of about a second, so players can seek in it and a long recording
// never needs one buffer of its whole length.
std::uint64_t audioChunkBytes(const vfw::WaveFormatEx& f)
{
    // A whole number of blocks, so no sample is split between chunks: 44100 Hz with 4-byte blocks
    // gives 176400 bytes. The lower bound of one block keeps the size above zero for a rate of 0,
    // as splitCost divides by it.
    return std::max<std::uint64_t>(f.nBlockAlign, std::uint64_t { f.nSamplesPerSec } * f.nBlockAlign);
}

// What `bytes` cost in the file when cut into chunks of at most `chunk` bytes.
std::uint64_t splitCost(std::uint64_t bytes, std::uint64_t chunk)
{
    // Mirrors how addAudioFile cuts its writes: 400000 bytes in chunks of 176400 are two full
    // chunks and one of 47200. Change both together, or the size check no longer matches what is
    // written.
    const auto full = bytes / chunk;
    const auto rest = bytes % chunk;
    return full * vfw::AviFile::chunkCost(chunk) + (rest ? vfw::AviFile::chunkCost(rest) : 0);
}

// Turns exceptions into result codes, so callers of the public methods see only an HRESULT.
template <typename Work> std::int32_t guarded(Work&& work) noexcept
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return vfw::AVIERR_MEMORY;
    } catch (...) {
        return vfw::AVIERR_INTERNAL;
    }
}

} // namespace

// State of one open AVI. A stream number of -1 means that stream does not exist yet. frames and
// samples are also the position of the next write, and a sample here is a whole block across all
// channels. Once error is set, only a new open() gets rid of it.
struct KAviWriter::OpenAvi {
    std::unique_ptr<vfw::AviFile> file;
    std::optional<vfw::WaveFormatEx> audioFormat;
    int videoStream = -1;
    int audioStream = -1;
    vfw::BitmapInfoHeader pictureHeader; // of the first picture, which every later one must match
    std::vector<std::uint8_t> pictureColours;
    std::int64_t frames = 0;
    std::int64_t samples = 0;
    bool error = false;
};

KAviWriter::KAviWriter(std::int32_t frameLength, std::uint64_t maxFileSize)
    : fFrameLength(frameLength)
    , fMaxFileSize(maxFileSize)
{
}

// Defaulted here because deleting an OpenAvi needs its full definition.
KAviWriter::~KAviWriter() = default;

// This and the two counters fall back to false or 0 without an open AVI, so read them before
// close().
bool KAviWriter::errorFlag() const
{
    return fAvi && fAvi->error;
}
std::int64_t KAviWriter::framesWritten() const
{
    return fAvi ? fAvi->frames : 0;
}
std::int64_t KAviWriter::samplesWritten() const
{
    return fAvi ? fAvi->samples : 0;
}

// Marks the AVI as spoilt and passes the code through, so a caller can record and return a failure
// in one step.
std::int32_t KAviWriter::fail(std::int32_t result)
{
    if (fAvi)
        fAvi->error = true;
    return result;
}

std::int32_t KAviWriter::open(const std::filesystem::path& target)
{
    return guarded([&] {
        // Any earlier AVI is dropped first and fAvi is set only after the file has opened, so a
        // failed open leaves it null and later adds answer AVIERR_BADHANDLE.
        fAvi.reset();
        // Frame counts are the duration divided by the frame length.
        if (fFrameLength <= 0)
            return vfw::AVIERR_BADPARAM;
        std::unique_ptr<vfw::AviFile> file;
        if (const auto hr = vfw::AviFile::open(target, vfw::OF_WRITE | vfw::OF_CREATE, file, fMaxFileSize);
            vfw::aviFailed(hr))
            return hr;
        fAvi = std::make_unique<OpenAvi>();
        fAvi->file = std::move(file);
        return vfw::AVI_OK;
    });
}

std::int32_t KAviWriter::addBitmap(std::uintptr_t bitmap, std::int32_t duration)
{
    return guarded([&] {
        if (!fAvi)
            return vfw::AVIERR_BADHANDLE;
        const auto picture = vfw::DibView::fromPackedDib(reinterpret_cast<const void*>(bitmap));
        if (!picture)
            return vfw::AVIERR_BADPARAM;
        return addFrame(*picture, duration);
    });
}

std::int32_t KAviWriter::addImage(const std::filesystem::path& bmpFile, std::int32_t duration)
{
    return guarded([&] {
        if (!fAvi)
            return vfw::AVIERR_BADHANDLE;
        const auto image = vfw::DibImage::loadBmp(bmpFile);
        if (!image)
            return vfw::AVIERR_BADPARAM;
        return addFrame(image->view(), duration);
    });
}

std::int32_t KAviWriter::addFrame(const vfw::DibView& picture, std::int32_t duration)
{
    // The frame rectangle of the stream header holds 16-bit sides.
    if (picture.width() > 0x7FFF || picture.height() > 0x7FFF)
        return vfw::AVIERR_BADPARAM;
    if (fAvi->error)
        return vfw::AVIERR_ERROR;
    if (fAvi->videoStream >= 0 && !picture.sameFormat(fAvi->pictureHeader, fAvi->pictureColours))
        return vfw::AVIERR_BADFORMAT;

    // Rounds down, but a picture gets at least one frame: with 100 ms frames, 250 ms gives 2 and
    // 50 ms gives 1. A count that would take the total past the 32-bit maximum also becomes 1.
    std::int64_t count = duration / fFrameLength;
    if (count <= 0 || count > std::numeric_limits<std::int32_t>::max() - fAvi->frames)
        count = 1;
    // Refused as a whole, before any of it is written, so the AVI stays sound and usable.
    const auto cost
        = vfw::AviFile::chunkCost(picture.bits().size()) + (count - 1) * vfw::AviFile::chunkCost(0);
    // Tested before the stream is created, so a first picture that is refused does not fix the
    // format for later ones.
    if (!fAvi->file->fits(cost))
        return vfw::AVIERR_BADSIZE;

    if (fAvi->videoStream < 0) {
        vfw::AviStreamInfo info;
        info.fccType = vfw::fourCC("vids");
        info.fccHandler = vfw::fourCC("DIB ");
        // Rate divided by scale is frames per second: a frame length of 40 ms gives 1000 / 40 =
        // 25.
        info.dwScale = static_cast<std::uint32_t>(fFrameLength);
        info.dwRate = 1000;
        info.dwQuality = 0;
        info.dwSuggestedBufferSize = static_cast<std::uint32_t>(picture.bits().size());
        info.rcFrame = { 0, 0, static_cast<std::int16_t>(picture.width()),
            static_cast<std::int16_t>(picture.height()) };
        int stream = -1;
        if (const auto hr = fAvi->file->createStream(info, stream); vfw::aviFailed(hr))
            return fail(hr);
        if (const auto hr = fAvi->file->setFormat(stream, picture.format()); vfw::aviFailed(hr))
            return fail(hr);
        fAvi->videoStream = stream;
        fAvi->pictureHeader = picture.header();
        fAvi->pictureColours.assign(picture.colourTable().begin(), picture.colourTable().end());
    }
    return writeFrames(picture, count);
}

// Stores the picture once and fills the remaining count with empty chunks, which players show as
// the previous frame again. Needs the video stream to exist and count to be at least 1.
std::int32_t KAviWriter::writeFrames(const vfw::DibView& picture, std::int64_t count)
{
    auto& avi = *fAvi;
    if (const auto hr = avi.file->write(avi.videoStream, avi.frames, 1, picture.bits(), vfw::AVIIF_KEYFRAME);
        vfw::aviFailed(hr))
        return fail(hr);
    ++avi.frames;
    for (std::int64_t i = 1; i < count; ++i) {
        if (const auto hr = avi.file->write(avi.videoStream, avi.frames, 1, {}, vfw::AVIIF_KEYFRAME);
            vfw::aviFailed(hr))
            return fail(hr);
        ++avi.frames;
    }
    return vfw::AVI_OK;
}

std::int32_t KAviWriter::addAudio(const std::filesystem::path& wavFile, std::int32_t startPos)
{
    return guarded([&] {
        if (!fAvi)
            return vfw::AVIERR_BADHANDLE;
        if (wavFile.empty())
            return vfw::AVIERR_BADPARAM;
        if (fAvi->error)
            return vfw::AVIERR_ERROR;
        return addAudioFile(wavFile, startPos);
    });
}

// Places the file at startPos by writing silence up to it, or directly after the existing audio if
// that already reaches further.
std::int32_t KAviWriter::addAudioFile(const std::filesystem::path& wavFile, std::int32_t startPos)
{
    auto& avi = *fAvi;
    WavAudioSource source;
    switch (source.open(wavFile)) {
    case WavAudioSource::Status::Ok:
        break;
    case WavAudioSource::Status::CannotOpen:
        return fail(vfw::AVIERR_FILEOPEN);
    case WavAudioSource::Status::Malformed:
    case WavAudioSource::Status::Unsupported:
        return vfw::AVIERR_BADFORMAT;
    }
    const auto& format = source.format();
    if (avi.audioFormat && !avi.audioFormat->sameSampleLayout(format))
        return vfw::AVIERR_BADFORMAT;

    const std::uint64_t block = format.nBlockAlign;
    std::int64_t silence = 0;
    if (startPos > 0) {
        // Widened to 64 bits before multiplying. For 1500 ms at 44100 Hz the start is sample
        // 66150; with 44100 samples written, 22050 of silence follow, and with 70000 written the
        // negative gap becomes 0.
        const auto startSample = static_cast<std::int64_t>(startPos) * format.nSamplesPerSec / 1000;
        silence = std::max<std::int64_t>(0, startSample - avi.samples);
    }
    const auto silenceBytes = static_cast<std::uint64_t>(silence) * block;
    const auto chunk = audioChunkBytes(format);
    const auto blocks = static_cast<std::uint64_t>(silence) + source.dataBytes() / block;
    // The sample total never passes the 32-bit maximum because of this test, so the subtraction
    // cannot go negative before the unsigned cast. Silence and data are costed apart because they
    // are written as separate runs of chunks.
    if (blocks > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max() - avi.samples)
        || !avi.file->fits(splitCost(silenceBytes, chunk) + splitCost(source.dataBytes(), chunk)))
        return vfw::AVIERR_BADSIZE;

    if (avi.audioStream < 0) {
        vfw::AviStreamInfo info;
        info.fccType = vfw::fourCC("auds");
        // One stream sample is one block, so rate divided by scale comes back to the sample rate:
        // 176400 / 4 = 44100.
        info.dwScale = format.nBlockAlign;
        info.dwRate = format.nSamplesPerSec * format.nBlockAlign;
        info.dwSampleSize = format.nBlockAlign;
        info.dwQuality = 0xFFFFFFFFu;
        std::vector<std::uint8_t> wfx;
        format.appendTo(wfx);
        avi.audioFormat = format;
        int stream = -1;
        if (const auto hr = avi.file->createStream(info, stream); vfw::aviFailed(hr))
            return fail(hr);
        if (const auto hr = avi.file->setFormat(stream, wfx); vfw::aviFailed(hr))
            return fail(hr);
        avi.audioStream = stream;
    }

    // 8-bit PCM is unsigned: its silence is the middle value.
    const std::uint8_t quiet
        = format.wFormatTag == vfw::WAVE_FORMAT_PCM && format.wBitsPerSample == 8 ? 0x80 : 0;
    // Big enough for the largest chunk of either loop. It starts out filled with silence and the
    // reads below overwrite it, so the silence has to be written first.
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min(chunk, std::max(silenceBytes, source.dataBytes()))), quiet);
    for (auto left = silenceBytes; left > 0;) {
        const auto n = std::min<std::uint64_t>(left, chunk);
        const auto samples = static_cast<std::int32_t>(n / block);
        if (const auto hr = avi.file->write(
                avi.audioStream, avi.samples, samples, std::span(buffer).first(n), vfw::AVIIF_KEYFRAME);
            vfw::aviFailed(hr))
            return fail(hr);
        avi.samples += samples;
        left -= n;
    }
    for (auto left = source.dataBytes(); left > 0;) {
        const auto n = std::min<std::uint64_t>(left, chunk);
        const auto part = std::span(buffer).first(n);
        // Earlier chunks may already be in the AVI at this point, so a failed read spoils it,
        // unlike the format refusals above.
        if (!source.read(part))
            return fail(vfw::AVIERR_FILEREAD);
        const auto samples = static_cast<std::int32_t>(n / block);
        if (const auto hr = avi.file->write(avi.audioStream, avi.samples, samples, part, vfw::AVIIF_KEYFRAME);
            vfw::aviFailed(hr))
            return fail(hr);
        avi.samples += samples;
        left -= n;
    }
    return vfw::AVI_OK;
}

std::int32_t KAviWriter::close()
{
    return guarded([&] {
        // Taken out first, so the writer has no open AVI afterwards whatever the result, and a
        // second close() answers AVI_OK.
        auto avi = std::move(fAvi);
        if (!avi)
            return vfw::AVI_OK;
        // Dropping the AviFile removes its unfinished file.
        if (avi->error)
            return vfw::AVIERR_ERROR;
        return avi->file->commit();
    });
}

} // namespace zavrec
