// OfficeHost run as a user's office program would be, offscreen, driven by scripts, over the test
// add-in registered into this test's own hives.
#include "platform/office/docx/WordDocument.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/MainPartPackage.h"
#include "platform/office/host/tests/addin/TestAddIn.h"
#include "platform/office/host/tests/addin/TestAddInRegistration.h"
#include "platform/office/pack/Registration.h"
#include "platform/registry/Registry.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/FreshHivesTest.h"
#include "testing/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using platform::office::WordDocument;
using testing_support::runProgram;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OfficeHostScriptTest : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        fFolder = testing_support::TestEnvironment::makeScratchDir("office");
        fDocument = office_testing::copyOfLetter("letter").toStdString();
        fLog = fFolder / "addin.log";
        setenv("OFFICE_TEST_ADDIN_LOG", fLog.c_str(), 1);
    }

    testing_support::ProgramOutput runScript(const std::string& script, std::vector<std::string> options = {})
    {
        const fs::path file = fFolder / "script.txt";
        std::ofstream(file) << script;
        std::vector<std::string> args { OFFICE_HOST_PATH, fDocument.string(), "--script", file.string() };
        args.insert(args.end(), options.begin(), options.end());
        return runProgram(args, std::chrono::seconds(60));
    }

    std::string log() const { return readAll(fLog); }

    fs::path fFolder, fDocument, fLog;
};

TEST_F(OfficeHostScriptTest, scriptDrivesRibbonDialogAndBarOfTheRegisteredAddIn)
{
    office_testing::registerTestAddIn(3);
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const auto out = runScript("wait TestRibbonButton 5000\n"
                               "select 5 9\n"
                               "# the ribbon button opens a modal dialog; the script goes on inside it\n"
                               "click TestRibbonButton\n"
                               "wait TestDialog 5000\n"
                               "press TestDialog/TestDialogOk\n"
                               "click "
        + std::string(kTestBarButtonTag)
        + "\ngrab " TELLORA_SCREENSHOT_DIR "/OfficeHostScriptTest.png\nsave\nquit\n");
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(log(),
        "initialize host=1 version=16.0\n"
        "startup complete\n"
        "ribbon click selection=Anna\n"
        "dialog accepted\n"
        "bar click\n"
        "begin shutdown documents=1\n"
        "finalize\n");
    EXPECT_EQ(
        WordDocument(QString::fromStdString(fDocument.string())).text(0, 11), QStringLiteral("Dear Bernd,"));
    const auto test = runProgram({ "unzip", "-t", fDocument.string() });
    EXPECT_EQ(test.exitCode, 0) << test.out;
}

TEST_F(OfficeHostScriptTest, addInsLoadByTheirRegistrationOrByName)
{
    const struct {
        int loadBehavior; // -1: not registered
        std::vector<std::string> options;
        std::string log;
    } cases[] = {
        { 3, {}, "initialize host=1 version=16.0\nstartup complete\nbegin shutdown documents=1\nfinalize\n" },
        { 3, { "--version", "14.0" },
            "initialize host=1 version=14.0\nstartup complete\nbegin shutdown documents=1\nfinalize\n" },
        { 0, {}, "" },
        { 0, { "--addin", kTestAddInProgId },
            "initialize host=1 version=16.0\nstartup complete\nbegin shutdown documents=1\nfinalize\n" },
        { -1, {}, "" }, // nothing registered: the document is simply shown
    };
    for (const auto& c : cases) {
        testing_support::TestEnvironment::clearHives();
        fs::remove(fLog);
        if (c.loadBehavior >= 0)
            office_testing::registerTestAddIn(c.loadBehavior);
        const auto out = runScript("wait save 5000\nquit\n", c.options);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(log(), c.log) << c.loadBehavior;
    }
}

TEST_F(OfficeHostScriptTest, failingLineNamesItselfAndSavingAnUnchangedDocumentKeepsItsBytes)
{
    office_testing::registerTestAddIn(3);
    const std::string before = readAll(fDocument);
    const struct {
        std::string script;
        int exitCode;
        std::string error;
    } cases[] = {
        { "save\nquit\n", 0, "" },
        { "frobnicate\n", 1, "unknown command frobnicate" },
        { "# comment\n\nclick nothing\nquit\n", 3, "there is no button nothing" },
        { "select 1 2\nwait NoSuchWindow 200\nquit\n", 2, "NoSuchWindow did not show in time" },
        { "press TestDialog/TestDialogOk\n", 1, "there is no button" },
        { "select 1\n", 1, "select needs a start and an end" },
        { "select-footnote 1 0\n", 1, "select-footnote needs a footnote, a start and an end" },
        { "select-footnote 1 0 3\n", 1, "the document has no footnote 1" },
    };
    for (const auto& c : cases) {
        const auto out = runScript(c.script);
        EXPECT_EQ(out.exitCode, c.exitCode) << c.script << out.err;
        EXPECT_NE(out.err.find(c.error), std::string::npos) << out.err;
        EXPECT_EQ(readAll(fDocument), before) << c.script;
    }
}

TEST_F(OfficeHostScriptTest, scriptSelectsInsideAFootnote)
{
    fs::copy_file(OFFICE_FIXTURES "/report.docx", fDocument, fs::copy_options::overwrite_existing);
    const auto out = runScript("select-footnote 1 1 4\ntype Tell\nsave\nquit\n");
    ASSERT_EQ(out.exitCode, 0) << out.err;
    const WordDocument document(QString::fromStdString(fDocument.string()));
    const platform::office::StoryId note { platform::office::StoryType::Footnotes,
        document.footnoteIds().at(0) };
    EXPECT_EQ(document.text(note, 0, 100), QStringLiteral("\tTell the board first.\r"));
    EXPECT_TRUE(document.text().startsWith(QStringLiteral("Quarterly figures\rThe annual report")));
}

TEST_F(OfficeHostScriptTest, errorTheAddInLeavesUnhandledIsShownAndTheProgramGoesOn)
{
    office_testing::registerTestAddIn(3);
    const auto out = runScript(
        "click TestFailingButton\nclick TestRibbonButton\nwait TestDialog 5000\npress OK\nquit\n");
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_NE(out.err.find("Tellora.TestAddIn: the test add-in refused"), std::string::npos) << out.err;
    EXPECT_NE(log().find("dialog accepted"), std::string::npos);
}

// The document's window closed while the add-in's own window shows a take still recording: the
// add-in hears of the close first and stores the take into the document, the changed document is
// asked about, and the program ends although the add-in's window was open. Cancel keeps the
// document with the take and the add-in connected: its button starts another take, which the next
// close stores and saves beside the first.
TEST_F(OfficeHostScriptTest, closingTheDocumentDuringATakeStoresItAndAsksToSave)
{
    office_testing::registerTestAddIn(3);
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const std::string take = "click TestTakeButton\nwait TestTakeWindow 5000\n";
    // The question shows beside the document and the take's window in the picture.
    const std::string close
        = "close\nwait saveChanges 5000\ngrab " TELLORA_SCREENSHOT_DIR "/OfficeHostScriptTest-take.png\n";
    const std::string takeStored = "take started\nbefore close\ntake stored\n";
    const struct {
        const char* name;
        std::string lines; // after the first take started
        std::string takes; // the log of the takes
        const char* text; // how the document on disk starts
    } cases[] = {
        { "save", close + "press saveChanges/Save\n", takeStored, "Dear [take]," },
        { "discard", close + "press saveChanges/Discard\n", takeStored, "Dear Anna," },
        { "cancel, take again, save",
            close + "press saveChanges/Cancel\n" + take + close + "press saveChanges/Save\n",
            takeStored + takeStored, "Dear [take][take]," },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fDocument = office_testing::copyOfLetter("take").toStdString();
        const std::string before = readAll(fDocument);
        fs::remove(fLog);
        const auto out = runScript("wait TestTakeButton 5000\nselect 5 9\n" + take + c.lines);
        ASSERT_EQ(out.exitCode, 0) << out.err;
        EXPECT_EQ(log(),
            "initialize host=1 version=16.0\n"
            "startup complete\n"
                + c.takes
                + "begin shutdown documents=1\n"
                  "finalize\n");
        EXPECT_TRUE(WordDocument(QString::fromStdString(fDocument.string()))
                        .text()
                        .startsWith(QString::fromLatin1(c.text)));
        EXPECT_EQ(readAll(fDocument) == before, c.text == std::string_view("Dear Anna,"));
    }
}

// A damaged document is refused at its start, in words, whatever part is damaged: the package
// itself, or a part read after the main one (the comments the window lists beside the text, the
// relationships that lead to them), or parts that cost more than one document may. The file stays
// as it was.
TEST_F(OfficeHostScriptTest, damagedDocumentIsRefusedAndStaysAsItWas)
{
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QByteArray body
        = "<w:document " + w + "><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray commentsRelationship
        = "<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
          "Target=\"comments.xml\"/></Relationships>";
    const QByteArray paragraphs = QByteArray("<w:p/>").repeated(999'990);
    const struct {
        const char* name;
        std::function<void(const QString&)> write;
        const char* error;
    } cases[] = {
        { "a cut package",
            [&](const QString& path) {
                const std::string cut = readAll(fDocument).substr(0, 900);
                std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << cut;
            },
            "not a zip package" },
        { "a cut comments part",
            [&](const QString& path) {
                office_testing::packageOf(body)
                    .add("word/_rels/document.xml.rels", commentsRelationship)
                    .add("word/comments.xml", "<w:comments " + w + "><w:comment w:id=\"0\"><w:p>")
                    .write(path);
            },
            "word/comments.xml is not well-formed" },
        { "cut relationships",
            [&](const QString& path) {
                office_testing::packageOf(body)
                    .add("word/_rels/document.xml.rels", commentsRelationship.left(80))
                    .write(path);
            },
            "document.xml.rels is not well-formed" },
        { "a comments part over the bound of a part",
            [&](const QString& path) {
                office_testing::packageOf(body)
                    .add("word/_rels/document.xml.rels", commentsRelationship)
                    .add("word/comments.xml",
                        "<w:comments " + w + ">" + QByteArray("<w:p/>").repeated(1'000'001) + "</w:comments>")
                    .write(path);
            },
            "word/comments.xml is too large" },
        { "two parts over the bound of a document",
            [&](const QString& path) {
                office_testing::packageOf(
                    "<w:document " + w + "><w:body>" + paragraphs + "</w:body></w:document>")
                    .add("word/_rels/document.xml.rels", commentsRelationship)
                    .add("word/comments.xml", "<w:comments " + w + ">" + paragraphs + "</w:comments>")
                    .write(path);
            },
            "the document is too large" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(QString::fromStdString(fDocument.string()));
        const std::string before = readAll(fDocument);
        const auto out = runScript("quit\n");
        EXPECT_EQ(out.exitCode, 254) << out.err;
        EXPECT_NE(out.err.find(c.error), std::string::npos) << out.err;
        EXPECT_EQ(readAll(fDocument), before);
    }
}

// The spreadsheet program over budget.xlsx, with the add-in loaded by hand: a click on another tab
// and on a cell reach the add-in as the sheet events; a selection that does not move raises none.
TEST_F(OfficeHostScriptTest, workbookTabsAndCellsRaiseTheSheetEventsInTheAddIn)
{
    office_testing::registerTestAddIn(3); // registered for the word processor only
    fDocument = office_testing::copyOfFixtureIn(XLSX_FIXTURES, "budget.xlsx", "budget").toStdString();
    const std::string before = readAll(fDocument);
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const auto out
        = runScript("select-sheet Notes\nselect-cell b2\nselect-cell B2\nselect-sheet Budget\n"
                    "select-cell C4\ngrab " TELLORA_SCREENSHOT_DIR "/OfficeHostScriptTest-workbook.png\n"
                    "save\nquit\n",
            { "--addin", kTestAddInProgId });
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(log(),
        "initialize host=0 version=16.0\n"
        "startup complete\n"
        "sheet activate Notes\n"
        "selection change Notes $B$2\n"
        "sheet activate Budget\n"
        "selection change Budget $C$4\n"
        "begin shutdown documents=0\n"
        "finalize\n");
    EXPECT_EQ(readAll(fDocument), before) << "nothing changed, nothing written";

    const struct {
        std::string script;
        std::string error;
    } failing[] = {
        { "select-sheet Nowhere\n", "there is no sheet Nowhere" },
        { "select-cell 2B\n", "2B names no cell" },
    };
    for (const auto& c : failing) {
        const auto bad = runScript(c.script);
        EXPECT_EQ(bad.exitCode, 1) << c.script;
        EXPECT_NE(bad.err.find(c.error), std::string::npos) << bad.err;
    }
}

// The user saves a letter that another program rewrote while it was open: the program asks in its
// question "changedOnDisk" (shown in the picture) instead of replacing that program's letter, and
// Save beside writes the user's version as "letter (2).docx", leaving the other one as it was; the
// window goes on with the new file.
TEST_F(OfficeHostScriptTest, savingALetterAnotherProgramRewroteAsksFirst)
{
    const fs::path go = fFolder / "go";
    const fs::path picture = fs::path(TELLORA_SCREENSHOT_DIR) / "OfficeHostScriptTest-changed-on-disk.png";
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const fs::path script = fFolder / "script.txt";
    const fs::path up = fFolder / "up.png";
    std::ofstream(script) << "select 5 9\ntype Bernd\ngrab " << up.string() << "\nwait-file " << go.string()
                          << " 60000\nsave\n"
                          << "wait changedOnDisk 10000\ngrab " << picture.string()
                          << "\npress changedOnDisk/saveBeside\nsave\nquit\n";
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(OFFICE_HOST_PATH),
        { QString::fromStdString(fDocument.string()), QStringLiteral("--script"),
            QString::fromStdString(script.string()) });
    ASSERT_TRUE(program.waitForStarted(10000));

    // The other program, once the letter is open (the program's first picture is whole): its own
    // version, renamed over the letter.
    const auto whole = [&] { return readAll(up).ends_with("IEND\xAE\x42\x60\x82"); };
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] { return whole() || program.state() != QProcess::Running; }, 60000));
    ASSERT_TRUE(whole());
    const fs::path theirs = fFolder / "theirs.docx";
    fs::copy_file(fDocument, theirs);
    {
        WordDocument other(QString::fromStdString(theirs.string()));
        other.setSelection(0, 0);
        other.typeText(QStringLiteral("ADDED BY ANOTHER PROGRAM "));
        other.save();
    }
    const std::string written = readAll(theirs);
    ASSERT_TRUE(program.state() == QProcess::Running);
    fs::rename(theirs, fDocument);
    std::ofstream(go) << "go\n";
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitCode(), 0);

    EXPECT_EQ(readAll(fDocument), written) << "the other program's letter was replaced";
    const fs::path beside = fDocument.parent_path() / "letter (2).docx";
    ASSERT_TRUE(fs::exists(beside));
    const WordDocument saved(QString::fromStdString(beside.string()));
    EXPECT_TRUE(saved.text().startsWith(QStringLiteral("Dear Bernd,")));
    EXPECT_FALSE(saved.text().contains(QStringLiteral("ADDED BY ANOTHER PROGRAM")));
}

} // namespace
