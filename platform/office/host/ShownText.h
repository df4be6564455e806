#pragma once

#include <QString>
#include <vector>

namespace platform::office {

// The main story as the office program's text field shows it, and the positions of the two.
//
// A paragraph end starts a block of the field and a line or page break is a line separator, so
// that a position of the field is the story's position. A paragraph longer than a block is laid
// out whole: a block is shaped and laid out at once, and one of millions of characters costs the
// field gigabytes. Such a paragraph is shown in blocks of kLongestBlock characters; each of those
// breaks is the field's own and takes a position of the field only, so positions past it convert.
class ShownText {
public:
    static constexpr int kLongestBlock = 10'000;

    ShownText() = default;
    explicit ShownText(const QString& story);

    const QString& text() const { return fText; }
    // Where a position of the story stands in the field: in front of the character it names
    // (after a break of the field's own that stands there).
    int shownPosition(int storyPosition) const;
    // The position of the story a position of the field names; a break of the field's own names
    // the position of the character after it.
    int storyPosition(int shownPosition) const;

private:
    QString fText;
    // The story's positions that a break of the field's own stands in front of, in order.
    std::vector<int> fBreaks;
};

} // namespace platform::office
