// A voice comment of a 10-minute recording in a 50-page word-processor document, through the object
// model as the add-in writes and reads it: the comment on a selection, its text, the Base64 text of
// the recording in add-in fields of at most 32,400 characters (standing last first) and the icon;
// saved, reopened and read back by chunk number. Prints the time of each step and the peak memory.
// Then the curve of looking through a document's comments as the add-in does (Comments.Count,
// then Comments.Item(k) and its scope for every k) at 1,000 to 8,000 comments: twice the comments
// should take about twice the time.
//
//   bench_docx_comment [folder]   (a fresh temporary folder when none is given)
#include "bench/BenchFolder.h"
#include "bench/BenchMeasures.h"
#include "bench/BenchOfficeText.h"
#include "platform/office/om/WordApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace platform::office;
using bench::bstr;
using bench::check;
using bench::fail;
using bench::mimeBase64;
using bench::qstring;
using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

constexpr int kPages = 50;
constexpr int kParagraphsPerPage = 12;
constexpr qsizetype kRecordingBytes = 3'750'000; // 10 minutes at 50 kbit/s
constexpr qsizetype kChunk = 32'400;

// The report fixture grown to about 50 pages of plain paragraphs, written by the package itself.
void makeLongDocument(const QString& path)
{
    QFile::copy(QStringLiteral(BENCH_OFFICE_FIXTURES "/report.docx"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DocxPackage package(path);
    pugi::xml_node body = package.mainPart().child("w:document").child("w:body");
    const pugi::xml_node section = body.child("w:sectPr");
    for (int i = 0; i < kPages * kParagraphsPerPage; ++i) {
        pugi::xml_node paragraph = body.insert_child_before("w:p", section);
        pugi::xml_node text = paragraph.append_child("w:r").append_child("w:t");
        text.text().set(("Paragraph " + std::to_string(i + 1)
            + " of the long report says what was done, by whom and when, in words enough to fill a few "
              "lines of the page so that fifty pages hold a realistic amount of text.")
                            .c_str());
    }
    package.write(path);
}

// The report fixture with count comments of one word each, one a paragraph, in the main part and
// a comments part of its own, written by the package itself.
void makeCommentedDocument(const QString& path, int count)
{
    QFile::remove(path);
    QFile::copy(QStringLiteral(BENCH_OFFICE_FIXTURES "/report.docx"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DocxPackage package(path);
    pugi::xml_node body = package.mainPart().child("w:document").child("w:body");
    const pugi::xml_node section = body.child("w:sectPr");
    pugi::xml_document& part = package.newXmlPart("word/comments.xml");
    pugi::xml_node comments = part.append_child("w:comments");
    comments.append_attribute("xmlns:w") = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    for (int i = 0; i < count; ++i) {
        pugi::xml_node paragraph = body.insert_child_before("w:p", section);
        paragraph.append_child("w:commentRangeStart").append_attribute("w:id") = i;
        paragraph.append_child("w:r").append_child("w:t").text().set("word");
        paragraph.append_child("w:commentRangeEnd").append_attribute("w:id") = i;
        paragraph.append_child("w:r").append_child("w:commentReference").append_attribute("w:id") = i;
        pugi::xml_node comment = comments.append_child("w:comment");
        comment.append_attribute("w:id") = i;
        comment.append_attribute("w:author") = "Tellora";
        comment.append_child("w:p");
    }
    pugi::xml_document* rels = package.xmlPart("word/_rels/document.xml.rels");
    if (!rels)
        fail("the report's relationships");
    pugi::xml_node rel = rels->child("Relationships").append_child("Relationship");
    rel.append_attribute("Id") = "rIdBench";
    rel.append_attribute("Type")
        = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
    rel.append_attribute("Target") = "comments.xml";
    package.markChanged("word/_rels/document.xml.rels");
    package.write(path);
}

// Seconds to walk every comment and its scope through the object model, as the add-in's search
// for a comment does.
double walkComments(const QString& path)
{
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    application->setDocument(std::make_shared<WordDocument>(path));
    ComPtr<IWordDocument> document;
    check(application->get_ActiveDocument(document.put()), "ActiveDocument");
    const auto started = bench::Clock::now();
    ComPtr<IWordComments> comments;
    check(document->get_Comments(comments.put()), "Document.Comments");
    LONG count = 0;
    check(comments->get_Count(&count), "Comments.Count");
    for (LONG k = 1; k <= count; ++k) {
        ComPtr<IWordComment> comment;
        check(comments->Item(k, comment.put()), "Comments.Item");
        ComPtr<IWordRange> scope;
        check(comment->get_Scope(scope.put()), "Comment.Scope");
    }
    return bench::since(started);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = bench::workFolder(argc, argv, scratch);
    const QString path = folder + QStringLiteral("/long-report.docx");
    QFile::remove(path);
    makeLongDocument(path);
    const QString icon = folder + QStringLiteral("/speaker.png");
    QImage speaker(32, 30, QImage::Format_ARGB32);
    speaker.fill(Qt::darkGreen);
    speaker.save(icon);

    QByteArray recording(kRecordingBytes, Qt::Uninitialized);
    QRandomGenerator generator(47);
    generator.fillRange(reinterpret_cast<quint32*>(recording.data()), recording.size() / 4);
    const QString encoded = mimeBase64(recording);
    const qsizetype chunks = (encoded.size() + kChunk - 1) / kChunk;
    std::printf("document: %d paragraphs; recording %lld bytes, Base64 %lld characters in %lld fields\n",
        kPages * kParagraphsPerPage, static_cast<long long>(recording.size()),
        static_cast<long long>(encoded.size()), static_cast<long long>(chunks));
    const long peakBefore = bench::peakKiB();

    auto started = bench::Clock::now();
    {
        const auto application = platform::com::makeComObject<WordApplication>(nullptr);
        application->setDocument(std::make_shared<WordDocument>(path));
        std::printf("open:      %.3f s\n", bench::since(started));
        started = bench::Clock::now();
        ComPtr<IWordSelection> selection;
        check(application->get_Selection(selection.put()), "Selection");
        check(selection->put_Start(22), "Selection.Start");
        check(selection->put_End(35), "Selection.End");
        ComPtr<IWordRange> selected;
        check(selection->get_Range(selected.put()), "Selection.Range");
        ComPtr<IWordDocument> document;
        check(application->get_ActiveDocument(document.put()), "ActiveDocument");
        ComPtr<IWordComments> comments;
        check(document->get_Comments(comments.put()), "Document.Comments");
        ComPtr<IWordComment> comment;
        check(comments->Add(selected.get(), bstr(QString()).get(), comment.put()), "Comments.Add");
        ComPtr<IWordRange> text;
        check(comment->get_Range(text.put()), "Comment.Range");
        check(text->put_Text(bstr(QStringLiteral("Tellora\r\n")).get()), "Range.Text");
        check(text->Collapse(wdCollapseEnd), "Range.Collapse");
        ComPtr<IWordFields> fields;
        check(text->get_Fields(fields.put()), "Range.Fields");
        for (qsizetype k = 0; k < chunks; ++k) {
            ComPtr<IWordField> field;
            const QString code = k == 0
                ? QStringLiteral("\r\napplication=Tellora\r\nextension=.wma\r\nversion=1\r\n")
                : QStringLiteral("\r\n@=%1\r\n").arg(k + 1);
            check(fields->Add(text.get(), wdFieldAddin, bstr(code).get(), field.put()), "Fields.Add");
            check(field->put_Data(bstr(encoded.mid(k * kChunk, kChunk)).get()), "Field.Data");
            check(field->put_ShowCodes(VARIANT_FALSE), "Field.ShowCodes");
        }
        ComPtr<IWordInlineShapes> shapes;
        check(text->get_InlineShapes(shapes.put()), "Range.InlineShapes");
        check(shapes->AddPicture(bstr(icon).get(), VARIANT_FALSE, VARIANT_TRUE, text.get(), nullptr),
            "InlineShapes.AddPicture");
        std::printf("write:     %.3f s\n", bench::since(started));
        started = bench::Clock::now();
        check(document->Save(), "Document.Save");
        std::printf("save:      %.3f s (%lld bytes)\n", bench::since(started),
            static_cast<long long>(QFileInfo(path).size()));
    }

    started = bench::Clock::now();
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    application->setDocument(std::make_shared<WordDocument>(path));
    ComPtr<IWordDocument> document;
    check(application->get_ActiveDocument(document.put()), "ActiveDocument");
    std::printf("reopen:    %.3f s\n", bench::since(started));
    started = bench::Clock::now();
    ComPtr<IWordComments> comments;
    check(document->get_Comments(comments.put()), "Document.Comments");
    ComPtr<IWordComment> comment;
    check(comments->Item(1, comment.put()), "Comments.Item");
    ComPtr<IWordRange> text;
    check(comment->get_Range(text.put()), "Comment.Range");
    ComPtr<IWordFields> fields;
    check(text->get_Fields(fields.put()), "Range.Fields");
    LONG count = 0;
    check(fields->get_Count(&count), "Fields.Count");
    // Read last to first, as the fields stand N ... 1: chunk k is the field at count - k + 1.
    QString joined;
    joined.reserve(encoded.size());
    for (LONG k = 1; k <= count; ++k) {
        ComPtr<IWordField> field;
        check(fields->Item(count - k + 1, field.put()), "Fields.Item");
        ComBstr data;
        check(field->get_Data(data.out()), "Field.Data");
        joined.append(qstring(data));
    }
    const bool intact
        = count == chunks && joined == encoded && QByteArray::fromBase64(joined.toLatin1()) == recording;
    std::printf("read back: %.3f s, %ld fields, %s\n", bench::since(started), long(count),
        intact ? "intact" : "DIFFERENT");
    std::printf("peak memory: %ld KiB (%ld KiB before the comment)\n", bench::peakKiB(), peakBefore);

    const QString commented = folder + QStringLiteral("/many-comments.docx");
    for (const int count : { 1000, 2000, 4000, 8000 }) {
        makeCommentedDocument(commented, count);
        std::printf("comments:  %d walked (Count, Item, Scope) in %.3f s\n", count, walkComments(commented));
    }
    return intact ? 0 : 1;
}
