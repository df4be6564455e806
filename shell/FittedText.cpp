/*
 * Shortens text in two passes over its newline-separated paragraphs. The first elides single
 * words, so the second measures lines that can wrap. The result can still be too tall when
 * paragraphs outnumber the box's lines.
 */
#include "shell/FittedText.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>
#include <limits>

namespace tellora {

namespace {

int wrappedHeight(const QString& text, const QFontMetrics& metrics, int width)
{
    // Half the int maximum leaves the height practically unbounded.
    return metrics
        .boundingRect(QRect(0, 0, width, std::numeric_limits<int>::max() / 2), Qt::TextWordWrap, text)
        .height();
}

} // namespace

QString fittedText(const QString& text, const QFontMetrics& metrics, const QSize& box)
{
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (QString& paragraph : paragraphs) {
        QString shortened;
        qsizetype done = 0;
        for (auto it = word.globalMatch(paragraph); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Whitespace between words is kept as it stands.
            shortened += paragraph.mid(done, match.capturedStart() - done);
            shortened += metrics.elidedText(match.captured(), Qt::ElideMiddle, box.width());
            done = match.capturedEnd();
        }
        paragraph = shortened + paragraph.mid(done);
    }
    // The height is measured again before each step, so earlier paragraphs stay whole once the
    // text fits.
    for (qsizetype i = paragraphs.size() - 1;
         i >= 0 && wrappedHeight(paragraphs.join(QLatin1Char('\n')), metrics, box.width()) > box.height();
         --i)
        paragraphs[i] = metrics.elidedText(paragraphs[i], Qt::ElideMiddle, box.width());
    return paragraphs.join(QLatin1Char('\n'));
}

} // namespace tellora
