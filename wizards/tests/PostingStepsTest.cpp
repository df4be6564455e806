// The posting steps offscreen against the loopback server standing in for the web service: the
// title page's targets, the session start with the stored reference and the permissions asked
// for, the recipient list, the fields of the last post and the movie preview.

#include "wizards/tests/UploadFixture.h"

#include "common/Translation.h"
#include "common/UserSecrets.h"
#include "photos/FlashWorker.h"
#include "photos/tests/PhotoFixtures.h"
#include "platform/swf/SwfReader.h"
#include "shell/TFoDownloadProgress.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTrackList.h"
#include "testing/PrivateSecretStore.h"
#include "testing/RealRecorder.h"
#include "testing/Screenshots.h"
#include "wizards/TStepFacebookFriendsEtc.h"
#include "wizards/TStepUploadInitialize.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace tellora;
using testing_support::HttpAnswer;
using testing_support::HttpRequest;

namespace {

// 32 lower-case hex digits, the form storedFacebookReference() hands back unchanged, so a wizard
// opened on it counts as signed in until a step asks for more.
const QString kReference = QStringLiteral("0123456789abcdef0123456789abcdef");

// Stands in for the preparation: honours its precondition as the real step does, then counts.
class PreparationStandIn : public TWizardStep {
public:
    using TWizardStep::TWizardStep;
    // Answers with the name it is registered under in SetUp, so it passes for the real step.
    QString className() const override { return QStringLiteral("TStepPrepareFiles"); }
    // Asks PreCondition() first. If that names a step, control goes there and nothing is counted;
    // otherwise the count goes up and the base class shows the step. For a liked page the first
    // arrival is sent to the recipient step and leaves 0, and the arrival after a choice makes it
    // 1.
    void activate(TWizardStep* oldStep) override
    {
        if (TWizardStep* first = PreCondition()) {
            fMgr->reactivate(first, this);
            return;
        }
        ++activations;
        TWizardStep::activate(oldStep);
    }
    // Static because the wizard makes the step through the registered maker, so the test has no
    // instance at hand to ask. The value outlives a test, so SetUp sets it back to 0.
    inline static int activations = 0;
};

// A posting wizard (wpFacebook) on the loopback service with a stored reference identifier. The
// wizard window stands alone, so the sign-in step opens no browser window here.
class PostingTest : public UploadTest {
protected:
    // The maker is swapped and the reference stored before openWizard(), so the wizard finds both
    // in place however early it makes its steps or reads the reference.
    void SetUp() override
    {
        // The registry of makers is static and shared by the tests of the process, so the former
        // maker is kept for TearDown to put back.
        fFormer = WizardManager::stepMaker(QStringLiteral("TStepPrepareFiles"));
        WizardManager::setStepMaker(
            QStringLiteral("TStepPrepareFiles"), &TWizardStep::create<PreparationStandIn>);
        PreparationStandIn::activations = 0;
        UploadTest::SetUp();
        AppProps::setFacebookReference(kReference);
        openWizard(wpFacebook, nullptr);
    }
    void TearDown() override
    {
        UploadTest::TearDown();
        WizardManager::setStepMaker(QStringLiteral("TStepPrepareFiles"), fFormer);
    }
    // The rows the recipient step shows.
    QStringList rowsShown() const
    {
        // The result is empty for a missing or hidden list as well as for one without rows, so a
        // test expecting no rows needs a second sign, such as the label, to know that the reply
        // has come.
        QStringList rows;
        if (auto* list = child<QListWidget>(QStringLiteral("lbItems"));
            list && list->isVisibleTo(manager->Step()))
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text();
        return rows;
    }

private:
    WizardManager::StepMaker fFormer;
};

// Walks each target from the title page to the request of its session start. The server and its
// request counts last through the whole loop while the wizard is opened anew for each case, so the
// checks count upwards from the sessions already seen.
TEST_F(PostingTest, EachTargetOfTheTitlePageLeadsToItsSessionStart)
{
    struct Case {
        const char* radio;
        const char* listType;
        const char* permissions;
        // Whether the preparation has a precondition, that is, whether a recipient must be chosen
        // before any file is prepared.
        bool recipientFirst;
        // The sign-in comes first: the wizard has not asked for the permissions yet.
        bool signInFirst;
    };
    // A list type alone does not call for a recipient: rbFanPage sets "friends" and yet has no
    // precondition, no permission and no sign-in. In these cases the recipient step and the
    // sign-in go with the two targets that need a permission.
    const Case cases[] = {
        { "rbOwnWall", "", "", false, false },
        { "rbLikedPage", "likes", "user_likes", true, true },
        { "rbAdministeredPage", "pages", "manage_pages", true, true },
        { "rbFanPage", "friends", "", false, false },
    };
    // The busy reply stops each case at the session step with an error, so no case runs on into
    // the preparation or the recipient list.
    server.serve("/facebook/Tellora.php", HttpAnswer::page("<body>nextaction=busy</body>"));
    int sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        openWizard(wpFacebook, nullptr);
        manager->start();
        ASSERT_EQ(activeStep(), "TStepFacebookTitle");
        EXPECT_EQ(manager->Step()->title(), "Upload to Facebook");
        child<QLineEdit>("edTitle")->setText(QStringLiteral("Grandma's 90th"));
        // The accented letter, the question mark and the ampersand must reach manager->Text as
        // typed; encoding belongs to the post itself.
        child<QPlainTextEdit>("memMessage")->setPlainText(QStringLiteral("Ça va? Listen & look"));
        tick(QLatin1String(c.radio));
        if (std::string(c.radio) == "rbLikedPage")
            testing_support::saveGrab(*window, QStringLiteral("Posting_title_page"));
        pressContinue();
        // Held by reference, so the check of PermissionsRequested further down sees what the
        // second Continue has written.
        const RFacebookInfo& info = manager->FacebookInfo();
        EXPECT_EQ(info.ListType, QLatin1String(c.listType));
        EXPECT_EQ(info.PermissonsNeeded, QLatin1String(c.permissions));
        EXPECT_EQ(manager->Title, "Grandma's 90th");
        EXPECT_EQ(manager->Text, QStringLiteral("Ça va? Listen & look"));
        TWizardStep* preparation = manager->getStep(QStringLiteral("TStepPrepareFiles"));
        ASSERT_TRUE(preparation);
        EXPECT_EQ(preparation->PreCondition() != nullptr, c.recipientFirst);
        if (c.signInFirst) {
            ASSERT_EQ(activeStep(), "TStepFacebookAuthorize");
            EXPECT_EQ(AppProps::getFacebookReference().size(), 32);
            EXPECT_NE(AppProps::getFacebookReference(), kReference) << "a new reference for every sign-in";
            EXPECT_EQ(server.requestCount("/facebook/Tellora.php"), sessions) << "nothing asked before it";
            // Continue on the sign-in step does not wait for a browser here. It notes the
            // permissions as asked for and lets the session start go ahead.
            pressContinue();
            EXPECT_EQ(info.PermissionsRequested, QLatin1String(c.permissions));
        }
        ASSERT_EQ(activeStep(), "TStepUploadInitialize");
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return server.requestCount("/facebook/Tellora.php") == sessions + 1; }, 10000));
        // Before the increment, sessions is the index of the newest request. In the third case it
        // is 2: the wait ends at a count of 3, at(2) is read, and 3 remains for the next case.
        const QByteArray target = server.requests("/facebook/Tellora.php").at(sessions++).target;
        // The reference is read from the settings again, since a sign-in has replaced kReference
        // by now. The token check is asked for with "likes" and "pages", not with "friends" or the
        // own wall.
        EXPECT_EQ(target,
            "/facebook/Tellora.php?nextaction=upload&ref=" + AppProps::getFacebookReference().toLatin1()
                + (std::string(c.listType) == "likes" || std::string(c.listType) == "pages" ? "&checktoken=1"
                                                                                            : ""));
        EXPECT_EQ(manager->ActivationUrl, server.url("/activateUpload.php").toString());
        EXPECT_TRUE(testing_support::processEventsUntil([&] { return !errorShown().isEmpty(); }, 10000));
        EXPECT_EQ(errorShown(), "Server is busy please try again later");
    }
}

// With the stored reference the own wall would go straight to the session start, as the first case
// of the test above shows. The tick for a change of user is what brings up the sign-in.
TEST_F(PostingTest, ChangeOfUserForgetsTheReferenceAndSignsInAgain)
{
    // Filled beforehand so that the empty value checked below shows that it was cleared, not that
    // it was never set.
    manager->FacebookInfo().PermissionsRequested = QStringLiteral("user_likes");
    manager->start();
    tick("cbChangeUser");
    pressContinue();
    EXPECT_EQ(activeStep(), "TStepFacebookAuthorize") << "the own wall needs no permission, but no reference";
    EXPECT_TRUE(manager->FacebookInfo().ChangeFacebookUser);
    EXPECT_TRUE(manager->FacebookInfo().PermissionsRequested.isEmpty());
    EXPECT_EQ(manager->Step()->title(), "Authorize Facebook upload");
    testing_support::saveGrab(*window, QStringLiteral("Posting_authorize_page"));
}

// The reference is brought to one form on reading: braces and dashes go and capitals become small.
// What does not come to exactly 32 hex digits reads as empty, the same as no reference. The last
// three cases miss by one digit too few (31), a "g" in the last place, and one digit too many
// (33).
TEST(PostingSessionStart, AStoredReferenceCountsOnlyAsAGuid)
{
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        { "", "" },
        { "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdef" },
        { "{01234567-89ab-cdef-0123-456789abcdef}", "0123456789abcdef0123456789abcdef" },
        { "0123456789abcdef0123456789abcde", "" },
        { "0123456789abcdef0123456789abcdeg", "" },
        { "0123456789abcdef0123456789abcdef0", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        AppProps::setFacebookReference(QLatin1String(c.stored));
        EXPECT_EQ(TStepUploadInitialize::storedFacebookReference(), QLatin1String(c.read));
    }
}

// Both fields are comma-separated lists compared as sets: the order does not matter and empty
// entries are passed over. "user_likes,,manage_pages," is met by "manage_pages,user_likes", while
// "manage_pages" alone leaves user_likes missing. Needing nothing is met by an empty list.
TEST(PostingSessionStart, EveryPermissionNeededMustHaveBeenAskedFor)
{
    const struct {
        const char* needed;
        const char* requested;
        bool enough;
    } cases[] = {
        { "", "", true },
        { "user_likes", "", false },
        { "user_likes", "user_likes", true },
        { "user_likes,manage_pages", "manage_pages", false },
        { "user_likes,,manage_pages,", "manage_pages,user_likes", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.needed) + " / " + c.requested);
        RFacebookInfo info;
        info.PermissonsNeeded = QLatin1String(c.needed);
        info.PermissionsRequested = QLatin1String(c.requested);
        EXPECT_EQ(TStepUploadInitialize::hasPermissions(info), c.enough);
    }
}

TEST_F(PostingTest, RecipientListRepliesShowTheirRowsOrTheError)
{
    // A reply is split at the bars: first the status, in either case, then rows of name=id. A row
    // without an equals sign is kept with an empty text and so sorts to the top. Any other status
    // becomes the error text, and an empty or failed reply gives a bare "Error".
    const struct {
        const char* what;
        HttpAnswer answer;
        QStringList rows;
        QString error;
    } cases[] = {
        { "sorted, ok in capitals", HttpAnswer::page("<body>OK|Page B=2|Page A=1</body>"),
            { "Page A", "Page B" }, {} },
        { "read as UTF-8 without a charset",
            HttpAnswer::page("<body>ok|Zo\xc3\xab's Caf\xc3\xa9=7|a row without id</body>", "text/html"),
            { "", QStringLiteral("Zoë's Café") }, {} },
        { "refused by the service", HttpAnswer::page("<body>denied</body>"), {}, "Error: denied" },
        { "empty reply", HttpAnswer::page("<body></body>"), {}, "Error" },
        { "unreachable list", HttpAnswer::failing(500), {}, "Error" },
    };
    // Counts over all cases, as the server keeps its requests. Each start of the step must add
    // exactly one.
    int requests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.serve("/facebook/listItems.php", c.answer);
        manager->FacebookInfo().ListType = QStringLiteral("likes");
        manager->startWith(QStringLiteral("TStepFacebookFriendsEtc"));
        EXPECT_EQ(manager->Step()->title(), "Select Facebook recipient");
        auto* label = child<QLabel>("lblProcessing");
        // Ends on rows or on a changed label, because a refused or failed list never shows a row.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return !rowsShown().isEmpty() || label->text() != "Processing..."; }, 10000));
        // Leaves time for a second request or a late change of the label to turn up before the
        // checks.
        settle(200);
        ASSERT_EQ(server.requestCount("/facebook/listItems.php"), ++requests);
        EXPECT_EQ(server.requests("/facebook/listItems.php").last().target,
            "/facebook/listItems.php?itemtype=likes");
        EXPECT_EQ(rowsShown(), c.rows);
        // A hidden label counts as no error, whatever text it still holds.
        EXPECT_EQ(label->isVisibleTo(manager->Step()) ? label->text() : QString(), c.error);
        EXPECT_EQ(manager->Step()->buttonState(), wbsCancel) << "Continue waits for a choice";
        if (std::string(c.what) == "refused by the service")
            testing_support::saveGrab(*window, QStringLiteral("Posting_recipient_denied"));
    }
}

// Follows the detour of the precondition: session start, preparation, back to the recipient step,
// and on to the preparation once a row is chosen.
TEST_F(PostingTest, TheChosenRecipientGoesToTheWizardAndThePreparationRunsOnce)
{
    server.serve("/facebook/listItems.php", HttpAnswer::page("<body>OK|Page B=2|Page A=1</body>"));
    manager->start();
    tick("rbLikedPage");
    // Marks the permission of a liked page as asked for already. Together with the stored
    // reference this skips the sign-in, so Continue goes straight to the session start.
    manager->FacebookInfo().PermissionsRequested = QStringLiteral("user_likes");
    // The reply of the session start sends the wizard to the preparation, which asks first.
    server.serve("/facebook/Tellora.php",
        HttpAnswer::page(QStringLiteral("<body>posturl=%1| nextaction=upload</body>")
                             .arg(server.url("/post.php").toString())
                             .toUtf8()));
    pressContinue();
    ASSERT_TRUE(reached("TStepFacebookFriendsEtc"));
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return rowsShown().size() == 2; }, 10000));
    EXPECT_EQ(PreparationStandIn::activations, 0);
    testing_support::saveGrab(*window, QStringLiteral("Posting_recipient_list"));
    auto* list = child<QListWidget>("lbItems");
    // Before a row is chosen there is nothing to post to: no Continue, and its handler does
    // nothing.
    EXPECT_FALSE(button("btnOk")->isVisible());
    // Calls the handler directly, since a hidden button cannot be clicked. It must hold back by
    // itself when no row is chosen.
    manager->Step()->onOkButtonClicked();
    EXPECT_EQ(activeStep(), "TStepFacebookFriendsEtc");
    EXPECT_EQ(PreparationStandIn::activations, 0);
    EXPECT_TRUE(manager->FacebookInfo().UserOrPageId.isEmpty());
    // The click goes to the viewport, which receives the mouse for the rows. Row 1 is "Page B"
    // after sorting although the service sent it first, so the id expected below is 2.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(button("btnOk")->isVisible());
    pressContinue();
    EXPECT_EQ(manager->FacebookInfo().UserOrPageId, "2");
    EXPECT_EQ(activeStep(), "TStepPrepareFiles");
    EXPECT_EQ(PreparationStandIn::activations, 1);
    // With the recipient known the precondition is met, so another activation would not ask again.
    EXPECT_EQ(manager->getStep(QStringLiteral("TStepPrepareFiles"))->PreCondition(), nullptr);
}

// The rows are sorted by the names the service sent and translated afterwards. Acquaintances,
// Chess Club, Close Friends, Family, Restricted gives Bekannte, Chess Club, Enge Freunde, Familie,
// Eingeschränkt, which is not the alphabetical order of the German words. A name without a
// translation stays as it is.
TEST_F(PostingTest, FriendListsTheNetworkMakesShowTranslated)
{
    setLanguage(QStringLiteral("de_DE"));
    server.serve("/facebook/listItems.php",
        HttpAnswer::page(
            "<body>ok|Family=1|Close Friends=2|Restricted=3|Acquaintances=4|Chess Club=5</body>"));
    manager->FacebookInfo().ListType = QStringLiteral("friendlists");
    manager->startWith(QStringLiteral("TStepFacebookFriendsEtc"));
    // EXPECT rather than ASSERT: a timeout must not leave the test before the language is set
    // back.
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return !rowsShown().isEmpty(); }, 10000));
    // Copied while German is still on, so the language can be put back before the comparison.
    const QStringList rows = rowsShown();
    setLanguage(QStringLiteral("en_US"));
    EXPECT_EQ(rows, QStringList({ "Bekannte", "Chess Club", "Enge Freunde", "Familie", "Eingeschränkt" }));
}

TEST_F(PostingTest, OnlyTheLastPostCarriesMessageAndRecipientAndASuccessMarksPostingTested)
{
    uploadFolder({ { "a.jpg", "first" }, { "b.mp3", "second" }, { "movie.swf", "third" } });
    sessionDone();
    manager->Title = QStringLiteral("Summer");
    manager->Text = QStringLiteral("Hello wörld & more");
    manager->FacebookInfo().ListType = QStringLiteral("likes");
    manager->FacebookInfo().UserOrPageId = QStringLiteral("2");
    server.serve("/upload.php", HttpAnswer::page("<body>status=ok|url=http://127.0.0.1/post/9</body>"));
    // Makes sure the flag starts out false, so that finding it true at the end is the work of this
    // upload.
    ASSERT_FALSE(AppProps::isFacebookTested());
    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(reached("TStepActivatePage"));
    const QList<HttpRequest> posts = server.requests("/upload.php");
    ASSERT_EQ(posts.size(), 3);
    for (int i = 0; i < 2; ++i) {
        for (const char* name : { "message", "itemid", "itemtype", "finished" })
            EXPECT_EQ(formField(posts[i].body, name), "<none>") << i << name;
    }
    // The field is compared as sent: a space becomes a plus, "ö" its two UTF-8 bytes c3 b6 in
    // small hex digits, and "&" becomes %26 so that it cannot end the field.
    EXPECT_EQ(formField(posts[2].body, "message"), "Hello+w%c3%b6rld+%26+more");
    EXPECT_EQ(formField(posts[2].body, "itemid"), "2");
    EXPECT_EQ(formField(posts[2].body, "itemtype"), "likes");
    EXPECT_EQ(formField(posts[2].body, "title"), "Summer");
    EXPECT_TRUE(AppProps::isFacebookTested());
    EXPECT_EQ(child<QLineEdit>("edUrl")->text(), "http://127.0.0.1/post/9");
}

// A status other than ok still brings the wizard to its last page, but the flag for a tested
// posting must stay false.
TEST_F(PostingTest, AFailedPostLeavesPostingUntested)
{
    AppProps::setFacebookTested(false);
    uploadFolder({ { "a.jpg", "first" } });
    sessionDone();
    server.serve("/upload.php", HttpAnswer::page("<body>status=token expired</body>"));
    manager->startWith(QStringLiteral("TStepTranferring"));
    ASSERT_TRUE(reached("TStepActivatePage"));
    // The single file is also the last one, so the recipient field is present. It is empty because
    // no recipient was chosen.
    EXPECT_EQ(formField(server.requests("/upload.php").at(0).body, "itemid"), "");
    EXPECT_FALSE(AppProps::isFacebookTested());
}

// The preview movie of the wizard's photos, built by the real worker and opened in the viewer.
class PostingPreviewTest : public PostingTest {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        PostingTest::SetUp();
        // Takes the place of the viewer: notes the file and the stage size, and returns true as if
        // the movie had been opened.
        FlashWorker::setLauncher([this](const QString& file, int w, int h) {
            launches.push_back({ file, QSize(w, h) });
            return true;
        });
        dir = photo_fixtures::scratch("preview");
    }
    void TearDown() override
    {
        // The launcher holds this fixture by its captured pointer, so it must be gone before the
        // fixture is. The wizard is then taken down and pending events run before the sound
        // singletons are freed.
        FlashWorker::setLauncher({});
        PostingTest::TearDown();
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
    }
    // One entry for each movie handed to the viewer: its path and its stage size.
    std::vector<std::pair<QString, QSize>> launches;
    QString dir;
};

TEST_F(PostingPreviewTest, PreviewBuildsTheMovieAndOpensItInTheViewer)
{
    SoundTrackList sounds;
    auto sound = SoundTrack::create(TGlob(), nullptr, nullptr, false);
    auto attachment = std::make_unique<SoundImageAttachment>();
    attachment->addImage(photo_fixtures::photo(dir + "/p.jpg", 1600, 1200));
    sound->setAttachment(std::move(attachment));
    sounds.Add(sound);
    manager->setSounds(&sounds);
    // The longest side expected of the stage: 800 for the plain preview and 300 when the movie has
    // a start image.
    struct Case {
        bool startImage;
        int side;
    };
    for (const Case c : { Case { false, 800 }, Case { true, 300 } }) {
        SCOPED_TRACE(c.startImage);
        // Both lists gather over the passes. Without clearing them, the wait below would end at
        // once on the movie of the first pass.
        launches.clear();
        reports.clear();
        manager->setMovieStartImage(
            c.startImage ? photo_fixtures::photo(dir + "/skin.jpg", 400, 400) : nullptr);
        manager->start();
        QTest::mouseClick(child<QPushButton>("btnPreview"), Qt::LeftButton);
        // The real worker builds the movie, hence the long limit. The launch is the sign that the
        // file is finished.
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !launches.empty(); }, 60000));
        const QString movie = launches.front().first;
        EXPECT_TRUE(QRegularExpression("/Tellora[^/]*/FotoMail/preview[^/]*\\.swf$").match(movie).hasMatch())
            << movie.toStdString();
        // The movie's own stage: the photo's shape within the side asked for.
        EXPECT_EQ(std::max(launches.front().second.width(), launches.front().second.height()), c.side);
        // The file is read back and parsed, so a movie that is cut short or broken fails here even
        // though the launcher was called.
        const QByteArray bytes = photo_fixtures::readBytes(movie);
        const platform::swf::SwfReadResult read
            = platform::swf::SwfReader::read({ reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                static_cast<std::size_t>(bytes.size()) });
        EXPECT_TRUE(read.movie.has_value()) << read.error;
        // The plain preview must report nothing. The one with a start image gives exactly one
        // report, which names that image as the skin.
        EXPECT_EQ(reports.size(), c.startImage ? 1 : 0);
        if (c.startImage) {
            // value(0) gives an empty string when there is no report, so a failed count above does
            // not turn into an access out of range.
            EXPECT_TRUE(reports.value(0).contains("an image of the recorder (skin)"))
                << reports.value(0).toStdString();
        }
    }
}

} // namespace

// The wizard never waits for the desktop's secret store on its window's thread: with a store that
// does not answer, Continue with a change of user returns at once, the page stays and its Cancel
// ends the wizard; once the store's bounded wait is over, the wizard goes nowhere.
TEST_F(PostingTest, AStoreThatDoesNotAnswerHoldsUpNeitherTheWindowNorItsCancel)
{
    // Kept because the private store works on a bus of its own; the variable is put back after the
    // block, once the store has been destroyed.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        testing_support::PrivateSecretStore store;
        ASSERT_TRUE(store.ready())
            << "the tests' own secret store (dbus-daemon, gnome-keyring) did not start";
        // The file in which the reference lies when no store takes it. Its disappearance is the
        // sign, further down, that the drop has been carried out.
        const QString secret = UserSecrets::fallbackFile(QStringLiteral("Facebook"));
        ASSERT_TRUE(QFile::exists(secret)) << "the reference the fixture stored, without a store";
        // The order matters: the store is first made the one in use and then paused, so the wizard
        // meets a store that is there but silent, not one that is absent.
        store.use();
        store.pause();
        manager->start();
        ASSERT_EQ(activeStep(), "TStepFacebookTitle");
        tick(QStringLiteral("cbChangeUser"));
        pressContinue();
        EXPECT_EQ(activeStep(), "TStepFacebookTitle") << "the click came back before the store answered";
        testing_support::saveGrab(*window, QStringLiteral("Posting_waiting_for_the_secret_store"));
        QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
        // The window may be hidden or already deleted, and either counts as ended.
        ASSERT_TRUE(
            testing_support::processEventsUntil([&] { return !window || !window->isVisible(); }, 10000))
            << "Cancel ends the wizard while the store is asked";

        // The store's wait ends by its bound: the drop goes to the file instead.
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !QFile::exists(secret); }, 60000));
        // Lets whatever was queued behind the store's answer run, so that a wizard going on after
        // Cancel would show in the checks below.
        settle();
        if (window)
            EXPECT_EQ(activeStep(), "TStepFacebookTitle") << "nothing went on after Cancel";
        EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
        // Cancel ends the wizard but does not call back the change of user already begun, so the
        // former reference is gone.
        EXPECT_TRUE(AppProps::getFacebookReference().isEmpty()) << "the user was changed all the same";
        store.resume();
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    // qgetenv() gives the same empty result for an unset variable as for an empty one. Setting it
    // to empty would leave a variable in place, so an empty value is taken as unset and removed.
    if (bus.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}
