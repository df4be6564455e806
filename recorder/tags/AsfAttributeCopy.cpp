/*
 * Copies the tags of one ASF file to another through TagLib: the five standard fields by their
 * setters, the rest by name, then one save.
 */
#include "AsfAttributeCopy.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>

namespace zavrec::tags {

bool copyAsfAttributes(const std::filesystem::path& source, const std::filesystem::path& target)
{
    // false: the audio properties are not read, only the tags are needed.
    TagLib::ASF::File from(source.c_str(), false);
    TagLib::ASF::File to(target.c_str(), false);
    if (!from.isValid() || !to.isValid() || !from.tag() || !to.tag())
        return false;
    const TagLib::ASF::Tag& in = *from.tag();
    TagLib::ASF::Tag& out = *to.tag();
    out.setTitle(in.title());
    out.setArtist(in.artist());
    out.setCopyright(in.copyright());
    out.setComment(in.comment());
    out.setRating(in.rating());
    for (const auto& [name, values] : in.attributeListMap()) {
        // addAttribute appends, so the target's old values must go first. Names that only the
        // target has are kept.
        out.removeItem(name);
        for (const TagLib::ASF::Attribute& value : values)
            out.addAttribute(name, value);
    }
    return to.save();
}

} // namespace zavrec::tags
