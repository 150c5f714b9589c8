#include <cmath>
#include <limits>

#include "Fixture.h"

namespace hostpcb::test {
namespace {

struct BoundsCase {
    const char* object;
    pcbapi::TRect rect;  // in host units
};

const BoundsCase BoundsCases[] = {
    {R"json({"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "width": 10})json", {-50000, -50000, 1050000, 50000}},
    {R"json({"kind": "arc", "x": 0, "y": 0, "radius": 100, "startAngle": 0, "endAngle": 90, "width": 10})json",
     {-50000, -50000, 1050000, 1050000}},
    {R"json({"kind": "arc", "x": 0, "y": 0, "radius": 100, "width": 0})json", {-1000000, -1000000, 1000000, 1000000}},
    {R"json({"kind": "pad", "x": 100, "y": 100, "size": [60, 20], "layer": "TopLayer"})json", {700000, 900000, 1300000, 1100000}},
    {R"json({"kind": "pad", "x": 0, "y": 0, "size": [60, 20], "rotation": 90, "layer": "TopLayer"})json",
     {-100000, -300000, 100000, 300000}},
    {R"json({"kind": "via", "x": 10, "y": 10, "size": 20, "hole": 10})json", {0, 0, 200000, 200000}},
    {R"json({"kind": "text", "text": "ABC", "x": 0, "y": 0, "height": 30, "width": 0})json", {0, 0, 600000, 300000}},
    {R"json({"kind": "text", "text": "ABC", "x": 0, "y": 0, "height": 30, "width": 0, "rotation": 90})json",
     {-300000, 0, 0, 600000}},
    // A mirrored text reads backwards from its point, its characters above the
    // baseline: "AB" covers x 920 to 1000 and y 1000 to 1060, the stroke's half added.
    {R"json({"kind": "text", "text": "AB", "x": 1000, "y": 1000, "height": 60, "width": 10, "mirrored": true})json",
     {9150000, 9950000, 10050000, 10650000}},
    {R"json({"kind": "fill", "x1": 0, "y1": 0, "x2": 200, "y2": 100, "rotation": 90})json", {500000, -500000, 1500000, 1500000}},
    {R"json({"kind": "polygon", "outline": [[0, 0], [100, 0], [100, 50]]})json", {0, 0, 1000000, 500000}},
};

class Bounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(Bounds, FromGeometry) {
    const BoundsCase& c = GetParam();
    THandle board = Open(std::string("{\"objects\": [") + c.object + "]}");
    THandle o = Walk(board, 0, 1).at(0);
    pcbapi::TRect r;
    ASSERT_EQ(PcbApi_QueryObjectBoundingRectangle(o, &r), 0);
    EXPECT_EQ(r.Left, c.rect.Left) << c.object;
    EXPECT_EQ(r.Bottom, c.rect.Bottom) << c.object;
    EXPECT_EQ(r.Right, c.rect.Right) << c.object;
    EXPECT_EQ(r.Top, c.rect.Top) << c.object;
}

INSTANTIATE_TEST_SUITE_P(Table, Bounds, testing::ValuesIn(BoundsCases));

// A mirrored text is the unmirrored one seen from the other side of the
// board: its rectangle is the unmirrored rectangle mirrored left to right
// about the text's point, at every rotation.
TEST(BoundsOfMirroredText, IsTheLeftRightImageOfTheUnmirroredText) {
    struct Case {
        double rotation;
        pcbapi::TRect unmirrored;  // in host units, "AB" 60 mil high at (1000, 1000) without a stroke
    };
    const Case cases[] = {{0, {10000000, 10000000, 10800000, 10600000}},
                          {90, {9400000, 10000000, 10000000, 10800000}},
                          {180, {9200000, 9400000, 10000000, 10000000}},
                          {270, {10000000, 9200000, 10600000, 10000000}},
                          {30, {9700000, 10000000, 10692821, 10919616}}};
    for (const Case& c : cases) {
        const std::string text = R"json({"kind": "text", "text": "AB", "x": 1000, "y": 1000, "height": 60, "width": 0,
            "rotation": )json" + std::to_string(c.rotation);
        THandle board = Open("{\"objects\": [" + text + "}, " + text + R"json(, "mirrored": true}]})json");
        const std::vector<THandle> texts = Walk(board, KindText, 1);
        ASSERT_EQ(texts.size(), 2u);
        pcbapi::TRect plain, mirrored;
        ASSERT_EQ(PcbApi_QueryObjectBoundingRectangle(texts[0], &plain), 0);
        ASSERT_EQ(PcbApi_QueryObjectBoundingRectangle(texts[1], &mirrored), 0);
        EXPECT_EQ(plain.Left, c.unmirrored.Left) << c.rotation;
        EXPECT_EQ(plain.Bottom, c.unmirrored.Bottom) << c.rotation;
        EXPECT_EQ(plain.Right, c.unmirrored.Right) << c.rotation;
        EXPECT_EQ(plain.Top, c.unmirrored.Top) << c.rotation;
        const int32_t twiceX = 20000000;
        EXPECT_EQ(mirrored.Left, twiceX - plain.Right) << c.rotation;
        EXPECT_EQ(mirrored.Right, twiceX - plain.Left) << c.rotation;
        EXPECT_EQ(mirrored.Bottom, plain.Bottom) << c.rotation;
        EXPECT_EQ(mirrored.Top, plain.Top) << c.rotation;
    }
}

TEST(BoundsOfGroups, ComponentAndBoardAreUnions) {
    THandle board = Open(R"json({"components": [{"designator": "", "x": 1000, "y": 1000, "primitives": [
        {"kind": "pad", "x": -100, "size": 20, "layer": "TopLayer"},
        {"kind": "pad", "x": 100, "size": 20, "layer": "TopLayer"}]}],
      "objects": [{"kind": "track", "x1": 0, "y1": 0, "x2": 0, "y2": 0, "width": 20}]})json");
    THandle c = Walk(board, KindComponent, 0).at(0);
    pcbapi::TRect r;
    PcbApi_QueryObjectBoundingRectangle(c, &r);
    EXPECT_EQ(r.Left, 8900000);
    EXPECT_EQ(r.Right, 11100000);
    PcbApi_QueryObjectBoundingRectangle(board, &r);
    EXPECT_EQ(r.Left, -100000);
    EXPECT_EQ(r.Bottom, -100000);
    EXPECT_EQ(r.Right, 11100000);
    EXPECT_EQ(r.Top, 10650000);  // the designator and comment texts at the reference point
}

// A box's rectangle: its sides widened outwards to whole units (a millionth
// of a unit is let pass), clamped to what a coordinate holds. Edges of the
// coordinates' range and both sides of whole numbers.
TEST(BoxRect, RoundsOutwardsToWholeUnits) {
    const double values[] = {-3e9,         -2147483649.5, -2147483649.0, -2147483648.5, -2147483648.0,
                             -2147483647.5, -1000.5,      -1.0000005,    -1.0,          -0.5,
                             -1e-7,        -0.0,          0.0,           1e-7,          0.9999995,
                             1.0,          1.0000005,     1000.5,        2147483646.5,  2147483647.0,
                             2147483647.0000005, 2147483647.5, 2147483648.0, 3e9,       1e300,
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (double v : values) {
        Box box;
        box.Add(v, v);
        const pcbapi::TRect r = box.Rect();
        EXPECT_EQ(r.Left, RoundCoord(std::floor(v + 1e-6))) << v;
        EXPECT_EQ(r.Bottom, RoundCoord(std::floor(v + 1e-6))) << v;
        EXPECT_EQ(r.Right, RoundCoord(std::ceil(v - 1e-6))) << v;
        EXPECT_EQ(r.Top, RoundCoord(std::ceil(v - 1e-6))) << v;
    }
}

}  // namespace
}  // namespace hostpcb::test
