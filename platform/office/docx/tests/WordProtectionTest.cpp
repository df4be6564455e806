// Documents their authors protected: a word-processor document protected against changes takes
// only what its protection leaves open, and a package encrypted with a password is refused as
// protected, not as a damaged zip.
#include "platform/office/docx/WordDocument.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/ProtectedPackages.h"
#include "testing/ExternalProgram.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;

// Each case writes its own protection element into a copy of the letter, opens it and tries the
// same three changes, then compares what went through with the case's two flags.
TEST(WordProtectionTest, aProtectedDocumentTakesOnlyWhatItsProtectionLeavesOpen)
{
    const struct {
        const char* edit;
        // Null leaves the attribute out altogether, which must read as no protection, just as "0"
        // does.
        const char* enforcement;
        WordProtection read;
        bool takesComments;
        bool takesText;
    } cases[] = {
        { "readOnly", "1", WordProtection::ReadOnly, false, false },
        { "forms", "true", WordProtection::Forms, false, false },
        { "comments", "on", WordProtection::Comments, true, false },
        { "trackedChanges", "1", WordProtection::TrackedChanges, true, false },
        { "readOnly", "0", WordProtection::None, true, true }, // not enforced
        { "readOnly", nullptr, WordProtection::None, true, true },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.edit) + "/" + (each.enforcement ? each.enforcement : "-"));
        const QString path = office_testing::copyOfLetter("protected");
        QByteArray protection = QByteArray("<w:documentProtection w:edit=\"") + each.edit + "\"";
        if (each.enforcement)
            protection += QByteArray(" w:enforcement=\"") + each.enforcement + "\"";
        // The closing "/>" is added here because the element was left open for the optional
        // attribute; the first case ends up with w:edit="readOnly" w:enforcement="1".
        office_testing::insertIntoEntry(
            path, "word/settings.xml", "<w:zoom w:percent=\"100\"/>", protection + "/>");
        // Taken after the protection went in and before the document is opened, so a later
        // difference can only come from opening, changing or saving it.
        const QByteArray before = office_testing::bytesOf(path);

        WordDocument document(path);
        EXPECT_EQ(document.protection(), each.read);
        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            { "comment", [&] { document.addComment(5, 9, QStringLiteral("Tellora")); } },
            { "text", [&] { document.setText(5, 9, QStringLiteral("Bernd")); } },
            { "field", [&] { document.addAddInField(StoryId(), 0, QStringLiteral("Tellora")); } },
        };
        // Runs parallel to changes, so both must keep the same order. A field in the body counts
        // as text: the "comments" case gives true, false, false.
        const bool allowed[] = { each.takesComments, each.takesText, each.takesText };
        for (size_t i = 0; i < changes.size(); ++i) {
            SCOPED_TRACE(changes[i].first);
            if (allowed[i]) {
                EXPECT_NO_THROW(changes[i].second());
            } else {
                // A refused change must also leave the text as it was, not throw halfway through.
                const QString text = document.text();
                EXPECT_THROW(changes[i].second(), DocxProtectedError);
                EXPECT_EQ(document.text(), text);
            }
        }
        // Here all three changes were refused, so the document must still count as saved, and
        // saving it must give back the same bytes.
        if (!each.takesComments && !each.takesText) {
            EXPECT_TRUE(document.saved());
            document.save();
            EXPECT_EQ(office_testing::bytesOf(path), before);
        }
        // Holds for "comments" and "trackedChanges". The loop's first change has added a comment,
        // so front() has one to return.
        if (each.takesComments && !each.takesText) {
            // The comment's own text is the comment's: it takes a field as the voice comment has.
            const WordId id = document.comments().front().id;
            EXPECT_NO_THROW(
                document.addAddInField({ StoryType::Comments, id }, 0, QStringLiteral("Tellora")));
        }
    }
}

// Only DocxProtectedError is caught, so an exception of an unrelated type escapes the loop and
// fails the test.
TEST(WordProtectionTest, aPackageEncryptedWithAPasswordIsRefusedAsProtected)
{
    QTemporaryDir dir;
    for (const char* name : { "letter.docx", "budget.xlsx" }) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        office_testing::writeEncryptedPackage(path);
        // What another reader takes the file for.
        const auto kind = testing_support::runProgram({ "file", "-b", path.toStdString() });
        // Checks the fixture independently of DocxPackage: the refusal below means little unless
        // the file really is an encrypted package.
        EXPECT_EQ(kind.out, "CDFV2 Encrypted\n");
        try {
            // The constructor itself must throw; reaching the next line is the failure.
            const DocxPackage package(path);
            ADD_FAILURE() << "opened";
        } catch (const DocxProtectedError& error) {
            EXPECT_NE(std::string(error.what()).find("protected with a password"), std::string::npos)
                << error.what();
        }
    }
}

} // namespace
