// What the word processor's document saves, read back by LibreOffice as the independent reader.
#include "platform/office/docx/WordDocument.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using platform::office::WordDocument;
using testing_support::runProgram;

TEST(WordDocumentLibreOfficeTest, savedEditReadsBackInLibreOffice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString path = office_testing::copyOfLetter("lo");
    const std::filesystem::path folder = std::filesystem::path(path.toStdString()).parent_path();
    {
        WordDocument document(path);
        document.setSelection(5, 9);
        document.typeText(QStringLiteral("Bernd"));
        document.setText(21, 22, QString());
        document.save();
    }
    const auto converted
        = runProgram({ "libreoffice", "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir",
                         folder.string(), path.toStdString() },
            std::chrono::seconds(90));
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    QFile text(QString::fromStdString((folder / "letter.txt").string()));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << converted.out << converted.err;
    QString read = QString::fromUtf8(text.readAll());
    read.remove(QChar(0xfeff));
    read.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(read,
        QStringLiteral(
            "Dear Bernd,\nTotal:\t12first line\nsecond line\nPicture \n\nCaf\u00e9 \u2615 \U0001F600 end\n"));
}

} // namespace
