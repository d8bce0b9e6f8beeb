/*
 * Converts between numbers and the one or two characters that level files use for them. Single
 * digits go through digit_value and digit_char, and the longer forms are built on these with the
 * high digit first. Failures show in the result, as -1 or an empty string.
 */
#include "editor/level_digits.h"

#include "engine/core/log.h"

namespace kestrin {

namespace {
constexpr const char* kOutOfRange = "Value out of range for 2-char base64 encoding.";
}

int digit_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

char digit_char(int64_t value) {
    if (value < 0 || value > 63) return '\0';
    return base64_charset[size_t(value)];
}

std::string encode_number(int64_t value) {
    // Tested before the split into digits, so digit_char never has to answer with its null
    // character here.
    if (value < 0 || value > kMaxTwoDigitValue) {
        eng::print_line(kOutOfRange);
        return "";
    }
    if (value < 64) return std::string(1, digit_char(value));
    return encode_two_digits(value);
}

std::string encode_two_digits(int64_t value) {
    if (value < 0 || value > kMaxTwoDigitValue) {
        eng::print_line(kOutOfRange);
        return "";
    }
    // For example 100 is 1 * 64 + 36 and gives "Bk".
    return std::string{digit_char(value / 64), digit_char(value % 64)};
}

int decode_two_digits(std::string_view token) {
    if (token.size() != 2) {
        eng::print_line("Encoded string must be exactly 2 characters.");
        return -1;
    }
    const int hi = digit_value(token[0]);
    const int lo = digit_value(token[1]);
    if (hi < 0 || lo < 0) {
        eng::print_line("Invalid character in base64 string.");
        return -1;
    }
    // The result lies in 0..4095, so -1 cannot be mistaken for a value.
    return hi * 64 + lo;
}

int decode_number_token(std::string_view token) {
    if (token.size() == 1) return digit_value(token[0]);
    if (token.size() == 2) {
        const int hi = digit_value(token[0]);
        const int lo = digit_value(token[1]);
        return hi < 0 || lo < 0 ? -1 : hi * 64 + lo;
    }
    return -1;
}

}  // namespace kestrin
