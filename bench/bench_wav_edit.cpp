// Times the WAV editor merging and mixing long files, against sox doing the same:
//
//   bench_wav_edit --make-speech 3600 a.wav        a 60-minute speech-like 22050 Hz mono WAV
//   bench_wav_edit --make-speech 3600 b.wav
//   bench_wav_edit a.wav b.wav [work folder]       times appendFiles and overlay on copies of a.wav
//
// Merging: appendFiles(b) on a copy of a, against `sox a.wav b.wav out.wav`.
// Mixing: overlay(b, 1.0, 0.4, no loop) on a copy of a, against
// `sox -D -m -v 1.0 a.wav -v 0.4 b.wav out.wav`.
// Target: at or below sox's time, with a peak memory that does not grow with the length (run it
// on 1-minute files too and compare the peaks).

#include "SpeechLikeWav.h"
#include "bench/BenchMeasures.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "sounds/WavEditor.h"
#include "testing/ExternalProgram.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::peakKiB;
using bench::since;

tellora::IFileInfoPtr fileInfo(const fs::path& path)
{
    return tellora::FileInfo::create(QString::fromStdString(path.string()));
}

// Reads the file once, so that neither contender pays for the first read from disk.
void warm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) { }
}

// Runs sox; its time, or a negative number when it failed.
double timeSox(const std::vector<std::string>& args)
{
    const auto start = Clock::now();
    const auto out = testing_support::runProgram(args, std::chrono::minutes(30));
    const double seconds = since(start);
    if (out.exitCode != 0) {
        std::fprintf(stderr, "sox failed (%d): %s\n", out.exitCode, out.err.c_str());
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make-speech") == 0) {
        bench::writeSpeechLikeWav(std::stod(argv[2]), argv[3]);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: %s a.wav b.wav [work folder]\n"
            "       %s --make-speech seconds out.wav\n",
            argv[0], argv[0]);
        return 2;
    }
    const fs::path a = argv[1], b = argv[2];
    const fs::path work = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "bench_wav_edit";
    fs::create_directories(work);
    const fs::path merged = work / "merged.wav", mixed = work / "mixed.wav", soxOut = work / "sox.wav";
    warm(a);
    warm(b);

    double appendSeconds = 0, overlaySeconds = 0;
    tellora::IFileInfoPtr current;
    try {
        fs::copy_file(a, merged, fs::copy_options::overwrite_existing);
        current = fileInfo(merged);
        auto start = Clock::now();
        tellora::WavEditor(current).appendFiles({ fileInfo(b) }, nullptr);
        appendSeconds = since(start);

        fs::copy_file(a, mixed, fs::copy_options::overwrite_existing);
        current = fileInfo(mixed);
        start = Clock::now();
        if (!tellora::WavEditor(current).overlay(fileInfo(b), 1.0, 0.4, false, nullptr))
            std::fprintf(stderr, "overlay: nothing to mix\n");
        overlaySeconds = since(start);
    } catch (const tellora::Exception& e) {
        std::fprintf(stderr, "cannot edit %s: %s\n", current ? current->FullName().toUtf8().constData() : "",
            e.what());
        return 1;
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const long peak = peakKiB();

    const double soxConcat = timeSox({ "sox", a.string(), b.string(), soxOut.string() });
    const double soxMix
        = timeSox({ "sox", "-D", "-m", "-v", "1.0", a.string(), "-v", "0.4", b.string(), soxOut.string() });
    fs::remove(soxOut);

    std::printf("merge (appendFiles)     %8.3f s   sox a.wav b.wav out.wav              %8.3f s\n",
        appendSeconds, soxConcat);
    std::printf("mix 1.0/0.4 (overlay)   %8.3f s   sox -D -m -v 1.0 a -v 0.4 b out.wav  %8.3f s\n",
        overlaySeconds, soxMix);
    std::printf("peak memory of the editor: %ld KiB\n", peak);
    return 0;
}
