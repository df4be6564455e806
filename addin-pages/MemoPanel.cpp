#include "addin-pages/MemoPanel.h"

#include "addin-pages/PageLook.h"
#include "shell/ZavSkin.h"

#include <QLabel>

namespace tellora {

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
}

QString MemoPanel::text() const
{
    return lblText->text();
}

void MemoPanel::setText(const QString& value)
{
    lblText->setText(value);
    lblText->adjustSize();
}

void MemoPanel::buildPanel(const ZavSkin& skin)
{
    lblTitle = page_look::label(this, "lblTitle", QString(), 14);
    lblTitle->setGeometry(0, 0, width(), 30);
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
