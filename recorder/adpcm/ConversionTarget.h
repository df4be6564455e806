#pragma once

#include <filesystem>
#include <memory>

#include "platform/files/InProgressFile.h"
#include "platform/media/MediaResult.h"

namespace zavrec {

// The file a conversion writes into until it is done: a new, exclusively created file beside
// the target, held locked as a platform::files::InProgressFile and renamed over the target only
// when the conversion has finished and its bytes reached the disk. So a conversion that fails or
// is cut short leaves no half-written file under the target's name (a killed one leaves a working
// file any later start recognises as abandoned), and whatever was there before stays as it was.
class ConversionTarget {
public:
    // Milliseconds the committed file stays held (locked) past its rename, as a busy machine can
    // make it; unset in the programs.
    static constexpr const char* kHoldEnvironmentVariable = "TELLORA_CONVERSION_HOLD_MS";

    // A system code (0x8007xxxx) when no file can be created in the target's folder.
    static media::HRESULT create(
        const std::filesystem::path& target, std::unique_ptr<ConversionTarget>& result);

    // Removes the working file unless it was committed.
    ~ConversionTarget();
    ConversionTarget(const ConversionTarget&) = delete;
    ConversionTarget& operator=(const ConversionTarget&) = delete;

    const std::filesystem::path& target() const { return fTarget; }
    const std::filesystem::path& workingFile() const { return fWorking.path(); }

    // Puts the working file in the target's place, with the owner, group and mode of the file it
    // replaces (or the mode of any new file); a system code when that fails (the working file is
    // then removed by the destructor).
    media::HRESULT commit();

private:
    ConversionTarget(std::filesystem::path target, platform::files::InProgressFile working);

    std::filesystem::path fTarget;
    platform::files::InProgressFile fWorking;
};

} // namespace zavrec
