#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform::wmf {

// Rewrites an ASF file packet by packet into a new ASF file without decoding: the audio (and
// any video) streams with their codec data and sample times, the file's attributes as FFmpeg
// reads them (strings) and its markers. Typed attributes are the metadata editor's business
// (TagLib), applied to the finished file by the caller.
class WmaPacketCopier {
public:
    using Trace = std::function<void(const std::string&)>;

    struct Result {
        std::int64_t duration = 0; // 100-ns units: the end of the last sample written
        int streams = 0;
        std::int64_t packets = 0;
    };

    // The playing time the source's header declares, in 100-ns units (0 when it declares none).
    // Throws WmfError: CannotOpen, NotSupported when the source is not an ASF file, Truncated.
    static std::uint64_t declaredDuration(const std::filesystem::path& source);

    // Copies source into target (written in place: the caller gives a temporary name).
    // Throws WmfError; the target is then incomplete. trace receives one line per step. A title,
    // when given, is the target's title in place of the source's.
    static Result copy(const std::filesystem::path& source, const std::filesystem::path& target,
        const Trace& trace = {}, const std::string& title = {});
};

} // namespace platform::wmf
