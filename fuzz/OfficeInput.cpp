/*
 * Turns fuzzer bytes into a file an office reader can open, and builds the content-type and
 * relationship XML such a package needs. Input that starts with PK is written unchanged; other
 * input becomes one part beside the caller's, zipped by writeZipPackage into the scratch folder.
 */
#include "fuzz/OfficeInput.h"

#include "fuzz/ScratchFiles.h"
#include "fuzz/ZipPackage.h"

namespace tellora::fuzz {

namespace {

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

} // namespace

std::string contentTypes(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::string xml = std::string(kXmlDeclaration)
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // Names and types go in unescaped, so they must already be fit for an XML attribute.
    for (const auto& [part, type] : overrides)
        xml += "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
    return xml + "</Types>";
}

std::string relationship(const std::string& type, const std::string& target)
{
    return std::string(kXmlDeclaration)
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        + type + "\" Target=\"" + target + "\"/></Relationships>";
}

std::filesystem::path writeOfficeInput(const std::string& name, const std::uint8_t* data, std::size_t size,
    const PackageParts& otherParts, const std::string& partName)
{
    // The size test comes first, as an input may hold fewer than two bytes.
    if (size >= 2 && data[0] == 'P' && data[1] == 'K')
        return writeScratchFile(name, data, size);
    PackageParts parts = otherParts;
    // The explicit size keeps zero bytes in the input. Added last, this part replaces one of the
    // same name, as writeZipPackage overwrites.
    parts.emplace_back(partName, std::string(reinterpret_cast<const char*>(data), size));
    const std::filesystem::path file = scratchFolder() / name;
    writeZipPackage(file, parts);
    return file;
}

} // namespace tellora::fuzz
