/*
 * Shows a title with a text below it and lays both out again when either string changes.
 * buildPanel creates the two labels, so it has to run before the getters, the setters, fitTexts
 * and skinChanged, which use them without a check. Layout runs downwards: the title's size is
 * settled first, and the text's place follows from it.
 */
#include "addin-pages/MemoPanel.h"

#include "addin-pages/PageLook.h"
#include "shell/ZavSkin.h"

#include <QLabel>
#include <algorithm>

namespace tellora {

namespace {

constexpr int kMemoTitleHeight = 30;

} // namespace

MemoPanel::MemoPanel(QWidget* aParent)
    : AbstractPanel(aParent)
{
}

QString MemoPanel::title() const
{
    return lblTitle->text();
}

void MemoPanel::setTitle(const QString& value)
{
    lblTitle->setText(value);
    fitTexts();
}

QString MemoPanel::text() const
{
    return lblText->text();
}

void MemoPanel::setText(const QString& value)
{
    lblText->setText(value);
    fitTexts();
}

void MemoPanel::fitTexts()
{
    const bool wraps = lblTitle->sizeHint().width() > width();
    lblTitle->setWordWrap(wraps);
    lblTitle->resize(
        width(), wraps ? std::max(kMemoTitleHeight, lblTitle->heightForWidth(width())) : kMemoTitleHeight);
    // bottom() is the last row inside the title, hence the + 1: a title 30 high at 0 puts the text
    // at 35.
    lblText->move(lblText->x(), lblTitle->geometry().bottom() + 1 + 5);
    // The text keeps its own line breaks; a line wider than the panel wraps too, as the title does.
    lblText->setWordWrap(false);
    // A panel narrower than the text's left edge still leaves a width of 1 to wrap in.
    const int room = std::max(1, width() - lblText->x());
    if (lblText->sizeHint().width() > room) {
        lblText->setWordWrap(true);
        lblText->resize(room, lblText->heightForWidth(room));
    } else {
        lblText->adjustSize();
    }
}

void MemoPanel::buildPanel(const ZavSkin& skin)
{
    lblTitle = page_look::label(this, "lblTitle", QString(), 14);
    lblTitle->setGeometry(0, 0, width(), kMemoTitleHeight);
    lblText = page_look::label(this, "lblText", QString());
    lblText->setGeometry(0, lblTitle->geometry().bottom() + 1 + 5, width(), 30);
    lblText->setWordWrap(false);
    skinChanged(skin);
}

void MemoPanel::skinChanged(const ZavSkin& skin)
{
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    page_look::setColours(lblTitle, skin.TrayForeground());
    page_look::setColours(lblText, skin.TrayForeground());
}

} // namespace tellora
