// The saves of the office programs' files, a step at a time: every file-system step of a saved
// word-processor document, of a saved mail and of a mail's attachment saved as a file goes through
// the file-call seam (platform/files/FileCalls.h), and a failure at any one of them leaves the
// file as it was, or whole as saved, says why, and leaves nothing beside it.
#include "platform/files/FileCalls.h"
#include "platform/office/docx/WordDocument.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "testing/FileStepFaults.h"
#include "testing/FolderNames.h"
#include "testing/TestEnvironment.h"

#include <QString>

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const QByteArray kPhoto = office_testing::noise(3000, 11);

// A draft with a photo attached, in a folder of its own; its path.
QString draftIn(const fs::path& folder)
{
    const QString path = QString::fromStdString((folder / "mail-1.eml").string());
    office_testing::writeFile(path, office_testing::receivedMail({ { "photo.jpg", kPhoto } }, true));
    return path;
}

struct SavedFile {
    const char* name;
    // Makes the file a save writes, in a fresh folder of its own; its path.
    std::function<QString()> make;
    // The save of it; throws when it fails.
    std::function<void(const QString&)> save;
    // Whether what the file holds reads as a whole file of its kind.
    std::function<bool(const QString&)> reads;
};

const SavedFile kSavedFiles[] = {
    { "a word-processor document", [] { return office_testing::copyOfLetter("letter"); },
        [](const QString& path) { platform::office::WordDocument(path).saveAs(path); },
        [](const QString& path) {
            try {
                return !platform::office::WordDocument(path).text().isEmpty();
            } catch (const std::exception&) {
                return false;
            }
        } },
    { "a mail", [] { return draftIn(testing_support::TestEnvironment::makeScratchDir("draft")); },
        [](const QString& path) { platform::office::MailMessage(path).save(); },
        [](const QString& path) {
            try {
                return platform::office::MailMessage(path).attachmentContent(1) == kPhoto;
            } catch (const std::exception&) {
                return false;
            }
        } },
    { "an attachment saved as a file",
        [] {
            const fs::path folder = testing_support::TestEnvironment::makeScratchDir("attachment");
            fs::create_directories(folder / "mail");
            fs::create_directories(folder / "saved");
            draftIn(folder / "mail");
            const QString path = QString::fromStdString((folder / "saved" / "photo.jpg").string());
            office_testing::writeFile(path, "an older photo");
            return path;
        },
        [](const QString& path) {
            const fs::path folder = fs::path(path.toStdString()).parent_path().parent_path();
            platform::office::MailMessage(QString::fromStdString((folder / "mail" / "mail-1.eml").string()))
                .saveAttachment(1, path);
        },
        [](const QString& path) { return office_testing::bytesOf(path) == kPhoto; } },
};

std::vector<std::string> namesBeside(const QString& path)
{
    return testing_support::namesIn(fs::path(path.toStdString()).parent_path());
}

TEST(DocumentSaveSteps, AFailureAtEveryStepOfASaveLeavesTheFileAsItWasOrWhole)
{
    for (const SavedFile& saved : kSavedFiles) {
        SCOPED_TRACE(saved.name);
        testing_support::FileStepFaults faults;
        std::vector<testing_support::FileStepFaults::Step> steps;
        {
            const QString path = saved.make();
            faults.arm();
            saved.save(path);
            steps = faults.steps();
            faults.disarm();
            EXPECT_TRUE(saved.reads(path));
        }
        // Made, written, synced, renamed over the file and its folder synced, at least.
        ASSERT_GE(steps.size(), 5u) << "the save's steps go through the seam";
        for (std::size_t n = 0; n < steps.size(); ++n) {
            SCOPED_TRACE(
                "failed at step " + std::to_string(n) + " (" + platform::files::nameOf(steps[n].call) + ")");
            const QString path = saved.make();
            const QByteArray was = office_testing::bytesOf(path);
            const std::vector<std::string> beside = namesBeside(path);
            faults.arm(int(n), EIO);
            bool failed = false;
            try {
                saved.save(path);
            } catch (const std::exception& error) {
                failed = true;
                EXPECT_NE(std::string(error.what()).find("Input/output error"), std::string::npos)
                    << error.what();
            }
            faults.disarm();
            EXPECT_TRUE(faults.struck());
            if (failed)
                EXPECT_EQ(office_testing::bytesOf(path), was) << "the file changed by a failed save";
            else
                EXPECT_TRUE(saved.reads(path)) << "the file saved, not whole";
            EXPECT_EQ(namesBeside(path), beside) << "left beside the file";
        }
    }
}

} // namespace
