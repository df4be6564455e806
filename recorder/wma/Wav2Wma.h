#pragma once

#include "wma/IWav2WmaCompletedCallback.h"
#include "zavrec/ZavRecErrors.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace zavrec {

// Encodes a WAV file into a WMA file with a .prx profile on a thread of its own (wav2wma).
// convert() checks everything that can be checked at once (profile, source, target) and
// returns; the end comes through the callback. The recorder keeps one converter for its
// lifetime and reuses it.
class Wav2Wma {
public:
    explicit Wav2Wma(IWav2WmaCompletedCallback* callback);
    Wav2Wma(const Wav2Wma&) = delete;
    Wav2Wma& operator=(const Wav2Wma&) = delete;
    // Stops a running conversion (its target is not written, no callback) and waits for it.
    ~Wav2Wma();

    // Results: 0 when the conversion runs; the profile codes of loadWmaProfile;
    // ZAVREC_E_SET_FILE_NAME when the target cannot be created; a system code when the WAV
    // file is missing (0x80070002) or not decodable audio (VFW_E_UNSUPPORTED_STREAM);
    // ZAVREC_E_FFMPEG_LOAD when FFmpeg cannot be loaded;
    // VFW_E_WRONG_STATE while another conversion runs (that one goes on undisturbed).
    // May be called from inside the callback, to start the next conversion.
    ResultCode convert(const std::filesystem::path& wav, const std::filesystem::path& wma,
        const std::filesystem::path& profile);

    bool isConverting() const;

private:
    struct Job;
    void run(std::stop_token stop, Job& job);

    IWav2WmaCompletedCallback* fCallback;
    mutable std::mutex fMutex;
    bool fBusy = false;
    std::jthread fWorker;
};

} // namespace zavrec
