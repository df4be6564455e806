#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace tellora {

class TCoVoiceRecorder;

// Watches one conversion that the recorder component runs on a thread of its own (WAV to WMA,
// to ADPCM, to PCM). The component writes into a working file beside the target and puts it in
// the target's place only when it has finished; a failure on the way raises an audio error and
// leaves the target as it was. So the end shows as a new file under the target's name that the
// component has let go of (its exclusive lock is gone), and a failure as one more audio error of
// the client.
class TELLORA_SOUNDS_EXPORT ConversionWait {
public:
    // Taken just before the conversion is asked for.
    ConversionWait(const TCoVoiceRecorder& client, const IFileInfoPtr& source, const IFileInfoPtr& target);

    // True once the target has been replaced and the component has let go of the new file, so a
    // reader may open it at once; false when the component raised an audio error,
    // or when the time allowed for the source's length has passed. Blocks the calling thread.
    bool wait() const;

    // Ten seconds and then a second for every 2000 bytes of source, which is less than a second
    // of sound in any format the program writes: a conversion running slower than the sound
    // plays is counted as failed.
    static std::chrono::milliseconds timeoutFor(std::int64_t sourceBytes);

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    static Identity identityOf(const QString& path);
    // Whether the file at path is still that file and nobody holds it under an exclusive lock.
    static bool isLetGo(const QString& path, const Identity& file);

    std::shared_ptr<const std::atomic<std::uint64_t>> fErrors;
    std::uint64_t fErrorsBefore;
    QString fTarget;
    Identity fBefore;
    std::chrono::steady_clock::time_point fDeadline;
};

} // namespace tellora
