// A presentation packed with its recordings into a zip beside it, as the add-in's recorder window
// asks its slide playlist to export or mail it: the module in the presentation program over a
// copy of Talk.pptx, the dialogs answering, unzip and cmp reading what was written, the real
// xdg-email handing the zip to a stand-in mail program.
#include "addin/tests/PowerStoreFixture.h"
#include "common/AppProps.h"
#include "testing/ExternalProgram.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/StandInMailer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

using namespace tellora;
using namespace tellora::addin;
using platform::office::Presentation;
using testing_support::processEventsUntil;
using testing_support::runProgram;

namespace {

const QString kSaveQuestion = QStringLiteral("Presentation needs to be saved. Proceed?");
const QString kNotIncluded = QStringLiteral(
    "This presentation contains links to files that are not in the same directory as the presentation or "
    "links with absolute paths. These files would not be accessible on another computer unless the "
    "directory structured matched exactly and are NOT included in the zip file.\r\n\r\nThe following "
    "linked files are not included: \r\n");
const QString kIgnoring = QStringLiteral(
    ": Ignoring media file because link points to another path. Avoid this problem by saving your media "
    "files in the presentation directory.\r\n");
const QString kIndexQuestion
    = QStringLiteral("Should an index page be generated that lists slides with audio comments?");

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString scratch(const char* hint)
{
    return QString::fromStdString(testing_support::TestEnvironment::makeScratchDir(hint).string());
}

} // namespace

class PresentationExportTest : public PowerStoreTest {
protected:
    void SetUp() override
    {
        PowerStoreTest::SetUp();
        zip = folder + QStringLiteral("/Talk.zip");
    }

    // Talk.pptx with two more slides, five in all, saved.
    void fiveSlides()
    {
        talk->addSlide(4);
        talk->addSlide(5);
        talk->save();
    }

    // The slide playlist the recorder window holds.
    std::shared_ptr<SlideWrapper> playlist() { return SlideWrapper::getSlideWrapperForId(talk->slideId(1)); }

    std::vector<std::string> entries() { return office_testing::entriesInOrder(zip); }

    // The entry unpacked into a folder of its own.
    QString unpacked(const QString& name)
    {
        const QString out = scratch("unpacked");
        const auto unzipped
            = runProgram({ "unzip", "-q", zip.toStdString(), name.toStdString(), "-d", out.toStdString() });
        EXPECT_EQ(unzipped.exitCode, 0) << unzipped.err;
        return out + QLatin1Char('/') + name;
    }

    // What was reported, each as "<level>: <text>" (0 information, 1 warning, 2 error).
    std::vector<std::string> reported() const
    {
        std::vector<std::string> texts;
        for (const Report& report : reports)
            texts.push_back(std::to_string(report.level) + ": " + report.text.toStdString());
        return texts;
    }
    static std::string as(int level, const QString& text)
    {
        return std::to_string(level) + ": " + text.toStdString();
    }

    QStringList questions() const
    {
        QStringList texts;
        for (const auto& asked : dialogs->asked)
            texts << asked.text;
        return texts;
    }

    std::string finished() const { return as(0, QStringLiteral("Finished creating file: ") + zip); }

    QString zip;
};

// Recordings on slides 3 and 5, a link out of the folder and one to a missing file, the
// presentation with unsaved changes: it is saved, the recordings are packed in slide and shape
// order before the presentation as it then lay on disk, the two links that cannot go are listed
// in one warning, and the summary slide goes into the open presentation only.
TEST_F(PresentationExportTest, packsTheRecordingsInSlideOrderThenThePresentationAsSaved)
{
    fiveSlides();
    const QString elsewhere = scratch("elsewhere");
    link(3, makeSound(folder + QStringLiteral("/Talk.2.zav.wma"), 301));
    link(3, makeSound(elsewhere + QStringLiteral("/Away.zav.wma"), 302), 30);
    link(5, folder + QStringLiteral("/Missing.zav.wma"));
    link(5, makeSound(folder + QStringLiteral("/Talk.1.zav.wma"), 501), 30);
    ASSERT_FALSE(talk->saved());
    dialogs->answers = { DialogButton::Ok, DialogButton::Ok };

    const std::shared_ptr<IPlaylist> shown = playlist();
    shown->exportSelected();

    EXPECT_EQ(questions(), (QStringList { kSaveQuestion, kIndexQuestion }));
    EXPECT_EQ(reported(),
        (std::vector<std::string> {
            as(1,
                kNotIncluded + elsewhere + QStringLiteral("/Away.zav.wma") + kIgnoring + folder
                    + QStringLiteral("/Missing.zav.wma: Linked file not found. (slide 5)\r\n")),
            finished() }));
    EXPECT_TRUE(log->has(QStringLiteral("zipping: 2 Tellora files")));

    EXPECT_EQ(entries(), (std::vector<std::string> { "Talk.2.zav.wma", "Talk.1.zav.wma", "Talk.pptx" }));
    const auto tested = runProgram({ "unzip", "-t", zip.toStdString() });
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    EXPECT_EQ(bytesOf(unpacked(QStringLiteral("Talk.1.zav.wma"))), QByteArray(501, 's'));
    const QString packed = unpacked(QStringLiteral("Talk.pptx"));
    const auto same = runProgram({ "cmp", packed.toStdString(), path.toStdString() });
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    // Saved with the links, before the summary slide went in.
    const Presentation inZip(packed);
    EXPECT_EQ(inZip.slideCount(), 5);
    const auto packedShapes = inZip.shapes(3);
    EXPECT_EQ(std::count_if(packedShapes.begin(), packedShapes.end(),
                  [](const auto& shape) { return shape.type == platform::office::SlideShapeType::Media; }),
        2);

    ASSERT_EQ(talk->slideCount(), 6);
    EXPECT_EQ(talk->title(1), QStringLiteral("Tellora Audio Comments"));
    const QStringList body = talk->shapeText(1, talk->shapes(1)[1].id).split(QLatin1Char('\r'));
    ASSERT_GE(body.size(), 2);
    EXPECT_EQ(body[1], QStringLiteral("4, 6"));
    EXPECT_FALSE(talk->saved());
    // The summary slide reaches the file when the user saves.
    talk->save();
    EXPECT_NE(runProgram({ "cmp", "-s", packed.toStdString(), path.toStdString() }).exitCode, 0);
}

// Without linked media nothing asks about a summary slide and the zip holds the presentation alone.
TEST_F(PresentationExportTest, withoutLinkedMediaThePresentationGoesAloneUnasked)
{
    playlist()->exportSelected();
    EXPECT_TRUE(dialogs->asked.empty());
    EXPECT_EQ(entries(), std::vector<std::string> { "Talk.pptx" });
    EXPECT_EQ(bytesOf(unpacked(QStringLiteral("Talk.pptx"))), bytesOf(path));
    EXPECT_EQ(reported(), std::vector<std::string> { finished() });
    EXPECT_EQ(talk->slideCount(), 3);
}

// An absolute link whose file name also lies beside the presentation packs that file, unreported;
// a recording linked on two slides goes into the zip once. Cancel on the summary slide's question
// inserts none.
TEST_F(PresentationExportTest, linksResolvedBesideThePresentationArePackedOnce)
{
    const QString elsewhere = scratch("elsewhere");
    makeSound(elsewhere + QStringLiteral("/Same.zav.wma"), 11);
    makeSound(folder + QStringLiteral("/Same.zav.wma"), 22);
    link(1, elsewhere + QStringLiteral("/Same.zav.wma"));
    link(2, makeSound(folder + QStringLiteral("/Talk.zav.wma"), 33));
    link(3, folder + QStringLiteral("/Talk.zav.wma"));
    talk->save();
    dialogs->answers = { DialogButton::Cancel };

    playlist()->exportSelected();
    EXPECT_EQ(questions(), QStringList { kIndexQuestion });
    EXPECT_EQ(entries(), (std::vector<std::string> { "Same.zav.wma", "Talk.zav.wma", "Talk.pptx" }));
    EXPECT_EQ(bytesOf(unpacked(QStringLiteral("Same.zav.wma"))).size(), 22);
    EXPECT_EQ(reported(), std::vector<std::string> { finished() });
    EXPECT_EQ(talk->slideCount(), 3);
}

// Links that lead out of the presentation's folder, by ".." steps (also down to the root and up
// again) or through symbolic links, are named in the warning as absolute ones are, and nothing
// they point at goes into the zip; a recording in a folder below goes in under its path there.
TEST_F(PresentationExportTest, linksLeadingOutOfTheFolderAreNamedAndNotPacked)
{
    const QString elsewhere = scratch("elsewhere");
    const QString hostname = makeSound(elsewhere + QStringLiteral("/hostname"), 7);
    ASSERT_TRUE(QFile::link(hostname, folder + QStringLiteral("/Linked.zav.wma")));
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/Shared")));
    const QStringList outside = {
        QStringLiteral("../").repeated(folder.count(u'/') + 6) + hostname.mid(1),
        QDir(folder).relativeFilePath(hostname),
        QStringLiteral("Sounds/../../") + QFileInfo(folder).fileName() + QStringLiteral("/../")
            + QDir(QFileInfo(folder).absolutePath()).relativeFilePath(hostname),
        QStringLiteral("Linked.zav.wma"),
        QStringLiteral("Shared/hostname"),
    };
    for (const QString& each : outside)
        link(2, each);
    link(3, makeSound(folder + QStringLiteral("/Sounds/Inner.zav.wma"), 12));
    talk->save();
    dialogs->answers = { DialogButton::Cancel };

    playlist()->exportSelected();
    QString named;
    for (const QString& each : outside)
        named += each + kIgnoring;
    EXPECT_EQ(reported(), (std::vector<std::string> { as(1, kNotIncluded + named), finished() }));
    EXPECT_EQ(entries(), (std::vector<std::string> { "Sounds/Inner.zav.wma", "Talk.pptx" }));
    EXPECT_TRUE(QFile::exists(hostname));
}

// Cancel on the save question, a presentation never saved, or one whose save fails: no zip, and
// only what the case says.
TEST_F(PresentationExportTest, noZipWhenTheUserCancelsOrThereIsNoFileToPack)
{
    enum class Case { Cancel, NeverSaved, SaveFails };
    for (const Case kind : { Case::Cancel, Case::NeverSaved, Case::SaveFails }) {
        SCOPED_TRACE(int(kind));
        reports.clear();
        dialogs->asked.clear();
        talk = std::make_shared<Presentation>(
            path, kind == Case::NeverSaved ? Presentation::Opening::AsNew : Presentation::Opening::File);
        application->setPresentation(talk);
        link(2, makeSound(folder + QStringLiteral("/Talk.zav.wma")));
        const DialogButton answer = kind == Case::Cancel ? DialogButton::Cancel : DialogButton::Ok;
        dialogs->answers = { answer, answer };
        if (kind == Case::SaveFails)
            application->plan().fail("Presentation.Save", E_FAIL);

        for (const bool mail : { false, true }) {
            if (mail) {
                EXPECT_FALSE(playlist()->sendViaEmail());
            } else {
                playlist()->exportSelected();
            }
        }
        application->plan().clear();
        EXPECT_FALSE(QFileInfo::exists(zip));
        EXPECT_FALSE(talk->saved());
        switch (kind) {
        case Case::Cancel:
            EXPECT_EQ(questions(), (QStringList { kSaveQuestion, kSaveQuestion }));
            EXPECT_EQ(reported(), std::vector<std::string> {});
            break;
        case Case::NeverSaved:
            EXPECT_TRUE(dialogs->asked.empty());
            EXPECT_EQ(reported(),
                std::vector<std::string>(
                    2, as(2, QStringLiteral("Presentation file does not exist (Presentation1)"))));
            break;
        case Case::SaveFails:
            EXPECT_EQ(reported(),
                std::vector<std::string>(
                    2, as(2, QStringLiteral("The presentation could not be saved: ") + path)));
            break;
        }
    }
}

// A folder nothing can be written into: the zip's failure is a warning, and the older zip stays
// byte for byte with nothing left beside it.
TEST_F(PresentationExportTest, anUnwritableFolderLeavesTheOlderZipAsItWas)
{
    link(2, makeSound(folder + QStringLiteral("/Talk.zav.wma")));
    talk->save();
    {
        QFile older(zip);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("PK an older export");
    }
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    dialogs->answers = { DialogButton::Cancel };
    {
        const testing_support::ReadOnlyFolder readOnly(folder.toStdString());
        playlist()->exportSelected();
    }
    EXPECT_EQ(
        reported(), std::vector<std::string> { as(1, QStringLiteral("Error writing zip file to ") + zip) });
    EXPECT_EQ(bytesOf(zip), QByteArray("PK an older export"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// With webmail the zip's path goes to the clipboard for the browser's attachment field.
TEST_F(PresentationExportTest, withWebmailTheZipsPathIsOnTheClipboard)
{
    link(2, makeSound(folder + QStringLiteral("/Talk.zav.wma")));
    talk->save();
    AppProps::setUseWebmail(true);
    dialogs->answers = { DialogButton::Cancel };
    EXPECT_TRUE(playlist()->sendViaEmail());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), zip);
    EXPECT_EQ(reported(),
        std::vector<std::string> { as(0,
            QStringLiteral("Path to your audio message has been copied to the clipboard. Switch to your "
                           "webbrowser, create a new email message and paste into the attachment field.")) });
    EXPECT_EQ(entries(), (std::vector<std::string> { "Talk.zav.wma", "Talk.pptx" }));
    AppProps::setUseWebmail(false);
}

// Otherwise xdg-email hands the zip to the mail program, with no subject and no text.
TEST_F(PresentationExportTest, theMailProgramGetsTheZip)
{
    link(2, makeSound(folder + QStringLiteral("/Talk.zav.wma")));
    link(3, makeSound(folder + QStringLiteral("/Talk.1.zav.wma")));
    talk->save();
    AppProps::setUseWebmail(false);
    testing_support::StandInMailer mailer(scratch("mailer"));
    mailer.install();
    dialogs->answers = { DialogButton::Ok };

    EXPECT_TRUE(playlist()->sendViaEmail());
    ASSERT_TRUE(processEventsUntil(
        [&] { return !mailer.addresses().isEmpty() && AppProps::getInstance()->emailThreadCount() == 0; },
        60000));
    QCoreApplication::processEvents();
    testing_support::StandInMailer::uninstall();
    const auto mail = mailer.lastMail();
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->subject.isEmpty());
    EXPECT_TRUE(mail->body.isEmpty());
    ASSERT_EQ(mail->attachments.size(), 1);
    EXPECT_EQ(QFileInfo(mail->attachments[0]).fileName(), QStringLiteral("Talk.zip"));
    const auto tested = runProgram({ "unzip", "-t", mail->attachments[0].toStdString() });
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    EXPECT_EQ(reported(), std::vector<std::string> {});
    EXPECT_EQ(talk->slideCount(), 4);
}
