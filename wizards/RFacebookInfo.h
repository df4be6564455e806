#pragma once

#include "wizards/WizardsExport.h"

#include <QString>

namespace tellora {

// The target of a post to the social network: the user or page, the kind of list and the
// permissions the post needs and has asked for.
struct TELLORA_WIZARDS_EXPORT RFacebookInfo {
    QString UserOrPageId;
    QString ListType;
    QString PermissonsNeeded;
    QString PermissionsRequested;
    bool ChangeFacebookUser = false;
};

} // namespace tellora
