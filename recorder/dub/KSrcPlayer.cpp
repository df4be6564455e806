#include "dub/KSrcPlayer.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "platform/media/MediaSeeking.h"
#include "platform/media/ffmpeg/RenderFile.h"

namespace zavrec {

using namespace media;

class KSrcPlayer::InnerGraph final : public dshow::KDSGraph {
public:
    explicit InnerGraph(KSrcPlayer& owner)
        : fOwner(owner)
    {
    }
    ~InnerGraph() override { stopEventThread(); }

protected:
    // A damaged file just ends the dub early; the recording goes on.
    void OnInternalError(HRESULT, const std::string&) override { }
    void OnDsError(HRESULT, const std::string&) override { }
    void OnComplete() override { fOwner.onInnerComplete(); }

private:
    KSrcPlayer& fOwner;
};

KSrcPlayer::KSrcPlayer()
    : fStub(std::make_shared<KStubFilter>())
    , fInner(std::make_unique<InnerGraph>(*this))
{
    // The decoder runs as fast as the queue lets it; nothing in the inner graph keeps time.
    fInner->graph().setClock(nullptr);
}

KSrcPlayer::~KSrcPlayer()
{
    // The output thread reads the stub renderer; it must end before anything else goes.
    BaseFilter::stop();
    // A completion being handled right now reaches into fInner: let it end before fInner goes.
    fInner->stopEventThread();
    fInner->clear();
    fInner.reset();
}

HRESULT KSrcPlayer::CreateInstance(std::shared_ptr<KSrcPlayer>& result)
{
    try {
        result = std::make_shared<KSrcPlayer>();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

std::vector<MediaType> KSrcPlayer::offeredTypes() const
{
    return { MediaType::pcm(KStubFilter::kOutputRate, KStubFilter::kOutputChannels, 16) };
}

PoolProperties KSrcPlayer::decidePool(const MediaType&)
{
    return { kBufferCount, kBufferBytes };
}

HRESULT KSrcPlayer::fillBuffer(MediaSample& sample, std::stop_token stop)
{
    // No times: the buffers are taken downstream as they come, at the pace of whoever takes them.
    const HRESULT hr = readData(sample, stop);
    sample.clearTime();
    sample.setSyncPoint(true);
    return hr;
}

HRESULT KSrcPlayer::readData(MediaSample& sample, std::stop_token stop)
{
    const auto buffer = sample.buffer();
    if (!fPlaying.load()) {
        const std::size_t n = std::min(buffer.size(), kSilenceBytes);
        std::fill_n(buffer.begin(), n, std::uint8_t { 0 });
        sample.setActualLength(n);
        return S_OK;
    }
    std::size_t length = 0;
    REFERENCE_TIME start = -1;
    REFERENCE_TIME end = -1;
    const HRESULT hr = fStub->readBuffer(buffer, length, start, end, stop);
    sample.setActualLength(length);
    // A completed file stands rewound; with loop on, it starts again here.
    if (fLoop.load() && fRewound.exchange(false))
        fInner->run();
    return hr;
}

void KSrcPlayer::onInnerComplete()
{
    std::lock_guard lock(fControlMutex);
    // A graph that runs again was restarted since it completed (the player was stopped, or a
    // new file set): that stream is not the one that ended.
    if (!fPlaying.load() || fInner->graph().state() != FilterState::Stopped)
        return;
    fInner->stop();
    REFERENCE_TIME start = 0;
    fInner->setPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    fRewound = true;
}

void KSrcPlayer::flushDownstream()
{
    if (state() != FilterState::Paused || !output().isConnected())
        return;
    // Positioning a streaming source flushes everything downstream and restarts its thread,
    // which a flush alone would end.
    REFERENCE_TIME start = 0;
    SourceFilter::setPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

HRESULT KSrcPlayer::SetFileName(const std::u16string& path, const MediaType*)
{
    try {
        std::lock_guard lock(fControlMutex);
        if (!path.empty() && path == fFileName)
            return S_OK;
        fPlaying = false;
        fRewound = false;
        fInner->clear();
        fFileName = path;
        fStub->clearQueue();
        flushDownstream();
        if (path.empty())
            return S_OK;

        const std::filesystem::path file(path);
        HRESULT hr = fInner->addFilter(fStub, file.string());
        if (succeeded(hr))
            hr = renderFile(fInner->graph(), file, [] { return std::shared_ptr<BaseFilter>(); });
        if (failed(hr)) {
            fInner->clear();
            fFileName.clear();
            return hr;
        }
        fStub->prepareResampler();
        hr = fInner->run();
        fPlaying = succeeded(hr);
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT KSrcPlayer::GetCurFile(std::u16string& path, MediaType*)
{
    std::lock_guard lock(fControlMutex);
    path = fFileName;
    return S_OK;
}

HRESULT KSrcPlayer::stop()
{
    std::lock_guard lock(fControlMutex);
    fInner->stop();
    const HRESULT stopped = SourceFilter::stop();
    if (failed(stopped) || !fPlaying.load())
        return stopped;
    // Back to the file's start, decoded ahead while the recording graph stands still.
    fRewound = false;
    REFERENCE_TIME start = 0;
    const HRESULT hr
        = fInner->setPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    fInner->run();
    return hr;
}

HRESULT KSrcPlayer::getDuration(REFERENCE_TIME&)
{
    return E_NOTIMPL;
}

HRESULT KSrcPlayer::getCurrentPosition(REFERENCE_TIME&)
{
    return E_NOTIMPL;
}

HRESULT KSrcPlayer::getStopPosition(REFERENCE_TIME&)
{
    return E_NOTIMPL;
}

HRESULT KSrcPlayer::setPositions(REFERENCE_TIME*, std::uint32_t, REFERENCE_TIME*, std::uint32_t)
{
    return S_OK;
}

} // namespace zavrec
