#pragma once

#include <filesystem>

#include "testing/ImageFolder.h"

namespace testing_support {

// A FAT file system over a folder, as a USB stick meets a program through FUSE: no hard links
// (link() fails with EPERM), no extended attributes, no rename that refuses an existing name
// (renameat2 RENAME_NOREPLACE fails with EINVAL), no unnamed files. Made by mkfs.vfat and mounted
// by fusefat (packages dosfstools, fusefat).
class FatStick : public ImageFolder {
public:
    // fatBits: 12, 16 or 32 for that FAT (FAT32 wants 64 MiB or more); 0 for the one mkfs.vfat
    // chooses for the size.
    explicit FatStick(std::filesystem::path folder, int mebibytes = 32, int fatBits = 0)
        : ImageFolder(std::move(folder), mebibytes,
            { [fatBits](const std::string& image) {
                 if (fatBits != 0)
                     return std::vector<std::string> { "mkfs.vfat", "-F", std::to_string(fatBits), image };
                 return std::vector<std::string> { "mkfs.vfat", image };
             },
                "cannot make a FAT image (mkfs.vfat of dosfstools)",
                [](const std::string& image, const std::string& at) {
                    return std::vector<std::string> { "fusefat", "-o", "rw+", image, at };
                },
                "cannot mount a FAT image (fusefat, /dev/fuse)",
                [](const std::filesystem::path& at) {
                    runQuietly({ "fusermount", "-u", "-z", at.string() });
                } })
    {
    }
};

} // namespace testing_support
