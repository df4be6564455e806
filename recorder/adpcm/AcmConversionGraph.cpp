#include "adpcm/AcmConversionGraph.h"

#include "platform/com/Trace.h"

#include <chrono>
#include <cstdio>

#include "adpcm/ConversionTarget.h"
#include "filters/CWavWriter.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/acm/AcmCodecs.h"
#include "platform/media/acm/AcmResult.h"
#include "platform/media/acm/WavParserSource.h"
#include "platform/wmf/FfmpegLibrary.h"

namespace zavrec::dshow {

using namespace media;

namespace {

// The writer's settings for a conversion: the audio as the codec gives it.
constexpr std::int32_t kTargetLevel = 17500;
constexpr double kBoost = 1.0;
// How long a caller that waits for the start waits at most.
constexpr std::chrono::seconds kStartWait(5);

using platform::com::trace;

// Whether FFmpeg, which the codecs stand on, can be loaded: without it a codec takes no audio.
bool ffmpegLoads()
{
    std::string why;
    if (platform::wmf::ff::loads(&why))
        return true;
    trace(why);
    return false;
}

} // namespace

struct AcmConversionGraph::Job {
    std::shared_ptr<CWavWriter> writer;
    std::unique_ptr<ConversionTarget> target;
};

AcmConversionGraph::AcmConversionGraph(Settings settings)
    : fSettings(std::move(settings))
{
    acm::registerAcmCodecs();
    // The end of the stream is ours to handle: a notice of a conversion that has been replaced
    // must not stop the one that runs now.
    setKeepRunning(true);
}

AcmConversionGraph::~AcmConversionGraph()
{
    stopEventThread();
    std::lock_guard lock(fJobMutex);
    abandonLocked();
}

std::shared_ptr<BaseFilter> AcmConversionGraph::compressor() const
{
    std::lock_guard lock(fJobMutex);
    return fCompressor;
}

HRESULT AcmConversionGraph::removeReferenceClock()
{
    return graph().setClock(nullptr);
}

void AcmConversionGraph::abandonLocked()
{
    clear();
    // The working file goes with the job.
    fJob.reset();
    // Notices of the run just cleared would otherwise be read as the next run's.
    graph().events().clear();
}

ResultCode AcmConversionGraph::convert(
    const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::lock_guard lock(fJobMutex);
    abandonLocked();
    const ResultCode result = buildAndRunLocked(source, target);
    if (failed(result)) {
        abandonLocked();
        trace("convert: " + source.string() + " -> " + target.string() + " failed");
    }
    return result;
}

ResultCode AcmConversionGraph::buildAndRunLocked(
    const std::filesystem::path& sourcePath, const std::filesystem::path& targetPath)
{
    auto source = std::make_shared<acm::WavParserSource>();
    HRESULT hr = source->load(sourcePath);
    if (failed(hr))
        return acm::isFileAccessError(hr) ? ZAVREC_E_WMA_OPEN : ZAVREC_E_CONNECT_FIRST;
    if (failed(addFilter(source, "File Source")))
        return ZAVREC_E_WMA_OPEN;

    fCompressor = findCompressorByName(fSettings.compressorName);
    if (!fCompressor)
        return ZAVREC_E_CONVERSION_GRAPH;
    if (failed(addFilter(fCompressor, "ACM Wrapper")))
        return ZAVREC_E_WAV_WRITER;

    auto job = std::make_unique<Job>();
    if (failed(CWavWriter::CreateInstance(job->writer)))
        return ZAVREC_E_WAV_WRITER;
    job->writer->setPreprocessorOptions(false, false, kTargetLevel);
    job->writer->setAudioBoost(kBoost);
    // Always a new file: the working file is empty, and appending to it would mean nothing.
    job->writer->setAppend(0);
    if (failed(addFilter(job->writer, CWavWriter::kFilterName)))
        return ZAVREC_E_WAV_WRITER;
    try {
        if (failed(job->writer->SetFileName(targetPath.u16string(), nullptr)))
            return ZAVREC_E_SET_FILE_NAME;
        if (failed(ConversionTarget::create(targetPath, job->target)))
            return ZAVREC_E_SET_FILE_NAME;
        if (failed(job->writer->SetFileName(job->target->workingFile().u16string(), nullptr)))
            return ZAVREC_E_SET_FILE_NAME;
    } catch (const std::exception&) {
        // A name that is not valid text cannot be handed to the writer.
        return ZAVREC_E_SET_FILE_NAME;
    }

    if (failed(connectFilters(*source, *fCompressor)))
        return ffmpegLoads() ? ZAVREC_E_CONNECT_SECOND : ZAVREC_E_FFMPEG_LOAD;
    if (failed(connectFilters(*fCompressor, *job->writer)))
        return ZAVREC_E_CONNECT_THIRD;
    // Without a clock the writer takes the samples as fast as they come. A graph that keeps
    // its clock would convert in real time, so this is a failure, not a warning.
    if (failed(removeReferenceClock()))
        return ZAVREC_E_RUN_CONVERSION;

    // The end may be reported before run() returns: the job is in place first.
    fJob = std::move(job);
    hr = run();
    if (failed(hr))
        return ZAVREC_E_RUN_CONVERSION;
    if (!fSettings.waitUntilStarted)
        return hr;
    FilterState state = FilterState::Stopped;
    return getState(kStartWait, state);
}

void AcmConversionGraph::OnComplete()
{
    std::unique_lock lock(fJobMutex);
    // A notice of a run that a newer conversion replaced finds the new writer still writing.
    if (!fJob || !fJob->writer->input().hasEndOfStream())
        return;
    // Stopping the writer completes the file's header; a failure there (a full disk) comes
    // back as a notice, which is read here, on the thread that reads notices.
    stop();
    HRESULT result = S_OK;
    MediaEvent event;
    while (graph().events().get(event, std::chrono::milliseconds(0)) == S_OK)
        if ((event.code == EC_ERRORABORT || event.code == EC_STREAM_ERROR_STOPPED) && succeeded(result))
            result = static_cast<HRESULT>(event.param1);
    std::unique_ptr<Job> job = std::move(fJob);
    clear();
    if (succeeded(result))
        result = job->target->commit();
    const std::filesystem::path target = job->target->target();
    job.reset();
    lock.unlock();

    if (succeeded(result)) {
        reportCompleted();
        return;
    }
    trace("convert: " + target.string() + " was not written: " + describeResult(result));
    reportFailed(result, describeResult(result));
}

void AcmConversionGraph::fail(HRESULT hr, const std::string& description)
{
    {
        std::lock_guard lock(fJobMutex);
        if (!fJob)
            return;
        clear();
        fJob.reset();
    }
    trace("convert: failed: " + description);
    reportFailed(hr, description);
}

void AcmConversionGraph::OnDsError(HRESULT hr, const std::string& description)
{
    fail(hr, description);
}

void AcmConversionGraph::OnInternalError(HRESULT hr, const std::string& description)
{
    fail(hr, description);
}

} // namespace zavrec::dshow
