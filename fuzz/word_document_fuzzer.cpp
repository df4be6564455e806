// Word-processor documents as other programs write them, and the add-in's edits of them: a
// document that opens gives its stories and comments, text typed at its start and a comment on
// it are saved and read back from the file as they were made, and a refused save leaves the file
// as it was. Then every comment, the one added and those that were there, is deleted, one by one:
// each delete keeps every character of the text, and so does the file saved and read back. An
// input that is no zip file is the main part of the smallest package.
#include "fuzz/FuzzCheck.h"
#include "fuzz/OfficeInput.h"
#include "fuzz/ScratchFiles.h"
#include "platform/office/docx/WordDocument.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

using namespace platform::office;

namespace {

const tellora::fuzz::PackageParts kPackage = {
    { "[Content_Types].xml",
        tellora::fuzz::contentTypes({ { "/word/document.xml",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml" } }) },
    { "_rels/.rels", tellora::fuzz::relationship("officeDocument", "word/document.xml") },
};

const QString kTyped = QStringLiteral("Fuzz \u00e9 ");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file
        = tellora::fuzz::writeOfficeInput("input.docx", data, size, kPackage, "word/document.xml");
    const QString path = QString::fromStdString(file.string());
    QString expected;
    try {
        WordDocument document(path);
        const QString text = document.text();
        TELLORA_FUZZ_REQUIRE(text.size() == document.storyLength());
        for (const WordComment& comment : document.comments()) {
            TELLORA_FUZZ_REQUIRE(0 <= comment.start && comment.start <= comment.end);
            TELLORA_FUZZ_REQUIRE(comment.end <= document.storyLength());
            document.text(StoryId { StoryType::Comments, comment.id }, 0, 1 << 20);
        }
        for (const WordId& footnote : document.footnoteIds())
            document.text(StoryId { StoryType::Footnotes, footnote }, 0, 1 << 20);

        document.setText(0, 0, kTyped);
        expected = document.text();
        TELLORA_FUZZ_REQUIRE(expected == kTyped + text);
        document.addComment(0, int(kTyped.size()), QStringLiteral("Fuzzer"));
        if (!tellora::fuzz::savedOrLeftAsItWas<DocxError>(file, [&] { document.save(); }))
            return 0;
    } catch (const DocxError&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0; // an edit this document cannot take, refused as promised
    }

    WordDocument again(path);
    TELLORA_FUZZ_REQUIRE(again.text() == expected);
    bool commentFound = false;
    for (const WordComment& comment : again.comments())
        commentFound |= comment.author == u"Fuzzer" && comment.start == 0 && comment.end == kTyped.size();
    TELLORA_FUZZ_REQUIRE(commentFound);

    try {
        std::vector<WordId> ids;
        for (const WordComment& comment : again.comments())
            ids.push_back(comment.id);
        for (const WordId& id : ids) {
            again.deleteComment(id);
            TELLORA_FUZZ_REQUIRE(again.text() == expected);
        }
        TELLORA_FUZZ_REQUIRE(again.comments().empty());
        if (!tellora::fuzz::savedOrLeftAsItWas<DocxError>(file, [&] { again.save(); }))
            return 0;
    } catch (const std::invalid_argument&) {
        return 0; // a comment listed twice (a duplicate id) is gone with its first delete
    } catch (const DocxError&) {
        return 0; // a part the delete must edit is damaged: refused as promised
    }
    const WordDocument without(path);
    TELLORA_FUZZ_REQUIRE(without.text() == expected);
    TELLORA_FUZZ_REQUIRE(without.comments().empty());
    return 0;
}
