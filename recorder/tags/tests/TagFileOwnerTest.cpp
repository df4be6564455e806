#include "AudioFixtures.h"

#include "tags/Mp3TagEditor.h"
#include "tags/WmaTagEditor.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace zavrec::tags;
using namespace tags_test;
using testing_support::TestEnvironment;

namespace {

// Another user's file, as a shared folder or a second account holds it.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

} // namespace

// Every tag save replaces the file with its edited copy; the file that results is still the one
// the user had: its owner, group and mode stay. Only root may give a file to another user, so the
// owners are checked where the tests run as root (as in CI).
TEST(TagFileOwner, ASaveKeepsTheFilesOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const struct {
        const char* name;
        std::function<std::filesystem::path(const std::filesystem::path&)> make;
        std::function<TagResult(const std::filesystem::path&)> save;
    } cases[] = {
        { "wma", [](const auto& folder) { return makeToneWma(folder, "message.wma"); },
            [](const auto& file) {
                return WmaTagEditor::writeWmaTags(file, u"Anna", u"Greetings", u"Hi", GUID_NULL, 0);
            } },
        { "mp3", [](const auto& folder) { return makeToneMp3(folder, "message.mp3"); },
            [](const auto& file) {
                return Mp3TagEditor::writeMp3Tags(file, u"Anna", u"Greetings", u"Hi", u"");
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = TestEnvironment::makeScratchDir(c.name);
        const std::filesystem::path file = c.make(folder);
        ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

        ASSERT_TRUE(tagSucceeded(c.save(file)));

        struct stat after { };
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, kOtherUser);
        EXPECT_EQ(after.st_gid, kOtherGroup);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(namesIn(folder), std::vector<std::string> { file.filename().string() });
    }
}
