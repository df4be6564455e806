#pragma once

#include <string>
#include <string_view>

#include "platform/registry/HiveKey.h"

namespace platform::registry {

// The text form of a hive, meant to be read and diffed by people:
//
//   ; Brellion registry hive
//   [Software\Brellion\Tellora\Paths]
//   @=str:"default value"
//   "LameEncoder"=str:"/usr/lib/x86_64-linux-gnu/libmp3lame.so.0"
//   "Count"=int:42
//   "Blob"=bin:00ff7a
//
// Every key has its own section, named by its full path with '\' between the names; "[]" holds
// values of the root itself. Names and strings escape as %XX every byte that is a control
// character, not ASCII, or one of % " \ [ ] =, so each line stands alone and any name or text
// survives. Blank lines and lines starting with ';' are skipped and not kept. A section deeper
// than HiveKey::kMaxDepth keys cannot be read.
class HiveText {
public:
    struct Parsed {
        HiveKey root;
        // False when some line could not be read; such lines count as absent, and the hive must
        // not be rewritten from this tree, or they would be lost.
        bool clean = true;
        // Why the hive must not be rewritten, when there is more to say than that a line could
        // not be read.
        std::string problem;
    };

    static Parsed parse(std::string_view text);
    static std::string format(const HiveKey& root);

    static std::string escape(std::string_view raw);
    // False when the text holds a malformed escape or a byte that should have been escaped.
    static bool unescape(std::string_view text, std::string& out);
};

} // namespace platform::registry
