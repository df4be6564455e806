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

// What of a menu stands whole in a band `width` pixels wide. When the last tile does not, the
// tiles from the first that would reach into the "More" tile give way to it: it stands at the
// right, as far in from the edge as the first tile from the left edge, and lists them. A header
// covers only its group's tiles that stand; a header with none of them is left out.
struct TELLORA_SHELL_EXPORT TopMenuFit {
    std::size_t shownTiles = 0; // the first shownTiles tiles of the table stand
    std::vector<QRect> headers; // an empty rectangle for a header left out
    QRect moreButton; // empty when every tile stands
    QRect moreIcon;
    QRect moreCaption;
};

TELLORA_SHELL_EXPORT TopMenuFit topMenuFit(const TopMenuTable& table, const TopMenuGeometry& g, int width);

// The rightmost pixel any control of the variant reaches (exclusive).
TELLORA_SHELL_EXPORT int topMenuRightEdge(int style);

} // namespace tellora
