// The tags of voice messages in MP3 (ID3v2) and WMA (ASF) files as other programs leave them:
// reading never harms, and tags written over a file that reads read back as written, while a
// refused write leaves the file byte for byte as it was. The first input byte picks the format:
// even MP3, odd WMA; the rest is the file.
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"
#include "tags/Mp3TagEditor.h"
#include "tags/WmaTagEditor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace zavrec::tags;

namespace {

const std::u16string kAuthor = u"Zo\u00eb \u201cN\u201d";
const std::u16string kTranscript = u"Hello{2.5sec} there{4.0sec} \u00e9t\u00e9";

void checkMp3(const std::filesystem::path& file)
{
    Mp3TagValues read;
    if (!tagSucceeded(Mp3TagEditor::readMp3Tags(file, read)))
        return;
    const std::vector<std::uint8_t> before = tellora::fuzz::fileContent(file);
    const std::u16string title = read.title + u"+";
    if (!tagSucceeded(Mp3TagEditor::writeMp3Tags(file, kAuthor, title, kTranscript, u"http://s.example/k"))) {
        TELLORA_FUZZ_REQUIRE(tellora::fuzz::fileContent(file) == before);
        return;
    }
    Mp3TagValues again;
    TELLORA_FUZZ_REQUIRE(tagSucceeded(Mp3TagEditor::readMp3Tags(file, again)));
    TELLORA_FUZZ_REQUIRE(again.author == kAuthor);
    TELLORA_FUZZ_REQUIRE(again.title == title);
    TELLORA_FUZZ_REQUIRE(again.transcript == kTranscript);
    TELLORA_FUZZ_REQUIRE(again.skinUrl == u"http://s.example/k");
}

void checkWma(const std::filesystem::path& file)
{
    WmaTagValues read;
    if (!tagSucceeded(WmaTagEditor::readWmaTags(file, read)))
        return;
    const std::vector<std::uint8_t> before = tellora::fuzz::fileContent(file);
    const std::u16string title = read.title + u"+";
    const GUID skin { 0x12345678, 0x9abc, 0xdef0, { 1, 2, 3, 4, 5, 6, 7, 8 } };
    if (!tagSucceeded(WmaTagEditor::writeWmaTags(file, kAuthor, title, kTranscript, skin, 1))) {
        TELLORA_FUZZ_REQUIRE(tellora::fuzz::fileContent(file) == before);
        return;
    }
    WmaTagValues again;
    TELLORA_FUZZ_REQUIRE(tagSucceeded(WmaTagEditor::readWmaTags(file, again)));
    TELLORA_FUZZ_REQUIRE(again.author == kAuthor);
    TELLORA_FUZZ_REQUIRE(again.title == title);
    TELLORA_FUZZ_REQUIRE(again.transcript == kTranscript);
    TELLORA_FUZZ_REQUIRE(again.skinId == skin);
    TELLORA_FUZZ_REQUIRE(again.isPrivate);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        checkMp3(tellora::fuzz::writeScratchFile("input.mp3", data + 1, size - 1));
    else
        checkWma(tellora::fuzz::writeScratchFile("input.wma", data + 1, size - 1));
    return 0;
}
