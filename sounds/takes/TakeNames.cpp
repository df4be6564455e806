/*
 * Works out file names by text alone, and looks at the folder only to ask whether a name is taken.
 * A name is split into stem and extension, the number at the end of the stem is raised, and the
 * parts are joined again. Nothing is created here, so a name found free can be taken before the
 * caller uses it.
 */
#include "sounds/takes/TakeNames.h"

#include "common/PosixFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>

namespace tellora::TakeNames {

namespace {

constexpr QLatin1String kZav(".zav");
// A take looks this far for a free name before it gives up on the folder.
constexpr qint64 kMaxFamily = 100000;

// The extension of name: ".wma", or nothing.
QString extensionOf(const QString& name)
{
    // A dot in first place starts a hidden name and no extension: ".wma" is all stem.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot) : QString();
}

// Where the family's numbers start: after the number the name already carries.
qint64 firstNumber(const QString& stem)
{
    if (stem.endsWith(kZav, Qt::CaseInsensitive))
        return 1;
    int digits = 0;
    while (digits < stem.size() && stem.at(stem.size() - 1 - digits).isDigit())
        ++digits;
    bool ok = false;
    const qint64 current = stem.right(digits).toLongLong(&ok);
    // Twelve digits or more are not counted on from, which keeps the sum far from overflow; such a
    // name starts its family at 1.
    return ok && digits > 0 && digits < 12 ? current + 1 : 1;
}

} // namespace

QString nthOfFamily(const QString& name, qint64 n)
{
    if (n <= 0)
        return name;
    const QString extension = extensionOf(name);
    QString stem = name.left(name.size() - extension.size());
    // For "message7.wma" and n = 2 this is 8 + 2 - 1 = 9, so the name becomes "message9.wma".
    const qint64 number = firstNumber(stem) + n - 1;
    if (stem.endsWith(kZav, Qt::CaseInsensitive)) {
        stem.chop(kZav.size());
        return stem + u'.' + QString::number(number) + kZav + extension;
    }
    // The old number goes whole, leading zeros too: "take007.wma" is followed by "take8.wma".
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    return stem + QString::number(number) + extension;
}

QString firstFree(const QString& folder, const QString& name)
{
    // n = 0 tries the name as given. When the whole range is taken the answer is a null string,
    // which callers must check before using it as a path.
    for (qint64 n = 0; n < kMaxFamily; ++n) {
        const QString candidate = folder + u'/' + nthOfFamily(name, n);
        if (!posix_files::entryExists(candidate))
            return candidate;
    }
    return {};
}

QString uniqueOf(const QString& name)
{
    const QString extension = extensionOf(name);
    // The mask keeps 24 bits, so the random mark has at most six hex digits; it is not padded and
    // may be shorter.
    return name.left(name.size() - extension.size()) + u' '
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'-'
        + QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16) + extension;
}

} // namespace tellora::TakeNames
