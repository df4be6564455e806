// The note of a take's record as a later start meets it: written by this program, cut short by a
// power loss, or crafted. Whatever it says, the take's sound (here a short PCM capture in the
// record) goes into exactly one new file of the voice-message folder, with its samples as they
// were; the record goes; nothing outside the record and the voice-message folder changes; and a
// note that reads reads back the same once written again.
#include "fuzz/FuzzCheck.h"
#include "fuzz/InputBudget.h"
#include "fuzz/ScratchFiles.h"
#include "sounds/takes/TakeNote.h"
#include "sounds/takes/TakeRecord.h"
#include "sounds/takes/TakeRecovery.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace tellora;
namespace fs = std::filesystem;

namespace {

// 0.05 s of a tone at 22050 Hz mono, as a killed take's working WAV: sizes never written.
std::vector<std::uint8_t> capture()
{
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < 1102; ++i) {
        const auto value = static_cast<std::int16_t>((i % 50) * 400 - 10000);
        samples.push_back(static_cast<std::uint8_t>(value & 0xFF));
        samples.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    const std::uint8_t header[44]
        = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
              0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0 };
    std::vector<std::uint8_t> file(sizeof header + samples.size());
    std::copy(std::begin(header), std::end(header), file.begin());
    std::copy(samples.begin(), samples.end(), file.begin() + sizeof header);
    return file;
}

void write(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fs::path> filesBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

bool sameTakeNote(const TakeNote& a, const TakeNote& b)
{
    return a.state == b.state && a.program == b.program && a.stored == b.stored && a.capture == b.capture
        && a.kept == b.kept && a.title == b.title && a.published == b.published
        && (!a.reservation.isKnown() || a.reservation == b.reservation)
        && a.captureIdentity == b.captureIdentity && a.keptIdentity == b.keptIdentity
        && (a.published.isEmpty()
            || (a.publishedIdentity == b.publishedIdentity && a.publishedSize == b.publishedSize
                && a.publishedDigest == b.publishedDigest));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "take_note_fuzzer";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    const tellora::fuzz::InputBudget budget(10.0, 256);

    const fs::path scratch = tellora::fuzz::scratchFolder();
    const fs::path journal = scratch / "journal";
    const fs::path voice = scratch / "voice";
    const fs::path outside = scratch / "outside";
    fs::remove_all(journal);
    fs::remove_all(voice);
    fs::create_directories(journal / "20261201-101010-1-a");
    fs::create_directories(voice);
    fs::create_directories(outside);
    write(outside / "song.wav", capture());
    const std::vector<fs::path> outsideBefore = filesBelow(outside);
    const std::vector<std::uint8_t> pcm = capture();
    const fs::path record = journal / "20261201-101010-1-a";
    write(record / "take.wav", pcm);
    write(record / "take.json", std::vector<std::uint8_t>(data, data + size));
    const QByteArray origin = TakeRecord::thisMachine();
    write(record / "origin", std::vector<std::uint8_t>(origin.begin(), origin.end()));

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<TakeNote> note
        = TakeNote::fromJson(bytes, QString::fromStdString(record.string()))) {
        const std::optional<TakeNote> again = TakeNote::fromJson(note->toJson());
        TELLORA_FUZZ_REQUIRE(again && sameTakeNote(*note, *again));
        TELLORA_FUZZ_REQUIRE(!note->capture.contains(u'/') && !note->kept.contains(u'/'));
    }

    TakePlaces places;
    places.ownJournal = QString::fromStdString(journal.string());
    places.defaultFolder = QFileInfo(QString::fromStdString(voice.string())).canonicalFilePath();
    places.voiceFolders = { places.defaultFolder };
    std::unique_ptr<TakeRecord> adopted = TakeRecord::adopt(QString::fromStdString(record.string()));
    TELLORA_FUZZ_REQUIRE(adopted != nullptr);
    const TakeRecovery::Outcome outcome = TakeRecovery::recover(*adopted, places);
    adopted.reset();

    // Unless the note says the take is in place already (as a published file of the voice folder
    // it is not), the take is recovered into the voice folder, whole.
    TELLORA_FUZZ_REQUIRE(outcome.kind == TakeRecovery::Outcome::Kind::Recovered);
    const fs::path recovered = outcome.file.toStdString();
    TELLORA_FUZZ_REQUIRE(fs::canonical(recovered.parent_path()) == fs::canonical(voice));
    const std::vector<fs::path> inVoice = filesBelow(voice);
    TELLORA_FUZZ_REQUIRE(inVoice.size() == 1 && inVoice.front() == recovered);
    const std::vector<std::uint8_t> written = tellora::fuzz::fileContent(recovered);
    TELLORA_FUZZ_REQUIRE(written.size() >= pcm.size() - 44
        && std::equal(pcm.begin() + 44, pcm.end(), written.end() - std::ptrdiff_t(pcm.size() - 44)));
    TELLORA_FUZZ_REQUIRE(!fs::exists(record));
    TELLORA_FUZZ_REQUIRE(filesBelow(outside) == outsideBefore);
    return 0;
}
