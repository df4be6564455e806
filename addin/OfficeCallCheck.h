#pragma once

#include "platform/com/HResult.h"

namespace tellora::addin {

// Throws an Exception when a call on an office object failed: "<member> failed (0x<result>)".
void checkOfficeCall(HRESULT result, const char* member);

} // namespace tellora::addin
