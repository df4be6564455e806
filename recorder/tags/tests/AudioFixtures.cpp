/*
 * Supplies the tag tests with real audio files and with ways to inspect them from outside the tag
 * code. Tones come from ffmpeg, encoded into a master per codec and then copied to where a test
 * wants them. ffprobe reports the tags as another program sees them. The byte and name helpers let
 * a test compare a file or a folder before and after a call.
 */
#include "AudioFixtures.h"

#include "platform/com/Bstr.h"
#include "testing/ExternalProgram.h"

#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>

namespace tags_test {

using testing_support::ProgramOutput;
using testing_support::runProgram;

namespace {

// Applies to each single ffmpeg or ffprobe run.
constexpr std::chrono::seconds kProgramTimeout { 30 };

std::filesystem::path encodeTone(const std::filesystem::path& file, const char* codec)
{
    const ProgramOutput run = runProgram({ "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi",
                                             "-i", "sine=frequency=440:duration=1", "-ac", "1", "-ar",
                                             "22050", "-c:a", codec, "-b:a", "32k", file.string() },
        kProgramTimeout);
    // EXPECT, since an ASSERT cannot be used in a function that returns a value. The path comes
    // back after a failure too, and the copy then reports its own error.
    EXPECT_EQ(run.exitCode, 0) << "ffmpeg could not make " << file;
    return file;
}

// ffmpeg takes half a second to start, so each tone is encoded once per test process and
// copied after that.
std::filesystem::path copyOfTone(const std::filesystem::path& file, const char* codec, const char* extension)
{
    // Shared by the calls of this process without a lock, so tones must be made from one thread at
    // a time.
    static std::map<std::string, std::filesystem::path> encoded;
    auto& master = encoded[codec];
    // The path is empty on the first use of a codec. The check on disk encodes again when the
    // master was never made or has gone.
    if (master.empty() || !std::filesystem::exists(master))
        master = encodeTone(
            testing_support::TestEnvironment::makeScratchDir("tone") / (std::string("tone") + extension),
            codec);
    std::error_code ec;
    // Overwrites, so a test may ask for the same name twice and get an untouched tone.
    std::filesystem::copy_file(master, file, std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << ec.message();
    return file;
}

} // namespace

std::filesystem::path makeToneWma(const std::filesystem::path& folder, const std::string& name)
{
    return copyOfTone(folder / name, "wmav2", ".wma");
}

std::filesystem::path makeToneMp3(const std::filesystem::path& folder, const std::string& name)
{
    return copyOfTone(folder / name, "libmp3lame", ".mp3");
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    // Truncation matters: the damage tests write back fewer bytes than the file had.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ProbedTags probeTags(const std::filesystem::path& file)
{
    // With these options ffprobe prints one line per tag, such as TAG:title=Hello.
    const ProgramOutput run = runProgram({ "ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                                             "default=noprint_wrappers=1", file.string() },
        kProgramTimeout);
    ProbedTags probed;
    probed.ok = run.exitCode == 0;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string prefix = "TAG:";
        const auto eq = line.find('=');
        // Skips lines that are no tag, among them the further lines of a value that contains line
        // breaks.
        if (line.rfind(prefix, 0) != 0 || eq == std::string::npos)
            continue;
        // Split at the first "=", so TAG:TITLE=a=b gives the key "title" and the value "a=b".
        std::string key = line.substr(prefix.size(), eq - prefix.size());
        // The parameter is unsigned char because std::tolower is undefined for negative values.
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        probed.tags[key] = line.substr(eq + 1);
    }
    return probed;
}

std::string toUtf8(const std::u16string& text)
{
    return platform::com::utf16ToUtf8(text);
}

std::u16string repeated(const std::u16string& unit, std::size_t times)
{
    std::u16string out;
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tags_test
