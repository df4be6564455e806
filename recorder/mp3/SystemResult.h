#pragma once

#include "zavrec/ZavRecErrors.h"

namespace zavrec {

// The result a Windows caller would have seen for a failed file operation: the matching Win32
// error as an HRESULT (0x8007xxxx), so callers can tell a missing file from a refused one.
ResultCode resultFromErrno(int error);

} // namespace zavrec
