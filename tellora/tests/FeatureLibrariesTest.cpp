/*
 * Checks lazy loading of libraries by reading the process's own memory map before and after each
 * feature runs. A single test holds a table of features, each pairing library name parts with a
 * function that exercises the feature and checks its outcome. The test first requires that none of
 * the listed libraries is mapped, then runs the entries in order and requires each one's libraries
 * afterwards. The map belongs to the whole process, so the first check holds only if nothing
 * earlier in the same process has used one of these features.
 */
#include "common/ZipReader.h"
#include "common/ZipWriter.h"
#include "filters/SpeexPreprocessor.h"
#include "platform/media/pulse/CaptureDeviceList.h"
#include "platform/net/HttpDownload.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/speech/SpeechModel.h"
#include "tags/Mp3TagEditor.h"
#include "testing/ExternalProgram.h"
#include "testing/RiffBuilder.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// This program links the features of the programs (speech, downloads, zip archives, the sound
// server, denoise, tags, mails) as the programs do: none of their outside libraries is in the process until
// the feature first runs; then the feature works as ever, over the library it loaded.

namespace {

namespace fs = std::filesystem;

// Whether a library whose file name holds part is mapped into this process.
bool mapped(const std::string& part)
{
    // The map is read afresh on each call, because a library loaded since the last call shows up
    // only in a new reading.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// The 16-bit samples of a PCM WAV file (its "data" chunk).
std::vector<std::int16_t> wavSamples(const fs::path& file)
{
    const testing_support::Bytes bytes = testing_support::readFileBytes(file);
    // Chunks start after the 12 bytes of RIFF header. The loop condition keeps the 8-byte chunk
    // header, four of name and four of size, inside the file.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = testing_support::readU32(bytes, at + 4);
        if (std::equal(bytes.begin() + long(at), bytes.begin() + long(at) + 4, "data")) {
            // The declared size is cut to the bytes really present, so the copy below can't read
            // past the end. Halving drops an odd last byte: 7 bytes give 3 samples, and 6 bytes
            // are copied.
            std::vector<std::int16_t> samples(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
            return samples;
        }
        // RIFF pads a chunk of odd size with one byte that its size doesn't count. A 16-byte chunk
        // at 12 leads to 36; one of 5 bytes would lead to 26.
        at += 8 + size + (size & 1);
    }
    return {};
}

// A loopback HTTP server of Python's standard library serving folder, on a free port of 127.0.0.1;
// ended with the object.
class FolderServer {
public:
    // Starts the server as a child process and blocks until it reports its port through a pipe. If
    // the pipe, the fork or the start of Python fails, the port stays 0, which the caller has to
    // check.
    explicit FolderServer(const fs::path& folder)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        fPid = fork();
        if (fPid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            // Binding to port 0 lets the system pick a free one. The flush matters: Python buffers
            // output to a pipe, and as the server then runs on, the parent would wait for the port
            // without end.
            const std::string script = "import functools, http.server, sys\n"
                                       "handler = functools.partial(http.server.SimpleHTTPRequestHandler, "
                                       "directory=sys.argv[1])\n"
                                       "server = http.server.HTTPServer(('127.0.0.1', 0), handler)\n"
                                       "print(server.server_address[1], flush=True)\n"
                                       "server.serve_forever()\n";
            execlp("python3", "python3", "-c", script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
            // Reached only when python3 could not be started. _exit leaves without running the
            // exit handlers and stream flushes copied from the test process.
            _exit(127);
        }
        // The parent must give up its own write end. Otherwise a child that dies before printing
        // would never bring end-of-file, and the read below would hang.
        close(out[1]);
        // The port is printed once the server listens.
        FILE* announced = fdopen(out[0], "r");
        if (announced && std::fscanf(announced, "%d", &fPort) != 1)
            fPort = 0;
        if (announced)
            std::fclose(announced);
    }
    ~FolderServer()
    {
        // The check keeps kill away from -1, which would signal every process this one may signal.
        // Waiting afterwards reaps the child, so no zombie is left.
        if (fPid > 0) {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
    }
    int port() const { return fPort; }

private:
    pid_t fPid = -1;
    int fPort = 0;
};

struct Feature {
    const char* what;
    // Each part is sought as a substring of a map line. The leading slash ties it to the start of
    // the file name, and a part without ".so", such as "/libcurl", also matches names with a
    // suffix before the extension.
    std::vector<std::string> libraries; // parts of their file names
    std::function<void(const fs::path& dir)> use; // runs the feature and checks what it did
};

} // namespace

TEST(FeatureLibraries, EachIsLoadedWhenItsFeatureFirstRunsAndTheFeatureWorks)
{
    const std::vector<Feature> features {
        { "a zip archive written and read back", { "/libzip.so" },
            [](const fs::path& dir) {
                const QString path = QString::fromStdString((dir / "show.zip").string());
                tellora::ZipWriter writer(path);
                writer.add(QStringLiteral("show.xml"), QByteArrayLiteral("<show/>"));
                writer.close();
                EXPECT_EQ(tellora::ZipReader(path).read(QStringLiteral("show.xml"), 100), "<show/>");
                // A separate program lists the archive too, so a mistake shared by the writer and
                // the reader can't pass unnoticed.
                const auto listed = testing_support::runProgram({ "unzip", "-l", path.toStdString() });
                EXPECT_EQ(listed.exitCode, 0) << "unzip reads it";
            } },
        { "speech heard", { "/libpocketsphinx.so", "/libsphinxbase.so" },
            [](const fs::path& dir) {
                const auto spoken
                    = testing_support::makeSpokenRecording(dir / "spoken.wav", { "go forward" }, 0.5, 16000);
                platform::speech::RecognizerConfig config;
                config.grammarFile = testing_support::writeGrammar(dir / "commands.gram");
                const auto model = platform::speech::SpeechModel::load(config);
                const std::vector<std::int16_t> samples = wavSamples(spoken.file);
                // A failed ASSERT in these functions returns from the lambda alone; the test still
                // checks this feature's libraries and goes on to the next.
                ASSERT_FALSE(samples.empty());
                const auto lock = model->decodingLock();
                model->startStream();
                model->startUtterance();
                model->process(samples.data(), samples.size());
                EXPECT_EQ(model->endUtterance(), "go forward");
            } },
        { "a download", { "/libcurl" },
            [](const fs::path& dir) {
                fs::create_directories(dir / "site");
                const std::string body(100000, 'x');
                // The temporary stream is destroyed at the end of this statement, so the file is
                // complete on disk before the server starts.
                std::ofstream(dir / "site" / "card.bin") << body;
                FolderServer server(dir / "site");
                ASSERT_NE(server.port(), 0) << "the loopback server did not start";
                platform::net::HttpDownload download(
                    QUrl(QStringLiteral("http://127.0.0.1:%1/card.bin").arg(server.port())));
                std::string received;
                const auto result = download.run(
                    [&](const char* data, std::size_t size) {
                        received.append(data, size);
                        return true;
                    },
                    [](qint64, qint64) { return true; });
                EXPECT_EQ(result, platform::net::HttpDownload::Result::Complete)
                    << download.errorString().toStdString();
                EXPECT_EQ(received, body);
            } },
        { "the sound server's microphones listed", { "/libpulse.so" },
            [](const fs::path&) {
                // Without a sound server the list is empty; with the tests' private one it holds its
                // microphone.
                const auto devices = media::CaptureDeviceList::enumerate();
                if (std::getenv("PULSE_SERVER")) {
                    EXPECT_FALSE(devices.empty());
                }
            } },
        { "noise removed from a take", { "/libspeexdsp.so" },
            [](const fs::path&) {
                zavrec::SpeexPreprocessor preprocessor(256, 16000);
                preprocessor.apply({ .denoise = true });
                // Steady noise: after a second the preprocessor has learnt it and takes it out.
                std::vector<std::int16_t> frame(256);
                double before = 0, after = 0;
                unsigned seed = 1;
                // 100 frames of 256 samples at 16000 Hz make 1.6 seconds. Both sums restart with
                // each frame, so the comparison at the end sees the last frame alone, after the
                // learning.
                for (int i = 0; i < 100; ++i) {
                    before = after = 0;
                    for (auto& sample : frame) {
                        // Unsigned overflow wraps, and the fixed seed gives the same noise on each
                        // run. The shift binds before the mask, which leaves 0 to 2047, so samples
                        // lie between -1024 and 1023.
                        seed = seed * 1103515245u + 12345u;
                        sample = std::int16_t(int(seed >> 16 & 0x7ff) - 1024);
                        before += double(sample) * sample;
                    }
                    preprocessor.run(frame);
                    for (const auto sample : frame)
                        after += double(sample) * sample;
                }
                // The sums are energies, so a quarter of the energy means half the amplitude.
                EXPECT_LT(after, before / 4) << "the noise is not taken out";
            } },
        { "an MP3 message's title written and read", { "/libzav-rec-tags.so", "/libtag.so" },
            [](const fs::path& dir) {
                const fs::path mp3 = dir / "message.mp3";
                // ffmpeg makes the one-second tone in a process of its own, so the libraries it
                // uses are not mapped here.
                const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=1", "-ac", "1", "-b:a", "32k", mp3.string() });
                ASSERT_EQ(made.exitCode, 0) << made.err;
                EXPECT_EQ(zavrec::tags::Mp3TagEditor::writeMp3Tags(mp3, u"Ann", u"Greeting", u"", u""), S_OK);
                zavrec::tags::Mp3TagValues values;
                EXPECT_EQ(zavrec::tags::Mp3TagEditor::readMp3Tags(mp3, values), S_OK);
                EXPECT_EQ(values.title, u"Greeting");
                EXPECT_EQ(values.author, u"Ann");
            } },
        { "a mail written and read back", { "/libgmime" },
            [](const fs::path& dir) {
                const QString path = QString::fromStdString((dir / "note.eml").string());
                {
                    platform::office::MailMessage mail;
                    mail.setSubject(QStringLiteral("Greeting"));
                    mail.saveAs(path);
                }
                EXPECT_EQ(platform::office::MailMessage(path).subject(), QStringLiteral("Greeting"));
            } },
    };
    // All libraries are checked before the first feature runs, since one feature could bring in a
    // library that another lists.
    for (const Feature& feature : features)
        for (const std::string& library : feature.libraries)
            EXPECT_FALSE(mapped(library)) << library << " is mapped before any feature ran";
    for (const Feature& feature : features) {
        SCOPED_TRACE(feature.what);
        const fs::path dir = testing_support::TestEnvironment::makeScratchDir("feature");
        feature.use(dir);
        // This also guards the check above: a misspelt name part would pass as not mapped there,
        // but fails here.
        for (const std::string& library : feature.libraries)
            EXPECT_TRUE(mapped(library)) << library;
    }
}
