// Registry hives in their text form, as another program or a damaged disk may leave them: a hive
// read cleanly is written back and reads as the same tree; escaped text unescapes to itself.
#include "fuzz/FuzzCheck.h"
#include "platform/registry/HiveText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using platform::registry::HiveText;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const HiveText::Parsed parsed = HiveText::parse(text);
    if (parsed.clean) {
        const std::string written = HiveText::format(parsed.root);
        const HiveText::Parsed again = HiveText::parse(written);
        TELLORA_FUZZ_REQUIRE(again.clean);
        TELLORA_FUZZ_REQUIRE(HiveText::format(again.root) == written);
    }

    std::string unescaped;
    TELLORA_FUZZ_REQUIRE(HiveText::unescape(HiveText::escape(text), unescaped));
    TELLORA_FUZZ_REQUIRE(unescaped == text);
    if (HiveText::unescape(text, unescaped))
        TELLORA_FUZZ_REQUIRE(unescaped.size() <= size);
    return 0;
}
