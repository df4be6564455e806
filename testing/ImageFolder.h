#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/QuietProgram.h"

namespace testing_support {

// A folder with a file system of its own over it: a fresh image of `mebibytes` beside the folder,
// made and mounted by the given programs; mounted() says whether that worked, why() why not.
// Unmounted when the object goes.
class ImageFolder {
public:
    struct Programs {
        std::function<std::vector<std::string>(const std::string& image)> make;
        std::string whyNotMade;
        std::function<std::vector<std::string>(const std::string& image, const std::string& folder)> mount;
        std::string whyNotMounted;
        std::function<void(const std::filesystem::path& folder)> unmount;
    };

    ImageFolder(std::filesystem::path folder, int mebibytes, Programs programs)
        : fFolder(std::move(folder))
        , fImage(fFolder.string() + ".img")
        , fUnmount(std::move(programs.unmount))
    {
        std::filesystem::create_directories(fFolder);
        std::error_code ec;
        std::filesystem::remove(fImage, ec);
        if (!runQuietly({ "truncate", "-s", std::to_string(mebibytes) + "M", fImage.string() })
            || !runQuietly(programs.make(fImage.string()))) {
            fWhy = programs.whyNotMade;
            return;
        }
        if (!runQuietly(programs.mount(fImage.string(), fFolder.string()))) {
            fWhy = programs.whyNotMounted;
            return;
        }
        fMounted = true;
    }
    ~ImageFolder()
    {
        if (fMounted)
            fUnmount(fFolder);
        std::error_code ec;
        std::filesystem::remove(fImage, ec);
    }
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    bool mounted() const { return fMounted; }
    const std::string& why() const { return fWhy; }
    const std::filesystem::path& folder() const { return fFolder; }

private:
    std::filesystem::path fFolder;
    std::filesystem::path fImage;
    std::function<void(const std::filesystem::path&)> fUnmount;
    bool fMounted = false;
    std::string fWhy;
};

} // namespace testing_support
