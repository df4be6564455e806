/*
 * A menu action that can rebuild its caption from the stored English title and hand out its number
 * through a plain QAction pointer.
 */
#include "shell/ZavMenuItem.h"

#include "common/Translation.h"

namespace tellora {

ZavMenuItem::ZavMenuItem(QObject* owner, const char* englishTitle)
    : QAction(owner)
    , fEnglishTitle(englishTitle)
{
    translate();
}

void ZavMenuItem::translate()
{
    setText(tellora::translate(fEnglishTitle.constData()));
}

int ZavMenuItem::tagOf(const QAction* action)
{
    const auto* item = qobject_cast<const ZavMenuItem*>(action);
    // A null action gives 0 too, as does an item whose tag was never set.
    return item ? item->Tag() : 0;
}

} // namespace tellora
