#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/FileSizeLimit.h"

namespace tags_test {

// One-second 440 Hz mono tones at 22050 Hz, encoded by ffmpeg (wmav2 or libmp3lame, 32 kbit/s)
// into a fresh file named name in folder.
std::filesystem::path makeToneWma(const std::filesystem::path& folder, const std::string& name = "tone.wma");
std::filesystem::path makeToneMp3(const std::filesystem::path& folder, const std::string& name = "tone.mp3");

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// The container tags ffprobe finds, keys in lower case; ok is false when ffprobe failed.
struct ProbedTags {
    bool ok = false;
    std::map<std::string, std::string> tags;
};
ProbedTags probeTags(const std::filesystem::path& file);

std::string toUtf8(const std::u16string& text);
// unit, times times over.
std::u16string repeated(const std::u16string& unit, std::size_t times);

using testing_support::FileSizeLimit;

// The names in folder, for checking that nothing was left behind.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

} // namespace tags_test
