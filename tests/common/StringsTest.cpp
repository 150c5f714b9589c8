/*
 * Tests the name and text helpers of common/Strings.h and the number formatter. ShortName replaces
 * space, '/', ':', '\\' and control bytes with '_', then fits the name to a limit by ending it in
 * a check value taken from the unchanged name. ShortPatternName replaces only backslashes and
 * control bytes. EscapeText escapes quotes and backslashes and turns control bytes into '_'
 * without cutting. PrintableText shows invisible characters in bracketed form for reports.
 * FormatFixed follows a process-wide decimal separator.
 */
#include <gtest/gtest.h>

#include "common/NumberFormat.h"
#include "common/Strings.h"

namespace {

struct ShortNameCase {
    const char* Name;
    size_t Limit;
    const char* Expected;
};

TEST(ShortName, ShortensAndReplaces) {
    const ShortNameCase cases[] = {
        {"VERY LONG NET NAME NUMBER 12", 20, "VERY_LONG_NET_NAMEDF"},
        {"GND", 20, "GND"},
        {"A B/C:D\\E", 20, "A_B_C_D_E"},
        {"", 20, ""},
        {"12345678901234567890", 20, "12345678901234567890"},  // exactly the limit: kept whole
    };
    for (const auto& c : cases) EXPECT_EQ(common::ShortName(c.Name, c.Limit), c.Expected) << c.Name;
}

TEST(ShortName, CheckValueIsOverTheUnchangedName) {
    // Same copy after replacement, different originals: different check values.
    const std::string a = common::ShortName("NET WITH A LONG NAME 1", 10);
    // After replacement both read "NET_WITH_A_LONG_NAME_1", so the first 8 characters agree and
    // only the check value differs.
    const std::string b = common::ShortName("NET_WITH_A_LONG_NAME 1", 10);
    EXPECT_EQ(a.substr(0, 8), b.substr(0, 8));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 10u);
}

TEST(ShortPatternName, ReplacesOnlyBackslashes) {
    EXPECT_EQ(common::ShortPatternName("DIP 14/300:A\\B", 30), "DIP 14/300:A_B");
    const std::string longName(40, 'X');
    const std::string shortened = common::ShortPatternName(longName, 30);
    EXPECT_EQ(shortened.size(), 30u);
    EXPECT_EQ(shortened.substr(0, 28), std::string(28, 'X'));
}

TEST(EscapeText, EscapesQuotesAndBackslashes) {
    EXPECT_EQ(common::EscapeText(R"(say "hi" \ bye)"), R"(say \"hi\" \\ bye)");
    EXPECT_EQ(common::EscapeText("plain"), "plain");
}

// Nothing is cut: a cut could split an escape pair (a lone backslash escapes
// the closing quote) or make two names one.
TEST(EscapeText, NeverCuts) {
    // 255 quotes become 255 backslash-quote pairs, 510 characters, none dropped.
    const std::string escaped = common::EscapeText(std::string(255, '"'));
    ASSERT_EQ(escaped.size(), 510u);
    for (size_t i = 0; i < escaped.size(); i += 2) EXPECT_EQ(escaped.substr(i, 2), "\\\"");
    EXPECT_EQ(common::EscapeText(std::string(255, 'a')), std::string(255, 'a'));
    // A trailing backslash is doubled, so it cannot escape the closing quote.
    EXPECT_EQ(common::EscapeText(std::string(254, 'a') + "\\"), std::string(254, 'a') + "\\\\");
}

// No control character reaches the file: each becomes one '_'.
TEST(EscapeText, ReplacesControlCharacters) {
    // The length 11 keeps the embedded NUL; CR, LF, tab, ESC, DEL and NUL each give one '_', and
    // the quote is escaped.
    EXPECT_EQ(common::EscapeText(std::string("G\r\nND\t\x1b\x7f\0\"x", 11)), "G__ND____\\\"x");
    // Bytes at or above 0x80 pass unchanged, so multi-byte UTF-8 text survives.
    EXPECT_EQ(common::EscapeText("\x80\xff caf\xc3\xa9"), "\x80\xff caf\xc3\xa9");
}

TEST(ShortName, ReplacesControlCharactersBeforeCutting) {
    EXPECT_EQ(common::ShortName("G\r\nND", 20), "G__ND");
    EXPECT_EQ(common::ShortPatternName("R\x7f" "0805 x", 30), "R_0805 x");
    EXPECT_FALSE(common::HasControlCharacters("plain \x80"));
    EXPECT_TRUE(common::HasControlCharacters(std::string("a\0", 2)));
    EXPECT_EQ(common::VisibleText("a\tb"), "a_b");
}

TEST(PrintableText, ShowsInvisibleCharactersEscaped) {
    EXPECT_EQ(common::PrintableText(std::string("a\r\n\0\x7f", 5)), "a[0x0D][0x0A][0x00][0x7F]");
    // Only the two separator characters are bracketed; the last multi-byte character stays as it
    // is.
    EXPECT_EQ(common::PrintableText("x\xe2\x80\xa8y\xe2\x80\xa9z\xe2\x80\xa6"), "x[U+2028]y[U+2029]z\xe2\x80\xa6");
}

TEST(ShortStr, CutsAt255) {
    EXPECT_EQ(common::ShortStr(std::string(300, 'x')).size(), 255u);
    EXPECT_EQ(common::ShortStr("abc"), "abc");
}

TEST(FormatFixed, UsesTheProcessDecimalSeparator) {
    // The separator is shared process state; EXPECT does not abort, so the saved value is always
    // restored.
    const char saved = common::DecimalSeparator();
    common::SetDecimalSeparator(',');
    EXPECT_EQ(common::FormatFixed(90, 1), "90,0");
    common::SetDecimalSeparator('.');
    EXPECT_EQ(common::FormatFixed(-2.5, 2), "-2.50");
    common::SetDecimalSeparator(saved);
}

}  // namespace
