#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "graph/KDSGraph.h"
#include "zavrec/ZavRecErrors.h"

namespace zavrec {
class CWavWriter;
class ConversionTarget;
}

namespace zavrec::dshow {

// What AdpcmEncoder and PcmEncoder share: a graph that turns one WAV file into another,
//   "File Source" (our WAV parser) -> "ACM Wrapper" (a codec of the compressor catalog)
//   -> "WavWriter",
// run without a clock so the file converts as fast as the filters work. The end is reported on
// the event thread; the converted file appears under its name only once it is complete.
//
// Results of convert(): the run's result (success), or the step that failed:
//   ZAVREC_E_WMA_OPEN           the source cannot be opened
//   ZAVREC_E_CONNECT_FIRST      the source is not a WAV file we read
//   ZAVREC_E_CONVERSION_GRAPH   no compressor of that name
//   ZAVREC_E_WAV_WRITER         the compressor or the writer cannot be added or made
//   ZAVREC_E_SET_FILE_NAME      the target's name is refused or no file can be made beside it
//   ZAVREC_E_CONNECT_SECOND     the compressor does not take the source's audio
//   ZAVREC_E_FFMPEG_LOAD        ... because FFmpeg, which it stands on, cannot be loaded
//   ZAVREC_E_CONNECT_THIRD      the writer does not take the compressor's output (a stereo
//                               source: the writer takes mono only)
//   ZAVREC_E_RUN_CONVERSION     the clock cannot be removed, or the graph does not run
// Every failure leaves the graph empty and no file at the target.
class AcmConversionGraph : public KDSGraph {
public:
    ~AcmConversionGraph() override;

    // The codec filter of the last conversion (kept until the next one).
    std::shared_ptr<media::BaseFilter> compressor() const;

protected:
    struct Settings {
        std::string compressorName;
        // Blocks the caller until the graph reports a settled state after the run.
        bool waitUntilStarted = false;
    };

    explicit AcmConversionGraph(Settings settings);

    // A conversion that is still running is cut short first: it reports nothing and its
    // output is dropped.
    ResultCode convert(const std::filesystem::path& source, const std::filesystem::path& target);

    // On the event thread, with no lock of this graph held, so they may start the next
    // conversion.
    virtual void reportCompleted() = 0;
    virtual void reportFailed(ResultCode result, const std::string& description) = 0;

    // Takes the clock out of the graph; a separate step so tests can make it fail.
    virtual HRESULT removeReferenceClock();

    void OnComplete() override;
    void OnDsError(HRESULT hr, const std::string& description) override;
    void OnInternalError(HRESULT hr, const std::string& description) override;

private:
    struct Job;

    ResultCode buildAndRunLocked(const std::filesystem::path& source, const std::filesystem::path& target);
    void abandonLocked();
    void fail(HRESULT hr, const std::string& description);

    const Settings fSettings;
    // Guards the job and the compressor; never held while a report is made.
    mutable std::mutex fJobMutex;
    std::unique_ptr<Job> fJob;
    std::shared_ptr<media::BaseFilter> fCompressor;
};

} // namespace zavrec::dshow
