/*
 * Keeps the page-adjust callback for its getter to return; nothing here calls it.
 */
#include "viewer/TrayManager.h"

#include <utility>

namespace tellora {

TrayManager::TrayManager(QObject* owner, TTrayPageAdjustEvent onTrayPageAdjust, QSize)
    : QObject(owner)
    , fOnTrayPageAdjust(std::move(onTrayPageAdjust))
{
}

} // namespace tellora
