#pragma once

#include "shell/ShellExport.h"

#include <QPointer>
#include <QProxyStyle>

namespace tellora {

class ZavPopupMenu;

// Draws the items of a ZavPopupMenu and of its submenus in the menu's two colours: items 21 px
// high and separators 9 px, both 28 px wider than measured, the caption 28 px in from the left
// with the optional mask icon and a drawn tick in that margin. Everything else is the
// application's style.
class TELLORA_SHELL_EXPORT ZavMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 21;
    static constexpr int kSeparatorHeight = 9;
    static constexpr int kExtraWidth = 28;
    static constexpr int kTextIndent = 28;

    explicit ZavMenuStyle(ZavPopupMenu* menu);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

private:
    QPointer<ZavPopupMenu> fMenu;
};

} // namespace tellora
