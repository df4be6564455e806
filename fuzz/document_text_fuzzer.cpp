// Web replies as the hidden browser's pages read them: any bytes in any declared charset give a
// text of bounded size (nothing a page holds multiplies into more), and character references
// decode to no more than they took. The input's first line is the reply's content type.
#include "fuzz/FuzzCheck.h"
#include "platform/web/DocumentText.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? QByteArray("text/html") : input.left(lineEnd);
    const QByteArray content = lineEnd < 0 ? input : input.mid(lineEnd + 1);

    const QString text = platform::web::documentText(content, contentType);
    // A character reference may give two UTF-16 units, every tag a line break or two.
    TELLORA_FUZZ_REQUIRE(text.size() <= 2 * content.size() + 1);

    const QString decoded = platform::web::decodeCharacterReferences(QString::fromUtf8(content));
    TELLORA_FUZZ_REQUIRE(decoded.size() <= content.size());
    return 0;
}
