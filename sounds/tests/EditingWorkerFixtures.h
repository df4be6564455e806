#pragma once

#include "common/FileInfo.h"
#include "common/RecorderMessages.h"
#include "common/SystemInfo.h"
#include "common/WindowMessageEvent.h"
#include "platform/riff/RiffChunkWalker.h"
#include "sounds/SoundEditingWorker.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/tests/SoundLayerFixture.h"
#include "testing/EventLoopWait.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

// Fixtures of the sound editing worker tests: WAV files made by the tests, the progress window
// that records what the workers post, and a run of a worker to its end.
namespace editing_fixtures {

namespace fs = std::filesystem;
using testing_support::Bytes;

// What a worker posted: (kind, amount) in order.
class ProgressLog : public QObject {
public:
    std::vector<std::pair<int, int>> messages;

    bool event(QEvent* event) override
    {
        if (event->type() != static_cast<QEvent::Type>(tellora::WM_WORKER_PROGRESS))
            return QObject::event(event);
        const auto* message = static_cast<tellora::WindowMessageEvent*>(event);
        messages.emplace_back(static_cast<int>(message->WParam()), static_cast<int>(message->LParam()));
        return true;
    }
    int ticks() const
    {
        int sum = 0;
        for (const auto& [kind, amount] : messages)
            sum += kind == 0 ? amount : 0;
        return sum;
    }
};

// Starts the worker and lets the event loop run until it has finished (a minute at most), then
// once more so that everything it posted has arrived.
inline bool runToEnd(tellora::SoundEditingWorker& worker, ProgressLog* log)
{
    worker.setProgressMonitor(log);
    worker.start();
    const bool ended = testing_support::processEventsUntil([&] { return worker.isFinished(); }, 60000);
    QCoreApplication::processEvents();
    return ended;
}

// A WAV as the recorder writes it: an empty bext block of 802 bytes, the format, the samples.
inline Bytes recorderWav(const std::vector<std::int16_t>& samples, std::uint32_t rate = 22050)
{
    return testing_support::RiffBuilder()
        .chunk("bext", Bytes(802, 0))
        .chunk("fmt ", testing_support::pcmFormat(1, rate, 16))
        .chunk("data", testing_support::pcmBytes(samples))
        .bytes();
}

// An 8-bit PCM WAV, which the editing cannot take.
inline Bytes eightBitWav(std::size_t samples)
{
    return testing_support::RiffBuilder()
        .chunk("fmt ", testing_support::pcmFormat(1, 22050, 8))
        .chunk("data", Bytes(samples, 0x80))
        .bytes();
}

// The samples of every data chunk of a WAV file, in order.
inline std::vector<std::int16_t> samplesOf(const fs::path& file)
{
    const Bytes bytes = testing_support::readFileBytes(file);
    platform::riff::MemorySource source(bytes);
    auto walker = platform::riff::RiffChunkWalker::form(source);
    std::vector<std::int16_t> samples;
    while (auto chunk = walker.next()) {
        if (!chunk->is("data"))
            continue;
        const std::size_t at = samples.size();
        samples.resize(at + chunk->size / 2);
        std::memcpy(samples.data() + at, bytes.data() + chunk->dataOffset, chunk->size / 2 * 2);
    }
    return samples;
}

inline tellora::IFileInfoPtr fileInfo(const fs::path& path)
{
    return tellora::FileInfo::create(QString::fromStdString(path.string()));
}

// The sound layer as a program has it, with the fake component registered (a case may register
// the real one over it); working files are counted from the start of the case.
class SoundEditingTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        folder = fs::path(dir.toStdString());
        workingBefore = workingFiles();
    }

    // A sound on file in a plain store, its header not read yet.
    static tellora::ISoundTrackPtr soundOn(const fs::path& file)
    {
        return tellora::SoundTrackFactory::byName("SoundTrackFactory")
            ->newSoundTrack(tellora::TGlob {}, fileInfo(file), nullptr);
    }

    fs::path write(const std::string& name, const Bytes& bytes) const
    {
        testing_support::writeFileBytes(folder / name, bytes);
        return folder / name;
    }

    // The working files of the temporary "Tellora\Wav" folder that came since the case began.
    QStringList workingFiles() const
    {
        QStringList files
            = QDir(tellora::SystemInfo::getWorkingDir("Tellora\\Wav")->FullName()).entryList(QDir::Files);
        for (const QString& old : workingBefore)
            files.removeAll(old);
        return files;
    }

    fs::path folder;
    QStringList workingBefore;
};

} // namespace editing_fixtures
