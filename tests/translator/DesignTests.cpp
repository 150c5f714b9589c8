// The design section written for boards of the simulated host: header, layer
// definitions with their clearances, placed patterns and layer contents, and
// the board left as it was found.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "StyleFixture.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "translator/Save.h"

namespace {

using namespace pcb;
using stylestest::ProgressCalls;
using stylestest::Text;
using Lines = std::vector<std::string>;

// Splits on '\n' with std::getline and drops one trailing '\r', so the writer's "\r\n" endings
// give clean lines. A final line end adds no empty entry, but an empty line inside the text is
// kept: "a\r\n\r\nb\r\n" gives {"a", "", "b"}. Empty text gives no lines.
Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Only a '\r' at the very end is removed, so a bare "\n" ending gives the same line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines that match the pattern.
Lines Matching(const std::string& text, const std::string& pattern) {
    // Each line is searched separately, so a pattern can never match across a line end.
    Lines found;
    // The pattern is compiled once, as std::regex's default ECMAScript grammar. regex_search
    // accepts a match anywhere in a line unless the pattern anchors it with ^, as the layer number
    // and placed pattern searches do.
    const std::regex re(pattern);
    for (const std::string& line : SplitLines(text))
        if (std::regex_search(line, re)) found.push_back(line);
    return found;
}

// The six clearance attributes, in the order they are written inside each signal layer's
// definition, each at 10 mil. LayerDefinitionRecords expects them between the TOP layer's type and
// its field set reference, from a single 10 mil clearance rule.
const std::string SixClearances = Text({
    R"j(    (attr "PadToPadClearance" "10mil" (textStyleRef "(Default)") (constraintUnits mil) ))j",
    R"j(    (attr "PadToLineClearance" "10mil" (textStyleRef "(Default)") (constraintUnits mil) ))j",
    R"j(    (attr "LineToLineClearance" "10mil" (textStyleRef "(Default)") (constraintUnits mil) ))j",
    R"j(    (attr "ViaToPadClearance" "10mil" (textStyleRef "(Default)") (constraintUnits mil) ))j",
    R"j(    (attr "ViaToLineClearance" "10mil" (textStyleRef "(Default)") (constraintUnits mil) ))j",
    R"j(    (attr "ViaToViaClearance" "10mil" (textStyleRef "(Default)") (constraintUnits mil) ))j",
});

// Fixture whose tests call Prepare first and then one writer through Output, which returns the
// text written while its lambda runs.
class Design : public stylestest::TStyleTest {
protected:
    // Opens the board and runs the analysis the design section relies on, as
    // an export does, up to the design section.
    void Prepare(const std::string& description) {
        // Reopening the board here lets a test loop over several boards with one fixture.
        OpenBoard(description);
        // Components go to the top side before the style and component analyses and come back
        // afterwards. TheBoardHoldsWhatItHeldBefore checks that the board ends as it began.
        Exporter->MoveComponentsToTop();
        Exporter->AnalyzeStyles();
        Exporter->AnalyzeComponents();
        Exporter->ReturnComponents();
        // Set after the analyses, so every writer called next runs as inside the design section.
        Exporter->InDesignSection = true;
    }

    std::string LayerDefs() {
        // The EXPECT_TRUE inside the lambda checks the writer's return value, and the captured
        // text is what the test compares.
        return Output([&] { EXPECT_TRUE(Exporter->WriteLayerDefs()); });
    }
    std::string MultiLayer() {
        return Output([&] { EXPECT_TRUE(Exporter->WriteMultiLayer()); });
    }
    std::string LayerContents() {
        return Output([&] { EXPECT_TRUE(Exporter->WriteLayerContents()); });
    }

    // Every object of the board, in host order.
    std::vector<THandle> AllObjects() const { return Objects(eNoObject); }

    // The warnings of the report, which ends.
    Lines Warnings() {
        // Unlike Problems in the dimension fixture, only "Warning:" lines are kept, so an error
        // line never enters the compared lists.
        Lines warnings;
        for (const std::string& line : EndLogLines())
            if (line.find("Warning:") != std::string::npos) warnings.push_back(line);
        return warnings;
    }
};

// --- header -------------------------------------------------------------------------------

TEST_F(Design, Header) {
    // A 25 mil grid, a 4.5 mil solder mask expansion and a 20 mil plane expansion. The header
    // shows them as the grid, solderSwell and planeSwell lines.
    Prepare(R"({"grid": 25, "rules": [{"kind": "solderMask", "expansion": 4.5}, {"kind": "planeExpansion", "expansion": 20}]})");
    const Lines lines = SplitLines(Output([&] { EXPECT_TRUE(Exporter->WriteDesignHeader()); }));
    // Twenty-four lines: the 22 compared below plus the date and time fields.
    ASSERT_EQ(lines.size(), 24u);
    // Date and time depend on when the test runs, so only the opening of each of these two lines
    // is checked.
    EXPECT_TRUE(lines[7].starts_with(R"(        (fieldDef "Date" ")")) << lines[7];
    EXPECT_TRUE(lines[8].starts_with(R"(        (fieldDef "Time" ")")) << lines[8];
    Lines rest(lines.begin(), lines.begin() + 7);
    rest.insert(rest.end(), lines.begin() + 9, lines.end());
    EXPECT_EQ(rest, (Lines{
                        "  (pcbDesignHeader",
                        "    (workspaceSize 32000mil 32000mil)",
                        "    (gridDfns",
                        R"(      (grid "25mil"))",
                        "    )",
                        "    (designInfo",
                        R"j(      (fieldSet "(Default)")j",
                        // Date and time.
                        R"(        (fieldDef "Author" ""))",
                        R"(        (fieldDef "Revision" ""))",
                        R"(        (fieldDef "Title" ""))",
                        R"(        (fieldDef "Approved By" ""))",
                        R"(        (fieldDef "Checked By" ""))",
                        R"(        (fieldDef "Company Name" ""))",
                        R"(        (fieldDef "Drawing Number" ""))",
                        R"(        (fieldDef "Drawn By" ""))",
                        R"(        (fieldDef "Engineer" ""))",
                        "      )",
                        "    )",
                        "    (solderSwell 4.5mil)",
                        // No paste mask rule: 0.
                        "    (pasteSwell 0mil)",
                        "    (planeSwell 20mil)",
                        "  )",
                    }));
}

// The workspace is never smaller than 32000 mil a side. On a metric board that is 812.8 mm (32000
// × 0.0254). A track from x 0 to 40000 of width 10 reaches 40005 mil, half its width past its end,
// while the height stays at the least size.
TEST_F(Design, Workspace) {
    const struct {
        const char* What;
        std::string Board;
        std::string Expected;
    } cases[] = {
        {"a small board in mil", R"({"objects": [{"kind": "track", "x1": 0, "y1": 0, "x2": 1000, "y2": 1000}]})",
         "    (workspaceSize 32000mil 32000mil)"},
        {"a small board in mm", R"({"unit": "mm", "objects": [{"kind": "track", "x1": 0, "y1": 0, "x2": 1000, "y2": 1000}]})",
         "    (workspaceSize 812.8mm 812.8mm)"},
        {"a board wider than the minimum",
         R"({"objects": [{"kind": "track", "x1": 0, "y1": 0, "x2": 40000, "y2": 1000, "width": 10}]})",
         "    (workspaceSize 40005mil 32000mil)"},
    };
    // Each case reopens its board through Prepare.
    for (const auto& c : cases) {
        Prepare(c.Board);
        // Only the workspaceSize line is compared here; the writer's return value is not checked.
        EXPECT_EQ(Matching(Output([&] { Exporter->WriteDesignHeader(); }), "workspaceSize"), Lines{c.Expected})
            << c.What;
    }
}

// --- layer definitions -------------------------------------------------------------------------

TEST_F(Design, LayerDefinitionOrder) {
    // Each expected list holds the layerNum values in the order the definitions are written. The
    // fixed set comes first. An enabled mechanical layer that is in use is appended. A used layer
    // that is not enabled is left out. The stack's inner layers come between 1 and 2, in stack
    // order.
    const struct {
        const char* What;
        std::string Board;
        Lines Expected;
    } cases[] = {
        {"a two-layer board", "{}",
         {"10", "6", "8", "4", "1", "2", "5", "9", "7", "11", "3"}},
        {"an enabled mechanical layer in use after the fixed ones",
         R"({"layers": [{"layer": "TopLayer"}, {"layer": "BottomLayer"}, {"layer": "Mechanical5", "enabled": true}],
             "objects": [{"kind": "track", "x2": 100, "layer": "Mechanical5"}]})",
         {"10", "6", "8", "4", "1", "2", "5", "9", "7", "11", "3", "21"}},
        {"a used layer that is not enabled has no definition",
         R"({"objects": [{"kind": "track", "x2": 100, "layer": "Mechanical6"}]})",
         {"10", "6", "8", "4", "1", "2", "5", "9", "7", "11", "3"}},
        {"mid layers and a plane in stack order",
         R"({"layers": [{"layer": "TopLayer"}, {"layer": "MidLayer1"}, {"layer": "InternalPlane1", "net": "GND"},
                        {"layer": "MidLayer2"}, {"layer": "BottomLayer"}], "nets": ["GND"]})",
         {"10", "6", "8", "4", "1", "12", "21", "13", "2", "5", "9", "7", "11", "3"}},
    };
    for (const auto& c : cases) {
        Prepare(c.Board);
        Lines numbers;
        // The pattern keeps only lines indented by four spaces. substr(14, size - 15) drops the 14
        // characters of "    (layerNum " and the closing parenthesis, so "    (layerNum 10)" gives
        // "10".
        for (const std::string& line : Matching(LayerDefs(), R"(^    \(layerNum )"))
            numbers.push_back(line.substr(14, line.size() - 15));
        EXPECT_EQ(numbers, c.Expected) << c.What;
    }
}

TEST_F(Design, LayerDefinitionRecords) {
    // A single 10 mil clearance rule, so every one of the signal layer's six clearances reads 10
    // mil and matches SixClearances.
    Prepare(R"({"rules": [{"kind": "clearance", "gap": 10}]})");
    const std::string defs = LayerDefs();
    // A non-signal layer's definition goes straight from its type to its field set, with no
    // clearance attributes.
    EXPECT_NE(defs.find(Text({R"(  (layerDef "Top Assy")", "    (layerNum 10)", "    (layerType NonSignal)",
                              R"j(    (fieldSetRef "(Default)"))j", "  )"})),
              std::string::npos);
    // The signal layer's clearances sit between its type and its field set reference.
    EXPECT_NE(defs.find(Text({R"(  (layerDef "TOP")", "    (layerNum 1)", "    (layerType Signal)"}) + SixClearances +
                        Text({R"j(    (fieldSetRef "(Default)"))j", "  )"})),
              std::string::npos);
    // The keep-out layer under the target's fixed name, never its table name.
    EXPECT_TRUE(defs.ends_with(Text({R"(  (layerDef "Board")", "    (layerNum 3)", "    (layerType NonSignal)",
                                     R"j(    (fieldSetRef "(Default)"))j", "  )"})));
    // find is case-sensitive, so this checks that the upper-case table name appears nowhere in the
    // definitions.
    EXPECT_EQ(defs.find("BOARD"), std::string::npos);
}

TEST_F(Design, StackLayerMissingFromTheLayerList) {
    // MidLayer9 sits in the stack between TopLayer and BottomLayer.
    Prepare(R"({"layers": [{"layer": "TopLayer"}, {"layer": "MidLayer9"}, {"layer": "BottomLayer"}]})");
    const auto at = std::find(Exporter->LayerList.begin(), Exporter->LayerList.end(), uint8_t{10});
    ASSERT_NE(at, Exporter->LayerList.end());
    // Erasing the entry 10 from LayerList after Prepare leaves a stack layer out of the list. Its
    // definition, INT9, is still expected, with layerNum 0.
    Exporter->LayerList.erase(at);
    EXPECT_NE(LayerDefs().find(Text({R"(  (layerDef "INT9")", "    (layerNum 0)", "    (layerType Signal)"})),
              std::string::npos);
}

TEST_F(Design, PlaneNets) {
    // The stack without a plane net, shared by the last three cases; the first case builds its own
    // stack with GND on the plane.
    const std::string stack = R"("layers": [{"layer": "TopLayer"}, {"layer": "InternalPlane2"}, {"layer": "BottomLayer"}])";
    const struct {
        const char* What;
        std::string Board;
        Lines NetLines;
        Lines Warnings;
    } cases[] = {
        {"a plane with a net",
         R"({"layers": [{"layer": "TopLayer"}, {"layer": "InternalPlane2", "net": "GND"}, {"layer": "BottomLayer"}],
             "nets": ["GND"]})",
         {R"(    (netNameRef "GND"))"}, {}},
        {"no net, a split plane with one", "{" + stack + R"(, "nets": ["GND", "VCC"], "objects": [
            {"kind": "splitPlane", "layer": "InternalPlane2", "outline": [[0, 0], [100, 0], [100, 100]]},
            {"kind": "splitPlane", "layer": "InternalPlane2", "net": "VCC", "outline": [[0, 0], [100, 0], [100, 100]]},
            {"kind": "splitPlane", "layer": "InternalPlane2", "net": "GND", "outline": [[0, 0], [100, 0], [100, 100]]}]})",
         {R"(    (netNameRef "VCC"))"},
         {"      Warning: No Net was defined for Internal Plane Internal Plane 2.",
          "      Warning: The Plane Net Name has been set to VCC."}},
        {"no net, a split plane without one", "{" + stack + R"(, "objects": [
            {"kind": "splitPlane", "layer": "InternalPlane2", "outline": [[0, 0], [100, 0], [100, 100]]}]})",
         {},
         {"      Warning: No Net was defined for Internal Plane Internal Plane 2.",
          "      Warning: No Split Planes found.  Net On Internal Plane is undefined."}},
        {"no net, no split plane", "{" + stack + "}", {},
         {"      Warning: No Net was defined for Internal Plane Internal Plane 2.",
          "      Warning: No Split Planes found.  Net On Internal Plane is undefined."}},
    };
    // With no net on the plane, the first split plane that carries a net names it. The one without
    // a net is passed over, and VCC, listed before GND, is taken, with two warnings. When no split
    // plane carries a net, no netNameRef line is written and the warnings say so.
    for (const auto& c : cases) {
        Prepare(c.Board);
        const std::string defs = LayerDefs();
        // Whatever its net, the plane keeps its definition as PLANE2, number 21, type Plane.
        EXPECT_NE(defs.find(Text({R"(  (layerDef "PLANE2")", "    (layerNum 21)", "    (layerType Plane)"})),
                  std::string::npos)
            << c.What;
        EXPECT_EQ(Matching(defs, "netNameRef"), c.NetLines) << c.What;
        EXPECT_EQ(Warnings(), c.Warnings) << c.What;
        // A fresh report for the next case.
        TearDown();
        // SetUp follows TearDown at once, so the fixture is whole again for the next Prepare and
        // for the framework's own TearDown after the test.
        SetUp();
    }
}

TEST_F(Design, ClearancesFromTheHostsPairRules) {
    // Seven nets, one more than the six objects the case name gives nets to, so the 77 mil rule
    // for N7 never applies.
    const std::string nets = R"("nets": ["N1", "N2", "N3", "N4", "N5", "N6", "N7"])";
    const struct {
        const char* What;
        std::string Board;
        // In the third case each pair decides its gap. Pads N1 and N2 give 21. A pad against a
        // track has no pair rule and takes 10. Tracks N3 and N4 give 34. Via N5 against pad N1
        // gives 51. A via against a track falls back to 10. Vias N5 and N6 give 56. The priority 1
        // rules win over the priority 3 rule wherever they match.
        Lines Gaps;  // pad-pad, pad-line, line-line, via-pad, via-line, via-via; top, then bottom layer
    } cases[] = {
        {"no clearance rule: 0", "{}", {"0mil", "0mil", "0mil", "0mil", "0mil", "0mil"}},
        {"one rule for all", R"({"rules": [{"kind": "clearance", "gap": 12}]})",
         {"12mil", "12mil", "12mil", "12mil", "12mil", "12mil"}},
        {"the first six nets go to pad A, pad B, track A, track B, via A and via B",
         "{" + nets + R"j(, "rules": [
            {"kind": "clearance", "gap": 10, "priority": 3},
            {"kind": "clearance", "scope1": "InNet('N1')", "scope2": "InNet('N2')", "gap": 21, "priority": 1},
            {"kind": "clearance", "scope1": "InNet('N3')", "scope2": "InNet('N4')", "gap": 34, "priority": 1},
            {"kind": "clearance", "scope1": "InNet('N5')", "scope2": "InNet('N6')", "gap": 56, "priority": 1},
            {"kind": "clearance", "scope1": "InNet('N5')", "scope2": "InNet('N1')", "gap": 51, "priority": 1},
            {"kind": "clearance", "scope1": "InNet('N7')", "gap": 77, "priority": 1}]})j",
         {"21mil", "10mil", "34mil", "51mil", "10mil", "56mil"}},
        {"fewer than six nets: the rest have none", R"j({"nets": ["N1"], "rules": [
            {"kind": "clearance", "gap": 10, "priority": 2},
            {"kind": "clearance", "scope1": "InNet('N1')", "gap": 15, "priority": 1}]})j",
         {"15mil", "15mil", "10mil", "15mil", "10mil", "10mil"}},
    };
    // In the fourth case only pad A holds N1, so the single-scope 15 mil rule covers every pair
    // that has a pad in it, and every other pair takes 10.
    for (const auto& c : cases) {
        Prepare(c.Board);
        Lines gaps;
        // Takes every clearance attribute line. The value lies between the first `" "` and the
        // next quote, so `"PadToPadClearance" "10mil"` gives 10mil.
        for (const std::string& line : Matching(LayerDefs(), R"(Clearance" ")")) {
            const size_t start = line.find("\" \"") + 3;
            gaps.push_back(line.substr(start, line.find('"', start) - start));
        }
        Lines expected = c.Gaps;
        // The six gaps are expected twice: once for the top layer's definition and once for the
        // bottom's.
        expected.insert(expected.end(), c.Gaps.begin(), c.Gaps.end());
        EXPECT_EQ(gaps, expected) << c.What;
    }
}

TEST_F(Design, TracksAreMeasuredOnTheLayerBeingDefined) {
    // The 30 mil rule needs both sides on BottomLayer and wins by priority. The top layer shows 10
    // and the bottom 30, so the tracks compared for each layer lie on that layer.
    Prepare(R"j({"rules": [{"kind": "clearance", "gap": 10, "priority": 2},
        {"kind": "clearance", "scope1": "OnLayer('BottomLayer')", "scope2": "OnLayer('BottomLayer')", "gap": 30, "priority": 1}]})j");
    EXPECT_EQ(Matching(LayerDefs(), "LineToLine"),
              (Lines{R"j(    (attr "LineToLineClearance" "10mil" (textStyleRef "(Default)") (constraintUnits mil) ))j",
                     R"j(    (attr "LineToLineClearance" "30mil" (textStyleRef "(Default)") (constraintUnits mil) ))j"}));
}

TEST_F(Design, MetricClearancesKeepTheirUnitWord) {
    // 10 mil is 0.254 mm (10 × 0.0254). The value takes the board's unit, while constraintUnits
    // stays mil.
    Prepare(R"({"unit": "mm", "rules": [{"kind": "clearance", "gap": 10}]})");
    EXPECT_EQ(Matching(LayerDefs(), "PadToPad")[0],
              R"j(    (attr "PadToPadClearance" "0.254mm" (textStyleRef "(Default)") (constraintUnits mil) ))j");
}

// --- the board afterwards ----------------------------------------------------------------------

TEST_F(Design, TheBoardHoldsWhatItHeldBefore) {
    // A stack with one mid layer and one plane, two nets, a component pad, a track and a via, so
    // the section has every kind of record to write.
    Prepare(R"({"layers": [{"layer": "TopLayer"}, {"layer": "MidLayer1"}, {"layer": "InternalPlane1"},
                           {"layer": "BottomLayer"}], "nets": ["A", "B"],
        "rules": [{"kind": "clearance", "gap": 10}, {"kind": "solderMask", "expansion": 4}],
        "components": [{"designator": "R1", "pattern": "R", "primitives": [{"kind": "pad", "name": "1", "net": "A"}]}],
        "objects": [{"kind": "track", "x2": 100, "net": "B"}, {"kind": "via", "x": 50}]})");
    // The object list and the host's description are taken before the section is written and
    // compared after it.
    const std::vector<THandle> before = AllObjects();
    const std::string described = Module.Describe(Board);
    // The host hands out handles in increasing order and never reuses them:
    // what the section makes lies between two probes.
    const auto probe = [] {
        // Creating and at once destroying a track yields the next handle the host hands out and
        // leaves no object behind.
        const THandle object = PcbApi_CreateObject(eTrackObject);
        PcbApi_DestroyObject(object);
        return object;
    };
    const THandle first = probe();
    Output([&] { EXPECT_TRUE(Exporter->WriteDesignSection()); });
    const THandle last = probe();
    // The same handles in the same order, and the same description, so nothing was added, removed
    // or changed.
    EXPECT_EQ(AllObjects(), before);
    EXPECT_EQ(Module.Describe(Board), described);
    // A scratch pad for the header and six objects per copper layer (three).
    EXPECT_GE(last - first, 1u + 3 * 6);
    // Every handle between the probes was made by the section. An id of 0 is taken to mean the
    // object no longer exists.
    for (THandle object = first + 1; object < last; ++object)
        EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(object), 0) << "scratch object " << object << " still exists";
}

// --- placed patterns ------------------------------------------------------------------------------

TEST_F(Design, PlacedPatterns) {
    // Each component sits at (1000, 2000). On top, rotation 0 writes no rotation and 90 writes
    // 90.0. On the bottom, 0 is written as 180.0 and 180 as none, while 90 and 270 stay, all with
    // isFlipped True. u7 becomes U7, the quote in Q"1 gets a backslash, and an empty designator
    // takes its pattern's name with the space made an underscore, SOT_23.
    Prepare(R"({"components": [
        {"designator": "R1", "pattern": "R0805", "x": 1000, "y": 2000},
        {"designator": "R2", "pattern": "R0805", "x": 1000, "y": 2000, "rotation": 90},
        {"designator": "B0", "pattern": "R0805", "x": 1000, "y": 2000, "side": "bottom"},
        {"designator": "B90", "pattern": "R0805", "x": 1000, "y": 2000, "side": "bottom", "rotation": 90},
        {"designator": "B180", "pattern": "R0805", "x": 1000, "y": 2000, "side": "bottom", "rotation": 180},
        {"designator": "B270", "pattern": "R0805", "x": 1000, "y": 2000, "side": "bottom", "rotation": 270},
        {"designator": "u7", "pattern": "R0805", "x": 1000, "y": 2000},
        {"designator": "Q\"1", "pattern": "R0805", "x": 1000, "y": 2000},
        {"designator": "", "pattern": "SOT 23", "x": 1000, "y": 2000}]})");
    // Anchored, so only the pattern lines at the top level of the record are compared.
    EXPECT_EQ(Matching(MultiLayer(), R"(^    \(pattern )"),
              (Lines{
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "R1") (pt 1000mil 2000mil) (patternGraphicsNameRef "Primary"))",
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "R2") (pt 1000mil 2000mil) (rotation 90.0)(patternGraphicsNameRef "Primary"))",
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "B0") (pt 1000mil 2000mil) (rotation 180.0)(isFlipped True)(patternGraphicsNameRef "Primary"))",
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "B90") (pt 1000mil 2000mil) (rotation 90.0)(isFlipped True)(patternGraphicsNameRef "Primary"))",
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "B180") (pt 1000mil 2000mil) (isFlipped True)(patternGraphicsNameRef "Primary"))",
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "B270") (pt 1000mil 2000mil) (rotation 270.0)(isFlipped True)(patternGraphicsNameRef "Primary"))",
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "U7") (pt 1000mil 2000mil) (patternGraphicsNameRef "Primary"))",
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "Q\"1") (pt 1000mil 2000mil) (patternGraphicsNameRef "Primary"))",
                  R"(    (pattern (patternRef "SOT 23_1") (refDesRef "SOT_23") (pt 1000mil 2000mil) (patternGraphicsNameRef "Primary"))",
              }));
}

TEST_F(Design, MultiLayerRecord) {
    // A via, a free pad and a component each give a record; the track gives none here. The
    // component's designator and comment texts keep their offsets (0, 60) and (0, -100) as the
    // RefDes and Value points.
    Prepare(R"({"nets": ["GND"], "components": [
        {"designator": "R1", "comment": "10k", "pattern": "R0805", "x": 1000, "y": 2000, "commentOn": true,
         "designatorText": {"x": 0, "y": 60}, "commentText": {"x": 0, "y": -100},
         "primitives": [{"kind": "pad", "name": "1", "size": [40, 50], "shape": "rectangle", "layer": "TopLayer"}]}],
        "objects": [{"kind": "via", "x": 100, "y": 150, "size": 28, "hole": 12, "net": "GND"},
                    {"kind": "track", "x2": 100},
                    {"kind": "pad", "x": 300, "y": 400, "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"}]})");
    // Cleared after Prepare, so only the writer's calls are counted. The via, the track and the
    // pad, the net and the component make five steps, and the one component adds one more: six.
    ProgressCalls().clear();
    EXPECT_EQ(MultiLayer(),
              Text({
                  "  (multiLayer",
                  R"(    (via (viaStyleRef "V:EX28Y28D121") (pt 100mil 150mil) (netNameRef "GND") ))",
                  R"(    (pad (padNum 0) (padStyleRef "EF60X30TOP1") (pt 300mil 400mil) ))",
                  R"(    (pattern (patternRef "R0805_1") (refDesRef "R1") (pt 1000mil 2000mil) (patternGraphicsNameRef "Primary"))",
                  "      (patternGraphicsRef",
                  R"(        (patternGraphicsNameRef "Primary"))",
                  R"(        (attr "RefDes" "" (pt 0mil 60mil) (isVisible True) (textStyleRef "T:H60W10") ))",
                  R"(        (attr "Value" "" (pt 0mil -100mil) (isVisible True) (textStyleRef "T:H60W10") ))",
                  "      )",
                  "    )",
                  "  )",
              }));
    // One step per free object (the net and the component included), then one
    // per component.
    EXPECT_EQ(ProgressCalls(), Lines(6, "Update"));
}

// --- layer contents ---------------------------------------------------------------------------------

TEST_F(Design, LayerContents) {
    // Each case opens a board of just its objects. LayerContents is compared whole, and Warnings
    // reads the report.
    const struct {
        const char* What;
        std::string Objects;
        Lines Records;
        Lines Warnings;
    } cases[] = {
        {"only pads and vias: no record",
         R"({"kind": "pad", "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"}, {"kind": "via"},
            {"kind": "pad", "size": 60, "hole": 30})",
         {}, {}},
        {"a free pad beside a track",
         R"({"kind": "pad", "x": 500, "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"},
            {"kind": "track", "x1": 100, "x2": 200, "y1": 100, "y2": 100})",
         {"  (layerContents (layerNumRef 1)", "    (line (pt 100mil 100mil) (pt 200mil 100mil) (width 10mil) )", "  )"},
         {"      Warning: Unexpected Pad Object Found On Layer TopLayer."}},
        {"two texts on the bottom overlay",
         R"({"kind": "text", "text": "A", "x": 100, "y": 100, "layer": "BottomOverlay"},
            {"kind": "text", "text": "B", "x": 200, "y": 100, "layer": "BottomOverlay"})",
         {"  (layerContents (layerNumRef 7)", R"(      (text (pt 100mil 100mil) "A" (textStyleRef "T:H60W10") ))",
          R"(      (text (pt 200mil 100mil) "B" (textStyleRef "T:H60W10") ))", "  )"},
         {"      Warning: Unexpected Free Text Object Found On Layer BottomOverlay.   This may cause problems in VORN PCB"}},
        {"layers in list order, each object by its kind",
         R"({"kind": "fill", "x1": 100, "y1": 100, "x2": 200, "y2": 200, "layer": "TopOverlay"},
            {"kind": "arc", "x": 300, "y": 300, "layer": "BottomLayer"},
            {"kind": "region", "layer": "BottomLayer", "outline": [[0, 0], [100, 0], [100, 100]]})",
         {"  (layerContents (layerNumRef 2)",
          "    (arc (pt 300mil 300mil) (radius 50mil) (startAngle 0.0) (sweepAngle 360.0) (width 10mil) )", "  )",
          "  (layerContents (layerNumRef 6)", "    (pcbPoly ", "", "      (pt 100mil 100mil)", "      (pt 200mil 100mil)",
          "      (pt 200mil 200mil)", "      (pt 100mil 200mil)", "    )", "  )"},
         {"      Warning: Unexpected Poly Region Object Found On Layer BottomLayer."}},
        {"a coordinate alone gives its layer contents",
         R"({"kind": "coordinate", "x": 500, "y": 500, "layer": "Mechanical1", "drawing": [
               {"kind": "track", "x1": 480, "y1": 500, "x2": 520, "y2": 500}]})",
         {"  (layerContents (layerNumRef 10)", "    (line (pt 480mil 500mil) (pt 520mil 500mil) (width 10mil) )",
          "  )"},
         {}},
        {"a coordinate beside a track",
         R"({"kind": "coordinate", "x": 500, "y": 500, "layer": "Mechanical1", "drawing": [
               {"kind": "track", "x1": 480, "y1": 500, "x2": 520, "y2": 500}]},
            {"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "layer": "Mechanical1"})",
         {"  (layerContents (layerNumRef 10)", "    (line (pt 480mil 500mil) (pt 520mil 500mil) (width 10mil) )",
          "    (line (pt 0mil 0mil) (pt 100mil 0mil) (width 10mil) )", "  )"},
         {}},
    };
    // Pads and vias never give a record. A free pad on copper gives a warning and no line. Free
    // texts are written, with one warning for their layer. Records follow the layer list, so the
    // bottom layer's arc (2) comes before the overlay fill (6). A fill becomes a four-corner
    // pcbPoly. A region is left out with a warning. A coordinate writes its drawing track, before
    // the other objects on its layer.
    for (const auto& c : cases) {
        // The case's objects are wrapped into a board description.
        Prepare(R"({"objects": [)" + c.Objects + "]}");
        EXPECT_EQ(SplitLines(LayerContents()), c.Records) << c.What;
        EXPECT_EQ(Warnings(), c.Warnings) << c.What;
        // A fresh report for the next case.
        TearDown();
        SetUp();
    }
}

TEST_F(Design, RoomsMakeTheBoardLayerAContentsLayer) {
    // The clearance rule comes first, so the rooms are found among other rules. Rooms A and B go
    // to layer 3's record, which is written first.
    Prepare(R"({"rules": [{"kind": "clearance"}, {"kind": "room", "name": "A"}, {"kind": "room", "name": "B"}]})");
    const std::string contents = LayerContents();
    // rfind with position 0 matches only at the very start of the text.
    EXPECT_EQ(contents.rfind("  (layerContents (layerNumRef 3)\r\n    (room \"A\"\r\n", 0), 0u) << contents;
    EXPECT_NE(contents.find("    (room \"B\"\r\n"), std::string::npos);
    // The writer leaves both rooms in Rooms.
    EXPECT_EQ(Exporter->Rooms.size(), 2u);
}

TEST_F(Design, SectionFrameAndProgress) {
    Prepare(R"({"objects": [{"kind": "track", "x2": 100}]})");
    // Set before writing, since the first progress call names the target file.
    Exporter->TargetFileName = "board.pcb";
    // Cleared so that the first and last calls seen are this section's.
    ProgressCalls().clear();
    const Lines lines = SplitLines(Output([&] { EXPECT_TRUE(Exporter->WriteDesignSection()); }));
    ASSERT_FALSE(lines.empty());
    // The section opens with its design name and closes with a bare parenthesis.
    EXPECT_EQ(lines.front(), R"((pcbDesign "PcbDesign_1")");
    EXPECT_EQ(lines.back(), ")");
    ASSERT_FALSE(ProgressCalls().empty());
    EXPECT_EQ(ProgressCalls().front(), "Init Saving board.pcb (Orvex ASCII) - PCB Design 1");
    EXPECT_EQ(ProgressCalls().back(), "Finish");
}

}  // namespace
