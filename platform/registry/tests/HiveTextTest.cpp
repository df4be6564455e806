/*
 * Checks the hive text format on strings alone, with no hive file involved. One test parses a
 * hand-written hive, looks up its keys and values, then formats the tree and parses that again;
 * the other runs single strings through escape and unescape. Together they pin a reader that
 * accepts more than escape produces, such as raw UTF-8.
 */
#include <gtest/gtest.h>

#include "platform/registry/HiveText.h"

using platform::registry::HiveKey;
using platform::registry::HiveText;
using platform::registry::Value;

// The text form is what users and installers write by hand (machine.reg), so it is read as a
// file format in its own right, not only through what the writer produces.
TEST(HiveText, ReadsHandWrittenText)
{
    // RootValue stands before the first section and so belongs to the root key. The last section
    // names an earlier key in other case, so Second must join that key rather than make a new one.
    const std::string text = "; comment\r\n"
                             "\"RootValue\"=int:-3\r\n"
                             "\r\n"
                             "[Software\\Brellion]\r\n"
                             "@=str:\"caf\xc3\xa9 raw UTF-8\"\r\n"
                             "[Software\\Brellion\\Tellora\\Paths]\n"
                             "\"Lame Encoder\"=str:\"/usr/lib/libmp3lame.so.0\"\n"
                             "\"Blob\"=bin:00FFa0\n"
                             "[software\\BRELLION]\n"
                             "\"Second\"=str:\"%0Anewline\"\n";
    const HiveText::Parsed parsed = HiveText::parse(text);
    EXPECT_TRUE(parsed.clean);
    EXPECT_EQ(*parsed.root.findValue("RootValue"), Value(-3));
    const HiveKey* brellion = parsed.root.find({ "Software", "Brellion" });
    ASSERT_NE(brellion, nullptr);
    EXPECT_EQ(*brellion->findValue(""), Value(std::string("caf\xc3\xa9 raw UTF-8")));
    EXPECT_EQ(*brellion->findValue("second"), Value(std::string("\nnewline")));
    const HiveKey* paths = parsed.root.find({ "software", "brellion", "tellora", "paths" });
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(*paths->findValue("Lame Encoder"), Value(std::string("/usr/lib/libmp3lame.so.0")));
    EXPECT_EQ(*paths->findValue("Blob"), Value(std::vector<std::uint8_t> { 0x00, 0xff, 0xa0 }));

    // Formatting and parsing again gives the same file.
    const std::string formatted = HiveText::format(parsed.root);
    const HiveText::Parsed again = HiveText::parse(formatted);
    EXPECT_TRUE(again.clean);
    // Compared with the first formatted text, not with the input, which mixes line endings and
    // opens one key twice.
    EXPECT_EQ(HiveText::format(again.root), formatted);
    EXPECT_NE(formatted.find(
                  "[Software\\Brellion\\Tellora\\Paths]\n\"Lame Encoder\"=str:\"/usr/lib/libmp3lame.so.0\""),
        std::string::npos)
        << formatted;
}

TEST(HiveText, EscapesOnlyWhatWouldBreakALine)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "plain text / with spaces", "plain text / with spaces" },
        { "a=b", "a%3Db" },
        { "[x]", "%5Bx%5D" },
        { "\"%\\", "%22%25%5C" },
        { "\n\r\t", "%0A%0D%09" },
        { "\xc3\xa9", "%C3%A9" },
        { std::string(1, '\0'), "%00" },
    };
    for (const auto& [raw, escaped] : cases) {
        EXPECT_EQ(HiveText::escape(raw), escaped);
        std::string back;
        EXPECT_TRUE(HiveText::unescape(escaped, back)) << escaped;
        EXPECT_EQ(back, raw);
    }
    std::string out;
    for (const char* bad : { "%", "%4", "%G0", "a=b", "x\"y", "back\\slash" })
        EXPECT_FALSE(HiveText::unescape(bad, out)) << bad;
}
