#pragma once

#include <taglib/tbytevector.h>
#include <taglib/tstring.h>

#include <string>

// UTF-16 texts as the component's strings hold them, to and from TagLib's strings. Going
// through UTF-16LE bytes keeps characters outside the basic plane intact both ways.
namespace zavrec::tags {

inline TagLib::String toTagString(const std::u16string& text)
{
    TagLib::ByteVector bytes;
    bytes.resize(static_cast<unsigned int>(text.size() * 2));
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[static_cast<unsigned int>(2 * i)] = static_cast<char>(text[i] & 0xFF);
        bytes[static_cast<unsigned int>(2 * i + 1)] = static_cast<char>(text[i] >> 8);
    }
    return TagLib::String(bytes, TagLib::String::UTF16LE);
}

inline std::u16string fromTagString(const TagLib::String& text)
{
    const TagLib::ByteVector bytes = text.data(TagLib::String::UTF16LE);
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (unsigned int i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

// Texts end at their first zero character: the tag formats keep zero-terminated texts, and
// every reader of the tags stops there.
inline std::u16string untilNul(const std::u16string& text)
{
    return text.substr(0, text.find(u'\0'));
}

} // namespace zavrec::tags
