/*
 * Helpers shared by the WMA tests: running ffprobe and picking a value from its output, decoding a
 * file into memory, and listing a folder for comparison. The functions are inline because several
 * test programs' sources include them.
 */
#pragma once

#include "platform/wmf/PcmReader.h"
#include "testing/ExternalProgram.h"
#include "testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace wma_test {

namespace fs = std::filesystem;

// The macro has to be a string literal, as it is joined to the path at compile time.
inline fs::path shippedProfile()
{
    return TELLORA_SOURCE_DIR "/data/sounds/profiles/wma-mixed.zav.prx";
}

using testing_support::FileSizeLimit;

// What ffprobe says about a file: "key=value" lines of the format and the first stream.
inline std::string probe(const fs::path& file)
{
    const auto run = testing_support::runProgram(
        { "ffprobe", "-v", "error", "-show_entries", "format=format_name,duration:stream=codec_name", "-of",
            "default=noprint_wrappers=1", file.string() });
    // Error output is added to the text, so a file ffprobe rejects shows its reason in the failed
    // comparison.
    return run.out + run.err;
}

inline std::string probeValue(const std::string& probed, const std::string& key)
{
    // Takes the first match anywhere, not only at a line start, so pass the full key: "name" would
    // also hit "format_name=".
    const auto at = probed.find(key + "=");
    if (at == std::string::npos)
        return {};
    const auto from = at + key.size() + 1;
    // For "codec_name=wmav2\n" the value starts at 11 and the line ends at 16, giving 5
    // characters. Without a line end, substr() stops at the end of the text.
    return probed.substr(from, probed.find('\n', from) - from);
}

inline std::vector<std::int16_t> decodeAll(const fs::path& file)
{
    platform::wmf::PcmReader reader(file);
    std::vector<std::int16_t> out;
    std::int16_t buffer[4096];
    while (std::size_t n = reader.readSamples(buffer, 4096))
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

// The names in a folder, to show that a failure left nothing behind.
inline std::vector<std::string> folderContents(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace wma_test
