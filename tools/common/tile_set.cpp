/*
 * Gathers two-bit tiles from text blocks and turns them into pattern bytes, an iNES image and its
 * digest. add_source() may run for several sources; the tiles, the defined flags and the named
 * blocks carry over between calls, so a clash between two sources is caught like one inside a
 * single source. encode_chr() packs the whole bank at exactly the size build_ines() insists on,
 * and rom_digest() works on the bytes behind the header of such an image.
 */
#include "tile_set.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kestrin::gfx {

// Every tile starts as all zeros, so numbers that no block covers encode as blank tiles.
TileSet::TileSet() : tiles_(TILE_COUNT, Tile{}), defined_(TILE_COUNT, false) {}

int TileSet::defined_count() const {
    int n = 0;
    for (bool d : defined_) n += d ? 1 : 0;
    return n;
}

// The pointer refers to the map's own entry, which stays in place when further blocks are added.
const TileBlock* TileSet::find(const std::string& name) const {
    auto it = blocks_.find(name);
    return it == blocks_.end() ? nullptr : &it->second;
}

// Each pass of the outer loop handles one block: check the header, read the pixel rows, then
// register the block. The first mistake throws, and blocks completed before it remain in the set.
void TileSet::add_source(const SourceText& src) {
    const auto& lines = src.lines();
    size_t i = 0;
    while (i < lines.size()) {
        const SourceLine& head = lines[i];
        if (is_blank_or_comment(head.text)) {
            ++i;
            continue;
        }
        auto words = split_words(head.text);
        // words[0] exists because blank lines were skipped above.
        if (words[0] != "@" || words.size() < 3 || words.size() > 4)
            src.fail(head.number, "expected a block header \"@ <first tile> <columns>x<rows> [name]\"");
        TileBlock block;
        block.file = src.name();
        block.line = head.number;
        long long first = 0, cols = 0, rows = 0;
        if (!parse_int(words[1], first)) src.fail(head.number, "bad tile number \"" + words[1] + "\"");
        size_t x = words[2].find('x');
        if (x == std::string::npos || !parse_int(words[2].substr(0, x), cols) ||
            !parse_int(words[2].substr(x + 1), rows) || cols < 1 || rows < 1 || cols > 32 || rows > 32)
            src.fail(head.number, "bad block size \"" + words[2] + "\"");
        // The sum is one past the block's last tile, so 512 itself is allowed. A 2x2 block at 510
        // gives 514 and the message names tile 513.
        if (first < 0 || first + cols * rows > TILE_COUNT)
            src.fail(head.number, "tile index " +
                                      std::to_string(first < 0 ? first : first + cols * rows - 1) +
                                      " outside 0.." + std::to_string(TILE_COUNT - 1));
        block.first = int(first);
        block.columns = int(cols);
        block.rows = int(rows);
        block.name = words.size() == 4 ? words[3] : "";
        if (!block.name.empty() && blocks_.count(block.name)) {
            const TileBlock& other = blocks_.at(block.name);
            src.fail(head.number, "block name \"" + block.name + "\" already used at " + other.file + ":" +
                                      std::to_string(other.line));
        }
        // Overlaps are checked before any pixel is stored, so a clashing block can't overwrite a
        // tile defined earlier.
        for (int t = block.first; t < block.first + block.columns * block.rows; ++t)
            if (defined_[size_t(t)]) src.fail(head.number, "tile " + std::to_string(t) + " is defined twice");
        ++i;
        const int width = block.columns * 8, height = block.rows * 8;
        // y and i advance together, which leaves i on the line after the last row, where the outer
        // loop looks for the next header.
        for (int y = 0; y < height; ++y, ++i) {
            // Blank lines, comments and a new header all end a block early, so none may stand
            // between pixel rows. The blank test comes first and guarantees that text[0] exists.
            if (i >= lines.size() || is_blank_or_comment(lines[i].text) || lines[i].text[0] == '@')
                src.fail(i < lines.size() ? lines[i].number : head.number,
                         "block needs " + std::to_string(height) + " pixel rows, found " + std::to_string(y));
            const std::string& row = lines[i].text;
            if (int(row.size()) != width)
                src.fail(lines[i].number, "row is " + std::to_string(row.size()) + " pixels long, expected " +
                                              std::to_string(width));
            for (int px = 0; px < width; ++px) {
                char c = row[size_t(px)];
                // Characters below '0' turn negative and those above '3' exceed 3, so one range
                // test rejects both.
                int v = c == '.' ? 0 : c - '0';
                if (v < 0 || v > 3)
                    src.fail(lines[i].number, std::string("unknown palette character '") + c +
                                                  "' at column " + std::to_string(px + 1) +
                                                  " (use . 0 1 2 3)");
                // The divisions pick the tile and the remainders the pixel in it. For a two-column
                // block at tile 10, px 9 and y 10 give tile 10 + 1 * 2 + 1 = 13, pixel 2 * 8 + 1 =
                // 17.
                tiles_[size_t(block.tile_at(px / 8, y / 8))][size_t((y % 8) * 8 + px % 8)] = uint8_t(v);
            }
        }
        for (int t = block.first; t < block.first + block.columns * block.rows; ++t)
            defined_[size_t(t)] = true;
        // An unnamed block still fills its tiles but can't be looked up through find().
        if (!block.name.empty()) blocks_[block.name] = block;
    }
}

std::string TileSet::encode_chr() const {
    std::string chr(CHR_SIZE, '\0');
    for (int n = 0; n < TILE_COUNT; ++n) {
        const Tile& t = tiles_[size_t(n)];
        for (int y = 0; y < 8; ++y) {
            uint8_t p0 = 0, p1 = 0;
            for (int x = 0; x < 8; ++x) {
                uint8_t v = t[size_t(y * 8 + x)];
                // The low bit of the value goes to plane 0 and the high bit to plane 1. A row 0 1
                // 2 3 0 0 0 0 gives p0 = 0x50 and p1 = 0x30.
                p0 |= uint8_t((v & 1) << (7 - x));
                p1 |= uint8_t(((v >> 1) & 1) << (7 - x));
            }
            chr[size_t(n * 16 + y)] = char(p0);
            chr[size_t(n * 16 + 8 + y)] = char(p1);
        }
    }
    return chr;
}

std::string build_ines(const std::string& chr) {
    // The replace() calls below keep the image at INES_SIZE only when the bank has exactly this
    // size.
    if (chr.size() != CHR_SIZE) throw std::runtime_error("the CHR bank must be 8192 bytes");
    std::string rom(INES_SIZE, '\0');
    const char header[16] = {'N', 'E', 'S', 0x1a, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rom.replace(0, 16, header, 16);
    // PRG: unused space is 0xFF (erased flash); at $8000 "SEI; CLD; JMP $8002" keeps the console
    // idle, and the NMI, reset and IRQ vectors at $FFFA all point there.
    std::string prg(PRG_SIZE, char(0xFF));
    // Addresses are stored low byte first. The jump opcode sits at offset 2, which is $8002, so it
    // jumps to itself.
    const unsigned char program[] = {0x78, 0xD8, 0x4C, 0x02, 0x80};
    for (size_t k = 0; k < sizeof program; ++k) prg[k] = char(program[k]);
    for (size_t v = PRG_SIZE - 6; v < PRG_SIZE; v += 2) {
        prg[v] = char(0x00);
        prg[v + 1] = char(0x80);
    }
    rom.replace(16, PRG_SIZE, prg);
    rom.replace(16 + PRG_SIZE, CHR_SIZE, chr);
    return rom;
}

std::string base64_encode(const std::string& bytes) {
    // Every started group of three bytes becomes four characters, and the extra byte holds the
    // terminating zero that EVP_EncodeBlock writes. One input byte needs 5 bytes here and is cut
    // to 4 below.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n));
    return out;
}

std::string rom_digest(const std::string& rom_bytes) {
    // substr() throws when its start lies past the end, so images of 16 bytes or less are handled
    // apart. 40960 is PRG_SIZE + CHR_SIZE.
    std::string body = rom_bytes.size() > 16 ? rom_bytes.substr(16, 40960) : std::string();
    std::string b64 = base64_encode(body);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(b64.data(), b64.size(), md, &len, EVP_sha256(), nullptr))
        throw std::runtime_error("SHA-256 failed");
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned k = 0; k < len; ++k) {
        hex += digits[md[k] >> 4];
        hex += digits[md[k] & 15];
    }
    return hex;
}

}  // namespace kestrin::gfx
