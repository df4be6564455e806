#pragma once

#include "common/CommonExport.h"
#include "common/Exception.h"

namespace tellora {

// An index outside a list: the index the caller asked for is in the message.
class TELLORA_COMMON_EXPORT EListError : public Exception {
public:
    using Exception::Exception;

    // "List index out of bounds (7)".
    static EListError outOfBounds(qsizetype index)
    {
        return EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
};

} // namespace tellora
