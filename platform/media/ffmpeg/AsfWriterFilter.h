#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/BaseRenderer.h"
#include "platform/wmf/WmProfile.h"

namespace platform::wmf {
class TempFileTarget;
class WmaWriter;
} // namespace platform::wmf

namespace media {

// The ASF writer of the WMA recording graphs: takes 16-bit PCM (1 or 2 channels, any rate)
// and encodes it into a WMA file with the settings of a profile.
//
// The file is made anew each time the graph leaves Stopped, written under a temporary name
// beside the target (".<name>.XXXXXX", a platform::files::InProgressFile, locked while it is
// written) and renamed over it when it is finished: at end of stream, or when the graph stops
// (a live recording never sees an end of stream). A recording that fails therefore never
// leaves a file that looks complete, nor destroys the one that was there.
//
// What was said is kept, however the take ends. The header and every packet go to the file as
// soon as they are complete, so a take whose program is killed leaves a temporary file that
// decodes up to its last packet, found abandoned beside the target (its lock died with the
// program). The writer keeps some room on the disk ahead of what it has written (allocated to the
// file, where the file system can): when no more room can be kept, the disk is about to be full,
// and the take is finished there, in the room kept, its pending packets and its header written
// whole, and named as at its end; EC_ERRORABORT then says the disk is full. A failed write or
// finish nevertheless (a file-size limit, a file system that keeps no room ahead) posts
// EC_ERRORABORT with the reason (the disk-full code where that is the cause), refuses what follows
// and leaves the temporary file the same way: cut to its whole packets and let go of, abandoned
// beside the target for the sound layer to recover.
//
// It stores rather than plays: it never waits for the clock.
class AsfWriterFilter : public BaseRenderer {
public:
    AsfWriterFilter();
    ~AsfWriterFilter() override;

    // What the recorder configures before the graph runs, as with the stock writer's
    // profile and file-sink settings. VFW_E_NOT_STOPPED unless stopped; E_INVALIDARG for a
    // profile without an audio format or an empty name.
    HRESULT configureFilterUsingProfile(const platform::wmf::WmProfile& profile);
    std::optional<platform::wmf::WmProfile> profile() const;
    HRESULT setFileName(const std::filesystem::path& file);
    std::filesystem::path fileName() const;

    // The writer has no volume.
    BasicAudio* basicAudio() override { return nullptr; }

protected:
    HRESULT checkMediaType(const MediaType& type) override;
    HRESULT doRenderSample(const SamplePtr& sample) override;
    void onEndOfStream() override;
    HRESULT onActive() override;
    HRESULT onInactive() override;
    bool followsClock() const override { return false; }

private:
    // Completes and renames the file being written; the failure, posted as EC_ERRORABORT
    // too when `notify`.
    HRESULT finishFile(bool notify);
    // After a failure: lets go of the temporary file, kept with what it holds (`complete`: the
    // whole take, else cut to its whole packets), abandoned beside the target.
    void keepTakeLocked(bool complete);
    void dropFile();
    // Keeps room on the disk ahead of the file; false when the file system has none left to keep
    // (the take must end in what is kept). True where the file system keeps no room ahead at all.
    bool keepRoomLocked();

    mutable std::mutex fMutex;
    std::optional<platform::wmf::WmProfile> fProfile;
    std::filesystem::path fFile;
    std::unique_ptr<platform::wmf::TempFileTarget> fTarget;
    std::unique_ptr<platform::wmf::WmaWriter> fWriter;
    std::uint16_t fChannels = 0;
    bool fFailed = false;
    // The end of the room kept ahead of the file (bytes from its start); -1 where the file system
    // keeps none.
    std::int64_t fRoomKeptTo = 0;
};

} // namespace media
