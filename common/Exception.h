#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace tellora {

// The base of every exception the program raises. The message is kept as the user will read it;
// what() gives the same text in UTF-8 for code that only knows std::exception.
class TELLORA_COMMON_EXPORT Exception : public std::exception {
public:
    explicit Exception(const QString& message);

    const QString& message() const noexcept { return fMessage; }
    const char* what() const noexcept override { return fUtf8.constData(); }

    // The message of any exception: ours as given, others from what().
    static QString messageOf(const std::exception& ex);
    // The readable class name of any exception ("tellora::MurmexException", "std::bad_alloc").
    static QString classNameOf(const std::exception& ex);

private:
    QString fMessage;
    QByteArray fUtf8;
};

} // namespace tellora
