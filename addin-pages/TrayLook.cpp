#include "addin-pages/TrayLook.h"

#include "addin-pages/SkinApplication.h"
#include "sounds/IZavForm.h"

#include <QPalette>
#include <QWidget>

namespace tellora {

const ZavSkin& hostSkin(IZavForm& dialog)
{
    return skin_application::skinOfHost(dialog.getForm());
}

void setColours(QWidget* widget, TColor foreground, std::optional<TColor> background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colorToQColor(foreground));
    palette.setColor(QPalette::Text, colorToQColor(foreground));
    palette.setColor(QPalette::ButtonText, colorToQColor(foreground));
    if (background) {
        palette.setColor(QPalette::Window, colorToQColor(*background));
        palette.setColor(QPalette::Base, colorToQColor(*background));
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

} // namespace tellora
