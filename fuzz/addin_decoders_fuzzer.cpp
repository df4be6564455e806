// The add-in's own readers of recordings carried inside documents, fed what a document another
// program wrote (or a hostile sender) may hold. The first byte of an input picks the reader, the
// rest is its text:
//   0  a spreadsheet note: a note that gives a recording decodes it into a new file inside the
//      working folder, holding the Base64 text's bytes, whatever extension the note names;
//   1  a word-processor field code: a header the reader takes (chunk 1) has an extension and
//      reads back as the header written from its values;
//   2  Base64 text: decoding skips what is no Base64, and the decoded bytes encode and decode back
//      to themselves in lines of at most 76 characters; any bytes encoded decode back;
//   3  a sound's identifier: one that reads is written as 36 lower-case characters that read back
//      to the same identifier.
#include "addin/Base64Helper.h"
#include "addin/CommentWrapper.h"
#include "addin/ExcelCommentWrapper.h"
#include "addin/GuidText.h"
#include "common/Exception.h"
#include "common/SystemInfo.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace tellora;
using namespace tellora::addin;

namespace {

void spreadsheetNote(const QString& text)
{
    std::unique_ptr<ExcelCommentWrapper> note;
    try {
        note = ExcelCommentWrapper::extractFrom(text);
    } catch (const Exception&) {
        return; // a count that is no number, refused as promised
    }
    if (!note)
        return;
    IFileInfoPtr file;
    try {
        file = note->decode();
    } catch (const Exception&) {
        return; // an extension no file can carry, refused
    }
    TELLORA_FUZZ_REQUIRE(file);
    TELLORA_FUZZ_REQUIRE(QFileInfo(file->FullName()).absolutePath()
        == QFileInfo(SystemInfo::getWorkingDir(excelWorkingSubFolder())->FullName()).absoluteFilePath());
    QFile decoded(file->FullName());
    TELLORA_FUZZ_REQUIRE(decoded.open(QIODevice::ReadOnly));
    TELLORA_FUZZ_REQUIRE(decoded.readAll() == Base64Helper::decodeText(note->encoded().toLatin1()));
    decoded.close();
    file->deleteFile();
}

void fieldCode(const QString& text)
{
    CommentWrapper wrapper;
    int chunk = 0;
    try {
        chunk = wrapper.parseFieldHeader(text);
    } catch (const Exception&) {
        return;
    }
    if (chunk != 1)
        return;
    TELLORA_FUZZ_REQUIRE(!wrapper.fieldExtension().isEmpty());
    CommentWrapper again;
    const int read = again.parseFieldHeader(
        CommentWrapper::buildFieldHeader(wrapper.fieldExtension(), wrapper.fieldGuid(), wrapper.fieldFile()));
    TELLORA_FUZZ_REQUIRE(read == 1);
    TELLORA_FUZZ_REQUIRE(again.fieldExtension() == wrapper.fieldExtension());
    TELLORA_FUZZ_REQUIRE(sameGlob(again.fieldGuid(), wrapper.fieldGuid()));
}

void base64(const QByteArray& text)
{
    const QByteArray decoded = Base64Helper::decodeText(text);
    const QByteArray encoded = Base64Helper::encodeBytes(decoded);
    for (const QByteArray& line : encoded.split('\n'))
        TELLORA_FUZZ_REQUIRE(line.size() <= Base64Helper::kLineLength + 1); // and its CR
    TELLORA_FUZZ_REQUIRE(Base64Helper::decodeText(encoded) == decoded);
    TELLORA_FUZZ_REQUIRE(Base64Helper::decodeText(Base64Helper::encodeBytes(text)) == text);
}

void identifier(const QString& text)
{
    TGlob guid;
    try {
        guid = parseGuidText(text);
    } catch (const Exception&) {
        return;
    }
    const QString written = guidToText(guid);
    TELLORA_FUZZ_REQUIRE(written.size() == 36);
    TELLORA_FUZZ_REQUIRE(written == written.toLower());
    TELLORA_FUZZ_REQUIRE(sameGlob(parseGuidText(written), guid));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tellora::fuzz::scratchFolder(); // a private home for the working folders
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        spreadsheetNote(QString::fromUtf8(bytes));
        break;
    case 1:
        fieldCode(QString::fromUtf8(bytes));
        break;
    case 2:
        base64(bytes);
        break;
    default:
        identifier(QString::fromUtf8(bytes));
        break;
    }
    return 0;
}
