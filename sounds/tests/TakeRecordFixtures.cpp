/*
 * Turns sine tones into the sound bytes and record folders that recovery tests start from, and
 * reads files back for comparison. A tone becomes either a WAV without sizes or WMA bytes, taken
 * from a scratch file while its writer is still open or once it has closed. Those bytes go into a
 * RecordSpec, which makeRecord lays out on disk with its origin and note. reserve has to run
 * before makeRecord, because it edits the note that makeRecord serialises.
 */
#include "sounds/tests/TakeRecordFixtures.h"

#include <QFile>

#include "platform/wmf/PcmReader.h"
#include "platform/wmf/WmProfile.h"
#include "platform/wmf/WmaWriter.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/TestEnvironment.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace take_fixtures {

namespace {

constexpr std::uint32_t kRate = 22050;

platform::wmf::WmProfile voiceProfile()
{
    platform::wmf::WmProfile profile;
    profile.sampleRate = kRate;
    profile.channels = 1;
    profile.bitrate = 24000;
    return profile;
}

// The bytes a WMA writer has put on disk after `seconds`, before finish() when cut.
Bytes wmaBytes(double seconds, bool cut)
{
    const fs::path file = testing_support::TestEnvironment::makeScratchDir("wma-fixture") / "take.wma";
    const std::vector<std::int16_t> samples = testing_support::sineSamples(523.0, kRate, seconds, 8000.0);
    Bytes bytes;
    {
        // With EachPacket the packets reach the file during write(), so the read before finish()
        // finds them there. finish() still runs in the cut case, but `bytes` was copied earlier
        // and keeps the unfinished state. An uncut take is read only after this scope has
        // destroyed the writer.
        platform::wmf::WmaWriter writer(file, voiceProfile(), { kRate, 1 },
            cut ? platform::wmf::WmaWriter::Flushing::EachPacket : platform::wmf::WmaWriter::Flushing::AtEnd);
        writer.write(samples.data(), samples.size());
        if (cut)
            bytes = testing_support::readFileBytes(file);
        writer.finish();
    }
    return cut ? bytes : testing_support::readFileBytes(file);
}

} // namespace

Bytes killedCapture(double seconds, double frequency)
{
    return testing_support::pcmWavWithoutSizes(
        kRate, 1, testing_support::sineSamples(frequency, kRate, seconds, 8000.0));
}

Bytes killedWmaPart(double seconds)
{
    return wmaBytes(seconds, true);
}

Bytes finishedWma(double seconds)
{
    return wmaBytes(seconds, false);
}

double decodedSeconds(const Bytes& wma)
{
    const fs::path file = testing_support::TestEnvironment::makeScratchDir("wma-decoded") / "take.wma";
    testing_support::writeFileBytes(file, wma);
    try {
        platform::wmf::PcmReader reader(file);
        std::vector<std::int16_t> block(4096);
        std::size_t values = 0;
        // n starts at 1 only to enter the loop. The step adds what the body has just read, so the
        // last read of 0 adds nothing and ends it.
        for (std::size_t n = 1; n > 0; values += n)
            n = reader.readSamples(block.data(), block.size());
        // Values count every channel, hence both divisions: 33075 values of a mono take at 22050
        // Hz make 1.5 seconds.
        return static_cast<double>(values) / reader.format().channels / reader.format().sampleRate;
    } catch (const std::exception&) {
        return -1;
    }
}

fs::path makeRecord(const fs::path& root, const RecordSpec& made, const std::string& name)
{
    const fs::path folder = root / name;
    fs::create_directories(folder);
    // For its user only, as the journal makes every record.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    for (const auto& [file, bytes] : made.files)
        testing_support::writeFileBytes(folder / file, bytes);
    if (made.origin)
        testing_support::writeFileBytes(folder / "origin", Bytes(made.origin->begin(), made.origin->end()));
    const fs::path note = folder / "take.json";
    const QByteArray json = made.note.toJson();
    // Written last, so the note wins over an entry of made.files that is also called take.json.
    switch (made.form) {
    case NoteForm::Written:
        testing_support::writeFileBytes(note, Bytes(json.begin(), json.end()));
        break;
    case NoteForm::Missing:
        break;
    case NoteForm::CutShort:
        // Integer division: of 301 bytes the first 150 stay. The closing brace is lost, so what
        // remains is not valid JSON.
        testing_support::writeFileBytes(note, Bytes(json.begin(), json.begin() + json.size() / 2));
        break;
    case NoteForm::Folder:
        fs::create_directory(note);
        break;
    case NoteForm::Fifo:
        ::mkfifo(note.c_str(), 0600);
        break;
    case NoteForm::Huge: {
        QByteArray huge = json;
        // JSON allows trailing white space, so the text still parses and only its size, 204800
        // bytes more, sets it apart.
        huge.append(QByteArray(200 * 1024, ' '));
        testing_support::writeFileBytes(note, Bytes(huge.begin(), huge.end()));
        break;
    }
    case NoteForm::Raw:
        testing_support::writeFileBytes(note, Bytes(made.raw.begin(), made.raw.end()));
        break;
    }
    return folder;
}

void reserve(tellora::TakeNote& note, const fs::path& file, long long holder)
{
    // O_EXCL leaves a file that already has this name untouched and unmarked, though the note
    // below then names that file. The folder must exist, as open() does not create it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // The mark an earlier build gave its reservation: this boot, and the process holding it.
        QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        const QByteArray mark = (bootId.open(QIODevice::ReadOnly) ? bootId.read(64).trimmed() : QByteArray())
            + ' ' + QByteArray::number(holder);
        ::fsetxattr(fd, "user.tellora.reserved", mark.constData(), static_cast<size_t>(mark.size()), 0);
        ::close(fd);
    }
    note.stored = QString::fromStdString(file.string());
    // Taken after the file is created, since the identity is that of the file standing at this
    // path.
    note.reservation = tellora::fileIdentityOf(note.stored);
}

double secondsOf(const fs::path& file)
{
    return testing_support::soundSeconds(file);
}

std::string tagOf(const fs::path& file, const std::string& tag)
{
    const auto probe = testing_support::ffprobe(file);
    return probe ? probe->formatValue("TAG:" + tag) : std::string();
}

std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    // A folder that cannot be opened gives an empty map; an error on the way ends the walk with
    // what was collected so far.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path relative = fs::relative(it->path(), folder);
        // Links are tested first because is_regular_file() and is_directory() follow them and
        // would report the target.
        if (it->is_symlink()) {
            files[relative.string()] = "-> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (it->is_regular_file()) {
            const Bytes bytes = testing_support::readFileBytes(it->path());
            files[relative.string()] = std::string(bytes.begin(), bytes.end());
        } else if (it->is_directory()) {
            // The slash and empty value let an empty folder show up in a comparison. Pipes and
            // sockets match no branch and are left out unread.
            files[relative.string() + "/"] = "";
        }
    }
    return files;
}

} // namespace take_fixtures
