// The office program's window over a document that an add-in changed.
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/docx/tests/CommentFixture.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/MainPartPackage.h"
#include "platform/office/host/ShownText.h"
#include "platform/office/pack/EventSink.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"

#include <QFile>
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
