#include <gtest/gtest.h>

#include "sounds/takes/PcmTakeCopy.h"
#include "sounds/takes/WmaTakeMend.h"
#include "sounds/tests/WavFixtures.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

// The parts of a take recorded on several disks (the first one filled while it recorded) join into
// one file: their sound one after the other, in order, read back by independent tools.

using namespace wav_fixtures;

namespace {

// A rising ramp of n samples starting at `from`, so that the joined samples show their order.
std::vector<std::int16_t> ramp(std::size_t n, int from)
{
    std::vector<std::int16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = static_cast<std::int16_t>((from + static_cast<int>(i)) % 30000);
    return samples;
}

double probedSeconds(const fs::path& file)
{
    const auto probe = testing_support::runProgram({ "ffprobe", "-v", "error", "-show_entries",
        "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", file.string() });
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    return probe.exitCode == 0 ? std::stod(probe.out) : 0.0;
}

// Writes the parts into a new file through an open descriptor, as the running take does.
bool joinPcm(const QStringList& parts, const fs::path& target, QString& why)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    const bool joined = tellora::writePcmTakes(parts, fd, QString(), &why);
    ::close(fd);
    return joined;
}

} // namespace

TEST(TakePartsJoin, PcmPartsFollowOneAnotherInOrder)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("pcm-parts");
    const std::vector<std::int16_t> first = ramp(11025, 0);
    const std::vector<std::int16_t> second = ramp(6615, 20000);
    // The first part as its writer left it when the disk filled: the header never completed.
    Bytes cut = recorderWav(22050, 1, bytesOf(first));
    cut[4] = cut[5] = cut[6] = cut[7] = 0;
    const fs::path a = writeFile(dir, "a.wav", cut);
    const fs::path empty = writeFile(dir, "empty.wav", recorderWav(22050, 1, {}));
    const fs::path b = writeFile(dir, "b.wav", recorderWav(22050, 1, bytesOf(second)));

    QString why;
    const fs::path joined = dir / "joined.wav";
    // A part that took in no sound (the disk filled at once) adds nothing.
    ASSERT_TRUE(joinPcm({ q(a), q(empty), q(b) }, joined, why)) << why.toStdString();
    std::vector<std::int16_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(samplesOf(joined), expected);
    const auto sox = testing_support::runProgram({ "sox", "--i", "-D", joined.string() });
    ASSERT_EQ(sox.exitCode, 0) << sox.err;
    EXPECT_NEAR(std::stod(sox.out), 0.8, 0.001);
}

TEST(TakePartsJoin, PcmPartsThatCannotMakeOneTakeAreRefused)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("pcm-refused");
    const fs::path mono = writeFile(dir, "mono.wav", recorderWav(22050, 1, bytesOf(ramp(2205, 0))));
    const fs::path stereo = writeFile(dir, "stereo.wav", recorderWav(22050, 2, bytesOf(ramp(4410, 0))));
    const fs::path faster = writeFile(dir, "faster.wav", recorderWav(44100, 1, bytesOf(ramp(4410, 0))));
    const fs::path empty = writeFile(dir, "empty.wav", recorderWav(22050, 1, {}));
    const fs::path noWav = writeFile(dir, "no.wav", Bytes(200, 7));
    struct Case {
        const char* what;
        QStringList parts;
        const char* said;
    };
    const Case cases[] = {
        { "another channel count", { q(mono), q(stereo) }, "another format" },
        { "another rate", { q(mono), q(faster) }, "another format" },
        { "no sound in any part", { q(empty), q(empty) }, "no recorded sound" },
        { "a part that is no WAV", { q(mono), q(noWav) }, "no recorded sound in" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        EXPECT_FALSE(joinPcm(c.parts, dir / ("out" + std::to_string(n++) + ".wav"), why));
        EXPECT_TRUE(why.contains(QLatin1String(c.said))) << why.toStdString();
    }
}

TEST(TakePartsJoin, WmaPartsBecomeOneWmaFile)
{
    const fs::path dir = testing_support::TestEnvironment::makeScratchDir("wma-parts");
    // The parts as the recorder wrote them; the second on a disk where the component took another
    // rate (it is read in the first's).
    const fs::path a = dir / "a.wma";
    const fs::path b = dir / "b.wma";
    QString why;
    ASSERT_TRUE(tellora::writeWmaTake(
        q(writeFile(dir, "a.wav", recorderWav(22050, 1, bytesOf(ramp(22050, 0))))), q(a), QString(), &why))
        << why.toStdString();
    ASSERT_TRUE(tellora::writeWmaTake(
        q(writeFile(dir, "b.wav", recorderWav(44100, 1, bytesOf(ramp(66150, 0))))), q(b), QString(), &why))
        << why.toStdString();
    const fs::path joined = dir / "joined.wma";
    ASSERT_TRUE(tellora::writeWmaTakes({ q(a), q(b) }, q(joined), QString(), &why)) << why.toStdString();
    EXPECT_NEAR(probedSeconds(joined), 2.5, 0.1);

    // No sound at all is no take.
    const fs::path silentPart = writeFile(dir, "silent.wav", recorderWav(22050, 1, {}));
    EXPECT_FALSE(tellora::writeWmaTakes({ q(silentPart) }, q(dir / "none.wma"), QString(), &why));
}
