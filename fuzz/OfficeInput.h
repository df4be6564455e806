#pragma once

#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tellora::fuzz {

// The parts of a package besides the one the fuzzer makes: name and content.
using PackageParts = std::vector<std::pair<std::string, std::string>>;

// "[Content_Types].xml" with the defaults for relationships and XML and an override (part name
// from the package root, content type) for each part given.
std::string contentTypes(const std::vector<std::pair<std::string, std::string>>& overrides);
// A relationships part with one relationship, rId1, of this type (the last segment of the
// officeDocument relationship namespace: "officeDocument", "worksheet") to target.
std::string relationship(const std::string& type, const std::string& target);

// Puts an input where an office reader can open it, in the scratch folder under name: an input
// that is a zip file ("PK") as it is, anything else as the XML of the part partName inside the
// smallest package of its kind (the other parts). Throws std::runtime_error when it cannot.
std::filesystem::path writeOfficeInput(const std::string& name, const std::uint8_t* data, std::size_t size,
    const PackageParts& otherParts, const std::string& partName);

// Saves an edited document through save(). A save refused with Error (the reader's error) must
// leave the file byte for byte as it was; true when the document was saved.
template <class Error, class Save> bool savedOrLeftAsItWas(const std::filesystem::path& file, Save save)
{
    const std::vector<std::uint8_t> before = fileContent(file);
    try {
        save();
        return true;
    } catch (const Error&) {
        TELLORA_FUZZ_REQUIRE(fileContent(file) == before);
        return false;
    }
}

} // namespace tellora::fuzz
