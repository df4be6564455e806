/*
 * Runs ffprobe through runProgram and parses its sectioned text into one map for each stream and
 * one for the format, which the lookups then search by key. The length of a sound comes from sox
 * for a .wav name and from the parsed format section for other names.
 */
#include "testing/Ffprobe.h"

#include <sstream>

#include "testing/ExternalProgram.h"

namespace testing_support {

const ProbeSection* ProbeResult::stream(const std::string& codecType) const
{
    for (const auto& s : streams)
        if (auto it = s.find("codec_type"); it != s.end() && it->second == codecType)
            return &s;
    return nullptr;
}

std::string ProbeResult::formatValue(const std::string& key) const
{
    const auto it = format.find(key);
    return it == format.end() ? std::string() : it->second;
}

std::optional<ProbeResult> ffprobe(
    const std::filesystem::path& file, std::chrono::seconds timeout, ProbeReading reading)
{
    std::vector<std::string> args { "ffprobe", "-v", "error" };
    if (reading == ProbeReading::WholeFile)
        args.push_back("-count_packets");
    args.insert(args.end(), { "-show_format", "-show_streams", "-of", "default", file.string() });
    const ProgramOutput run = runProgram(args, timeout);
    if (run.exitCode < 0 && run.out.empty())
        return std::nullopt;
    ProbeResult result;
    result.exitCode = run.exitCode;
    result.errors = run.err;
    std::istringstream in(run.out);
    ProbeSection* section = nullptr;
    // A line is cut at its first '=': "TAG:title=a=b" gives the key "TAG:title" and the value
    // "a=b".
    for (std::string line; std::getline(in, line);) {
        if (line == "[STREAM]") {
            result.streams.emplace_back();
            // The next emplace_back may move the vector's elements; the pointer is set anew right
            // after it.
            section = &result.streams.back();
        } else if (line == "[FORMAT]") {
            section = &result.format;
        } else if (line.starts_with("[/")) {
            // Lines between sections belong to none and are dropped.
            section = nullptr;
        } else if (const auto eq = line.find('='); section && eq != std::string::npos) {
            (*section)[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return result;
}

double soundSeconds(const std::filesystem::path& file)
{
    if (file.extension() == ".wav") {
        const ProgramOutput sox = runProgram({ "sox", "--i", "-D", file.string() });
        // The output has to begin with a digit, because std::stod throws where it finds no number;
        // empty output fails here too.
        if (sox.exitCode != 0 || sox.out.find_first_of("0123456789") != 0)
            return -1;
        return std::stod(sox.out);
    }
    const auto probe = ffprobe(file);
    if (!probe || probe->exitCode != 0 || probe->formatValue("duration").empty())
        return -1;
    return std::stod(probe->formatValue("duration"));
}

} // namespace testing_support
