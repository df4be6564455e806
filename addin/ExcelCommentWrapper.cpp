#include "addin/ExcelCommentWrapper.h"

#include "addin/Base64Helper.h"
#include "addin/OfficeCallCheck.h"
#include "addin/ProtectedDocument.h"
#include "common/EInOutError.h"
#include "common/Exception.h"
#include "common/MurmexException.h"
#include "common/SystemInfo.h"
#include "common/TLogger.h"
#include "common/Translation.h"
#include "sounds/BstrText.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace tellora::addin {

using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

const QString kHead = QStringLiteral("Tellora");

TLogger* excelCommentWrapperLog()
{
    return TLogger::getLogger(QStringLiteral("ExcelCommentWrapper"));
}

// One of the three expressions of a note, compiled once for the process.
class NoteExpression {
public:
    explicit NoteExpression(const char* pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        fCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error,
            &offset, nullptr);
        if (!fCode)
            throw std::logic_error(std::string("bad note expression ") + pattern);
    }
    ~NoteExpression() { pcre2_code_free(fCode); }
    NoteExpression(const NoteExpression&) = delete;
    NoteExpression& operator=(const NoteExpression&) = delete;

    // The first group of the first match in text; none without a match.
    std::optional<QString> group(const QByteArray& text) const
    {
        const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
            pcre2_match_data_create_from_pattern(fCode, nullptr), &pcre2_match_data_free);
        const int found = pcre2_match(fCode, reinterpret_cast<PCRE2_SPTR>(text.constData()),
            PCRE2_SIZE(text.size()), 0, 0, match.get(), nullptr);
        if (found < 2)
            return std::nullopt;
        const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(match.get());
        if (bounds[2] == PCRE2_UNSET)
            return std::nullopt;
        return QString::fromUtf8(text.constData() + bounds[2], qsizetype(bounds[3] - bounds[2]));
    }

private:
    pcre2_code* fCode = nullptr;
};

} // namespace

QString excelWorkingSubFolder()
{
    return QStringLiteral("Tellora/Excel/%1").arg(::getpid());
}

ExcelCommentWrapper::ExcelCommentWrapper(const IFileInfoPtr& afile)
{
    if (!afile)
        throw EInOutError(translate("Invalid Tellora temporary file"));
    fEncoded = QString::fromLatin1(Base64Helper::base64Encode(afile));
    fExtension = afile->Extension();
}

QString ExcelCommentWrapper::getCommentText() const
{
    return kHead + QStringLiteral("\n\n\n - Do not edit - \n\n") + QStringLiteral("Extension=") + fExtension
        + QStringLiteral("\nHash=") + QString::number(fEncoded.size()) + QStringLiteral("\nContent=")
        + fEncoded;
}

std::unique_ptr<ExcelCommentWrapper> ExcelCommentWrapper::extractFrom(const QString& fieldContent)
{
    static const NoteExpression extensionLine("Extension=(.*)");
    static const NoteExpression hashLine("Hash=(.*)");
    static const NoteExpression content("Content=([\\s\\S]*)");

    if (!fieldContent.contains(kHead)) {
        excelCommentWrapperLog()->warn(QStringLiteral("No Tellora"));
        return nullptr;
    }
    const QByteArray text = fieldContent.toUtf8();
    const std::optional<QString> extension = extensionLine.group(text);
    if (!extension)
        return nullptr;
    const std::optional<QString> hash = hashLine.group(text);
    if (!hash)
        return nullptr;
    bool number = false;
    const int count = hash->toInt(&number);
    if (!number)
        throw MurmexException(translate("Hash Conversion Problem"), 2);
    const std::optional<QString> encoded = content.group(text);
    if (!encoded || encoded->size() != count)
        return nullptr;
    auto wrapper = std::make_unique<ExcelCommentWrapper>();
    wrapper->fExtension = *extension;
    wrapper->fEncoded = *encoded;
    return wrapper;
}

IFileInfoPtr ExcelCommentWrapper::decode() const
{
    // getTemporaryFile refuses an extension that holds a folder: the file stays in the working
    // folder whatever the workbook says.
    const IFileInfoPtr file
        = SystemInfo::getTemporaryFile(excelWorkingSubFolder(), QStringLiteral("comment"), fExtension);
    try {
        Base64Helper::base64Decode(fEncoded.toLatin1(), file);
    } catch (...) {
        file->deleteFile();
        throw;
    }
    return file;
}

bool ExcelCommentWrapper::addTo(IExcelRange* cell) const
{
    if (!cell)
        return false;
    ComPtr<IExcelComment> existing;
    checkOfficeCall(cell->get_Comment(existing.put()), "Range.Comment");
    if (existing)
        return false;
    ComPtr<IExcelComment> added;
    const HRESULT result = cell->AddComment(bstrOf(getCommentText()).get(), added.put());
    if (result == E_ACCESSDENIED)
        throw Exception(ProtectedDocument::sheetRefusedTakeText());
    checkOfficeCall(result, "Range.AddComment");
    return true;
}

bool ExcelCommentWrapper::createComment(const IFileInfoPtr& afile, IExcelRange* cell)
{
    return ExcelCommentWrapper(afile).addTo(cell);
}

QString ExcelCommentWrapper::readText(IExcelComment* comment)
{
    constexpr LONG kSlice = 255;
    ComPtr<IExcelShape> shape;
    checkOfficeCall(comment->get_Shape(shape.put()), "Comment.Shape");
    ComPtr<IExcelTextFrame> frame;
    checkOfficeCall(shape->get_TextFrame(frame.put()), "Shape.TextFrame");
    ComPtr<IExcelCharacters> all;
    checkOfficeCall(frame->Characters(1, -1, all.put()), "TextFrame.Characters");
    LONG count = 0;
    checkOfficeCall(all->get_Count(&count), "Characters.Count");
    QString text;
    for (LONG start = 1; start <= count; start += kSlice) {
        ComPtr<IExcelCharacters> slice;
        checkOfficeCall(frame->Characters(start, std::min(kSlice, count - start + 1), slice.put()),
            "TextFrame.Characters");
        ComBstr part;
        checkOfficeCall(slice->get_Text(part.out()), "Characters.Text");
        text += qstringOf(part.get());
    }
    return text;
}

bool ExcelCommentWrapper::isMurmexComment(IExcelComment* comment)
{
    return comment && readText(comment).contains(kHead);
}

} // namespace tellora::addin
