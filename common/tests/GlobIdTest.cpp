/*
 * Checks that GlobId reads its text forms strictly and prints them back in lower case, that
 * identity follows the bytes, and that the free functions on TGlob compare and clear both of its
 * parts. Accepted texts go through from and back out through toHex, so reading and printing are
 * checked against each other.
 */
#include <gtest/gtest.h>

#include "common/Exception.h"
#include "common/GlobId.h"
#include "common/TGlob.h"

using namespace tellora;

TEST(GlobId, FromAcceptsTheThreeTextFormsOnly)
{
    // The first sixteen digits are upper case and the rest lower, so one text shows that both are
    // read.
    const QString digits = QStringLiteral("0123456789ABCDEF0123456789abcdef");
    const QString dashed = QStringLiteral("01234567-89ab-cdef-0123-456789abcdef");
    struct Case {
        QString text;
        bool valid;
    };
    const Case cases[] = {
        { digits.left(31), false }, { digits, true }, { dashed, true }, { u'{' + dashed + u'}', true },
        { digits + QStringLiteral("00"), false }, // 34 characters
        { digits + u'0', false }, // 33
        { u'{' + dashed + QStringLiteral("}0"), false }, // 39
        { QStringLiteral("0123456789ABCDEF0123456789abcdeg"), false }, // not a hex digit
        { QStringLiteral("01234567-89ab-cdef-0123x456789abcdef"), false }, // dash missing
        { QStringLiteral("[01234567-89ab-cdef-0123-456789abcdef]"), false },
        { QString(32, u'0'), true }, // the all-zero GUID is a valid text
    };
    for (const Case& c : cases) {
        const auto glob = GlobId::from(c.text);
        EXPECT_EQ(glob.has_value(), c.valid) << c.text.toStdString();
        // A 38-character text has braces, so mid(1, 36) skips the opening one; a 36-character text
        // is taken from 0.
        if (glob && c.text.size() >= 36) {
            EXPECT_EQ(glob->toHex(true), c.text.mid(c.text.size() == 38 ? 1 : 0, 36).toLower());
        }
    }
    EXPECT_EQ(GlobId::from(digits)->toHex(false), digits.toLower());
    EXPECT_EQ(GlobId::from(digits)->toHex(true), dashed);
}

TEST(GlobId, IdentityAndToString)
{
    const GlobId a = GlobId::createNew();
    const GlobId b = GlobId::createNew();
    EXPECT_FALSE(a.equals(&b));
    EXPECT_FALSE(a.equals(nullptr));
    const auto again = GlobId::from(a.toHex(false));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(a.equals(&*again));
    EXPECT_EQ(again->getBytes(), a.getBytes());
    // Caught by hand because the message is compared too, which EXPECT_THROW alone cannot do.
    try {
        a.toString();
        FAIL() << "toString returned";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), "Not implemented");
    }
}

TEST(TGlob, ClearSameEmpty)
{
    TGlob zero1;
    TGlob zero2;
    EXPECT_TRUE(sameGlob(zero1, zero2));
    EXPECT_TRUE(isEmptyGlob(zero1));
    // With one part zero and the other 7, a check that looked at the first part alone would call
    // this empty.
    TGlob onlyHi { 0, 7 };
    EXPECT_FALSE(isEmptyGlob(onlyHi));
    EXPECT_FALSE(sameGlob(onlyHi, zero1));
    EXPECT_FALSE(sameGlob(TGlob { 7, 0 }, onlyHi));
    clearGlob(onlyHi);
    EXPECT_TRUE(isEmptyGlob(onlyHi));
}
