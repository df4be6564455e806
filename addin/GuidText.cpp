/*
 * Converts between a TGlob and GUID text, with QUuid as the step between. globOf and uuidOf are
 * exact inverses and must keep the same byte layout, or identifiers would change on a round trip.
 * parseGuidText brings its three accepted lengths to one braced form before checking it.
 */
#include "addin/GuidText.h"

#include "common/EConvertError.h"

#include <QUuid>
#include <cstring>

namespace tellora::addin {

namespace {

// A TGlob holds the GUID's sixteen bytes in their in-memory order (data1, data2, data3, data4).
TGlob globOf(const QUuid& uuid)
{
    unsigned char bytes[16];
    std::memcpy(bytes, &uuid.data1, 4);
    std::memcpy(bytes + 4, &uuid.data2, 2);
    std::memcpy(bytes + 6, &uuid.data3, 2);
    std::memcpy(bytes + 8, uuid.data4, 8);
    TGlob glob;
    // On a little-endian machine 00112233-4455-6677-8899-aabbccddeeff gives lo 0x6677445500112233.
    std::memcpy(&glob.lo, bytes, 8);
    std::memcpy(&glob.hi, bytes + 8, 8);
    return glob;
}

QUuid uuidOf(const TGlob& glob)
{
    unsigned char bytes[16];
    std::memcpy(bytes, &glob.lo, 8);
    std::memcpy(bytes + 8, &glob.hi, 8);
    QUuid uuid;
    std::memcpy(&uuid.data1, bytes, 4);
    std::memcpy(&uuid.data2, bytes + 4, 2);
    std::memcpy(&uuid.data3, bytes + 6, 2);
    std::memcpy(uuid.data4, bytes + 8, 8);
    return uuid;
}

bool isHex(QChar c)
{
    // Only ASCII digits and letters pass; QChar::isDigit would also accept digits of other
    // scripts.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString guidToText(const TGlob& guid)
{
    return uuidOf(guid).toString(QUuid::WithoutBraces).toLower();
}

TGlob parseGuidText(const QString& text)
{
    QString braced;
    // 32 digits plus four dashes and two braces make 38 characters. Any other length leaves braced
    // empty, which fails the size test before front and back are touched.
    if (text.size() == 32)
        braced = QStringLiteral("{%1-%2-%3-%4-%5}")
                     .arg(text.mid(0, 8), text.mid(8, 4), text.mid(12, 4), text.mid(16, 4), text.mid(20));
    else if (text.size() == 36)
        braced = u'{' + text + u'}';
    else if (text.size() == 38)
        braced = text;
    // QUuid reads leniently; the braced form is checked character by character first.
    bool wellFormed = braced.size() == 38 && braced.front() == u'{' && braced.back() == u'}';
    // The brace at 0 shifts the dashes: eight digits fill 1 to 8, so the first dash is at 9.
    for (int i = 1; wellFormed && i < 37; ++i)
        wellFormed = (i == 9 || i == 14 || i == 19 || i == 24) ? braced[i] == u'-' : isHex(braced[i]);
    if (!wellFormed)
        throw EConvertError(QStringLiteral("Can not convert ") + text + QStringLiteral(" to GUID"));
    return globOf(QUuid::fromString(braced));
}

TGlob newGuid()
{
    return globOf(QUuid::createUuid());
}

} // namespace tellora::addin
