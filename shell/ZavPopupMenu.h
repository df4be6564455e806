#pragma once

#include "common/SystemUtils.h"
#include "shell/ShellExport.h"

#include <QMenu>
#include <functional>

namespace tellora {

class OzColorizeImageList;
class ZavMenuItem;
class ZavMenuStyle;

// Runs an action number now (async false) or after the event loop has turned (async true).
using TExecuteActionEvent = std::function<void(int action, bool async)>;

// The suite's own popup menu: its items carry action numbers and hand them to one action
// listener, always with async true, so that an action runs after the menu has closed. Every item
// is drawn in two colours of the caller's choice, optionally with a mask icon, and keeps its
// English title, so the menu translates itself again when the language changes. Subclasses build
// their items in build(), which their constructor calls (a base constructor cannot reach it).
class TELLORA_SHELL_EXPORT ZavPopupMenu : public QMenu {
    Q_OBJECT
public:
    // Colours 233, 211, 23 on 105, 106, 103 until setColors.
    ZavPopupMenu(QWidget* owner, TExecuteActionEvent onMenuAction);
    ~ZavPopupMenu() override;

    // Fills the menu with its items; nothing in the base class.
    virtual void build() { }
    // Every item, those of submenus too, takes the translation of its English title again.
    virtual void translate();

    // A new item at the end of menu (this menu or one of its submenus) that runs action.
    ZavMenuItem* newMenuItem(QMenu* menu, int action, const char* englishTitle);
    // A new submenu at the end of menu, headed by an item with action. The head's click runs
    // each time its submenu is about to open, by a click or by pointing at it: onClick when given,
    // otherwise the head's action goes to the listener as any item's.
    QMenu* newSubmenu(
        QMenu* menu, const char* englishTitle, int action = 0, std::function<void()> onClick = {});
    // A new item at the end of menu that carries a tick: every click turns the tick over, then the
    // listener gets action while the tick is set and -action once it is cleared. The item starts
    // without its tick whatever checked says; whoever opens the menu sets it.
    ZavMenuItem* newCheckMenuItem(QMenu* menu, int action, bool checked, const char* englishTitle);
    QAction* newSeparator(QMenu* menu);

    // foreground: text of normal items and fill of the selected one; background the other way
    // round. Disabled items are drawn in the grey halfway between the two colours' brightness.
    void setColors(TColor foreground, TColor background);
    // The first top-level item whose tag, taken as an absolute value, is action; submenu items
    // and later matches stay as they are.
    void enableAction(int action, bool enabled);

    TColor Foreground() const { return fForeground; }
    TColor Background() const { return fBackground; }
    TColor DisabledColor() const { return fDisabledColor; }
    // The colours as drawn now: system colours resolved through the palette.
    QColor foregroundColor() const { return colorToQColor(fForeground); }
    QColor backgroundColor() const { return colorToQColor(fBackground); }
    QColor disabledColor() const { return colorToQColor(fDisabledColor); }

    const TExecuteActionEvent& onPopupAction() const { return fPopupListener; }
    void setOnPopupAction(TExecuteActionEvent listener) { fPopupListener = std::move(listener); }
    // Not owned; null for no icons.
    OzColorizeImageList* colorizeImageList() const { return fColorizeImageList; }
    void setColorizeImageList(OzColorizeImageList* value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void menuItemClick(QAction* sender);
    void checkItemClick(ZavMenuItem* sender);
    // Draws a submenu like the menu and passes a click on its submenu heads to the listener.
    void adopt(QMenu* menu);

    ZavMenuStyle* fStyle;
    TColor fForeground = 0;
    TColor fBackground = 0;
    TColor fDisabledColor = 0;
    TExecuteActionEvent fPopupListener;
    OzColorizeImageList* fColorizeImageList = nullptr;
};

} // namespace tellora
