// Tile and entity records: the text runs that a level file packs into its chunks. A chunk
// holds one layer's records for a band of 32 columns; a record stores the column inside the
// band and the row plus 30, each as one digit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace kestrin {

inline constexpr int kChunkWidth = 32;
// Rows are stored plus this (the editing area's rows -30..1 become 0..31).
inline constexpr int kRowOffset = 30;
// Source of the editor-only boundary tiles, which are never stored.
inline constexpr int kBoundaryTileSource = 6;
// Chunk indices whose columns all fit in an int.
inline constexpr int64_t kMinChunk = -(int64_t(1) << 26);
inline constexpr int64_t kMaxChunk = (int64_t(1) << 26) - 1;

// The editing area: every cell the editor can place a tile or an entity on. A level file
// holds nothing else; cells beyond it are refused on loading, since the tile map's quadrant
// arithmetic and the camera only work on coordinates far from the int limits.
inline constexpr int kMinColumn = -16;
inline constexpr int kMaxColumn = 1024 * kChunkWidth - 1;
inline constexpr int kMinRow = -30;
inline constexpr int kMaxRow = 1;
inline constexpr int64_t kFirstAreaChunk = -1;
inline constexpr int64_t kLastAreaChunk = 1023;

bool in_editing_area(eng::Vector2i cell);

// floor(column / 32).
int64_t chunk_of_column(int64_t column);
// The chunk index of a layer object's key: the decimal text of an integer in
// kMinChunk..kMaxChunk (nothing else, no spaces, no '+'); nullopt otherwise.
std::optional<int64_t> parse_chunk_key(std::string_view key);

// Writes a tile record (column-in-chunk, row + 30, atlas x, atlas y, source, '=') into the six
// bytes at out. False, with `error` set and nothing written, when a field does not fit one digit.
bool write_tile_record(char* out, eng::Vector2i cell, int source, eng::Vector2i atlas, std::string* error);
// The same, appended to a run.
bool append_tile_record(std::string& run, eng::Vector2i cell, int source, eng::Vector2i atlas,
                        std::string* error);

struct TileRecord {
    eng::Vector2i cell;  // absolute column and row
    int source = 0;
    eng::Vector2i atlas;
};
// Reads one tile record (without its '=') of chunk `chunk`; nullopt with `error` unless it is
// exactly five digits.
std::optional<TileRecord> parse_tile_record(std::string_view record, int64_t chunk, std::string* error);

// Appends an entity record: position digits, ',', the id, the property fields (each already
// preceded by ','), '='. False, with `error` set and nothing appended, when the position does
// not fit.
bool append_entity_record(std::string& run, eng::Vector2i tile, std::string_view id, std::string_view fields,
                          std::string* error);

struct EntityRecord {
    eng::Vector2i tile;               // absolute tile position
    std::string id;                   // two-digit id ("" when the saver had none)
    std::vector<std::string> fields;  // property fields in order
};
// Reads one entity record (without its '=') of chunk `chunk`; nullopt with `error` when the
// position is not two digits or the record has no id part.
std::optional<EntityRecord> parse_entity_record(std::string_view record, int64_t chunk, std::string* error);

// Calls f(record) for every non-empty record of a run (records end at '='; a last record
// without its '=' is passed too).
template <class F>
void for_each_record(std::string_view run, F&& f) {
    size_t start = 0;
    while (start < run.size()) {
        size_t end = run.find('=', start);
        if (end == std::string_view::npos) end = run.size();
        if (end > start) f(run.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace kestrin
