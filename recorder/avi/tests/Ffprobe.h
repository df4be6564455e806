#pragma once

// Runs ffprobe on a file the test wrote and returns what it says of the streams.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace avi_tests {

using ProbeStream = std::map<std::string, std::string>;

struct ProbeResult {
    int exitCode = -1;
    std::string errors; // ffprobe's standard error
    std::vector<ProbeStream> streams;
    ProbeStream format;

    const ProbeStream* stream(const std::string& codecType) const;
};

// ffprobe -count_packets on `file`, started with an argument list (no shell); nullopt when it
// cannot be started or does not end within the timeout (it is killed then).
std::optional<ProbeResult> probe(const std::filesystem::path& file, int timeoutSeconds = 30);

} // namespace avi_tests
