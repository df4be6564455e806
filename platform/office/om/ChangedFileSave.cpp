/*
 * Finds a free numbered name next to a file, and gets the decision about an outside change from
 * the caller's callback.
 */
#include "platform/office/om/ChangedFileSave.h"

#include <QFileInfo>

namespace platform::office {

QString nameBeside(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = info.absolutePath()
            + QStringLiteral("/%1 (%2)%3").arg(info.completeBaseName()).arg(n).arg(suffix);
        // exists() follows links, so a link whose target is gone reports false; the isSymLink()
        // test keeps that name from counting as free.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

ChangedFileAnswer answerForChangedFile(
    const QString& file, const QString& beside, const AskAboutChangedFile& ask)
{
    if (!ask)
        throw ChangedElsewhereError(file.toStdString()
            + " was changed by another program since it was read, and nobody could be asked whether to "
              "write over that change");
    return ask(file, beside);
}

} // namespace platform::office
