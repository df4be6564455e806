#pragma once

#include <string>
#include <string_view>

#include "platform/com/Bstr.h"

namespace platform::com {

// Owns one BSTR (null is the empty string). Hands it to calls as an input with get(), receives
// one from an [out] parameter through out(), and gives it away with detach().
class ComBstr {
public:
    ComBstr() = default;
    explicit ComBstr(std::string_view utf8);
    explicit ComBstr(std::u16string_view text);
    ComBstr(const ComBstr& other);
    ComBstr(ComBstr&& other) noexcept
        : fText(other.detach())
    {
    }
    ComBstr& operator=(const ComBstr& other);
    ComBstr& operator=(ComBstr&& other) noexcept;
    ~ComBstr() { SysFreeString(fText); }

    // Takes over a BSTR that the caller owned.
    static ComBstr adopt(BSTR text);
    // A copy of a BSTR the caller keeps.
    static ComBstr copyOf(BSTR text);

    BSTR get() const { return fText; }
    // Frees the held text and gives the slot for an [out] BSTR* parameter.
    BSTR* out();
    BSTR detach() noexcept;
    void reset(BSTR text = nullptr) noexcept;

    UINT length() const { return SysStringLen(fText); }
    bool empty() const { return length() == 0; }
    std::u16string_view view() const { return bstrView(fText); }
    std::string toUtf8() const { return bstrToUtf8(fText); }

    friend bool operator==(const ComBstr& a, const ComBstr& b) { return a.view() == b.view(); }

private:
    BSTR fText = nullptr;
};

} // namespace platform::com
