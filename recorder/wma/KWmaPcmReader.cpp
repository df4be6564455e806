/*
 * Delivers one WMA file, or the files and pauses of a playlist, as one run of 16-bit PCM samples.
 * An open call must come first: it fixes the sample rate and channels that later files are
 * requested in. readWmaPcm then copies from fBuffer and calls nextWmaPcmSample when that is used
 * up, which decodes a portion, moves to the next file, or reports a pause to be filled with
 * silence. End and error are remembered in fEnd and fError until the next open.
 */
#include "wma/KWmaPcmReader.h"

#include "platform/wmf/PcmReader.h"
#include "platform/wmf/WmfError.h"
#include "segments/KDubPlaylist.h"
#include "wma/WmaResults.h"

#include <algorithm>
#include <cstring>

namespace zavrec {

namespace {
// Samples decoded per portion in hand.
constexpr std::size_t kPortion = 8192;
} // namespace

KWmaPcmReader::KWmaPcmReader() = default;
KWmaPcmReader::~KWmaPcmReader() = default;

// Drops the reader and the samples in hand, so nothing decoded before the failure is delivered
// later.
void KWmaPcmReader::failWith(ResultCode code, std::string text)
{
    fReader.reset();
    fBuffer.clear();
    fReadPos = 0;
    fError = code;
    fErrorText = std::move(text);
    wma::trace("wma reader: " + fErrorText);
}

bool KWmaPcmReader::openFirst(
    const std::filesystem::path& source, std::uint32_t& sampleRate, std::uint16_t& channels)
{
    // Clears the old end and error too, so the object can be opened again after either. On failure
    // sampleRate and channels stay as the caller set them.
    closeWmaPcm();
    fEnd = false;
    fError = 0;
    fErrorText.clear();
    try {
        fReader = std::make_unique<platform::wmf::PcmReader>(source);
    } catch (const platform::wmf::WmfError& e) {
        failWith(ZAVREC_E_WMA_OPEN, e.what());
        return false;
    }
    fSampleRate = fReader->format().sampleRate;
    fChannels = fReader->format().channels;
    sampleRate = fSampleRate;
    channels = fChannels;
    return true;
}

bool KWmaPcmReader::openWmaPcm(
    const std::filesystem::path& source, std::uint32_t& sampleRate, std::uint16_t& channels)
{
    return openFirst(source, sampleRate, channels);
}

bool KWmaPcmReader::openWmaPcm(KDubPlaylist& list, std::uint32_t& sampleRate, std::uint16_t& channels)
{
    list.rewind();
    const auto first = list.nextFile();
    if (!first) {
        closeWmaPcm();
        failWith(ZAVREC_E_WMA_OPEN, "the playlist is empty");
        return false;
    }
    return openFirst(*first, sampleRate, channels);
}

ResultCode KWmaPcmReader::reopenWmaPcm(const std::filesystem::path& path)
{
    fReader.reset();
    try {
        // Asks for the first file's format, since the caller was told only that one: after a 44100
        // Hz stereo file, a 22050 Hz mono one is also requested as 44100 Hz stereo.
        fReader = std::make_unique<platform::wmf::PcmReader>(
            path, platform::wmf::PcmFormat { fSampleRate, fChannels });
    } catch (const platform::wmf::WmfError& e) {
        failWith(ZAVREC_E_WMA_OPEN, e.what());
        return ZAVREC_E_WMA_OPEN;
    }
    return wma::kOk;
}

// Here ZAVREC_E_NEXT_FILE is no failure but means that a pause is due. The pause is asked about
// before the next file, so its silence comes out before that file is opened. A file that gives no
// samples is passed over by another turn of the loop.
ResultCode KWmaPcmReader::nextWmaPcmSample(KDubPlaylist* list)
{
    for (;;) {
        if (list && list->pauseDue())
            return ZAVREC_E_NEXT_FILE;
        if (list && list->wantsNextFile()) {
            const auto next = list->nextFile();
            if (!next)
                return wma::kNoMoreSamples;
            if (const ResultCode rc = reopenWmaPcm(*next); rc != wma::kOk)
                return rc;
        }
        if (!fReader)
            return fError ? fError : wma::kNoMoreSamples;
        fBuffer.resize(kPortion);
        fReadPos = 0;
        std::size_t got = 0;
        try {
            got = fReader->readSamples(fBuffer.data(), fBuffer.size());
        } catch (const platform::wmf::WmfError& e) {
            failWith(ZAVREC_E_WMA_OPEN, e.what());
            return fError;
        }
        // Shrinks the buffer to what was decoded, as readWmaPcm takes its size for the end of the
        // valid samples.
        fBuffer.resize(got);
        if (got > 0)
            return wma::kOk;
        // The current file has ended.
        if (!list)
            return wma::kNoMoreSamples;
        if (list->beginPause(fSampleRate, fChannels))
            return ZAVREC_E_NEXT_FILE;
    }
}

// n and the result count 16-bit samples, not bytes. A short count means the end was reached: with
// 3000 samples left and n = 8192 it returns 3000, then 0. A playlist must be passed on every call;
// with null the stream ends with the current file.
std::int32_t KWmaPcmReader::readWmaPcm(std::int16_t* destination, std::int32_t n, KDubPlaylist* list)
{
    if (fEnd || fError || n <= 0)
        return 0;
    std::int32_t written = 0;
    while (written < n) {
        if (fReadPos >= fBuffer.size()) {
            const ResultCode rc = nextWmaPcmSample(list);
            if (rc == wma::kNoMoreSamples) {
                fEnd = true;
                break;
            }
            if (rc == ZAVREC_E_NEXT_FILE) {
                // Takes no more silence than there is room for: with n = 4096 and 1000 written it
                // asks for 3096. fBuffer stays used up, so the next call asks for the rest of the
                // pause first.
                const std::size_t silence = list->takePause(static_cast<std::size_t>(n - written));
                std::memset(destination + written, 0, silence * sizeof(std::int16_t));
                written += static_cast<std::int32_t>(silence);
                continue;
            }
            if (rc != wma::kOk) {
                if (!fError)
                    failWith(rc, "reading failed");
                // A failure is not an end: the caller sees 0 and asks lastError().
                return 0;
            }
        }
        // What does not fit stays for the next call: of an 8192-sample portion, n = 5000 takes
        // 5000 and leaves 3192.
        const std::size_t take = std::min(fBuffer.size() - fReadPos, static_cast<std::size_t>(n - written));
        std::memcpy(destination + written, fBuffer.data() + fReadPos, take * sizeof(std::int16_t));
        fReadPos += take;
        written += static_cast<std::int32_t>(take);
    }
    return written;
}

// Leaves fError and fEnd alone, so the cause of a failure can still be asked for after closing.
void KWmaPcmReader::closeWmaPcm()
{
    fReader.reset();
    fBuffer.clear();
    fReadPos = 0;
}

} // namespace zavrec
