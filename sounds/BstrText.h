#pragma once

#include "platform/com/ComBstr.h"

#include <QString>

namespace tellora {

// Texts crossing the component's interface: BSTRs hold UTF-16 as QString does.
inline platform::com::ComBstr bstrOf(const QString& text)
{
    return platform::com::ComBstr(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

inline QString qstringOf(BSTR text)
{
    const std::u16string_view view = platform::com::bstrView(text);
    return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace tellora
