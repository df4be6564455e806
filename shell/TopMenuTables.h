#pragma once

#include "shell/ShellExport.h"

#include <QRect>
#include <QString>
#include <vector>

namespace tellora {

enum TTopMenuVariant : int {
    tvDiary = 0,
    tvZavMain = 1,
    tvZavMainWide = 2,
    tvMsoOutlook = 3,
    tvMsoWord = 4,
    tvFoto = 5,
};

// One tile of the top menu: English caption (translated when built), group header index,
// action number and picture index.
struct TELLORA_SHELL_EXPORT TTopMenuItem {
    const char* caption;
    int group;
    int action;
    int icon;
};

struct TELLORA_SHELL_EXPORT TopMenuTable {
    std::vector<const char*> groups;
    std::vector<TTopMenuItem> items;
};

// Raises "unknown menu style: <n> (540697)." for a value outside the variants.
TELLORA_SHELL_EXPORT const TopMenuTable& topMenuTable(int style);

// Where the controls of a variant stand: a header above each group, a tile for each item.
struct TELLORA_SHELL_EXPORT TopMenuGeometry {
    std::vector<QRect> headers;
    std::vector<QRect> buttons; // the speed buttons (64 x 49)
    std::vector<QRect> icons; // the icon labels under them (64 x 46)
    std::vector<QRect> captions; // the caption labels (64 x 18)
};

// Groups of n tiles get headers 68n - 4 wide, 10 pixels apart, starting at x 16; tiles are 68
// apart with 6 more between groups, so each header stands exactly above its tiles.
TELLORA_SHELL_EXPORT TopMenuGeometry topMenuGeometry(const TopMenuTable& table);

// The rightmost pixel any control of the variant reaches (exclusive).
TELLORA_SHELL_EXPORT int topMenuRightEdge(int style);

} // namespace tellora
