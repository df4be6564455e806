/*
 * Lets the user change two folder settings, each in a row of label, edit and Change button.
 * doLayout() loads the current folders into fOldNotes and fOldDiary and shows them; the buttons
 * and the keyboard then alter only the edits. OK compares each edit with the folder loaded, stores
 * those that differ and exist, and closes the step only if the settings took the writes and no
 * folder was missing. Both buttons share btnNotesClick(), which tells them apart by a tag
 * property.
 */
#include "wizards/TStepPaths.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/Exception.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ReportFailures.h"
#include "wizards/StepErrorLabel.h"
#include "wizards/WizardManager.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace tellora {

namespace {

const char* const kTag = "Tag";

// Works on a copy of the palette and sets it back, so the edit's other colours stay as they are.
void setTextColour(QLineEdit* edit, const QColor& colour)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
}

// The diary folder by default: "My Voice Messages/Diary" of the documents folder.
IDirectoryInfoPtr defaultDiary()
{
    IDirectoryInfoPtr documents = SystemInfo::MyDocuments();
    const QString base = documents ? documents->FullName() : QString();
    // The folder names go through translate(), so the default path depends on the program's
    // language.
    return DirectoryInfo::create(
        base + QLatin1Char('/') + translate("My Voice Messages") + QLatin1Char('/') + translate("Diary"));
}

} // namespace

void TStepPaths::addComponents()
{
    // Holds the addresses of the member pointers, so one loop can create both rows and still fill
    // lblNotes, edDiary and the others. A row's tag must be one that btnNotesClick() accepts.
    struct Row {
        QLabel** label;
        QLineEdit** edit;
        QPushButton** button;
        const char* names[3];
        int top;
        int tag;
    };
    const Row rows[] = {
        { &lblNotes, &edNotes, &btnNotes, { "lblNotes", "edNotes", "btnNotes" }, 21, 1 },
        { &lblDiary, &edDiary, &btnDiary, { "lblDiary", "edDiary", "btnDiary" }, 64, 2 },
    };
    for (const Row& row : rows) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(row.names[0]));
        label->move(16, row.top + 3);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(row.names[1]));
        edit->setGeometry(113, row.top, 304, 21);
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(row.names[2]));
        // Two pixels up and four taller than the edit, which centres both on one line: for top 21
        // the edit covers 21 to 42 and the button 19 to 44.
        button->setGeometry(440, row.top - 2, 113, 25);
        button->setProperty(kTag, row.tag);
        // btnNotesClick() can raise, and an exception must not leave a Qt slot, so
        // reportFailures() wraps the call.
        connect(button, &QPushButton::clicked, this,
            [this, button] { reportFailures([&] { btnNotesClick(button); }); });
        *row.label = label;
        *row.edit = edit;
        *row.button = button;
    }
    lblError = makeStepErrorLabel(this, 104);
}

void TStepPaths::activate(TWizardStep*)
{
    fTitle = translate("Paths");
    fButtonState = wbsOkCancel;
    doLayout();
    fMgr->display(this);
}

void TStepPaths::doLayout()
{
    fOldNotes = AppProps::getMurmexNotesDirectory();
    const QString diary = AppProps::getDiaryDirectory();
    // With no diary folder stored, the default becomes the old value. Leaving it untouched and
    // clicking OK therefore writes nothing, and the setting stays empty.
    fOldDiary = diary.isEmpty() ? defaultDiary() : DirectoryInfo::create(diary);
    lblNotes->setText(translate("Voice Messages"));
    lblNotes->adjustSize();
    lblDiary->setText(translate("Voice Diary"));
    lblDiary->adjustSize();
    btnNotes->setText(translate("Change") + QStringLiteral("…"));
    btnDiary->setText(translate("Change") + QStringLiteral("…"));
    edNotes->setText(fOldNotes->FullName());
    edDiary->setText(fOldDiary->FullName());
    // Black undoes the red that a refused folder left behind on an earlier OK.
    setTextColour(edNotes, Qt::black);
    setTextColour(edDiary, Qt::black);
    lblError->hide();
}

void TStepPaths::btnNotesClick(QPushButton* sender)
{
    // A null sender and a button without the property both give 0, which raises below.
    const int tag = sender ? sender->property(kTag).toInt() : 0;
    if (tag != 1 && tag != 2)
        throw Exception(QStringLiteral("Invalid tag: %1 ()").arg(tag));
    QLineEdit* edit = tag == 1 ? edNotes : edDiary;
    const IDirectoryInfoPtr& start = tag == 1 ? fOldNotes : fOldDiary;
    const QString chosen = UserDialogs::instance()->askDirectory(
        translate("Select directory"), start ? start->FullName() : QString());
    // An empty answer keeps the edit's text and its colour.
    if (chosen.isEmpty())
        return;
    // Passed through DirectoryInfo so that the text has the same form as the one doLayout() shows;
    // OK compares the two as plain strings.
    edit->setText(DirectoryInfo::create(chosen)->FullName());
    setTextColour(edit, Qt::black);
}

void TStepPaths::onOkButtonClicked()
{
    struct Folder {
        QLineEdit* edit;
        const IDirectoryInfoPtr& old;
        const char* value;
    };
    const Folder folders[] = {
        { edNotes, fOldNotes, "NotesDirectory" },
        { edDiary, fOldDiary, "DiaryDirectory" },
    };
    QStringList missing; // the typed folders that do not exist, told on the step
    // Created before the first write, because settingsStoredOrSaid() judges by it whether the
    // writes below took effect.
    const AppProps::WriteCheck written;
    for (const Folder& folder : folders) {
        const QString text = folder.edit->text();
        // Comparing text means that an unchanged folder is skipped even if it no longer exists on
        // disk.
        if (folder.old && text == folder.old->FullName())
            continue;
        // An empty text, a missing path and the path of a plain file all fail here. The rows are
        // independent: with a good voice-message folder and a mistyped diary folder, the first is
        // stored and the second turns red.
        if (!text.isEmpty() && QFileInfo(text).isDir()) {
            AppProps::setStringProperty(AppProps::subKey(QStringLiteral("Paths")),
                QLatin1String(folder.value), DirectoryInfo::create(text)->FullName());
        } else {
            setTextColour(folder.edit, Qt::red);
            missing << (text.isEmpty() ? translate("No folder was given.")
                                       : translate("This folder does not exist: %1").arg(text));
        }
    }
    // When the settings did not take the writes, that message stays in lblError and the list of
    // missing folders is not shown over it.
    if (!settingsStoredOrSaid(written, lblError, translate("The folders were not stored.")))
        return;
    if (missing.isEmpty()) {
        // Everything is stored by now, so the step closes the way Cancel does.
        onCancelButtonClicked();
        return;
    }
    lblError->setText(missing.join(u'\n'));
    lblError->show();
    UserDialogs::instance()->beep();
}

QString TStepPaths::getPotentialSuccessorSteps()
{
    return QString();
}

} // namespace tellora
