#include "TagFileRewrite.h"

#include "platform/files/ByteCopy.h"
#include "platform/files/FileOwner.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zavrec::tags {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

TagResult openFailure(int error)
{
    return error == ENOENT || error == ENOTDIR ? kTagsFileNotFound : kTagsAccessDenied;
}

} // namespace

TagFileRewrite::~TagFileRewrite()
{
    if (m_work.isHeld())
        m_work.remove();
}

TagResult TagFileRewrite::begin(const std::filesystem::path& target)
{
    std::error_code ec;
    m_target = std::filesystem::canonical(target, ec);
    if (ec)
        return openFailure(ec.value());

    FileDescriptor source(::open(m_target.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return openFailure(errno);
    struct stat info { };
    if (::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return kTagsAccessDenied;
    // The rename would replace a file we may not write; refuse as an in-place save would.
    if (::access(m_target.c_str(), W_OK) != 0)
        return kTagsAccessDenied;

    try {
        m_work = platform::files::InProgressFile::createBeside(m_target);
    } catch (const std::system_error&) {
        return kTagsAccessDenied;
    }
    // The copy becomes the user's file: it keeps that file's owner, group and mode.
    if (!platform::files::takeOwnerAndMode(m_work.fd(), info)
        || !platform::files::copyAllBytes(source.get(), m_work.fd()))
        return kTagsWriteFault;
    return kTagsOk;
}

TagResult TagFileRewrite::commit()
{
    if (!m_work.isHeld())
        return kTagsWriteFault;
    // Its bytes reach the disk, then it is renamed over the file and the folder synced: the file is
    // whole either way, so the folder's sync decides nothing.
    if (m_work.replace(m_target))
        return kTagsWriteFault;
    return kTagsOk;
}

} // namespace zavrec::tags
