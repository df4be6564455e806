#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace tellora {

// A GUID with the text forms the program stores: 32 hex digits, or 36 characters with dashes.
class TELLORA_COMMON_EXPORT GlobId {
public:
    explicit GlobId(const QUuid& guid);
    static GlobId createNew();

    // False for null.
    bool equals(const GlobId* glob) const;
    QUuid getBytes() const { return fGuid; }
    // Lower case, without braces: 36 characters with dashes when formatted, else 32 digits.
    QString toHex(bool formatted) const;
    // Always throws Exception("Not implemented"): use toHex.
    [[noreturn]] QString toString() const;

    // Accepts 32 digits, 36 characters with dashes or 38 with braces as well; anything else
    // (shorter than 32 characters, another length, malformed digits) gives nothing.
    static std::optional<GlobId> from(const QString& str);

private:
    QUuid fGuid;
};

} // namespace tellora
