#pragma once

#include "wizards/RFacebookInfo.h"
#include "wizards/WizardsExport.h"

#include <QString>
#include <QUrl>

namespace tellora {

// Where a post to the social network goes, as the title step offers it.
enum class FacebookTarget { OwnWall, FriendsWall, FriendList, LikedPage, AdministeredPage, FanPage };

// What the web service needs to know of a target: the kind of list the recipient comes from
// (empty for the user's own wall), the permissions a post there needs, and whether the user
// picks a recipient from that list before the files are prepared.
struct TELLORA_WIZARDS_EXPORT FacebookTargetNeeds {
    QString listType;
    QString permissionsNeeded;
    bool needsRecipient = false;
};
TELLORA_WIZARDS_EXPORT FacebookTargetNeeds facebookTargetNeeds(FacebookTarget target);

// The title step's Continue: the target's list type and permissions go into info. With
// changeUser the stored reference identifier is deleted and the permissions asked for are
// forgotten, so the next session start goes through the sign-in again as another user.
// Answers whether the recipient step runs before the preparation.
TELLORA_WIZARDS_EXPORT bool applyFacebookTarget(RFacebookInfo& info, FacebookTarget target, bool changeUser);

// A new reference identifier of this installation at the service (32 lower-case hexadecimal
// digits), stored in the settings in place of the old one.
TELLORA_WIZARDS_EXPORT QString newFacebookReference();

// The service's sign-in page for reference: "/facebook/authorize.php?ref=<reference>" with
// "&intro=changeuser" or "&intro=start", and "&extperms=<permissions>" when info needs any. On the
// upload service's own address, so the identifier travels as securely as the uploads do.
TELLORA_WIZARDS_EXPORT QUrl facebookAuthorizationUrl(const QString& reference, const RFacebookInfo& info);

} // namespace tellora
