#include <gtest/gtest.h>

#include "shell/QtUserDialogs.h"
#include "shell/TfoExtendedDialog.h"
#include "testing/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tellora;
using testing_support::saveGrab;

namespace {

TEST(TfoExtendedDialogTest, ShowsTheQuestionUnderTheBlueBandWithTheBoxOnlyWhenItHasACaption)
{
    TfoExtendedDialog dialog(nullptr, QStringLiteral("Don't show this message again"),
        QStringLiteral(
            "Click OK to delete the selected image (and associated audio file, if any) and move them to "
            "the recycle bin.\r\n\r\n/home/ann/Pictures/Beach.jpg"),
        QStringLiteral("Delete image?"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
    const QImage grab = saveGrab(dialog, QStringLiteral("TfoExtendedDialog"));
    EXPECT_EQ(dialog.size(), QSize(498, 303));
    EXPECT_EQ(grab.pixelColor(5, 5), QColor(0, 51, 152));
    EXPECT_EQ(grab.pixelColor(5, 60), QColor(Qt::white));
    EXPECT_TRUE(dialog.CheckBox1->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.lblHeader->text(), QStringLiteral("Delete image?"));
    EXPECT_EQ(dialog.btnOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel"));

    TfoExtendedDialog plain(nullptr, QString(), QStringLiteral("Sure?"), QStringLiteral("Question"));
    EXPECT_FALSE(plain.CheckBox1->isVisibleTo(&plain));
}

// The program's dialogs service answers with the real dialog: which button and the box.
TEST(TfoExtendedDialogTest, TheProgramsConfirmationReportsTheButtonAndTheBox)
{
    struct Case {
        bool tick;
        bool pressOk;
    };
    for (const Case c : { Case { true, false }, Case { false, true }, Case { true, true } }) {
        QTimer user;
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TfoExtendedDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            user.stop();
            if (c.tick)
                QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton, {}, QPoint(6, 8));
            QTest::mouseClick(c.pressOk ? dialog->btnOk : dialog->btnCancel, Qt::LeftButton);
        });
        user.start();
        // Should the dialog never show up, it is closed after a while and the answer is wrong.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        guard.start(10000);
        QtUserDialogs dialogs;
        const ConfirmationAnswer answer = dialogs.askConfirmation(QStringLiteral("Delete image?"),
            QStringLiteral("Sure?"), QStringLiteral("Don't show this message again"));
        EXPECT_EQ(answer.ok, c.pressOk);
        EXPECT_EQ(answer.checked, c.tick);
    }
}

} // namespace
