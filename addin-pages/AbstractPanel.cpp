/*
 * Gives side bar panels a frameless QFrame and a skin change that colours the panel itself first,
 * then hands the skin to its direct children.
 */
#include "addin-pages/AbstractPanel.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/SkinApplication.h"
#include "shell/ZavSkin.h"

namespace tellora {

AbstractPanel::AbstractPanel(QWidget* aParent)
    : QFrame(aParent)
{
    setFrameShape(QFrame::NoFrame);
}

void AbstractPanel::skinChanged(const ZavSkin& skin)
{
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    for (QObject* control : children())
        skin_application::applyToComponent(skin, control);
}

} // namespace tellora
