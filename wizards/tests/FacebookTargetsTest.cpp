/*
 * Checks how the choice of a Facebook target fills an RFacebookInfo and how that record and a
 * stored reference become the sign-in address. The first test looks at the record alone, one
 * target per row. The second is a single sequence: newFacebookReference writes the reference to
 * AppProps, one applyFacebookTarget call keeps it and a later one removes it, so its steps depend
 * on their order.
 */
#include "wizards/FacebookTargets.h"

#include "common/AppProps.h"
#include "common/ServiceAddresses.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tellora;

namespace {

TEST(FacebookTargetsTest, EachTargetSetsItsListTypePermissionsAndRecipientStep)
{
    struct Case {
        FacebookTarget target;
        const char* listType;
        const char* permissions;
        bool recipientStep;
    };
    // FriendsWall and FanPage share the list type "friends" but differ in the recipient step, so
    // the list type alone does not tell whether that step follows.
    const Case cases[] = {
        { FacebookTarget::OwnWall, "", "", false },
        { FacebookTarget::FriendsWall, "friends", "", true },
        { FacebookTarget::FriendList, "friendlists", "", true },
        { FacebookTarget::LikedPage, "likes", "user_likes", true },
        { FacebookTarget::AdministeredPage, "pages", "manage_pages", true },
        { FacebookTarget::FanPage, "friends", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listType);
        // What an earlier pass through the step left behind.
        RFacebookInfo info;
        // Filled beforehand so that a field merely left alone shows up: OwnWall, for instance, has
        // to turn "pages" and "manage_pages" into empty strings.
        info.ListType = "pages";
        info.PermissonsNeeded = "manage_pages";
        info.PermissionsRequested = "user_likes";
        info.ChangeFacebookUser = true;
        EXPECT_EQ(applyFacebookTarget(info, c.target, false), c.recipientStep);
        EXPECT_EQ(info.ListType, QLatin1String(c.listType));
        EXPECT_EQ(info.PermissonsNeeded, QLatin1String(c.permissions));
        EXPECT_EQ(info.PermissionsRequested, QStringLiteral("user_likes")) << "kept for the session start";
        EXPECT_FALSE(info.ChangeFacebookUser);
        EXPECT_TRUE(info.UserOrPageId.isEmpty());
    }
}

TEST(FacebookTargetsTest, TheSignInAddressCarriesTheNewReferenceIntroAndPermissions)
{
    AppProps::setStringProperty(ServiceAddresses::settingsKey(),
        QLatin1String(ServiceAddresses::kUploadService), "http://127.0.0.1:8123/");
    const QString first = newFacebookReference();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(AppProps::getFacebookReference(), first);
    const QString reference = newFacebookReference();
    EXPECT_NE(reference, first) << "every sign-in gets a new one";
    EXPECT_EQ(AppProps::getFacebookReference(), reference);

    RFacebookInfo liked;
    applyFacebookTarget(liked, FacebookTarget::LikedPage, false);
    EXPECT_EQ(facebookAuthorizationUrl(reference, liked).toString(),
        "http://127.0.0.1:8123/facebook/authorize.php?ref=" + reference + "&intro=start&extperms=user_likes");
    EXPECT_EQ(AppProps::getFacebookReference(), reference) << "kept without a change of user";

    RFacebookInfo own;
    // Passing true clears the stored reference, so the address below is built from the local copy.
    // With no permissions needed, extperms is left out altogether instead of being sent empty.
    applyFacebookTarget(own, FacebookTarget::OwnWall, true);
    EXPECT_TRUE(AppProps::getFacebookReference().isEmpty()) << "another user signs in afresh";
    EXPECT_FALSE(AppProps::hasProperty(AppProps::subKey("Export"), "Facebook"));
    EXPECT_TRUE(own.ChangeFacebookUser);
    EXPECT_TRUE(own.PermissionsRequested.isEmpty());
    EXPECT_EQ(facebookAuthorizationUrl(reference, own).toString(),
        "http://127.0.0.1:8123/facebook/authorize.php?ref=" + reference + "&intro=changeuser");
}

} // namespace
