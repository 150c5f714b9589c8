/*
 * Converts between the board's floating-point geometry and whole host coordinates, and moves
 * points between placements. RoundCoord and the floor and ceiling helpers clamp results to the
 * int32 range. StoreCoord writes an interface value back while keeping the stored fraction, and
 * bumps a shared change counter on each write. CosSin gives exact values for quarter turns and is
 * shared by Turn and ArcBox. PlacementChange undoes the old rotation and side, then applies the
 * new ones.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostpcb {
namespace {

constexpr double Pi = 3.14159265358979323846;

// cos and sin of an angle, exact for multiples of 90 degrees.
void CosSin(double degrees, double& c, double& s) {
    // Normalizing first lets angles such as -90 or 450 reach the exact quarter-turn cases.
    double a = NormalizeAngle(degrees);
    if (a == 0) { c = 1; s = 0; }
    else if (a == 90) { c = 0; s = 1; }
    else if (a == 180) { c = -1; s = 0; }
    else if (a == 270) { c = 0; s = -1; }
    else { c = std::cos(a * Pi / 180); s = std::sin(a * Pi / 180); }
}

}  // namespace

int32_t RoundCoord(double v) {
    double r = std::nearbyint(v);  // the default rounding mode: halves to even
    // Clamping before the cast keeps the conversion of a large finite value defined.
    r = std::clamp(r, static_cast<double>(std::numeric_limits<int32_t>::min()),
                   static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(r);
}

namespace {

// RoundCoord(std::floor(v)) and RoundCoord(std::ceil(v)), in whole numbers
// where the result is a coordinate: an integral value needs no rounding.
constexpr double CoordLow = -2147483648.0, CoordHigh = 2147483648.0;

int32_t FloorCoord(double v) {
    // Inside the range, truncation is corrected downwards: -2.5 truncates to -2, which lies above
    // -2.5, so the result is -3.
    if (!(v >= CoordLow && v < CoordHigh)) return RoundCoord(std::floor(v));
    auto whole = static_cast<int64_t>(v);  // towards zero
    if (static_cast<double>(whole) > v) --whole;
    return static_cast<int32_t>(whole);
}

int32_t CeilCoord(double v) {
    // The bounds sit one lower, since the value may step up by one: 2.1 truncates to 2, which is
    // below 2.1, so the result is 3.
    if (!(v > CoordLow - 1 && v < CoordHigh - 1)) return RoundCoord(std::ceil(v));
    auto whole = static_cast<int64_t>(v);
    if (static_cast<double>(whole) < v) ++whole;
    return static_cast<int32_t>(whole);
}

uint64_t g_BoardChanges = 0;
}  // namespace

void NoteBoardChange() { ++g_BoardChanges; }
uint64_t BoardChangeCount() { return g_BoardChanges; }

void StoreCoord(double& stored, int32_t written) {
    NoteBoardChange();
    int32_t current = RoundCoord(stored);
    // With stored 10.4 (current 10), writing 12 gives 12.4, while writing 10 leaves 10.4
    // untouched.
    if (written != current) stored += static_cast<double>(written) - current;
}

double NormalizeAngle(double degrees) {
    if (degrees >= 0 && degrees < 360) return degrees;  // most angles, as fmod would leave them
    if (!std::isfinite(degrees)) return 0;
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360;
    // A tiny negative remainder plus 360 can round to exactly 360, which this step folds back to
    // 0.
    if (a >= 360) a -= 360;
    return a;
}

Turn::Turn(double degrees) { CosSin(degrees, c_, s_); }

// Out of line, so that a 32-bit build rounds the point to doubles where it
// always did.
Point Turn::Apply(Point p, Point centre) const {
    double dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + dx * c_ - dy * s_, centre.y + dx * s_ + dy * c_};
}

Point Rotate(Point p, Point centre, double degrees) { return Turn(degrees).Apply(p, centre); }

pcbapi::TRect Box::Rect() const {
    if (empty_) return {};
    // Shrinking by a millionth keeps a near-integral edge from widening the rectangle by a unit: a
    // right edge of 100.0000001 ceils to 100, not 101.
    return {FloorCoord(left_ + 1e-6), FloorCoord(bottom_ + 1e-6), CeilCoord(right_ - 1e-6), CeilCoord(top_ - 1e-6)};
}

bool Box::FitsCoords() const {
    return empty_ || (left_ + 1e-6 >= CoordLow && bottom_ + 1e-6 >= CoordLow && right_ - 1e-6 <= CoordHigh - 1 &&
                      top_ - 1e-6 <= CoordHigh - 1);
}

bool Box::Intersects(const pcbapi::TRect& r) const {
    if (empty_) return false;
    pcbapi::TRect me = Rect();
    // Edges compare inclusively, so rectangles that only touch intersect.
    return me.Left <= r.Right && me.Right >= r.Left && me.Bottom <= r.Top && me.Top >= r.Bottom;
}

Box ArcBox(Point centre, double radius, double start, double end, double width) {
    Box box;
    double a = NormalizeAngle(start);
    double sweep = NormalizeAngle(end - start);
    if (sweep == 0) sweep = 360;  // equal angles draw the whole circle
    auto add = [&](double deg) {
        double c, s;
        CosSin(deg, c, s);
        box.Add(centre.x + radius * c, centre.y + radius * s);
    };
    add(a);
    add(a + sweep);
    for (int q = 0; q < 4; ++q) {
        double axis = q * 90.0;
        // Start 350 with sweep 30: axis 0 is offset 10 and is added, while axis 90 is offset 100
        // and is not.
        double offset = NormalizeAngle(axis - a);
        if (offset <= sweep) add(axis);
    }
    // The stroke reaches half its width beyond the centre line on each side.
    box.Grow(width / 2);
    return box;
}

PlacementChange::PlacementChange(const Placement& from, const Placement& to)
    : from_(from), to_(to), undo_(-from.rotation), redo_(to.rotation) {}

Point PlacementChange::Apply(Point p) const {
    Point local = undo_.Apply({p.x - from_.position.x, p.y - from_.position.y}, {0, 0});
    if (from_.bottom) local.y = -local.y;
    // When both placements are on the same side, the two flips cancel.
    if (to_.bottom) local.y = -local.y;
    Point placed = redo_.Apply(local, {0, 0});
    return {placed.x + to_.position.x, placed.y + to_.position.y};
}

double PlacementChange::ApplyDirection(double degrees) const {
    double local = degrees - from_.rotation;
    // From rotation 90 on the bottom, direction 120 becomes local 30, then -30.
    if (from_.bottom) local = -local;
    if (to_.bottom) local = -local;
    return NormalizeAngle(local + to_.rotation);
}

void PlacementChange::ApplyArc(double& start, double& end) const {
    double s = ApplyDirection(start), e = ApplyDirection(end);
    if (Mirrors()) std::swap(s, e);
    // A full circle keeps its sweep.
    if (NormalizeAngle(end - start) == 0 && end != start) e = s + 360;
    start = s;
    end = e;
}

}  // namespace hostpcb
