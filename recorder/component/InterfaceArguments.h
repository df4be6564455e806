#pragma once

#include <filesystem>
#include <new>
#include <string>

#include "platform/com/Bstr.h"

// How the recorder's interface methods take their arguments and hand out their strings.
namespace zavrec::interface_arguments {

inline std::u16string textOf(BSTR text)
{
    return std::u16string(platform::com::bstrView(text));
}

// A copy for an [out] BSTR*; throws std::bad_alloc, which the method's guard turns into a result.
inline BSTR allocCopy(const std::u16string& text)
{
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

// A path handed in as a BSTR; a null string is the empty path, which the callee refuses.
inline std::filesystem::path pathOf(BSTR text)
{
    return std::filesystem::path(platform::com::bstrToUtf8(text));
}

inline std::filesystem::path pathOf(const std::u16string& text)
{
    return std::filesystem::path(platform::com::utf16ToUtf8(text));
}

} // namespace zavrec::interface_arguments
