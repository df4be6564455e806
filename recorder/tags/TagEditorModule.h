#pragma once

#include "Mp3TagEditor.h"
#include "WmaTagEditor.h"

#include <filesystem>
#include <string>

namespace zavrec::tags {

// The tag editors over TagLib live in a module of their own, libzav-rec-tags.so, which the
// component loads when a tag is first read or written, not when it is loaded: a program that
// registers the component or shows a photo without a spoken comment never maps TagLib. The
// functions of Mp3TagEditor, WmaTagEditor and copyAsfAttributes in the component forward to the
// module's, which it hands over as this table. When the module (or TagLib) cannot be loaded,
// each answers its failure for a file that cannot be opened, and the trace says why.
struct TagEditorTable {
    TagResult (*readMp3Tags)(const std::filesystem::path&, Mp3TagValues&);
    TagResult (*writeMp3Tags)(const std::filesystem::path&, const std::u16string&, const std::u16string&,
        const std::u16string&, const std::u16string&);
    TagResult (*copyWmaTagsToMp3)(const std::filesystem::path&, const std::filesystem::path&);
    TagResult (*readWmaTags)(const std::filesystem::path&, WmaTagValues&);
    TagResult (*writeWmaTags)(const std::filesystem::path&, const std::u16string&, const std::u16string&,
        const std::u16string&, const GUID&, std::int32_t);
    bool (*copyAsfAttributes)(const std::filesystem::path&, const std::filesystem::path&);
};

// The module's file name, found beside the component's library (or in lib/ beside the folder of
// a program that links the component's code), and its one exported function, which answers the
// table.
inline constexpr const char* kTagEditorModule = "libzav-rec-tags.so";
inline constexpr const char* kTagEditorTableFunction = "zavrec_tag_editors";
using TagEditorTableFunction = const TagEditorTable* (*)();

} // namespace zavrec::tags
