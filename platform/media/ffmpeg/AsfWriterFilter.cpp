#include "platform/media/ffmpeg/AsfWriterFilter.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

#include "platform/files/HandedFiles.h"
#include "platform/media/InputPin.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/ffmpeg/FfmpegFilterResult.h"
#include "platform/wmf/TempFileTarget.h"
#include "platform/wmf/WmaWriter.h"
#include "platform/wmf/WmfError.h"

namespace media {

namespace {

// The least room kept ahead of a take's file: more than the packets the encoder and the muxer hold
// back and the end written at the finish (a second or two of the largest profile, 48 kbit/s).
constexpr std::int64_t kRoomAhead = 16 * 1024;
// Kept in steps of a few seconds of the take, so that the file system is asked seldom, and a take
// that lost the race for the last room ends within seconds of the disk being full.
constexpr std::int64_t kRoomSteps[] = { 32 * 1024, kRoomAhead };

} // namespace

using platform::wmf::PcmFormat;
using platform::wmf::TempFileTarget;
using platform::wmf::WmaWriter;
using platform::wmf::WmfError;
using platform::wmf::WmProfile;

AsfWriterFilter::AsfWriterFilter() = default;

AsfWriterFilter::~AsfWriterFilter()
{
    // A filter dropped without being stopped leaves no half-written file behind.
    dropFile();
}

HRESULT AsfWriterFilter::configureFilterUsingProfile(const WmProfile& profile)
{
    if (state() != FilterState::Stopped)
        return VFW_E_NOT_STOPPED;
    if (profile.sampleRate == 0 || profile.channels == 0)
        return E_INVALIDARG;
    std::lock_guard lock(fMutex);
    fProfile = profile;
    return S_OK;
}

std::optional<WmProfile> AsfWriterFilter::profile() const
{
    std::lock_guard lock(fMutex);
    return fProfile;
}

HRESULT AsfWriterFilter::setFileName(const std::filesystem::path& file)
{
    if (state() != FilterState::Stopped)
        return VFW_E_NOT_STOPPED;
    if (file.empty())
        return E_INVALIDARG;
    std::lock_guard lock(fMutex);
    fFile = file;
    return S_OK;
}

std::filesystem::path AsfWriterFilter::fileName() const
{
    std::lock_guard lock(fMutex);
    return fFile;
}

HRESULT AsfWriterFilter::checkMediaType(const MediaType& type)
{
    if (!type.isPcm() || type.format->bitsPerSample != 16 || !type.format->isConsistentPcm())
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (type.format->channels < 1 || type.format->channels > 2)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT AsfWriterFilter::onActive()
{
    std::lock_guard lock(fMutex);
    if (!input().isConnected())
        return S_OK;
    const MediaType& type = input().connectionMediaType();
    if (!fProfile || fFile.empty())
        return E_UNEXPECTED; // configured before the graph runs, as the recorder does
    try {
        // A take's part: kept by every clean-up until the take is recovered.
        auto target = std::make_unique<TempFileTarget>(fFile, platform::files::InProgressFile::Kind::Take);
        const PcmFormat in { type.format->samplesPerSec, type.format->channels };
        // The encoder writes the very file made here, whatever its working name denotes by the
        // time it opens it; a program that awaits the take's file holds that file from now on.
        const std::filesystem::path self = platform::files::handed::nameOfOpen(target->fd());
        platform::files::handed::made(fFile, target->fd(), target->tempPath());
        // A take is flushed packet by packet, so that a kill leaves all but its last packet.
        fWriter = std::make_unique<WmaWriter>(
            self.empty() ? target->tempPath() : self, *fProfile, in, WmaWriter::Flushing::EachPacket);
        fTarget = std::move(target);
        fChannels = in.channels;
        fFailed = false;
        fRoomKeptTo = 0;
        return S_OK;
    } catch (const WmfError& e) {
        fWriter.reset();
        return resultOf(e);
    } catch (const std::bad_alloc&) {
        fWriter.reset();
        return E_OUTOFMEMORY;
    }
}

HRESULT AsfWriterFilter::doRenderSample(const SamplePtr& sample)
{
    std::lock_guard lock(fMutex);
    if (!fWriter)
        return fFailed ? E_FAIL : VFW_E_WRONG_STATE;
    const auto bytes = sample->data();
    const std::size_t frames = bytes.size() / (std::size_t(2) * fChannels);
    if (frames == 0)
        return S_OK;
    try {
        if (!keepRoomLocked()) {
            // The disk is about to be full: the take ends here, whole, in the room kept for it.
            fWriter->finish();
            fWriter.reset();
            fTarget->commit();
            fTarget.reset();
            fFailed = true;
            return ::HRESULT_FROM_WIN32(::ERROR_DISK_FULL);
        }
        fWriter->write(reinterpret_cast<const std::int16_t*>(bytes.data()), frames);
        return S_OK;
    } catch (const WmfError& e) {
        // The renderer posts the failure.
        keepTakeLocked(false);
        return resultOf(e);
    } catch (const std::bad_alloc&) {
        keepTakeLocked(false);
        return E_OUTOFMEMORY;
    }
}

void AsfWriterFilter::onEndOfStream()
{
    finishFile(true);
}

HRESULT AsfWriterFilter::onInactive()
{
    return finishFile(true);
}

HRESULT AsfWriterFilter::finishFile(bool notify)
{
    HRESULT hr = S_OK;
    {
        std::lock_guard lock(fMutex);
        if (!fWriter)
            return S_OK;
        bool complete = false;
        try {
            fWriter->finish();
            complete = true;
            fWriter.reset();
            fTarget->commit();
            fTarget.reset();
        } catch (const WmfError& e) {
            hr = resultOf(e);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
        // The target stays as it was either way.
        if (failed(hr))
            keepTakeLocked(complete);
    }
    // Posted before the renderer's EC_COMPLETE, which the graph then holds back.
    if (failed(hr) && notify)
        notifyEvent(EC_ERRORABORT, hr);
    return hr;
}

void AsfWriterFilter::keepTakeLocked(bool complete)
{
    const std::int64_t whole = fWriter && !complete ? fWriter->wholeBytes() : 0;
    // Closed first: FFmpeg's last buffered bytes, if it writes any, are cut off below.
    fWriter.reset();
    if (fTarget)
        fTarget->abandon(whole > 0 ? std::optional<std::uintmax_t>(whole) : std::nullopt);
    fTarget.reset();
    fFailed = true;
}

bool AsfWriterFilter::keepRoomLocked()
{
    if (fRoomKeptTo < 0 || !fTarget || fTarget->fd() < 0)
        return true;
    struct stat st { };
    if (::fstat(fTarget->fd(), &st) != 0)
        return true;
    if (st.st_size + kRoomAhead <= fRoomKeptTo)
        return true;
    for (const std::int64_t step : kRoomSteps) {
        if (::fallocate(fTarget->fd(), FALLOC_FL_KEEP_SIZE, st.st_size, kRoomAhead + step) == 0) {
            fRoomKeptTo = st.st_size + kRoomAhead + step;
            return true;
        }
        if (errno != ENOSPC && errno != EDQUOT) {
            // A file system that keeps no room ahead: a full disk fails the write itself.
            fRoomKeptTo = -1;
            return true;
        }
    }
    // A take that never had room fails as it writes.
    return fRoomKeptTo == 0;
}

void AsfWriterFilter::dropFile()
{
    std::lock_guard lock(fMutex);
    fWriter.reset();
    fTarget.reset();
}

} // namespace media
