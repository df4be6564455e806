#pragma once

#include "common/IFileInfo.h"

#include <QByteArray>

namespace tellora::addin {

// Sound files as MIME Base64 text, the way documents carry them: lines of 76 characters joined by
// CR LF. The encoder works through the file in blocks of 2,736 bytes (48 lines) and ends each full
// block with CR LF, so a text ends with a line break exactly when the file's length is a non-zero
// multiple of 2,736; readers skip line breaks and must accept both endings.
class Base64Helper {
public:
    static constexpr int kLineLength = 76;
    static constexpr qint64 kBlockBytes = 2736;

    // The whole file f as Base64 text. A file that exists but cannot be opened is tried again
    // 100 ms later, five attempts in all; then, or at once for a missing file, EInOutError.
    static QByteArray base64Encode(const IFileInfoPtr& f);
    // The bytes of encoded, every character outside the Base64 alphabet skipped (line breaks,
    // blanks, padding), written into target as a new file: an existing one is replaced whole,
    // and on a failure it is left as it was. Throws EInOutError when the file cannot be written.
    static void base64Decode(const QByteArray& encoded, const IFileInfoPtr& target);

    // The text forms of the two routines, for bytes at hand.
    static QByteArray encodeBytes(const QByteArray& bytes);
    static QByteArray decodeText(const QByteArray& encoded);
};

} // namespace tellora::addin
