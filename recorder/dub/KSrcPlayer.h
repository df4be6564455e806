#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "dub/ISourcePlayer.h"
#include "dub/KStubFilter.h"
#include "filters/IFileSinkFilter.h"
#include "graph/KDSGraph.h"
#include "platform/media/SourceFilter.h"

namespace zavrec {

// The source of the dub (background) sound of a recording: an endless stream of 44100 Hz
// stereo 16-bit PCM. The file is decoded in a graph of the player's own (file source and
// decoder -> stub renderer), which runs ahead of the output as far as the stub renderer's queue
// allows; the output thread takes the converted buffers out of that queue. Without a file the
// output is silence, in buffers of kSilenceBytes. At the end of the file the inner graph
// rewinds; with loop on it plays again, otherwise the output goes on with empty buffers. The
// stream never ends by itself.
//
// Stopping the player rewinds the file, and the inner graph decodes its start again at once, so
// the next run begins from the file's beginning without waiting for the decoder.
class KSrcPlayer final : public media::SourceFilter, public IFileSinkFilter, public ISourcePlayer {
public:
    static constexpr std::size_t kSilenceBytes = 2000;
    // A tenth of a second of the output format per buffer.
    static constexpr std::size_t kBufferBytes = 17640;
    static constexpr std::size_t kBufferCount = 4;

    KSrcPlayer();
    ~KSrcPlayer() override;

    // E_OUTOFMEMORY when the player cannot be made.
    static media::HRESULT CreateInstance(std::shared_ptr<KSrcPlayer>& result);

    // IFileSinkFilter. An empty name stops the file and makes the output silent; the current
    // name again (compared exactly, as the file system does) changes nothing; another name is
    // rendered into the inner graph and started. The failure of opening or rendering the file
    // is returned and leaves no file set. The type is ignored. While the player is paused, the
    // filters downstream are flushed so no buffer of the old file is mixed after the change.
    media::HRESULT SetFileName(const std::u16string& path, const media::MediaType* type) override;
    // The name set, empty when none; the type is not written.
    media::HRESULT GetCurFile(std::u16string& path, media::MediaType* type) override;

    // ISourcePlayer
    void setLoop(bool loop) override { fLoop = loop; }
    bool getLoop() override { return fLoop.load(); }

    media::HRESULT stop() override;

    // The stream is endless and starts where the file stands: it has no duration or position,
    // and positioning it does nothing.
    media::HRESULT getDuration(media::REFERENCE_TIME& duration) override;
    media::HRESULT getCurrentPosition(media::REFERENCE_TIME& position) override;
    media::HRESULT getStopPosition(media::REFERENCE_TIME& position) override;
    media::HRESULT setPositions(media::REFERENCE_TIME* current, std::uint32_t currentFlags,
        media::REFERENCE_TIME* stop, std::uint32_t stopFlags) override;

    KStubFilter& stubRenderer() { return *fStub; }
    bool isPlaying() const { return fPlaying.load(); }

protected:
    std::vector<media::MediaType> offeredTypes() const override;
    media::HRESULT fillBuffer(media::MediaSample& sample, std::stop_token stop) override;
    media::PoolProperties decidePool(const media::MediaType& type) override;

private:
    class InnerGraph;

    media::HRESULT readData(media::MediaSample& sample, std::stop_token stop);
    // Called on the inner graph's event thread when the file has been played out.
    void onInnerComplete();
    void flushDownstream();

    std::shared_ptr<KStubFilter> fStub;
    std::unique_ptr<InnerGraph> fInner;

    // Serialises the file changes, the stop and the inner graph's completion. The output thread
    // never takes it.
    std::mutex fControlMutex;
    std::u16string fFileName;

    std::atomic<bool> fLoop { false };
    std::atomic<bool> fPlaying { false };
    // The inner graph has completed and stands at the file's start again.
    std::atomic<bool> fRewound { false };
};

} // namespace zavrec
