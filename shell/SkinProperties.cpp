/*
 * Cuts the text into lines in one pass, keeps name and value pairs in file order, and answers
 * lookups by searching them from the front.
 */
#include "shell/SkinProperties.h"

namespace tellora {

SkinProperties SkinProperties::parse(const QByteArray& text)
{
    SkinProperties properties;
    // A byte-order mark is no part of the first name.
    qsizetype at = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArray line = text.mid(at, end - at);
        // Steps over the CR of a CR LF pair, so that the pair ends one line.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        at = end + 1;
        const qsizetype equals = line.indexOf('=');
        // Lines without "=" or with nothing before it are dropped; "a=b=c" gives name "a" and
        // value "b=c".
        if (equals > 0)
            properties.fLines.append(qMakePair(line.left(equals), line.mid(equals + 1)));
    }
    return properties;
}

QByteArray SkinProperties::rawValue(const QString& name) const
{
    const auto* line = find(name);
    return line ? line->second : QByteArray();
}

const QPair<QByteArray, QByteArray>* SkinProperties::find(const QString& name) const
{
    const QByteArray key = name.toLatin1();
    for (const auto& line : fLines) {
        if (line.first.compare(key, Qt::CaseInsensitive) == 0)
            return &line;
    }
    return nullptr;
}

} // namespace tellora
