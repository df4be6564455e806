// Presentations as other programs write them, and the recordings the add-in links on slides: a
// presentation that opens gives its slides, titles and shapes; a recording linked on the first
// slide is saved and read back with its link, and a refused save leaves the file as it was. Then
// every media shape, the one added and those that were there, is deleted: saved and read back,
// the slides keep their titles and every other shape.
#include "fuzz/FuzzCheck.h"
#include "fuzz/OfficeInput.h"
#include "fuzz/QtApplication.h"
#include "fuzz/ScratchFiles.h"
#include "platform/office/pptx/Presentation.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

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

    // Every media shape of every slide goes, the one added and those that were there; the titles
    // and the other shapes stay.
    // A slide whose shapes share ids (shapes are deleted by id) is not checked.
    std::vector<QString> titles;
    std::vector<std::optional<std::vector<int>>> kept(std::size_t(slides) + 1);
    for (int index = 1; index <= slides; ++index) {
        titles.push_back(again.title(index));
        const std::vector<SlideShape> shapes = again.shapes(index);
        std::set<int> ids;
        for (const SlideShape& shape : shapes)
            ids.insert(shape.id);
        if (ids.size() == shapes.size())
            kept[std::size_t(index)].emplace();
        for (const SlideShape& shape : shapes) {
            if (shape.type != SlideShapeType::Media) {
                if (kept[std::size_t(index)])
                    kept[std::size_t(index)]->push_back(shape.id);
            } else {
                try {
                    again.deleteShape(index, shape.id);
                } catch (const DocxError&) {
                    return 0; // a part the delete must edit is damaged: refused as promised
                }
            }
        }
    }
    if (!tellora::fuzz::savedOrLeftAsItWas<DocxError>(file, [&] { again.save(); }))
        return 0;
    const Presentation without(path);
    TELLORA_FUZZ_REQUIRE(without.slideCount() == slides);
    for (int index = 1; index <= slides; ++index) {
        TELLORA_FUZZ_REQUIRE(without.title(index) == titles[std::size_t(index - 1)]);
        if (!kept[std::size_t(index)])
            continue;
        std::vector<int> left;
        for (const SlideShape& shape : without.shapes(index)) {
            TELLORA_FUZZ_REQUIRE(shape.type != SlideShapeType::Media);
            left.push_back(shape.id);
        }
        TELLORA_FUZZ_REQUIRE(left == *kept[std::size_t(index)]);
    }
    return 0;
}
