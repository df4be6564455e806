/*
 * Tests the string and variant helpers: BSTR allocation and length, conversion between UTF-8 and
 * UTF-16, and who owns what after a copy, a move or a clear. Raw BSTR and VARIANT values are freed
 * by hand in the tests, while ComBstr and ComVariant free theirs on destruction. Table-driven
 * cases carry the input beside the expected result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/Com.h"

using namespace platform::com;

TEST(Bstr, LengthPrefixAndEmbeddedZeros)
{
    const char16_t source[] = { u'a', 0, u'b', 0, u'c' };
    BSTR text = SysAllocStringLen(source, 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringByteLen(text), 10u);
    std::uint32_t prefix = 0;
    // The four bytes before the text hold its length in bytes without the terminator: 5 units of 2
    // bytes give 10.
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(text[5], 0); // still usable as a zero-terminated string
    EXPECT_EQ(bstrView(text), std::u16string_view(source, 5));
    EXPECT_EQ(bstrToUtf8(text), std::string("a\0b\0c", 5));
    SysFreeString(text);

    // Null is the empty string for every function.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(bstrToUtf8(nullptr), "");
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);

    // A null source with a length reserves that many zeroed units, unlike SysAllocString, which
    // gives null for null.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(bstrView(zeros), std::u16string_view(u"\0\0\0", 3));
    SysFreeString(zeros);

    BSTR copied = SysAllocString(u"stops at the zero\0hidden");
    EXPECT_EQ(SysStringLen(copied), 17u);
    SysFreeString(copied);
}

TEST(Bstr, Utf8RoundTrip)
{
    // Each number is the length in UTF-16 units, not bytes: "Grüße" is 7 bytes but 5 units. The
    // last entry has five one-unit characters and one surrogate pair, so 7.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        { "", 0 }, { "plain", 5 }, { "Grüße", 5 }, { "日本語のメッセージ", 9 },
        { "mic \xF0\x9F\x8E\x99 on", 9 }, // outside the BMP: two UTF-16 units
        { std::string("zero\0inside", 11), 11 },
        { "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", 7 }, // edges of each length
    };
    for (const auto& [utf8, units] : cases) {
        ComBstr text(utf8);
        EXPECT_EQ(text.length(), units) << utf8;
        EXPECT_EQ(text.toUtf8(), utf8);
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(utf8)), utf8);
    }
}

TEST(Bstr, MalformedTextBecomesReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    // A byte that cannot be part of a valid sequence is replaced on its own and decoding resumes
    // at the next one, so the three bytes E0 80 AF give three replacements, and the "(" after a
    // lone C3 survives.
    const std::vector<std::pair<std::string, std::string>> utf8Cases = {
        { "\xFF", replacement }, { "a\xC3", "a" + replacement }, // cut short
        { "\xC3(", replacement + "(" }, { "\xC0\xAF", replacement + replacement }, // overlong '/'
        { "\xE0\x80\xAF", replacement + replacement + replacement },
        { "\xED\xA0\x80", replacement + replacement + replacement }, // a surrogate
        { "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement }, // past U+10FFFF
    };
    for (const auto& [bad, expected] : utf8Cases)
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(bad)), expected) << bad;

    // A surrogate without its partner is replaced alone; the x after D83C is not swallowed as the
    // missing half.
    const std::vector<std::pair<std::u16string, std::string>> utf16Cases = {
        { std::u16string(1, char16_t(0xD800)), replacement },
        { std::u16string { char16_t(0xDC00), u'x' }, replacement + "x" },
        { std::u16string { char16_t(0xD83C), u'x' }, replacement + "x" },
    };
    for (const auto& [bad, expected] : utf16Cases)
        EXPECT_EQ(utf16ToUtf8(bad), expected);
}

TEST(ComBstr, OwnsItsText)
{
    ComBstr original("first");
    ComBstr copy = original;
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(copy, original);

    ComBstr moved = std::move(original);
    EXPECT_EQ(original.get(), nullptr);
    EXPECT_EQ(moved.toUtf8(), "first");

    // out() frees what was held before the callee fills it (LeakSanitizer checks the rest).
    *moved.out() = bstrFromUtf8("second");
    EXPECT_EQ(moved.toUtf8(), "second");

    // Ownership moves without copying: detach leaves moved empty, adopt takes over the same
    // pointer and copyOf only reads it, so adopted alone frees raw.
    BSTR raw = moved.detach();
    EXPECT_TRUE(moved.empty());
    ComBstr adopted = ComBstr::adopt(raw);
    EXPECT_EQ(adopted.get(), raw);
    EXPECT_EQ(ComBstr::copyOf(raw).toUtf8(), "second");
    EXPECT_TRUE(ComBstr(std::string_view()).empty());
}

TEST(Variant, CopiesOwnTheirStrings)
{
    ComVariant text("spoken words");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    // Overwriting the source drops its string, so the copy can still be read only if it has its
    // own.
    text = ComVariant(3);
    EXPECT_EQ(bstrToUtf8(copy.bstrVal), "spoken words");
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);

    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = 9; // VT_DISPATCH is not carried here
    ComVariant target(5);
    EXPECT_EQ(VariantCopy(&target, &unknown), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(target.toInt64(), 5);
}

TEST(Variant, ReadsBackWhatItHolds)
{
    // An empty optional means the reader must answer nothing for that type instead of converting.
    struct Case {
        ComVariant value;
        VARTYPE type;
        std::optional<std::int64_t> integer;
        std::optional<double> number;
        std::optional<std::string> text;
    };
    // Integers also read as doubles, but 2.5 has no integer reading, so nothing is rounded. True
    // is stored as -1 and still reads back as 1.
    const std::vector<Case> cases = {
        { ComVariant(), VT_EMPTY, std::nullopt, std::nullopt, std::nullopt },
        { ComVariant(-7), VT_I4, -7, -7.0, std::nullopt },
        { ComVariant(3, VT_INT), VT_INT, 3, 3.0, std::nullopt },
        { ComVariant(true), VT_BOOL, 1, 1.0, std::nullopt },
        { ComVariant(2.5), VT_R8, std::nullopt, 2.5, std::nullopt },
        { ComVariant(std::int64_t(1) << 40), VT_I8, std::int64_t(1) << 40, double(std::int64_t(1) << 40),
            std::nullopt },
        { ComVariant("Grüße"), VT_BSTR, std::nullopt, std::nullopt, "Grüße" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.vt, c.type);
        EXPECT_EQ(c.value.toInt64(), c.integer) << c.type;
        EXPECT_EQ(c.value.toDouble(), c.number) << c.type;
        EXPECT_EQ(c.value.toUtf8(), c.text) << c.type;
    }
    EXPECT_EQ(ComVariant(true).boolVal, VARIANT_TRUE);
}
