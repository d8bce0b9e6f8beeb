#include <gtest/gtest.h>

#include "editor/packed_string.h"

namespace kestrin {
namespace {

// Packed texts as any zlib at its default level writes them.
TEST(PackedString, Vectors) {
    struct Case {
        const char* run;
        const char* packed;
    };
    const Case cases[] = {
        {"", ""},
        {"QAAAA=", "eJwLdAQCWwAFtwGT"},
        {"AAAAA=BAAAA=", "eJxzdAQCWycwCQATwAMG"},
        {"ABCDE=", "eJxzdHJ2cbUFAAV1AY0%"},        // one '=' of padding
        {"AC,AB,B=", "eJxzdNZxdNJxsgUACH8B3w%%"},  // two
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compress_string(c.run), c.packed) << c.run;
        eng::BytesResult back = decompress_string(c.packed);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.bytes, c.run);
    }
}

TEST(PackedString, ReadsStreamsOfAnyCompressionLevel) {
    // zlib level 9 of "AAAAA=" (another writer's choice of level).
    eng::BytesResult r = decompress_string("eNpzdAQCWwAFVwGD");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.bytes, "AAAAA=");
}

TEST(PackedString, BadTextIsAnError) {
    for (const char* bad : {"eJxzdHJ2cbUFAAV1AY0", "!!!!", "eJxzdHJ2cbUFAAV1AYA%", "AAAA"}) {
        eng::BytesResult r = decompress_string(bad);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_TRUE(r.bytes.empty());
    }
}

TEST(PackedString, InflateIsCapped) {
    const std::string big(kMaxUnpackedRun + 1, 'A');
    const std::string packed = compress_string(big);
    EXPECT_LT(packed.size(), size_t(16) << 10);  // a bomb: tiny text, huge run
    EXPECT_FALSE(decompress_string(packed).ok());
    eng::BytesResult fits = decompress_string(packed, big.size());
    ASSERT_TRUE(fits.ok());
    EXPECT_EQ(fits.bytes.size(), big.size());
}

}  // namespace
}  // namespace kestrin
