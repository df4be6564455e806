#pragma once

#include "zavrec/ZavRecErrors.h"

#include <cstdint>
#include <filesystem>

namespace zavrec {

// Rewrites a WMA file sample by sample into a new one without re-encoding (wmaSplitMerge):
// the streams with their sample times, the markers and every attribute (tags included).
// One copier per call.
//
// The target is written under a temporary name and renamed when complete: a failed copy
// leaves no file behind and an existing target as it was.
class WmaCopier {
public:
    // Blocks until done. Results: 0; E_INVALIDARG for an empty path or a source whose
    // duration is 0 (checked before anything is written); a system code when the source is
    // missing (0x80070002) or the target cannot be written (0x8007xxxx); E_FAIL when the
    // source is not a WMA file, is cut off, or its attributes cannot be carried over.
    ResultCode copy(const std::filesystem::path& source, const std::filesystem::path& target);

    // The end of the last sample written, in 100-ns units (valid after a successful copy).
    std::int64_t durationWritten() const { return fDurationWritten; }

private:
    std::int64_t fDurationWritten = 0;
};

} // namespace zavrec
