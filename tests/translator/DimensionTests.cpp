// Dimensions written from boards of the simulated host.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "DesignObjectFixture.h"

namespace {

using designtest::Lines;
using designtest::Warning;
using stylestest::Text;
using Strings = std::vector<std::string>;

// Fixture that opens a board holding a dimension and writes the first dimension object. First
// expects one to exist.
class Dimensions : public designtest::TDesignObjectTest {
protected:
    std::string Written() {
        // Only what WriteDimension writes for that one object is returned, so an empty string
        // means the dimension was left out.
        return Output([&] { Exporter->WriteDimension(First(pcb::eDimensionObject)); });
    }
    // The output lines that start with the text.
    Strings LinesStarting(const std::string& start) {
        // rfind(start, 0) == 0 tests for a prefix. Lines splits on "\r\n", so a trailing line end
        // gives no empty last entry.
        Strings found;
        for (const std::string& line : Lines(Written()))
            if (line.rfind(start, 0) == 0) found.push_back(line);
        return found;
    }
};

std::string WithObjects(const std::string& dimension) { return R"({"objects": [)" + dimension + "]}"; }

// A linear dimension from (100, 200) to (600, 200) mil: its text, two
// arrowheads, the two parts of its dimension line and two extension lines.
std::string LinearDrawing(const std::string& text) {
    // The order of the drawing is what gives each part its role: the text, then the two tracks of
    // each arrowhead meeting at (100, 250) and (600, 250), then the two dimension-line halves on
    // either side of the gap from 300 to 400, then the two extension lines.
    return R"("drawing": [
    )" + text + R"(,
    {"kind": "track", "x1": 100, "y1": 250, "x2": 160, "y2": 270, "width": 6},
    {"kind": "track", "x1": 160, "y1": 230, "x2": 100, "y2": 250, "width": 6},
    {"kind": "track", "x1": 540, "y1": 270, "x2": 600, "y2": 250, "width": 6},
    {"kind": "track", "x1": 540, "y1": 230, "x2": 600, "y2": 250, "width": 6},
    {"kind": "track", "x1": 100, "y1": 250, "x2": 300, "y2": 250, "width": 6},
    {"kind": "track", "x1": 400, "y1": 250, "x2": 600, "y2": 250, "width": 6},
    {"kind": "track", "x1": 100, "y1": 210, "x2": 100, "y2": 260, "width": 6},
    {"kind": "track", "x1": 600, "y1": 210, "x2": 600, "y2": 260, "width": 6}])";
}

std::string Linear(const std::string& more = "",
                   const std::string& text = R"({"kind": "text", "text": "500", "x": 320, "y": 230, "height": 60, "width": 6})") {
    // The references are the measured points. `more` lands after the drawing array, so extra
    // fields such as angle or unit join the dimension's own object.
    return R"({"kind": "dimension", "type": "linear", "references": [{"x": 100, "y": 200}, {"x": 600, "y": 200}], )" +
           LinearDrawing(text) + more + "}";
}

TEST_F(Dimensions, LinearRecord) {
    // The expected record interleaves the drawing. Each half of the dimension line is followed by
    // its arrowhead as a poly that starts at the shared tip, as (100, 250) then (160, 270) and
    // (160, 230). dimPoints lists both references and then the text point (383, 263).
    OpenBoard(WithObjects(Linear()));
    EXPECT_EQ(Written(), Text({
                             "    (dimension",
                             "      (dimStyle dim_point_to_point)",
                             "      (pt 100mil 200mil) (rotation 0)",
                             "      (isFlipped False)",
                             "      (dimOrient dim_horizontal)",
                             "      (dimTextOrient dim_horizontal)",
                             "      (dimPrecision 2)",
                             "      (dimDisplayUnits True)",
                             "      (dimUnits dim_units_Mil)",
                             "      (dimLineWidth 25400)",
                             "      (dimLeaderStyle dim_leader_style_text)",
                             "      (dimLeaderSize 381000)",
                             "      (dimCenterSize 381000)",
                             "      (dimPlusLinearTol 12700)",
                             "      (dimMinusLinearTol 12700)",
                             "      (dimPlusDegTol 0)",
                             "      (dimMinusDegTol 0)",
                             "      (dimShowTolerance False)",
                             "      (dimShowDiaSymbol False)",
                             "      (dimDimLineGraphics",
                             "        (dimGraphics",
                             "          (dimGraphic (line (pt 100mil 250mil) (pt 300mil 250mil) (width 6mil) )",
                             "          )",
                             "          (dimGraphic (poly",
                             "            (pt 100mil 250mil)",
                             "            (pt 160mil 270mil)",
                             "            (pt 160mil 230mil)",
                             "          )",
                             "          )",
                             "          (dimGraphic (line (pt 400mil 250mil) (pt 600mil 250mil) (width 6mil) )",
                             "          )",
                             "          (dimGraphic (poly",
                             "            (pt 600mil 250mil)",
                             "            (pt 540mil 270mil)",
                             "            (pt 540mil 230mil)",
                             "          )",
                             "          )",
                             "        )",
                             "      )",
                             "      (dimExtLineGraphics",
                             "        (dimGraphics",
                             "          (dimGraphic (line (pt 100mil 210mil) (pt 100mil 260mil) (width 6mil) )",
                             "          )",
                             "          (dimGraphic (line (pt 600mil 210mil) (pt 600mil 260mil) (width 6mil) )",
                             "          )",
                             "        )",
                             "      )",
                             "      (dimTextGraphics",
                             "        (dimGraphics",
                             // The text's bounds hold its stroke: three 40 mil characters and
                             // 3 mil of stroke on each side; its point is its anchor plus half of them.
                             "          (dimGraphic (text (pt 383mil 263mil) \"500\" (textStyleRef \"(Default)\") "
                             "(justify Center) (extent 126mil 66mil) )",
                             "          )",
                             "        )",
                             "      )",
                             "      (dimPoints",
                             "        (pt 100mil 200mil) (pt 600mil 200mil) (pt 383mil 263mil) )",
                             "      (arrowheadWidth 20mil)",
                             "      (arrowheadHeight 60mil)",
                             "      (dimensionID -1)",
                             "    )",
                         }));
    // A complete linear dimension adds no warning or error line.
    EXPECT_EQ(Problems(), Strings{});
}

}  // namespace

namespace {

// Every track of these tests is 6 mil wide, which gives the "(width 6mil)" lines.
std::string Track(int x1, int y1, int x2, int y2) {
    return R"({"kind": "track", "x1": )" + std::to_string(x1) + R"(, "y1": )" + std::to_string(y1) + R"(, "x2": )" +
           std::to_string(x2) + R"(, "y2": )" + std::to_string(y2) + R"(, "width": 6})";
}

// A text 60 mil high with a 6 mil stroke. With one character its bounds are 46 by 66 mil (40 + 6
// and 60 + 6), so its point is its anchor plus (23, 33): (300, 300) gives (323, 333).
std::string TextAt(int x, int y, const std::string& text = "T") {
    return R"({"kind": "text", "text": ")" + text + R"(", "x": )" + std::to_string(x) + R"(, "y": )" +
           std::to_string(y) + R"(, "height": 60, "width": 6})";
}

// Builds a dimension of the given type. References and drawing parts are joined with commas, and
// `more` is appended inside the object after the drawing.
std::string Dimension(const std::string& type, const std::string& references, const std::vector<std::string>& drawing,
                      const std::string& more = "") {
    std::string parts;
    // Commas go only between parts, so an empty drawing gives an empty array.
    for (const std::string& part : drawing) parts += (parts.empty() ? "" : ", ") + part;
    return R"({"kind": "dimension", "type": ")" + type + R"(", "references": [)" + references + R"(], "drawing": [)" +
           parts + "]" + more + "}";
}

// Two tracks meeting at (x, y), opening to the right.
std::vector<std::string> Arrow(int x, int y) { return {Track(x, y, x + 60, y + 20), Track(x, y, x + 60, y - 20)}; }

// Concatenates the lists in order, keeping the drawing's order that gives the roles.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> joined;
    for (const auto& list : lists) joined.insert(joined.end(), list.begin(), list.end());
    return joined;
}

// The leader's arcs are counted, but given no role.
const std::string LeaderArc = R"({"kind": "arc", "x": 100, "y": 100, "radius": 5})";

// Two references on y 200, 500 mil apart.
const std::string TwoReferences = R"({"x": 100, "y": 200}, {"x": 600, "y": 200})";

}  // namespace

TEST_F(Dimensions, HeaderValues) {
    // Each case adds one field to the linear dimension and checks one header line. Angles 90, 270
    // and 89.6 give vertical; 180 and -90 give horizontal. A unit word in the text format, or unit
    // style 1, shows units. A numeric unit maps 2 to mm and 7 to inch. An arrow size of 100 gives
    // a height of 100 mil and a width of a third of it, 33.333.
    const struct {
        const char* More;
        const char* Line;
        const char* Expected;
    } cases[] = {
        {R"(, "angle": 90)", "      (dimOrient ", "      (dimOrient dim_vertical)"},
        {R"(, "angle": 90)", "      (dimTextOrient ", "      (dimTextOrient dim_vertical)"},
        {R"(, "angle": 270)", "      (dimOrient ", "      (dimOrient dim_vertical)"},
        {R"(, "angle": 89.6)", "      (dimOrient ", "      (dimOrient dim_vertical)"},
        {R"(, "angle": 180)", "      (dimOrient ", "      (dimOrient dim_horizontal)"},
        {R"(, "angle": -90)", "      (dimOrient ", "      (dimOrient dim_horizontal)"},
        {R"(, "angle": 45)", "      (dimTextOrient ", "      (dimTextOrient dim_horizontal)"},
        {R"x(, "textFormat": "10 (mil)", "unitStyle": 0)x", "      (dimDisplayUnits", "      (dimDisplayUnits True)"},
        {R"(, "textFormat": "10mil", "unitStyle": 0)", "      (dimDisplayUnits", "      (dimDisplayUnits True)"},
        {R"(, "textFormat": "10", "unitStyle": 0)", "      (dimDisplayUnits", "      (dimDisplayUnits False)"},
        {R"(, "textFormat": "10", "unitStyle": 1)", "      (dimDisplayUnits", "      (dimDisplayUnits True)"},
        {R"(, "textFormat": "10", "unitStyle": 2)", "      (dimDisplayUnits", "      (dimDisplayUnits False)"},
        {R"(, "unit": "mil")", "      (dimUnits", "      (dimUnits dim_units_Mil)"},
        {R"(, "unit": "inch")", "      (dimUnits", "      (dimUnits dim_units_inch)"},
        {R"(, "unit": 2)", "      (dimUnits", "      (dimUnits dim_units_mm)"},
        {R"(, "unit": "cm")", "      (dimUnits", "      (dimUnits dim_units_cm)"},
        {R"(, "unit": 7)", "      (dimUnits", "      (dimUnits dim_units_inch)"},
        {R"(, "lineWidth": 10)", "      (dimLineWidth", "      (dimLineWidth 25400)"},
        {R"(, "lineWidth": "0.1mm")", "      (dimLineWidth", "      (dimLineWidth 10000)"},
        {R"(, "precision": 4)", "      (dimPrecision", "      (dimPrecision 4)"},
        {R"(, "arrowSize": 100)", "      (arrowheadWidth", "      (arrowheadWidth 33.333mil)"},
        {R"(, "arrowSize": 100)", "      (arrowheadHeight", "      (arrowheadHeight 100mil)"},
    };
    for (const auto& c : cases) {
        // The board is reopened for each case, and exactly one matching line is expected.
        OpenBoard(WithObjects(Linear(c.More)));
        EXPECT_EQ(LinesStarting(c.Line), Strings{c.Expected}) << c.More;
    }
}

TEST_F(Dimensions, DatumAndBaselineOnlyAlongTheAxes) {
    // Two texts and two extension lines, one per reference, which these types need.
    const std::vector<std::string> datumDrawing = {TextAt(100, 300), TextAt(600, 300), Track(100, 210, 100, 290),
                                                   Track(600, 210, 600, 290)};
    // Datum and baseline at 45 and 30 degrees give no dimOrient line, while 90, 0.4 and 180 give
    // one. No case writes a warning.
    const struct {
        const char* What;
        std::string Dimension;
        Strings Expected;
    } cases[] = {
        {"datum at 45 degrees", Dimension("datum", TwoReferences, datumDrawing, R"(, "angle": 45)"), {}},
        {"baseline at 30 degrees", Dimension("baseline", TwoReferences, datumDrawing, R"(, "angle": 30)"), {}},
        {"datum at 90 degrees", Dimension("datum", TwoReferences, datumDrawing, R"(, "angle": 90)"),
         {"      (dimOrient dim_vertical)"}},
        {"datum at 0.4 degrees", Dimension("datum", TwoReferences, datumDrawing, R"(, "angle": 0.4)"),
         {"      (dimOrient dim_horizontal)"}},
        {"datum at 180 degrees", Dimension("datum", TwoReferences, datumDrawing, R"(, "angle": 180)"),
         {"      (dimOrient dim_horizontal)"}},
    };
    for (const auto& c : cases) {
        OpenBoard(WithObjects(c.Dimension));
        EXPECT_EQ(LinesStarting("      (dimOrient"), c.Expected) << c.What;
    }
    // Checked once, after all five cases, over the whole report.
    EXPECT_EQ(Problems(), Strings{});
}

TEST_F(Dimensions, CenterMarkPointsAndEmptyGroups) {
    // The first two tracks make the cross of the centre mark. The third, from (0, 0) to (10, 10),
    // does not appear in the checked block.
    OpenBoard(WithObjects(Dimension("center", R"({"x": 1000, "y": 1000})",
                                    {Track(950, 1000, 1050, 1000), Track(1000, 950, 1000, 1050), Track(0, 0, 10, 10)})));
    const std::string written = Written();
    EXPECT_NE(written.find(Text({
                  "      (dimStyle dim_center)",
              })),
              std::string::npos);
    // The extension and text groups are written with only their opening and closing lines.
    // dimPoints holds the centre and a point 100 mil above it.
    EXPECT_NE(written.find(Text({
                  "      (dimShowDiaSymbol False)",
                  "      (dimDimLineGraphics",
                  "        (dimGraphics",
                  "          (dimGraphic (line (pt 950mil 1000mil) (pt 1050mil 1000mil) (width 6mil) )",
                  "          )",
                  "          (dimGraphic (line (pt 1000mil 950mil) (pt 1000mil 1050mil) (width 6mil) )",
                  "          )",
                  "        )",
                  "      )",
                  "      (dimExtLineGraphics",
                  "      )",
                  "      (dimTextGraphics",
                  "      )",
                  "      (dimPoints",
                  "        (pt 1000mil 1000mil) (pt 1000mil 1100mil) )",
                  "      (arrowheadWidth 20mil)",
              })),
              std::string::npos)
        << written;
}

TEST_F(Dimensions, ArrowWhoseTracksShareNoEnd) {
    // A leader drawing: the text, two arcs, two arrow tracks that touch nowhere ((100, 100)
    // against (101, 100)), four filler tracks, the extension line and the dimension line.
    OpenBoard(WithObjects(Dimension("leader", R"({"x": 100, "y": 100})",
                                    {TextAt(300, 300), LeaderArc, LeaderArc,
                                     Track(100, 100, 160, 120), Track(101, 100, 160, 80), Track(0, 0, 1, 1),
                                     Track(0, 0, 1, 1), Track(0, 0, 1, 1), Track(0, 0, 1, 1),
                                     Track(200, 200, 300, 200), Track(100, 100, 200, 200)})));
    // With no shared end the arrowhead is still written, as a poly of three points at 0 mil.
    EXPECT_NE(Written().find(Text({
                  "          (dimGraphic (poly",
                  "            (pt 0mil 0mil)",
                  "            (pt 0mil 0mil)",
                  "            (pt 0mil 0mil)",
                  "          )",
                  "          )",
              })),
              std::string::npos);
}

TEST_F(Dimensions, ArrowTipFoundInTheOrderOfTheEnds) {
    const struct {
        std::vector<std::string> Tracks;
        Strings Expected;
    } cases[] = {
        {{Track(0, 0, 60, 20), Track(0, 0, 60, -20)}, {"0mil 0mil", "60mil 20mil", "60mil -20mil"}},
        {{Track(0, 0, 60, 20), Track(60, -20, 0, 0)}, {"0mil 0mil", "60mil 20mil", "60mil -20mil"}},
        {{Track(60, 20, 0, 0), Track(0, 0, 60, -20)}, {"0mil 0mil", "60mil 20mil", "60mil -20mil"}},
        {{Track(60, 20, 0, 0), Track(60, -20, 0, 0)}, {"0mil 0mil", "60mil 20mil", "60mil -20mil"}},
    };
    for (const auto& c : cases) {
        // A radialDiameter dimension whose reference carries an object field, with the measured
        // arc added after it. The two (0, 0) to (0, 10) tracks fill the remaining roles, so the
        // drawing is not too short.
        OpenBoard(WithObjects(Dimension("radialDiameter", R"({"x": 100, "y": 100, "object": 1})",
                                        Join({{TextAt(0, 0)}, c.Tracks, {Track(0, 0, 0, 10), Track(0, 0, 0, 10)}})) +
                              R"(, {"kind": "arc", "x": 100, "y": 100, "radius": 50})"));
        Strings points;
        // A small state machine: after a poly opening, each pt line is kept, and any other line
        // ends the poly.
        bool inPoly = false;
        for (const std::string& line : Lines(Written())) {
            if (line == "          (dimGraphic (poly") inPoly = true;
            else if (inPoly && line.rfind("            (pt ", 0) == 0) points.push_back(line.substr(16, line.size() - 17));
            else inPoly = false;
        }
        EXPECT_EQ(points, c.Expected) << c.Tracks[0] << " " << c.Tracks[1];
    }
}

TEST_F(Dimensions, AngularArcsAndPoints) {
    // Four references, of which the first and third are both the vertex (0, 0). dimPoints lists it
    // once, then (100, 0), (0, 100) and the text point (103, 113), which is the anchor (80, 80)
    // plus (23, 33).
    OpenBoard(WithObjects(Dimension(
        "angular", R"({"x": 0, "y": 0}, {"x": 100, "y": 0}, {"x": 0, "y": 0}, {"x": 0, "y": 100})",
        Join({{TextAt(80, 80)},
              {R"({"kind": "arc", "x": 0, "y": 0, "radius": 100, "startAngle": 90, "endAngle": 0, "width": 6})",
               R"({"kind": "arc", "x": 0, "y": 0, "radius": 100, "startAngle": 0, "endAngle": 45, "width": 6})"},
              Arrow(100, 0), Arrow(0, 100), {Track(0, 0, 110, 0), Track(0, 0, 0, 110)}}))));
    const std::string written = Written();
    // An arc from 90 to 0 degrees is written with a sweep of -90, and one from 0 to 45 with a
    // sweep of 45: the sweep is end minus start, with its sign kept.
    EXPECT_NE(written.find(Text({
                  "        (dimGraphics",
                  "          (dimGraphic (arc (pt 0mil 0mil) (radius 100mil) (startAngle 90.0) (sweepAngle -90.0) "
                  "(width 6mil) )",
                  "          )",
                  "          (dimGraphic (poly",
              })),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("(startAngle 0.0) (sweepAngle 45.0)"), std::string::npos);
    EXPECT_NE(written.find("      (dimStyle dim_angular)"), std::string::npos);
    EXPECT_NE(written.find(Text({"      (dimPoints", "        (pt 0mil 0mil) (pt 100mil 0mil) (pt 0mil 100mil) "
                                                     "(pt 103mil 113mil) )"})),
              std::string::npos)
        << written;
}

TEST_F(Dimensions, TextRotatedByNinetyDegrees) {
    OpenBoard(WithObjects(
        Linear("", R"({"kind": "text", "text": "5\" \\", "x": 320, "y": 230, "rotation": 90, "height": 60, "width": 6})")));
    // Unrotated the text is 166 mil wide and 66 mil high; its bounds turn with it,
    // so its point lies half their width left of its anchor and half their height above.
    EXPECT_EQ(LinesStarting("          (dimGraphic (text"),
              Strings{"          (dimGraphic (text (pt 287mil 313mil) \"5\\\" \\\\\" (textStyleRef \"(Default)\") "
                      "(rotation 90) (justify Center) (extent 166mil 66mil) )"});
}

namespace {

// The groups of the record, each as its lines between the group's opening and
// closing lines.
struct TGroups {
    // Each list holds the lines strictly inside its group, so an empty group gives an empty list.
    Strings DimLine, ExtLine, Text, Points;
};

// current points to the group whose opening line was seen last. A line of six spaces and ")" or an
// arrowhead line ends it, and every line in between is kept, inner dimGraphics openings and
// closings included. dimPoints has no closing line of its own, so the arrowhead line ends it.
TGroups GroupsOf(const std::string& written) {
    TGroups groups;
    Strings* current = nullptr;
    for (const std::string& line : Lines(written)) {
        if (line == "      (dimDimLineGraphics") current = &groups.DimLine;
        else if (line == "      (dimExtLineGraphics") current = &groups.ExtLine;
        else if (line == "      (dimTextGraphics") current = &groups.Text;
        else if (line == "      (dimPoints") current = &groups.Points;
        else if (line == "      )" || line.rfind("      (arrowhead", 0) == 0) current = nullptr;
        else if (current) current->push_back(line);
    }
    return groups;
}

// Builds one expected line graphic between two points, 6 mil wide unless told otherwise.
std::string LineGraphic(const std::string& from, const std::string& to, const std::string& width = "6mil") {
    return "          (dimGraphic (line (pt " + from + ") (pt " + to + ") (width " + width + ") )";
}

const std::string GraphicEnd = "          )";

}  // namespace

// The arc's point at 45 degrees is (1000 + 100 × cos 45) on both axes = (1070.711, 1070.711). The
// extension line is split there, into centre-to-arc and arc-to-text parts, and the arrowhead poly
// follows them. The free track to (1300, 1200) becomes the dimension line.
TEST_F(Dimensions, RadialMakesItsLinesFromTheMeasuredArc) {
    // The arc about (1000, 1000) of radius 100; the radius line C runs from
    // (1200, 1200) to the centre: 45 degrees as seen from the centre.
    OpenBoard(WithObjects(Dimension("radial", R"({"x": 1000, "y": 1000, "object": 1})",
                                    Join({{TextAt(1200, 1200)}, Arrow(1070, 1070),
                                          {Track(1200, 1200, 1000, 1000), Track(1200, 1200, 1300, 1200)}})) +
                          R"(, {"kind": "arc", "x": 1000, "y": 1000, "radius": 100})"));
    const TGroups groups = GroupsOf(Written());
    EXPECT_EQ(groups.DimLine, (Strings{"        (dimGraphics", LineGraphic("1200mil 1200mil", "1300mil 1200mil"),
                                       GraphicEnd, "        )"}));
    ASSERT_GE(groups.ExtLine.size(), 5u);
    // ExtLine[1] and [3] are the two lines after the group's opening, with a GraphicEnd between
    // them.
    EXPECT_EQ(groups.ExtLine[1], LineGraphic("1000mil 1000mil", "1070.711mil 1070.711mil"));
    EXPECT_EQ(groups.ExtLine[3], LineGraphic("1070.711mil 1070.711mil", "1200mil 1200mil"));
    EXPECT_EQ(groups.ExtLine[5], "          (dimGraphic (poly");
    // The points are the centre, the point on the arc and the text point (1223, 1233).
    EXPECT_EQ(groups.Points,
              Strings{"        (pt 1000mil 1000mil) (pt 1070.711mil 1070.711mil) (pt 1223mil 1233mil) )"});
    EXPECT_EQ(Problems(), Strings{});
}

TEST_F(Dimensions, RadialWithoutItsArcIsLeftOutSilently) {
    // Neither radial type writes anything without an object field and an arc, and no warning is
    // added, unlike a drawing that is too short.
    for (const char* type : {"radial", "radialDiameter"}) {
        OpenBoard(WithObjects(Dimension(type, R"({"x": 1000, "y": 1000})",
                                        Join({{TextAt(1200, 1200)}, Arrow(1070, 1070),
                                              {Track(1200, 1200, 1050, 1050), Track(1200, 1200, 1300, 1200)}}))));
        EXPECT_EQ(Written(), "") << type;
    }
    EXPECT_EQ(Problems(), Strings{});
}

TEST_F(Dimensions, RadialDiameterPointsAtTheFreeEndOfItsExtensionLine) {
    const struct {
        // E is the extension line and D the dimension line. The expected point is the end of E
        // that D does not touch: (900, 1000) when D starts at (1100, 1000), (1100, 1000) when D
        // ends at (900, 1000), and (0, 0) when they share no end.
        std::string E, D, Expected;
    } cases[] = {
        {Track(900, 1000, 1100, 1000), Track(1100, 1000, 1300, 1100), "(pt 900mil 1000mil)"},
        {Track(900, 1000, 1100, 1000), Track(1300, 1100, 900, 1000), "(pt 1100mil 1000mil)"},
        {Track(900, 1000, 1100, 1000), Track(1300, 1100, 1200, 1000), "(pt 0mil 0mil)"},
    };
    for (const auto& c : cases) {
        OpenBoard(WithObjects(Dimension("radialDiameter", R"({"x": 1000, "y": 1000, "object": 1})",
                                        Join({{TextAt(1200, 1200)}, Arrow(900, 1000), {c.E, c.D}})) +
                              R"(, {"kind": "arc", "x": 1000, "y": 1000, "radius": 100})"));
        const std::string written = Written();
        // A radial diameter is written in the diameter style, with the diameter symbol shown.
        EXPECT_NE(written.find("      (dimStyle dim_diameter)"), std::string::npos);
        EXPECT_NE(written.find("      (dimShowDiaSymbol True)"), std::string::npos);
        EXPECT_EQ(GroupsOf(written).Points,
                  Strings{"        (pt 1000mil 1000mil) " + c.Expected + " (pt 1223mil 1233mil) )"})
            << c.E << " " << c.D;
    }
}

TEST_F(Dimensions, LeaderRoles) {
    // After the text, the two arcs and the arrow come four filler tracks. Then (200, 200) to (300,
    // 200) becomes the extension line and (100, 100) to (200, 200) the dimension line. The
    // trailing (5, 5) to (6, 6) track does not show in the groups checked.
    OpenBoard(WithObjects(Dimension("leader", R"({"x": 100, "y": 100})",
                                    Join({{TextAt(300, 300), LeaderArc, LeaderArc}, Arrow(100, 100),
                                          {Track(0, 0, 1, 1), Track(0, 0, 1, 1), Track(0, 0, 1, 1), Track(0, 0, 1, 1),
                                           Track(200, 200, 300, 200), Track(100, 100, 200, 200),
                                           Track(5, 5, 6, 6)}}))));
    const TGroups groups = GroupsOf(Written());
    EXPECT_EQ(groups.DimLine, (Strings{"        (dimGraphics", LineGraphic("100mil 100mil", "200mil 200mil"),
                                       GraphicEnd, "        )"}));
    ASSERT_GE(groups.ExtLine.size(), 4u);
    EXPECT_EQ(groups.ExtLine[1], LineGraphic("200mil 200mil", "300mil 200mil"));
    EXPECT_EQ(groups.ExtLine[3], "          (dimGraphic (poly");
    // Only the reference and the text point (323, 333) are listed.
    EXPECT_EQ(groups.Points, Strings{"        (pt 100mil 100mil) (pt 323mil 333mil) )"});
}

TEST_F(Dimensions, BaselineGroupsFollowTheirTexts) {
    // One baseline group: a text at x, an arrow at each end of its dimension line, the two
    // dimension-line pieces and two extension lines from 200 to 260.
    auto group = [](int x) {
        return Join({{TextAt(x, 300)}, Arrow(0, 250), Arrow(x, 250),
                     {Track(0, 250, 40, 250), Track(x - 40, 250, x, 250), Track(0, 200, 0, 260),
                      Track(x, 200, x, 260)}});
    };
    // Three references and, after a lone leading track, one group for 100 and one for 300.
    OpenBoard(WithObjects(Dimension("baseline", R"({"x": 0, "y": 200}, {"x": 100, "y": 200}, {"x": 300, "y": 200})",
                                    Join({{Track(9, 9, 9, 19)}, group(100), group(300)}))));
    const TGroups groups = GroupsOf(Written());
    // Each of the three groups holds one dimGraphics block per text, two here.
    EXPECT_EQ(std::count(groups.DimLine.begin(), groups.DimLine.end(), "        (dimGraphics"), 2);
    EXPECT_EQ(std::count(groups.ExtLine.begin(), groups.ExtLine.end(), "        (dimGraphics"), 2);
    EXPECT_EQ(std::count(groups.Text.begin(), groups.Text.end(), "        (dimGraphics"), 2);
    ASSERT_GE(groups.DimLine.size(), 2u);
    EXPECT_EQ(groups.DimLine[1], LineGraphic("0mil 250mil", "40mil 250mil"));
    // Index 3 is the first group's second extension line, after the opening, the first line and
    // its GraphicEnd.
    EXPECT_EQ(groups.ExtLine[3], LineGraphic("100mil 200mil", "100mil 260mil"));
    // The points take the first reference once, then each later reference followed by its group's
    // text point: (100, 200) then (123, 333).
    EXPECT_EQ(groups.Points, Strings{"        (pt 0mil 200mil) (pt 100mil 200mil) (pt 123mil 333mil) "
                                     "(pt 300mil 200mil) (pt 323mil 333mil) )"});
}

TEST_F(Dimensions, DatumListsPerTrack) {
    // Three references, three tracks and four texts, the fourth a spare.
    OpenBoard(WithObjects(Dimension("datum", R"({"x": 0, "y": 0}, {"x": 100, "y": 0}, {"x": 300, "y": 0})",
                                    {TextAt(0, 300, "0"), TextAt(100, 300, "100"), TextAt(300, 300, "300"),
                                     TextAt(900, 900, "spare"), Track(0, 0, 0, 250), Track(100, 0, 100, 250),
                                     Track(300, 0, 300, 250)})));
    const TGroups groups = GroupsOf(Written());
    // A datum gets no dimension-line content; each track gets its own extension block.
    EXPECT_EQ(groups.DimLine, Strings{});
    EXPECT_EQ(groups.ExtLine, (Strings{"        (dimGraphics", LineGraphic("0mil 0mil", "0mil 250mil"), GraphicEnd,
                                       "        )", "        (dimGraphics",
                                       LineGraphic("100mil 0mil", "100mil 250mil"), GraphicEnd, "        )",
                                       "        (dimGraphics", LineGraphic("300mil 0mil", "300mil 250mil"),
                                       GraphicEnd, "        )"}));
    // The spare text gets no block: three texts for three tracks.
    EXPECT_EQ(std::count(groups.Text.begin(), groups.Text.end(), "        (dimGraphics"), 3);
    // The points list the first reference, the first text's point (23, 333) and then the other two
    // references.
    EXPECT_EQ(groups.Points,
              Strings{"        (pt 0mil 0mil) (pt 23mil 333mil) (pt 100mil 0mil) (pt 300mil 0mil) )"});
}

// A drawing short of what its type gives roles to is left out whole, with a
// warning; the file stays well formed.
TEST_F(Dimensions, TooFewChildrenLeaveTheDimensionOut) {
    // The measured arc, appended after the radial dimensions that reference it.
    const std::string arc = R"(, {"kind": "arc", "x": 1000, "y": 1000, "radius": 100})";
    // Each case drops a part its type needs, or puts a part of the wrong kind in a role's place,
    // such as a second text where a track belongs.
    const struct {
        const char* What;
        std::string Objects;
        std::string Warning;
    } cases[] = {
        {"linear without its second extension line",
         Dimension("linear", TwoReferences,
                   Join({{TextAt(0, 0)}, Arrow(0, 0), Arrow(9, 9), {Track(1, 1, 2, 2), Track(1, 1, 2, 2)},
                         {Track(1, 1, 2, 2)}})),
         "Linear Dimension On Layer Mechanical1"},
        {"linear without its text",
         Dimension("linear", TwoReferences,
                   Join({Arrow(0, 0), Arrow(9, 9), Arrow(1, 1), Arrow(2, 2), {Track(1, 1, 2, 2)}})),
         "Linear Dimension On Layer Mechanical1"},
        {"linear with a single reference",
         Dimension("linear", R"({"x": 0, "y": 0})", Join({{TextAt(0, 0)}, Arrow(0, 0), Arrow(1, 1), Arrow(2, 2),
                                                        Arrow(3, 3)})),
         "Linear Dimension On Layer Mechanical1"},
        {"angular with one arc",
         Dimension("angular", TwoReferences + R"(, {"x": 0, "y": 0}, {"x": 0, "y": 0})",
                   Join({{TextAt(0, 0), LeaderArc}, Arrow(0, 0), Arrow(1, 1), Arrow(2, 2), Arrow(3, 3)}), ""),
         "Angular Dimension On Layer Mechanical1"},
        {"angular with three references",
         Dimension("angular", TwoReferences + R"(, {"x": 0, "y": 0})",
                   Join({{TextAt(0, 0), LeaderArc, LeaderArc}, Arrow(0, 0), Arrow(1, 1), Arrow(2, 2)})),
         "Angular Dimension On Layer Mechanical1"},
        {"radial with three tracks",
         Dimension("radial", R"({"x": 1000, "y": 1000, "object": 1})", Join({{TextAt(0, 0)}, Arrow(0, 0),
                                                                             {Track(1, 1, 2, 2)}})) + arc,
         "Radial Dimension On Layer Mechanical1"},
        {"radial with two texts",
         Dimension("radial", R"({"x": 1000, "y": 1000, "object": 1})", Join({{TextAt(0, 0), TextAt(1, 1)},
                                                                             Arrow(0, 0), Arrow(1, 1)})) + arc,
         "Radial Dimension On Layer Mechanical1"},
        {"radial diameter without its dimension line",
         Dimension("radialDiameter", R"({"x": 1000, "y": 1000, "object": 1})",
                   Join({{TextAt(0, 0)}, Arrow(0, 0), {Track(1, 1, 2, 2)}})) + arc,
         "Radial Diameter Dimension On Layer Mechanical1"},
        {"leader whose line comes first", Dimension("leader", R"({"x": 0, "y": 0})", {TextAt(0, 0), Track(0, 0, 9, 9)}),
         "Leader Dimension On Layer Mechanical1"},
        {"leader without its line",
         Dimension("leader", R"({"x": 0, "y": 0})",
                   Join({{TextAt(0, 0), LeaderArc, LeaderArc}, Arrow(0, 0), Arrow(1, 1), Arrow(2, 2)})),
         "Leader Dimension On Layer Mechanical1"},
        {"center with one track", Dimension("center", R"({"x": 0, "y": 0})", {Track(0, 0, 9, 9)}),
         "Center Dimension On Layer Mechanical1"},
        {"center without references", Dimension("center", "", {Track(0, 0, 9, 9), Track(0, 0, 9, 9)}),
         "Center Dimension On Layer Mechanical1"},
        {"datum with fewer texts than tracks",
         Dimension("datum", TwoReferences, {TextAt(0, 0), Track(0, 0, 0, 9), Track(9, 0, 9, 9)}),
         "Datum Dimension On Layer Mechanical1"},
        {"baseline group short of its extension line",
         Dimension("baseline", TwoReferences,
                   Join({{TextAt(0, 0)}, Arrow(0, 0), Arrow(1, 1), Arrow(2, 2), {Track(3, 3, 4, 4)}})),
         "Baseline Dimension On Layer Mechanical1"},
    };
    for (const auto& c : cases) {
        OpenBoard(WithObjects(c.Objects));
        // Nothing at all is written for a case that is too short.
        EXPECT_EQ(Written(), "") << c.What;
    }
    const Strings problems = Problems();
    // One warning per case, in case order, since the report collects across all the boards opened
    // in this test.
    ASSERT_EQ(problems.size(), std::size(cases));
    for (size_t i = 0; i < problems.size(); ++i)
        EXPECT_EQ(problems[i], Warning(cases[i].Warning + " has fewer drawing primitives or reference points than its "
                                                          "type needs; it has not been exported"))
            << cases[i].What;
}

// The work lists grow with the drawing: a dimension of more than 501 parts is
// written whole.
TEST_F(Dimensions, LargeDatumAndBaselineWrittenWhole) {
    // 700 references, texts and tracks, well past 501.
    constexpr int Count = 700;
    std::string references;
    std::vector<std::string> datum, baseline;
    // Datum texts sit at x = i. Each baseline group gets a text and four arrows, eight tracks.
    for (int i = 0; i < Count; ++i) {
        references += (i ? ", " : "") + std::string(R"({"x": )") + std::to_string(i) + R"(, "y": 0})";
        datum.push_back(TextAt(i, 300));
        baseline.push_back(TextAt(i, 300));
        for (const std::string& part : Join({Arrow(0, 250), Arrow(i, 250), Arrow(0, 200), Arrow(i, 200)}))
            baseline.push_back(part);
    }
    // The datum's tracks follow all of its texts, one track per reference.
    for (int i = 0; i < Count; ++i) datum.push_back(Track(i, 0, i, 250));
    // The same checks run on both drawings, each on a freshly opened board.
    for (const auto& [what, objects] : {std::pair{"datum", Dimension("datum", references, datum)},
                                        std::pair{"baseline", Dimension("baseline", references, baseline)}}) {
        OpenBoard(WithObjects(objects));
        const std::string written = Written();
        const Strings lines = Lines(written);
        const TGroups groups = GroupsOf(written);
        // Each of the 700 texts gets its own text block.
        EXPECT_EQ(std::count(groups.Text.begin(), groups.Text.end(), "        (dimGraphics"), Count) << what;
        ASSERT_EQ(groups.Points.size(), 1u);
        const std::string& points = groups.Points[0];
        // Each point opens with one parenthesis. The datum gives its 700 references and the first
        // text's point, 701; the baseline gives 1399.
        EXPECT_EQ(static_cast<int>(std::count(points.begin(), points.end(), '(')),
                  what == std::string("datum") ? Count + 1 : 2 * Count - 1)
            << what;
        // The last reference, (699, 0), shows the list was not cut short.
        EXPECT_NE(points.find("(pt 699mil 0mil)"), std::string::npos) << what;
        // Equal counts of opening and closing parentheses show the record is balanced.
        EXPECT_EQ(std::count(written.begin(), written.end(), '('), std::count(written.begin(), written.end(), ')'))
            << what;
        // The record ends with its own closing line at four spaces.
        EXPECT_EQ(lines.back(), "    )");
    }
}
