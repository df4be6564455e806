#pragma once

// What every member of the object model's objects shares: the failure plan checked first, no
// exception out, strings handed over as BSTR and objects handed out with a reference of their own.
#include <QString>
#include <string_view>

#include "platform/com/Com.h"
#include "platform/office/docx/DocxPackage.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/office/om/FailurePlan.h"

namespace platform::office {

// The body of every member: the planned failure first, then the work, and no exception out. A
// change that a document's protection or a mail's signature or encryption forbids answers
// E_ACCESSDENIED (nothing was changed).
template <class Body> inline HRESULT member(const FailurePlan& plan, const char* name, Body&& body) noexcept
{
    return com::callGuarded([&]() -> HRESULT {
        const HRESULT planned = plan.check(name);
        if (FAILED(planned))
            return planned;
        try {
            return body();
        } catch (const DocxProtectedError&) {
            return E_ACCESSDENIED;
        } catch (const SealedMailError&) {
            return E_ACCESSDENIED;
        }
    });
}

inline BSTR bstrOf(const QString& text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
}

// The text as a string of its own, with no copy through UTF-8.
inline com::ComBstr comBstrOf(const QString& text)
{
    return com::ComBstr(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

inline QString qstringOf(BSTR text)
{
    const std::u16string_view view = com::bstrView(text);
    return QString(reinterpret_cast<const QChar*>(view.data()), qsizetype(view.size()));
}

// The string's text where it stands, for handing on without a copy of its own (a subject or body of
// tens of megabytes is held once less).
inline QStringView viewOf(BSTR text)
{
    const std::u16string_view view = com::bstrView(text);
    return QStringView(view.data(), qsizetype(view.size()));
}

template <class I, class T> inline HRESULT handOut(const com::ComPtr<T>& object, I** out)
{
    *out = object.get();
    if (*out)
        (*out)->AddRef();
    return *out ? S_OK : S_FALSE;
}

} // namespace platform::office
