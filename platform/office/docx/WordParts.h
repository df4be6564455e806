#pragma once

// How the parts of a word-processor package name each other: relationship types, content types,
// relationship parts. Shared by the document's code files.
#include <pugixml.hpp>
#include <string>

namespace platform::office::wordxml {

inline constexpr const char* kCommentsType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
inline constexpr const char* kFootnotesType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
inline constexpr const char* kImageType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kCommentsContentType
    = "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
inline constexpr const char* kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kRelationshipsNamespace
    = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string folderOf(const std::string& part);
std::string relsNameOf(const std::string& part);

// The content type the package gives one part by its name ("word/comments.xml"); part names
// match ignoring case.
pugi::xml_node overrideOf(const pugi::xml_document& types, const std::string& part);

// A relationship to something outside the package (a linked picture) names no entry.
bool isExternal(pugi::xml_node rel);

} // namespace platform::office::wordxml
