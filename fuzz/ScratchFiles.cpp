/*
 * Gives readers that need a path a file to open: the first request for the folder sets up the test
 * environment, and later ones reuse the same path.
 */
#include "fuzz/ScratchFiles.h"

#include "testing/TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tellora::fuzz {

std::filesystem::path scratchFolder()
{
    // A function-local static runs the lambda once, so the environment is installed and its
    // removal registered a single time.
    static const std::filesystem::path folder = [] {
        testing_support::TestEnvironment::install();
        std::atexit([] { testing_support::TestEnvironment::uninstall(); });
        return testing_support::TestEnvironment::makeScratchDir("fuzz");
    }();
    return folder;
}

std::filesystem::path writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = scratchFolder() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes what is still buffered, so the check after it also sees a late write error.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the scratch file " + file.string());
    return file;
}

std::vector<std::uint8_t> fileContent(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace tellora::fuzz
