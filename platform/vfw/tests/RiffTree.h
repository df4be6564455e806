#pragma once

// A strict reader of RIFF trees for tests: every chunk must lie inside its parent, and the
// outer size must match the file, so a writer's size or padding slip fails loudly.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vfw_fixtures {

struct RiffChunk {
    std::string id; // "LIST"/"RIFF" chunks carry their list type in listType
    std::string listType; // empty for plain chunks
    std::uint64_t offset = 0; // of the chunk header in the file
    std::vector<std::uint8_t> data; // plain chunks only
    std::vector<RiffChunk> children;

    const RiffChunk* find(const std::string& idOrListType) const
    {
        for (const auto& c : children)
            if (c.id == idOrListType || c.listType == idOrListType)
                return &c;
        return nullptr;
    }
    std::uint32_t u32(std::size_t at) const
    {
        if (at + 4 > data.size())
            throw std::out_of_range("field beyond chunk " + id);
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16
            | static_cast<std::uint32_t>(data[at + 3]) << 24;
    }
};

namespace riff_detail {
inline std::uint32_t get32(const std::vector<std::uint8_t>& b, std::uint64_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline void readChildren(
    const std::vector<std::uint8_t>& b, std::uint64_t from, std::uint64_t end, RiffChunk& parent)
{
    std::uint64_t at = from;
    while (at < end) {
        if (end - at < 8)
            throw std::runtime_error("chunk header cut at " + std::to_string(at));
        RiffChunk c;
        c.offset = at;
        c.id.assign(b.begin() + at, b.begin() + at + 4);
        const std::uint64_t size = get32(b, at + 4);
        if (size > end - at - 8)
            throw std::runtime_error("chunk " + c.id + " runs past its parent");
        if (c.id == "LIST") {
            c.listType.assign(b.begin() + at + 8, b.begin() + at + 12);
            readChildren(b, at + 12, at + 8 + size, c);
        } else {
            c.data.assign(b.begin() + at + 8, b.begin() + at + 8 + size);
        }
        parent.children.push_back(std::move(c));
        at += 8 + size + (size & 1);
    }
    if (at != end)
        throw std::runtime_error("pad byte runs past the parent of " + parent.id);
}
} // namespace riff_detail

inline RiffChunk readRiff(const std::vector<std::uint8_t>& b)
{
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF")
        throw std::runtime_error("not a RIFF file");
    if (riff_detail::get32(b, 4) != b.size() - 8)
        throw std::runtime_error("RIFF size does not match the file");
    RiffChunk root;
    root.id = "RIFF";
    root.listType.assign(b.begin() + 8, b.begin() + 12);
    riff_detail::readChildren(b, 12, b.size(), root);
    return root;
}

} // namespace vfw_fixtures
