#pragma once

#include <QString>

namespace platform::office {

// Texts of a file as the office program shows them, cut to what it can lay out at once.
//
// Qt shapes and lays out a line, a list item or a paragraph whole each time it is shown, so a
// subject, a sender or a cell of millions of characters costs gigabytes and minutes before a
// window appears. What a window shows is cut; what the file holds stays as it was.

// The most characters a line of a list, a cell, a field or a title shows, and a tooltip.
constexpr qsizetype kLongestLine = 1'000;
constexpr qsizetype kLongestTip = 10'000;
// The most characters of a mail's HTML a window shows.
constexpr qsizetype kLongestHtml = 100'000;

// text when it is at most longest characters, else its first characters and an ellipsis; a
// character written as two UTF-16 units is never cut in half.
QString shownLine(const QString& text, qsizetype longest = kLongestLine);

// html when it is at most kLongestHtml characters, else its beginning up to a tag that starts
// before the bound, and a paragraph of an ellipsis: Qt reads tags left open as closed at the end.
QString shownHtml(const QString& html);

} // namespace platform::office
