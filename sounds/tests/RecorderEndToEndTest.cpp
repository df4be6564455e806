/*
 * Runs the recorder client against the real component in three tests: registration when it is
 * missing, registration that cannot be stored, and one take followed from preparation through
 * recording and conversion to tagging. The tests share process-wide state, namely the private
 * registry, the program directory, the capture file variable and the installed dialogs, so each
 * sets up the registration it needs. In the take, progress arrives as state changes while the
 * event loop runs, and each step waits for the state or position the next one depends on.
 */
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/MurmexException.h"
#include "common/ProgramFolders.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/ServerRegistration.h"
#include "platform/registry/Registry.h"
#include "sounds/RecorderRegistration.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundUtils.h"
#include "sounds/TCoVoiceRecorder.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QUuid>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

// The recorder client over the real component (libzav-rec.so, registered by zavregsvr in this
// process's private registry), recording from the file-backed capture device in real time.

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::installRoot;
using testing_support::processEventsUntil;

namespace {

// The data chunk of a WAV file the component wrote; empty when there is none.
testing_support::Bytes dataOf(const fs::path& file)
{
    const auto bytes = testing_support::readFileBytes(file);
    // Chunks start after the 12-byte RIFF header: the tag, the size and the form type.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        // Sizes are little-endian. The top byte is cast before its shift because a promoted int
        // could not hold a set high bit moved up by 24.
        const std::uint32_t size
            = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | std::uint32_t(bytes[at + 7]) << 24;
        // The end is clamped to the file, so a data chunk that declares more than was written
        // yields the bytes that are there.
        if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "data")
            return testing_support::Bytes(
                bytes.begin() + at + 8, bytes.begin() + std::min(bytes.size(), at + 8 + size));
        // Chunk bodies are padded to an even length that the size does not count: a chunk at 12
        // with size 16 leads to 36, while one with size 5 takes 14 bytes in all.
        at += 8 + size + (size & 1);
    }
    return {};
}

// A program started before any other registered the component for this user registers the one
// of its own install root and can record; a component registered already is left where it is;
// without a component installed it stays unregistered and the program goes on.
TEST(RecorderEndToEnd, AComponentMissingForTheUserIsRegisteredFromTheInstallRoot)
{
    const fs::path library = installRoot() / "lib" / "libzav-rec.so";
    ASSERT_TRUE(fs::exists(library));
    // This test never creates a library at this path, so the second case shows that an existing
    // registration is kept as it stands, without being replaced by the installed one.
    const fs::path elsewhere
        = testing_support::TestEnvironment::makeScratchDir("other-root") / "libzav-rec.so";
    const fs::path emptyRoot = testing_support::TestEnvironment::makeScratchDir("empty-root");
    struct Case {
        const char* what;
        std::string registeredBefore; // empty: not registered
        fs::path root;
        bool registered;
        std::string registeredAfter;
    };
    const Case cases[] = {
        { "not registered", {}, installRoot(), true, library.string() },
        { "registered elsewhere", elsewhere.string(), installRoot(), true, elsewhere.string() },
        { "not registered, nothing installed", {}, emptyRoot, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a registration behind; without this, the third case
        // would find one and not reach the empty root.
        platform::com::unregisterInprocServer(CLSID_CoVoiceRecorder);
        if (!c.registeredBefore.empty()) {
            ASSERT_EQ(platform::com::registerInprocServer(
                          CLSID_CoVoiceRecorder, "CoVoiceRecorder Class", c.registeredBefore),
                S_OK);
        }
        setProgramDirectory(DirectoryInfo::create(QString::fromStdString(c.root.string())));
        EXPECT_EQ(registerRecorderIfMissing(), c.registered);
        EXPECT_EQ(platform::com::inprocServerPath(CLSID_CoVoiceRecorder), c.registeredAfter);
    }
    // Drops the last case's empty root, which would otherwise leave the registration below with
    // nothing to find.
    setProgramDirectory(nullptr);

    platform::com::unregisterInprocServer(CLSID_CoVoiceRecorder);
    ASSERT_TRUE(registerRecorderIfMissing());
    // Constructing a client shows that the stored registration can really be used, beyond its path
    // being right.
    EXPECT_NO_THROW(TCoVoiceRecorder client);
}

// A program whose settings cannot take the registration (their folder read-only, or a file whose
// rewriting is refused) still records and plays: the installed component serves the process,
// nothing is written, and the next start tries the registration again.
TEST(RecorderEndToEnd, TheComponentServesTheProcessWhenItsRegistrationCannotBeStored)
{
    const fs::path hive = platform::registry::Registry::hiveFile(platform::registry::Hive::CurrentUser);
    platform::com::unregisterInprocServer(CLSID_CoVoiceRecorder);
    // Written before the snapshot, so that the comparison at the end is made on a hive with
    // content. The unregistering above also comes first, which keeps its own change out of the
    // comparison.
    platform::registry::Registry::setValue(platform::registry::Hive::CurrentUser,
        "Software\\Brellion\\Tellora", "DefaultAuthor", std::string("Ann"));
    const testing_support::Bytes before = testing_support::readFileBytes(hive);
    {
        const testing_support::ReadOnlyFolder readOnly(hive.parent_path());
        // True here means that the component can be used, although the registry still holds no
        // path for it.
        EXPECT_TRUE(registerRecorderIfMissing());
        EXPECT_EQ(platform::com::inprocServerPath(CLSID_CoVoiceRecorder), "") << "nothing was stored";
        // Declared after the read-only guard, so the client is destroyed while the folder still
        // refuses writes.
        std::unique_ptr<TCoVoiceRecorder> client;
        EXPECT_NO_THROW(client = std::make_unique<TCoVoiceRecorder>());
        ASSERT_TRUE(client);
        EXPECT_NE(client->DefaultInterface(), nullptr);
    }
    EXPECT_EQ(testing_support::readFileBytes(hive), before);
}

TEST(RecorderEndToEnd, RecordsConvertsAndTagsThroughTheRealComponent)
{
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;

    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("e2e");
    const fs::path source = dir / "voice.wav";
    // Three seconds at 22050 Hz give 66150 samples, well over the one second that is recorded.
    const auto tone = testing_support::sineSamples(440.0, 22050, 3.0, 9000.0);
    testing_support::writePcmWav(source, 22050, 1, tone);
    ASSERT_EQ(::setenv("TELLORA_CAPTURE_FILE", source.c_str(), 1), 0);

    auto dialogs = RecordingUserDialogs::install();
    std::vector<QString> errors;
    std::vector<TRecorderState> states;
    // Declared after the vectors its handlers capture by reference, so it is destroyed before
    // them.
    TCoVoiceRecorder client;
    client.setOnAudioError([&](QObject*, const std::exception& ex) {
        const auto* murmex = dynamic_cast<const MurmexException*>(&ex);
        errors.push_back(murmex ? murmex->Cause() : QString::fromUtf8(ex.what()));
    });
    client.setOnStateChanged([&](QObject*, TRecorderState state) { states.push_back(state); });

    const IFileInfoPtr wav = FileInfo::create(QString::fromStdString((dir / "message.wav").string()));
    RecordingOptions options; // WAV with noise reduction, and the unprocessed copy
    client.prepareToRecord(wav, options, false);
    // Preparation goes on after the call returns; resuming has to wait until the recorder reports
    // that it is paused.
    ASSERT_TRUE(processEventsUntil([&] { return !states.empty() && states.back() == rsPaused; }))
        << "errors: " << errors.size();
    ASSERT_EQ(client.resume(), S_OK);
    ASSERT_TRUE(processEventsUntil([&] { return client.getPosition() >= 1.0; }));
    ASSERT_EQ(client.stop(), S_OK);
    // The files are read only after this state, since a successful stop does not yet mean that the
    // WAV is complete.
    ASSERT_TRUE(processEventsUntil([&] { return states.back() == rsWavWritten; }));
    EXPECT_EQ(states,
        (std::vector<TRecorderState> { rsInitializing, rsPaused, rsRecording, rsStopping, rsWavWritten }));

    // The copy holds the samples as captured: the source from its start.
    const IFileInfoPtr copy = getTranscriptionWavFile(wav);
    ASSERT_TRUE(copy);
    const auto raw = dataOf(copy->FullName().toStdString());
    // One second of 16-bit mono at 22050 Hz is 22050 * 2 = 44100 bytes, matching the position
    // waited for before stopping.
    ASSERT_GE(raw.size(), 44100u);
    const auto expected = testing_support::pcmBytes(tone);
    // Compares only the length both have, as the take ends at an arbitrary point of the tone.
    EXPECT_TRUE(
        std::equal(raw.begin(), raw.begin() + std::min(raw.size(), expected.size()), expected.begin()));
    const auto probeWav = testing_support::ffprobe(wav->FullName().toStdString());
    ASSERT_TRUE(probeWav && probeWav->stream("audio"));
    EXPECT_EQ(probeWav->stream("audio")->at("sample_rate"), "22050");
    EXPECT_EQ(probeWav->stream("audio")->at("channels"), "1");

    const IFileInfoPtr wma = FileInfo::create(QString::fromStdString((dir / "message.wma").string()));
    ASSERT_EQ(client.SetProfile(FileInfo::create(QString::fromStdString(
                  (installRoot() / "sounds" / "profiles" / "wma-mixed.zav.prx").string()))),
        S_OK);
    ASSERT_TRUE(client.wav2wma(wav, wma));
    // The last state was rsWavWritten, so an rsIdle seen here can only come from the conversion.
    // Probing and tagging wait for it.
    ASSERT_TRUE(processEventsUntil([&] { return states.back() == rsIdle; }));
    const auto probeWma = testing_support::ffprobe(wma->FullName().toStdString());
    ASSERT_TRUE(probeWma && probeWma->stream("audio"));
    EXPECT_EQ(probeWma->stream("audio")->at("codec_name"), "wmav2");
    // Slightly under the recorded second, leaving room for a small difference in length after
    // encoding.
    EXPECT_GE(std::stod(probeWma->formatValue("duration")), 0.9);

    const QUuid skin = QUuid::createUuid();
    client.writeWmaTags(wma, "Ada", "Greetings", "Hello there", skin, true);
    QString author, title, transcript;
    std::int64_t duration = 0;
    QUuid readSkin;
    bool isPrivate = false;
    ASSERT_TRUE(client.readWmaTags(wma, author, title, transcript, duration, readSkin, isPrivate));
    EXPECT_EQ(author, "Ada");
    EXPECT_EQ(title, "Greetings");
    EXPECT_EQ(transcript, "Hello there");
    EXPECT_EQ(readSkin, skin);
    EXPECT_TRUE(isPrivate);
    EXPECT_GT(duration, 9'000'000);

    // Delivers what is still posted, so that a late error is counted by the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    UserDialogs::setInstance(nullptr);
}

} // namespace
