// Copper pours and split planes written from boards of the simulated host.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DesignObjectFixture.h"
#include "report/NegativeCoords.h"

namespace {

using designtest::Lines;
using designtest::Warning;
using stylestest::Text;
using Strings = std::vector<std::string>;

// Fixture helpers that write the first copper pour or split plane of the opened board through the
// exporter and return the captured text.
class Pours : public designtest::TDesignObjectTest {
protected:
    std::string Pour() {
        // Takes the first polygon object on the board, so each test relies on the pour being
        // listed before any other polygon.
        return Output([&] { Exporter->WriteCopperPour(First(pcb::ePolyObject)); });
    }
    std::string Plane() {
        return Output([&] { Exporter->WritePlaneObject(First(pcb::eSplitPlaneObject)); });
    }
    // The point lines of the pour's outline.
    Strings PourPoints() {
        Strings points;
        // rfind with position 0 is a prefix test, so only the outline's point lines (indented
        // eight spaces) are kept; the net and closing lines inside pcbPoly are skipped. substr
        // drops the 12-character prefix and the closing parenthesis, so "        (pt 0mil 0mil)"
        // becomes "0mil 0mil".
        for (const std::string& line : Lines(Pour()))
            if (line.rfind("        (pt ", 0) == 0) points.push_back(line.substr(12, line.size() - 13));
        return points;
    }
};

// A 1000 by 500 mil outline fragment with four plain vertices, spliced into board JSON by the
// tests below.
const std::string Rectangle = R"("outline": [[0, 0], [1000, 0], [1000, 500], [0, 500]])";

// A pour whose outline is one arc segment of radius 100 mil about
// (1000, 1000) and two vertices.
std::string ArcPour(const std::string& arc) {
    // The arc comes first, so PourPoints lists the arc's walked points followed by "900mil 900mil"
    // and "1000mil 800mil".
    return R"({"objects": [{"kind": "polygon", "outline": [)" + arc + R"(, [900, 900], [1000, 800]]}]})";
}

// Hatch 0 depends on the track width: 12 on a grid of 10 is solid, but 8 and 10 stay hatched, so a
// width equal to the grid is not "wider". Hatch values 5 and 255 both fall back to SolidPour, and
// 3 and 4 both give HorizPour.
TEST_F(Pours, PourTypeFromHatchStyleUnlessTheTracksAreWiderThanTheGrid) {
    const struct {
        const char* Hatch;
        int Grid, Width;
        const char* Expected;
    } cases[] = {
        {"0", 10, 12, "SolidPour"},  {"0", 10, 8, "Hatch90Pour"}, {"0", 10, 10, "Hatch90Pour"},
        {"1", 20, 10, "Hatch45Pour"}, {"2", 20, 10, "VertPour"},  {"3", 20, 10, "HorizPour"},
        {"4", 20, 10, "HorizPour"},  {"5", 20, 10, "SolidPour"}, {"255", 20, 10, "SolidPour"},
    };
    for (const auto& c : cases) {
        // The hatch value is spliced in unquoted, so it reaches the host as a JSON number.
        OpenBoard(R"({"objects": [{"kind": "polygon", )" + Rectangle + R"(, "hatch": )" + c.Hatch +
                  R"(, "grid": )" + std::to_string(c.Grid) + R"(, "trackWidth": )" + std::to_string(c.Width) + "}]}");
        pcb::TPcbPolygon polygon(First(pcb::ePolyObject));
        // PourTypeName reads the polygon's fields, so they must be loaded from the host before it
        // is called.
        polygon.ReadFromHost();
        EXPECT_EQ(translator::TOrvexExporter::PourTypeName(polygon), c.Expected)
            << "hatch " << c.Hatch << ", grid " << c.Grid << ", width " << c.Width;
    }
}

// The net name appears twice: after pourType and, inside pcbPoly, after the last point. removeDead
// true gives islandRemoval Unconnected, and the string hatch "45" maps to Hatch45Pour.
TEST_F(Pours, PourWithANetCarriesItBeforeTheWidthAndAfterThePoints) {
    OpenBoard(R"({"nets": ["GND"], "objects": [{"kind": "polygon", "net": "GND", "hatch": "45", "grid": 20,
        "trackWidth": 8, "removeDead": true, )" + Rectangle + "}]}");
    EXPECT_EQ(Pour(), Text({
                          "    (copperPour95",
                          "      (pourType Hatch45Pour)",
                          "      (netNameRef \"GND\")",
                          "      (width 8mil)",
                          "      (pourSpacing 20mil)",
                          "      (pourBackoff 10.0)",
                          "      (pourSmoothness 1)",
                          "      (islandRemoval Unconnected)",
                          "      (pcbPoly",
                          "        (pt 0mil 0mil)",
                          "        (pt 1000mil 0mil)",
                          "        (pt 1000mil 500mil)",
                          "        (pt 0mil 500mil)",
                          "        (netNameRef \"GND\")",
                          "      )",
                          "    )",
                      }));
    // A copper pour is always written unpoured, so a single warning is expected even for a plain
    // rectangle.
    EXPECT_EQ(Problems(), Strings{Warning("Polygon has been imported as unpoured.  It will need to be repoured in VORN")});
}

// On a metric board the grid and width are given in mm, but the bare outline numbers are still
// read as mil: 1000 mil is written as 25.4mm and 500 mil as 12.7mm. Without removeDead,
// islandRemoval is None.
TEST_F(Pours, PourWithoutANetHasNoNetLines) {
    OpenBoard(R"({"unit": "mm", "objects": [{"kind": "polygon", "grid": "0.5mm", "trackWidth": "0.25mm", )" +
              Rectangle + "}]}");
    EXPECT_EQ(Pour(), Text({
                          "    (copperPour95",
                          "      (pourType SolidPour)",
                          "      (width 0.25mm)",
                          "      (pourSpacing 0.5mm)",
                          "      (pourBackoff 10.0)",
                          "      (pourSmoothness 1)",
                          "      (islandRemoval None)",
                          "      (pcbPoly",
                          "        (pt 0mm 0mm)",
                          "        (pt 25.4mm 0mm)",
                          "        (pt 25.4mm 12.7mm)",
                          "        (pt 0mm 12.7mm)",
                          "      )",
                          "    )",
                      }));
}

// With no width given the plane is written with 8mil. The net follows the points inside pcbPoly
// and is repeated after it. A split plane raises no unpoured warning.
TEST_F(Pours, RectangleSplitPlane) {
    OpenBoard(R"({"nets": ["VCC"], "layers": [{"layer": "TopLayer"}, {"layer": "InternalPlane1", "net": "VCC"},
        {"layer": "BottomLayer"}], "objects": [{"kind": "splitPlane", "layer": "InternalPlane1", "net": "VCC", )" +
              Rectangle + "}]}");
    EXPECT_EQ(Plane(), Text({
                           "    (planeObj",
                           "      (width 8mil)",
                           "      (pcbPoly",
                           "        (pt 0mil 0mil)",
                           "        (pt 1000mil 0mil)",
                           "        (pt 1000mil 500mil)",
                           "        (pt 0mil 500mil)",
                           "        (netNameRef \"VCC\")",
                           "      )",
                           "      (netNameRef \"VCC\")",
                           "    )",
                       }));
    EXPECT_EQ(Problems(), Strings{});
}

// The arc runs from 0 to 90 degrees, so it becomes 10 points, one every ten degrees.
TEST_F(Pours, SplitPlaneOnAMetricBoardWithAnArc) {
    OpenBoard(R"({"unit": "mm", "layers": [{"layer": "TopLayer"}, {"layer": "InternalPlane2"}, {"layer": "BottomLayer"}],
        "objects": [{"kind": "splitPlane", "layer": "InternalPlane2", "outline": [
        {"x": 1100, "y": 1000, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 90}, [900, 900], [1000, 800]]}]})");
    const Strings lines = Lines(Plane());
    ASSERT_GE(lines.size(), 2u);
    // The default 8 mil width times 0.0254 gives 0.2032mm.
    EXPECT_EQ(lines[1], "      (width 0.2032mm)");
    // planeObj, width and pcbPoly open the record (3 lines), followed by 10 arc points, the 2
    // plain vertices and 2 closing lines. With no net there are no netNameRef lines.
    EXPECT_EQ(lines.size(), 3u + 10 + 2 + 2);
    EXPECT_EQ(Problems(), Strings{Warning("Arcs In Split Plane Polygon have been converted to Line Segments")});
}

// Each point lies at radius 100 around (1000, 1000), so 10 degrees gives 1000 + 100 cos 10 =
// 1098.481 and 1000 + 100 sin 10 = 1017.365. The arc is walked from its start angle when the
// record's vertex sits at the start point; otherwise it is walked from the end back to the start.
TEST_F(Pours, ArcSegmentsWalkedEveryTenDegrees) {
    const Strings zeroToNinety = {
        "1100mil 1000mil",     "1098.481mil 1017.365mil", "1093.969mil 1034.202mil", "1086.602mil 1050mil",
        "1076.604mil 1064.279mil", "1064.279mil 1076.604mil", "1050mil 1086.602mil", "1034.202mil 1093.969mil",
        "1017.365mil 1098.481mil", "1000mil 1100mil"};
    // The backward walk visits the same points in reverse order.
    const Strings ninetyToZero(zeroToNinety.rbegin(), zeroToNinety.rend());
    const Strings closing = {"900mil 900mil", "1000mil 800mil"};
    // Appends the two plain vertices that follow the arc in ArcPour.
    auto with = [&](Strings points) {
        points.insert(points.end(), closing.begin(), closing.end());
        return points;
    };
    const struct {
        const char* What;
        const char* Arc;
        Strings Expected;
    } cases[] = {
        {"0 to 90, vertex at the start: forward",
         R"({"x": 1100, "y": 1000, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 90})",
         with(zeroToNinety)},
        {"0 to 90, vertex at the end: backward",
         R"({"x": 1000, "y": 1100, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 90})",
         with(ninetyToZero)},
        {"vertex 9.9 mil off the start still counts as the start",
         R"({"x": 1109.9, "y": 990.1, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 90})",
         with(zeroToNinety)},
        {"vertex 10 mil off the start: backward",
         R"({"x": 1110, "y": 1000, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 90})",
         with(ninetyToZero)},
        {"350 to 20 forward over 360",
         R"({"x": 1098.481, "y": 982.635, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 350, "endAngle": 20})",
         with({"1098.481mil 982.635mil", "1100mil 1000mil", "1098.481mil 1017.365mil", "1093.969mil 1034.202mil"})},
        {"350 to 20 backward",
         R"({"x": 1093.969, "y": 1034.202, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 350, "endAngle": 20})",
         with({"1093.969mil 1034.202mil", "1098.481mil 1017.365mil", "1100mil 1000mil", "1098.481mil 982.635mil"})},
        {"the final angle only when on the grid: 0 to 25 gives 0, 10, 20",
         R"({"x": 1100, "y": 1000, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 25})",
         with({"1100mil 1000mil", "1098.481mil 1017.365mil", "1093.969mil 1034.202mil"})},
    };
    // The cases show that each axis must be within less than 10 mil of the start point. (1109.9,
    // 990.1) lies 9.9 mil off on each axis and counts as the start, even though it is about 14 mil
    // away in a straight line. (1110, 1000) is exactly 10 mil off and does not count. An arc from
    // 350 to 20 degrees crosses 360 and visits 350, 0, 10, 20. An end angle off the ten-degree
    // grid (25) is dropped.
    for (const auto& c : cases) {
        OpenBoard(ArcPour(c.Arc));
        EXPECT_EQ(PourPoints(), c.Expected) << c.What;
    }
}

// Two arcs in one pour produce a single arc warning, reported before the unpoured warning.
TEST_F(Pours, ArcWarningOncePerPourThenTheUnpouredWarning) {
    OpenBoard(R"({"objects": [{"kind": "polygon", "outline": [
        {"x": 1100, "y": 1000, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 90},
        {"x": 900, "y": 1000, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 180, "endAngle": 270}, [1000, 800]]}]})");
    Pour();
    EXPECT_EQ(Problems(), (Strings{Warning("Arcs In Polygon have been converted to Line Segments"),
                                   Warning("Polygon has been imported as unpoured.  It will need to be repoured in VORN")}));
}

// From 0 to 720 degrees the walk stops after one turn: 0 to 360 in ten-degree steps gives 37
// points. Huge angles give the same 37. A radius of 214748 mil is 2147480000 in 1/10000-mil units,
// just under the signed 32-bit limit, and still yields 10 points from 0 to 90 degrees.
TEST_F(Pours, AbsurdArcAnglesStayBoundedToOneTurn) {
    const struct {
        const char* What;
        const char* Arc;
        size_t Points;
    } cases[] = {
        {"0 to 720: one turn", R"({"x": 1100, "y": 1000, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 720})", 37},
        {"huge start angle", R"({"x": 0, "y": 0, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 1e300, "endAngle": 2e300})", 37},
        {"huge radius", R"({"x": 0, "y": 0, "cx": 1000, "cy": 1000, "radius": 214748, "startAngle": 0, "endAngle": 90})", 10},
    };
    for (const auto& c : cases) {
        OpenBoard(ArcPour(c.Arc));
        // The two plain vertices after the arc account for the extra 2.
        EXPECT_EQ(PourPoints().size(), c.Points + 2) << c.What;
    }
}

// Shifts are in 1/10000-mil units and are subtracted: -5000000 and -2000000 move every point by
// +500 and +200 mil, so (1100, 1000) becomes (1600, 1200).
TEST_F(Pours, ShiftModeMovesTheOutlineWithTheBoard) {
    OpenBoard(ArcPour(R"({"x": 1100, "y": 1000, "cx": 1000, "cy": 1000, "radius": 100, "startAngle": 0, "endAngle": 90})"));
    Exporter->NegativeCoordsMode = report::ncShift;
    Exporter->ShiftX = -5000000;
    Exporter->ShiftY = -2000000;
    const Strings points = PourPoints();
    ASSERT_EQ(points.size(), 12u);
    EXPECT_EQ(points.front(), "1600mil 1200mil");
    // points[9] is the arc's 90-degree point, (1000, 1100), shifted by the same amounts.
    EXPECT_EQ(points[9], "1500mil 1300mil");
    EXPECT_EQ(points.back(), "1500mil 1000mil");

    // Without the shift mode the offsets are not applied.
    Exporter->NegativeCoordsMode = report::ncLeaveAsIs;
    // The same board is written again, so only the mode separates this result from the shifted
    // one.
    EXPECT_EQ(PourPoints().front(), "1100mil 1000mil");
}

// Split planes are not among the kinds the negative-coordinate test examines.
TEST_F(Pours, SkippedWhenTheFilterExcludesIt) {
    // Both outlines have a vertex at x = -10. Under ncSkip the pour writes nothing, while the
    // split plane is still written.
    OpenBoard(R"({"objects": [{"kind": "polygon", "outline": [[-10, 0], [100, 0], [100, 100]]},
        {"kind": "splitPlane", "layer": "InternalPlane1", "outline": [[-10, 0], [100, 0], [100, 100]]}]})");
    Exporter->NegativeCoordsMode = report::ncSkip;
    EXPECT_EQ(Pour(), "");
    EXPECT_NE(Plane(), "");
    // A pour that is skipped does not raise the unpoured warning.
    EXPECT_EQ(Problems(), Strings{});
}

// The host's record carries 5001 segments; a longer outline is written as far
// as the record carries it and the cut is reported.
TEST_F(Pours, OutlineLongerThanTheHostRecordIsReportedAsCut) {
    std::ostringstream outline;
    // 6000 vertices with x = i and y alternating between 0 and 10 mil. Vertex 5001 has index 5000,
    // which is even, so it lies at y = 0.
    for (int i = 0; i < 6000; ++i) outline << (i ? ", " : "") << "[" << i << ", " << (i % 2) * 10 << "]";
    OpenBoard(R"({"layers": [{"layer": "TopLayer"}, {"layer": "InternalPlane1"}, {"layer": "BottomLayer"}],
        "objects": [{"kind": "polygon", "outline": [)" + outline.str() + R"(]},
        {"kind": "splitPlane", "layer": "InternalPlane1", "outline": [)" + outline.str() + "]}]}");
    const Strings points = PourPoints();
    // The pour's outline is cut at 5001 points and ends at "5000mil 0mil".
    ASSERT_EQ(points.size(), 5001u);
    EXPECT_EQ(points.back(), "5000mil 0mil");
    const Strings planeLines = Lines(Plane());
    // A split plane with no net has 3 opening lines, 5001 points and 2 closing lines, and it still
    // ends with its closing parenthesis.
    EXPECT_EQ(planeLines.size(), 3u + 5001 + 2);
    EXPECT_EQ(planeLines.back(), "    )");
    // Pour() runs before Plane(), so the warnings come in that order: the pour's cut, its unpoured
    // warning, then the plane's cut. The pour is reported on TopLayer although no layer was given
    // for it.
    EXPECT_EQ(Problems(),
              (Strings{Warning("Polygon On Layer TopLayer has 6000 outline segments; only the first 5001 could be "
                               "read and exported"),
                       Warning("Polygon has been imported as unpoured.  It will need to be repoured in VORN"),
                       Warning("Split Plane On Layer InternalPlane1 has 6000 outline segments; only the first 5001 "
                               "could be read and exported")}));
}

// Arguments are the centre, the vertex and the radius in 1/10000-mil units, then the start angle
// in degrees. At 90 degrees the start point is (1000, 1100), so that vertex fails with a start of
// 0. Being off by 10 on either axis fails.
TEST_F(Pours, VertexAtArcStartWithinTenMil) {
    const struct {
        int Vx, Vy;
        double Start;
        bool Expected;
    } cases[] = {
        {1100, 1000, 0, true}, {1000, 1100, 90, true}, {1000, 1100, 0, false},
        {1109, 1009, 0, true}, {1110, 1000, 0, false}, {1100, 990, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translator::IsVertexAtArcStart(10000000, 10000000, c.Vx * 10000, c.Vy * 10000, 1000000, c.Start),
                  c.Expected)
            << c.Vx << " " << c.Vy << " " << c.Start;
}

}  // namespace
