#include "TagFileRewrite.h"

#include "platform/files/ByteCopy.h"
#include "platform/files/FileOwner.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
    // Closes now, reporting the result (a delayed write error shows here).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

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
    if (!m_work.empty())
        ::unlink(m_work.c_str());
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

    std::string pattern
        = (m_target.parent_path() / ("." + m_target.filename().string() + ".tags-XXXXXX")).string();
    FileDescriptor work(::mkostemp(pattern.data(), O_CLOEXEC));
    if (work.get() < 0)
        return kTagsAccessDenied;
    m_work = pattern;
    // The copy becomes the user's file: it keeps that file's owner, group and mode.
    if (!platform::files::takeOwnerAndMode(work.get(), info)
        || !platform::files::copyAllBytes(source.get(), work.get()) || !work.close())
        return kTagsWriteFault;
    return kTagsOk;
}

TagResult TagFileRewrite::commit()
{
    if (m_work.empty())
        return kTagsWriteFault;
    FileDescriptor work(::open(m_work.c_str(), O_RDONLY | O_CLOEXEC));
    if (work.get() < 0 || ::fsync(work.get()) != 0 || !work.close())
        return kTagsWriteFault;
    if (::rename(m_work.c_str(), m_target.c_str()) != 0)
        return kTagsWriteFault;
    m_work.clear();
    // Make the rename itself durable; the file is already whole either way.
    FileDescriptor folder(::open(m_target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return kTagsOk;
}

} // namespace zavrec::tags
