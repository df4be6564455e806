// What the office benches share: failing on a refused object-model call, text across the BSTR
// boundary, and the Base64 text the add-in writes a recording as.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComBstr.h"
#include "platform/com/HResult.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace bench {

[[noreturn]] inline void fail(const char* what, HRESULT hr = E_FAIL)
{
    std::fprintf(stderr, "%s: %s failed (0x%08x)\n", program_invocation_short_name, what, unsigned(hr));
    std::exit(1);
}

inline void check(HRESULT hr, const char* what)
{
    if (FAILED(hr))
        fail(what, hr);
}

inline platform::com::ComBstr bstr(const QString& text)
{
    return platform::com::ComBstr(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

inline QString qstring(const platform::com::ComBstr& text)
{
    const std::u16string_view view = platform::com::bstrView(text.get());
    return QString(reinterpret_cast<const QChar*>(view.data()), qsizetype(view.size()));
}

// MIME Base64 as the add-in writes it: lines of 76 characters joined by CR LF.
inline QString mimeBase64(const QByteArray& bytes)
{
    const QByteArray plain = bytes.toBase64();
    QString text;
    text.reserve(plain.size() + plain.size() / 38);
    for (qsizetype at = 0; at < plain.size(); at += 76) {
        if (at > 0)
            text.append(QStringLiteral("\r\n"));
        text.append(QString::fromLatin1(plain.mid(at, 76)));
    }
    return text;
}

} // namespace bench
