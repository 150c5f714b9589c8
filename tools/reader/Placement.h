// Where a placed pattern puts what its definition holds: the one reading of a
// placement that the picture and the audit share.
//
// A pattern definition is drawn about its own origin. A placement
// `(pattern ... (pt X Y) (rotation θ) ...)` turns it counter-clockwise by θ
// and moves it to (X, Y). With `(isFlipped True)` it is read as readers of
// the format read it: mirrored left to right (x -> -x), then turned
// clockwise by θ, then moved. A flipped pattern's top and bottom layers
// trade places. A text or attribute `(pt X Y) (rotation θ) (isFlipped True)`
// is placed alike about its point: a flipped text at 0 degrees runs from its
// point towards -x, its characters above the baseline, reading backwards.
#pragma once

#include <cstdint>

namespace orvexreader {

struct TPlacement {
    double X = 0, Y = 0;
    double Rotation = 0;  // degrees, as written
    bool Flipped = false;
};

// The affine map p -> (A x + B y + E, C x + D y + F) from a pattern's frame
// to the board's; quarter turns are exact.
struct TPlacementMap {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
};

// cos and sin of a turn in degrees, exact at the quarter turns, so that a
// pattern turned by 90 degrees lands on the very numbers of the file.
void CosSin(double degrees, double& c, double& s);

TPlacementMap MapOf(const TPlacement& placement);

// The board layer that a layer of the pattern lands on: the format's fixed
// top and bottom layers (copper 1/2, mask 4/5, silk 6/7, paste 8/9, assembly
// 10/11) trade places when the pattern is flipped.
int64_t PlacedLayer(int64_t layer, bool flipped);

}  // namespace orvexreader
