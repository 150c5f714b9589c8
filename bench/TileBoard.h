// Builds large boards from real ones for the benchmarks: a board description
// (docs/board-format.md) tiled N times, as N copies side by side in a grid.
#pragma once

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

namespace bench {

// Writes `board` (a board document, not a library) tiled `copies` times.
// Copy 0 is the board itself; copy k (k >= 1) has its nets and designators
// renamed with the suffix "_k" (class members follow) and every coordinate
// moved by whole board extents plus a margin, so that no two copies overlap.
// Rules, layers and the other document values are written once. The keys
// come in the order the loader reads them, so that it can stream the arrays.
// Throws std::runtime_error for a library or when the copies would not fit
// into the coordinate range.
void TileBoard(const nlohmann::json& board, int copies, std::ostream& out);

// The same from one file into another.
void TileBoardFile(const std::string& boardPath, int copies, const std::string& outPath);

}  // namespace bench
