// Feeds thousands of damaged level files to the loader (run under the sanitizers in CI): every
// one must load without a crash and give only values the layers can take.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "editor/level_document.h"
#include "editor/packed_string.h"
#include "engine/io/json.h"
#include "level_fixtures.h"
#include "test_map.h"

namespace kestrin {
namespace {

using eng::Array;
using eng::Dictionary;
using eng::Variant;
using eng::VariantType;
using V = PropertyValue;

// Sends stderr (thousands of loader warnings) to a file while alive. A sanitizer report of a
// crash lands there too, so the path is printed first.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path) : saved_(::dup(2)) {
        std::printf("loader warnings and sanitizer reports of this run: %s\n", path.c_str());
        // Stdout may be buffered and a crash would lose the line, so it is flushed before the
        // loader runs.
        std::fflush(stdout);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // If the file cannot be opened, stderr stays where it was and the test still runs. After
        // dup2, descriptor 2 refers to the file on its own, so fd can be closed.
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::close(fd);
        }
    }
    ~StderrToFile() {
        // Text still buffered belongs in the file, so it is flushed before descriptor 2 goes back
        // to the original stderr.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }

private:
    int saved_;
};

// Builds the valid document that all the damage starts from. Sublevels 0, 2 and 4 get the same
// content; the others stay as new_level_document leaves them.
Variant seed_document(const EntityIDMap& map) {
    SubLevel s;
    // Columns -16 to 47 fall in chunks -1, 0 and 1, and the rows are -30, -22, -14 and -6, so a
    // sublevel gets 256 tiles. Adding 40 keeps the remainders from going negative: x = -16 gives
    // 24, so layer 4, source 3 and atlas column 11.
    for (int x = -16; x < 48; ++x)
        for (int y = -30; y <= 1; y += 8)
            s.tiles.push_back({(x + 40) % 5, {x, y}, (x + 40) % 7, {(x + 40) % 13, (y + 30) % 11}});
    for (int i = 0; i < 12; ++i) {
        const std::string scene = i % 3 == 0   ? testing::kBlock
                                  : i % 3 == 1 ? testing::kTrack
                                               : testing::kCoin;
        LevelEntity e{i % 5, {i * 9 - 20, -i}, scene, testing::schema(scene)};
        if (scene == testing::kBlock) {
            // The indices follow the block schema's order: 0 is item, 1 is label, 2 is count. The
            // label holds a comma, which also separates the parts of an entity record, and the
            // counts are 0, 900, 1800 and 2700.
            e.properties[0].value = V::scene_path(testing::kMushroom);
            e.properties[1].value = V::of_text("HELLO, THERE");
            e.properties[2].value = V::integer(i * 300);
        } else if (scene == testing::kTrack) {
            e.properties[0].value = V::track_path({{1, 0}, {0, 1}, {-1, 1}});
        }
        s.entities.push_back(std::move(e));
    }
    s.entities.push_back({0, {0, 0}, std::string(kPlayerScene), {}});
    Variant doc = new_level_document();
    for (int i : {0, 2, 4}) save_level(doc, i, s, {"FUZZ", "ME", "A LEVEL", 2}, "1.0", map);
    return doc;
}

// Every choice is drawn from one generator with a fixed seed, so a run repeats with the same
// standard library. Adding, removing or reordering a draw changes all the damage after it, and
// with it the totals checked at the end of the test.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : rng_(seed) {}
    // Gives 0 to n - 1. For n == 0 it returns 0, because n - 1 would wrap to the largest size_t; a
    // caller that indexes with the result must still rule out an empty container.
    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    char any_char() {
        static const std::string interesting = "ABQf/+=%,&!-0123456789{}[]\":\\ \x1f\xff";
        return below(3) == 0 ? char(below(256)) : interesting[below(interesting.size())];
    }
    // The position may equal the size, so an insertion can append. Overwriting and erasing do
    // nothing there, so on an empty string only an insertion has an effect. Truncation can empty
    // the string, and later edits work on what is left.
    void bytes(std::string& s, size_t edits) {
        for (size_t i = 0; i < edits; ++i) {
            const size_t at = below(s.size() + 1);
            switch (below(4)) {
                case 0:
                    if (at < s.size()) s[at] = any_char();
                    break;
                case 1:
                    s.insert(s.begin() + ptrdiff_t(at), any_char());
                    break;
                case 2:
                    if (at < s.size()) s.erase(at, 1 + below(8));
                    break;
                case 3:
                    s.resize(at);
                    break;
            }
        }
    }
    Variant random_value() {
        switch (below(7)) {
            case 0:
                return Variant();
            case 1:
                return Variant(double(below(100000)) - 50000.0);
            case 2:
                return Variant(std::string(below(12), 'A'));
            case 3:
                return Array{1, "x"};
            case 4:
                // Shaped like a chunk with a well-formed run, but placed where a sublevel or one
                // of its members is expected.
                return Dictionary{{"Tiles", compress_string("AAAAA=")}};
            case 5:
                return Variant(bool(below(2)));
            default:
                return Dictionary{};
        }
    }
    // Damages one packed run, Data or BG string, or node of a sublevel in place.
    void tree(Variant& doc) {
        // Levels itself is never replaced, only what it holds, so it is still an array when
        // several calls damage the same document.
        Array& levels = doc.dictionary_ref()["Levels"].array_ref();
        if (levels.empty()) return;
        Variant& sub = levels[below(levels.size())];
        // An earlier call may have left a number, a string or an empty dictionary here. It has no
        // member to pick, so it is replaced whole.
        if (!sub.is(VariantType::DICTIONARY) || sub.as_dictionary().empty()) {
            sub = random_value();
            return;
        }
        Dictionary& d = sub.dictionary_ref();
        // Of the ten picks, 0 damages Data, 1 BG, 2 replaces a whole member, 3 adds a chunk key, 4
        // and 5 damage packed text, and 6 to 9 damage the unpacked run.
        const size_t pick = below(10);
        if (pick == 0) {
            std::string data = d.get("Data").as_string();
            bytes(data, 1 + below(4));
            d["Data"] = data;
        } else if (pick == 1) {
            std::string bg = d.get("BG").as_string();
            bytes(bg, 1 + below(4));
            d["BG"] = bg;
        } else if (pick == 2) {
            d[d.key_at(below(d.size()))] = random_value();
        } else {
            Variant& layers = d["Layers"];
            // Pick 2 of an earlier call may have put another kind of value here, so each level is
            // checked on the way down.
            if (!layers.is(VariantType::ARRAY) || layers.as_array().empty()) return;
            Variant& layer = layers.array_ref()[below(layers.as_array().size())];
            if (!layer.is(VariantType::DICTIONARY) || layer.as_dictionary().empty()) return;
            Dictionary& chunks = layer.dictionary_ref();
            const size_t c = below(chunks.size());
            // Chunks are 32 columns wide, so two of these keys reach the ends of a 32-bit int:
            // 67108863 * 32 + 31 = 2147483647 and -67108864 * 32 = -2147483648.
            if (pick == 3) {
                // A new key, often an awkward one.
                static const char* keys[] = {"-0",
                                             "0x1",
                                             "9223372036854775807",
                                             "-9223372036854775808",
                                             "67108863",
                                             "-67108864",
                                             "1e3",
                                             "",
                                             "07"};
                const Variant copy = chunks.value_at(c);
                chunks[keys[below(std::size(keys))]] = copy;
                return;
            }
            Variant& chunk = chunks.value_at_mut(c);
            if (!chunk.is(VariantType::DICTIONARY)) return;
            const char* member = below(2) ? "Tiles" : "Entities";
            const std::string packed = chunk.as_dictionary().get(member).as_string();
            if (pick <= 5) {
                std::string p = packed;
                bytes(p, 1 + below(3));
                chunk.dictionary_ref()[member] = p;
            } else {
                // Damage the run itself and pack it properly, so the record readers see it.
                std::string run = decompress_string(packed).bytes;
                bytes(run, 1 + below(6));
                chunk.dictionary_ref()[member] = compress_string(run);
            }
        }
    }

private:
    std::mt19937 rng_;
};

TEST(LevelFuzz, DamagedFilesLoadSafely) {
    const EntityIDMap map = testing::test_map();
    const Variant seed = seed_document(map);
    const std::string seed_text = level_file_text(seed);
    Mutator m(20261231);
    size_t parsed = 0, loaded_tiles = 0, loaded_entities = 0;
    // The process id keeps runs that share a temp directory from writing to the same file.
    StderrToFile quiet((std::filesystem::temp_directory_path() /
                        ("editor_fuzz_stderr_" + std::to_string(::getpid()) + ".txt"))
                           .string());
    for (int iter = 0; iter < 3000; ++iter) {
        Variant doc;
        if (iter % 3 == 0) {
            std::string text = seed_text;
            m.bytes(text, 1 + m.below(6));
            LevelFileParse p = parse_level_file(text, "fuzz.lvl");
            // Refusing damaged text is a valid outcome, so the round ends without being counted.
            if (!p.ok()) continue;
            doc = p.document;
        } else {
            // Each round starts again from the undamaged seed, so damage adds up only over the one
            // to three calls below.
            doc = seed;
            for (size_t k = 0, n = 1 + m.below(3); k < n; ++k) m.tree(doc);
            // Through the text as a downloaded file would come (a damaged Data or BG string may
            // hold bytes that are not UTF-8, which no JSON reader takes: load the tree then).
            if (iter % 10 == 1) {
                LevelFileParse p = parse_level_file(level_file_text(doc), "fuzz.lvl");
                if (p.ok()) doc = p.document;
            }
        }
        // Counts the rounds that reach the loader: all 2000 that damage the tree, and those of the
        // 1000 text rounds that still parse.
        ++parsed;
        for (int i = 0; i < kSubLevelCount; ++i) {
            const LoadedSubLevel s = load_sublevel(doc, i, map, {}, {}, "fuzz.lvl");
            for (const auto& t : s.tiles) {
                ASSERT_TRUE(t.layer >= 0 && t.layer < kLevelLayerCount);
                ASSERT_TRUE(t.source >= 0 && t.source < 64 && t.atlas.x >= 0 && t.atlas.x < 64 &&
                            t.atlas.y >= 0 && t.atlas.y < 64);
                // A row is one digit from 0 to 63 less 30: f (31) is row 1 and / (63) is row 33.
                // This is the range of the format, wider than the editing area, which ends at row
                // 1.
                ASSERT_TRUE(t.cell.y >= -30 && t.cell.y <= 33);
            }
            for (const auto& e : s.entities) {
                ASSERT_TRUE(e.layer >= 0 && e.layer < kLevelLayerCount);
                // Entities with an unknown id must already have been dropped. The assertion ends
                // the test on failure, so the find below is not dereferenced for a missing id.
                ASSERT_TRUE(map.has(e.id));
                ASSERT_EQ(map.find(e.id)->scene, e.scene);
                std::vector<EntityProperty> props = testing::schema(e.scene);
                apply_property_fields(props, e.fields, map, e.scene);
                for (const auto& p : props) {
                    // Only integers have a range to check; for the other kinds, applying the
                    // fields without a crash is the test.
                    if (p.value.kind == PropertyKind::INT) {
                        EXPECT_TRUE(p.value.number >= -1 && p.value.number <= 4095);
                    }
                }
            }
            ASSERT_TRUE(s.data.theme >= 0 && s.data.theme < int(kLevelThemes.size()));
            ASSERT_TRUE(s.data.music >= 0 && s.data.music < int(kMusicTracks.size()));
            ASSERT_TRUE(s.data.campaign >= 0 && s.data.campaign < int(kCampaigns.size()));
            ASSERT_TRUE(s.data.time_of_day >= 0 && s.data.time_of_day < 2);
            loaded_tiles += s.tiles.size();
            loaded_entities += s.entities.size();
        }
        const LevelInfo info = read_level_info(doc);
        ASSERT_TRUE(info.difficulty >= 0 && info.difficulty <= 4);
    }
    // The mutations must leave most files readable, or the loader is not being exercised.
    std::printf("%zu of 3000 files parsed, %zu tiles and %zu entities loaded\n", parsed, loaded_tiles,
                loaded_entities);
    EXPECT_GT(parsed, 1800u);
    // The seed holds 768 tiles and at most 39 entities over its three sublevels, so 3000 undamaged
    // copies would give 2304000 tiles and up to 117000 entities. The limits leave room for what
    // the damage removes; check them again when the seed or the mutations change.
    EXPECT_GT(loaded_tiles, 700000u);
    EXPECT_GT(loaded_entities, 50000u);
}

}  // namespace
}  // namespace kestrin
