#pragma once

// How the parts of a presentation's package name each other: relationship parts, their targets and
// ids, shared by the presentation's own code files.
#include "platform/office/docx/DocxPackage.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace platform::office::parts {

inline constexpr const char* kRelationshipsNs
    = "http://schemas.openxmlformats.org/package/2006/relationships";

// The relationships part of a part: "ppt/slides/slide1.xml" has "ppt/slides/_rels/slide1.xml.rels".
inline std::string relationshipsName(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    return folder + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// A relationship's internal target as an entry name (see DocxPackage.h).
using platform::office::resolveTarget;

// The target a relationship of part uses for the entry named to: relative to part's folder, as the
// presentation program writes them ("../slideLayouts/slideLayout3.xml").
inline std::string relativeTarget(const std::string& part, const std::string& to)
{
    const std::string from = part.substr(0, part.rfind('/') + 1);
    size_t common = 0;
    for (size_t i = 0; i < std::min(from.size(), to.size()) && from[i] == to[i]; ++i)
        if (from[i] == '/')
            common = i + 1;
    std::string target;
    for (size_t i = common; i < from.size(); ++i)
        if (from[i] == '/')
            target += "../";
    return target + to.substr(common);
}

inline pugi::xml_node relationship(pugi::xml_document& rels, const std::string& id)
{
    return rels.child("Relationships").find_child_by_attribute("Relationship", "Id", id.c_str());
}

// A relationship id not yet used in the part: one past the highest "rIdN", or the first free one
// once that would pass the largest int. Numbers are read as numbers ("rId007" is 7); one too
// large to be an int counts as that largest.
inline std::string newRelationshipId(pugi::xml_document& rels)
{
    constexpr int kLargest = std::numeric_limits<int>::max();
    std::vector<int> used;
    for (const pugi::xml_node rel : rels.child("Relationships").children("Relationship")) {
        const std::string_view id = rel.attribute("Id").value();
        if (id.size() <= 3 || id.substr(0, 3) != "rId")
            continue;
        unsigned long long number = 0;
        const auto [end, error] = std::from_chars(id.data() + 3, id.data() + id.size(), number);
        if (end != id.data() + id.size() || (error != std::errc() && error != std::errc::result_out_of_range))
            continue;
        used.push_back(error == std::errc() && number < kLargest ? int(number) : kLargest);
    }
    std::sort(used.begin(), used.end());
    if (used.empty() || used.back() < kLargest)
        return "rId" + std::to_string(used.empty() ? 1 : used.back() + 1);
    int n = 1;
    for (const int taken : used)
        if (taken == n)
            ++n;
        else if (taken > n)
            break;
    return "rId" + std::to_string(n);
}

} // namespace platform::office::parts
