#pragma once

#include <QString>

#include "platform/com/Com.h"
#include "platform/office/om/FailurePlan.h"

// What every member of the object model's objects does alike; for the model's own sources only.
namespace platform::office::om_detail {

// The body of every member: the planned failure first, then the work, and no exception out.
template <class Body> HRESULT member(const FailurePlan& plan, const char* name, Body&& body) noexcept
{
    return com::callGuarded([&]() -> HRESULT {
        const HRESULT planned = plan.check(name);
        if (FAILED(planned))
            return planned;
        return body();
    });
}

inline BSTR bstrOf(const QString& text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
}

inline QString qstringOf(BSTR text)
{
    const std::u16string_view view = com::bstrView(text);
    return QString(reinterpret_cast<const QChar*>(view.data()), qsizetype(view.size()));
}

template <class I, class T> HRESULT handOut(const com::ComPtr<T>& object, I** out)
{
    *out = object.get();
    if (*out)
        (*out)->AddRef();
    return *out ? S_OK : S_FALSE;
}

} // namespace platform::office::om_detail
