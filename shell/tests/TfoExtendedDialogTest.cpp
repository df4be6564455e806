#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "shell/QtUserDialogs.h"
#include "shell/TfoExtendedDialog.h"
#include "testing/FreshHivesTest.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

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

// The question to delete a show entry names its photo whole, however long the name: a name as
// long as a file name may be (256 bytes, in one or several bytes a character) is never cut at the
// label's right edge. A name that does not fit is shortened in its middle, keeping the folder and
// the extension in view, and the whole text is the label's tool tip.
TEST(TfoExtendedDialogTest, AnEntrysNameLongerThanTheBoxIsShortenedInItsMiddleAndShownWholeOnHover)
{
    const QString question = QStringLiteral(
        "Click OK to delete the selected image (and associated audio file, if any) and move them to "
        "the recycle bin.\n\n");
    struct Case {
        const char* name;
        QString path;
        bool shortened;
    };
    const Case cases[] = {
        { "a short name", QStringLiteral("/home/ann/Pictures/Beach.jpg"), false },
        { "256 one-byte characters",
            "/home/ann/Pictures/" + QString(252, QLatin1Char('w')) + QStringLiteral(".jpg"), true },
        { "256 bytes of two-byte characters",
            "/home/ann/Pictures/" + QString(126, QChar(0x00E9)) + QStringLiteral(".jpg"), true },
        { "a long name with spaces",
            "/home/ann/Pictures/" + QStringList(QList<QString>(50, QStringLiteral("wave"))).join(' ')
                + QStringLiteral(".jpg"),
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = question + c.path;
        TfoExtendedDialog dialog(
            nullptr, QStringLiteral("Don't show this message again"), text, QStringLiteral("Delete image?"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
        saveGrab(dialog,
            QStringLiteral("TfoExtendedDialog-%1").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        const QLabel& label = *dialog.lblText;
        const QFontMetrics metrics(label.font());
        // Every word fits in a line of the label, and all the lines fit in its height.
        for (const QString& word :
            label.text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            EXPECT_LE(metrics.horizontalAdvance(word), label.contentsRect().width()) << word.toStdString();
        EXPECT_LE(label.heightForWidth(label.width()), label.height());
        const QString shown = label.text();
        EXPECT_TRUE(shown.startsWith(question)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("/home/ann/Pic"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.path.right(8))) << shown.toStdString();
        if (c.shortened) {
            EXPECT_NE(shown, text);
            EXPECT_EQ(label.toolTip(), text) << "the whole name is reachable";
        } else {
            EXPECT_EQ(shown, text);
        }
    }
}

// A user who acts on the next modal dialog of type Dialog that shows up; a dialog that never
// shows up is closed after a while, so that the answer comes out wrong instead of hanging.
template <class Dialog> class ModalUser {
public:
    explicit ModalUser(std::function<void(Dialog&)> act)
    {
        fUser.setInterval(20);
        QObject::connect(&fUser, &QTimer::timeout, [this, act] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            fUser.stop();
            act(*dialog);
        });
        fUser.start();
        fGuard.setSingleShot(true);
        QObject::connect(&fGuard, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        fGuard.start(10000);
    }

private:
    QTimer fUser;
    QTimer fGuard;
};

// The program's dialogs service answers with the real dialog: which button and the box.
TEST(TfoExtendedDialogTest, TheProgramsConfirmationReportsTheButtonAndTheBox)
{
    struct Case {
        bool tick;
        bool pressOk;
    };
    for (const Case c : { Case { true, false }, Case { false, true }, Case { true, true } }) {
        ModalUser<TfoExtendedDialog> user([&c](TfoExtendedDialog& dialog) {
            if (c.tick)
                QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton, {}, QPoint(6, 8));
            QTest::mouseClick(c.pressOk ? dialog.btnOk : dialog.btnCancel, Qt::LeftButton);
        });
        QtUserDialogs dialogs;
        const ConfirmationAnswer answer = dialogs.askConfirmation(QStringLiteral("Delete image?"),
            QStringLiteral("Sure?"), QStringLiteral("Don't show this message again"));
        EXPECT_EQ(answer.ok, c.pressOk);
        EXPECT_EQ(answer.checked, c.tick);
    }
}

// The program's save dialogs start in a folder that is there: the one asked for, else the voice
// folder, else the home folder; never the process's working folder.
class SaveDialogStartTest : public testing_support::FreshHivesTest { };

TEST_F(SaveDialogStartTest, ASaveDialogStartsInAFolderThatIsThere)
{
    const QString scratch
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("save-start").string());
    const QString voice = scratch + "/voice";
    const QString shows = scratch + "/shows";
    QDir().mkpath(voice);
    QDir().mkpath(shows);
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    // The working folder is neither.
    ASSERT_NE(QDir::currentPath(), voice);
    ASSERT_NE(QDir::currentPath(), shows);
    struct Case {
        const char* name;
        QString initialName;
        QString folder;
        QString file;
    };
    const Case cases[] = {
        { "the file's own folder", shows + "/party.zav", shows, "party.zav" },
        { "My Documents where the desktop has none: the voice folder", scratch + "/Documents/Welcome.wma",
            voice, "Welcome.wma" },
        { "a bare name: the voice folder", "audio-show.zav", voice, "audio-show.zav" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString folder;
        QString file;
        const auto look = [&](QFileDialog& dialog) {
            folder = dialog.directory().absolutePath();
            const QStringList chosen = dialog.selectedFiles();
            file = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).fileName();
            dialog.reject();
        };
        QtUserDialogs dialogs;
        {
            ModalUser<QFileDialog> user(look);
            EXPECT_EQ(dialogs.askSaveFileName("Export Dialog", "All Files (*)", c.initialName, ".wma", true),
                QString());
        }
        EXPECT_EQ(folder.toStdString(), c.folder.toStdString());
        EXPECT_EQ(file.toStdString(), c.file.toStdString());
        folder.clear();
        {
            ModalUser<QFileDialog> user(look);
            int filter = 1;
            dialogs.askSaveFileNameFiltered("Save As", "All Files (*)", c.initialName, filter);
        }
        EXPECT_EQ(folder.toStdString(), c.folder.toStdString());
    }
}

} // namespace
