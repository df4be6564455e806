// A voice note of a 10-minute recording on a cell of a LibreOffice workbook, through the spreadsheet's
// object model as the add-in writes and reads it: the note's text with the Base64 text of the
// recording (lines of 76 characters joined by CR LF), added to the active cell, saved, reopened, and
// read back as the recorder window and the next and previous steps read it: every note of the sheet
// in slices of 255 characters. Prints the time of each step and the peak memory; compare with
// bench_docx_comment, which carries the same recording in a word-processor comment.
//
//   bench_xlsx_note [folder] [minutes]   (a fresh temporary folder and 10 minutes when none are given)
#include "bench/BenchFolder.h"
#include "bench/BenchMeasures.h"
#include "bench/BenchOfficeText.h"
#include "platform/office/om/WordApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace platform::office;
using bench::bstr;
using bench::check;
using bench::fail;
using bench::mimeBase64;
using bench::qstring;
using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

constexpr qsizetype kBytesPerMinute = 375'000; // 50 kbit/s
constexpr LONG kSlice = 255;

ComPtr<IExcelApplication> spreadsheetOf(const ComPtr<WordApplication>& application)
{
    ComPtr<IExcelApplication> excel;
    check(static_cast<IOfficeApplication*>(application.get())
              ->QueryInterface(IExcelApplication::iid, reinterpret_cast<void**>(excel.put())),
        "QueryInterface");
    return excel;
}

// As the add-in reads a note: the count of its characters, then slices of 255 from 1.
QString readInSlices(IExcelComment* comment)
{
    ComPtr<IExcelShape> shape;
    check(comment->get_Shape(shape.put()), "Comment.Shape");
    ComPtr<IExcelTextFrame> frame;
    check(shape->get_TextFrame(frame.put()), "Shape.TextFrame");
    ComPtr<IExcelCharacters> all;
    check(frame->Characters(1, -1, all.put()), "TextFrame.Characters");
    LONG count = 0;
    check(all->get_Count(&count), "Characters.Count");
    QString text;
    text.reserve(count);
    for (LONG start = 1; start <= count; start += kSlice) {
        ComPtr<IExcelCharacters> slice;
        check(frame->Characters(start, std::min(kSlice, count - start + 1), slice.put()),
            "TextFrame.Characters");
        ComBstr part;
        check(slice->get_Text(part.out()), "Characters.Text");
        text.append(qstring(part));
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = bench::workFolder(argc, argv, scratch);
    const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const QString path = folder + QStringLiteral("/budget.xlsx");
    QFile::remove(path);
    QFile::copy(QStringLiteral(BENCH_XLSX_FIXTURES "/budget.xlsx"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QByteArray recording(kBytesPerMinute * minutes, Qt::Uninitialized);
    QRandomGenerator generator(47);
    generator.fillRange(reinterpret_cast<quint32*>(recording.data()), recording.size() / 4);
    const QString encoded = mimeBase64(recording);
    const QString note = QStringLiteral("Tellora\n\n\n - Do not edit - \n\nExtension=.wma\nHash=%1\nContent=")
                             .arg(encoded.size())
        + encoded;
    std::printf("recording: %d minutes, %lld bytes; note %lld characters (%lld slices of %ld)\n", minutes,
        static_cast<long long>(recording.size()), static_cast<long long>(note.size()),
        static_cast<long long>((note.size() + kSlice - 1) / kSlice), long(kSlice));
    const long peakBefore = bench::peakKiB();

    auto started = bench::Clock::now();
    {
        const auto application = platform::com::makeComObject<WordApplication>(nullptr, ohtExcel);
        application->setWorkbook(std::make_shared<Workbook>(path));
        const ComPtr<IExcelApplication> excel = spreadsheetOf(application);
        check(application->selectCell(2, 2), "select B2");
        ComPtr<IExcelRange> cell;
        check(excel->get_ActiveCell(cell.put()), "Application.ActiveCell");
        ComPtr<IExcelComment> comment;
        check(cell->AddComment(bstr(note).get(), comment.put()), "Range.AddComment");
        std::printf("write:     %.3f s\n", bench::since(started));
        started = bench::Clock::now();
        ComPtr<IExcelWorkbook> workbook;
        check(excel->get_ActiveWorkbook(workbook.put()), "Application.ActiveWorkbook");
        check(workbook->Save(), "Workbook.Save");
        std::printf("save:      %.3f s (%lld bytes)\n", bench::since(started),
            static_cast<long long>(QFileInfo(path).size()));
    }

    started = bench::Clock::now();
    const auto application = platform::com::makeComObject<WordApplication>(nullptr, ohtExcel);
    application->setWorkbook(std::make_shared<Workbook>(path));
    const ComPtr<IExcelApplication> excel = spreadsheetOf(application);
    std::printf("reopen:    %.3f s\n", bench::since(started));

    started = bench::Clock::now();
    const double cpuStarted = bench::cpuSeconds();
    ComPtr<IExcelWorksheet> sheet;
    check(excel->get_ActiveSheet(sheet.put()), "Application.ActiveSheet");
    ComPtr<IExcelComments> comments;
    check(sheet->get_Comments(comments.put()), "Worksheet.Comments");
    LONG count = 0;
    check(comments->get_Count(&count), "Comments.Count");
    bool intact = false;
    for (LONG k = 1; k <= count; ++k) {
        ComPtr<IExcelComment> comment;
        check(comments->Item(k, comment.put()), "Comments.Item");
        const QString text = readInSlices(comment.get());
        intact = intact || text == note;
    }
    std::printf("read back: %.3f s (%.3f s processor), %ld notes, %s\n", bench::since(started),
        bench::cpuSeconds() - cpuStarted, long(count), intact ? "intact" : "DIFFERENT");
    std::printf("peak memory: %ld KiB (%ld KiB before the note)\n", bench::peakKiB(), peakBefore);
    return intact ? 0 : 1;
}
