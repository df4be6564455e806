// The upload service's replies as the upload steps read them: the page's text split into
// settings gives names in lower case without blanks at their ends and values on one line, and
// the user part of the session address carries any user name and password through the query's
// encoding unchanged. The input is the reply page; its first NUL splits off user name and password.
#include "fuzz/FuzzCheck.h"
#include "platform/web/DocumentText.h"
#include "wizards/TStepUploadInitialize.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using tellora::TStepUploadInitialize;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = platform::web::documentText(input, "text/html");
    const auto values = TStepUploadInitialize::replyValues(text, QStringLiteral("| "));
    TELLORA_FUZZ_REQUIRE(values.size() <= text.count(u'='));
    for (auto it = values.begin(); it != values.end(); ++it) {
        TELLORA_FUZZ_REQUIRE(!it.key().isEmpty());
        TELLORA_FUZZ_REQUIRE(it.key() == it.key().toLower() && it.key() == it.key().trimmed());
        TELLORA_FUZZ_REQUIRE(!it.key().contains(u'\n') && !it.value().contains(u'\n'));
        TELLORA_FUZZ_REQUIRE(it.value() == it.value().trimmed());
    }

    const QList<QByteArray> pieces = input.split('\0');
    const QString user = QString::fromUtf8(pieces.value(0));
    const QString password = QString::fromUtf8(pieces.value(1));
    const QString part = TStepUploadInitialize::userPart(user, password);
    if (user.isEmpty()) {
        TELLORA_FUZZ_REQUIRE(part.isEmpty());
        return 0;
    }
    // The service reads the form encoding: '+' for a blank, %XX for any other byte.
    QStringList decoded;
    for (const QString& item : part.split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        TELLORA_FUZZ_REQUIRE(equals > 0);
        QString value = item.mid(equals + 1);
        value.replace(u'+', u' ');
        decoded << item.left(equals) << QUrl::fromPercentEncoding(value.toLatin1());
    }
    QStringList expected { QStringLiteral("user"), user };
    if (!password.isEmpty())
        expected << QStringLiteral("password") << password;
    TELLORA_FUZZ_REQUIRE(decoded == expected);
    return 0;
}
