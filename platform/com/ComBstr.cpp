/*
 * Manages a single owned BSTR: copying allocates a new text, while moving and detaching hand over
 * the pointer and leave null behind. Copies of empty text are stored as null, without allocating.
 */
#include "platform/com/ComBstr.h"

#include <new>

namespace platform::com {

namespace {
BSTR copyText(std::u16string_view text)
{
    if (text.empty())
        return nullptr;
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}
} // namespace

ComBstr::ComBstr(std::string_view utf8)
    : fText(utf8.empty() ? nullptr : bstrFromUtf8(utf8))
{
}

ComBstr::ComBstr(std::u16string_view text)
    : fText(copyText(text))
{
}

ComBstr::ComBstr(const ComBstr& other)
    : fText(copyText(other.view()))
{
}

// The copy is made before the old text is freed, so a failed allocation leaves this object
// unchanged.
ComBstr& ComBstr::operator=(const ComBstr& other)
{
    if (this != &other)
        reset(copyText(other.view()));
    return *this;
}

ComBstr& ComBstr::operator=(ComBstr&& other) noexcept
{
    if (this != &other)
        reset(other.detach());
    return *this;
}

ComBstr ComBstr::adopt(BSTR text)
{
    ComBstr result;
    result.fText = text;
    return result;
}

ComBstr ComBstr::copyOf(BSTR text)
{
    return ComBstr(bstrView(text));
}

// The callee overwrites the slot, so a text still held there would leak.
BSTR* ComBstr::out()
{
    reset();
    return &fText;
}

BSTR ComBstr::detach() noexcept
{
    BSTR text = fText;
    fText = nullptr;
    return text;
}

// Passing the pointer already held keeps it, instead of storing a freed one.
void ComBstr::reset(BSTR text) noexcept
{
    if (text != fText)
        SysFreeString(fText);
    fText = text;
}

} // namespace platform::com
