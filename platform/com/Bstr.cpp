/*
 * Keeps each BSTR in one malloc block: the byte length, the units and a closing zero unit. Callers
 * hold a pointer to the units, and the length and free functions step back from it to the block's
 * start, so they may only be given null or a pointer from the allocators here. The conversions
 * below work one code point at a time and replace malformed input; the BSTR helpers at the end
 * join them to the allocators.
 */
#include "platform/com/Bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// The result is also the address that malloc returned, which is why it can be passed to free.
// Callers check for null first.
std::uint32_t* prefixOf(BSTR text)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

} // namespace

// For 3 units the block takes 4 + 6 + 2 = 12 bytes and the prefix holds 6, since the closing zero
// is not counted. A length of 0 still gives a non-null block.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // The byte length must fit the 32-bit prefix.
    if (length > (std::numeric_limits<std::uint32_t>::max() - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
    void* block = std::malloc(kPrefix + bytes + sizeof(OLECHAR));
    if (!block)
        return nullptr;
    const auto byteLength = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byteLength, kPrefix);
    auto* chars = reinterpret_cast<OLECHAR*>(static_cast<char*>(block) + kPrefix);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

// Measures up to the first zero unit, so text with zeros inside needs SysAllocStringLen.
BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<OLECHAR>::length(text)));
}

UINT SysStringByteLen(BSTR text)
{
    return text ? *prefixOf(text) : 0;
}

UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(prefixOf(text));
}

namespace platform::com {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Puts six bits in each following byte and the rest in the lead byte: U+20AC becomes E2 82 AC.
// Surrogates are not checked here; the caller replaces unpaired ones first.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Above U+FFFF the value less 0x10000 is split into two halves of ten bits: U+1F600 leaves 0xF600,
// which gives D83D DE00.
void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// One code point from the front of `text`; a malformed sequence gives U+FFFD and consumes one
// byte, so decoding always moves on.
char32_t nextCodePoint(std::string_view& text)
{
    // The text must not be empty. The cast keeps bytes from 0x80 up from turning negative where
    // char is signed.
    const auto lead = static_cast<unsigned char>(text[0]);
    int length = 0;
    char32_t c = 0;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
    // therefore refused as overlong.
    char32_t minimum = 0;
    if (lead < 0x80) {
        text.remove_prefix(1);
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        text.remove_prefix(1);
        return kReplacement;
    }
    // Has to come before the loop, which reads `length` bytes without checking the end.
    if (text.size() < static_cast<std::size_t>(length)) {
        text.remove_prefix(1);
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            text.remove_prefix(1);
            return kReplacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // An overlong form, a surrogate or a value past U+10FFFF: only the lead byte is dropped, and
    // the bytes after it are replaced one by one, as Unicode recommends.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        text.remove_prefix(1);
        return kReplacement;
    }
    text.remove_prefix(length);
    return c;
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and four-byte sequences yield two.
    out.reserve(utf8.size());
    while (!utf8.empty())
        appendUtf16(out, nextCodePoint(utf8));
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    // Only a starting size, as one unit can take up to three bytes.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00
            && utf16[i + 1] <= 0xDFFF) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
            // step of `i` then skips the second half.
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// The view borrows the BSTR's memory and must not be used after it is freed.
std::u16string_view bstrView(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

std::string bstrToUtf8(BSTR text)
{
    return utf16ToUtf8(bstrView(text));
}

// Empty input still gives an allocated BSTR of length 0, not null.
BSTR bstrFromUtf8(std::string_view utf8)
{
    const std::u16string wide = utf8ToUtf16(utf8);
    BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!result)
        throw std::bad_alloc();
    return result;
}

} // namespace platform::com
