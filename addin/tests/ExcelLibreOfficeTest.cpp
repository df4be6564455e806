// A take stored into B2 of budget.xlsx (two sheets, formulas, a chart, a plain note), read back by
// LibreOffice as the independent reader, and by unzip and xmllint entry by entry.
#include "addin/ExcelCommentWrapper.h"
#include "addin/ExcelStore.h"
#include "common/FileInfo.h"
#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "platform/office/om/WordApplication.h"
#include "platform/office/xlsx/tests/WorkbookFixture.h"
#include "platform/office/xlsx/tests/WorkbookReading.h"
#include "sounds/SoundTrackFactory.h"

#include <QFile>
#include <QStandardPaths>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace tellora;
using namespace tellora::addin;
using office_testing::canonical;
using office_testing::convertAll;
using office_testing::entriesOf;
using platform::office::WordApplication;
using platform::office::Workbook;

QString path(const fs::path& file)
{
    return QString::fromStdString(file.string());
}

class ExcelLibreOfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
            GTEST_SKIP() << "LibreOffice is not installed";
        }
        folder = fs::path(office_testing::copyOfBudget("lo-store").toStdString()).parent_path();
        fs::rename(folder / "budget.xlsx", folder / "original.xlsx");
        fs::copy_file(folder / "original.xlsx", folder / "noted.xlsx");
        // A take of a few lines of Base64, so that its note holds CR LF.
        take.resize(4000);
        for (int i = 0; i < take.size(); ++i)
            take[i] = char(i * 13 + i / 200);
        QFile file(path(folder / "take.wma"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(take);
        file.close();

        book = std::make_shared<Workbook>(path(folder / "noted.xlsx"));
        application->setWorkbook(book);
        ASSERT_EQ(application->selectCell(2, 2), S_OK);
        SoundTrackFactory factory(std::make_shared<ExcelStore>(
            [this] { return static_cast<IOfficeApplication*>(application.get()); }));
        factory.getStore()->save(factory.newSoundTrackForRecording(
            TGlob {}, FileInfo::create(path(folder / "take.wma")), nullptr));
        ASSERT_TRUE(book->note(0, 2, 2));
        note = book->note(0, 2, 2)->text;
        book->save();
    }

    fs::path folder;
    QByteArray take;
    platform::com::ComPtr<WordApplication> application
        = platform::com::makeComObject<WordApplication>(nullptr, ohtExcel);
    std::shared_ptr<Workbook> book;
    QString note;
};

} // namespace

// Only the note parts change; every sheet computes and exports as before; the note read back gives
// the take; deleting it gives back what LibreOffice wrote, read canonically.
TEST_F(ExcelLibreOfficeTest, ATakeChangesOnlyTheNotePartsAndDeletingItRestoresThem)
{
    const QString original = path(folder / "original.xlsx");
    const QString noted = path(folder / "noted.xlsx");
    EXPECT_EQ(office_testing::changedEntries(original, noted),
        (std::set<std::string> { "xl/comments1.xml", "xl/drawings/vmlDrawing1.vml" }));
    office_testing::expectSameSheets(folder / "original.xlsx", folder / "noted.xlsx", { "Budget", "Notes" });

    book = std::make_shared<Workbook>(noted);
    application->setWorkbook(book);
    ASSERT_EQ(application->selectCell(2, 2), S_OK);
    platform::com::ComPtr<IExcelApplication> excel;
    ASSERT_EQ(
        application->QueryInterface(IExcelApplication::iid, reinterpret_cast<void**>(excel.put())), S_OK);
    platform::com::ComPtr<IExcelRange> cell;
    platform::com::ComPtr<IExcelComment> comment;
    ASSERT_EQ(excel->get_ActiveCell(cell.put()), S_OK);
    ASSERT_EQ(cell->get_Comment(comment.put()), S_OK);
    EXPECT_EQ(ExcelCommentWrapper::readText(comment.get()), note);
    const auto wrapper = ExcelCommentWrapper::extractFrom(note);
    ASSERT_TRUE(wrapper);
    QFile decoded(wrapper->decode()->FullName());
    ASSERT_TRUE(decoded.open(QIODevice::ReadOnly));
    EXPECT_EQ(decoded.readAll(), take);
    ASSERT_EQ(comment->Delete(), S_OK);
    book->save();
    for (const std::string& entry : entriesOf(original))
        EXPECT_EQ(canonical(noted, entry), canonical(original, entry)) << entry;
}

// LibreOffice shows the note on B2 of the first sheet, beginning "Tellora", every line of it.
TEST_F(ExcelLibreOfficeTest, LibreOfficeShowsTheNoteOnB2AndItGivesTheTakeBack)
{
    convertAll("fods", { path(folder / "noted.xlsx") }, folder);
    const QString flat = office_testing::readText(folder / "noted.fods");
    int notes = 0;
    const std::optional<QString> shown = office_testing::flatNoteText(flat, 2, 2, &notes);
    EXPECT_EQ(notes, 2) << "A3's and B2's";
    ASSERT_TRUE(shown) << flat.toStdString();
    // A CR LF is one line end there: the CR was read as the character it is, not as "_x000D_" nor
    // as a line end of its own.
    EXPECT_TRUE(shown->startsWith(QStringLiteral("Tellora\n"))) << shown->left(80).toStdString();
    EXPECT_FALSE(shown->contains(QStringLiteral("_x000D_")));
    EXPECT_GT(note.count(QStringLiteral("\r\n")), 50);
    EXPECT_EQ(shown->toStdString(),
        QString(note).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString());
}
