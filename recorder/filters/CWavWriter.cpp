/*
 * Writes incoming audio to a WAV file and, if asked, the unprocessed samples to a second one. A
 * start of streaming opens the files and either writes a header or continues after the audio
 * already there; each buffer then goes through preprocessing and gain to writeBothLocked, and the
 * end of streaming completes and closes both files. Streaming calls and setters share their state
 * under fMutex, which the methods ending in Locked expect to be held already. Between runs,
 * continueRecordingAt can move the end of the audio back, so that the next run records over what
 * followed.
 */
#include "filters/CWavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>

#include "filters/FileResult.h"
#include "platform/files/HandedFiles.h"
#include "platform/media/MediaEvent.h"
#include "platform/riff/WavChunks.h"
#include "zavrec/ZavRecErrors.h"

namespace zavrec {

using media::E_OUTOFMEMORY;
using media::HRESULT;
using media::S_FALSE;
using media::S_OK;

namespace {

// Positions given to continueRecordingAt count in steps of 100 ns.
constexpr std::int64_t kUnitsPerSecond = 10'000'000;

std::filesystem::path toPath(const std::u16string& name)
{
    return std::filesystem::path(name);
}

// A view without a copy: the samples must stay alive and unmoved for as long as the bytes are
// used.
std::span<const std::uint8_t> bytesOf(std::span<const std::int16_t> samples)
{
    return { reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size_bytes() };
}

void appendBytes(std::vector<std::uint8_t>& out, std::span<const std::int16_t> samples)
{
    const auto bytes = bytesOf(samples);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

CWavWriter::CWavWriter(std::int64_t largestFile)
    : fTarget(largestFile)
    , fCopy(largestFile)
{
}

CWavWriter::~CWavWriter()
{
    std::lock_guard lock(fMutex);
    // A writer let go of while its files are open (a recording abandoned without a stop) still
    // leaves files that players read to their end.
    if (fTarget.isOpen() || fCopy.isOpen())
        completeAndCloseLocked();
}

HRESULT CWavWriter::CreateInstance(std::shared_ptr<CWavWriter>& result)
{
    try {
        result = std::make_shared<CWavWriter>();
        return S_OK;
    } catch (const std::bad_alloc&) {
        result.reset();
        return E_OUTOFMEMORY;
    }
}

// Only stores the name; openFilesLocked uses it the next time the target has to be opened, so a
// file already open is not affected.
HRESULT CWavWriter::SetFileName(const std::u16string& path, const media::MediaType*)
{
    if (path.size() >= kMaxPath)
        return kResultFilenameTooLong;
    std::lock_guard lock(fMutex);
    fTargetName = path;
    return S_OK;
}

HRESULT CWavWriter::GetCurFile(std::u16string& path, media::MediaType* type)
{
    {
        std::lock_guard lock(fMutex);
        path = fTargetName;
    }
    if (type)
        *type = media::MediaType::stream(media::STREAM_SUBTYPE_WAVE);
    return S_OK;
}

// An empty path means that no copy is opened.
HRESULT CWavWriter::setWavFileOriginal(const std::u16string& path)
{
    if (path.size() >= kMaxPath)
        return kResultFilenameTooLong;
    std::lock_guard lock(fMutex);
    fCopyName = path;
    return S_OK;
}

void CWavWriter::setAudioBoost(double gain)
{
    std::lock_guard lock(fMutex);
    fGain = gain;
}

// Until some option asks for processing, settings that want none are ignored and no preprocessor
// is made. After that every change is stored, including one that switches all processing off, and
// ensurePreprocessorLocked applies it with the next buffer or start.
void CWavWriter::setPreprocessorOptions(bool denoise, bool agc, std::int32_t targetLevel)
{
    const PreprocessorSettings wanted { denoise, agc, targetLevel };
    std::lock_guard lock(fMutex);
    if (fPreprocessorWanted) {
        if (wanted != fSettings) {
            fSettings = wanted;
            fSettingsChanged = true;
        }
    } else if (wanted.wantsProcessing()) {
        // The state itself is made at the start of streaming, at the connection's rate.
        fSettings = wanted;
        fPreprocessorWanted = true;
        fSettingsChanged = true;
    }
}

// The pointer is not owned and must stay valid until it is replaced or cleared. The meter is
// called with fMutex held, so it must not call back into this writer from addPositionOffset.
void CWavWriter::setVolumeMetter(IVolumeMetter* meter)
{
    std::lock_guard lock(fMutex);
    fMeter = meter;
}

std::int32_t CWavWriter::setAppend(std::int32_t flag)
{
    std::lock_guard lock(fMutex);
    fAppend = flag != 0;
    return fAppend ? 1 : 0;
}

HRESULT CWavWriter::appendWavFileAt(const std::u16string&, std::int64_t)
{
    return S_OK;
}

double CWavWriter::getPosition()
{
    std::lock_guard lock(fMutex);
    return millisecondsOf(fTarget.writtenSize());
}

// With 16-bit mono at 22050 Hz (44100 bytes per second), 66150 bytes give 1500 ms. The zero check
// covers calls made before any format is known.
double CWavWriter::millisecondsOf(std::uint32_t bytes) const
{
    if (fFormat.avgBytesPerSec == 0)
        return 0.0;
    return static_cast<double>(bytes) * 1000.0 / fFormat.avgBytesPerSec;
}

// Unlike completeAndCloseLocked, this neither writes the samples waiting in fBlock nor calls
// complete on the files.
void CWavWriter::closeFiles()
{
    std::lock_guard lock(fMutex);
    fTarget.close();
    fCopy.close();
}

// Accepting a type also stores it as the current format. The start of streaming reads the
// connection's type again, so a type that was only tried out does not stay in force.
HRESULT CWavWriter::checkMediaType(const media::MediaType& type)
{
    if (type.majorType != media::MajorType::Audio || !type.format)
        return S_FALSE;
    const media::WaveFormat& format = *type.format;
    if (format.channels != 1 || (format.samplesPerSec != 16000 && format.samplesPerSec != 22050))
        return S_FALSE;
    std::lock_guard lock(fMutex);
    fFormat = format;
    fFormatBlock = format.toBytes();
    return S_OK;
}

bool CWavWriter::is16BitPcmLocked() const
{
    return fFormat.formatTag == media::WAVE_FORMAT_PCM && fFormat.bitsPerSample == 16;
}

// The event is posted after the lock is released, so whoever handles it can call the writer
// without blocking on fMutex.
HRESULT CWavWriter::onStartStreaming()
{
    HRESULT hr = S_OK;
    {
        std::lock_guard lock(fMutex);
        try {
            hr = startStreamingLocked();
        } catch (const std::bad_alloc&) {
            fDropping = true;
            hr = E_OUTOFMEMORY;
        }
    }
    // The graph runs on either way; the recorder hears of the failure through the event.
    if (media::failed(hr))
        notifyEvent(media::EC_ERRORABORT, hr);
    return S_OK;
}

HRESULT CWavWriter::startStreamingLocked()
{
    // Dropping lasts for one run, while fRefused stays set and turns it on again at each start.
    fDropping = false;
    if (fRefused) {
        // Reported when it was refused; the recording goes on without a file.
        fDropping = true;
        return S_OK;
    }
    if (input().isConnected() && input().connectionMediaType().format) {
        fFormat = *input().connectionMediaType().format;
        fFormatBlock = fFormat.toBytes();
    }

    HRESULT copyResult = S_OK;
    HRESULT hr = openFilesLocked(copyResult);
    if (media::failed(hr)) {
        fDropping = true;
        return hr;
    }
    // Needs the format taken from the connection above, because the frame size and the
    // preprocessor state depend on its rate.
    ensurePreprocessorLocked();

    // A target that already has its header was begun in an earlier run, so it is neither measured
    // nor given a header again.
    if (!fTarget.hasHeader()) {
        // S_FALSE stands for "write a new header": it stays when nothing is to be appended, and
        // continueExistingLocked returns it for a file too short to hold a header.
        hr = S_FALSE;
        if (fAppend) {
            fAppend = false;
            hr = continueExistingLocked();
            if (media::failed(hr)) {
                fRefused = true;
                fDropping = true;
                fTarget.close();
                fCopy.close();
                return hr;
            }
        }
        if (hr == S_FALSE) {
            hr = fTarget.writeHeader(fFormatBlock);
            if (media::failed(hr)) {
                fDropping = true;
                fTarget.close();
                fCopy.close();
                return hr;
            }
        }
    }
    if (fCopy.isOpen() && !fCopy.hasHeader()) {
        const HRESULT copyHeader = fCopy.writeHeader(fFormatBlock);
        if (media::failed(copyHeader)) {
            // Only the copy is given up. Its error becomes the result and is posted, but fDropping
            // stays false, so the target still receives the samples.
            fCopy.close();
            copyResult = copyHeader;
        }
    }
    // The recording goes on into the target without the copy.
    return copyResult;
}

HRESULT CWavWriter::openFilesLocked(HRESULT& copyResult)
{
    copyResult = S_OK;
    if (!fTarget.isOpen()) {
        if (fTargetName.empty())
            return kResultInvalidName;
        // The flag is true when existing content must survive: after a pause, or when appending.
        // The copy below never gets fAppend, because it holds this recording only.
        const HRESULT hr = fTarget.open(toPath(fTargetName), fTarget.hasHeader() || fAppend);
        if (media::failed(hr))
            return hr;
    }
    if (!fCopyName.empty() && !fCopy.isOpen())
        copyResult = fCopy.open(toPath(fCopyName), fCopy.hasHeader());
    return S_OK;
}

HRESULT CWavWriter::continueExistingLocked()
{
    namespace riff = platform::riff;
    riff::FileSource file;
    // The file it writes, read through its own open file: the name may denote another by now.
    const std::filesystem::path writing = platform::files::handed::nameOfOpen(fTarget.fd());
    if (const int error = file.open(writing.empty() ? toPath(fTargetName) : writing); error != 0)
        return platform::com::resultFromErrno(error, platform::com::FileAccess::Read);
    const riff::WavChunks found = riff::findWavChunks(file);
    if (found.problem == riff::WavChunks::Problem::NotWave && file.size() < 12)
        return S_FALSE; // empty or shorter than a RIFF header: written anew
    if (found.problem == riff::WavChunks::Problem::CannotRead)
        return platform::com::resultFromErrno(found.systemError, platform::com::FileAccess::Read);
    // Anything of 12 bytes or more that is not a usable WAV file is refused rather than
    // overwritten.
    if (!found.ok())
        return kResultNotWavFile;
    // One WAV file has one format for all its audio and nothing is resampled here, so a 16000 Hz
    // file cannot take a 22050 Hz recording.
    const auto format = media::WaveFormat::fromBytes(found.format);
    if (!format || format->formatTag != media::WAVE_FORMAT_PCM || format->channels != 1
        || format->bitsPerSample != 16 || format->samplesPerSec != fFormat.samplesPerSec)
        return ZAVREC_E_DUBB_SOURCE;
    // Continue after the audio the file really holds: a truncated file's header claims more,
    // and writing there would leave a hole inside the audio.
    std::uint64_t held = found.data.size;
    // Drops half a sample at the end: 1001 bytes held become 1000, so the new audio starts on a
    // 16-bit boundary.
    held -= held % 2;
    const auto dataSize = static_cast<std::uint32_t>(held);
    fTarget.continueAfter(static_cast<std::int64_t>(found.data.headerOffset), dataSize);
    fAppendedBytes = dataSize;
    // Lets the meter count from the end of the old audio; 88200 bytes at 44100 bytes per second
    // add 2000 ms.
    if (fMeter)
        fMeter->addPositionOffset(millisecondsOf(dataSize));
    return S_OK;
}

HRESULT CWavWriter::onStopStreaming()
{
    HRESULT hr = S_OK;
    {
        std::lock_guard lock(fMutex);
        if (fTarget.isOpen() || fCopy.isOpen())
            hr = completeAndCloseLocked();
    }
    if (media::failed(hr))
        notifyEvent(media::EC_ERRORABORT, hr);
    return S_OK;
}

// The waiting samples are written before complete is called, so that the sizes include them. The
// first failure is the one returned, yet both files are still completed where they have a header,
// and closed.
HRESULT CWavWriter::completeAndCloseLocked()
{
    HRESULT hr = S_OK;
    if (fTarget.isOpen() && fTarget.hasHeader())
        hr = flushBlockLocked();
    fBlockFill = 0;
    for (WavDataFile* file : { &fTarget, &fCopy }) {
        if (file->isOpen() && file->hasHeader()) {
            const HRESULT completed = file->complete();
            if (media::succeeded(hr))
                hr = completed;
        }
        file->close();
    }
    return hr;
}

// Works only while the target is closed, that is between runs; S_FALSE tells the caller that
// nothing was changed. Positions at or past the end leave the audio as it is.
HRESULT CWavWriter::continueRecordingAt(std::int64_t position, bool stopNow)
{
    std::lock_guard lock(fMutex);
    if (fTarget.isOpen())
        return S_FALSE;
    if (fRefused)
        return ZAVREC_E_DUBB_SOURCE;
    // Nothing recorded yet: no audio to go back into, and a file to append to is not read yet.
    if (!fTarget.hasHeader())
        return S_OK;
    HRESULT copyResult = S_OK;
    HRESULT hr = openFilesLocked(copyResult);
    if (media::failed(hr))
        return hr;

    const long double seconds
        = static_cast<long double>(std::max<std::int64_t>(position, 0)) / kUnitsPerSecond;
    // At 44100 bytes per second, position 15,000,000 is 1.5 s and gives byte 66150.
    const long double exact = seconds * fFormat.avgBytesPerSec;
    // Limited before the cast, since converting a floating value beyond the range of uint32_t is
    // undefined.
    auto bytePosition = static_cast<std::uint32_t>(std::min<long double>(exact, 0xFFFFFFFEu));
    // Rounds down to a whole 16-bit sample: position 10,000,300 gives 44101 and becomes 44100.
    bytePosition &= ~1u;

    if (bytePosition < fTarget.writtenSize()) {
        hr = fTarget.rewindTo(bytePosition);
        if (fCopy.isOpen() && fCopy.hasHeader()) {
            // The copy lacks the audio that was there before. With 88200 appended bytes, target
            // byte 132300 is byte 44100 of the copy, and a position inside the old audio rewinds
            // the copy to 0.
            const std::uint32_t copyPosition
                = bytePosition > fAppendedBytes ? bytePosition - fAppendedBytes : 0;
            const HRESULT copyRewound = fCopy.rewindTo(copyPosition);
            if (media::succeeded(hr))
                hr = copyRewound;
        }
        // Without stopNow the files stay open at the new end, and the next start goes on in them
        // without opening them again.
        if (stopNow) {
            const HRESULT completed = completeAndCloseLocked();
            if (media::succeeded(hr))
                hr = completed;
        } else if (fMeter) {
            fMeter->addPositionOffset(millisecondsOf(fTarget.writtenSize()));
        }
    } else if (stopNow) {
        hr = completeAndCloseLocked();
    }
    // A copy that could not be opened is reported only if everything done to the target went well.
    if (media::succeeded(hr) && media::failed(copyResult))
        hr = copyResult;
    return media::failed(hr) ? hr : S_OK;
}

void CWavWriter::ensurePreprocessorLocked()
{
    if (!fPreprocessorWanted || !is16BitPcmLocked() || fFormat.samplesPerSec == 0)
        return;
    const auto rate = static_cast<int>(fFormat.samplesPerSec);
    // A change of rate needs a new state and frame size. Samples still waiting from the old rate
    // are discarded, and the settings are marked changed so that the new state receives them.
    if (!fPreprocessor || fPreprocessor->sampleRate() != rate) {
        fPreprocessor = std::make_unique<SpeexPreprocessor>(
            SpeexPreprocessor::frameSizeFor(fFormat.samplesPerSec), rate);
        fBlock.assign(static_cast<std::size_t>(fPreprocessor->frameSize()), 0);
        fBlockFill = 0;
        fSettingsChanged = true;
    }
    if (fSettingsChanged) {
        fPreprocessor->apply(fSettings);
        fSettingsChanged = false;
    }
}

bool CWavWriter::preprocessorRunsLocked() const
{
    return fPreprocessor && fSettings.wantsProcessing() && is16BitPcmLocked();
}

HRESULT CWavWriter::doRenderSample(const media::SamplePtr& sample)
{
    std::lock_guard lock(fMutex);
    // Answers S_OK so that the graph keeps running while samples are not being written.
    if (fDropping || !fTarget.isOpen() || !fTarget.hasHeader())
        return S_OK;
    HRESULT hr = S_OK;
    try {
        hr = writeSamplesLocked(sample->data());
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (media::failed(hr)) {
        // The stream ends here (the renderer refuses what follows); what was written is kept
        // as a complete file.
        fBlockFill = 0;
        // The fill count is cleared first, so this call does not try to write waiting samples
        // after the failed write. Its own result is ignored in favour of the original error.
        completeAndCloseLocked();
        fDropping = true;
    }
    return hr;
}

HRESULT CWavWriter::writeSamplesLocked(std::span<const std::uint8_t> data)
{
    ensurePreprocessorLocked();
    if (!preprocessorRunsLocked()) {
        // Switched off while samples waited for a whole frame: they go first.
        HRESULT hr = flushBlockLocked();
        if (media::failed(hr))
            return hr;
        // Other encodings cannot be scaled sample by sample, and a gain of 1.0 changes nothing, so
        // both files get the same bytes.
        if (!is16BitPcmLocked() || fGain == 1.0)
            return writeBothLocked(data, data);
        // The gain works on a scratch buffer because the incoming data is read-only and the copy
        // needs it unchanged.
        fScratch.resize(data.size() / 2);
        std::memcpy(fScratch.data(), data.data(), fScratch.size() * 2);
        applyGainLocked(fScratch);
        return writeBothLocked(data, bytesOf(fScratch));
    }

    fRawOut.clear();
    fProcessedOut.clear();
    const std::size_t frame = fBlock.size();
    std::size_t count = data.size() / 2;
    const std::uint8_t* in = data.data();
    while (count > 0) {
        // With a frame of 320 and 300 samples waiting, a buffer of 50 first gives 20 to complete
        // the frame, which is run and emptied; the other 30 then wait for the next buffer.
        const std::size_t take = std::min(count, frame - fBlockFill);
        std::memcpy(fBlock.data() + fBlockFill, in, take * 2);
        fBlockFill += take;
        in += take * 2;
        count -= take;
        if (fBlockFill < frame)
            break;
        // Must come before run, which works in place and overwrites the raw samples.
        appendBytes(fRawOut, fBlock);
        fPreprocessor->run(fBlock);
        applyGainLocked(fBlock);
        appendBytes(fProcessedOut, fBlock);
        fBlockFill = 0;
    }
    // Both are empty when the buffer completed no frame; its samples then wait in fBlock.
    return writeBothLocked(fRawOut, fProcessedOut);
}

HRESULT CWavWriter::flushBlockLocked()
{
    if (fBlockFill == 0 || !fPreprocessor)
        return S_OK;
    const std::size_t waiting = fBlockFill;
    // Cleared before writing, so that a failed write does not leave the same samples to be written
    // again.
    fBlockFill = 0;
    fScratch.assign(fBlock.begin(), fBlock.begin() + static_cast<std::ptrdiff_t>(waiting));
    // The frame is filled up with silence to run it; only the samples that came are written.
    std::fill(fBlock.begin() + static_cast<std::ptrdiff_t>(waiting), fBlock.end(), 0);
    // If processing was switched off while they waited, the samples get only the gain.
    if (fSettings.wantsProcessing())
        fPreprocessor->run(fBlock);
    applyGainLocked(std::span(fBlock).first(waiting));
    return writeBothLocked(bytesOf(fScratch), bytesOf(std::span(fBlock).first(waiting)));
}

HRESULT CWavWriter::writeBothLocked(
    std::span<const std::uint8_t> raw, std::span<const std::uint8_t> processed)
{
    // Near the largest size only the whole samples that fit go in, the same ones into both files,
    // so that they end together.
    const bool copying = fCopy.isOpen() && fCopy.hasHeader();
    std::size_t fits = std::min<std::size_t>(processed.size(), fTarget.room());
    if (copying)
        fits = std::min<std::size_t>(fits, fCopy.room());
    // Guards the remainder below against a block size of zero.
    const std::size_t block = std::max<std::size_t>(fFormat.blockAlign, 1);
    // With 400 bytes to write, room for 101 and 2-byte blocks, 100 bytes go in.
    fits -= fits % block;
    const bool cut = fits < processed.size();
    if (cut) {
        raw = raw.first(std::min(raw.size(), fits));
        processed = processed.first(fits);
    }
    // The copy is written first; if that fails, the target does not get this buffer either.
    if (copying) {
        const HRESULT hr = fCopy.writeAudio(raw);
        if (media::failed(hr))
            return hr;
    }
    const HRESULT hr = fTarget.writeAudio(processed);
    // A cut counts as a failure even though the write succeeded, which makes doRenderSample
    // complete the files and end the recording. A real write error takes precedence.
    return media::succeeded(hr) && cut ? kResultFileTooLarge : hr;
}

void CWavWriter::applyGainLocked(std::span<std::int16_t> samples) const
{
    if (fGain == 1.0 || !is16BitPcmLocked())
        return;
    for (std::int16_t& s : samples) {
        // Rounds toward zero: with a gain of 0.5, 3 becomes 1 and -3 becomes -1.
        double v = std::trunc(static_cast<double>(s) * fGain);
        // clamp lets NaN through, and converting that to an integer is undefined.
        if (std::isnan(v))
            v = 0.0;
        // Loud samples saturate instead of wrapping: 20000 at a gain of 2 becomes 32767.
        s = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

} // namespace zavrec
