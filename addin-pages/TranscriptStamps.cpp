#include "addin-pages/TranscriptStamps.h"

#include <algorithm>
#include <climits>

namespace tellora::transcript_stamps {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString stampAfter(int endTime)
{
    const int seconds = endTime / 1000;
    const int tenths = (endTime / 100) % 10;
    if (tenths != 0)
        return QStringLiteral("{%1.%2sec} ").arg(seconds).arg(tenths);
    return QStringLiteral("{%1sec} ").arg(seconds);
}

int timeAtPosition(const QString& text, int caret)
{
    static const QString sec = QStringLiteral("sec");
    int i = std::min<qsizetype>(caret, text.size()) - 1;
    while (i >= 0) {
        // Only the closing "sec}" with a digit before it can end a stamp. Any other brace is passed
        // over on its own, so that a stamp right before it is still found.
        if (text[i] != QLatin1Char('}') || i < 4 || QStringView(text).mid(i - 3, 3) != sec
            || !isDigit(text[i - 4])) {
            --i;
            continue;
        }
        const int lastDigit = i - 4;
        int tenths = 0;
        int secondsEnd = lastDigit + 1;
        if (lastDigit >= 1 && text[lastDigit - 1] == QLatin1Char('.')) {
            tenths = text[lastDigit].digitValue();
            secondsEnd = lastDigit - 1;
        }
        int k = secondsEnd - 1;
        while (k >= 0 && isDigit(text[k]))
            --k;
        if (k < 0)
            return -1;
        if (text[k] == QLatin1Char('{')) {
            bool ok = false;
            const int seconds = QStringView(text).mid(k + 1, secondsEnd - k - 1).toInt(&ok);
            if (!ok || seconds > (INT_MAX - 900) / 1000)
                return -1;
            return seconds * 1000 + tenths * 100;
        }
        // Not a stamp: the scan goes on from the character that broke it.
        i = k;
    }
    return -1;
}

} // namespace tellora::transcript_stamps
