// The office program's window over a document that an add-in changed.
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/docx/tests/CommentFixture.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"

#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <gtest/gtest.h>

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
    const auto marks = text->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].cursor.selectedText(), QStringLiteral("annual report"));
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Tellora: Tellora\n\u00bbannual report\u00ab"));
    testing_support::saveGrab(window, QStringLiteral("OfficeHostWindowTest-comments"));

    document->deleteComment(document->comments().front().id);
    application->changed();
    EXPECT_TRUE(text->extraSelections().isEmpty());
    EXPECT_FALSE(list->isVisible());
}

} // namespace
