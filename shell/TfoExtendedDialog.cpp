/*
 * Builds a fixed-size question dialog entirely in its constructor, with every control placed by
 * hand. The buttons map to accept() and reject(), so the answer is the dialog's result code, while
 * the check box is read separately through isChecked() as long as the dialog object lives.
 */
#include "shell/TfoExtendedDialog.h"

#include "common/Translation.h"
#include "shell/FittedText.h"
#include "shell/ShellLook.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tellora {

TfoExtendedDialog::TfoExtendedDialog(
    QWidget* owner, const QString& checkboxCaption, const QString& text, const QString& title)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Panel1(new QFrame(this))
    , lblHeader(new QLabel(title, Panel1))
    , lblText(new QLabel(text, this))
    , CheckBox1(new QCheckBox(checkboxCaption, this))
    , btnOk(new QPushButton(tellora::translate("OK"), this))
    , btnCancel(new QPushButton(tellora::translate("Cancel"), this))
{
    setWindowTitle(title);
    setFixedSize(498, 303);
    setFont(ShellLook::formFont());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Panel1->setGeometry(0, 0, 497, 49);
    Panel1->setAutoFillBackground(true);
    QPalette band = Panel1->palette();
    band.setColor(QPalette::Window, ShellLook::kDarkBlue);
    // The header label is a child of the panel and sets no palette of its own, so it inherits this
    // white text.
    band.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(band);
    QFont headerFont = ShellLook::formFont();
    headerFont.setPixelSize(19);
    lblHeader->setFont(headerFont);
    lblHeader->move(40, 13);
    lblHeader->resize(497 - 40, 24);

    // Geometry and the form font must be set before fittedText() is called below, since it is
    // given this label's font metrics and inner size.
    lblText->setGeometry(40, 72, 393, 89);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblText->setTextFormat(Qt::PlainText);
    // The text may name a file (the photo of a show entry): one longer than the label is shortened
    // in its middle rather than cut at the label's edge, and shown whole on hover.
    const QString fitted = fittedText(text, lblText->fontMetrics(), lblText->contentsRect().size());
    lblText->setText(fitted);
    if (fitted != text)
        lblText->setToolTip(text);
    lblHeader->setTextFormat(Qt::PlainText);

    CheckBox1->setGeometry(40, 182, 265, 17);
    // Hidden rather than left out, so isChecked() stays valid and answers false when there is no
    // caption.
    CheckBox1->setVisible(!checkboxCaption.isEmpty());

    btnOk->setGeometry(90, 250, 75, 25);
    // Makes Enter confirm; Escape rejects through QDialog itself, like Cancel.
    btnOk->setDefault(true);
    btnCancel->setGeometry(330, 250, 75, 25);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfoExtendedDialog::isChecked() const
{
    return CheckBox1->isChecked();
}

} // namespace tellora
