// The spatial iterator's index: a grid over the extents of one content's
// objects, so that a query looks at the objects near its rectangle instead of
// the whole board.
#pragma once

#include <cstdint>
#include <vector>

#include "Database.h"

namespace hostpcb {

class SpatialIndex {
public:
    // The content's objects whose extent meets the rectangle, in host order.
    // The grid is rebuilt first when the board changed since it was built.
    std::vector<Object*> Find(const Database& db, const Content& content, const pcbapi::TRect& rect);

private:
    struct Entry {
        Object* object;
        pcbapi::TRect extent;
    };
    std::vector<Entry> entries_;
    void Build(const Database& db, const Content& content);
    int64_t Column(int64_t x) const;
    int64_t Row(int64_t y) const;

    uint64_t builtAt_ = 0;
    bool built_ = false;
    int64_t left_ = 0, bottom_ = 0, cell_ = 1, columns_ = 0, rows_ = 0;
    // Positions in entries_, row by row.
    std::vector<std::vector<size_t>> cells_;
    // Objects spread over many cells, tested by every query.
    std::vector<size_t> large_;
};

}  // namespace hostpcb
