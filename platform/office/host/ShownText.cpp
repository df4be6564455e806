/*
 * Copies the story into the field's text in one pass and notes each break it adds inside an
 * overlong paragraph. Both conversions then count the noted breaks in front of a position by
 * binary search, which works because the constructor appends them in ascending order.
 */
#include "platform/office/host/ShownText.h"

#include "platform/office/docx/WordDocument.h"

#include <algorithm>

namespace platform::office {

ShownText::ShownText(const QString& story)
{
    qsizetype length = story.size();
    if (story.endsWith(QChar(WordDocument::kParagraphEnd)))
        --length;
    fText.reserve(length + length / kLongestBlock + 1);
    int inBlock = 0;
    for (qsizetype at = 0; at < length; ++at) {
        QChar c = story[at];
        if (c == QChar(WordDocument::kParagraphEnd)) {
            fText.append(QChar::ParagraphSeparator);
            inBlock = 0;
            continue;
        }
        // Tested only once another character follows: a first paragraph of 10,000 characters stays
        // whole, one of 10,001 gets a break at 10,000.
        if (inBlock == kLongestBlock) {
            fText.append(QChar::ParagraphSeparator);
            fBreaks.push_back(int(at));
            inBlock = 0;
        }
        if (c == QChar(WordDocument::kLineBreak) || c == QChar(WordDocument::kPageBreak))
            c = QChar::LineSeparator;
        fText.append(c);
        ++inBlock;
    }
}

int ShownText::shownPosition(int storyPosition) const
{
    // With a break at 10,000, story position 9,999 stays 9,999 and 10,000 becomes 10,001.
    const auto before = std::upper_bound(fBreaks.begin(), fBreaks.end(), storyPosition);
    return storyPosition + int(before - fBreaks.begin());
}

int ShownText::storyPosition(int shownPosition) const
{
    // The k-th break of the field's own stands at the field's position fBreaks[k] + k.
    int low = 0;
    int high = int(fBreaks.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        if (fBreaks[std::size_t(middle)] + middle < shownPosition)
            low = middle + 1;
        else
            high = middle;
    }
    // With that break, the field's positions 10,000 and 10,001 both give 10,000.
    return shownPosition - low;
}

} // namespace platform::office
