/*
 * Checks the base-64 digits in which level text holds numbers: single characters, numbers of one
 * or two digits, and ids of exactly two. Two digits reach from 0 to 4095; beyond that encoding
 * gives "" and decoding a bad token gives -1. LogCapture collects the messages, so the tests also
 * see when one is printed.
 */
#include <gtest/gtest.h>

#include "editor/level_digits.h"
#include "log_capture.h"

namespace kestrin {
namespace {

using testing::LogCapture;

TEST(LevelDigits, AlphabetValues) {
    EXPECT_EQ(digit_value('A'), 0);
    EXPECT_EQ(digit_value('Z'), 25);
    EXPECT_EQ(digit_value('a'), 26);
    EXPECT_EQ(digit_value('z'), 51);
    EXPECT_EQ(digit_value('0'), 52);
    EXPECT_EQ(digit_value('9'), 61);
    EXPECT_EQ(digit_value('+'), 62);
    EXPECT_EQ(digit_value('/'), 63);
    // '\x80' is negative where char is signed, so it covers a lookup with a value below zero.
    for (char c : {'=', '%', ',', '-', ' ', '\0', '\x80'}) EXPECT_EQ(digit_value(c), -1) << int(c);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(digit_value(digit_char(i)), i);
}

TEST(LevelDigits, NumberTable) {
    struct Case {
        int64_t value;
        const char* number;  // one or two digits
        const char* id;      // always two
    };
    // The first digit counts 64s: 208 is 3 * 64 + 16, so D and Q. 63 and 64 lie on either side of
    // the step to a second digit, and only below it do number and id differ, "/" against "A/".
    const Case cases[] = {{0, "A", "AA"},    {1, "B", "AB"},     {25, "Z", "AZ"},
                          {63, "/", "A/"},   {64, "BA", "BA"},   {208, "DQ", "DQ"},
                          {400, "GQ", "GQ"}, {4032, "/A", "/A"}, {4095, "//", "//"}};
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(encode_number(c.value), c.number) << c.value;
        EXPECT_EQ(encode_two_digits(c.value), c.id) << c.value;
        EXPECT_EQ(decode_two_digits(c.id), c.value) << c.id;
        EXPECT_EQ(decode_number_token(c.number), c.value) << c.number;
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST(LevelDigits, OutOfRangeGivesEmptyTokenAndMessage) {
    // One below the range, one above it, and 2^40, which would become 0 and pass as "A" if it were
    // cut to 32 bits.
    for (int64_t v : {int64_t(-1), int64_t(4096), int64_t(1) << 40}) {
        LogCapture log;
        EXPECT_EQ(encode_number(v), "");
        EXPECT_EQ(encode_two_digits(v), "");
        // One message from each of the two calls.
        EXPECT_EQ(log.lines.size(), 2u);
        EXPECT_TRUE(log.printed("Value out of range for 2-char base64 encoding."));
    }
}

TEST(LevelDigits, BadTokensDecodeToMinusOne) {
    {
        LogCapture log;
        EXPECT_EQ(decode_two_digits("A"), -1);
        EXPECT_EQ(decode_two_digits("ABC"), -1);
        EXPECT_TRUE(log.printed("Encoded string must be exactly 2 characters."));
    }
    {
        LogCapture log;
        EXPECT_EQ(decode_two_digits("A="), -1);
        EXPECT_EQ(decode_two_digits("!A"), -1);
        EXPECT_TRUE(log.printed("Invalid character in base64 string."));
    }
    // Number tokens may have one digit or two, so "A" is good here though it fails as an id;
    // empty, longer and foreign ones give -1.
    for (const char* t : {"", "ABC", "=", "A%"}) EXPECT_EQ(decode_number_token(t), -1) << t;
}

}  // namespace
}  // namespace kestrin
