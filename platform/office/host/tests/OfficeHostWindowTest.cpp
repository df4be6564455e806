// The office program's window over a document that an add-in changed.
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/docx/tests/CommentFixture.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/MainPartPackage.h"
#include "platform/office/host/ShownText.h"
#include "platform/office/pack/EventSink.h"
#include "platform/office/pptx/Presentation.h"
#include "testing/ExternalProgram.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace platform::office;
using office_testing::bytesOf;
using platform::com::ComBstr;
using platform::com::ComPtr;

TEST(OfficeHostWindowTest, closingOverChangesAsksAndKeepsWhatTheAnswerSays)
{
    const struct {
        int answer;
        bool closes;
        bool written;
    } cases[] = {
        { QMessageBox::Cancel, false, false },
        { QMessageBox::Discard, true, false },
        { QMessageBox::Save, true, true },
    };
    for (const auto& c : cases) {
        const QString file = office_testing::copyOfLetter("window");
        const QByteArray before = bytesOf(file);

        const auto application = platform::com::makeComObject<WordApplication>(nullptr);
        application->setDocument(std::make_shared<WordDocument>(file));
        OfficeHostWindow window(*application);
        int asked = 0;
        window.askToSave = [&] { return ++asked, c.answer; };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        ComPtr<ICommandBars> bars;
        application->get_CommandBars(bars.put());
        ComPtr<ICommandBar> bar;
        bars->Add(ComBstr(std::string_view("Tellora")).get(), msoBarTop, VARIANT_TRUE, bar.put());
        ComPtr<ICommandBarButton> button;
        bar->AddButton(ComBstr(std::string_view("Launch")).get(), ComBstr(std::string_view("{TAG}")).get(),
            ComBstr(std::string_view("Launch Tellora")).get(), VARIANT_TRUE, button.put());
        ComPtr<IWordSelection> selection;
        application->get_Selection(selection.put());
        selection->put_End(9);
        selection->put_Start(5);
        selection->TypeText(ComBstr(std::string_view("Bernd")).get());

        auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Dear Bernd,\nTotal:\t12\nfirst line")));
        EXPECT_TRUE(window.windowTitle().contains(QLatin1Char('*')));
        auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("Tellora"));
        ASSERT_NE(toolBar, nullptr);
        EXPECT_TRUE(toolBar->isVisible());
        bar->put_Visible(VARIANT_FALSE);
        EXPECT_FALSE(window.findChild<QToolBar*>(QStringLiteral("Tellora"))->isVisible());
        bar->put_Visible(VARIANT_TRUE);
        if (c.answer == QMessageBox::Cancel)
            testing_support::saveGrab(window, QStringLiteral("OfficeHostWindowTest"));

        EXPECT_EQ(window.close(), c.closes);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(bytesOf(file) != before, c.written);
        EXPECT_EQ(application->document()->saved(), c.written);
    }
}

// What a document's part holds as its file stands on disk, read by unzip on its own.
std::string partOf(const QString& file, const char* part)
{
    return testing_support::runProgram({ "unzip", "-p", file.toStdString(), part }).out;
}

// An office file of each kind the program opens, changed in the program and meanwhile on disk by
// another program: through a new file renamed over it (as the office programs and most editors
// write) or written in place. A save then asks first: Cancel writes nothing, Replace writes the
// program's version over the other one, Save beside keeps the other one and writes the program's
// version beside it, under which name the window goes on. A file nobody else changed is saved
// without a question.
TEST(OfficeHostWindowTest, aFileAnotherProgramChangedIsReplacedOnlyOnTheUsersWord)
{
    struct Kind {
        const char* name;
        std::function<QString()> copy;
        // The program's own change of the file as its window shows it, and another program's
        // version of the file (written by a second copy of the program into other).
        std::function<void(WordApplication&, int n)> change; // the n-th change (from 0)
        std::function<void(const QString& other)> theirs;
        const char* part; // the part both changes are in, and what each puts there
        std::string ours, their;
    };
    const Kind kinds[] = {
        { "docx", [] { return office_testing::copyOfLetter("changed-on-disk"); },
            [](WordApplication& application, int) {
                application.document()->setSelection(5, 9);
                application.document()->typeText(QStringLiteral("Bernd"));
                application.changed();
            },
            [](const QString& other) {
                WordDocument document(other);
                document.setSelection(0, 0);
                document.typeText(QStringLiteral("ADDED BY ANOTHER PROGRAM "));
                document.save();
            },
            "word/document.xml", "Bernd", "ADDED BY ANOTHER PROGRAM" },
        { "xlsx",
            [] { return office_testing::copyOfFixtureIn(XLSX_FIXTURES, "budget.xlsx", "changed-on-disk"); },
            [](WordApplication& application, int n) {
                application.workbook()->addNote(
                    0, 6 + n, 6, QStringLiteral("OUR NOTE"), QStringLiteral("Anna"));
                application.changed();
            },
            [](const QString& other) {
                Workbook book(other);
                book.addNote(0, 7, 7, QStringLiteral("THEIR NOTE"), QStringLiteral("Ben"));
                book.save();
            },
            "xl/comments1.xml", "OUR NOTE", "THEIR NOTE" },
        { "pptx",
            [] { return office_testing::copyOfFixtureIn(PPTX_FIXTURES, "Talk.pptx", "changed-on-disk"); },
            [](WordApplication& application, int n) {
                Presentation& talk = *application.presentation();
                talk.insertText(1, talk.titleShape(1), 0, QStringLiteral("OUR TITLE %1 ").arg(n));
                application.changed();
            },
            [](const QString& other) {
                Presentation presentation(other);
                presentation.insertText(1, presentation.titleShape(1), 0, QStringLiteral("THEIR TITLE "));
                presentation.save();
            },
            "ppt/slides/slide1.xml", "OUR TITLE", "THEIR TITLE" },
    };
    const struct {
        const char* name;
        bool inPlace; // the other program writes the file in place, else through a rename
        ChangedFileAnswer answer;
    } answers[] = {
        { "cancel", false, ChangedFileAnswer::Cancel },
        { "replace", true, ChangedFileAnswer::Replace },
        { "save beside", false, ChangedFileAnswer::SaveBeside },
        { "save beside, written in place", true, ChangedFileAnswer::SaveBeside },
    };
    for (const Kind& kind : kinds)
        for (const auto& each : answers) {
            SCOPED_TRACE(std::string(kind.name) + ", " + each.name);
            const QString file = kind.copy();
            const auto application = platform::com::makeComObject<WordApplication>(nullptr,
                std::string_view(kind.name) == "docx"       ? ohtWord
                    : std::string_view(kind.name) == "xlsx" ? ohtExcel
                                                            : ohtPowerPoint);
            if (std::string_view(kind.name) == "docx")
                application->setDocument(std::make_shared<WordDocument>(file));
            else if (std::string_view(kind.name) == "xlsx")
                application->setWorkbook(std::make_shared<Workbook>(file));
            else
                application->setPresentation(std::make_shared<Presentation>(file));
            OfficeHostWindow window(*application);
            std::vector<std::pair<QString, QString>> asked;
            window.askAboutChange = [&](const QString& changed, const QString& beside) {
                asked.emplace_back(changed, beside);
                return each.answer;
            };
            kind.change(*application, 0);

            // The other program, meanwhile.
            const QString other = QFileInfo(file).absolutePath() + QStringLiteral("/other.") + kind.name;
            QFile::copy(file, other);
            kind.theirs(other);
            const QByteArray theirs = bytesOf(other);
            if (each.inPlace) {
                QFile inPlace(file);
                ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite | QIODevice::Truncate));
                inPlace.write(theirs);
            } else {
                ASSERT_TRUE(QFile::remove(file));
                ASSERT_TRUE(QFile::rename(other, file));
            }
            ASSERT_NE(partOf(file, kind.part).find(kind.their), std::string::npos);

            const QString beside = QFileInfo(file).absolutePath() + QStringLiteral("/")
                + QFileInfo(file).completeBaseName() + QStringLiteral(" (2).") + kind.name;
            EXPECT_EQ(window.save(), each.answer != ChangedFileAnswer::Cancel);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].first, file);
            EXPECT_EQ(asked[0].second, beside);
            const std::string onDisk = partOf(file, kind.part);
            if (each.answer == ChangedFileAnswer::Replace) {
                EXPECT_NE(onDisk.find(kind.ours), std::string::npos);
                EXPECT_EQ(onDisk.find(kind.their), std::string::npos);
            } else {
                EXPECT_EQ(bytesOf(file), theirs) << "the other program's file changed";
            }
            if (each.answer == ChangedFileAnswer::SaveBeside) {
                const std::string besideText = partOf(beside, kind.part);
                EXPECT_NE(besideText.find(kind.ours), std::string::npos);
                EXPECT_EQ(besideText.find(kind.their), std::string::npos);
                EXPECT_TRUE(window.windowTitle().startsWith(QFileInfo(beside).fileName()))
                    << window.windowTitle().toStdString();
            } else {
                EXPECT_FALSE(QFileInfo::exists(beside));
            }

            // Saved, the file is the program's own again: the next save asks nothing.
            if (each.answer != ChangedFileAnswer::Cancel) {
                kind.change(*application, 1);
                EXPECT_TRUE(window.save());
                EXPECT_EQ(asked.size(), 1u);
            }
        }
}

// A take still recording in an add-in's window when the document's window closes: the add-ins
// hear of the close first (DocumentBeforeClose) and store the take, so it is asked about with the
// document. Cancel keeps the document with the take, and the add-ins hear of the next close again.
// A session that ends while the question waits saves nothing, whatever the question says. Only a
// close that happens says closed().
TEST(OfficeHostWindowTest, closingTellsTheAddInsBeforeAskingSoTheQuestionCoversTheirTake)
{
    const struct {
        const char* name;
        bool addInWindow;
        std::vector<int> answers; // one close each
        bool sessionEndsWhileAsked;
        std::vector<std::string> steps;
        bool written;
    } cases[] = {
        { "save", true, { QMessageBox::Save }, false, { "before close", "take stored", "asked", "closed" },
            true },
        { "discard", true, { QMessageBox::Discard }, false,
            { "before close", "take stored", "asked", "closed" }, false },
        { "cancel, then save", true, { QMessageBox::Cancel, QMessageBox::Save }, false,
            { "before close", "take stored", "asked", "before close", "asked", "closed" }, true },
        { "no take", false, { QMessageBox::Save }, false, { "before close", "closed" }, false },
        { "session ends", true, { QMessageBox::Save }, true, { "before close", "take stored", "asked" },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = office_testing::copyOfLetter("window-take");
        const QByteArray before = bytesOf(file);
        const auto application = platform::com::makeComObject<WordApplication>(nullptr);
        application->setDocument(std::make_shared<WordDocument>(file));
        OfficeHostWindow window(*application);
        QWidget recorder; // parentless, as an add-in's window is
        recorder.setWindowTitle(QStringLiteral("Recorder"));
        std::vector<std::string> steps;
        // The add-in: its window's take goes into the document when the window is about to ask.
        platform::office::pack::Connection addIn;
        ASSERT_EQ(addIn.connect(application->identity(), DIID_ApplicationEvents,
                      [&](DISPID id, const VARIANT*, UINT) {
                          if (id != kApplicationDocumentBeforeClose)
                              return S_OK;
                          steps.push_back("before close");
                          if (recorder.isVisible()) {
                              steps.push_back("take stored");
                              application->document()->setSelection(5, 9);
                              application->document()->typeText(QStringLiteral("[take]"));
                              application->changed();
                              recorder.hide();
                          }
                          return S_OK;
                      }),
            S_OK);
        std::size_t asked = 0;
        window.askToSave = [&] {
            steps.push_back("asked");
            if (c.sessionEndsWhileAsked)
                application->endSession();
            return c.answers.at(asked++);
        };
        QObject::connect(&window, &OfficeHostWindow::closed, [&] { steps.push_back("closed"); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (c.addInWindow)
            recorder.show();

        for (const int answer : c.answers) {
            EXPECT_EQ(window.close(), answer != QMessageBox::Cancel && !c.sessionEndsWhileAsked);
            if (answer == QMessageBox::Cancel) {
                EXPECT_TRUE(window.isVisible());
                EXPECT_TRUE(application->document()->text().startsWith(QStringLiteral("Dear [take],")));
            }
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(bytesOf(file) != before, c.written);
        if (c.written) {
            EXPECT_TRUE(WordDocument(file).text().startsWith(QStringLiteral("Dear [take],")));
        }
    }
}

// The texts the field marks as commented, each run of marked characters one text (runs that go on
// into the next block joined).
QStringList markedTexts(const QPlainTextEdit& text)
{
    QStringList marked;
    QString run;
    bool open = false;
    for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next())
        for (auto each = block.begin(); !each.atEnd(); ++each) {
            const QTextCharFormat format = each.fragment().charFormat();
            if (format.hasProperty(QTextFormat::BackgroundBrush)
                && format.background().color() == QColor(255, 226, 128)) {
                run += each.fragment().text();
                open = true;
            } else if (open) {
                marked << run;
                run.clear();
                open = false;
            }
        }
    if (open)
        marked << run;
    return marked;
}

TEST(OfficeHostWindowTest, commentedTextIsHighlightedAndTheCommentsListedBesideIt)
{
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    const auto document = std::make_shared<WordDocument>(office_testing::copyOfReport("window-comments"));
    application->setDocument(document);
    OfficeHostWindow window(*application);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<QListWidget*>(QStringLiteral("comments"));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible()) << "no comments, no list";

    office_testing::writeVoiceComment(*document, 22, 35, { QStringLiteral("chunk") });
    application->changed();
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(markedTexts(*text), QStringList { QStringLiteral("annual report") });
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Tellora: Tellora\n\u00bbannual report\u00ab"));
    testing_support::saveGrab(window, QStringLiteral("OfficeHostWindowTest-comments"));

    document->deleteComment(document->comments().front().id);
    application->changed();
    EXPECT_TRUE(markedTexts(*text).isEmpty());
    EXPECT_FALSE(list->isVisible());
}

// The window hears of every change (the selection, the bars, a save): the text and the comments
// are shown again only when the text changed, and then as it stands.
TEST(OfficeHostWindowTest, theCommentsAreListedAgainOnlyWhenTheTextChanged)
{
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    const auto document = std::make_shared<WordDocument>(office_testing::copyOfReport("window-relist"));
    document->addComment(22, 35, QStringLiteral("Tellora"));
    application->setDocument(document);
    OfficeHostWindow window(*application);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<QListWidget*>(QStringLiteral("comments"));
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    ASSERT_TRUE(list && text);
    ASSERT_EQ(list->count(), 1);
    const int kListed = Qt::UserRole + 1;
    list->item(0)->setData(kListed, true);

    document->setSelection(4, 9);
    application->changed();
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("terly"));
    ComPtr<ICommandBars> bars;
    application->get_CommandBars(bars.put());
    ComPtr<ICommandBar> bar;
    bars->Add(ComBstr(std::string_view("Tellora")).get(), msoBarTop, VARIANT_TRUE, bar.put());
    document->save();
    application->changed();
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->data(kListed).toBool()) << "listed again though the text stayed";

    document->setText(0, 0, QStringLiteral("New "));
    application->changed();
    ASSERT_EQ(list->count(), 1);
    EXPECT_FALSE(list->item(0)->data(kListed).toBool());
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Tellora: \n\u00bbannual report\u00ab"));
    EXPECT_EQ(markedTexts(*text), QStringList { QStringLiteral("annual report") });
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("New Quarterly")));
}

// A paragraph of three and a half blocks of the text field: it shows in blocks of the field's own,
// none longer than a block is laid out in at once, and the story's positions hold across them both
// ways: the selection the model sets, a selection the user makes, and a comment over a break,
// marked without laying out the blocks it stands in.
TEST(OfficeHostWindowTest, aParagraphLongerThanABlockShowsInBlocksAndKeepsTheStorysPositions)
{
    const int block = ShownText::kLongestBlock;
    const QString path = QString::fromStdString(
        (testing_support::TestEnvironment::makeScratchDir("long") / "long.docx").string());
    office_testing::packageOf("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                              "main\"><w:body><w:p><w:r><w:t>"
        + QByteArray("0123456789").repeated(block * 7 / 20)
        + "</w:t></w:r></w:p><w:p><w:r><w:t>end</w:t></w:r></w:p></w:body></w:document>")
        .add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")
        .write(path);
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    // As the office program opens a document: its window first, then the document, then shown.
    const auto document = std::make_shared<WordDocument>(path);
    document->addComment(2 * block - 5, 2 * block + 5, QStringLiteral("Anna"));
    OfficeHostWindow window(*application);
    application->setDocument(document);
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    // Marking the comment lays out none of the blocks it stands in: a block laid out holds tens of
    // bytes a character, and a thousand comments would lay out all of a long paragraph.
    for (const int number : { 1, 2 })
        EXPECT_EQ(text->document()->findBlockByNumber(number).layout()->lineCount(), 0) << number;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The story's paragraphs: three blocks and a half, then "end".
    QStringList blocks;
    for (QTextBlock each = text->document()->begin(); each.isValid(); each = each.next())
        blocks << each.text();
    ASSERT_EQ(blocks.size(), 5);
    for (const QString& each : blocks)
        EXPECT_LE(each.size(), block);
    EXPECT_EQ(blocks.mid(0, 4).join(QString()), document->text(0, 7 * block / 2));
    EXPECT_EQ(blocks[4], QStringLiteral("end"));
    const auto withoutBreaks = [](QString shown) { return shown.remove(QChar::ParagraphSeparator); };

    EXPECT_EQ(markedTexts(*text), QStringList { document->text(2 * block - 5, 2 * block + 5) });

    document->setSelection(block - 3, 2 * block + 3);
    application->changed();
    EXPECT_EQ(withoutBreaks(text->textCursor().selectedText()), document->selectionText());

    // The user selects from the field's own first break (the field's position block) to three
    // characters past its second (which stands at 2 * block + 1).
    QTextCursor selecting(text->document());
    selecting.setPosition(block);
    selecting.setPosition(2 * block + 2 + 3, QTextCursor::KeepAnchor);
    text->setTextCursor(selecting);
    EXPECT_EQ(document->selectionStart(), block);
    EXPECT_EQ(document->selectionEnd(), 2 * block + 3);
    testing_support::saveGrab(window, QStringLiteral("OfficeHostWindowTest-long-paragraph"));
}

// An add-in's pictures: a bar button with one shows it in place of its caption, a large ribbon
// button shows its glyph over the caption; a button without a readable picture keeps its caption.
TEST(OfficeHostWindowTest, buttonPicturesShowOnTheBarAndTheRibbon)
{
    const auto folder = testing_support::TestEnvironment::makeScratchDir("pictures");
    const auto draw = [&](const char* name, int size) {
        QImage picture(size, size, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setBrush(QColor(0x2f, 0x4f, 0x8f));
        painter.drawEllipse(1, 1, size - 2, size - 2);
        painter.end();
        const QString file = QString::fromStdString((folder / name).string());
        EXPECT_TRUE(picture.save(file));
        return file;
    };
    const QString icon = draw("icon16.png", 16);
    const QString glyph = draw("glyph32.png", 32);
    const QString missing = QString::fromStdString((folder / "missing.png").string());

    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    ComPtr<ICommandBars> bars;
    ASSERT_EQ(application->get_CommandBars(bars.put()), S_OK);
    ComPtr<ICommandBar> bar;
    ASSERT_EQ(
        bars->Add(ComBstr(std::string_view("Pictures")).get(), msoBarTop, VARIANT_TRUE, bar.put()), S_OK);
    const auto addButton = [&](const char* caption, const char* tag, const QString& picture) {
        ComPtr<ICommandBarButton> button;
        ASSERT_EQ(
            bar->AddButton(ComBstr(std::string_view(caption)).get(), ComBstr(std::string_view(tag)).get(),
                ComBstr(std::string_view("")).get(), VARIANT_TRUE, button.put()),
            S_OK);
        if (!picture.isEmpty()) {
            ASSERT_EQ(button->put_Picture(ComBstr(picture.toStdString()).get()), S_OK);
        }
    };
    addButton("test", "{PICTURED}", icon);
    addButton("plain", "{PLAIN}", QString());

    OfficeHostWindow window(*application);
    const QString ui = QStringLiteral(
        "<customUI><ribbon><tabs><tab id='Tab' label='Z-A-V'><group id='Group' label='Z-A-V'>"
        "<button id='Large' label='Tellora' size='large' image='%1'/>"
        "<button id='Unreadable' label='Other' size='large' image='%2'/>"
        "</group></tab></tabs></ribbon></customUI>")
                           .arg(glyph, missing);
    ASSERT_TRUE(window.addRibbon(ui, [](const QString&) {}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct {
        const char* name;
        int iconSize; // 0: no picture
        Qt::ToolButtonStyle style;
    } cases[] = {
        { "{PICTURED}", 16, Qt::ToolButtonIconOnly },
        { "{PLAIN}", 0, Qt::ToolButtonTextOnly },
        { "Large", 32, Qt::ToolButtonTextUnderIcon },
        { "Unreadable", 0, Qt::ToolButtonTextOnly },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = window.findChild<QToolButton*>(QLatin1String(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), c.style);
        EXPECT_EQ(button->icon().isNull(), c.iconSize == 0);
        if (c.iconSize) {
            EXPECT_EQ(button->iconSize(), QSize(c.iconSize, c.iconSize));
            // The face is the file's picture.
            const QImage shown = button->icon().pixmap(c.iconSize).toImage();
            EXPECT_EQ(shown.pixelColor(c.iconSize / 2, c.iconSize / 2), QColor(0x2f, 0x4f, 0x8f));
            EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0);
        }
    }
    auto* ribbon = window.findChild<QTabWidget*>(QStringLiteral("ribbon"));
    ASSERT_NE(ribbon, nullptr);
    ribbon->setCurrentIndex(ribbon->count() - 1);
    testing_support::saveGrab(window, QStringLiteral("OfficeHostWindowTest-pictures"));
}

} // namespace
