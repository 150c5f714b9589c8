// Pad, via and text styles of boards in the simulated host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StyleFixture.h"
#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "common/TextFile.h"

namespace {

using namespace pcb;
using stylestest::Text;
using stylestest::WorkedPadStyle;
using stylestest::WorkedTextStyle;
using stylestest::WorkedViaStyle;
using NameList = std::vector<std::string>;

// Empty subclass of stylestest::TStyleTest that only gives the tests below their suite name,
// Styles.
class Styles : public stylestest::TStyleTest {};

// A board holding the objects (JSON array elements) and nothing else.
std::string WithObjects(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }

// JSON fragment for a seven-layer stack, listed top to bottom. Cases splice it in front of their
// objects so that blind and buried spans have inner layers to cross. In the expected output
// MidLayer1 to MidLayer4 show up as layer numbers 12 to 15, and InternalPlane1 shows up as 21.
const std::string MidLayerStack = R"("layers": [{"layer": "TopLayer"}, {"layer": "MidLayer1"}, {"layer": "MidLayer2"},
    {"layer": "InternalPlane1"}, {"layer": "MidLayer3"}, {"layer": "MidLayer4"}, {"layer": "BottomLayer"}])";

// --- the worked examples -------------------------------------------------------

TEST_F(Styles, ThroughHolePadWithThermalRelief) {
    // A relief with four entries and 10 mil spokes, expansion and air gap. The millimetre copy of
    // this case in PadStyleDefinitions expects an inside diameter of 1.397 mm, which is 55 mil:
    // the 35 mil hole plus twice the 10 mil expansion. It expects an outside diameter of 1.905 mm,
    // which is 75 mil: 55 plus twice the 10 mil air gap.
    Analyze(WithObjects(R"({"kind": "pad", "shape": "circle", "size": 60, "hole": 35,
        "plane": {"connection": "relief", "entries": 4, "conductorWidth": 10, "expansion": 10, "airGap": 10}})"));
    // The name is built from a shape letter, the X and Y size, the hole and a counter. Here that
    // is E for the circle, X60Y60, D35, and counter 1 because this is the first style with the
    // stem P:EX60Y60D35. ASSERT stops the test here, so PadDef(0) is never called on an empty
    // list.
    ASSERT_EQ(Names(Exporter->PadStyles), NameList{"P:EX60Y60D351"});
    // Compares the definition text of style 0 with the fixture's WorkedPadStyle.
    EXPECT_EQ(PadDef(0), WorkedPadStyle);
}

TEST_F(Styles, ThroughViaWithoutPlaneConnection) {
    // A via with its plane connection switched off. Its name follows the pad pattern behind a V:
    // prefix: 28 mil across, 12 mil hole, counter 1.
    Analyze(WithObjects(R"({"kind": "via", "size": 28, "hole": 12, "plane": {"connection": "none"}})"));
    ASSERT_EQ(Names(Exporter->ViaStyles), NameList{"V:EX28Y28D121"});
    // Compares the first via style definition with the fixture's WorkedViaStyle.
    EXPECT_EQ(ViaDef(0), WorkedViaStyle);
}

TEST_F(Styles, SixtyMilText) {
    // A height of 60 and a stroke width of 10 give T:H60W10. The first text style of a stem has no
    // counter. Only later styles of the same stem get 1, 2 and so on, as TextStyleNames shows.
    Analyze(WithObjects(R"({"kind": "text", "text": "A", "height": 60, "width": 10})"));
    ASSERT_EQ(Names(Exporter->TextStyles), NameList{"T:H60W10"});
    // Compares the first text style definition with the fixture's WorkedTextStyle.
    EXPECT_EQ(TextDef(0), WorkedTextStyle);
}

// --- names, counters and representatives --------------------------------------------

TEST_F(Styles, PadStyleNames) {
    // One row per board. What labels a failure, and MoveComponentsToTop asks for the component
    // move before analysis. Expected lists the pad style names in the order the styles are
    // created.
    const struct {
        const char* What;
        std::string Board;
        // Only the two bottom-side component cases use this flag. The same board gives TOP1 with
        // the move and BOT1 without it, although the pad's own layer is TopLayer.
        bool MoveComponentsToTop;
        NameList Expected;
    } cases[] = {
        {"pads of 60.2 and 59.8 mil share the stem but not the style",
         WithObjects(R"({"kind": "pad", "shape": "circle", "size": 60.2, "hole": 35},
                        {"kind": "pad", "shape": "circle", "size": 59.8, "hole": 35})"),
         false, {"P:EX60Y60D351", "P:EX60Y60D352"}},
        {"equal pads share one style",
         WithObjects(R"({"kind": "pad", "x": 0, "size": 60, "hole": 35, "rotation": 0},
                        {"kind": "pad", "x": 500, "size": 60, "hole": 35, "rotation": 90})"),
         false, {"P:EX60Y60D351"}},
        {"pads that differ only in their plane connection share one style",
         WithObjects(R"({"kind": "pad", "size": 60, "hole": 35, "plane": {"connection": "relief"}},
                        {"kind": "pad", "size": 60, "hole": 35, "plane": {"connection": "direct"}})"),
         false, {"P:EX60Y60D351"}},
        {"rectangle and oval surface pads of one size",
         WithObjects(R"({"kind": "pad", "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"},
                        {"kind": "pad", "shape": "round", "size": [60, 30], "layer": "TopLayer"})"),
         false, {"EF60X30TOP1", "EF60X30TOP2"}},
        {"a free surface pad on the bottom layer",
         WithObjects(R"({"kind": "pad", "shape": "rectangle", "size": [60, 30], "layer": "BottomLayer"})"), false,
         {"EF60X30BOT1"}},
        {"the pad of a bottom-side component, classified after the move to the top",
         R"({"components": [{"designator": "U1", "side": "bottom", "primitives": [
              {"kind": "pad", "name": "1", "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"}]}]})", true,
         {"EF60X30TOP1"}},
        {"the pad of a bottom-side component left on its side",
         R"({"components": [{"designator": "U1", "side": "bottom", "primitives": [
              {"kind": "pad", "name": "1", "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"}]}]})", false,
         {"EF60X30BOT1"}},
        {"a surface pad on a mechanical layer",
         WithObjects(R"({"kind": "pad", "shape": "rectangle", "size": [60, 30], "layer": "Mechanical1"})"), false,
         {"EF60X30MID1"}},
        {"a full-stack pad is named by its top layer's entries",
         WithObjects(R"({"kind": "pad", "size": 60, "hole": 30, "stackMode": 2,
                         "stack": {"TopLayer": {"shape": "rectangle", "size": [80, 40]}}})"),
         false, {"P:SX80Y40D301"}},
        {"top-middle-bottom pads that differ in the middle",
         WithObjects(R"({"kind": "pad", "size": 60, "hole": 30, "stackMode": 1, "mid": {"size": 50}},
                        {"kind": "pad", "size": 60, "hole": 30, "stackMode": 1, "mid": {"size": 40}},
                        {"kind": "pad", "size": 60, "hole": 30, "stackMode": 1, "mid": {"size": 50}})"),
         false, {"P:EX60Y60D301", "P:EX60Y60D302"}},
    };
    // Each case reopens its board, so styles from an earlier case cannot leak into the next one.
    // The 60.2 and 59.8 mil pads round to one stem but stay two styles, counted 1 and 2. In the
    // last case, the third pad repeats the first (middle size 50), so only two styles result.
    for (const auto& c : cases) {
        // OpenBoard and AnalyzeStyles are called separately, rather than through Analyze, so that
        // MoveComponentsToTop can run in between.
        OpenBoard(c.Board);
        // The move has to come before analysis. That is what makes the bottom-side component's pad
        // count as a TOP pad in its name.
        if (c.MoveComponentsToTop) Exporter->MoveComponentsToTop();
        Exporter->AnalyzeStyles();
        EXPECT_EQ(Names(Exporter->PadStyles), c.Expected) << c.What;
        // Undoes the move after the check, so the board is back to normal before the next case
        // opens its own board.
        if (c.MoveComponentsToTop) Exporter->ReturnComponents();
    }
}

TEST_F(Styles, FreePadsComeBeforeComponentPads) {
    // The host lists the component first; the free pad still becomes the
    // representative of the first style.
    Analyze(R"({"components": [{"designator": "U1", "primitives": [
          {"kind": "pad", "name": "1", "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"}]}],
        "objects": [{"kind": "pad", "shape": "round", "size": [60, 30], "layer": "TopLayer"}]})");
    // The rectangle component pad and the round free pad share the stem EF60X30TOP. The free pad
    // takes counter 1 because free pads are classified before component pads.
    ASSERT_EQ(Names(Exporter->PadStyles), (NameList{"EF60X30TOP1", "EF60X30TOP2"}));
    // The representative of style 0 is read back from the host through its handle. This checks
    // that it really is the free pad.
    TPcbPad first(Exporter->PadStyles[0].Handle);
    first.ReadFromHost();
    // A component handle of 0 means the pad belongs to no component.
    EXPECT_EQ(first.Component(), 0u);
    // The top shape read back must be the free pad's shape, not the component pad's rectangle.
    EXPECT_EQ(first.TopShape(), 1);
}

TEST_F(Styles, FindPadStyle) {
    // Pads 0 and 2 are equal, and pad 1 differs from them by less than half a mil. Pad 3 is a
    // stack-mode-1 pad with a rectangular middle. It is the only pad with the stem P:EX60Y60D30.
    Analyze(WithObjects(R"({"kind": "pad", "shape": "circle", "size": 60.2, "hole": 35},
                           {"kind": "pad", "shape": "circle", "size": 59.8, "hole": 35},
                           {"kind": "pad", "shape": "circle", "size": 60.2, "hole": 35},
                           {"kind": "pad", "shape": "round", "size": 60, "hole": 30, "stackMode": 1,
                            "mid": {"shape": "rectangle"}})"));
    // The board's pads as host handles. The indices below follow the order of the pads in the
    // JSON.
    const std::vector<THandle> pads = Objects(ePadObject);
    ASSERT_EQ(pads.size(), 4u);
    EXPECT_EQ(Exporter->FindPadStyle(pads[0]), "P:EX60Y60D351");
    EXPECT_EQ(Exporter->FindPadStyle(pads[1]), "P:EX60Y60D352");
    // An equal pad further down the board finds the style of its earlier twin. It does not get a
    // new counter.
    EXPECT_EQ(Exporter->FindPadStyle(pads[2]), "P:EX60Y60D351");
    // Pad 3's rectangular middle does not change its name. Its stem comes from the round top and
    // the 30 mil hole.
    EXPECT_EQ(Exporter->FindPadStyle(pads[3]), "P:EX60Y60D301");

    // The host's default pad has the stem of the last pad but does not match it.
    const THandle scratch = PcbApi_CreateObject(ePadObject);
    // A fresh pad put into the host's default state. FindPadStyle answers "(Default)" when no
    // analysed style matches the pad it is given.
    PcbApi_QueryObjectSetState_Default(scratch);
    EXPECT_EQ(Exporter->FindPadStyle(scratch), "(Default)");
    // The scratch pad was never part of the analysed board. It is destroyed right after the
    // lookup.
    PcbApi_DestroyObject(scratch);
}

// Rows pair a labelled board with the expected via style names.
TEST_F(Styles, ViaStyleNames) {
    const struct {
        const char* What;
        std::string Board;
        // The counter runs per stem across span kinds. The third via (MidLayer3 to BottomLayer) is
        // D122 because the first blind via already took D121 on the same stem. The buried 24/10
        // via has a stem of its own. The _Blind or _Buried suffix follows the counter. A through
        // via listed from the bottom up is named like any through via.
        NameList Expected;
    } cases[] = {
        {"diameters of 28.2 and 27.8 mil",
         WithObjects(R"({"kind": "via", "size": 28.2, "hole": 12}, {"kind": "via", "size": 27.8, "hole": 12})"),
         {"V:EX28Y28D121", "V:EX28Y28D122"}},
        {"equal vias share one style",
         WithObjects(R"({"kind": "via", "x": 0, "size": 28, "hole": 12}, {"kind": "via", "x": 100, "size": 28, "hole": 12})"),
         {"V:EX28Y28D121"}},
        {"stack sizes off the layers 1, 2 and 32 do not count in the simple modes",
         WithObjects(R"({"kind": "via", "size": 28, "hole": 12, "stackMode": 1, "sizes": {"MidLayer5": 40}},
                        {"kind": "via", "size": 28, "hole": 12, "stackMode": 1, "sizes": {"MidLayer5": 30}})"),
         {"V:EX28Y28D121"}},
        {"a full stack compares every copper layer",
         WithObjects(R"({"kind": "via", "size": 28, "hole": 12, "stackMode": 2, "sizes": {"MidLayer5": 40}},
                        {"kind": "via", "size": 28, "hole": 12, "stackMode": 2, "sizes": {"MidLayer5": 30}})"),
         {"V:EX28Y28D121", "V:EX28Y28D122"}},
        {"blind and buried spans",
         "{" + MidLayerStack + R"(, "objects": [
             {"kind": "via", "size": 28, "hole": 12, "from": "TopLayer", "to": "MidLayer2"},
             {"kind": "via", "size": 24, "hole": 10, "from": "MidLayer1", "to": "MidLayer4"},
             {"kind": "via", "size": 28, "hole": 12, "from": "MidLayer3", "to": "BottomLayer"}]})",
         {"V:EX28Y28D121_Blind", "V:EX24Y24D101_Buried", "V:EX28Y28D122_Blind"}},
        {"a through via listed from the bottom up",
         WithObjects(R"({"kind": "via", "size": 28, "hole": 12, "from": "BottomLayer", "to": "TopLayer"})"),
         {"V:EX28Y28D121"}},
    };
    // Each row is analysed from scratch, so every row's counters start again at 1.
    for (const auto& c : cases) {
        Analyze(c.Board);
        EXPECT_EQ(Names(Exporter->ViaStyles), c.Expected) << c.What;
    }
}

// Vias 0 and 2 are both 28.2 mil, so vias[2] maps to the first style. The 27.8 mil via gets the
// second counter.
TEST_F(Styles, FindViaStyle) {
    Analyze(WithObjects(R"({"kind": "via", "size": 28.2, "hole": 12}, {"kind": "via", "size": 27.8, "hole": 12},
                           {"kind": "via", "size": 28.2, "hole": 12})"));
    const std::vector<THandle> vias = Objects(eViaObject);
    ASSERT_EQ(vias.size(), 3u);
    EXPECT_EQ(Exporter->FindViaStyle(vias[1]), "V:EX28Y28D122");
    EXPECT_EQ(Exporter->FindViaStyle(vias[2]), "V:EX28Y28D121");
    // A default-state via matches none of the three analysed vias, so the lookup falls back to
    // "(Default)". The via is destroyed again afterwards.
    const THandle scratch = PcbApi_CreateObject(eViaObject);
    PcbApi_QueryObjectSetState_Default(scratch);
    EXPECT_EQ(Exporter->FindViaStyle(scratch), "(Default)");
    PcbApi_DestroyObject(scratch);
}

// Rows pair a labelled board with the expected text style names.
TEST_F(Styles, TextStyleNames) {
    const struct {
        const char* What;
        std::string Board;
        // The font splits styles of one size. The default font comes first and has no counter,
        // sansSerif gets 1 and serif gets 2. The second sansSerif text reuses counter 1. Rotation,
        // mirroring, the bottom overlay layer and the string itself never split a style.
        NameList Expected;
    } cases[] = {
        {"equal height and width in three fonts",
         WithObjects(R"({"kind": "text", "text": "A", "font": "default"}, {"kind": "text", "text": "B", "font": "sansSerif"},
                        {"kind": "text", "text": "C", "font": "serif"}, {"kind": "text", "text": "D", "font": "sansSerif"})"),
         {"T:H60W10", "T:H60W101", "T:H60W102"}},
        {"rotation, mirroring and the string do not count",
         WithObjects(R"({"kind": "text", "text": "A"}, {"kind": "text", "text": "B", "rotation": 90},
                        {"kind": "text", "text": "C", "mirrored": true, "layer": "BottomOverlay"})"),
         {"T:H60W10"}},
        {"heights of 60.2 and 59.8 mil",
         WithObjects(R"({"kind": "text", "text": "A", "height": 60.2}, {"kind": "text", "text": "B", "height": 59.8})"),
         {"T:H60W10", "T:H60W101"}},
    };
    // Every row is analysed afresh, so each row starts with an empty style list.
    for (const auto& c : cases) {
        Analyze(c.Board);
        EXPECT_EQ(Names(Exporter->TextStyles), c.Expected) << c.What;
    }
}

TEST_F(Styles, FindTextStyle) {
    // Text C differs from text B only by its 45 degree rotation. Text A's default font gives the
    // style that has no counter.
    Analyze(WithObjects(R"({"kind": "text", "text": "A", "font": "default"}, {"kind": "text", "text": "B", "font": "serif"},
                           {"kind": "text", "text": "C", "font": "serif", "rotation": 45})"));
    const std::vector<THandle> texts = Objects(eTextObject);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(Exporter->FindTextStyle(texts[0]), "T:H60W10");
    // Rotation does not count, so the rotated serif text finds the serif style T:H60W101.
    EXPECT_EQ(Exporter->FindTextStyle(texts[2]), "T:H60W101");
    const THandle scratch = PcbApi_CreateObject(eTextObject);
    PcbApi_QueryObjectSetState_Default(scratch);
    // The default text is read, its height is set to 45 mil and it is written back. No analysed
    // style has that height.
    TPcbText text(scratch);
    text.ReadFromHost();
    // SetSize only changes the local TPcbText. FindTextStyle takes the handle, so WriteToHost must
    // come before the lookup, or else the host would still hold the unchanged default.
    text.SetSize(MilsToCoord(45));
    text.WriteToHost();
    EXPECT_EQ(Exporter->FindTextStyle(scratch), "(Default)");
    // The scratch text was never part of the analysed board. It is destroyed after the lookup.
    PcbApi_DestroyObject(scratch);
}

// --- pad style definitions ------------------------------------------------------------

const char* const OctagonSixty[] = {
    "        (pt 15mil 30mil)",   "        (pt 30mil 15mil)",  "        (pt 30mil -15mil)",
    "        (pt 15mil -30mil)",  "        (pt -15mil -30mil)", "        (pt -30mil -15mil)",
    "        (pt -30mil 15mil)",  "        (pt -15mil 30mil)",
};

// Builds one polygon pad shape line of the 60 mil square octagon, followed by its eight points and
// two closing lines. Only the text in front differs between the layers. The points sit at ±30 mil,
// and each corner is cut back by 15 mil, a quarter of 60. The 60 by 40 octagon below cuts by 10, a
// quarter of its shorter side, with points at ±30 and ±20.
std::string OctagonLines(const std::string& start) {
    std::string text = start + "(padShapeType Polygon) (sides 8) (rotation 0.0) (outsideDiam 60mil) (shapeOutline\r\n";
    // Every line ends in CRLF, as in all the definitions this file checks.
    for (const char* point : OctagonSixty) text += std::string(point) + "\r\n";
    return text + "      )\r\n    )\r\n";
}

// Rows pair a labelled board with one whole expected pad style definition. The shape words follow
// the pad shapes: circle becomes Ellipse, round becomes Oval, rectangle becomes Rect,
// roundedRectangle becomes RndRect and octagon becomes Polygon.
TEST_F(Styles, PadStyleDefinitions) {
    const struct {
        const char* What;
        std::string Board;
        // In the full-stack row, MidLayer1's 50 by 40 rectangle gets its own line as layer 12.
        // MidLayer12 is not in MidLayerStack, so it gets no line. The middle shape none gives an
        // empty Ellipse signal line. In the top-middle-bottom row, the name letter S and the
        // NonSignal line both follow the top rectangle. Its two-entry relief becomes Thrm2.
        std::string Expected;
    } cases[] = {
        {"square octagon: sides, rotation and diameter before the outline",
         WithObjects(R"({"kind": "pad", "shape": "octagon", "size": 60, "hole": 30, "plane": {"connection": "none"}})"),
         Text({"  (padStyleDef \"P:PX60Y60D301\"", "    (holeDiam 30mil)", "    (startRange 1)", "    (endRange 2)"}) +
             OctagonLines("    (padShape (layerNumRef 1) ") + OctagonLines("    (padShape (layerNumRef 2) ") +
             OctagonLines("    (padShape (layerType Signal) ") +
             Text({
                 "    (padShape (layerType Plane) (padShapeType NoConnect) (shapeWidth 0.0) (shapeHeight 0.0) )",
                 "    (padShape (layerType NonSignal) (padShapeType Polygon) (shapeWidth 60mil) (shapeHeight 60mil) )",
                 "  )",
             })},
        {"oblong octagon on the top layer: the outline alone",
         WithObjects(R"({"kind": "pad", "shape": "octagon", "size": [60, 40], "layer": "TopLayer",
                         "plane": {"connection": "direct"}})"),
         Text({
             "  (padStyleDef \"EF60X40TOP1\"",
             "    (holeDiam 0mil)",
             "    (startRange 1)",
             "    (endRange 2)",
             "    (padShape (layerNumRef 1) (padShapeType Polygon) (shapeOutline",
             "        (pt 20mil 20mil)",
             "        (pt 30mil 10mil)",
             "        (pt 30mil -10mil)",
             "        (pt 20mil -20mil)",
             "        (pt -20mil -20mil)",
             "        (pt -30mil -10mil)",
             "        (pt -30mil 10mil)",
             "        (pt -20mil 20mil)",
             "      )",
             "    )",
             "    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType Signal) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType Plane) (padShapeType Direct) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType NonSignal) (padShapeType Polygon) (shapeWidth 60mil) (shapeHeight 40mil) )",
             "  )",
         })},
        {"full stack: a line per mid layer of the stack with a shape, none for a layer the file does not define",
         "{" + MidLayerStack + R"(, "objects": [{"kind": "pad", "size": 60, "hole": 30, "stackMode": 2,
                         "mid": {"shape": "none"},
                         "stack": {"MidLayer1": {"shape": "rectangle", "size": [50, 40]},
                                   "MidLayer12": {"shape": "round", "size": 44}},
                         "plane": {"connection": "none"}}]})",
         Text({
             "  (padStyleDef \"P:EX60Y60D301\"",
             "    (holeDiam 30mil)",
             "    (startRange 1)",
             "    (endRange 2)",
             "    (padShape (layerNumRef 1) (padShapeType Oval) (shapeWidth 60mil) (shapeHeight 60mil) )",
             "    (padShape (layerNumRef 2) (padShapeType Oval) (shapeWidth 60mil) (shapeHeight 60mil) )",
             "    (padShape (layerType Signal) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType Plane) (padShapeType NoConnect) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType NonSignal) (padShapeType Oval) (shapeWidth 60mil) (shapeHeight 60mil) )",
             "    (padShape (layerNumRef 12) (padShapeType Rect) (shapeWidth 50mil) (shapeHeight 40mil) )",
             "  )",
         })},
        {"top-middle-bottom: each side its own shape",
         WithObjects(R"({"kind": "pad", "size": 60, "hole": 30, "stackMode": 1,
                         "top": {"shape": "rectangle", "size": [80, 40]}, "mid": {"shape": "round", "size": 50},
                         "bottom": {"shape": "circle", "size": 70}, "plane": {"connection": "relief", "entries": 2}})"),
         Text({
             "  (padStyleDef \"P:SX80Y40D301\"",
             "    (holeDiam 30mil)",
             "    (startRange 1)",
             "    (endRange 2)",
             "    (padShape (layerNumRef 1) (padShapeType Rect) (shapeWidth 80mil) (shapeHeight 40mil) )",
             "    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 70mil) (shapeHeight 70mil) )",
             "    (padShape (layerType Signal) (padShapeType Oval) (shapeWidth 50mil) (shapeHeight 50mil) )",
             "    (padShape (layerType Plane) (padShapeType Thrm2) (outsideDiam 90mil) (insideDiam 70mil) "
             "(spokeWidth 10mil) )",
             "    (padShape (layerType NonSignal) (padShapeType Rect) (shapeWidth 80mil) (shapeHeight 40mil) )",
             "  )",
         })},
        {"surface pad on a mechanical layer: empty sides and a line for its own layer",
         WithObjects(R"({"kind": "pad", "shape": "rectangle", "size": [60, 30], "layer": "Mechanical1",
                         "plane": {"connection": "none"}})"),
         Text({
             "  (padStyleDef \"EF60X30MID1\"",
             "    (holeDiam 0mil)",
             "    (startRange 1)",
             "    (endRange 2)",
             "    (padShape (layerNumRef 1) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType Signal) (padShapeType Rect) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType Plane) (padShapeType NoConnect) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType NonSignal) (padShapeType Rect) (shapeWidth 60mil) (shapeHeight 30mil) )",
             "    (padShape (layerNumRef 10) (padShapeType Rect) (shapeWidth 60mil) (shapeHeight 30mil) )",
             "  )",
         })},
        {"bottom surface pad in millimetres: a relief is not written for a surface pad",
         R"({"unit": "mm", "objects": [{"kind": "pad", "shape": "roundedRectangle", "size": [60, 30],
             "layer": "BottomLayer", "plane": {"connection": "relief", "entries": 2}}]})",
         Text({
             "  (padStyleDef \"EF60X30BOT1\"",
             "    (holeDiam 0mm)",
             "    (startRange 1)",
             "    (endRange 2)",
             "    (padShape (layerNumRef 1) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerNumRef 2) (padShapeType RndRect) (shapeWidth 1.524mm) (shapeHeight 0.762mm) )",
             "    (padShape (layerType Signal) (padShapeType RndRect) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType Plane) (padShapeType Thrm2) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (padShape (layerType NonSignal) (padShapeType RndRect) (shapeWidth 1.524mm) (shapeHeight 0.762mm) )",
             "  )",
         })},
        {"the worked example in millimetres",
         R"({"unit": "mm", "objects": [{"kind": "pad", "shape": "circle", "size": 60, "hole": 35,
             "plane": {"connection": "relief", "entries": 4, "conductorWidth": 10, "expansion": 10, "airGap": 10}}]})",
         Text({
             "  (padStyleDef \"P:EX60Y60D351\"",
             "    (holeDiam 0.889mm)",
             "    (startRange 1)",
             "    (endRange 2)",
             "    (padShape (layerNumRef 1) (padShapeType Ellipse) (shapeWidth 1.524mm) (shapeHeight 1.524mm) )",
             "    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 1.524mm) (shapeHeight 1.524mm) )",
             "    (padShape (layerType Signal) (padShapeType Ellipse) (shapeWidth 1.524mm) (shapeHeight 1.524mm) )",
             "    (padShape (layerType Plane) (padShapeType Thrm4_45) (outsideDiam 1.905mm) (insideDiam 1.397mm) "
             "(spokeWidth 0.254mm) )",
             "    (padShape (layerType NonSignal) (padShapeType Ellipse) (shapeWidth 1.524mm) (shapeHeight 1.524mm) )",
             "  )",
         })},
    };
    // Each board holds pads of one style only. The ASSERT stops the row before PadDef(0) is called
    // if analysis produced no style, or more than one.
    for (const auto& c : cases) {
        Analyze(c.Board);
        ASSERT_EQ(Exporter->PadStyles.size(), 1u) << c.What;
        // In the millimetre rows, 60 mil is 1.524 mm, 30 mil is 0.762 mm and 35 mil is 0.889 mm.
        // The surface pad rows show a plane relief line with a relief type but zero sizes. The
        // mechanical pad gets an extra line for its own layer, number 10.
        EXPECT_EQ(PadDef(0), c.Expected) << c.What;
    }
}

// Two pads share one style and differ only in their plane connection. The first pad is the
// representative, so the plane line must say Direct, not NoConnect.
TEST_F(Styles, TheRepresentativeGivesThePlaneLine) {
    Analyze(WithObjects(R"({"kind": "pad", "size": 60, "hole": 35, "plane": {"connection": "direct"}},
                           {"kind": "pad", "size": 60, "hole": 35, "plane": {"connection": "none"}})"));
    ASSERT_EQ(Exporter->PadStyles.size(), 1u);
    EXPECT_NE(PadDef(0).find("    (padShape (layerType Plane) (padShapeType Direct) (shapeWidth 0.0) (shapeHeight 0.0) )\r\n"),
              std::string::npos);
}

// --- via style definitions ------------------------------------------------------------

TEST_F(Styles, ViaStyleDefinitions) {
    // A relief with no entry count, shared by three via rows. Their plane lines show it as
    // Thrm4_45.
    const std::string relief = R"("plane": {"connection": "relief", "conductorWidth": 10, "expansion": 10, "airGap": 10})";
    const struct {
        const char* What;
        std::string Board;
        std::string Expected;
    } cases[] = {
        {"blind via from the top to MidLayer2, walking the enabled MidLayer1",
         "{" + MidLayerStack + R"(, "objects": [{"kind": "via", "size": 28, "hole": 12, "from": "TopLayer",
             "to": "MidLayer2", )" + relief + "}]}",
         Text({
             "  (viaStyleDef \"V:EX28Y28D121_Blind\"",
             "    (holeDiam 12mil)",
             "    (startRange 1)",
             "    (endRange 13)",
             "    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "    (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType Signal) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType Plane) (viaShapeType Thrm4_45) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType NonSignal) (viaShapeType Ellipse) (shapeWidth 0mil) (shapeHeight 0mil) )",
             "    (viaShape (layerNumRef 13) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "    (viaShape (layerNumRef 12) (viaShapeType Ellipse) (shapeWidth 28mil)(shapeHeight 28mil))",
             "  )",
         })},
        {"blind via whose inner layer is disabled",
         R"({"layers": [{"layer": "TopLayer"}, {"layer": "MidLayer1", "enabled": false}, {"layer": "MidLayer2"},
             {"layer": "BottomLayer"}], "objects": [{"kind": "via", "size": 28, "hole": 12, "from": "TopLayer",
             "to": "MidLayer2", "plane": {"connection": "none"}}]})",
         Text({
             "  (viaStyleDef \"V:EX28Y28D121_Blind\"",
             "    (holeDiam 12mil)",
             "    (startRange 1)",
             "    (endRange 13)",
             "    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "    (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType Signal) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType Plane) (viaShapeType NoConnect) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType NonSignal) (viaShapeType Ellipse) (shapeWidth 0mil) (shapeHeight 0mil) )",
             "    (viaShape (layerNumRef 13) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "  )",
         })},
        {"buried via with a relief: both end lines, then each inner layer once",
         "{" + MidLayerStack + R"(, "objects": [{"kind": "via", "size": 28, "hole": 12, "from": "MidLayer1",
             "to": "MidLayer4", )" + relief + "}]}",
         Text({
             "  (viaStyleDef \"V:EX28Y28D121_Buried\"",
             "    (holeDiam 12mil)",
             "    (startRange 12)",
             "    (endRange 15)",
             "    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType Signal) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType Plane) (viaShapeType Thrm4_45) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType NonSignal) (viaShapeType Ellipse) (shapeWidth 0mil) (shapeHeight 0mil) )",
             "    (viaShape (layerNumRef 15) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "    (viaShape (layerNumRef 12) (viaShapeType Ellipse) (shapeWidth 28mil)(shapeHeight 28mil))",
             "    (viaShape (layerNumRef 13) (viaShapeType Ellipse) (shapeWidth 28mil)(shapeHeight 28mil))",
             "    (viaShape (layerNumRef 21) (viaShapeType Thrm4_45) (outsideDiam 52mil) (insideDiam 32mil) "
             "(spokeWidth 10mil) )",
             "    (viaShape (layerNumRef 14) (viaShapeType Ellipse) (shapeWidth 28mil)(shapeHeight 28mil))",
             "  )",
         })},
        {"buried via with a direct connection crossing a plane",
         "{" + MidLayerStack + R"(, "objects": [{"kind": "via", "size": 28, "hole": 12, "from": "MidLayer4",
             "to": "MidLayer2", "plane": {"connection": "direct"}}]})",
         Text({
             "  (viaStyleDef \"V:EX28Y28D121_Buried\"",
             "    (holeDiam 12mil)",
             "    (startRange 13)",
             "    (endRange 15)",
             "    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType Signal) (viaShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType Plane) (viaShapeType Direct) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType NonSignal) (viaShapeType Ellipse) (shapeWidth 0mil) (shapeHeight 0mil) )",
             "    (viaShape (layerNumRef 15) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "    (viaShape (layerNumRef 13) (viaShapeType Ellipse) (shapeWidth 28mil)(shapeHeight 28mil))",
             "    (viaShape (layerNumRef 21) (viaShapeType Direct) (shapeWidth 0.0)(shapeHeight 0.0))",
             "    (viaShape (layerNumRef 14) (viaShapeType Ellipse) (shapeWidth 28mil)(shapeHeight 28mil))",
             "  )",
         })},
        {"through via with a relief and a larger size on one inner layer",
         "{" + MidLayerStack + R"(, "objects": [{"kind": "via", "size": 28, "hole": 12, "stackMode": 2,
             "sizes": {"MidLayer2": 40}, )" + relief + "}]}",
         Text({
             "  (viaStyleDef \"V:EX28Y28D121\"",
             "    (holeDiam 12mil)",
             "    (startRange 1)",
             "    (endRange 2)",
             "    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "    (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "    (viaShape (layerType Signal) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )",
             "    (viaShape (layerType Plane) (viaShapeType Thrm4_45) (outsideDiam 52mil) (insideDiam 32mil) "
             "(spokeWidth 10mil) )",
             "    (viaShape (layerType NonSignal) (viaShapeType Ellipse) (shapeWidth 0mil) (shapeHeight 0mil) )",
             "    (viaShape (layerNumRef 13) (viaShapeType Ellipse) (shapeWidth 40mil) (shapeHeight 40mil))",
             "  )",
         })},
        {"through via in millimetres",
         R"({"unit": "mm", "objects": [{"kind": "via", "size": 28, "hole": 12, "plane": {"connection": "none"}}]})",
         Text({
             "  (viaStyleDef \"V:EX28Y28D121\"",
             "    (holeDiam 0.3048mm)",
             "    (startRange 1)",
             "    (endRange 2)",
             "    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 0.7112mm) (shapeHeight 0.7112mm) )",
             "    (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 0.7112mm) (shapeHeight 0.7112mm) )",
             "    (viaShape (layerType Signal) (viaShapeType Ellipse) (shapeWidth 0.7112mm) (shapeHeight 0.7112mm) )",
             "    (viaShape (layerType Plane) (viaShapeType NoConnect) (shapeWidth 0.0) (shapeHeight 0.0) )",
             "    (viaShape (layerType NonSignal) (viaShapeType Ellipse) (shapeWidth 0mm) (shapeHeight 0mm) )",
             "  )",
         })},
    };
    // Each board holds one via style. The buried MidLayer4 to MidLayer2 row is still written with
    // the range 13 to 15, lowest layer first. In millimetres, 28 mil is 0.7112 mm and 12 mil is
    // 0.3048 mm.
    for (const auto& c : cases) {
        Analyze(c.Board);
        ASSERT_EQ(Exporter->ViaStyles.size(), 1u) << c.What;
        EXPECT_EQ(ViaDef(0), c.Expected) << c.What;
    }
}

// --- text style definitions ----------------------------------------------------------

TEST_F(Styles, TextStyleDefinitions) {
    // Family, Height and Stroke are the expected values of three lines of the definition. The font
    // height is a third more than the text height: 45 mil gives 60 mil, and 60 mil gives 80 mil,
    // which is 2.032 mm. The stroke equals the width: 8 mil, and 10 mil, which is 0.254 mm.
    const struct {
        const char* What;
        std::string Board;
        const char* Family;
        const char* Height;
        const char* Stroke;
    } cases[] = {
        {"45 mil serif", WithObjects(R"({"kind": "text", "text": "A", "height": 45, "width": 8, "font": "serif"})"),
         "Serif", "60mil", "8mil"},
        {"sans serif", WithObjects(R"({"kind": "text", "text": "A", "font": "sansSerif"})"), "Sanserif", "80mil",
         "10mil"},
        {"millimetres", R"({"unit": "mm", "objects": [{"kind": "text", "text": "A"}]})", "Modern", "2.032mm",
         "0.254mm"},
    };
    // The default font maps to Modern, serif to Serif and sansSerif to Sanserif.
    for (const auto& c : cases) {
        Analyze(c.Board);
        ASSERT_EQ(Exporter->TextStyles.size(), 1u) << c.What;
        const std::string def = TextDef(0);
        // Only these three lines are checked. The height and stroke lines end with a space before
        // CRLF, but the family line does not.
        EXPECT_NE(def.find("      (fontFamily " + std::string(c.Family) + ")\r\n"), std::string::npos) << c.What;
        EXPECT_NE(def.find("      (fontHeight " + std::string(c.Height) + ") \r\n"), std::string::npos) << c.What;
        EXPECT_NE(def.find("      (strokeWidth " + std::string(c.Stroke) + ") \r\n"), std::string::npos) << c.What;
    }
}

// The fixed "(DefaultTTF)" block that text style sections carry. The test below expects the same
// text in mil and in mm, so its values are not converted.
std::string DefaultTrueTypeBlock() {
    const char* const lines[] = {
        "  (textStyleDef \"(DefaultTTF)\"", "    (font", "      (fontType Stroke)", "      (fontFamily SanSerif)",
        "      (fontFace \"QUALITY\")", "      (fontHeight 100.0)", "      (strokeWidth 10.0)", "    )", "    (font",
        "      (fontType TrueType)", "      (fontFamily Modern)", "      (fontFace \"Arial\")",
        "      (fontHeight 125.0)", "      (strokeWidth 0.19843 mm)", "      (fontWeight 400)",
        "      (fontCharSet 0)", "      (fontOutPrecision 7)", "      (fontClipPrecision 32)",
        "      (fontQuality 1)", "      (fontPitchAndFamily 6)", "    )", "    (textStyleAllowTType True)",
        "    (textStyleDisplayTType True)", "  )",
    };
    std::string text;
    for (std::string line : lines) {
        // Each line is padded with spaces to 34 characters before its CRLF. resize would also cut
        // a longer line, but no line listed here is longer than 34.
        line.resize(34, ' ');
        text += line + "\r\n";
    }
    return text;
}

TEST_F(Styles, TextStylesBeginWithTheDefaultsInEitherUnit) {
    // The same board is run in both units. The 45 mil text is its only analysed text style.
    for (const char* unit : {"mil", "mm"}) {
        Analyze(std::string(R"({"unit": ")") + unit + R"(", "objects": [{"kind": "text", "text": "A", "height": 45}]})");
        // The whole text style section as WriteTextStyles writes it. The write must also succeed.
        const std::string all = Output([&] { EXPECT_TRUE(Exporter->WriteTextStyles()); });
        const std::string defaultStyle = Output([&] {
            // A handle-0 TPcbText is filled locally with 60 mil size, 10 mil width and font 1, and
            // it is never read from the host. This gives the expected "(Default)" definition to
            // compare with.
            TPcbText text(0);
            text.SetSize(MilsToCoord(60));
            text.SetWidth(MilsToCoord(10));
            text.SetFontId(1);
            Exporter->WriteTextStyleDef("(Default)", text);
        });
        // The section is ordered as the default style first, then the TrueType block, then the
        // analysed styles.
        EXPECT_EQ(all, defaultStyle + DefaultTrueTypeBlock() + TextDef(0)) << unit;
    }
}

// --- the style section of a board ----------------------------------------------------

TEST_F(Styles, AnEmptyBoardStillWritesTheDefaultStyles) {
    // An empty board yields no styles. All three writes must still succeed and write the host's
    // default styles.
    Analyze("{}");
    EXPECT_TRUE(Exporter->PadStyles.empty() && Exporter->ViaStyles.empty() && Exporter->TextStyles.empty());
    // A pad created and destroyed before the writes, and another one after them, mark the range of
    // handles. Any handle between the two was made while the styles were written.
    const THandle before = PcbApi_CreateObject(ePadObject);
    PcbApi_DestroyObject(before);
    const std::string pads = Output([&] { EXPECT_TRUE(Exporter->WritePadStyles()); });
    const std::string vias = Output([&] { EXPECT_TRUE(Exporter->WriteViaStyles()); });
    const std::string texts = Output([&] { EXPECT_TRUE(Exporter->WriteTextStyles()); });
    const THandle after = PcbApi_CreateObject(ePadObject);
    PcbApi_DestroyObject(after);

    // The host's defaults: a 60 mil round through-hole pad with a 30 mil hole,
    // a 50 mil via with a 28 mil hole, a 60 mil text with a 10 mil stroke.
    EXPECT_EQ(pads.rfind("  (padStyleDef \"(Default)\"\r\n    (holeDiam 30mil)\r\n", 0), 0u) << pads;
    EXPECT_NE(pads.find("    (padShape (layerNumRef 1) (padShapeType Oval) (shapeWidth 60mil) (shapeHeight 60mil) )"),
              std::string::npos);
    // Ten lines make one definition: the header, the hole, the start and end range, five shape
    // lines and the closing parenthesis. Nothing else may follow the default.
    EXPECT_EQ(std::count(pads.begin(), pads.end(), '\n'), 10);
    EXPECT_EQ(vias.rfind("  (viaStyleDef \"(Default)\"\r\n    (holeDiam 28mil)\r\n", 0), 0u) << vias;
    EXPECT_NE(vias.find("    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 50mil) (shapeHeight 50mil) )"),
              std::string::npos);
    EXPECT_EQ(std::count(vias.begin(), vias.end(), '\n'), 10);
    EXPECT_EQ(texts.rfind("  (textStyleDef \"(Default)\"\r\n", 0), 0u) << texts;
    // The default 60 mil text gives an 80 mil font height, the same third-larger rule seen in
    // TextStyleDefinitions.
    EXPECT_NE(texts.find("      (fontHeight 80mil) \r\n      (strokeWidth 10mil) \r\n"), std::string::npos);
    // The section ends with the TrueType block even when there is no analysed text.
    EXPECT_EQ(texts.substr(texts.size() - DefaultTrueTypeBlock().size()), DefaultTrueTypeBlock());

    // The scratch objects are gone again.
    ASSERT_LT(before, after);
    // Handles between the two markers must all report object kind 0 after the writes.
    for (THandle handle = before + 1; handle < after; ++handle) EXPECT_EQ(ObjectKindOf(handle), 0) << handle;
}

TEST_F(Styles, ReportLinesAndProgress) {
    // There are three pads, two of them equal free pads, plus one via.
    Analyze(R"({"components": [{"designator": "U1", "primitives": [
          {"kind": "pad", "name": "1", "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"}]}],
        "objects": [{"kind": "pad", "size": 60, "hole": 35}, {"kind": "pad", "size": 60, "hole": 35},
                    {"kind": "via", "size": 28, "hole": 12}]})");
    // Analysis counts the three pads and sends one Update per pad. The via adds no step.
    EXPECT_EQ(stylestest::ProgressCalls(),
              (NameList{"Init Analyzing Pads 3", "Update", "Update", "Update", "Finish"}));
    // The two equal free pads share a style. The component pad comes second because free pads go
    // first.
    ASSERT_EQ(Names(Exporter->PadStyles), (NameList{"P:EX60Y60D351", "EF60X30TOP1"}));
    ASSERT_EQ(Names(Exporter->TextStyles), (NameList{"T:H60W10"}));

    // Cleared here so that the check below counts only the updates sent by the writes.
    stylestest::ProgressCalls().clear();
    Output([&] {
        Exporter->WritePadStyles();
        Exporter->WriteViaStyles();
        Exporter->WriteTextStyles();
    });
    // Four updates, one for each analysed style: two pad styles, one via style and one text style.
    // The defaults add none.
    EXPECT_EQ(stylestest::ProgressCalls(), NameList(4, "Update"));
    // Each section logs its default first, then its analysed styles in order. The log ends with a
    // blank line and EndLog.
    EXPECT_EQ(EndLogLines(), (NameList{
                                 "AddingPadStyle (Default)",
                                 "AddingPadStyle P:EX60Y60D351",
                                 "AddingPadStyle EF60X30TOP1",
                                 "Adding ViaStyle (Default)",
                                 "Adding ViaStyle V:EX28Y28D121",
                                 "Adding TextStyle (Default)",
                                 "Adding TextStyle T:H60W10",
                                 " ",
                                 "EndLog",
                             }));
}

TEST_F(Styles, ALibraryFootprintIsAnalysedWithoutProgressDisplay) {
    // A library document with one footprint, rather than a board.
    Analyze(R"({"document": "library", "footprints": [{"name": "TP", "primitives": [
        {"kind": "pad", "name": "1", "shape": "circle", "size": 60, "hole": 30},
        {"kind": "text", "text": "TP", "height": 40, "width": 5}]}]})");
    // The footprint's pad and text are analysed as they would be on a board. The 40 mil text with
    // a 5 mil stroke gives T:H40W5.
    EXPECT_EQ(Names(Exporter->PadStyles), NameList{"P:EX60Y60D301"});
    EXPECT_EQ(Names(Exporter->TextStyles), NameList{"T:H40W5"});
    // Library analysis sends no progress calls at all.
    EXPECT_TRUE(stylestest::ProgressCalls().empty());
}

// A pad, a via and a text give each of the three sections something to write.
TEST_F(Styles, AFailedWriteStaysPendingForTheLibrarySection) {
    Analyze(WithObjects(R"({"kind": "pad", "size": 60, "hole": 35}, {"kind": "via"}, {"kind": "text"})"));
    // The output file is not open: every write fails.
    EXPECT_FALSE(Exporter->WritePadStyles());
    EXPECT_FALSE(Exporter->WriteViaStyles());
    EXPECT_FALSE(Exporter->WriteTextStyles());
    // The failure stays pending after the writes. The first IOResult call reports it and clears
    // it, so the second call returns false.
    EXPECT_TRUE(common::IOResult());
    EXPECT_FALSE(common::IOResult());
}

TEST_F(Styles, AnalysisAppendsToTheLayerList) {
    // A track on MidLayer9 adds that layer to LayerList during analysis.
    Analyze(WithObjects(R"({"kind": "track", "layer": "MidLayer9"})"));
    // After the 20 entries already present, the new layer lands at index 20 as MidLayer1 + 8.
    ASSERT_EQ(Exporter->LayerList.size(), 21u);
    EXPECT_EQ(Exporter->LayerList[20], MidLayer1 + 8);
}

}  // namespace
