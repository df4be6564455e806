/*
 * Holds the menu variants as fixed tables and computes where their controls stand. topMenuTable()
 * picks a table by style, topMenuGeometry() turns it into rectangles, and topMenuFit() takes both
 * and decides for a given width which tiles stand and whether a More tile is needed. Icons,
 * captions and buttons run parallel to the table's items and headers to its groups, so
 * topMenuFit() needs the geometry made from the same table.
 */
#include "shell/TopMenuTables.h"

#include "common/Exception.h"

#include <algorithm>

namespace tellora {

const TopMenuTable& topMenuTable(int style)
{
    // The tables are built once, on the first call, so the returned reference stays valid
    // afterwards. Items must be sorted by group, and no group may be skipped or empty, because
    // topMenuGeometry() walks them with one running group counter.
    static const TopMenuTable diary { { "Insert", "Audio", "Page", "Current image", "Export", "Options" },
        { { "Photos", 0, 960, 0 }, { "eCard", 0, 962, 1 }, { "Screenshot", 0, 961, 2 }, { "Edit", 1, 50, 19 },
            { "Delete", 1, 22, 4 }, { "Delete", 2, 21, 3 }, { "Remove", 3, 950, 5 },
            { "Rotate left", 3, 959, 6 }, { "Rotate right", 3, 958, 7 }, { "To eBook", 4, 19, 8 },
            { "Options", 5, 7, 9 } } };
    static const TopMenuTable zavMain { { "Insert", "Audio", "Send", "Go To", "Options" },
        { { "Photos", 0, 960, 0 }, { "eCard", 0, 962, 1 }, { "Screenshot", 0, 961, 2 }, { "Edit", 1, 50, 19 },
            { "Delete", 1, 21, 4 }, { "Email", 2, 6, 10 }, { "Cloud", 2, 957, 11 },
            { "View && Rec", 3, 1, 15 }, { "Diary", 3, 17, 16 }, { "Options", 4, 7, 9 } } };
    // The zavMain table plus the "Current image" group. The groups behind it move up by one, so
    // Send is 3 here and 2 there.
    static const TopMenuTable zavMainWide { { "Insert", "Audio", "Current image", "Send", "Go To",
                                                "Options" },
        { { "Photos", 0, 960, 0 }, { "eCard", 0, 962, 1 }, { "Screenshot", 0, 961, 2 }, { "Edit", 1, 50, 19 },
            { "Delete", 1, 21, 4 }, { "Remove", 2, 950, 5 }, { "Rotate left", 2, 959, 6 },
            { "Rotate right", 2, 958, 7 }, { "Email", 3, 6, 10 }, { "Cloud", 3, 957, 11 },
            { "View && Rec", 4, 1, 15 }, { "Diary", 4, 17, 16 }, { "Options", 5, 7, 9 } } };
    static const TopMenuTable msoOutlook { { "Insert", "Delete", "Current image", "Options" },
        { { "Photos", 0, 960, 0 }, { "eCard", 0, 962, 1 }, { "Screenshot", 0, 961, 2 }, { "Audio", 1, 22, 4 },
            { "Remove", 2, 950, 5 }, { "Rotate left", 2, 959, 6 }, { "Rotate right", 2, 958, 7 },
            { "Options", 3, 7, 9 } } };
    static const TopMenuTable msoWord { { "Navigate voice comments", "Delete", "Options" },
        { { "First", 0, 86, 17 }, { "Previous", 0, 87, 13 }, { "Next", 0, 88, 14 }, { "Last", 0, 89, 18 },
            { "Audio", 1, 21, 4 }, { "Options", 2, 7, 9 } } };
    // Neither caption nor action is unique here: "Delete" stands for 965 and for 22, and 960
    // belongs to both "Open" and "Insert".
    static const TopMenuTable foto { { "Photo-Show with Audio", "Image", "Audio", "Send", "Options", "Menu" },
        { { "Open", 0, 960, 15 }, { "New", 0, 967, 21 }, { "Save", 0, 966, 20 }, { "Save as", 0, 968, 25 },
            { "Play all", 0, 207, 24 }, { "Insert", 1, 960, 0 }, { "Remove", 1, 950, 23 },
            { "Rotate left", 1, 959, 6 }, { "Rotate right", 1, 958, 7 }, { "Screenshot", 1, 961, 2 },
            { "Delete", 1, 965, 5 }, { "Edit", 2, 50, 19 }, { "Delete", 2, 22, 4 }, { "Email", 3, 6, 10 },
            { "Cloud", 3, 957, 11 }, { "Options", 4, 7, 9 }, { "Hide", 5, 75, 22 } } };
    switch (style) {
    case tvDiary:
        return diary;
    case tvZavMain:
        return zavMain;
    case tvZavMainWide:
        return zavMainWide;
    case tvMsoOutlook:
        return msoOutlook;
    case tvMsoWord:
        return msoWord;
    case tvFoto:
        return foto;
    default:
        throw Exception(QStringLiteral("unknown menu style: %1 (540697).").arg(style));
    }
}

TopMenuGeometry topMenuGeometry(const TopMenuTable& table)
{
    TopMenuGeometry g;
    int x = 16;
    for (int i = 0; i < static_cast<int>(table.groups.size()); ++i) {
        const auto n = std::count_if(
            table.items.begin(), table.items.end(), [i](const TTopMenuItem& it) { return it.group == i; });
        // n tiles of 64 with gaps of 4 between them: three tiles give 200. The first header then
        // covers 16 to 216 and the next starts at 226, where the tile loop also arrives: 16 + 3 *
        // 68 + 6.
        const int width = 68 * static_cast<int>(n) - 4;
        g.headers.emplace_back(x, 5, width, 18);
        x += width + 10;
    }
    x = 16;
    int group = 0;
    for (const TTopMenuItem& item : table.items) {
        // Moves on by one group at a time, which is why group numbers must rise without gaps.
        if (item.group != group) {
            x += 6;
            ++group;
        }
        g.icons.emplace_back(x, 24, 64, 46);
        g.captions.emplace_back(x, 70, 64, 18);
        g.buttons.emplace_back(x, 23, 64, 49);
        x += 68;
    }
    return g;
}

TopMenuFit topMenuFit(const TopMenuTable& table, const TopMenuGeometry& g, int width)
{
    TopMenuFit fit;
    fit.shownTiles = g.buttons.size();
    fit.headers = g.headers;
    const int margin = g.buttons.empty() ? 0 : g.buttons.front().x();
    // QRect::right() is the last pixel inside, hence the + 1. In the msoWord table the last tile
    // ends at 432, so with the margin of 16 a width of 448 still shows the whole menu. The More
    // rectangles then stay empty.
    if (g.buttons.empty() || g.buttons.back().right() + 1 + margin <= width)
        return fit;
    const QRect& first = g.buttons.front();
    // In a very narrow band the More tile stays at the left margin, even if it then reaches past
    // the right edge.
    const int moreLeft = std::max(margin, width - margin - first.width());
    fit.moreButton = QRect(moreLeft, first.y(), first.width(), first.height());
    fit.moreIcon = QRect(moreLeft, g.icons.front().y(), g.icons.front().width(), g.icons.front().height());
    fit.moreCaption
        = QRect(moreLeft, g.captions.front().y(), g.captions.front().width(), g.captions.front().height());
    // A tile stands when it keeps the gap of a group's edge (6 pixels more than between tiles)
    // before the More tile.
    constexpr int kGap = 10;
    fit.shownTiles = 0;
    // For msoWord at width 447 the More tile starts at 367. The fourth tile ends at 284 and
    // stands; the fifth ends at 358 and would need 368, so it and the last one give way.
    while (fit.shownTiles < g.buttons.size() && g.buttons[fit.shownTiles].right() + 1 + kGap <= moreLeft)
        ++fit.shownTiles;
    for (std::size_t h = 0; h < fit.headers.size(); ++h) {
        // Starts empty and grows over the group's standing tiles. Two of three tiles in the first
        // group give a header 132 wide.
        QRect covered;
        for (std::size_t i = 0; i < fit.shownTiles; ++i)
            if (table.items[i].group == static_cast<int>(h))
                covered |= g.buttons[i];
        fit.headers[h] = covered.isEmpty()
            ? QRect()
            : QRect(covered.x(), g.headers[h].y(), covered.width(), g.headers[h].height());
    }
    return fit;
}

int topMenuRightEdge(int style)
{
    const TopMenuGeometry g = topMenuGeometry(topMenuTable(style));
    int right = 0;
    // Uses x + width instead of right(), which makes the result exclusive: 432 for msoWord.
    for (const QRect& r : g.headers)
        right = std::max(right, r.x() + r.width());
    for (const QRect& r : g.buttons)
        right = std::max(right, r.x() + r.width());
    return right;
}

} // namespace tellora
