#pragma once

#include <filesystem>
#include <memory>

#include "platform/media/MediaResult.h"

namespace zavrec {

// The file a conversion writes into until it is done: a new, exclusively created file beside
// the target, renamed over the target only when the conversion has finished. So a conversion
// that fails or is cut short leaves no half-written file under the target's name, and whatever
// was there before stays as it was.
class ConversionTarget {
public:
    // A system code (0x8007xxxx) when no file can be created in the target's folder.
    static media::HRESULT create(
        const std::filesystem::path& target, std::unique_ptr<ConversionTarget>& result);

    // Removes the working file unless it was committed.
    ~ConversionTarget();
    ConversionTarget(const ConversionTarget&) = delete;
    ConversionTarget& operator=(const ConversionTarget&) = delete;

    const std::filesystem::path& target() const { return fTarget; }
    const std::filesystem::path& workingFile() const { return fWorking; }

    // Puts the working file in the target's place; a system code when that fails (the working
    // file is then removed by the destructor).
    media::HRESULT commit();

private:
    ConversionTarget(std::filesystem::path target, std::filesystem::path working);

    std::filesystem::path fTarget;
    std::filesystem::path fWorking;
    bool fCommitted = false;
};

} // namespace zavrec
