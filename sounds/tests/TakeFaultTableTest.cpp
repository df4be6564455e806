#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/PcmReader.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakePublication.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/CaseShards.h"
#include "testing/FileStepFaults.h"
#include "testing/RiffBuilder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <vector>

// A take's end and the next start tried against a fault at every file-system step: for each road
// (the journal and the voice folder on one file system or on two, FAT-like or ordinary, the take's
// file still under its name, replaced by an older copy or removed, recorded as WAV and stored as
// WAV, MP3 or WMA, or kept as the PCM it recorded when its conversion fails, or written as WMA by
// the recorder's writer), a take is run once to count the steps of its end
// and of the recovery of a take left for the next start; then once for every step and fault, the fault struck
// at that step, and the next start after it. After each run one rule holds, read back by audio: the take is
// whole in exactly one file the user sees (or whole in its record, with the user told that the next start
// puts it in); nothing of it is hidden in the voice folder; a file the take did not make is left as it was;
// and what the user was told is what happened. Where the voice folder keeps no links (FAT-like), the take's
// bytes reach its disk once, at Stop and at the next start alike.
//
// The recorder is the fake component (a take of a second is written at Stop, through the file the
// writer opened at Record; on the WMA writer's roads a WMA through the working file it made and
// handed over at Record, then named): the table runs in-process. Kills run in a child process: see
// TakeSurvival.ATakeKilledAtEveryStepOfItsEndIsInItsFolderOnce.

namespace {

namespace fs = std::filesystem;
using namespace tellora;
using platform::files::FileCall;
using testing_support::CaseShards;
using testing_support::FileStepFaults;

constexpr double kTakeSeconds = 1.0;
constexpr double kTone = 440.0;

enum class Capture { Intact, Replaced, Removed };
enum class Stored { Wav, Mp3, Wma };

// One road a take's end goes.
struct Road {
    bool twoFileSystems;
    bool fatLike;
    Capture capture;
    Stored format;
    // The take's conversion into its format fails: it is stored as the PCM it recorded, its bytes
    // written anew (a WAV with the sizes of its audio and its title).
    bool conversionFails = false;
    // WMA mode: the recorder's writer writes the take as WMA itself (format Wma), into a working
    // file it makes beside the take's file in its record and names at Stop; the take holds it.
    bool writer = false;
};

// Every pair of values of any two of the road's dimensions met at least once (3 x 3 for the
// capture and the format, the two-valued ones spread over them).
const Road kRoads[] = {
    { false, false, Capture::Intact, Stored::Wav },
    { true, true, Capture::Intact, Stored::Mp3 },
    { false, true, Capture::Intact, Stored::Wma },
    { true, false, Capture::Replaced, Stored::Wav },
    { false, true, Capture::Replaced, Stored::Mp3 },
    { true, false, Capture::Replaced, Stored::Wma },
    { false, true, Capture::Removed, Stored::Wav },
    { true, false, Capture::Removed, Stored::Mp3 },
    { true, true, Capture::Removed, Stored::Wma },
    { true, true, Capture::Intact, Stored::Mp3, true },
    { false, true, Capture::Intact, Stored::Wma, true },
    { true, false, Capture::Intact, Stored::Wma, true },
    { false, false, Capture::Intact, Stored::Wma, false, true },
    { true, true, Capture::Replaced, Stored::Wma, false, true },
};

struct Fault {
    const char* name;
    int answer; // an errno, FileCallHook::kShortWrite, FileCallHook::kWroteNothing
};

const Fault kFaults[] = {
    { "ENOSPC", ENOSPC },
    { "EIO", EIO },
    { "EXDEV", EXDEV },
    { "EPERM", EPERM },
    { "EEXIST", EEXIST },
    { "ShortWrite", platform::files::FileCallHook::kShortWrite },
    { "WroteNothing", platform::files::FileCallHook::kWroteNothing },
};

// Rows that show a fault being mended elsewhere right now, kept out of the table until the mend
// lands: a row matches where each field given is part of the row's road, fault, phase ("end",
// "recovery") and call, and its step comes before `before` (0: any step); each says why.
struct KnownFault {
    const char* road;
    const char* fault;
    const char* phase;
    const char* call;
    int before;
    const char* why;
};
const std::vector<KnownFault> kKnownFaults {};

bool isKnownFault(const std::string& road, const char* fault, const char* phase, const char* call, int step)
{
    const auto part
        = [](const char* field, const std::string& of) { return of.find(field) != std::string::npos; };
    for (const KnownFault& known : kKnownFaults)
        if (part(known.road, road) && part(known.fault, fault) && part(known.phase, phase)
            && part(known.call, call) && (known.before == 0 || step < known.before))
            return true;
    return false;
}

std::string nameOf(const Road& road)
{
    std::string name = road.twoFileSystems ? "TwoFs" : "OneFs";
    name += road.fatLike ? "Fat" : "Ordinary";
    name += road.capture == Capture::Intact ? "Intact"
        : road.capture == Capture::Replaced ? "Replaced"
                                            : "Removed";
    name += road.format == Stored::Wav ? "Wav" : road.format == Stored::Mp3 ? "Mp3" : "Wma";
    if (road.writer)
        name += "Writer";
    if (road.conversionFails)
        name += "KeptAsPcm";
    return name;
}

TAudioFormat formatOf(Stored format)
{
    return format == Stored::Wav ? tafWav : format == Stored::Mp3 ? tafMp3 : tafWma;
}

// What a file holds as audio: its length and the frequency of its tone, read from its samples
// (the fake component's takes and what is made of them are 16-bit PCM, whatever their names
// end in); seconds -1 when it holds no PCM.
struct Heard {
    double seconds = -1;
    double frequency = 0;
};

// The tone's length and frequency in samples.
Heard heardIn(const std::vector<qint16>& samples, quint32 rate)
{
    Heard heard;
    heard.seconds = double(samples.size()) / rate;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    heard.frequency = heard.seconds > 0 ? crossings / 2.0 / heard.seconds : 0;
    return heard;
}

// A WMA file (the recorder's writer's, or one made of it), decoded as one channel.
Heard hearWma(const fs::path& file)
{
    try {
        platform::wmf::PcmReader reader(file, platform::wmf::PcmFormat { 22050, 1 });
        if (reader.container() != "asf")
            return {};
        std::vector<qint16> samples;
        std::vector<qint16> block(4096);
        while (const std::size_t n = reader.readSamples(block.data(), block.size()))
            samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        return heardIn(samples, 22050);
    } catch (const std::exception&) {
        return {};
    }
}

Heard hear(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return hearWma(file);
    const auto u16
        = [&](qsizetype at) { return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    quint32 rate = 0, channels = 0, bits = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        quint32 size = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
        } else if (id == "data" && rate > 0 && bits == 16 && channels > 0) {
            // A header whose sizes were never written holds everything to the end.
            if (size == 0 || body + size > bytes.size())
                size = static_cast<quint32>(bytes.size() - body);
            const qsizetype frames = size / (2 * channels);
            std::vector<qint16> samples(static_cast<std::size_t>(frames));
            for (qsizetype i = 0; i < frames; ++i)
                std::memcpy(
                    &samples[static_cast<std::size_t>(i)], bytes.constData() + body + i * 2 * channels, 2);
            return heardIn(samples, rate);
        }
        at = body + size + (size & 1);
    }
    return {};
}

bool isWholeTake(const fs::path& file)
{
    const Heard heard = hear(file);
    return std::abs(heard.seconds - kTakeSeconds) < 0.05 && std::abs(heard.frequency - kTone) < 10;
}

// The steps of a road, as a list kept with the test (take-steps/<road>.<phase>.txt): one call a line
// with its path (a name alone where the call names a file by its folder's descriptor), the folders and
// the random parts of names written as placeholders. A change that drops a step of a take's end (a
// folder's sync after a name, the copy out of the held file) or adds one shows here before any fault
// is struck. After a change of the steps that is meant, run the table once with
// TELLORA_WRITE_TAKE_STEPS=1 and read the difference of the lists before committing it.
std::vector<std::string> stepList(const std::vector<FileStepFaults::Step>& steps, const fs::path& voiceRoot)
{
    const std::string journal = TakeJournal::takesFolder().toStdString();
    static const std::regex record("^<journal>/[^/]+");
    static const std::regex voiceFolder("^<voice-root>/voice[0-9]+");
    // Random parts of working names, and numbers (process ids, counters).
    static const std::regex random("[0-9a-f]{5,}|[0-9]+");
    std::vector<std::string> list;
    for (const FileStepFaults::Step& step : steps) {
        std::string path = step.path;
        if (path.rfind(journal, 0) == 0)
            path
                = std::regex_replace("<journal>" + path.substr(journal.size()), record, "<journal>/<record>");
        else if (path.rfind(voiceRoot.string(), 0) == 0)
            path = std::regex_replace(
                "<voice-root>" + path.substr(voiceRoot.string().size()), voiceFolder, "<voice>");
        else if (!path.empty() && path.front() == '/')
            path = "<elsewhere>/" + fs::path(path).filename().string();
        list.push_back(
            std::string(platform::files::nameOf(step.call)) + " " + std::regex_replace(path, random, "#"));
    }
    // A folder emptied by its descriptor goes in the order its file system lists it: the names of
    // such a run of removals are held as a set.
    const auto byName = [](const std::string& line) {
        return line.rfind("unlink ", 0) == 0 && line.size() > 7 && line[7] != '<';
    };
    for (auto run = list.begin(); run != list.end();) {
        const auto end = std::find_if_not(run, list.end(), byName);
        std::sort(run, end);
        run = end == list.end() ? end : end + 1;
    }
    return list;
}

void expectTheKeptStepList(const std::string& road, const char* phase, const std::vector<std::string>& steps)
{
    const fs::path kept = fs::path(TELLORA_TAKE_STEPS_FOLDER) / (road + "." + phase + ".txt");
    if (const char* write = std::getenv("TELLORA_WRITE_TAKE_STEPS"); write && *write == '1') {
        // Several cases of a road write the same list: each through a file of its own.
        const fs::path mine = kept.string() + "." + std::to_string(::getpid());
        {
            std::ofstream out(mine);
            for (const std::string& step : steps)
                out << step << '\n';
        }
        fs::rename(mine, kept);
        return;
    }
    std::ifstream in(kept);
    ASSERT_TRUE(in.good()) << "no list of the steps kept at " << kept;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);)
        expected.push_back(line);
    EXPECT_EQ(steps, expected) << "the " << phase << " of " << road
                               << " made other file steps than the list at " << kept << " holds";
}

// An older, shorter copy of the take, as a sync tool puts one back under its name.
testing_support::Bytes olderCopy()
{
    return testing_support::RiffBuilder()
        .chunk("fmt ", testing_support::pcmFormat(1, 22050, 16))
        .chunk("data", testing_support::pcmBytes(testing_support::sineSamples(330.0, 22050, 0.3)))
        .bytes();
}

struct Param {
    Road road;
    Fault fault;
};

std::string paramName(const ::testing::TestParamInfo<Param>& info)
{
    return nameOf(info.param.road) + "_" + info.param.fault.name;
}

std::vector<Param> allRows()
{
    std::vector<Param> rows;
    for (const Road& road : kRoads)
        for (const Fault& fault : kFaults)
            rows.push_back({ road, fault });
    return rows;
}

// A take on one road, and the rule it keeps.
class TakeOnARoad : public SoundLayerTest {
protected:
    virtual const Road& road() const = 0;

    void SetUp() override
    {
        SoundLayerTest::SetUp();
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        // The voice folder on the journal's file system, or on a memory file system of its own.
        const fs::path scratch = testing_support::TestEnvironment::makeScratchDir("voice-root");
        if (road().twoFileSystems) {
            other = fs::path("/dev/shm") / ("tellora-faults-" + std::to_string(::getpid()));
            fs::create_directories(other);
            ASSERT_NE(fsOf(other), fsOf(scratch)) << "no second file system at /dev/shm";
            voiceRoot = other;
        } else {
            voiceRoot = scratch;
        }
    }

    void TearDown() override
    {
        if (!other.empty())
            fs::remove_all(other);
        SoundLayerTest::TearDown();
    }

    static dev_t fsOf(const fs::path& path)
    {
        struct stat st { };
        return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
    }

    // What one run saw.
    struct Run {
        int steps = 0;
        bool struck = false;
        std::string struckAt;
        std::vector<std::string> failures;
    };

    // A fresh voice folder with a file of somebody else's in it, and an empty journal.
    void freshPlace(int n)
    {
        QDir(TakeJournal::takesFolder()).removeRecursively();
        voice = voiceRoot / ("voice" + std::to_string(n));
        fs::create_directories(voice);
        testing_support::writeFileBytes(voice / "other.wav", olderCopy());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(voice.string())));
        if (fileSteps)
            fileSteps->fatLikeUnder(road().fatLike ? voice.string() : std::string());
        othersFiles.clear();
        dialogs->shown.clear();
        dialogs->asked.clear();
        reports.clear();
    }

    // The file the take records into, in its record: its working WAV, or the working file the WMA
    // writer made.
    fs::path captureFile() const
    {
        const fs::path journal = TakeJournal::takesFolder().toStdString();
        for (const auto& record : fs::directory_iterator(journal))
            for (const auto& file : fs::directory_iterator(record.path())) {
                const std::string name = file.path().filename().string();
                const bool wav
                    = file.path().extension() == ".wav" && name.find(".trans.") == std::string::npos;
                const bool writers = name.front() == '.' && platform::files::workingFileTarget(name);
                if (road().writer ? writers : wav)
                    return file.path();
            }
        return {};
    }

    // Every sentence the user was shown.
    QStringList told() const
    {
        QStringList said;
        for (const auto& shown : dialogs->shown)
            said << shown.text;
        for (const auto& asked : dialogs->asked)
            said << asked.text;
        for (const auto& report : reports)
            said << report.text;
        return said;
    }

    std::vector<fs::path> records() const
    {
        std::vector<fs::path> found;
        const fs::path journal = TakeJournal::takesFolder().toStdString();
        if (fs::exists(journal))
            for (const auto& record : fs::directory_iterator(journal))
                found.push_back(record.path());
        return found;
    }

    // A take of a second through the sound manager, ended with Stop; faults armed over its end.
    // refuseVoice: the voice folder refuses every new name (as a read-only one does).
    void runTake(FileStepFaults& faults, int at, int fault, bool refuseVoice = false)
    {
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), formatOf(road().format));
        RecordingOptions* options = SoundMgr::getInstance().getRecordingOptions();
        ASSERT_NE(options, nullptr);
        options->setRecMode(road().writer ? rmWma : rmWav);
        options->setInstantRecording(true);
        fake()->setWritesWma(road().writer);
        DirectoryPlayList playlist(DirectoryInfo::create(QString::fromStdString(voice.string())));
        playlist.doRecord(false);
        SoundMgr& manager = SoundMgr::getInstance();
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return manager.State() == SoundMgrRecording::instance(); }));
        fake()->setTakeSeconds(kTakeSeconds);
        // In WMA mode the take's length is the recorder's position at Stop.
        fake()->setPositionMs(road().writer ? kTakeSeconds * 1000 : 0);
        const fs::path capture = captureFile();
        ASSERT_FALSE(capture.empty());
        if (road().capture == Capture::Replaced) {
            const fs::path older = capture.parent_path() / "older";
            testing_support::writeFileBytes(older, olderCopy());
            fs::rename(older, capture);
        } else if (road().capture == Capture::Removed) {
            fs::remove(capture);
        }
        faults.refuseUnder(refuseVoice ? voice.string() : std::string());
        if (road().conversionFails) {
            fake()->setConversionFailure(E_FAIL);
            fake()->setResult("wav2mp3", E_FAIL);
        }
        faults.arm(at, fault);
        manager.stop();
        const bool ended = testing_support::processEventsUntil(
            [&] { return manager.State() == SoundMgrIdle::instance(); }, 30000);
        fake()->setConversionFailure(S_OK);
        fake()->setResult("wav2mp3", S_OK);
        ASSERT_TRUE(ended);
        // The component's converter has told all it had to tell (a failed conversion's end comes
        // after its error) before the next take begins.
        ASSERT_TRUE(fake()->waitForEvents(std::chrono::seconds(30)));
        ASSERT_TRUE(testing_support::processPostedEvents());
        faults.disarm();
        faults.refuseUnder({});
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
    }

    // The sound files the user sees in the voice folder (the other program's file aside), and the
    // hidden ones.
    void listVoice(std::vector<fs::path>& seen, std::vector<fs::path>& hidden) const
    {
        for (const auto& entry : fs::directory_iterator(voice)) {
            const std::string name = entry.path().filename().string();
            if (name == "other.wav"
                || std::find(othersFiles.begin(), othersFiles.end(), entry.path()) != othersFiles.end())
                continue;
            (name.front() == '.' ? hidden : seen).push_back(entry.path());
        }
    }

    // The rule, once a next start has run after the faulted step (or the take's end did).
    void expectTheRule(const std::string& when)
    {
        SCOPED_TRACE(when);
        std::vector<fs::path> seen, hidden;
        listVoice(seen, hidden);
        EXPECT_TRUE(hidden.empty()) << "hidden in the voice folder: " << hidden.front();
        EXPECT_EQ(testing_support::readFileBytes(voice / "other.wav"), olderCopy())
            << "a file the take did not make was touched";
        for (const fs::path& file : othersFiles)
            EXPECT_EQ(testing_support::readFileBytes(file), olderCopy())
                << file << ", put under the take's name meanwhile, was touched";
        const std::vector<fs::path> left = records();
        if (seen.size() == 1) {
            EXPECT_TRUE(isWholeTake(seen.front())) << seen.front() << ": " << hear(seen.front()).seconds
                                                   << " s, " << hear(seen.front()).frequency << " Hz";
            EXPECT_TRUE(left.empty()) << "the stored take is still in its record " << left.front();
        } else {
            EXPECT_TRUE(seen.empty()) << "the take in " << seen.size() << " files";
            ASSERT_EQ(left.size(), 1u) << "the take is nowhere";
            bool whole = false;
            for (const auto& file : fs::directory_iterator(left.front()))
                whole = whole || isWholeTake(file.path());
            EXPECT_TRUE(whole) << "the record does not hold the whole take";
            EXPECT_TRUE(told().join(u'\n').contains(QLatin1String("next start")))
                << "not told the take waits for the next start: " << told().join(u'|').toStdString();
        }
    }

    // What the user read at Stop agrees with where the take is.
    void expectToldTruly(const std::vector<fs::path>& seenAtStop)
    {
        const QString said = told().join(u'\n');
        EXPECT_FALSE(said.contains(QLatin1String("lost"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("could not be read back"))) << said.toStdString();
        if (said.contains(QLatin1String("next start"))) {
            EXPECT_TRUE(seenAtStop.empty())
                << "told it waits for the next start, but it is stored in " << seenAtStop.front();
        }
        // Where the user is told it is stored, it is.
        if (said.contains(QLatin1String("stored")) || said.contains(QLatin1String("saved in"))) {
            for (const fs::path& file : seenAtStop)
                EXPECT_TRUE(said.contains(QString::fromStdString(file.string()))) << said.toStdString();
        }
    }

    // Where the voice folder keeps no links (FAT-like), the take reached its disk once: no file was
    // made beside its name first, and the folder's disk took as many bytes as the take's file
    // holds.
    void expectWrittenOnce(const FileStepFaults& faults, const std::vector<FileStepFaults::Step>& steps) const
    {
        std::vector<fs::path> seen, hidden;
        listVoice(seen, hidden);
        ASSERT_EQ(seen.size(), 1u);
        for (const FileStepFaults::Step& step : steps)
            if (step.call == FileCall::Open && fs::path(step.path).parent_path() == voice
                && fs::path(step.path).filename().string().front() == '.')
                ADD_FAILURE() << "written beside its name first: " << step.path;
        EXPECT_EQ(faults.bytesWrittenUnder(voice.string()), fs::file_size(seen.front()))
            << "the take's bytes written to the voice folder's disk more than once";
    }

    // Whether a fault at the step (counted in the first voice folder) fails the sync of the voice
    // folder after a name was made there: the name may then not last, and the take is not taken
    // for stored.
    bool namesMayNotLast(const FileStepFaults::Step& step, const Fault& fault) const
    {
        return step.call == FileCall::FolderSync && fs::path(step.path) == voiceRoot / "voice0"
            && fault.answer > 0;
    }

    // The faults of the case, made FAT-like in each voice folder of a FAT-like road.
    FileStepFaults* fileSteps = nullptr;
    fs::path voiceRoot;
    // Files other programs put in the voice folder during the take.
    std::vector<fs::path> othersFiles;
    fs::path other;
    fs::path voice;
};

class TakeFaultTable : public TakeOnARoad, public ::testing::WithParamInterface<Param> {
protected:
    const Road& road() const override { return GetParam().road; }
};

class TakeNamedMeanwhile : public TakeOnARoad, public ::testing::WithParamInterface<Road> {
protected:
    const Road& road() const override { return GetParam(); }
};

// A fault at every step of a take's end, then the next start.
TEST_P(TakeFaultTable, EveryStepOfTheEnd)
{
    const Param& p = GetParam();
    FileStepFaults faults;
    fileSteps = &faults;
    freshPlace(0);
    ASSERT_NO_FATAL_FAILURE(runTake(faults, -1, 0));
    const std::vector<FileStepFaults::Step> steps = faults.steps();
    ASSERT_FALSE(steps.empty());
    {
        std::vector<fs::path> seen, hidden;
        listVoice(seen, hidden);
        ASSERT_EQ(seen.size(), 1u) << "without a fault the take is stored at Stop";
        ASSERT_TRUE(isWholeTake(seen.front())) << seen.front();
        if (p.road.conversionFails) {
            ASSERT_EQ(seen.front().extension(), ".wav") << "not kept as the PCM it recorded";
        }
    }
    // Where the voice folder keeps no links, the take is written once, into its name.
    if (p.road.fatLike)
        expectWrittenOnce(faults, steps);
    // The list of the road's steps, then its rows in shards.
    if (CaseShards::own() < 0) {
        expectTheKeptStepList(nameOf(p.road), "end", stepList(steps, voiceRoot));
        CaseShards::runTheCurrentCase();
        return;
    }
    for (int n = 0; n < static_cast<int>(steps.size()); ++n) {
        if (!CaseShards::runs(n))
            continue;
        const std::string row = nameOf(p.road) + " " + p.fault.name + " end " + std::to_string(n) + " "
            + platform::files::nameOf(steps[n].call) + " " + steps[n].path;
        if (isKnownFault(nameOf(p.road), p.fault.name, "end", platform::files::nameOf(steps[n].call), n))
            continue;
        SCOPED_TRACE(row);
        freshPlace(n + 1);
        ASSERT_NO_FATAL_FAILURE(runTake(faults, n, p.fault.answer));
        std::vector<fs::path> seen, hidden;
        listVoice(seen, hidden);
        expectToldTruly(seen);
        if (namesMayNotLast(steps[n], p.fault)) {
            EXPECT_TRUE(seen.empty()) << "stored where its name may not last: " << seen.front();
            EXPECT_EQ(records().size(), 1u) << "the take's record went though its name may not last";
        }
        // The next start.
        UnfinishedTakes::recover();
        expectTheRule("after the next start");
    }
}

// Where another program puts its file when the take has chosen its name and written it down, just
// before the take is named.
std::vector<fs::path> gPlantAt;

void plantAtWrittenDown(TakePublication::Step step)
{
    if (step != TakePublication::Step::WrittenDown)
        return;
    const testing_support::Bytes other = olderCopy();
    for (const fs::path& file : gPlantAt)
        if (!fs::exists(file))
            testing_support::writeFileBytes(file, other);
    gPlantAt.clear();
}

// Another program's file put under the name the take chose, after the take found it free and
// before the take is named: the take gets the next free name, the other file stays as it was.
TEST_P(TakeNamedMeanwhile, AFileUnderTheChosenNameMeanwhileIsKept)
{
    FileStepFaults faults;
    fileSteps = &faults;
    freshPlace(0);
    for (const char* extension : { ".wav", ".mp3", ".wma" })
        gPlantAt.push_back(voice / (std::string("message") + extension));
    const std::vector<fs::path> candidates = gPlantAt;
    TakePublication::setStepObserver(plantAtWrittenDown);
    ASSERT_NO_FATAL_FAILURE(runTake(faults, -1, 0));
    TakePublication::setStepObserver(nullptr);
    ASSERT_TRUE(gPlantAt.empty()) << "the take was never named in its folder";
    for (const fs::path& file : candidates)
        othersFiles.push_back(file);
    expectTheRule("at Stop");
    std::vector<fs::path> seen, hidden;
    listVoice(seen, hidden);
    expectToldTruly(seen);
}

// A fault at every step of the start that puts in a take its end had to leave for it (the voice
// folder refused it), then the start after that.
TEST_P(TakeFaultTable, EveryStepOfTheRecovery)
{
    const Param& p = GetParam();
    FileStepFaults faults;
    fileSteps = &faults;
    freshPlace(0);
    ASSERT_NO_FATAL_FAILURE(runTake(faults, -1, 0, true));
    ASSERT_EQ(records().size(), 1u) << "the refused take waits in its record";
    faults.arm();
    UnfinishedTakes::recover();
    faults.disarm();
    const std::vector<FileStepFaults::Step> steps = faults.steps();
    ASSERT_FALSE(steps.empty());
    expectTheRule("recovered without a fault");
    // Where the voice folder keeps no links, the take a start puts in is written once, into its
    // name, from the whole file written in its record.
    if (p.road.fatLike)
        expectWrittenOnce(faults, steps);
    // The list of the road's steps, then its rows in shards.
    if (CaseShards::own() < 0) {
        expectTheKeptStepList(nameOf(p.road), "recovery", stepList(steps, voiceRoot));
        CaseShards::runTheCurrentCase();
        return;
    }
    for (int n = 0; n < static_cast<int>(steps.size()); ++n) {
        if (!CaseShards::runs(n))
            continue;
        const std::string row = nameOf(p.road) + " " + p.fault.name + " recovery " + std::to_string(n) + " "
            + platform::files::nameOf(steps[n].call) + " " + steps[n].path;
        if (isKnownFault(nameOf(p.road), p.fault.name, "recovery", platform::files::nameOf(steps[n].call), n))
            continue;
        SCOPED_TRACE(row);
        freshPlace(n + 1);
        ASSERT_NO_FATAL_FAILURE(runTake(faults, -1, 0, true));
        faults.arm(n, p.fault.answer);
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        faults.disarm();
        // What this start says it put in is there, whole.
        for (const QString& file : result.recovered)
            EXPECT_TRUE(isWholeTake(file.toStdString())) << file.toStdString();
        if (namesMayNotLast(steps[n], p.fault)) {
            EXPECT_TRUE(result.recovered.isEmpty()) << "put in where its name may not last";
            EXPECT_EQ(records().size(), 1u) << "the take's record went though its name may not last";
        }
        // The start after it.
        UnfinishedTakes::recover();
        expectTheRule("after the start after");
    }
}

// A take that continues a sound (Record on a selected sound), with the voice folder FAT-like on a
// file system of its own: at Stop the sound's file is replaced, as the user agreed, while it is as
// it was at Record; changed by another program meanwhile, it stays as that program left it and the
// take gets a name of its own. Either way the take's bytes reach the folder's disk once (a rename
// over the file writes none).
struct Continued {
    const char* name;
    bool changedMeanwhile;
};

class TakeContinuedOnFat : public TakeOnARoad, public ::testing::WithParamInterface<Continued> {
protected:
    const Road& road() const override
    {
        static const Road continued { true, true, Capture::Intact, Stored::Wav };
        return continued;
    }
};

TEST_P(TakeContinuedOnFat, ReplacesItsSoundOrTakesANameOfItsOwnWrittenOnce)
{
    FileStepFaults faults;
    fileSteps = &faults;
    freshPlace(0);
    const testing_support::Bytes sound2s
        = testing_support::pcmWav(22050, 1, testing_support::sineSamples(kTone, 22050, 2.0));
    const fs::path message = voice / "message.wav";
    testing_support::writeFileBytes(message, sound2s);
    const fs::path working = testing_support::TestEnvironment::makeScratchDir("working") / "message.wav";
    testing_support::writeFileBytes(working, sound2s);
    AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafWav);
    SoundMgr& manager = SoundMgr::getInstance();
    RecordingOptions* options = manager.getRecordingOptions();
    ASSERT_NE(options, nullptr);
    options->setRecMode(rmWav);
    options->setInstantRecording(true);
    const ISoundTrackPtr sound = manager.getTrackFactory()->newSoundTrackForRecording(
        TGlob {}, FileInfo::create(QString::fromStdString(message.string())), nullptr);
    sound->setOriginal(FileInfo::create(QString::fromStdString(working.string())));
    manager.doRecord(sound, true);
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return manager.State() == SoundMgrRecording::instance(); }));
    fake()->setTakeSeconds(kTakeSeconds);
    if (GetParam().changedMeanwhile) {
        testing_support::writeFileBytes(message, olderCopy());
        othersFiles.push_back(message);
    }
    faults.arm();
    manager.stop();
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return manager.State() == SoundMgrIdle::instance(); }, 30000));
    ASSERT_TRUE(testing_support::processPostedEvents());
    faults.disarm();
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();

    std::vector<fs::path> seen, hidden;
    listVoice(seen, hidden);
    EXPECT_TRUE(hidden.empty()) << "hidden in the voice folder: " << hidden.front();
    ASSERT_EQ(seen.size(), 1u) << "the continued sound, once";
    if (GetParam().changedMeanwhile) {
        EXPECT_NE(seen.front(), message) << "the file another program changed was replaced";
    } else {
        EXPECT_EQ(seen.front(), message) << "the sound was not replaced";
    }
    // The fake component writes the take's second over the working copy it records on.
    EXPECT_TRUE(isWholeTake(seen.front())) << seen.front() << ": " << hear(seen.front()).seconds << " s";
    EXPECT_EQ(faults.bytesWrittenUnder(voice.string()), fs::file_size(seen.front()))
        << "the take's bytes written to the voice folder's disk more than once";
    EXPECT_TRUE(records().empty()) << "the stored take is still in its record " << records().front();
    for (const fs::path& file : othersFiles)
        EXPECT_EQ(testing_support::readFileBytes(file), olderCopy()) << file << " was touched";
}

INSTANTIATE_TEST_SUITE_P(Sounds, TakeContinuedOnFat,
    ::testing::Values(Continued { "AsItWas", false }, Continued { "ChangedMeanwhile", true }),
    [](const ::testing::TestParamInfo<Continued>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Roads, TakeFaultTable, ::testing::ValuesIn(allRows()), paramName);
INSTANTIATE_TEST_SUITE_P(Roads, TakeNamedMeanwhile, ::testing::ValuesIn(kRoads),
    [](const ::testing::TestParamInfo<Road>& info) { return nameOf(info.param); });

} // namespace
