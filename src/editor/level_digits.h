// The digit alphabet of level files: every number in a record or settings string is written
// with these 64 characters, a value below 64 as one digit and a value up to 4095 as two
// (high six bits first). Entity ids are always two digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// "A".."Z", "a".."z", "0".."9", "+", "/": a character's value is its position.
inline constexpr std::string_view base64_charset =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Largest value two digits can hold.
inline constexpr int64_t kMaxTwoDigitValue = 4095;

// Value of one digit, or -1 for a character outside the alphabet.
int digit_value(char c);
// The digit for 0..63; '\0' outside that range.
char digit_char(int64_t value);

// One digit for 0..63, two digits for 64..4095; "" and the console message
// "Value out of range for 2-char base64 encoding." outside 0..4095.
std::string encode_number(int64_t value);
// Always two digits (0 is "AA"); "" and the same message outside 0..4095. Used for entity ids.
std::string encode_two_digits(int64_t value);
// Value of a two-digit token; -1 with "Encoded string must be exactly 2 characters." when the
// length is not 2, -1 with "Invalid character in base64 string." for a character outside the
// alphabet.
int decode_two_digits(std::string_view token);
// A token of one character is a digit, of two a two-digit value; anything else gives -1. Prints
// nothing, for readers that report bad tokens themselves.
int decode_number_token(std::string_view token);

}  // namespace kestrin
