#pragma once

#include <filesystem>

namespace platform::wmf {

// A file written under a temporary name beside its target and renamed over the target only
// when it is complete, so a failed conversion never leaves a file that looks finished and
// never destroys the file that was there before. The temporary file is created exclusively
// (mode 0600, then widened to the usual 0666 less umask on commit); it is removed when the
// holder goes without commit().
class TempFileTarget {
public:
    // Throws WmfError(WriteFailed) when no temporary file can be created in the target's folder.
    explicit TempFileTarget(std::filesystem::path target);
    TempFileTarget(const TempFileTarget&) = delete;
    TempFileTarget& operator=(const TempFileTarget&) = delete;
    ~TempFileTarget();

    const std::filesystem::path& tempPath() const { return fTemp; }
    const std::filesystem::path& target() const { return fTarget; }

    // Renames the temporary file over the target. Throws WmfError(WriteFailed).
    void commit();

private:
    std::filesystem::path fTarget;
    std::filesystem::path fTemp;
    bool fCommitted = false;
};

} // namespace platform::wmf
