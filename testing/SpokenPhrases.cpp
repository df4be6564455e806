/*
 * Makes speech fixtures by running command-line tools and measuring their results. Each phrase
 * goes through espeak-ng and sox into a WAV of its own, whose measured length places it on the
 * timeline, and a last sox call joins the pieces. A tool that exits with a non-zero code becomes
 * an exception, which ends the work at that step.
 */
#include "testing/SpokenPhrases.h"

#include "testing/ExternalProgram.h"

#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace {

void run(const std::vector<std::string>& args)
{
    const ProgramOutput out = runProgram(args);
    if (out.exitCode != 0)
        throw std::runtime_error(args.front() + " failed: " + out.err);
}

double durationOf(const std::filesystem::path& file)
{
    const ProgramOutput out = runProgram({ "sox", "--i", "-D", file.string() });
    if (out.exitCode != 0)
        throw std::runtime_error("sox --i failed: " + out.err);
    return std::stod(out.out);
}

} // namespace

const char* const kCommandGrammar = "#JSGF V1.0;\n"
                                    "grammar commands;\n"
                                    "public <command> = (go | turn | stop) [forward | back | left | right]\n"
                                    "    [one | two | three] [meters | seconds];\n";

std::filesystem::path writeGrammar(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file);
    out << text;
    // Flushing brings a buffered write error to light before the path is returned; a file that
    // could not be opened fails here too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

SpokenRecording makeSpokenRecording(const std::filesystem::path& file,
    const std::vector<std::string>& phrases, double silenceSeconds, unsigned sampleRate)
{
    SpokenRecording recording;
    recording.file = file;
    std::vector<std::string> join { "sox" };
    double at = 0;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        // The pieces lie beside the recording and stay there: out.wav gives out-phrase0.wav,
        // out-phrase1.wav. Two recordings with the same stem in one folder would overwrite each
        // other's.
        const auto base = file.parent_path() / (file.stem().string() + "-phrase" + std::to_string(i));
        const auto spoken = base.string() + ".spoken.wav";
        const auto padded = base.string() + ".wav";
        // The "--" keeps a phrase that begins with a dash from being read as an option.
        run({ "espeak-ng", "-w", spoken, "--", phrases[i] });
        // Trim to the voice: silence at both ends (the effect trims the front, so run it on the
        // reversed sound for the end), then resample and pad.
        run({ "sox", spoken, "-r", std::to_string(sampleRate), "-c", "1", "-b", "16", padded, "silence", "1",
            "0.01", "0.1%", "reverse", "silence", "1", "0.01", "0.1%", "reverse", "pad", "0",
            std::to_string(silenceSeconds) });
        const double length = durationOf(padded);
        // The measured length includes the padding, so the phrase ends silenceSeconds earlier.
        // With 1.5 s of silence and pieces of 2.5 s and 3 s, the phrases lie at 0 to 1 and 2.5 to
        // 4.
        recording.phrases.push_back({ phrases[i], at, at + length - silenceSeconds });
        at += length;
        join.push_back(padded);
    }
    join.push_back(file.string());
    run(join);
    recording.duration = durationOf(file);
    return recording;
}

void convertToAdpcmWav(const std::filesystem::path& source, const std::filesystem::path& target)
{
    run({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source.string(), "-c:a", "adpcm_ms",
        "-block_size", "512", target.string() });
}

} // namespace testing_support
