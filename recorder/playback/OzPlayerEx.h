#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "graph/IGraphCompletedEvent.h"
#include "graph/IGraphErrorCallback.h"
#include "graph/KDSGraph.h"
#include "platform/media/ffmpeg/RenderFile.h"
#include "segments/KSegmentList.h"

namespace zavrec::dshow {

// A player of the recorder: the main player (identifier 0), which plays a recording and skips
// the cut segments of the recorder's segment list, and the clip player (identifier 1), which
// plays short clips beside it. It renders the file into its graph, plays it, and reports the
// end of playback with its identifier through IGraphCompletedEvent.
//
// Cuts are played by stop positions: the graph plays up to the start of the next cut, and
// when it gets there (OnComplete on the event thread) the player starts again at the cut's
// stop. Start positions are looked up in the segment list just as seek positions are, so a
// start inside a cut begins after it, and every playback, also the one after a playback that
// ran to its end, honours the cuts. A cut whose start lies after its stop is refused (played
// through): following it would jump backwards and could play for ever.
//
// A playback always ends with one completion: at the end of the file, or after an error the
// graph met while playing, which is first reported to the error callback. stopPlayback ends
// it silently, as the caller asked for it.
class OzPlayerEx : public KDSGraph {
public:
    static constexpr std::uint8_t kMainPlayer = 0;
    static constexpr std::uint8_t kClipPlayer = 1;
    // The volume value that means none was set.
    static constexpr long kNoVolume = 1;

    OzPlayerEx(std::uint8_t identifier, IGraphCompletedEvent* completed);
    ~OzPlayerEx() override;

    // The cut segments to skip (not owned; none for the clip player). `guard`, when given, is
    // held while the list is read, as the list's owner changes it under that lock.
    void setSegments(const KSegmentList* segments, std::mutex* guard = nullptr);
    // Errors met while playing; not owned, may be none.
    void setErrorCallback(IGraphErrorCallback* callback);
    // How the audio renderer is made; by default the system's (see media::renderFile).
    void setRendererFactory(media::AudioRendererFactory factory);

    // S_FALSE (and nothing changes) while the graph is not stopped. Otherwise the graph is
    // emptied and the file rendered into it (its failure returned, the graph left empty), the
    // volume set when one was, and with autoPlay the playback started at 0.
    HRESULT initPlayback(const std::filesystem::path& file, bool autoPlay);
    // Plays from `start` (100 ns units; moved out of a cut, negative read as 0).
    HRESULT startPlayback(REFERENCE_TIME start);
    HRESULT pausePlayback();
    HRESULT continuePlaying();
    // Stops, releases the file and reports no completion.
    HRESULT stopPlayback();
    // Hundredths of a decibel, 0 full volume, -10000 silence; kept for the next file as well.
    HRESULT setPlaybackVolume(long volume);
    HRESULT getPlaybackPosition(REFERENCE_TIME& position);
    // Positions the graph without running it (moved out of a cut, negative read as 0).
    HRESULT setPlaybackPosition(REFERENCE_TIME position);

    std::uint8_t identifier() const { return fIdentifier; }
    std::filesystem::path fileName() const;

protected:
    void OnInternalError(HRESULT hr, const std::string& description) override;
    void OnDsError(HRESULT hr, const std::string& description) override;
    void OnComplete() override;

private:
    // Where playback from `position` goes: the position moved out of any cut, the index of
    // the next cut and the start of that cut (none: to the end of the file).
    struct Range {
        REFERENCE_TIME start = 0;
        std::int32_t nextCut = -1;
        std::optional<REFERENCE_TIME> stop;
    };
    Range lookUp(REFERENCE_TIME position) const;
    // Positions the graph at the range and remembers its cut.
    HRESULT position(const Range& range);
    // The stop of cut `index`, or none.
    std::optional<REFERENCE_TIME> cutStop(std::int32_t index) const;
    // Ends the playback: the file released, the error (when there is one) and the completion
    // reported.
    void endPlayback(std::optional<HRESULT> error, const std::string& description);
    // True when every renderer of the graph has taken its end of stream: a completion notice
    // that comes after a stop or a new file is stale.
    bool renderersAtEnd();
    media::BasicAudio* basicAudio();

    const std::uint8_t fIdentifier;
    IGraphCompletedEvent* const fCompleted;
    std::atomic<IGraphErrorCallback*> fErrorCallback { nullptr };

    // Serialises the player's operations with its event thread; never held while reporting.
    mutable std::recursive_mutex fPlayLock;
    const KSegmentList* fSegments = nullptr;
    std::mutex* fSegmentsGuard = nullptr;
    media::AudioRendererFactory fRendererFactory;
    std::int32_t fSegmentIndex = -1; // the cut the graph plays towards; -1: none
    // A playback ended by an error; its completion follows through the event queue.
    bool fCompletionOwed = false;
    std::filesystem::path fFileName;
    long fVolume = kNoVolume;
};

} // namespace zavrec::dshow
