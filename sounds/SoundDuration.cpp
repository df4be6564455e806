#include "sounds/SoundDuration.h"

#include "sounds/WavEditor.h"

namespace tellora {

namespace {
constexpr double kHundredNsPerSecond = 10'000'000.0;
} // namespace

double hundredNsToSeconds(std::int64_t value)
{
    return static_cast<double>(value) / kHundredNsPerSecond;
}

std::int64_t secondsToHundredNs(double seconds)
{
    return static_cast<std::int64_t>(seconds * kHundredNsPerSecond);
}

QString formatDuration(double seconds)
{
    // Also catches NaN, which no cast below may see.
    if (!(seconds >= 0.0))
        return QStringLiteral("00:00");
    // Rounded as a whole first: rounding the seconds after the split would show 59.6 s as
    // 00:60.
    const auto total = static_cast<std::int64_t>(seconds + 0.499);
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = total % 3600 / 60;
    const std::int64_t secs = total % 60;
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours <= 0)
        return two(minutes) + QLatin1Char(':') + two(secs);
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(secs);
}

double wavFileSeconds(const IFileInfoPtr& file)
{
    if (!file || !file->Exists())
        return 0.0;
    try {
        WavEditor editor(file);
        editor.readHeader();
        return static_cast<double>(editor.Duration()) / 1e7;
    } catch (const std::exception&) {
        return 0.0;
    }
}

} // namespace tellora
