// Times the component's WAV-to-WMA and WMA-to-WAV conversions on given files, to compare with
// ffmpeg doing the same:
//
//   bench_wma --make-speech 600 speech.wav          a 10-minute speech-like 22050 Hz mono WAV
//   bench_wma speech.wav out.wma out.wav [profile]  times wav2wma, then wma2wav of its result
//
//   time ffmpeg -v error -y -i speech.wav -c:a wmav2 -b:a 24k -ar 22050 -ac 1 ff.wma
//   time ffmpeg -v error -y -i ff.wma ff.wav
//
// The profile defaults to the shipped voice profile in the install root.

#include "SpeechLikeWav.h"
#include "bench/BenchMeasures.h"
#include "wma/Wav2Wma.h"
#include "wma/Wma2Wav.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::since;

class Done : public zavrec::IWav2WmaCompletedCallback {
public:
    void onWav2WmaCompleted() override { finish(0); }
    void onWav2WmaError(zavrec::ResultCode result, const std::string& description) override
    {
        std::fprintf(stderr, "wav2wma failed: %s\n", description.c_str());
        finish(result);
    }
    zavrec::ResultCode wait()
    {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [&] { return fDone; });
        return fResult;
    }

private:
    void finish(zavrec::ResultCode result)
    {
        std::lock_guard lock(fMutex);
        fDone = true;
        fResult = result;
        fChanged.notify_all();
    }
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fDone = false;
    zavrec::ResultCode fResult = 0;
};

std::filesystem::path defaultProfile(const char* argv0)
{
    // bin/bench_wma -> <root>/sounds/profiles/wma-mixed.zav.prx
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    const auto root
        = ec ? std::filesystem::path(argv0).parent_path().parent_path() : exe.parent_path().parent_path();
    return root / "sounds" / "profiles" / "wma-mixed.zav.prx";
}

} // namespace

// The write system calls this process made so far (Linux's per-process I/O counters); -1 when
// they cannot be read. WMA to WAV once wrote every 576 samples through a 4 KiB buffer.
long long writeCalls()
{
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (!io)
        return -1;
    long long calls = -1;
    char key[32];
    long long value = 0;
    while (std::fscanf(io, "%31[^:]: %lld\n", key, &value) == 2)
        if (std::strcmp(key, "syscw") == 0)
            calls = value;
    std::fclose(io);
    return calls;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make-speech") == 0) {
        bench::writeSpeechLikeWav(std::stod(argv[2]), argv[3]);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr,
            "usage: %s in.wav out.wma out.wav [profile.prx]\n"
            "       %s --make-speech seconds out.wav\n",
            argv[0], argv[0]);
        return 2;
    }
    const std::filesystem::path profile = argc > 4 ? std::filesystem::path(argv[4]) : defaultProfile(argv[0]);

    Done done;
    zavrec::Wav2Wma converter(&done);
    auto start = Clock::now();
    zavrec::ResultCode rc = converter.convert(argv[1], argv[2], profile);
    if (rc == 0)
        rc = done.wait();
    const double encodeSeconds = since(start);
    if (rc != 0) {
        std::fprintf(stderr, "wav2wma: 0x%08X\n", static_cast<unsigned>(rc));
        return 1;
    }
    std::printf("wav2wma %s -> %s: %.3f s\n", argv[1], argv[2], encodeSeconds);
    std::printf("  compare with: time ffmpeg -v error -y -i %s -c:a wmav2 -b:a 24k -ar 22050 -ac 1 ff.wma\n",
        argv[1]);

    const long long callsBefore = writeCalls();
    start = Clock::now();
    rc = zavrec::wma2wav(argv[2], argv[3]);
    const double decodeSeconds = since(start);
    const long long calls = callsBefore < 0 ? -1 : writeCalls() - callsBefore;
    if (rc != 0) {
        std::fprintf(stderr, "wma2wav: 0x%08X\n", static_cast<unsigned>(rc));
        return 1;
    }
    std::printf("wma2wav %s -> %s: %.3f s, %lld write calls\n", argv[2], argv[3], decodeSeconds, calls);
    std::printf("  compare with: time ffmpeg -v error -y -i %s ff.wav\n", argv[2]);
    return 0;
}
