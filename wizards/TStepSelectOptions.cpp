/*
 * Shows the options menu and sends a click on to the chosen step. addComponents builds the buttons
 * from a table and connects them to one handler, btnRecOptionsClick, which recognises the sender
 * by its pointer. A new entry therefore needs a table row, a caption in doLayout and a branch in
 * the handler.
 */
#include "wizards/TStepSelectOptions.h"

#include "common/Exception.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ReportFailures.h"
#include "shell/UpdateCheck.h"
#include "wizards/WizardManager.h"

#include <QPushButton>

namespace tellora {

namespace {

// One column with the right edges aligned: the wide buttons head the groups, the narrow ones
// stand under them.
constexpr int kRightEdge = 407;
constexpr int kWide = 230;
constexpr int kNarrow = 174;

} // namespace

void TStepSelectOptions::addComponents()
{
    // Holds the address of the member pointer, so the loop can store each new button in its own
    // field.
    struct Row {
        QPushButton** button;
        const char* name;
        int top;
        int width;
    };
    const Row rows[] = {
        { &btnRecOptions, "btnRecOptions", 24, kWide },
        { &btnTestRecord, "btnTestRecord", 74, kNarrow },
        { &btnTestPlayback, "btnTestPlayback", 124, kNarrow },
        { &btnGeneral, "btnGeneral", 174, kWide },
        { &btnPaths, "btnPaths", 274, kNarrow },
        { &btnCheckUpdate, "btnCheckUpdate", 324, kWide },
    };
    for (const Row& row : rows) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(row.name));
        // The left edge follows from the width: 407 - 230 = 177 for a wide button, 407 - 174 = 233
        // for a narrow one.
        button->setGeometry(kRightEdge - row.width, row.top, row.width, 25);
        connect(button, &QPushButton::clicked, this,
            [this, button] { reportFailures([&] { btnRecOptionsClick(button); }); });
        *row.button = button;
    }
}

void TStepSelectOptions::activate(TWizardStep* oldStep)
{
    fButtonState = wbsDone;
    TWizardStep::activate(oldStep);
}

void TStepSelectOptions::doLayout()
{
    fTitle = translate("Options");
    btnRecOptions->setText(translate("Recording options"));
    btnTestRecord->setText(translate("Test recording"));
    btnTestPlayback->setText(translate("Test playback"));
    btnGeneral->setText(translate("General"));
    btnPaths->setText(translate("Paths"));
    btnCheckUpdate->setText(translate("Check for updates"));
}

QString TStepSelectOptions::getPotentialSuccessorSteps()
{
    return QStringLiteral("(many)");
}

void TStepSelectOptions::btnRecOptionsClick(QPushButton* sender)
{
    // The update check has no step of its own, so it is handled before the step names. The test
    // for null keeps a missing sender from matching a button that is not built; such a sender ends
    // in the exception with an empty caption.
    if (sender && sender == btnCheckUpdate) {
        UpdateCheck::checkForUpdate(true);
        fMgr->onCancelButtonClicked();
        return;
    }
    QString step;
    if (sender == btnRecOptions)
        step = QStringLiteral("TStepRecordOptions");
    else if (sender == btnTestRecord)
        step = QStringLiteral("TStepTestRecording");
    else if (sender == btnTestPlayback)
        step = QStringLiteral("TStepTestPlayback");
    else if (sender == btnGeneral)
        step = QStringLiteral("TStepGeneralOptions");
    else if (sender == btnPaths)
        step = QStringLiteral("TStepPaths");
    else
        throw Exception(QStringLiteral("Unknown step for button: ") + (sender ? sender->text() : QString()));
    // Asked before activating, so an unavailable step leaves the menu open and usable.
    if (!WizardManager::isStepBuilt(step)) {
        UserDialogs::instance()->beep();
        return;
    }
    fMgr->activate(step, this);
}

} // namespace tellora
