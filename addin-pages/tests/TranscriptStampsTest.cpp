#include "addin-pages/TranscriptStamps.h"

#include <gtest/gtest.h>

// The time stamps of a transcript, written after each heard phrase and looked up before the caret.

using namespace tellora::transcript_stamps;

TEST(TranscriptStamps, APhraseEndGetsSecondsWithTenthsOnlyWhenThereAreAny)
{
    struct Case {
        int endTime;
        const char* stamp;
    };
    const Case cases[] = {
        { 2500, "{2.5sec} " },
        { 4000, "{4sec} " },
        { 0, "{0sec} " },
        { 12345, "{12.3sec} " }, // hundredths are dropped, never rounded up
        { 999, "{0.9sec} " },
    };
    for (const Case& c : cases)
        EXPECT_EQ(stampAfter(c.endTime), QString::fromLatin1(c.stamp)) << c.endTime;
}

TEST(TranscriptStamps, TheTimeBeforeTheCaretIsThatOfTheNearestSecondsStamp)
{
    struct Case {
        const char* text;
        const char* caretAfter; // the caret stands right after the first occurrence of this
        int time;
    };
    const Case cases[] = {
        { "{12.3sec} hello", "hello", 12300 },
        { "{7sec} hello", "hello", 7000 },
        { "{0sec}go forward\n{2.5sec} stop", "sto", 2500 },
        { "{0sec}go forward\n{2.5sec} stop", "forw", 0 },
        // Before the first stamp's closing brace there is no stamp yet.
        { "{0sec}go forward", "{0se", -1 },
        { "before {3sec} after", "bef", -1 },
        // Millisecond stamps and other brace pairs are passed over.
        { "{5}", "{5}", -1 },
        { "{5000} go", "go", -1 },
        { "{4sec} go {5} on", "on", 4000 },
        // A brace right after a stamp does not hide it.
        { "{2sec}{5}", "{5}", 2000 },
        { "{1sec}a} b", "b", 1000 },
        // Not a stamp: a letter among the digits, no seconds, no opening brace.
        { "{3sec} go {1x2sec} on", "on", 3000 },
        { "{.5sec} go", "go", -1 },
        { "12sec} go", "go", -1 },
        // Seconds beyond any sound are no number.
        { "{99999999999sec} go", "go", -1 },
        { "", "", -1 },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const QString mark = QString::fromLatin1(c.caretAfter);
        const int caret = int(text.indexOf(mark) + mark.size());
        EXPECT_EQ(timeAtPosition(text, caret), c.time) << c.text << " | caret after " << c.caretAfter;
    }
    // A caret beyond the text counts from its end.
    EXPECT_EQ(timeAtPosition(QStringLiteral("{7sec} x"), 100), 7000);
}
