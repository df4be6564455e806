// Presentations as other programs write them, and the recordings the add-in links on slides: a
// presentation that opens gives its slides, titles and shapes; a recording linked on the first
// slide is saved and read back with its link, and a refused save leaves the file as it was.
#include "fuzz/FuzzCheck.h"
#include "fuzz/OfficeInput.h"
#include "fuzz/QtApplication.h"
#include "fuzz/ScratchFiles.h"
#include "platform/office/pptx/Presentation.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace platform::office;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tellora::fuzz::ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = tellora::fuzz::writeScratchFile("input.pptx", data, size);
    const QString path = QString::fromStdString(file.string());
    int shapeId = 0;
    int slides = 0;
    try {
        Presentation presentation(path);
        slides = presentation.slideCount();
        for (int index = 1; index <= slides; ++index) {
            presentation.title(index);
            for (const SlideShape& shape : presentation.shapes(index)) {
                presentation.shapeText(index, shape.id);
                presentation.paragraphCount(index, shape.id);
            }
        }
        if (slides == 0)
            return 0;
        const QString recording
            = QString::fromStdString((tellora::fuzz::scratchFolder() / "voice.wma").string());
        shapeId = presentation.addMediaObject(1, recording, -600000, 0, 406400, 406400);
        if (!tellora::fuzz::savedOrLeftAsItWas<DocxError>(file, [&] { presentation.save(); }))
            return 0;
    } catch (const DocxError&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }

    Presentation again(path);
    TELLORA_FUZZ_REQUIRE(again.slideCount() == slides);
    bool linked = false;
    for (const SlideShape& shape : again.shapes(1))
        linked |= shape.id == shapeId && shape.type == SlideShapeType::Media && shape.link == u"voice.wma";
    TELLORA_FUZZ_REQUIRE(linked);
    return 0;
}
