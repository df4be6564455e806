#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/files/InProgressFile.h"

namespace platform::wmf {

// A file written under a temporary name beside its target and renamed over the target only
// when it is complete, so a failed conversion never leaves a file that looks finished and
// never destroys the file that was there before. The temporary file (".<target name>.XXXXXX") is
// created exclusively (mode 0600; on commit it takes the owner, group and mode of the file it
// replaces, or the usual 0666 less umask when there was none) and held
// locked as a platform::files::InProgressFile until it is renamed or removed: another process
// tells by the lock whether anybody still writes it. It is removed when the holder goes without
// commit() or abandon().
class TempFileTarget {
public:
    // Throws WmfError(WriteFailed) when no temporary file can be created in the target's folder.
    // kind: Take for a recording's file, whose abandoned part no clean-up may remove.
    explicit TempFileTarget(
        std::filesystem::path target, files::InProgressFile::Kind kind = files::InProgressFile::Kind::Whole);
    TempFileTarget(const TempFileTarget&) = delete;
    TempFileTarget& operator=(const TempFileTarget&) = delete;
    ~TempFileTarget();

    const std::filesystem::path& tempPath() const { return fFile.path(); }
    // The temporary file, open for reading and writing (-1 once committed or let go of).
    int fd() const { return fFile.fd(); }
    const std::filesystem::path& target() const { return fTarget; }

    // Renames the temporary file over the target, after its bytes reached the disk (the folder is
    // synced after the rename). Throws WmfError(WriteFailed).
    void commit();
    // Puts the file in place under the target's name only when that names nothing yet (a link
    // that fails on an existing name). False, with the file kept for another try, when the name
    // is taken; throws WmfError(WriteFailed) on any other failure.
    bool commitAsNew();
    // Another name to commit to (after commitAsNew found the first one taken).
    void retarget(std::filesystem::path target) { fTarget = std::move(target); }
    // Gives the temporary file up without removing it: cut to `keepBytes` when given (the end of
    // what was written whole), and let go of, so that it is found abandoned beside the target
    // (platform::files::abandonedBeside) with everything it held.
    void abandon(std::optional<std::uintmax_t> keepBytes = std::nullopt);

private:
    std::filesystem::path fTarget;
    files::InProgressFile fFile;
    bool fDone = false;
};

} // namespace platform::wmf
