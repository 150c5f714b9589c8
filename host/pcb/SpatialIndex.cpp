/*
 * Answers rectangle queries against one content's objects through a uniform grid laid over the
 * union of their bounding boxes; Find rebuilds that grid lazily whenever BoardChangeCount has
 * moved. Build keeps each nonempty box in entries_ and records the entry's index in every cell the
 * box covers. Objects covering more than MaxCellsPerObject cells go into large_ instead, tested
 * once per query rather than copied into many cells. A query gathers candidates from large_ and
 * the covered cells, keeps those whose extent meets the rectangle, then sorts and deduplicates
 * them by handle, since an object spanning several cells is collected once per cell.
 */
#include "SpatialIndex.h"

#include <algorithm>
#include <cmath>

#include "Bounds.h"

namespace hostpcb {
namespace {

// An object over more cells than this is kept in the list every query tests.
constexpr int64_t MaxCellsPerObject = 64;

bool Meets(const pcbapi::TRect& a, const pcbapi::TRect& b) {
    // Edges are inclusive, so rectangles that only touch still meet.
    return a.Left <= b.Right && a.Right >= b.Left && a.Bottom <= b.Top && a.Top >= b.Bottom;
}

}  // namespace

// Positions outside the grid count as its edge cells.
int64_t SpatialIndex::Column(int64_t x) const {
    // Positions left of left_ are raised to it and positions beyond the grid are clamped to the
    // last column; the max with 0 keeps the bounds ordered when columns_ is 0.
    return std::clamp<int64_t>((std::max(x, left_) - left_) / cell_, 0, std::max<int64_t>(columns_ - 1, 0));
}
int64_t SpatialIndex::Row(int64_t y) const {
    return std::clamp<int64_t>((std::max(y, bottom_) - bottom_) / cell_, 0, std::max<int64_t>(rows_ - 1, 0));
}

void SpatialIndex::Build(const Database& db, const Content& content) {
    std::vector<Entry>& entries = entries_;
    entries.clear();
    for (const auto& [handle, object] : content.all) {
        const Box box = BoundsOf(db, *object);
        // An object with empty bounds is never stored, so no query finds it.
        if (!box.Empty()) entries.push_back({object, box.Rect()});
    }
    cells_.clear();
    large_.clear();
    if (entries.empty()) {
        columns_ = rows_ = 0;
        return;
    }
    int64_t right = entries[0].extent.Right, top = entries[0].extent.Top;
    left_ = entries[0].extent.Left;
    bottom_ = entries[0].extent.Bottom;
    for (const Entry& e : entries) {
        left_ = std::min<int64_t>(left_, e.extent.Left);
        bottom_ = std::min<int64_t>(bottom_, e.extent.Bottom);
        right = std::max<int64_t>(right, e.extent.Right);
        top = std::max<int64_t>(top, e.extent.Top);
    }
    // About one cell per object over the square around the board.
    const auto side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(entries.size()))));
    cell_ = std::max<int64_t>(1, (std::max(right - left_, top - bottom_) + side) / side);
    columns_ = (right - left_) / cell_ + 1;
    rows_ = (top - bottom_) / cell_ + 1;
    cells_.resize(static_cast<size_t>(columns_ * rows_));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int64_t c0 = Column(e.extent.Left), c1 = Column(e.extent.Right);
        const int64_t r0 = Row(e.extent.Bottom), r1 = Row(e.extent.Top);
        // For example, a box over 9 columns and 8 rows covers 72 cells, which exceeds 64, so it
        // goes to large_.
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > MaxCellsPerObject) {
            large_.push_back(i);
            continue;
        }
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c) cells_[static_cast<size_t>(r * columns_ + c)].push_back(i);
    }
}

std::vector<Object*> SpatialIndex::Find(const Database& db, const Content& content, const pcbapi::TRect& rect) {
    // built_ tells a first build apart from a board whose change count still equals the initial
    // builtAt_ of 0.
    if (!built_ || builtAt_ != BoardChangeCount()) {
        Build(db, content);
        builtAt_ = BoardChangeCount();
        built_ = true;
    }
    std::vector<Object*> found;
    const auto take = [&](size_t i) {
        if (Meets(entries_[i].extent, rect)) found.push_back(entries_[i].object);
    };
    // A reversed rectangle is caught before the cell count, because its c1 - c0 + 1 can be zero or
    // negative and make the product meaningless.
    const bool ordered = rect.Left <= rect.Right && rect.Bottom <= rect.Top;
    const int64_t c0 = Column(rect.Left), c1 = Column(rect.Right);
    const int64_t r0 = Row(rect.Bottom), r1 = Row(rect.Top);
    // A reversed rectangle, or one over more cells than there are objects:
    // every object is tested.
    if (!ordered || (c1 - c0 + 1) * (r1 - r0 + 1) > static_cast<int64_t>(entries_.size())) {
        for (size_t i = 0; i < entries_.size(); ++i) take(i);
        return found;
    }
    for (const size_t i : large_) take(i);
    for (int64_t r = r0; r <= r1; ++r)
        for (int64_t c = c0; c <= c1; ++c)
            for (const size_t i : cells_[static_cast<size_t>(r * columns_ + c)]) take(i);
    // Sorting by handle brings an object collected from several cells together, so unique can drop
    // the repeats.
    std::sort(found.begin(), found.end(), [](const Object* a, const Object* b) { return a->handle < b->handle; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace hostpcb
