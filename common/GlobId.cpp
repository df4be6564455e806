/*
 * Wraps a QUuid and converts it to and from text. When reading, from brings each accepted length
 * into one braced form, and parseBracedGuid checks that form character by character before QUuid
 * sees it. Bad text travels as EConvertError between the two and leaves from as an empty optional.
 */
#include "common/GlobId.h"

#include "common/EConvertError.h"

namespace tellora {

namespace {

// The registry form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, checked strictly: QUuid alone would
// read some malformed texts as the null GUID instead of refusing them.
QUuid parseBracedGuid(const QString& text)
{
    const auto fail = [&text]() -> QUuid {
        throw EConvertError(QStringLiteral("Can not convert ") + text + QStringLiteral(" to GUID"));
    };
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return fail();
    for (qsizetype i = 1; i < 37; ++i) {
        const QChar c = text.at(i);
        // Index 0 is the brace, so the first 8 digits fill 1 to 8 and the first dash sits at 9;
        // groups of four put the others at 14, 19 and 24.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (dash ? u != u'-' : !hex)
            return fail();
    }
    return QUuid::fromString(text);
}

} // namespace

GlobId::GlobId(const QUuid& guid)
    : fGuid(guid)
{
}

GlobId GlobId::createNew()
{
    return GlobId(QUuid::createUuid());
}

bool GlobId::equals(const GlobId* glob) const
{
    return glob && glob->fGuid == fGuid;
}

QString GlobId::toHex(bool formatted) const
{
    return fGuid.toString(formatted ? QUuid::WithoutBraces : QUuid::Id128).toLower();
}

QString GlobId::toString() const
{
    throw Exception(QStringLiteral("Not implemented"));
}

std::optional<GlobId> GlobId::from(const QString& str)
{
    if (str.size() < 32)
        return std::nullopt;
    try {
        QString braced;
        switch (str.size()) {
        case 32:
            // Cuts the digits into groups of 8, 4, 4, 4 and the last 12.
            braced = u'{' + str.mid(0, 8) + u'-' + str.mid(8, 4) + u'-' + str.mid(12, 4) + u'-'
                + str.mid(16, 4) + u'-' + str.mid(20) + u'}';
            break;
        case 36:
            // Dashes are not looked at here; a misplaced one is refused by parseBracedGuid.
            braced = u'{' + str + u'}';
            break;
        case 38:
            braced = str;
            break;
        default:
            throw EConvertError(QStringLiteral("Can not convert ") + str + QStringLiteral(" to GUID"));
        }
        return GlobId(parseBracedGuid(braced));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

} // namespace tellora
