/*
 * Pins the table by which an errno value becomes an HRESULT. One test runs every listed errno
 * through both kinds of file access and expects the same bits each time; the other takes the
 * errors whose result depends on the access. The two tests share no state.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/com/ErrnoResult.h"

using platform::com::FileAccess;
using platform::com::resultFromErrno;

TEST(ErrnoResult, EachErrnoHasOneCodeWhicheverWayTheFileWasUsed)
{
    struct Case {
        int error;
        // Unsigned, because a failing HRESULT is negative when read as a signed number. A wrapped
        // Win32 code sits in the low 16 bits: 0x80070070 carries 0x70, that is 112,
        // ERROR_DISK_FULL.
        std::uint32_t bits;
    } cases[] = {
        { ENOENT, 0x80070002u },
        { ENOTDIR, 0x80070003u },
        { EMFILE, 0x80070004u },
        { ENFILE, 0x80070004u },
        { EACCES, 0x80070005u },
        { EPERM, 0x80070005u },
        { EISDIR, 0x80070005u },
        { EROFS, 0x80070005u }, // a read-only disk answers as a read-only folder does
        { ENOMEM, 0x8007000Eu },
        { EEXIST, 0x80070050u },
        { ENOSPC, 0x80070070u },
        { EDQUOT, 0x80070070u },
        { EFBIG, 0x80070070u }, // the file may grow no more: as full as a full disk
        { ENAMETOOLONG, 0x800700CEu },
        { ELOOP, 0x80070781u },
        { 0, 0x80004005u },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(resultFromErrno(c.error, FileAccess::Read)), c.bits) << c.error;
        EXPECT_EQ(static_cast<std::uint32_t>(resultFromErrno(c.error, FileAccess::Write)), c.bits) << c.error;
    }
    EXPECT_EQ(resultFromErrno(ENOSPC, FileAccess::Write), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(resultFromErrno(EACCES, FileAccess::Write), E_ACCESSDENIED);
    EXPECT_EQ(resultFromErrno(ENOMEM, FileAccess::Read), E_OUTOFMEMORY);
}

TEST(ErrnoResult, AnIoErrorSaysWhetherAReadOrAWriteFailed)
{
    for (const int error : { EIO, EBADF, EINVAL, ENXIO }) {
        EXPECT_EQ(resultFromErrno(error, FileAccess::Read), HRESULT_FROM_WIN32(ERROR_READ_FAULT)) << error;
        EXPECT_EQ(resultFromErrno(error, FileAccess::Write), HRESULT_FROM_WIN32(ERROR_WRITE_FAULT)) << error;
        EXPECT_TRUE(platform::com::isSystemFileResult(resultFromErrno(error, FileAccess::Read)));
    }
    // Neither value has facility 7, the one of wrapped Win32 codes: E_FAIL is 0x80004005 with
    // facility 0, and 0x8004022F has facility 4.
    EXPECT_FALSE(platform::com::isSystemFileResult(E_FAIL));
    EXPECT_FALSE(platform::com::isSystemFileResult(makeHResult(0x8004022Fu)));
}
