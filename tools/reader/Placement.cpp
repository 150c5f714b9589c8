/*
 * Turns a placement into the affine map declared in Placement.h and swaps layer numbers for
 * flipped patterns. Angles are first brought into [0, 360), so any quarter turn, including a
 * negative one such as -90, which becomes 270, gets an exact cosine and sine rather than rounded
 * library values.
 */
#include "reader/Placement.h"

#include <cmath>
#include <numbers>

namespace orvexreader {

void CosSin(double degrees, double& c, double& s) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    if (d == 0) {
        c = 1, s = 0;
    } else if (d == 90) {
        c = 0, s = 1;
    } else if (d == 180) {
        c = -1, s = 0;
    } else if (d == 270) {
        c = 0, s = -1;
    } else {
        c = std::cos(d * std::numbers::pi / 180), s = std::sin(d * std::numbers::pi / 180);
    }
}

TPlacementMap MapOf(const TPlacement& placement) {
    double c = 1, s = 0;
    CosSin(placement.Rotation, c, s);
    // Flipped: x -> -x, then a clockwise turn; else a counter-clockwise turn.
    if (placement.Flipped) return {-c, s, s, c, placement.X, placement.Y};
    return {c, -s, s, c, placement.X, placement.Y};
}

int64_t PlacedLayer(int64_t layer, bool flipped) {
    if (!flipped) return layer;
    switch (layer) {
    case 1: return 2;
    case 2: return 1;
    case 4: return 5;
    case 5: return 4;
    case 6: return 7;
    case 7: return 6;
    case 8: return 9;
    case 9: return 8;
    case 10: return 11;
    case 11: return 10;
    default: return layer;
    }
}

}  // namespace orvexreader
