/*
 * Shows a modal question about a file that another program changed and turns the button pressed
 * into a ChangedFileAnswer.
 */
#include "platform/office/host/ChangedOnDisk.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace platform::office {

ChangedFileAnswer askAboutChangedFile(QWidget* parent, const QString& file, const QString& beside)
{
    QMessageBox question(QMessageBox::Warning, QObject::tr("File changed"),
        QObject::tr("%1 was changed by another program since it was opened here. Saving now replaces "
                    "what that program wrote.")
            .arg(QFileInfo(file).fileName()),
        QMessageBox::Cancel, parent);
    question.setObjectName(QStringLiteral("changedOnDisk"));
    question.setInformativeText(
        QObject::tr("Save beside it as %1 to keep both.").arg(QFileInfo(beside).fileName()));
    QPushButton* besideButton = question.addButton(QObject::tr("Save beside"), QMessageBox::AcceptRole);
    besideButton->setObjectName(QStringLiteral("saveBeside"));
    QPushButton* replace = question.addButton(QObject::tr("Replace"), QMessageBox::DestructiveRole);
    replace->setObjectName(QStringLiteral("replace"));
    // Enter takes the answer that keeps both versions, so a hasty key press does not overwrite the
    // other program's work.
    question.setDefaultButton(besideButton);
    question.exec();
    // Buttons added by hand have no standard code that exec() could return, so the pressed one is
    // told by its pointer.
    if (question.clickedButton() == besideButton)
        return ChangedFileAnswer::SaveBeside;
    if (question.clickedButton() == replace)
        return ChangedFileAnswer::Replace;
    // The Cancel button, Escape and closing the box all end here.
    return ChangedFileAnswer::Cancel;
}

} // namespace platform::office
