/*
 * Converts tiles and entities to and from the compact text records of a level chunk. Writers split
 * a cell into chunk-relative digits through position_digits; parsers take the chunk index back as
 * an argument, because a record does not hold it. Failures are reported through the return value
 * and an optional error pointer, and a failed write or append leaves the output as it was.
 */
#include "editor/level_records.h"

#include <charconv>
#include <cstdio>

#include "editor/level_digits.h"

namespace kestrin {

namespace {

// 0..63 is what one digit can hold; callers test with this before digit_char.
bool digit_ok(int64_t v) {
    return v >= 0 && v <= 63;
}

std::string cell_text(eng::Vector2i c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "(%d, %d)", c.x, c.y);
    return buf;
}

// The two position digits of a cell in its chunk; false when the row does not fit.
bool position_digits(eng::Vector2i cell, char out[2], std::string* error, const char* what) {
    // The chunk is the floor of column / 32, so x is 0..31 even left of zero and only the row
    // needs a check. Cell (-1, 1) lies in chunk -1 and gives digits 31 and 31.
    const int64_t chunk = chunk_of_column(cell.x);
    const int64_t x = int64_t(cell.x) - chunk * kChunkWidth;
    const int64_t y = int64_t(cell.y) + kRowOffset;
    if (!digit_ok(y)) {
        if (error) *error = std::string(what) + " at " + cell_text(cell) + ": row outside -30..33";
        return false;
    }
    out[0] = digit_char(x);
    out[1] = digit_char(y);
    return true;
}

}  // namespace

bool in_editing_area(eng::Vector2i cell) {
    return cell.x >= kMinColumn && cell.x <= kMaxColumn && cell.y >= kMinRow && cell.y <= kMaxRow;
}

int64_t chunk_of_column(int64_t column) {
    // Plain division rounds toward zero and would put column -1 in chunk 0. The negative branch
    // rounds away from zero instead: -1 and -32 give -1, -33 gives -2.
    return column >= 0 ? column / kChunkWidth : -((-column + kChunkWidth - 1) / kChunkWidth);
}

std::optional<int64_t> parse_chunk_key(std::string_view key) {
    if (key.empty() || key.front() == '+') return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
    // Parsing must stop exactly at the end of the key, so "12a" is refused; a number too large for
    // int64_t sets ec.
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    if (v < kMinChunk || v > kMaxChunk) return std::nullopt;
    return v;
}

bool write_tile_record(char* out, eng::Vector2i cell, int source, eng::Vector2i atlas, std::string* error) {
    char pos[2];
    if (!position_digits(cell, pos, error, "tile")) return false;
    if (!digit_ok(atlas.x) || !digit_ok(atlas.y)) {
        if (error)
            *error =
                "tile at " + cell_text(cell) + ": atlas coordinates " + cell_text(atlas) + " outside 0..63";
        return false;
    }
    if (!digit_ok(source)) {
        if (error)
            *error =
                "tile at " + cell_text(cell) + ": source id " + std::to_string(source) + " outside 0..63";
        return false;
    }
    // Nothing is written until every field has passed, which keeps out untouched on failure.
    out[0] = pos[0];
    out[1] = pos[1];
    out[2] = digit_char(atlas.x);
    out[3] = digit_char(atlas.y);
    out[4] = digit_char(source);
    out[5] = '=';
    return true;
}

bool append_tile_record(std::string& run, eng::Vector2i cell, int source, eng::Vector2i atlas,
                        std::string* error) {
    char rec[6];
    if (!write_tile_record(rec, cell, source, atlas, error)) return false;
    run.append(rec, 6);
    return true;
}

std::optional<TileRecord> parse_tile_record(std::string_view record, int64_t chunk, std::string* error) {
    if (record.size() != 5) {
        if (error) *error = "tile record \"" + std::string(record) + "\" is not five digits";
        return std::nullopt;
    }
    int d[5];
    for (int i = 0; i < 5; ++i) {
        d[i] = digit_value(record[size_t(i)]);
        // The first digit is a column within the chunk, so 32..63 is refused; it would land in a
        // later chunk.
        if (d[i] < 0 || (i == 0 && d[i] >= kChunkWidth)) {
            if (error) *error = "tile record \"" + std::string(record) + "\" has a bad digit";
            return std::nullopt;
        }
    }
    TileRecord t;
    // Chunk 2 with digits 5 and 0 gives column 69, row -30. The cast to int holds for chunks
    // within kMinChunk..kMaxChunk, the range parse_chunk_key accepts.
    t.cell = {int(chunk * kChunkWidth + d[0]), d[1] - kRowOffset};
    t.atlas = {d[2], d[3]};
    t.source = d[4];
    return t;
}

bool append_entity_record(std::string& run, eng::Vector2i tile, std::string_view id, std::string_view fields,
                          std::string* error) {
    char pos[2];
    if (!position_digits(tile, pos, error, "entity")) return false;
    // The id must hold neither ',' nor '=', and the fields no '=', since these characters end an
    // id and a record on reading.
    run.append(pos, 2);
    run += ',';
    run += id;
    run += fields;
    run += '=';
    return true;
}

std::optional<EntityRecord> parse_entity_record(std::string_view record, int64_t chunk, std::string* error) {
    const size_t comma = record.find(',');
    const int x = record.size() >= 2 ? digit_value(record[0]) : -1;
    const int y = record.size() >= 2 ? digit_value(record[1]) : -1;
    // A comma at index 2 also proves that the record has at least three characters, which
    // substr(3) below relies on. The id after it may be empty.
    if (comma != 2 || x < 0 || x >= kChunkWidth || y < 0) {
        if (error) *error = "entity record \"" + std::string(record) + "\" does not start with a position";
        return std::nullopt;
    }
    EntityRecord e;
    e.tile = {int(chunk * kChunkWidth + x), y - kRowOffset};
    std::string_view rest = record.substr(3);
    size_t next = rest.find(',');
    e.id.assign(rest.substr(0, next));
    // Empty fields are kept so that later ones stay in position: "07,1,,3" gives id "07" and
    // fields "1", "" and "3".
    while (next != std::string_view::npos) {
        rest = rest.substr(next + 1);
        next = rest.find(',');
        e.fields.emplace_back(rest.substr(0, next));
    }
    return e;
}

}  // namespace kestrin
