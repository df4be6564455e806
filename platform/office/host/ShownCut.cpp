#include "platform/office/host/ShownCut.h"

namespace platform::office {

namespace {

const QChar kEllipsis(0x2026);

qsizetype wholeCharacters(const QString& text, qsizetype length)
{
    return length > 0 && text[length - 1].isHighSurrogate() ? length - 1 : length;
}

} // namespace

QString shownLine(const QString& text, qsizetype longest)
{
    if (text.size() <= longest)
        return text;
    return text.left(wholeCharacters(text, longest)) + kEllipsis;
}

QString shownHtml(const QString& html)
{
    if (html.size() <= kLongestHtml)
        return html;
    qsizetype length = wholeCharacters(html, kLongestHtml);
    // A tag cut in half would show as text: the cut goes in front of it.
    const qsizetype opened = html.lastIndexOf(QLatin1Char('<'), length - 1);
    if (opened >= 0 && html.lastIndexOf(QLatin1Char('>'), length - 1) < opened)
        length = opened;
    return html.left(length) + QStringLiteral("<p>") + kEllipsis + QStringLiteral("</p>");
}

} // namespace platform::office
