#include "shell/ZavPopupMenu.h"

#include "shell/ShellLook.h"
#include "shell/ZavMenuItem.h"
#include "shell/ZavMenuStyle.h"

#include <QEvent>
#include <QMouseEvent>
#include <cstdlib>

namespace tellora {

namespace {
constexpr TColor kDefaultForeground = 1561577; // RGB 233, 211, 23
constexpr TColor kDefaultBackground = 6777449; // RGB 105, 106, 103
} // namespace

ZavPopupMenu::ZavPopupMenu(QWidget* owner, TExecuteActionEvent onMenuAction)
    : QMenu(owner)
    , fStyle(new ZavMenuStyle(this))
    , fPopupListener(std::move(onMenuAction))
{
    // The style is a child: it goes with the menu, after the menu stopped painting.
    fStyle->setParent(this);
    adopt(this);
    setColors(kDefaultForeground, kDefaultBackground);
}

ZavPopupMenu::~ZavPopupMenu()
{
    // Submenus go first, while the style they are drawn with still exists.
    const auto submenus = findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    for (QMenu* submenu : submenus)
        delete submenu;
}

void ZavPopupMenu::adopt(QMenu* menu)
{
    menu->setStyle(fStyle);
    menu->setFont(ShellLook::formFont());
    menu->installEventFilter(this);
}

void ZavPopupMenu::translate()
{
    const auto items = findChildren<ZavMenuItem*>();
    for (ZavMenuItem* item : items)
        item->translate();
}

ZavMenuItem* ZavPopupMenu::newMenuItem(QMenu* menu, int action, const char* englishTitle)
{
    auto* item = new ZavMenuItem(this, englishTitle);
    item->setTag(action);
    connect(item, &QAction::triggered, this, [this, item] { menuItemClick(item); });
    menu->addAction(item);
    return item;
}

QMenu* ZavPopupMenu::newSubmenu(QMenu* menu, const char* englishTitle)
{
    auto* submenu = new QMenu(this);
    adopt(submenu);
    ZavMenuItem* head = newMenuItem(menu, 0, englishTitle);
    head->setMenu(submenu);
    return submenu;
}

QAction* ZavPopupMenu::newSeparator(QMenu* menu)
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    menu->addAction(separator);
    return separator;
}

void ZavPopupMenu::setColors(TColor foreground, TColor background)
{
    fForeground = foreground;
    fBackground = background;
    const int grey = (colorBrightness(foreground) + colorBrightness(background)) / 2;
    fDisabledColor = TColor(grey) | TColor(grey) << 8 | TColor(grey) << 16;
    update();
}

void ZavPopupMenu::enableAction(int action, bool enabled)
{
    const auto items = actions();
    for (QAction* item : items) {
        if (std::abs(ZavMenuItem::tagOf(item)) == action) {
            item->setEnabled(enabled);
            return;
        }
    }
}

void ZavPopupMenu::setColorizeImageList(OzColorizeImageList* value)
{
    fColorizeImageList = value;
    update();
}

void ZavPopupMenu::menuItemClick(QAction* sender)
{
    if (fPopupListener && sender)
        fPopupListener(ZavMenuItem::tagOf(sender), true);
}

void ZavPopupMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        translate();
    QMenu::changeEvent(event);
}

bool ZavPopupMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Qt opens a submenu on a click on its head without triggering the head; the menu's items
    // all report their clicks, heads with their action 0.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* menu = qobject_cast<QMenu*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QAction* action = menu && mouse->button() == Qt::LeftButton
            ? menu->actionAt(mouse->position().toPoint())
            : nullptr;
        if (action && action->menu() && action->isEnabled() && qobject_cast<ZavMenuItem*>(action))
            menuItemClick(action);
    }
    return QMenu::eventFilter(watched, event);
}

} // namespace tellora
