/*
 * Turns an error thrown by the WMF layer into the one result code a conversion returns, chosen by
 * the error's kind, and hands trace lines to the platform's trace.
 */
#include "wma/WmaResults.h"

#include "platform/com/ErrnoResult.h"
#include "platform/com/Trace.h"
#include "platform/wmf/WmfError.h"

namespace zavrec::wma {

ResultCode resultFromWmfError(const platform::wmf::WmfError& error)
{
    using Kind = platform::wmf::WmfError::Kind;
    switch (error.kind()) {
    case Kind::CannotOpen:
    case Kind::CannotRead:
    case Kind::WriteFailed:
        // With an errno of 0 there is nothing to translate, and the answer is kFail.
        return error.osError() ? platform::com::resultFromErrno(error.osError(),
                   error.kind() == Kind::WriteFailed ? platform::com::FileAccess::Write
                                                     : platform::com::FileAccess::Read)
                               : kFail;
    case Kind::NotSupported:
        return kUnsupportedStream;
    case Kind::LibraryMissing:
        return ZAVREC_E_FFMPEG_LOAD;
    default:
        return kFail;
    }
}

void trace(const std::string& line)
{
    platform::com::trace(line);
}

} // namespace zavrec::wma
