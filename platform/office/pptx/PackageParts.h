#pragma once

// How the parts of a presentation's package name each other: relationship parts, their targets and
// ids, shared by the presentation's own code files.
#include <algorithm>
#include <cstdlib>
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

// A relationship's internal target as an entry name: relative to the folder of the part that holds
// it, or from the package root when it starts with '/'.
inline std::string resolveTarget(const std::string& part, const std::string& target)
{
    std::vector<std::string> segments;
    std::string path = target;
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    else if (const size_t slash = part.rfind('/'); slash != std::string::npos)
        path = part.substr(0, slash + 1) + path;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".")
            segments.push_back(segment);
        start = end + 1;
    }
    std::string joined;
    for (const std::string& segment : segments)
        joined += (joined.empty() ? "" : "/") + segment;
    return joined;
}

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

// A relationship id not yet used in the part: one past the highest "rIdN".
inline std::string newRelationshipId(pugi::xml_document& rels)
{
    int highest = 0;
    for (const pugi::xml_node rel : rels.child("Relationships").children("Relationship")) {
        const std::string_view id = rel.attribute("Id").value();
        if (id.size() > 3 && id.substr(0, 3) == "rId")
            highest = std::max(highest, std::atoi(std::string(id.substr(3)).c_str()));
    }
    return "rId" + std::to_string(highest + 1);
}

} // namespace platform::office::parts
