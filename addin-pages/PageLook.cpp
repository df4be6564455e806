#include "addin-pages/PageLook.h"

#include "addin-pages/SkinApplication.h"
#include "common/RecorderWindowHooks.h"
#include "shell/ZavSkin.h"
#include "sounds/IZavForm.h"

#include <QLabel>

namespace tellora::page_look {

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
        palette.setColor(QPalette::Button, colorToQColor(*background));
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

void setFont(QWidget* widget, int pointSize, bool bold)
{
    QFont font = widget->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    widget->setFont(font);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int pointSize, bool bold)
{
    auto* made = new QLabel(text, parent);
    made->setObjectName(QLatin1String(name));
    made->setAttribute(Qt::WA_TranslucentBackground);
    setFont(made, pointSize, bold);
    return made;
}

void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(NoHints() ? QString() : hint);
}

} // namespace tellora::page_look
