#pragma once

#include <string>
#include <string_view>

#include "platform/com/WinTypes.h"

// A BSTR points at UTF-16 text that carries its byte length in the 32 bits before it and a zero
// unit after it, so it may hold zeros of its own. A null BSTR is the empty string everywhere.
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
// `length` units; with a null `text` the units are zero. Null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
void SysFreeString(BSTR text);

namespace platform::com {

// Malformed input (a broken UTF-8 sequence, an unpaired surrogate) becomes U+FFFD instead of
// failing: these carry user texts and file names, which must not make a call fail.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// The whole BSTR, embedded zeros included.
std::string bstrToUtf8(BSTR text);
std::u16string_view bstrView(BSTR text);
// A new BSTR for the caller to free; throws std::bad_alloc when memory runs out.
BSTR bstrFromUtf8(std::string_view utf8);

} // namespace platform::com
