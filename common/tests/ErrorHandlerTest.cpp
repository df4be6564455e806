/*
 * Checks how errors get their level and text and how they reach the user. The exception classes
 * carry a message, a level and the text of a cause; the handler turns these into one text and
 * passes it with a level to the listener or, without one, to a message box. The fixture swaps the
 * real dialogs for a recorder, so the tests can count boxes and read what they say. Handler and
 * dialogs are shared by the whole process, so each fixture test starts and ends without a
 * listener.
 */
#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/MurmexException.h"
#include "common/OzException.h"
#include "testing/RecordingUserDialogs.h"

#include <functional>
#include <stdexcept>

using namespace tellora;

namespace {

// Stands between a message and the text of its cause. A foreign exception has no message part of
// its own, so its text starts with this separator.
const QString kFurther = QStringLiteral("\r\n\r\nFurther Information: \r\n");

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder goes in before the test body runs, so a report without a listener is
        // written down instead of opening a box.
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener(nullptr);
    }
    void TearDown() override
    {
        // A listener may hold references to locals of the test that set it, so it must not outlive
        // that test.
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }

    std::shared_ptr<RecordingUserDialogs> dialogs;
};

// Has a type but no text, which forces the fallback that describes an exception by its class.
struct EmptyWhat : std::exception {
    const char* what() const noexcept override { return ""; }
};

} // namespace

// Without an explicit level a plain message gets 0 and a message with a cause gets 2; an explicit
// level wins in both forms, as the 3 beside a cause shows.
TEST(MurmexException, ConstructorsSetLevelAndCause)
{
    const std::runtime_error disk("disk full");
    EXPECT_EQ(MurmexException("m").Level(), 0);
    EXPECT_EQ(MurmexException("m", 1).Level(), 1);
    EXPECT_EQ(MurmexException("m", disk).Level(), 2);
    EXPECT_EQ(MurmexException("m", 3, disk).Level(), 3);

    const MurmexException caused("saving failed", disk);
    EXPECT_EQ(caused.WideMessage(), "saving failed");
    EXPECT_EQ(caused.message(), "saving failed");
    EXPECT_STREQ(caused.what(), "saving failed");
    EXPECT_EQ(caused.Cause(), "disk full");
    EXPECT_TRUE(MurmexException("m", 1).Cause().isEmpty());

    // A cause without a message is described by its class.
    const QString anonymous = MurmexException("m", EmptyWhat {}).Cause();
    EXPECT_TRUE(anonymous.startsWith("Type of Exception is: ")) << anonymous.toStdString();
    EXPECT_TRUE(anonymous.contains("EmptyWhat")) << anonymous.toStdString();

    // OzException keeps an explicit level beside a cause too: 1 here, not the 2 that a cause alone
    // gives a MurmexException.
    const OzException oz("wav broken", 1, disk);
    EXPECT_EQ(oz.Level(), 1);
    EXPECT_EQ(oz.Cause(), "disk full");
}

TEST_F(ErrorHandlerTest, EachMemberReportsItsLevelAndText)
{
    const MurmexException plain("B", 1);
    const std::runtime_error foreign("lost");
    using Call = std::function<void(ErrorHandler&)>;
    struct Case {
        const char* name;
        Call call;
        int level;
        QString text;
    };
    // The member called decides the level, not the exception: plain carries 1, yet info reports it
    // as 0 and fatal as 3. Only invoke with the exception alone takes the level from it. A message
    // and a MurmexException's text are joined without a separator, so "A" and "B" give "AB".
    const std::vector<Case> cases = {
        { "info(msg)", [](ErrorHandler& h) { h.info(QStringLiteral("A")); }, 0, "A" },
        { "info(ex)", [&](ErrorHandler& h) { h.info(plain); }, 0, "B" },
        { "info(msg, ex)", [&](ErrorHandler& h) { h.info(QStringLiteral("A"), plain); }, 0, "AB" },
        { "warn(msg)", [](ErrorHandler& h) { h.warn(QStringLiteral("A")); }, 1, "A" },
        { "warn(ex)", [&](ErrorHandler& h) { h.warn(foreign); }, 1, kFurther + "lost" },
        { "warn(msg, ex)", [&](ErrorHandler& h) { h.warn(QStringLiteral("A"), foreign); }, 1,
            "A" + kFurther + "lost" },
        { "error(msg)", [](ErrorHandler& h) { h.error(QStringLiteral("A")); }, 2, "A" },
        { "error(ex)", [&](ErrorHandler& h) { h.error(plain); }, 2, "B" },
        { "error(msg, ex)", [&](ErrorHandler& h) { h.error(QStringLiteral("A"), plain); }, 2, "AB" },
        { "fatal(msg)", [](ErrorHandler& h) { h.fatal(QStringLiteral("A")); }, 3, "A" },
        { "fatal(ex)", [&](ErrorHandler& h) { h.fatal(plain); }, 3, "B" },
        { "fatal(msg, ex)", [&](ErrorHandler& h) { h.fatal(QStringLiteral("A"), plain); }, 3, "AB" },
        { "invoke(murmex)", [&](ErrorHandler& h) { h.invoke(plain); }, 1, "B" },
        { "invoke(ex, level)", [&](ErrorHandler& h) { h.invoke(plain, 3); }, 3, "B" },
        { "invoke(msg, details, level)", [&](ErrorHandler& h) { h.invoke(QStringLiteral("A"), plain, 0); }, 0,
            "AB" },
        { "invoke(msg, level)", [](ErrorHandler& h) { h.invoke(QStringLiteral("A"), 2); }, 2, "A" },
    };
    for (const Case& c : cases) {
        QString gotText;
        // No case expects -1, so a listener that was not called shows up as a wrong level.
        int gotLevel = -1;
        // Replaces the listener of the round before, whose captured locals are gone by now.
        ErrorHandler::instance().setErrorListener([&](const QString& msg, int level) {
            gotText = msg;
            gotLevel = level;
        });
        c.call(ErrorHandler::instance());
        EXPECT_EQ(gotLevel, c.level) << c.name;
        EXPECT_EQ(gotText, c.text) << c.name;
    }
    EXPECT_TRUE(dialogs->shown.empty()) << "a listener takes the place of the box";
    EXPECT_EQ(dialogs->cursorRestores, int(cases.size())) << "every report takes back the wait cursor";
}

TEST_F(ErrorHandlerTest, WithoutListenerTheBoxKindFollowsTheLevel)
{
    // Indexed by level; 2 and 3 share the error box.
    const MessageKind expected[]
        = { MessageKind::Information, MessageKind::Warning, MessageKind::Error, MessageKind::Error };
    for (int level = 0; level <= 3; ++level)
        ErrorHandler::instance().invoke(QStringLiteral("L%1").arg(level), level);
    // A fatal MurmexException looks like an error.
    ErrorHandler::instance().invoke(MurmexException("boom", 3));

    // Four plain texts and one exception. The check must stop the test, since the lines below
    // index into the list.
    ASSERT_EQ(dialogs->shown.size(), 5u);
    for (int level = 0; level <= 3; ++level) {
        EXPECT_EQ(dialogs->shown[level].kind, expected[level]) << level;
        EXPECT_EQ(dialogs->shown[level].text, QStringLiteral("L%1").arg(level));
    }
    EXPECT_EQ(dialogs->shown[4].kind, MessageKind::Error);
    EXPECT_EQ(dialogs->shown[4].text, "boom");
}

TEST_F(ErrorHandlerTest, UnknownLevelThrowsAndShowsNothing)
{
    try {
        ErrorHandler::instance().invoke(QStringLiteral("x"), 4);
        // Reached only if nothing was thrown; it ends the test there.
        FAIL() << "level 4 was accepted";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), "Unknown warning level: 4");
    }
    // The range is closed at both ends: 0 to 3 pass, -1 and 4 throw.
    EXPECT_THROW(ErrorHandler::instance().invoke(QStringLiteral("x"), -1), Exception);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ErrorHandlerTest, ExceptionTexts)
{
    const std::runtime_error io("read error");
    // No exception gives an empty text, without the separator.
    EXPECT_EQ(ErrorHandler::exceptionText(nullptr), "");
    const MurmexException caused("Saving failed", io);
    EXPECT_EQ(ErrorHandler::exceptionText(&caused), "Saving failed" + kFurther + "read error");
    // OzException is foreign to the handler: its message below the two line breaks.
    const OzException oz("editor", 2);
    EXPECT_EQ(ErrorHandler::exceptionText(&oz), kFurther + "editor");
    const EmptyWhat empty;
    const QString anonymous = ErrorHandler::exceptionText(&empty);
    EXPECT_TRUE(anonymous.startsWith(kFurther + "Type of exception: ")) << anonymous.toStdString();
    EXPECT_TRUE(anonymous.contains("EmptyWhat"));
}

TEST_F(ErrorHandlerTest, ListenerThatThrowsPassesTheExceptionOn)
{
    ErrorHandler::instance().setErrorListener(
        [](const QString&, int) { throw std::runtime_error("listener"); });
    // The listener runs inside the call to error(), so what it throws reaches the caller, and no
    // box is shown in its stead.
    EXPECT_THROW(ErrorHandler::instance().error(QStringLiteral("x")), std::runtime_error);
    EXPECT_TRUE(dialogs->shown.empty());
}
