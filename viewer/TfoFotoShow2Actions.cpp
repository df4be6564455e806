#include "viewer/TfoFotoShow2.h"

#include "common/UserDialogs.h"

namespace tellora {

// The viewer's actions beyond the bottom bar's (wizards, photos, shows, screenshots) are not
// built yet: they beep like any number the window does not know.
void TfoFotoShow2::executeMoreAction(int action) { UserDialogs::instance()->beep(); }

// The popup menu is not built yet: the window has none.
void TfoFotoShow2::createPopupMenu() { }

} // namespace tellora
