// Times wav2mp3 on a WAV file, to hold it against the lame command-line encoder with the same
// settings (22050 Hz mono, CBR 32 kbit/s, quality 2, CRC, no bit reservoir):
//
//   bench_mp3 speech.wav out.mp3 [encoder library] [runs]
//   lame --quiet -m m -b 32 --resample 22.05 -q 2 -p --nores speech.wav ref.mp3
//
// Target: within 1.1 x the time of lame on a 10-minute speech file.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mp3/KLameEncoder.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s input.wav output.mp3 [encoder library] [runs]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path library
        = argc > 3 && *argv[3] ? std::filesystem::path(argv[3]) : BENCH_MP3_LAME_LIBRARY;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        zavrec::KLameEncoder encoder(library);
        const auto start = std::chrono::steady_clock::now();
        const zavrec::ResultCode result = encoder.wav2mp3(argv[1], argv[2], true, {});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (result != 0) {
            std::fprintf(stderr, "wav2mp3 failed: 0x%08X %s\n", static_cast<unsigned>(result),
                encoder.errorText().c_str());
            return 1;
        }
        seconds.push_back(took.count());
        std::printf("run %d: %.3f s, %lld samples, %lld bytes\n", run + 1, took.count(),
            static_cast<long long>(encoder.samplesEncoded()), static_cast<long long>(encoder.bytesWritten()));
    }
    std::printf("best: %.3f s\n", *std::min_element(seconds.begin(), seconds.end()));
    std::printf(
        "compare with: time lame --quiet -m m -b 32 --resample 22.05 -q 2 -p --nores %s ref.mp3\n", argv[1]);
    return 0;
}
