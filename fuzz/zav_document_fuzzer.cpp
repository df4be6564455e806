// The show documents inside .zav files (Tellora.xml) as other installations and other versions
// write them: a document that loads is written out and loads again to the same text, and one
// that does not load leaves the document that was there unchanged.
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"
#include "photos/ZavXMLContainer.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace tellora;

namespace {

IFileInfoPtr scratchFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    return FileInfo::create(
        QString::fromStdString(tellora::fuzz::writeScratchFile(name, data, size).string()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZavXMLContainer container;
    const QByteArray empty = container.saveToUtf8();
    try {
        container.loadFromFile(scratchFile("Tellora.xml", data, size));
    } catch (const Exception&) {
        TELLORA_FUZZ_REQUIRE(container.saveToUtf8() == empty);
        return 0;
    }
    try {
        container.checkReadableVersion();
    } catch (const Exception&) {
    }
    container.hasSlideShow();
    container.getSlideShow(true);
    container.getFlashMovie(true);

    const QByteArray written = container.saveToUtf8();
    ZavXMLContainer again;
    again.loadFromFile(scratchFile("written.xml", reinterpret_cast<const std::uint8_t*>(written.constData()),
        std::size_t(written.size())));
    TELLORA_FUZZ_REQUIRE(again.saveToUtf8() == written);
    return 0;
}
