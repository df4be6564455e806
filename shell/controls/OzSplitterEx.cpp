/*
 * Holds the colour of a splitter's handles and creates those handles, which ask for it through
 * Color() at each paint.
 */
#include "shell/controls/OzSplitterEx.h"

#include "shell/controls/OzSplitterExHandle.h"

namespace tellora {

OzSplitterEx::OzSplitterEx(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
}

QColor OzSplitterEx::Color() const
{
    return fColor.isValid() ? fColor : palette().color(QPalette::Window);
}

void OzSplitterEx::setColor(const QColor& value)
{
    fColor = value;
    // The handles keep no copy of the colour, so a repaint is all they need.
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

QSplitterHandle* OzSplitterEx::createHandle()
{
    return new OzSplitterExHandle(orientation(), this);
}

} // namespace tellora
