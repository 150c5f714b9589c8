/*
 * Tests how writing a component record through PcbApi_QueryComponent moves, turns and flips the
 * component's primitives and texts. Take snapshots every placement-dependent field of each
 * primitive through the record queries, and Place reads the record with mode 1, then writes back
 * position, rotation and side with the given mode. Tests compare snapshots across round trips,
 * compare a component turned over through the interface with one loaded with "side": "bottom", and
 * check text corners computed from the records by TextCorners against the host's rectangles.
 * Coordinates in the JSON are mil; records hold host units, 10000 to a mil.
 */
#include <array>
#include <iomanip>
#include <map>
#include <ostream>

#include "Fixture.h"

namespace hostpcb::test {
namespace {

// U1 sits at (1000, 2000) mil turned by 30 degrees, so no placement the tests write equals its
// start by accident. The through pad has separate top and bottom entries, letting a flip be seen
// exchanging them, and each other primitive lies on a top-side layer.
const char* Board = R"json({
  "components": [
    {"designator": "U1", "x": 1000, "y": 2000, "rotation": 30,
     "designatorText": {"x": -100, "y": 120},
     "primitives": [
      {"kind": "pad", "name": "1", "x": -150, "y": 75, "shape": "rectangle", "size": [60, 25], "layer": "TopLayer"},
      {"kind": "pad", "name": "2", "x": 150, "y": 75, "size": 60, "hole": 30, "stackMode": 1,
       "top": {"shape": "rectangle", "size": 70}, "bottom": {"shape": "round", "size": 50}},
      {"kind": "track", "x1": -200, "y1": 100, "x2": 200, "y2": 100, "width": 8, "layer": "TopOverlay"},
      {"kind": "arc", "x": 0, "y": 0, "radius": 33.3, "startAngle": 10, "endAngle": 100, "layer": "TopSolder"},
      {"kind": "fill", "x1": 10, "y1": 10, "x2": 40, "y2": 30, "layer": "TopPaste"},
      {"kind": "text", "text": "x", "x": 5, "y": 7, "layer": "TopOverlay"},
      {"kind": "via", "x": 0, "y": -50, "from": "TopLayer", "to": "MidLayer1"}]}
  ]
})json";

// Everything a record query tells about a primitive that placement changes.
struct Snapshot {
    // One row per primitive in walk order; every field is converted to double so rows of different
    // kinds share one type, and the defaulted == compares them exactly.
    std::vector<std::vector<double>> values;
    bool operator==(const Snapshot&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
        for (const auto& v : s.values) {
            // Seventeen significant digits print each double exactly, so a failed equality shows
            // even a last-bit difference.
            for (double d : v) out << std::setprecision(17) << d << " ";
            out << "| ";
        }
        return out;
    }
};

Snapshot Take(THandle component) {
    Snapshot s;
    // A kind the switch does not handle still pushes an empty row, keeping row positions aligned
    // between two snapshots.
    for (THandle h : Walk(component, 0, 0)) {
        std::vector<double> v;
        switch (PcbApi_GetObjectIdFromObjectHandle(h)) {
        case KindPad: {
            pcbapi::TPadRecord r;
            PcbApi_QueryPad(1, h, &r);
            v = {double(r.Common.X), double(r.Common.Y), double(r.Common.Layer), r.Rotation, double(r.TopXSize),
                 double(r.BotXSize), double(r.TopShape), double(r.BotShape)};
            break;
        }
        case KindTrack: {
            pcbapi::TTrackRecord r;
            PcbApi_QueryTrack(1, h, &r);
            v = {double(r.Common.X), double(r.Common.Y), double(r.X2), double(r.Y2), double(r.Common.Layer)};
            break;
        }
        case KindArc: {
            pcbapi::TArcRecord r;
            PcbApi_QueryArc(1, h, &r);
            v = {double(r.Common.X), double(r.Common.Y), r.StartAngle, r.EndAngle, double(r.Common.Layer)};
            break;
        }
        case KindFill: {
            pcbapi::TFillRecord r;
            PcbApi_QueryFill(1, h, &r);
            v = {double(r.Common.X), double(r.Common.Y), double(r.X2), double(r.Y2), r.Rotation, double(r.Common.Layer)};
            break;
        }
        case KindText: {
            pcbapi::TTextRecord r;
            PcbApi_QueryText(1, h, &r);
            v = {double(r.Common.X), double(r.Common.Y), r.Rotation, double(r.Mirrored), double(r.Common.Layer)};
            break;
        }
        case KindVia: {
            pcbapi::TViaRecord r;
            PcbApi_QueryVia(1, h, &r);
            v = {double(r.Common.X), double(r.Common.Y), double(r.StartLayer), double(r.EndLayer)};
            break;
        }
        }
        s.values.push_back(v);
    }
    return s;
}

// Reads the record first so every field other than position, rotation and side keeps its value;
// the ASSERTs return from Place on failure, and the calling test then fails too.
void Place(THandle component, int32_t x, int32_t y, double rotation, int32_t side, uint8_t mode) {
    pcbapi::TComponentRecord c;
    ASSERT_EQ(PcbApi_QueryComponent(1, component, &c), 0);
    c.Common.X = x;
    c.Common.Y = y;
    c.Rotation = rotation;
    c.Common.Layer = side;
    ASSERT_EQ(PcbApi_QueryComponent(mode, component, &c), 0);
}

TEST(Component, FlippedMovedAndBackLeavesPrimitivesWhereTheyStarted) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    Snapshot start = Take(u1);
    // Unturned at the origin, on side 1: this must differ from the start, since U1 starts at
    // (1000, 2000) turned by 30.
    Place(u1, 0, 0, 0, 1, 2);
    Snapshot atOrigin = Take(u1);
    EXPECT_NE(atOrigin, start);
    Place(u1, 123456, -98765, 270, 32, 2);
    EXPECT_NE(Take(u1), start);
    // 10000000 and 20000000 host units are U1's own 1000 and 2000 mil at 30 degrees on side 1, so
    // the exact equality requires the earlier moves and the flip to cancel without rounding drift.
    Place(u1, 10000000, 20000000, 30, 1, 2);
    EXPECT_EQ(Take(u1), start);
}

TEST(Component, AtTheOriginThePrimitivesAreTheFootprint) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    Place(u1, 0, 0, 0, 1, 2);
    THandle pad = Walk(u1, KindPad, 0).at(0);
    pcbapi::TPadRecord r;
    PcbApi_QueryPad(1, pad, &r);
    // Unturned at the origin a pad sits at its footprint offset: (-150, 75) mil is (-1500000,
    // 750000) host units.
    EXPECT_EQ(r.Common.X, -1500000);
    EXPECT_EQ(r.Common.Y, 750000);
    EXPECT_EQ(r.Rotation, 0);
}

TEST(Component, FlipMirrorsAndChangesSides) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    Place(u1, 0, 0, 0, 1, 2);
    // Flipped in place at the origin, so only the mirror shows: x stays, y changes sign.
    Place(u1, 0, 0, 0, 32, 2);
    std::vector<THandle> pads = Walk(u1, KindPad, 0);
    pcbapi::TPadRecord smd, thru;
    PcbApi_QueryPad(1, pads[0], &smd);
    PcbApi_QueryPad(1, pads[1], &thru);
    EXPECT_EQ(smd.Common.X, -1500000);  // mirrored top to bottom
    EXPECT_EQ(smd.Common.Y, -750000);
    EXPECT_EQ(smd.Common.Layer, 32);
    EXPECT_EQ(smd.Rotation, 0);  // -0: a pad's direction mirrors top to bottom too
    EXPECT_EQ(thru.Common.Layer, 74);
    // The pad's top entry was 70 mil and its bottom 50 mil; after the flip the top reads 500000
    // and the bottom 700000.
    EXPECT_EQ(thru.TopXSize, 500000);  // the stack's top and bottom exchange
    EXPECT_EQ(thru.BotXSize, 700000);
    EXPECT_EQ(thru.TopShape, 1);
    THandle track = Walk(u1, KindTrack, 0).at(0);
    pcbapi::TTrackRecord t;
    PcbApi_QueryTrack(1, track, &t);
    EXPECT_EQ(t.Common.Layer, 34);  // bottom overlay
    // The track's y of 100 mil becomes -100 mil, that is -1000000 host units.
    EXPECT_EQ(t.Common.Y, -1000000);
    // Directions mirror alike: the arc from 10 to 100 degrees runs from -100 to -10.
    pcbapi::TArcRecord a;
    PcbApi_QueryArc(1, Walk(u1, KindArc, 0).at(0), &a);
    // Mirroring reverses the direction of travel, so start and end change roles: -100 and -10,
    // brought into 0 to 360, give 260 and 350.
    EXPECT_EQ(a.StartAngle, 260);
    EXPECT_EQ(a.EndAngle, 350);
    // A tally of every primitive's layer shows the paste fill and the solder arc each arrived on
    // its bottom layer.
    std::map<int32_t, int> layers;
    for (THandle h : Walk(u1, 0, 0)) {
        pcbapi::TPrimitiveRecord p;
        PcbApi_QueryPrimitive(1, h, &p);
        ++layers[p.Layer];
    }
    EXPECT_EQ(layers[33], 0);
    EXPECT_EQ(layers[36], 1);  // bottom paste
    EXPECT_EQ(layers[38], 1);  // bottom solder
    THandle via = Walk(u1, KindVia, 0).at(0);
    pcbapi::TViaRecord v;
    PcbApi_QueryVia(1, via, &v);
    EXPECT_EQ(v.StartLayer, 32);
    EXPECT_EQ(v.EndLayer, 2);
    THandle text = Walk(u1, KindText, 0, 34).at(0);
    pcbapi::TTextRecord tx;
    PcbApi_QueryText(1, text, &tx);
    EXPECT_EQ(tx.Mirrored, 1);
}

// A component moved to the bottom side through the interface lands where the
// loader places one described there, at any rotation.
TEST(Component, TurnedOverLikeOneLoadedOnTheBottom) {
    // The JSON text of U1's rotation; replacing it puts in the tested rotation together with
    // "side": "bottom", describing the same part loaded on the bottom.
    const std::string top = "\"rotation\": 30,";
    for (double rotation : {0.0, 90.0, 180.0, 270.0, 45.0}) {
        std::string described = Board;
        described.replace(described.find(top), top.size(),
                          "\"rotation\": " + std::to_string(rotation) + ", \"side\": \"bottom\",");
        // Each rotation opens fresh boards, so nothing from one iteration carries into the next.
        const Snapshot loaded = Take(ComponentByDesignator(Open(described), "U1"));
        THandle u1 = ComponentByDesignator(Open(Board), "U1");
        // The same position as the JSON's (1000, 2000) mil, so the interface-flipped snapshot and
        // the loaded one differ only if the two ways of turning over disagree.
        Place(u1, 10000000, 20000000, rotation, 32, 2);
        EXPECT_EQ(Take(u1), loaded) << rotation;
    }
}

// The corners of a text as the host shows it: its rectangle (string length
// by height) turned by its rotation about its point, and for a mirrored text
// mirrored left to right about its point; in mil, from the record alone.
std::array<Point, 4> TextCorners(THandle text) {
    pcbapi::TTextRecord r;
    PcbApi_QueryText(1, text, &r);
    // Each character is taken as two thirds of the height wide: "AB" 60 mil high gives a length of
    // 2 * 60 * 2 / 3 = 80 mil.
    const double height = r.Size / 1e4, length = static_cast<double>(r.Text.Str().size()) * height * 2 / 3;
    const Point at{r.Common.X / 1e4, r.Common.Y / 1e4};
    // Baseline start, baseline end, then the top edge's start and end, before turning.
    std::array<Point, 4> corners{Point{0, 0}, Point{length, 0}, Point{0, height}, Point{length, height}};
    for (Point& corner : corners) {
        corner = Rotate({at.x + corner.x, at.y + corner.y}, at, r.Rotation);
        // The mirror comes after the rotation and is taken about the text's own x.
        if (r.Mirrored) corner.x = 2 * at.x - corner.x;
    }
    return corners;
}

std::pair<double, bool> TextTurn(THandle text) {
    pcbapi::TTextRecord r;
    PcbApi_QueryText(1, text, &r);
    return {r.Rotation, r.Mirrored != 0};
}

// A part turned over shows each of its texts as the image of the text on the
// top side, mirrored top to bottom in the part's own frame: its point and
// its four corners. The host's box of each text is the box of those corners,
// and turning the part over and back through the interface gives back every
// text's rotation and mirror flag.
TEST(Component, TextsTurnedOverAreImagesOfTheTopSide) {
    // Three texts: a designator turned by 90, a mirrored comment turned by 30, and a free text at
    // 180; the loop appends the part's rotation and closes the object.
    const std::string part = R"json({"designator": "R1", "comment": "10k", "x": 1000, "y": 2000, "commentOn": true,
        "designatorText": {"x": -100, "y": 120, "rotation": 90},
        "commentText": {"x": 40, "y": -80, "mirrored": true, "rotation": 30},
        "primitives": [{"kind": "text", "text": "free", "x": 5, "y": 7, "rotation": 180, "layer": "TopOverlay"}],
        "rotation": )json";
    for (double rotation : {0.0, 90.0, 180.0, 270.0}) {
        const std::string angle = std::to_string(rotation);
        const THandle top = ComponentByDesignator(Open("{\"components\": [" + part + angle + "}]}"), "R1");
        const std::vector<THandle> topTexts = Walk(top, KindText, 0);
        ASSERT_EQ(topTexts.size(), 3u);
        std::vector<std::array<Point, 4>> expected;
        std::vector<std::pair<double, bool>> topTurns;
        // Expected bottom corners: each top-side corner turned back into the part's unrotated
        // frame about (1000, 2000), mirrored top to bottom, then turned forward again.
        const Turn undo(-rotation), redo(rotation);
        for (THandle text : topTexts) {
            std::array<Point, 4> corners = TextCorners(text);
            for (Point& corner : corners) {
                Point local = undo.Apply(corner, {1000, 2000});
                // Mirror about the part's y of 2000: a corner at y 2120 goes to 4000 - 2120 =
                // 1880.
                local.y = 4000 - local.y;
                corner = redo.Apply(local, {1000, 2000});
            }
            expected.push_back(corners);
            topTurns.push_back(TextTurn(text));
        }

        const THandle bottom = ComponentByDesignator(
            Open("{\"components\": [" + part + angle + ", \"side\": \"bottom\"}]}"), "R1");
        const std::vector<THandle> bottomTexts = Walk(bottom, KindText, 0);
        ASSERT_EQ(bottomTexts.size(), 3u);
        for (size_t t = 0; t < bottomTexts.size(); ++t) {
            const std::array<Point, 4> corners = TextCorners(bottomTexts[t]);
            Box box;
            for (size_t c = 0; c < corners.size(); ++c) {
                // A tolerance of 1e-3 mil is 10 host units.
                EXPECT_NEAR(corners[c].x, expected[t][c].x, 1e-3) << "rotation " << rotation << " text " << t << " corner " << c;
                EXPECT_NEAR(corners[c].y, expected[t][c].y, 1e-3) << "rotation " << rotation << " text " << t << " corner " << c;
                // Corners are in mil; times 1e4 puts them in host units to compare with the host's
                // rectangle.
                box.Add(corners[c].x * 1e4, corners[c].y * 1e4);
            }
            pcbapi::TTextRecord r;
            PcbApi_QueryText(1, bottomTexts[t], &r);
            // Half the stroke width widens every side, as the host's rectangle includes the
            // stroke.
            box.Grow(r.Width / 2.0);
            pcbapi::TRect host, fromCorners = box.Rect();
            PcbApi_QueryObjectBoundingRectangle(bottomTexts[t], &host);
            // One host unit of slack covers the outward rounding to whole units in Box::Rect.
            EXPECT_NEAR(host.Left, fromCorners.Left, 1) << rotation << " " << t;
            EXPECT_NEAR(host.Bottom, fromCorners.Bottom, 1) << rotation << " " << t;
            EXPECT_NEAR(host.Right, fromCorners.Right, 1) << rotation << " " << t;
            EXPECT_NEAR(host.Top, fromCorners.Top, 1) << rotation << " " << t;
        }

        // Through the interface: over to the bottom side as loaded there, and back.
        Place(top, 10000000, 20000000, rotation, 32, 2);
        for (size_t t = 0; t < topTexts.size(); ++t) {
            const auto [r, m] = TextTurn(topTexts[t]);
            EXPECT_NEAR(r, TextTurn(bottomTexts[t]).first, 1e-9) << rotation << " " << t;
            EXPECT_EQ(m, TextTurn(bottomTexts[t]).second) << rotation << " " << t;
        }
        Place(top, 10000000, 20000000, rotation, 1, 2);
        for (size_t t = 0; t < topTexts.size(); ++t) {
            const auto [r, m] = TextTurn(topTexts[t]);
            EXPECT_NEAR(r, topTurns[t].first, 1e-9) << rotation << " " << t;
            EXPECT_EQ(m, topTurns[t].second) << rotation << " " << t;
        }
    }
}

// The rotation and mirror flag of a text as the rules say: turned over in
// its part's frame (r, m) becomes (r + 180, not m); turned by A an unmirrored
// text's rotation grows by A, a mirrored text's shrinks by A.
TEST(Component, TextTurnsFollowTheSideAndTheRotation) {
    const THandle r1 = ComponentByDesignator(Open(R"json({"components": [{"designator": "R1", "comment": "C",
        "designatorText": {"rotation": 20}, "commentText": {"rotation": 20, "mirrored": true}}]})json"), "R1");
    const std::vector<THandle> texts = Walk(r1, KindText, 0);
    ASSERT_EQ(texts.size(), 2u);
    // Turned over at the origin, (r, m) becomes (r + 180, not m): the designator (20, false)
    // becomes (200, true), the mirrored comment (200, false).
    Place(r1, 0, 0, 0, 32, 2);
    EXPECT_EQ(TextTurn(texts[0]), std::make_pair(200.0, true));
    EXPECT_EQ(TextTurn(texts[1]), std::make_pair(200.0, false));
    // The designator, now mirrored, goes 200 - 90 = 110; the comment, now unmirrored, goes 200 +
    // 90 = 290.
    Place(r1, 0, 0, 90, 32, 2);  // the mirrored designator turns back by 90, the comment on by 90
    EXPECT_EQ(TextTurn(texts[0]), std::make_pair(110.0, true));
    EXPECT_EQ(TextTurn(texts[1]), std::make_pair(290.0, false));
    Place(r1, 0, 0, 90, 1, 2);  // over about the part's own axis, at 90 degrees a mirror left to right
    EXPECT_EQ(TextTurn(texts[0]), std::make_pair(110.0, false));
    EXPECT_EQ(TextTurn(texts[1]), std::make_pair(290.0, true));
    // Back at 0 on top: the designator 110 - 90 = 20 and the comment 290 + 90 = 380, that is 20,
    // both as they were loaded.
    Place(r1, 0, 0, 0, 1, 2);
    EXPECT_EQ(TextTurn(texts[0]), std::make_pair(20.0, false));
    EXPECT_EQ(TextTurn(texts[1]), std::make_pair(20.0, true));
}

TEST(Component, ModeZeroWritesOnlyTheComponent) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    Snapshot start = Take(u1);
    // Mode 0 writes side and position to the component record, yet the snapshot shows every
    // primitive untouched.
    Place(u1, 0, 0, 0, 32, 0);
    EXPECT_EQ(Take(u1), start);
    pcbapi::TComponentRecord c;
    PcbApi_QueryComponent(1, u1, &c);
    EXPECT_EQ(c.Common.Layer, 32);
    EXPECT_EQ(c.Common.X, 0);
}

TEST(Component, SideMustBeTopOrBottom) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    pcbapi::TComponentRecord c;
    PcbApi_QueryComponent(1, u1, &c);
    c.Common.Layer = 2;
    // Layer 2 is neither top nor bottom: the write fails and a re-read shows the side still 1.
    EXPECT_NE(PcbApi_QueryComponent(2, u1, &c), 0);
    PcbApi_QueryComponent(1, u1, &c);
    EXPECT_EQ(c.Common.Layer, 1);
}

TEST(Component, DesignatorTextAndSpecialStrings) {
    // The component's own designator and comment texts come first in the walk, then the two
    // primitives; the lowercase ".comment" still shows as "10k".
    THandle board = Open(R"json({"components": [{"designator": "R7", "comment": "10k",
        "primitives": [{"kind": "text", "text": ".Designator"}, {"kind": "text", "text": ".comment"}]}]})json");
    THandle r7 = ComponentByDesignator(board, "R7");
    std::vector<std::string> shown;
    for (THandle t : Walk(r7, KindText, 0)) {
        pcbapi::TName255 s;
        PcbApi_GetDesignatorDisplayString(t, &s);
        shown.push_back(s.Str());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"R7", "10k", "R7", "10k"}));
}

}  // namespace
}  // namespace hostpcb::test
