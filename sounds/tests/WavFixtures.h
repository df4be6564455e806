#pragma once

#include "common/FileInfo.h"
#include "platform/riff/RiffChunkWalker.h"
#include "sounds/HeaderTags.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QObject>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Fixtures of the WAV editor tests: WAV files made chunk by chunk, and what a test reads back.
namespace wav_fixtures {

namespace fs = std::filesystem;
using testing_support::Bytes;

inline tellora::IFileInfoPtr fileInfo(const fs::path& path)
{
    return tellora::FileInfo::create(QString::fromStdString(path.string()));
}

inline Bytes bytesOf(const std::vector<std::int16_t>& samples)
{
    return testing_support::pcmBytes(samples);
}

// A WAV laid out as the recorder writes it: bext (802 bytes, as given or empty), fmt, data.
inline Bytes recorderWav(
    std::uint32_t rate, std::uint16_t channels, const Bytes& data, Bytes bext = Bytes(802, 0))
{
    return testing_support::RiffBuilder()
        .chunk("bext", bext)
        .chunk("fmt ", testing_support::pcmFormat(channels, rate, 16))
        .chunk("data", data)
        .bytes();
}

inline fs::path writeFile(const fs::path& dir, const std::string& name, const Bytes& bytes)
{
    const fs::path file = dir / name;
    testing_support::writeFileBytes(file, bytes);
    return file;
}

// The chunks of a RIFF file in order, as an independent walk sees them.
inline std::vector<platform::riff::RiffChunk> chunksOf(const Bytes& bytes)
{
    platform::riff::MemorySource source(bytes);
    auto walker = platform::riff::RiffChunkWalker::form(source);
    std::vector<platform::riff::RiffChunk> chunks;
    while (auto chunk = walker.next())
        chunks.push_back(*chunk);
    return chunks;
}

// The samples of the first data chunk.
inline std::vector<std::int16_t> samplesOf(const fs::path& file)
{
    const Bytes bytes = testing_support::readFileBytes(file);
    for (const auto& chunk : chunksOf(bytes)) {
        if (!chunk.is("data"))
            continue;
        std::vector<std::int16_t> samples(chunk.size / 2);
        std::memcpy(samples.data(), bytes.data() + chunk.dataOffset, samples.size() * 2);
        return samples;
    }
    return {};
}

inline std::uint32_t u32At(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// Tags with every field a bext chunk keeps: a title outside ASCII, a speaker, privacy and a skin.
inline tellora::HeaderTags storedTags()
{
    tellora::HeaderTags tags;
    tags.Title = QString::fromUtf8("Gr\u00fc\u00dfe aus K\u00f6ln");
    tags.Speaker = "Ada";
    tags.Privat = true;
    tags.SkinId = QUuid::createUuid();
    return tags;
}

// The two files have the same length and the same bytes outside [begin, end).
inline bool sameOutside(const Bytes& before, const Bytes& after, std::size_t begin, std::size_t end)
{
    return before.size() == after.size() && std::equal(before.begin(), before.begin() + begin, after.begin())
        && std::equal(before.begin() + end, before.end(), after.begin() + end);
}

// Counts the progress ticks posted to it.
class TickCounter : public QObject {
public:
    int ticks = 0;
    int messages = 0;
    bool event(QEvent* event) override;
};

} // namespace wav_fixtures
