#include "addin-pages/MenuPage.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/SkinApplication.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/Translation.h"
#include "shell/UpdateCheck.h"
#include "shell/ZavSkin.h"
#include "shell/controls/GlyphBuilder.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IZavForm.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

namespace tellora {

namespace {

constexpr int kLeftColumn = 402;
constexpr int kRightColumn = 660;
constexpr int kIconSpace = 28;
constexpr int kEntryGap = 10;
constexpr int kSubHeadingGap = 35;
constexpr int kSaveAsMp3 = 4;
// Headings and entries at the ordinary size.
constexpr int kMenuHeadingWidth = 220;
constexpr int kMenuHeadingHeight = 20;
constexpr int kMenuEntryWidth = 100;
constexpr int kIconGap = 8;

void paintDivider(QWidget* divider, TColor colour)
{
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, colorToQColor(colour));
    divider->setPalette(palette);
    divider->setAutoFillBackground(true);
}

} // namespace

MenuPage::MenuPage(IZavForm& dialog)
    : AbstractPage(dialog)
{
    buildMenuPage();
}

QLabel* MenuPage::heading(int left, int top, const char* text)
{
    QLabel* made = createBoldLabel(
        tellora::translate(text), QRect(left, top, kMenuHeadingWidth, kMenuHeadingHeight), 11);
    fHeadings.push_back(made);
    return made;
}

void MenuPage::buildMenuPage()
{
    lblPage = createPageTitle(tellora::translate("Menu Navigator"));

    QWidget* below = heading(kLeftColumn, kPageContentTop, "Current message");
    below->setObjectName(QStringLiteral("lblCurrentMessage"));
    below = addMenuEntry(below, true, "EMAIL", 6, "Send via email");
    below = addMenuEntry(below, true, "FACEBOOK16", 30, "Upload to Facebook");
    below = addMenuEntry(below, true, "TRANSCRIPT", 13, "Speech to text");
    below = addMenuEntry(below, true, nullptr, 40, "Change skin");
    below = addMenuEntry(below, true, "EXPORT", 3, "Save to file");
    below = addMenuEntry(below, true, nullptr, kSaveAsMp3, "Save as Mp3 file");
    below = addSubHeading(below, "More functions");
    addMenuEntry(below, true, nullptr, 60, "Sound effects");

    below = heading(kRightColumn, kPageContentTop, "Select module");
    below->setObjectName(QStringLiteral("lblSelectModule"));
    below = addMenuEntry(below, false, "EXPORT", 2, "Voice messages");
    below = addSubHeading(below, "Administration");
    below = addMenuEntry(below, false, "OPTIONS", 7, "Options");
    below = addMenuEntry(below, false, "BTN_HELP", 70, "Help");
    below = addMenuEntry(below, false, "CHECK_UPDATE", kCheckForUpdates, "Check for updates");
    addMenuEntry(below, false, "HOME", 71, "Website...");

    shapeVerticalLine = own(new QWidget(form()));
    shapeVerticalLine->setObjectName(QStringLiteral("shapeVerticalLine"));
    shapeVerticalLine->setGeometry(614, kPageContentTop, 1, 355);
    paintDivider(shapeVerticalLine, hostSkin().TrayForeground());

    imgTeaser = own(new QLabel(form()));
    imgTeaser->setObjectName(QStringLiteral("imgTeaser"));
    imgTeaser->setGeometry(75, 472, 799, 136);
    const QImage& teaser = ZavSkinProvider::getTeaserMenu();
    if (teaser.isNull())
        imgTeaser->hide();
    else
        imgTeaser->setPixmap(QPixmap::fromImage(teaser));
    imgTeaser->lower();
    enableEntries();
    fTeaserBottomGap = form()->height() - imgTeaser->geometry().bottom();
    form()->installEventFilter(this);
}

QWidget* MenuPage::addMenuEntry(
    QWidget* previous, bool iconOnLeft, const char* iconResource, int action, const char* text)
{
    const ZavSkin& skin = hostSkin();
    TOzSpeedButton* button = own(skin.ButtonBuilder().createButton(form(), kMenuEntryWidth, true));
    button->setObjectName(QStringLiteral("menuEntry%1").arg(action));
    button->move(iconOnLeft ? previous->x() + kIconSpace : previous->x(),
        previous->y() + previous->height() + kEntryGap);
    button->setCaption(tellora::translate(text));
    button->setProperty("Tag", action);
    skin_application::applyToComponent(skin, button);
    connect(button, &TOzSpeedButton::OnClick, this, [this, button] { menuEntryClick(button); });

    auto* icon = own(new OzBiColorTransButton(form(), kTrayIconColour));
    icon->setObjectName(QStringLiteral("menuIcon%1").arg(action));
    icon->setGeometry(iconOnLeft ? button->x() - kIconSpace : button->geometry().right() + 1 + kIconGap,
        button->y() + 5, 23, 18);
    icon->setProperty("Tag", action);
    if (!iconResource) {
        icon->hide();
    } else {
        icon->setGlyph(QImage(QStringLiteral(":/addin-pages/%1.png").arg(QLatin1String(iconResource))));
        icon->changeForegroundColor(skin.TrayForeground());
        connect(icon, &OzBiColorTransButton::OnClick, this, [this, icon] { menuEntryClick(icon); });
    }
    fEntries.push_back({ button, icon, iconOnLeft });
    return iconOnLeft ? static_cast<QWidget*>(icon) : button;
}

QWidget* MenuPage::addSubHeading(QWidget* previous, const char* text)
{
    return heading(previous->x(), previous->y() + previous->height() + kSubHeadingGap, text);
}

void MenuPage::showComponents()
{
    AbstractPage::showComponents();
    enableEntries();
}

void MenuPage::onStateChanged(SoundMgrState* newState)
{
    AbstractPage::onStateChanged(newState);
    enableEntries();
}

void MenuPage::enableEntries()
{
    const bool mp3 = SoundDialogActions::canSaveAsMp3(getDialog().getSound());
    for (QObject* owned : components())
        if (owned->property("Tag").toInt() == kSaveAsMp3)
            if (auto* entry = qobject_cast<QWidget*>(owned))
                entry->setEnabled(mp3);
}

void MenuPage::menuEntryClick(QObject* sender)
{
    if (!qobject_cast<QWidget*>(sender))
        return;
    const int action = sender->property("Tag").toInt();
    if (action == kCheckForUpdates)
        UpdateCheck::checkForUpdate(true);
    else
        executeAction(action, true);
}

void MenuPage::fitTexts()
{
    for (QLabel* label : fHeadings)
        page_look::fitLabel(label, QSize(kMenuHeadingWidth, kMenuHeadingHeight));
    const GlyphBuilder& builder = hostSkin().ButtonBuilder();
    int width = 0;
    for (const Entry& entry : fEntries)
        width = std::max(width, page_look::fittedButtonWidth(*entry.button, builder, kMenuEntryWidth));
    for (const Entry& entry : fEntries) {
        page_look::setButtonWidth(entry.button, builder, width);
        if (!entry.iconOnLeft)
            entry.icon->move(entry.button->geometry().right() + 1 + kIconGap, entry.icon->y());
    }
}

void MenuPage::skinChanged(const ZavSkin& skin)
{
    paintDivider(shapeVerticalLine, skin.TrayForeground());
    for (QObject* control : components()) {
        // The icons keep the colour they were made in.
        if (control == shapeVerticalLine || control == imgTeaser
            || qobject_cast<OzBiColorTransButton*>(control))
            continue;
        skin_application::applyToComponent(skin, control);
    }
}

bool MenuPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        imgTeaser->move(imgTeaser->x(), form()->height() - fTeaserBottomGap - imgTeaser->height() + 1);
    return AbstractPage::eventFilter(watched, event);
}

} // namespace tellora
