/*
 * Checks Base64, SHA-256 and zlib against fixed vectors, round trips and damaged input. The
 * decoders return a BytesResult, so the tests look at ok() before they trust the bytes, and
 * several failures must also leave bytes empty. The zlib tests share sample_bytes() as input and
 * pass a size cap to each inflate call.
 */
#include "engine/io/codecs.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace eng;

TEST(Base64, KnownVectorsBothWays) {
    // RFC 4648 test vectors plus bytes that use '+' and '/'.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf\x00", 4), "+/+/AA=="},
    };
    // The last case gives its length because it ends in a zero byte. Its first three bytes, fb ff
    // bf, split into the six-bit values 62, 63, 62, 63, which are written "+/+/".
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64_encode(bytes), text);
        BytesResult r = base64_decode(text);
        ASSERT_TRUE(r.ok()) << text << ": " << r.error;
        EXPECT_EQ(r.bytes, bytes);
    }
}

TEST(Base64, TruncatedOrForeignTextIsRefused) {
    // In order: two lengths that are no multiple of four, data after padding, a group of nothing
    // but padding, padding before the end, a foreign character, too much padding, and a newline,
    // which is not skipped.
    for (const char* bad : {"Zm9", "Zm9vY", "Zm=v", "Zm9v====", "Zg==Zg==", "Zm9*", "Z===", "Zm9v\n"}) {
        BytesResult r = base64_decode(bad);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_TRUE(r.bytes.empty()) << bad;
    }
}

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room for the length field in the first 64-byte block, so padding
    // runs into a second one.
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Every third byte is random and the rest is repeating text, so the data compresses, but not to
// almost nothing. The fixed seed makes each run see the same bytes.
std::string sample_bytes() {
    std::string s;
    std::mt19937 gen(7);
    for (int i = 0; i < 20000; ++i) s += (i % 3 == 0) ? char(gen() & 0xFF) : "level data "[i % 11];
    return s;
}

TEST(Zlib, EveryLevelDecodesToTheSameBytes) {
    const std::string data = sample_bytes();
    for (int level : {0, 1, 6, 9, -1}) {
        std::string stream = zlib_compress(data, level);
        // Two header bytes plus four bytes of Adler-32 are the least a stream can have; this also
        // guards the indexing below.
        ASSERT_GE(stream.size(), 6u);
        EXPECT_EQ(uint8_t(stream[0]) & 0x0F, 8) << "RFC 1950 header: deflate method";
        EXPECT_EQ((uint8_t(stream[0]) * 256 + uint8_t(stream[1])) % 31, 0) << "header check bits";
        // Level 0 stores the data as it is, so the framing makes the stream longer than the input.
        if (level == 0) {
            EXPECT_GT(stream.size(), data.size());
        }
        if (level == 9) {
            EXPECT_LT(stream.size(), data.size());
        }
        // The cap equals the output size exactly, so it must be inclusive.
        BytesResult r = zlib_inflate(stream, data.size());
        ASSERT_TRUE(r.ok()) << level << ": " << r.error;
        EXPECT_EQ(r.bytes, data);
    }
    BytesResult empty = zlib_inflate(zlib_compress("", 6), 0);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.bytes, "");
}

TEST(Zlib, CapTruncationAndCorruptionAreErrors) {
    // 40 bytes of stream that inflate to a megabyte: the cap stops it early.
    std::string bomb = zlib_compress(std::string(1 << 20, 'A'), 9);
    ASSERT_LT(bomb.size(), 2000u);
    BytesResult capped = zlib_inflate(bomb, 1000);
    EXPECT_FALSE(capped.ok());
    EXPECT_NE(capped.error.find("limit"), std::string::npos);
    EXPECT_TRUE(capped.bytes.empty());
    // The same stream passes with a cap of exactly its size, so the refusal above was due to the
    // cap.
    EXPECT_TRUE(zlib_inflate(bomb, 1 << 20).ok());

    std::string stream = zlib_compress(sample_bytes(), 6);
    BytesResult truncated = zlib_inflate(stream.substr(0, stream.size() / 2), 1 << 20);
    EXPECT_FALSE(truncated.ok());
    EXPECT_NE(truncated.error.find("truncated"), std::string::npos) << truncated.error;
    // The compressed data is still whole here; a cut in the checksum alone must be noticed.
    EXPECT_FALSE(zlib_inflate(stream.substr(0, stream.size() - 1), 1 << 20).ok()) << "missing Adler-32 byte";

    std::string corrupt = stream;
    // The data before the trailer is untouched, so nothing but the checksum comparison can reveal
    // this change.
    corrupt[corrupt.size() - 2] ^= 0x55;  // Adler-32 trailer
    EXPECT_FALSE(zlib_inflate(corrupt, 1 << 20).ok());
    EXPECT_FALSE(zlib_inflate("not zlib at all", 1 << 20).ok());
    EXPECT_FALSE(zlib_inflate(stream + "junk", 1 << 20).ok());
    EXPECT_FALSE(zlib_inflate("", 100).ok());
}

}  // namespace
