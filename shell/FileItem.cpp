/*
 * Reads a file's modification time on demand and renders it as text. Modified sets fFileLoaded
 * only after a real read, and later calls then answer from fModified. renderModified uses the flag
 * to tell that time from the current-time fallback.
 */
#include "shell/FileItem.h"

#include "common/UserDialogs.h"

#include <QFileInfo>

namespace tellora {

namespace {

// The first character of a format that is not a field letter: the separator the locale puts
// between its fields.
QString separatorIn(const QString& format, const QString& fallback)
{
    for (const QChar c : format) {
        // Quotes enclose literal text in Qt formats, so they are no separator: "dd.MM.yy" gives
        // ".", "d MMM yyyy" the fallback.
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return QString(c);
    }
    return fallback;
}

} // namespace

QString formatModifiedTime(const QDateTime& time, const QLocale& locale)
{
    const QString date = separatorIn(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
    const QString clock = separatorIn(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
    const QDate d = time.date();
    const QTime t = time.time();
    // 2024 becomes 24, and 5 becomes 05.
    auto two = [](int n) { return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0')); };
    return two(d.day()) + date + two(d.month()) + date + two(d.year()) + QLatin1Char(' ') + two(t.hour())
        + clock + two(t.minute());
}

QDateTime FileItem::Modified()
{
    if (fFileLoaded)
        return fModified;
    const IFileInfoPtr file = fSound ? fSound->getClassification() : nullptr;
    if (!file) {
        UserDialogs::instance()->beep();
        return QDateTime::currentDateTime();
    }
    const QFileInfo info(file->FullName());
    if (!info.exists())
        return QDateTime::currentDateTime();
    fModified = info.lastModified();
    fFileLoaded = true;
    return fModified;
}

QString FileItem::renderModified()
{
    // Must run before the flag is tested, as this call may set it.
    const QDateTime time = Modified();
    return fFileLoaded ? formatModifiedTime(time) : QStringLiteral("??");
}

} // namespace tellora
