/*
 * Builds a popup menu whose entries carry an action number and report it to one listener function.
 * The creating methods hand the top menu to each new object, even one shown in a nested submenu,
 * so submenus and items can be found again from one place. A click travels from Qt's signal
 * through menuItemClick or checkItemClick to the listener, while a submenu head reports when its
 * submenu is about to show. One style object, made in the constructor, serves the menu and its
 * submenus.
 */
#include "shell/ZavPopupMenu.h"

#include "shell/ShellLook.h"
#include "shell/ZavMenuItem.h"
#include "shell/ZavMenuStyle.h"

#include <QEvent>
#include <cstdlib>

namespace tellora {

namespace {
// The low byte is red, then green, then blue: 23 * 65536 + 211 * 256 + 233 = 1561577.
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
    // newSubmenu parents every submenu to this menu, however deep it is shown, so deleting one
    // does not delete another that is still in the list.
    for (QMenu* submenu : submenus)
        delete submenu;
}

void ZavPopupMenu::adopt(QMenu* menu)
{
    // QWidget::setStyle neither takes ownership nor passes the style on to child widgets, so each
    // submenu needs its own call.
    menu->setStyle(fStyle);
    menu->setFont(ShellLook::formFont());
}

void ZavPopupMenu::translate()
{
    // The search covers the whole child tree. Separators are plain QActions and are not found.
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

QMenu* ZavPopupMenu::newSubmenu(
    QMenu* menu, const char* englishTitle, int action, std::function<void()> onClick)
{
    // The parent is the top menu and not the menu argument, because the destructor looks for
    // direct children only.
    auto* submenu = new QMenu(this);
    adopt(submenu);
    auto* head = new ZavMenuItem(this, englishTitle);
    head->setTag(action);
    head->setMenu(submenu);
    menu->addAction(head);
    // Qt never triggers a submenu's head; its click is the moment its submenu opens, so that the
    // click can set up the submenu's items before they show.
    if (onClick)
        connect(submenu, &QMenu::aboutToShow, this, std::move(onClick));
    else
        connect(submenu, &QMenu::aboutToShow, this, [this, head] { menuItemClick(head); });
    return submenu;
}

ZavMenuItem* ZavPopupMenu::newCheckMenuItem(QMenu* menu, int action, bool, const char* englishTitle)
{
    auto* item = new ZavMenuItem(this, englishTitle);
    item->setTag(action);
    item->setCheckable(true);
    // Qt turns the tick over before it reports the click.
    connect(item, &QAction::triggered, this, [this, item] { checkItemClick(item); });
    menu->addAction(item);
    return item;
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
    // Integer division rounds down: brightnesses 200 and 101 give 150, and the same byte in all
    // three channels makes 0x969696.
    const int grey = (colorBrightness(foreground) + colorBrightness(background)) / 2;
    fDisabledColor = TColor(grey) | TColor(grey) << 8 | TColor(grey) << 16;
    update();
}

void ZavPopupMenu::enableAction(int action, bool enabled)
{
    const auto items = actions();
    for (QAction* item : items) {
        // The absolute value lets an item tagged -12 match action 12; a negative action finds
        // nothing.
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

void ZavPopupMenu::checkItemClick(ZavMenuItem* sender)
{
    // The sign carries the new state: tag 7 sends 7 when ticked and -7 when cleared, so tag 0
    // could not tell the two apart.
    if (fPopupListener)
        fPopupListener(sender->isChecked() ? sender->Tag() : -sender->Tag(), true);
}

void ZavPopupMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        translate();
    // The base class gets every change event, the language change included.
    QMenu::changeEvent(event);
}

} // namespace tellora
