/*
 * Turns a failed office call into an Exception that names the member.
 */
#include "addin/OfficeCallCheck.h"

#include "common/Exception.h"

namespace tellora::addin {

void checkOfficeCall(HRESULT result, const char* member)
{
    // With the cast to quint32 the result prints as eight hex digits: E_FAIL reads 0x80004005.
    if (FAILED(result))
        throw Exception(QStringLiteral("%1 failed (0x%2)")
                            .arg(QLatin1String(member))
                            .arg(quint32(result), 8, 16, QLatin1Char('0')));
}

} // namespace tellora::addin
