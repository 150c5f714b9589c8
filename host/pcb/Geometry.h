// Plane geometry of the board database: points kept in floating point so that
// a footprint moved and turned away and back lands on the units it started on.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/PcbApi.h"

namespace hostpcb {

struct Point {
    double x = 0, y = 0;
};

// Counts every change of the board database that can move an object or
// change its extent; the spatial index is rebuilt when the count moved.
void NoteBoardChange();
uint64_t BoardChangeCount();

// A length in host units, rounded to the nearest unit (halves to even).
int32_t RoundCoord(double v);

// Writes a coordinate that crossed the interface back into the database: an
// unchanged value keeps the fraction it had, a changed one moves by the
// difference.
void StoreCoord(double& stored, int32_t written);

double NormalizeAngle(double degrees);

// A rotation by an angle, its cosine and sine worked out once for all the
// points it turns; multiples of 90 degrees are exact.
class Turn {
public:
    explicit Turn(double degrees);
    Point Apply(Point p, Point centre) const;

private:
    double c_ = 1, s_ = 0;
};

// Rotation of a point about a centre; multiples of 90 degrees are exact.
Point Rotate(Point p, Point centre, double degrees);

// A box that grows to hold points and boxes; empty until the first one.
class Box {
public:
    // Inline: every object's extent is asked for, a handful of points each.
    void Add(double x, double y) {
        if (empty_) {
            left_ = right_ = x;
            bottom_ = top_ = y;
            empty_ = false;
            return;
        }
        left_ = std::min(left_, x);
        right_ = std::max(right_, x);
        bottom_ = std::min(bottom_, y);
        top_ = std::max(top_, y);
    }
    void Add(const Box& other) {
        if (other.empty_) return;
        Add(other.left_, other.bottom_);
        Add(other.right_, other.top_);
    }
    void Grow(double margin) {
        if (empty_) return;
        left_ -= margin;
        bottom_ -= margin;
        right_ += margin;
        top_ += margin;
    }
    bool Empty() const { return empty_; }
    pcbapi::TRect Rect() const;  // all zero when empty
    // True when Rect() holds the box as it is, with no edge cut back to the
    // range of a coordinate.
    bool FitsCoords() const;
    bool Intersects(const pcbapi::TRect& r) const;

private:
    bool empty_ = true;
    double left_ = 0, bottom_ = 0, right_ = 0, top_ = 0;
};

// The box around an arc of a circle from `start` to `end` degrees (counter-
// clockwise), widened by half the line width.
Box ArcBox(Point centre, double radius, double start, double end, double width);

// Where a component places its primitives: primitive = position + R(rotation) ·
// M(side) · footprint point, with M mirroring top to bottom (y -> -y) on the
// bottom side: the footprint turned over about its x axis, then turned
// counter-clockwise by the rotation. Directions are mirrored alike (d -> -d).
struct Placement {
    Point position;
    double rotation = 0;
    bool bottom = false;
};

// The change from one placement to another, applied to points, directions
// and arcs of the primitives.
class PlacementChange {
public:
    PlacementChange(const Placement& from, const Placement& to);
    Point Apply(Point p) const;
    double ApplyDirection(double degrees) const;
    // An arc from start to end stays counter-clockwise: a mirror exchanges them.
    void ApplyArc(double& start, double& end) const;
    bool Mirrors() const { return from_.bottom != to_.bottom; }

private:
    Placement from_, to_;
    Turn undo_, redo_;  // the turns of `from_` backwards and of `to_`
};

}  // namespace hostpcb
