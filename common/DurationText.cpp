/*
 * Converts between duration texts and counts of 100 ns ticks. Parsing splits at the colons and
 * reads the parts from the right, so seconds are always present and minutes and hours optional;
 * formatting leaves out leading units that are zero.
 */
#include "common/DurationText.h"

#include <QStringList>

namespace tellora {

namespace {

constexpr std::int64_t kTicksPerMillisecond = 10000;

// A non-negative whole number; an empty part reads as 0.
bool readPart(const QString& part, std::int64_t& value)
{
    if (part.isEmpty()) {
        value = 0;
        return true;
    }
    // isDigit() also accepts digits of other scripts, which the comparison with '9' rejects. Signs
    // and spaces fail here too.
    for (const QChar c : part)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    bool ok = false;
    value = part.toLongLong(&ok);
    // A number too large for 64 bits is reported as unreadable.
    return ok;
}

} // namespace

std::int64_t parseDurationText(const QString& text)
{
    if (text.isEmpty())
        return -1;
    QString normalised = text;
    normalised.replace(u',', u'.');
    const QStringList parts = normalised.split(u':');
    QString seconds = parts.last();
    std::int64_t milliseconds = 0;
    const int point = seconds.indexOf(u'.');
    if (point >= 0) {
        // Digits after the third are cut off, not rounded.
        QString fraction = seconds.mid(point + 1, 3);
        if (fraction.isEmpty())
            fraction = QStringLiteral("0");
        while (fraction.size() < 3)
            fraction += u'0';
        if (!readPart(fraction, milliseconds))
            return -1;
        seconds = seconds.left(point);
    }
    std::int64_t s = 0, m = 0, h = 0;
    if (!readPart(seconds, s))
        return -1;
    if (parts.size() >= 2 && !readPart(parts.at(parts.size() - 2), m))
        return -1;
    if (parts.size() >= 3 && !readPart(parts.at(parts.size() - 3), h))
        return -1;
    // Minutes and seconds above 59 are accepted and simply add up: "90:00" is 5400 seconds.
    // "1:02:03,5" gives 3723 seconds and 500 ms, so 3723500 ms or 37235000000 ticks.
    return (((h * 60 + m) * 60 + s) * 1000 + milliseconds) * kTicksPerMillisecond;
}

QString formatDurationTicks(std::int64_t ticks)
{
    if (ticks < 0)
        return QStringLiteral("0");
    // Anything below a whole millisecond is dropped.
    std::int64_t milliseconds = ticks / kTicksPerMillisecond;
    const std::int64_t ms = milliseconds % 1000;
    std::int64_t seconds = milliseconds / 1000;
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 % 60;
    seconds %= 60;
    QString fraction;
    if (ms != 0) {
        fraction = QStringLiteral(".%1").arg(ms, 3, 10, QLatin1Char('0'));
        // 500 ms turns from ".500" into ".50"; the parser pads it back to 500.
        if (ms % 10 == 0)
            fraction.chop(1);
    }
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Hours must be tested before minutes: 3605 seconds have 0 minutes left over and would
    // otherwise show as "5" instead of "1:00:05".
    if (hours > 0)
        return QString::number(hours) + u':' + two(minutes) + u':' + two(seconds) + fraction;
    if (minutes == 0)
        return QString::number(seconds) + fraction;
    return two(minutes) + u':' + two(seconds) + fraction;
}

} // namespace tellora
