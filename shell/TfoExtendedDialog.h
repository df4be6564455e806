#pragma once

#include "shell/ShellExport.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace tellora {

// A confirmation with OK and Cancel under a dark blue header band, and an optional box that asks
// not to show the question again. The caller shows it modally and reads the box afterwards,
// whichever button closed it.
class TELLORA_SHELL_EXPORT TfoExtendedDialog : public QDialog {
    Q_OBJECT
public:
    // No check box for an empty checkboxCaption.
    TfoExtendedDialog(
        QWidget* owner, const QString& checkboxCaption, const QString& text, const QString& title);

    bool isChecked() const;

    QFrame* Panel1;
    QLabel* lblHeader;
    QLabel* lblText;
    QCheckBox* CheckBox1;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

} // namespace tellora
