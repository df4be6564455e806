#pragma once

#include "common/IFileInfo.h"
#include "platform/office/om/OfficeInterfaces.h"

#include <QString>
#include <memory>

namespace tellora::addin {

// The working sub-folder of the spreadsheet's sounds in this process ("Tellora/Excel/<pid>").
QString excelWorkingSubFolder();

// A recording kept as the text of a spreadsheet cell's note:
//
//   Tellora LF LF LF " - Do not edit - " LF LF
//   Extension=<the file's extension with its dot> LF
//   Hash=<the number of characters of the Base64 text> LF
//   Content=<the file as MIME Base64, lines of 76 joined by CR LF>
//
// Any note whose text holds "Tellora" counts as an audio note; only one with all three keys and a
// matching count gives a sound. The extension comes from the workbook, so the file it is decoded
// into is made only inside the working folder: one that names a folder is refused.
class ExcelCommentWrapper {
public:
    ExcelCommentWrapper() = default;
    // Over the file's bytes and extension; EInOutError "Invalid Tellora temporary file" for none.
    explicit ExcelCommentWrapper(const IFileInfoPtr& afile);

    QString getCommentText() const;
    // The wrapper a note's text holds; null when it holds none (see above). A count that is no
    // number throws MurmexException "Hash Conversion Problem".
    static std::unique_ptr<ExcelCommentWrapper> extractFrom(const QString& fieldContent);
    // A new working file holding the decoded sound.
    IFileInfoPtr decode() const;

    // Adds this note to cell; false when there is no cell or it has a note already. Throws when
    // the object model fails.
    bool addTo(IExcelRange* cell) const;
    // The note for afile added to cell, as addTo.
    static bool createComment(const IFileInfoPtr& afile, IExcelRange* cell);
    // The whole text of a note, read as the spreadsheet hands it out: its length first, then
    // slices of at most 255 characters. Throws when the object model fails.
    static QString readText(IExcelComment* comment);
    static bool isMurmexComment(IExcelComment* comment);

    const QString& encoded() const { return fEncoded; }
    const QString& extension() const { return fExtension; }

private:
    QString fEncoded;
    QString fExtension;
};

} // namespace tellora::addin
