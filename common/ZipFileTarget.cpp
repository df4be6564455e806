/*
 * Gives libzip an archive source whose bytes go to a working file and reach the archive's path
 * only at the commit. create hands a Target to libzip, which from then on drives it through call,
 * one command at a time: begin, writes and seeks, then commit or rollback, and at last free. fAt
 * and fEnd carry the write position and the archive's length from one command to the next. A
 * command that fails returns -1 and leaves its reason in fError, which libzip fetches with a
 * command of its own.
 */
#include "common/ZipFileTarget.h"

#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <zip.h>

namespace tellora::zip_file_target {

namespace {

using platform::files::InProgressFile;

// The archive as libzip sees it: empty when opened (it is always written anew), then written
// through the working file between the begin and the end of a write.
class Target {
public:
    explicit Target(std::filesystem::path path)
        : fPath(std::move(path))
    {
        zip_error_init(&fError);
    }
    ~Target() { zip_error_fini(&fError); }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    static zip_int64_t call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* target = static_cast<Target*>(self);
        // Handled here and not in answer, since the object is gone afterwards.
        if (command == ZIP_SOURCE_FREE) {
            delete target; // an unfinished working file goes with it
            return 0;
        }
        return target->answer(data, length, command);
    }

private:
    zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            // A set of command bits: it tells libzip that the source can be written, not just
            // read.
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t))
                return failed(ZIP_ER_INVAL, 0);
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = 0;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_READ: // nothing of an earlier file is read: the archive is written anew
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_SEEK:
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&fError, data, length);
        case ZIP_SOURCE_BEGIN_WRITE:
            return beginWrite();
        case ZIP_SOURCE_WRITE:
            return write(static_cast<const char*>(data), length);
        case ZIP_SOURCE_SEEK_WRITE:
            return seekWrite(data, length);
        case ZIP_SOURCE_TELL_WRITE:
            return zip_int64_t(fAt);
        case ZIP_SOURCE_COMMIT_WRITE:
            return commitWrite();
        case ZIP_SOURCE_ROLLBACK_WRITE:
            // The bytes went to the working file alone, so the file at the path needs no undoing.
            fWork.remove();
            return 0;
        case ZIP_SOURCE_REMOVE:
            // A file that is already gone counts as removed.
            if (::unlink(fPath.c_str()) != 0 && errno != ENOENT)
                return failed(ZIP_ER_REMOVE, errno);
            return 0;
        default:
            return failed(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    zip_int64_t failed(int zipError, int systemError)
    {
        zip_error_set(&fError, zipError, systemError);
        return -1;
    }

    zip_int64_t beginWrite()
    {
        try {
            fWork = InProgressFile::createBeside(fPath, InProgressFile::Kind::Whole);
        } catch (const std::system_error& e) {
            // Turned into an error code, as no exception may pass through libzip's C code.
            return failed(ZIP_ER_TMPOPEN, e.code().value());
        }
        // A second write on the same source starts at the beginning again.
        fAt = fEnd = 0;
        return 0;
    }

    zip_int64_t write(const char* bytes, zip_uint64_t length)
    {
        zip_uint64_t done = 0;
        while (done < length) {
            // Written at a given offset, so seekWrite need only change fAt. After a short write
            // the rest follows: 60 of 100 bytes done leaves 40 for fAt + 60.
            const ssize_t wrote = ::pwrite(fWork.fd(), bytes + done, length - done, off_t(fAt + done));
            if (wrote < 0 && errno == EINTR)
                continue;
            // Zero bytes written could repeat for ever; it is reported as a full disk.
            if (wrote <= 0)
                return failed(ZIP_ER_WRITE, wrote < 0 ? errno : ENOSPC);
            done += zip_uint64_t(wrote);
        }
        fAt += length;
        // Going back to rewrite does not shorten the archive: at fEnd 1000, 30 bytes written at 0
        // leave fAt 30 and fEnd 1000.
        fEnd = std::max(fEnd, fAt);
        return zip_int64_t(length);
    }

    zip_int64_t seekWrite(void* data, zip_uint64_t length)
    {
        if (length < sizeof(zip_source_args_seek_t))
            return failed(ZIP_ER_INVAL, 0);
        const auto* seek = static_cast<const zip_source_args_seek_t*>(data);
        const zip_int64_t from = seek->whence == SEEK_SET ? 0
            : seek->whence == SEEK_CUR                    ? zip_int64_t(fAt)
            : seek->whence == SEEK_END                    ? zip_int64_t(fEnd)
                                                          : -1;
        // Covers an unknown whence and a position before the start. With fEnd 1000, SEEK_END and
        // -22 give 978.
        if (from < 0 || from + seek->offset < 0)
            return failed(ZIP_ER_INVAL, 0);
        fAt = zip_uint64_t(from + seek->offset);
        return 0;
    }

    zip_int64_t commitWrite()
    {
        if (::ftruncate(fWork.fd(), off_t(fEnd)) != 0)
            return failed(ZIP_ER_WRITE, errno);
        // The archive replaced is still the user's file: the new one takes its owner and mode.
        struct stat replaced { };
        if (::stat(fPath.c_str(), &replaced) == 0)
            platform::files::takeOwnerAndMode(fWork.fd(), replaced);
        else
            ::fchmod(fWork.fd(), platform::files::modeOfNewFiles());
        // Last, so that owner and mode are dealt with before the archive shows at the path.
        if (const std::error_code error = fWork.replace(fPath))
            return failed(ZIP_ER_RENAME, error.value());
        return 0;
    }

    std::filesystem::path fPath;
    InProgressFile fWork;
    zip_uint64_t fAt = 0; // where the next bytes go
    zip_uint64_t fEnd = 0; // how long the archive written so far is
    zip_error_t fError;
};

} // namespace

zip_source* create(const QString& path, QString* why)
{
    // Owned here until libzip has made the source: a failure below frees it on return.
    auto target = std::make_unique<Target>(std::filesystem::path(QFile::encodeName(path).toStdString()));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&Target::call, target.get(), &error);
    if (!source) {
        // Copied before zip_error_fini, which frees the text.
        if (why)
            *why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    (void)target.release(); // the source frees it
    return source;
}

} // namespace tellora::zip_file_target
