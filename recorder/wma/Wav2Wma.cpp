#include "wma/Wav2Wma.h"

#include "platform/wmf/PcmReader.h"
#include "platform/wmf/TempFileTarget.h"
#include "platform/wmf/WmaWriter.h"
#include "platform/wmf/WmfError.h"
#include "wma/LoadWmaProfile.h"
#include "wma/WmaResults.h"

#include <vector>

namespace zavrec {

using platform::wmf::WmfError;

struct Wav2Wma::Job {
    std::unique_ptr<platform::wmf::PcmReader> reader;
    std::unique_ptr<platform::wmf::TempFileTarget> target;
    std::unique_ptr<platform::wmf::WmaWriter> writer;
};

Wav2Wma::Wav2Wma(IWav2WmaCompletedCallback* callback)
    : fCallback(callback)
{
}

Wav2Wma::~Wav2Wma()
{
    fWorker.request_stop();
    if (fWorker.joinable())
        fWorker.join();
}

bool Wav2Wma::isConverting() const
{
    std::lock_guard lock(fMutex);
    return fBusy;
}

ResultCode Wav2Wma::convert(const std::filesystem::path& wav, const std::filesystem::path& wma,
    const std::filesystem::path& profilePath)
{
    std::unique_lock lock(fMutex);
    if (fBusy) {
        // Starting over would leave the first caller waiting for an end that never comes.
        wma::trace("wav2wma: a conversion is already running; " + wav.string() + " refused");
        return wma::kWrongState;
    }

    platform::wmf::WmProfile profile;
    if (const ResultCode rc = loadWmaProfile(profilePath, profile); rc != wma::kOk)
        return rc;

    auto job = std::make_unique<Job>();
    try {
        job->reader = std::make_unique<platform::wmf::PcmReader>(wav);
    } catch (const WmfError& e) {
        wma::trace(std::string("wav2wma: ") + e.what());
        return wma::resultFromWmfError(e);
    }
    if (job->reader->sourceFormat().channels > 2) {
        wma::trace("wav2wma: " + wav.string() + " has more than two channels");
        return wma::kUnsupportedStream;
    }
    try {
        job->target = std::make_unique<platform::wmf::TempFileTarget>(wma);
        job->writer = std::make_unique<platform::wmf::WmaWriter>(
            job->target->tempPath(), profile, job->reader->sourceFormat());
    } catch (const WmfError& e) {
        wma::trace(std::string("wav2wma: ") + e.what());
        if (e.kind() == WmfError::Kind::LibraryMissing)
            return ZAVREC_E_FFMPEG_LOAD;
        return e.kind() == WmfError::Kind::WriteFailed ? ZAVREC_E_SET_FILE_NAME : ZAVREC_E_PROFILE_CONFIGURE;
    }

    fBusy = true;
    // The thread of the previous conversion may still be returning from its callback (it
    // may even be the caller); the new thread waits for it instead of this call.
    std::jthread previous = std::move(fWorker);
    fWorker = std::jthread(
        [this, job = std::move(job), previous = std::move(previous)](std::stop_token stop) mutable {
            if (previous.joinable())
                previous.join();
            run(stop, *job);
        });
    return wma::kOk;
}

void Wav2Wma::run(std::stop_token stop, Job& job)
{
    ResultCode result = wma::kOk;
    std::string description;
    try {
        std::vector<std::int16_t> buffer(16384);
        const std::size_t channels = job.reader->format().channels;
        buffer.resize(buffer.size() / channels * channels);
        while (!stop.stop_requested()) {
            const std::size_t n = job.reader->readSamples(buffer.data(), buffer.size());
            if (n == 0)
                break;
            job.writer->write(buffer.data(), n / channels);
        }
        if (!stop.stop_requested())
            job.writer->finish();
    } catch (const WmfError& e) {
        result = wma::resultFromWmfError(e);
        description = e.what();
    } catch (const std::exception& e) {
        result = wma::kUnexpected;
        description = e.what();
    }
    // Release both files before anyone hears of the end.
    job.writer.reset();
    job.reader.reset();
    {
        // The finished file appears under its name as the converter becomes free, in one step: a
        // client that starts the next conversion as soon as it sees the file is never refused as
        // busy.
        std::lock_guard lock(fMutex);
        if (result == wma::kOk && !stop.stop_requested()) {
            try {
                job.target->commit();
            } catch (const WmfError& e) {
                result = wma::resultFromWmfError(e);
                description = e.what();
            }
        }
        job.target.reset();
        fBusy = false;
    }
    if (stop.stop_requested())
        return;
    if (result != wma::kOk)
        wma::trace("wav2wma: " + description);
    try {
        if (result == wma::kOk)
            fCallback->onWav2WmaCompleted();
        else
            fCallback->onWav2WmaError(result, description);
    } catch (...) {
        // Nothing may leave the converter's thread; the recorder reports its own failures.
    }
}

} // namespace zavrec
