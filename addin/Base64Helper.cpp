/*
 * Turns bytes into Base64 lines and back, for byte arrays in memory and for files. The file
 * routines wrap the in-memory ones: encoding reads the whole file before converting it, and
 * decoding converts the whole text before saving it. No state is kept between calls, and failures
 * to open, read or write surface as EInOutError.
 */
#include "addin/Base64Helper.h"

#include "common/EInOutError.h"
#include "platform/files/WholeFileCommit.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

namespace tellora::addin {

namespace {

constexpr int kOpenAttempts = 5;
constexpr int kOpenRetryMs = 100;

// The value of a Base64 character, -1 for any other.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

QByteArray Base64Helper::encodeBytes(const QByteArray& bytes)
{
    QByteArray text;
    const qint64 blocks = bytes.size() / kBlockBytes;
    text.reserve(bytes.size() / 57 * 78 + 80 + int(blocks) * 2);
    // A full block is a multiple of 3 bytes, so it encodes without padding to 3,648 characters,
    // exactly 48 lines of 76. Padding can therefore appear only at the very end of the text.
    for (qint64 offset = 0; offset < bytes.size(); offset += kBlockBytes) {
        const QByteArray block
            = bytes.mid(offset, qMin<qint64>(kBlockBytes, bytes.size() - offset)).toBase64();
        for (int line = 0; line < block.size(); line += kLineLength) {
            if (line > 0 || offset > 0)
                text.append("\r\n");
            text.append(block.constData() + line, qMin(kLineLength, int(block.size()) - line));
        }
    }
    // The loop puts breaks only between lines, so 2,736 bytes get their closing one here, while
    // 2,737 end without.
    if (!bytes.isEmpty() && bytes.size() % kBlockBytes == 0)
        text.append("\r\n");
    return text;
}

QByteArray Base64Helper::decodeText(const QByteArray& encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size() / 4 * 3 + 3);
    quint32 bits = 0;
    int count = 0;
    for (const char c : encoded) {
        const int value = valueOf(c);
        if (value < 0)
            continue;
        // Each character adds six bits, so four fill 24 and yield three bytes; the cast to char
        // keeps the low eight of each shift.
        bits = (bits << 6) | quint32(value);
        if (++count == 4) {
            bytes.append(char(bits >> 16));
            bytes.append(char(bits >> 8));
            bytes.append(char(bits));
            bits = 0;
            count = 0;
        }
    }
    // Two or three characters left carry one or two bytes; a single one carries none.
    if (count == 2) {
        bytes.append(char(bits >> 4));
    } else if (count == 3) {
        // Three characters hold 18 bits, the last two spare: "TWE" gives 79236, and the shifts by
        // 10 and 2 yield 77 and 97, "Ma".
        bytes.append(char(bits >> 10));
        bytes.append(char(bits >> 2));
    }
    return bytes;
}

QByteArray Base64Helper::base64Encode(const IFileInfoPtr& f)
{
    if (!f)
        throw EInOutError(QStringLiteral("invalid file: null"));
    QFile file(f->FullName());
    for (int attempt = 1;; ++attempt) {
        if (file.open(QIODevice::ReadOnly))
            break;
        // The last attempt throws without sleeping, so the calling thread sleeps at most four
        // times, about 400 ms.
        if (!file.exists() || attempt == kOpenAttempts)
            throw EInOutError(
                QStringLiteral("Cannot open file \"%1\". %2").arg(f->FullName(), file.errorString()));
        QThread::msleep(kOpenRetryMs);
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even after an error, so this check keeps a truncated file
    // from being encoded as if whole.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(f->FullName(), file.errorString()));
    return encodeBytes(bytes);
}

void Base64Helper::base64Decode(const QByteArray& encoded, const IFileInfoPtr& target)
{
    if (!target)
        throw EInOutError(QStringLiteral("invalid file: null"));
    QSaveFile file(target->FullName());
    QString reason;
    const QByteArray bytes = decodeText(encoded);
    if (!platform::files::saveWhole(file, bytes, &reason))
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(target->FullName(), reason));
}

} // namespace tellora::addin
