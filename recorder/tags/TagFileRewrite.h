#pragma once

#include "TagResults.h"

#include "platform/files/InProgressFile.h"

#include <filesystem>

namespace zavrec::tags {

// Tags are changed on a copy beside the file, which replaces the file by a rename only when
// everything went well. A failed save, a full disk or a crash therefore leaves the user's file
// exactly as it was. The copy is a working file of the system's (platform/files/InProgressFile.h):
// removed unless it was committed, and one a crash left behind is known by the next start for an
// abandoned working file. The file that results keeps the owner and group of the file it replaces
// where the process may give them (see platform/files/FileOwner.h), and its mode.
class TagFileRewrite {
public:
    TagFileRewrite() = default;
    ~TagFileRewrite();
    TagFileRewrite(const TagFileRewrite&) = delete;
    TagFileRewrite& operator=(const TagFileRewrite&) = delete;

    // Makes the working copy of target (a symbolic link is followed, so the link stays).
    TagResult begin(const std::filesystem::path& target);

    const std::filesystem::path& workFile() const { return m_work.path(); }

    // Flushes the working copy to disk and renames it over the target.
    TagResult commit();

private:
    std::filesystem::path m_target;
    platform::files::InProgressFile m_work;
};

} // namespace zavrec::tags
