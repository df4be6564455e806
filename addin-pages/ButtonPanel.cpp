/*
 * Builds the panel's labels and buttons from a skin and sends clicks on to a host window.
 * buildPanel has to run first, because setTitle and setButtonInfo both use the title label it
 * creates. Each button carries its action number in its "Tag" property, which runTag reads at the
 * click.
 */
#include "addin-pages/ButtonPanel.h"

#include "addin-pages/PageLook.h"
#include "common/UserDialogs.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"

#include <QLabel>
#include <QVariant>

namespace tellora {

ButtonPanel::ButtonPanel(QWidget* aParent)
    : AbstractPanel(aParent)
{
}

void ButtonPanel::buildPanel(const ZavSkin& skin)
{
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    lblTitle = page_look::label(this, "lblTitle", QString(), 14);
    lblTitle->setGeometry(0, 0, width(), 30);
    page_look::setColours(lblTitle, skin.TrayForeground());
}

void ButtonPanel::setTitle(const QString& value)
{
    lblTitle->setText(value);
}

void ButtonPanel::setButtonInfo(const ZavSkin& skin, const QString& aCaption, const QString& aInfoLine,
    int actionId, const QString& aGlyph)
{
    int buttonTop = lblTitle->geometry().bottom() + 1 + 10;
    if (!aInfoLine.isEmpty()) {
        lblInfo = page_look::label(this, "lblInfo", aInfoLine);
        lblInfo->setGeometry(0, buttonTop, width(), 23);
        page_look::setColours(lblInfo, skin.TrayForeground());
        lblInfo->show();
        buttonTop = lblInfo->geometry().bottom() + 1;
    }
    // The 31 pixels are the gap of 8 and the icon's 23: a panel 140 wide leaves 109 for the
    // button, and the icon then ends at the panel's edge.
    const int centerWidth = aGlyph.isEmpty() ? 120 : std::min(120, width() - 31);
    btn = skin.ButtonBuilder().createButton(this, centerWidth, true);
    btn->setObjectName(QStringLiteral("btn"));
    btn->move(0, buttonTop);
    btn->setCaption(aCaption);
    btn->setProperty("Tag", actionId);
    page_look::setColours(btn, skin.TrayForeground());
    connect(btn, &TOzSpeedButton::OnClick, this, [this] { runTag(btn); });
    btn->show();
    if (!aGlyph.isEmpty()) {
        iconBtn = new OzBiColorTransButton(this, skin.TrayForeground());
        iconBtn->setObjectName(QStringLiteral("iconBtn"));
        iconBtn->setGeometry(btn->geometry().right() + 1 + 8, btn->y() + 5, 23, 18);
        iconBtn->setGlyph(QImage(QStringLiteral(":/addin-pages/") + aGlyph + QStringLiteral(".png")));
        iconBtn->changeForegroundColor(skin.TrayForeground());
        iconBtn->setProperty("Tag", actionId);
        connect(iconBtn, &OzBiColorTransButton::OnClick, this, [this] { runTag(iconBtn); });
        iconBtn->show();
    }
}

void ButtonPanel::runTag(QWidget* sender)
{
    // The host is looked up at each click, not stored, and the shared pointer keeps it alive
    // during the call.
    const std::shared_ptr<IZavForm> host = getCurrentZavForm();
    if (!host) {
        UserDialogs::instance()->beep();
        return;
    }
    host->executeAction(sender->property("Tag").toInt(), true);
}

} // namespace tellora
