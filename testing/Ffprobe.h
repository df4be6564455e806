#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// One section of ffprobe's report: "key=value" pairs; tags appear as "TAG:title" and so on.
using ProbeSection = std::map<std::string, std::string>;

struct ProbeResult {
    int exitCode = -1;
    std::string errors; // ffprobe's standard error
    std::vector<ProbeSection> streams;
    ProbeSection format;

    // The first stream of that codec type ("audio", "video"), or nullptr.
    const ProbeSection* stream(const std::string& codecType) const;
    // A value of the format section, empty when missing.
    std::string formatValue(const std::string& key) const;
};

// How much of the file ffprobe reads.
enum class ProbeReading {
    WholeFile, // every packet, counted (nb_read_packets)
    Headers, // the headers and what the format's reader needs to tell the duration: a bounded
             // read, for a file of gibibytes whose packets would take minutes to count
};

// What FFmpeg's own prober makes of a file the test wrote: every stream and the format, with
// packets counted unless only the headers are read. The tests judge our files by this independent
// reader. nullopt when ffprobe cannot be started or does not end within the timeout.
std::optional<ProbeResult> ffprobe(const std::filesystem::path& file,
    std::chrono::seconds timeout = std::chrono::seconds(30), ProbeReading reading = ProbeReading::WholeFile);

// The length in seconds of a sound file the test wrote, read by an independent reader: a WAV's as
// sox reads it from its header (a start of sox takes a fiftieth of the processor time a start of
// ffprobe takes, which loads every library of FFmpeg), any other format's as ffprobe reads it;
// -1 when it does not read.
double soundSeconds(const std::filesystem::path& file);

} // namespace testing_support
