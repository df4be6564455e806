#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <functional>

class QListWidget;

namespace tellora {

// The rows of a list that acts on clicks, by the keyboard: Space on the current row does what a
// click on it does, Return or Enter what a double click does (the click's action, then
// doubleClick's when there is one). Keys on a list without a current row go on as they would.
// What this sets up goes with the list.
TELLORA_ADDIN_PAGES_EXPORT void actOnRowKeys(
    QListWidget* list, std::function<void()> click, std::function<void()> doubleClick = {});

} // namespace tellora
