// The records of single primitives, written for boards of the simulated host
// in both sections, through the negative-coordinate filter, with host texts
// that need escaping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StyleFixture.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "report/NegativeCoords.h"

namespace {

using namespace pcb;
using stylestest::ProgressCalls;
using stylestest::Text;

// Declares the host's "(No Net)" and "(multiple nets)" names, a 28-character name and a name
// containing a quote, so the cases can refer to them as nets.
std::string WithObjects(const std::string& objects) {
    return R"j({"nets": ["GND", "(No Net)", "(multiple nets)", "VERY LONG NET NAME NUMBER 12", "A\"B"],
               "objects": [)j" + objects + "]}";
}

// Fixture that writes the first free object of a kind with the exporter's per-kind writer and
// returns the text.
class Records : public stylestest::TStyleTest {
protected:
    // What the kind's writer puts out for the first free object of that kind.
    std::string Written(uint8_t kind) {
        const std::vector<THandle> objects = Objects(kind);
        // An empty kind fails the test and returns an empty string, so front() is never called on
        // an empty vector.
        EXPECT_FALSE(objects.empty());
        if (objects.empty()) return {};
        return Output([&] { Write(kind, objects.front()); });
    }

    // Dispatches to the writer for the object's kind. Only pads take the extra PadNumber argument.
    // An unknown kind fails the test and writes nothing.
    void Write(uint8_t kind, THandle object) {
        switch (kind) {
            case eArcObject: Exporter->WriteArcRecord(object); break;
            case ePadObject: Exporter->WritePadRecord(object, PadNumber); break;
            case eViaObject: Exporter->WriteViaRecord(object); break;
            case eTrackObject: Exporter->WriteLineRecord(object); break;
            case eTextObject: Exporter->WriteTextRecord(object); break;
            case eFillObject: Exporter->WriteFillPolygon(object); break;
            case eCoordinateObject: Exporter->WriteCoordinate(object); break;
            default: ADD_FAILURE() << "no writer for kind " << int{kind};
        }
    }

    // Written as padNum. It stays 0 for the design section, and the library tests set it to 1.
    int32_t PadNumber = 0;
};

// One object's JSON, its kind and the exact text expected from that kind's writer. An empty
// Expected means the writer puts out nothing.
struct TRecordCase {
    const char* What;
    std::string Object;
    uint8_t Kind;
    std::string Expected;
};

// --- the design section ----------------------------------------------------------------

TEST_F(Records, DesignSection) {
    // Design-section records are indented four spaces (texts six) and carry nets. Tracks without a
    // width get 10mil. A track moving only 9 units (1/10000 mil) in both X and Y is dropped, while
    // 10 units in X is written as 100.001mil. Sweeps wrap: 270 to 90 gives 180, 0 to 360 stays
    // 360, and equal angles give 0. The rotated fill's 100 by 50 box around (150, 125) is written
    // as 50 by 100: x 125 to 175, y 75 to 175. "(No Net)" and "(multiple nets)" produce no net
    // line. The long net name is cut to 20 characters with its spaces turned into underscores.
    const TRecordCase cases[] = {
        {"a track on a net", R"({"kind": "track", "x1": 100, "y1": 200, "x2": 300, "y2": 200, "width": 12, "net": "GND"})",
         eTrackObject, Text({R"(    (line (pt 100mil 200mil) (pt 300mil 200mil) (width 12mil) (netNameRef "GND") ))"})},
        {"a track without a net", R"({"kind": "track", "x1": 100, "y1": 200, "x2": 300, "y2": 200, "width": 12})",
         eTrackObject, Text({"    (line (pt 100mil 200mil) (pt 300mil 200mil) (width 12mil) )"})},
        {"a track 9 units long in X and Y draws nothing",
         R"({"kind": "track", "x1": 100, "y1": 200, "x2": "1000009u", "y2": "2000009u"})", eTrackObject, ""},
        {"a track 10 units long in X", R"({"kind": "track", "x1": 100, "y1": 200, "x2": "1000010u", "y2": 200})",
         eTrackObject, Text({"    (line (pt 100mil 200mil) (pt 100.001mil 200mil) (width 10mil) )"})},
        {"an arc from 270 to 90 degrees",
         R"({"kind": "arc", "x": 500, "y": 400, "radius": 50, "startAngle": 270, "endAngle": 90, "net": "GND"})",
         eArcObject,
         Text({R"(    (arc (pt 500mil 400mil) (radius 50mil) (startAngle 270.0) (sweepAngle 180.0) (width 10mil) (netNameRef "GND") ))"})},
        {"a full circle", R"({"kind": "arc", "x": 500, "y": 400, "startAngle": 0, "endAngle": 360})", eArcObject,
         Text({"    (arc (pt 500mil 400mil) (radius 50mil) (startAngle 0.0) (sweepAngle 360.0) (width 10mil) )"})},
        {"an arc of equal angles", R"({"kind": "arc", "x": 500, "y": 400, "startAngle": 45, "endAngle": 45})", eArcObject,
         Text({"    (arc (pt 500mil 400mil) (radius 50mil) (startAngle 45.0) (sweepAngle 0.0) (width 10mil) )"})},
        {"a free pad: net, no designator",
         R"({"kind": "pad", "name": "7", "x": 1200, "y": 800, "rotation": 90, "shape": "rectangle", "size": [60, 30],
             "layer": "TopLayer", "net": "GND"})",
         ePadObject,
         Text({R"(    (pad (padNum 0) (padStyleRef "EF60X30TOP1") (pt 1200mil 800mil) (rotation 90.0)(netNameRef "GND") ))"})},
        {"an unrotated pad without a net",
         R"({"kind": "pad", "x": 1200, "y": 800, "shape": "rectangle", "size": [60, 30], "layer": "TopLayer"})", ePadObject,
         Text({R"(    (pad (padNum 0) (padStyleRef "EF60X30TOP1") (pt 1200mil 800mil) ))"})},
        {"a via on a net", R"({"kind": "via", "x": 100, "y": 150, "size": 28, "hole": 12, "net": "GND"})", eViaObject,
         Text({R"(    (via (viaStyleRef "V:EX28Y28D121") (pt 100mil 150mil) (netNameRef "GND") ))"})},
        {"a rotated fill as the rectangle around it",
         R"({"kind": "fill", "x1": 100, "y1": 100, "x2": 200, "y2": 150, "rotation": 90, "net": "GND"})", eFillObject,
         Text({"    (pcbPoly ", "", "      (pt 125mil 75mil)", "      (pt 175mil 75mil)", "      (pt 175mil 175mil)",
               "      (pt 125mil 175mil)", R"(      (netNameRef "GND"))", "    )"})},
        {"a fill without a net", R"({"kind": "fill", "x1": 100, "y1": 100, "x2": 200, "y2": 150})", eFillObject,
         Text({"    (pcbPoly ", "", "      (pt 100mil 100mil)", "      (pt 200mil 100mil)", "      (pt 200mil 150mil)",
               "      (pt 100mil 150mil)", "    )"})},
        {"a text with a quote, rotated and mirrored",
         R"({"kind": "text", "text": "5\" max \\ min", "x": 100, "y": 100, "rotation": 90, "mirrored": true})",
         eTextObject,
         Text({R"(      (text (pt 100mil 100mil) "5\" max \\ min" (textStyleRef "T:H60W10") (rotation 90.0) (isFlipped True) ))"})},
        {"a plain text", R"({"kind": "text", "text": "TOP SIDE", "x": 100, "y": 100, "height": 40, "width": 6})",
         eTextObject, Text({R"(      (text (pt 100mil 100mil) "TOP SIDE" (textStyleRef "T:H40W6") ))"})},
        {"a free comment text", R"({"kind": "text", "text": ".COMMENT", "x": 100, "y": 100})", eTextObject,
         Text({R"j(      (attr "Value" "" (pt 100mil 100mil) (isVisible True) (textStyleRef "(Default)") ))j"})},
        {"the host's no-net name is no net", R"j({"kind": "via", "x": 100, "y": 150, "size": 28, "hole": 12, "net": "(No Net)"})j",
         eViaObject, Text({R"(    (via (viaStyleRef "V:EX28Y28D121") (pt 100mil 150mil) ))"})},
        {"nor is the multiple-nets name, in any case",
         R"j({"kind": "track", "x1": 100, "y1": 200, "x2": 300, "y2": 200, "net": "(multiple nets)"})j", eTrackObject,
         Text({"    (line (pt 100mil 200mil) (pt 300mil 200mil) (width 10mil) )"})},
        {"a long net name shortened to 20",
         R"({"kind": "track", "x1": 100, "y1": 200, "x2": 300, "y2": 200, "net": "VERY LONG NET NAME NUMBER 12"})",
         eTrackObject,
         Text({R"(    (line (pt 100mil 200mil) (pt 300mil 200mil) (width 10mil) (netNameRef "VERY_LONG_NET_NAMEDF") ))"})},
        {"a net name with a quote", R"({"kind": "track", "x1": 100, "y1": 200, "x2": 300, "y2": 200, "net": "A\"B"})",
         eTrackObject, Text({R"(    (line (pt 100mil 200mil) (pt 300mil 200mil) (width 10mil) (netNameRef "A\"B") ))"})},
    };
    for (const TRecordCase& c : cases) {
        // The board is rebuilt for each case, and the section flag is set after each rebuild.
        Analyze(WithObjects(c.Object));
        Exporter->InDesignSection = true;
        EXPECT_EQ(Written(c.Kind), c.Expected) << c.What;
    }
}

TEST_F(Records, MetricBoard) {
    // The bare numbers are mil (100 becomes 2.54mm), while x2 is given directly as 12.7mm. The
    // default 10mil width is written as 0.254mm.
    Analyze(R"({"unit": "mm", "objects": [{"kind": "track", "x1": 100, "y1": 200, "x2": "12.7mm", "y2": 200}]})");
    Exporter->InDesignSection = true;
    EXPECT_EQ(Written(eTrackObject), Text({"    (line (pt 2.54mm 5.08mm) (pt 12.7mm 5.08mm) (width 0.254mm) )"}));
}

// --- the library section -------------------------------------------------------------------

TEST_F(Records, LibrarySection) {
    // Library records are indented eight spaces, except fills (six) and texts (six, the same depth
    // as in the design). Nets are dropped. Pads are written at their footprint position with
    // padNum taken from PadNumber and their name as defaultPinDes, whose quote and backslash are
    // escaped. An arc from 90 to 0 wraps to a 270-degree sweep.
    const TRecordCase cases[] = {
        {"a track: deeper, no net", R"({"kind": "track", "x1": 100, "y1": 200, "x2": 300, "y2": 200, "net": "GND"})",
         eTrackObject, Text({"        (line (pt 100mil 200mil) (pt 300mil 200mil) (width 10mil) )"})},
        {"an arc: deeper, no net", R"({"kind": "arc", "x": 500, "y": 400, "startAngle": 90, "endAngle": 0, "net": "GND"})",
         eArcObject,
         Text({"        (arc (pt 500mil 400mil) (radius 50mil) (startAngle 90.0) (sweepAngle 270.0) (width 10mil) )"})},
        {"a pad: its designator, no net",
         R"({"kind": "pad", "name": "1", "shape": "circle", "size": 60, "hole": 35, "net": "GND"})", ePadObject,
         Text({R"(        (pad (padNum 1) (padStyleRef "P:EX60Y60D351") (pt 0mil 0mil) (defaultPinDes "1")))"})},
        {"a rotated pad", R"({"kind": "pad", "name": "A2", "shape": "circle", "size": 60, "hole": 35, "rotation": 45})",
         ePadObject,
         Text({R"(        (pad (padNum 1) (padStyleRef "P:EX60Y60D351") (pt 0mil 0mil) (rotation 45.0)(defaultPinDes "A2")))"})},
        {"a pad designator with a quote and a backslash",
         R"({"kind": "pad", "name": "A\"1\\", "shape": "circle", "size": 60, "hole": 35})", ePadObject,
         Text({R"(        (pad (padNum 1) (padStyleRef "P:EX60Y60D351") (pt 0mil 0mil) (defaultPinDes "A\"1\\")))"})},
        {"a via: deeper, no net", R"({"kind": "via", "x": 100, "y": 150, "size": 28, "hole": 12, "net": "GND"})",
         eViaObject, Text({R"(        (via (viaStyleRef "V:EX28Y28D121") (pt 100mil 150mil) ))"})},
        {"a fill: two spaces deeper, no net", R"({"kind": "fill", "x1": 100, "y1": 100, "x2": 200, "y2": 150, "net": "GND"})",
         eFillObject,
         Text({"      (pcbPoly ", "", "        (pt 100mil 100mil)", "        (pt 200mil 100mil)",
               "        (pt 200mil 150mil)", "        (pt 100mil 150mil)", "      )"})},
        {"a text: as deep as in the design", R"({"kind": "text", "text": "R", "x": 100, "y": 100})", eTextObject,
         Text({R"(      (text (pt 100mil 100mil) "R" (textStyleRef "T:H60W10") ))"})},
    };
    for (const TRecordCase& c : cases) {
        Analyze(WithObjects(c.Object));
        // Makes pads written in these cases carry padNum 1.
        PadNumber = 1;
        EXPECT_EQ(Written(c.Kind), c.Expected) << c.What;
    }
}

TEST_F(Records, DesignatorTextOfALibraryFootprint) {
    // Analyze leaves the exporter outside the design section, so this text is written as a library
    // footprint's designator.
    Analyze(WithObjects(R"({"kind": "text", "text": ".designator", "x": 100, "y": 100})"));
    EXPECT_FALSE(Exporter->RefDesWritten);
    EXPECT_EQ(Written(eTextObject),
              Text({R"j(      (attr "RefDes" "" (pt 100mil 100mil) (isVisible True) (textStyleRef "(Default)") ))j"}));
    // Writing the designator attribute sets the flag that records it was written.
    EXPECT_TRUE(Exporter->RefDesWritten);
}

// In a library document the footprint's primitives are given relative to its origin.
TEST_F(Records, LibraryFootprintsLieAtTheWorkspaceOffset) {
    Analyze(R"({"document": "library", "footprints": [{"name": "TP", "primitives": [
        {"kind": "pad", "name": "1", "x": 10, "y": -20, "shape": "circle", "size": 60, "hole": 35},
        {"kind": "track", "x1": -50, "y1": 0, "x2": 50, "y2": 0, "layer": "TopOverlay"},
        {"kind": "fill", "x1": 0, "y1": 0, "x2": 20, "y2": 10}]}]})");
    // Inside a pattern the pad keeps its relative position (10, -20), including the negative y.
    Exporter->CurrentPatternIndex = 0;
    PadNumber = 1;
    EXPECT_EQ(Written(ePadObject),
              Text({R"(        (pad (padNum 1) (padStyleRef "P:EX60Y60D351") (pt 10mil -20mil) (defaultPinDes "1")))"}));
    EXPECT_EQ(Written(eTrackObject), Text({"        (line (pt -50mil 0mil) (pt 50mil 0mil) (width 10mil) )"}));
    EXPECT_EQ(Written(eFillObject),
              Text({"      (pcbPoly ", "", "        (pt 0mil 0mil)", "        (pt 20mil 0mil)", "        (pt 20mil 10mil)",
                    "        (pt 0mil 10mil)", "      )"}));

    // Every footprint is written from its own origin; outside a pattern the
    // host's position stands.
    Exporter->CurrentPatternIndex = 1;
    EXPECT_EQ(Written(eTrackObject), Text({"        (line (pt -50mil 0mil) (pt 50mil 0mil) (width 10mil) )"}));
    // With no current pattern the host's absolute position is used, which lies 50000 mil further
    // along each axis: the track from -50 to 50 on y 0 becomes 49950 to 50050 on y 50000.
    Exporter->CurrentPatternIndex = -1;
    EXPECT_EQ(Written(eTrackObject),
              Text({"        (line (pt 49950mil 50000mil) (pt 50050mil 50000mil) (width 10mil) )"}));
}

// --- negative coordinates ----------------------------------------------------------------------

TEST_F(Records, SkippedNegativeCoordinates) {
    // Whether each object survives ncSkip, judged by its full extent rather than only its centre.
    const struct {
        const char* What;
        std::string Object;
        uint8_t Kind;
        bool Written;
    } cases[] = {
        {"a pad at (-1, 5) units", R"({"kind": "pad", "x": "-1u", "y": "5u", "size": 0.0001, "layer": "TopLayer"})",
         ePadObject, false},
        {"a pad left of the axis", R"({"kind": "pad", "x": 10, "y": 100, "size": 60, "hole": 30})", ePadObject, false},
        {"a track ending on the axis", R"({"kind": "track", "x1": 5, "y1": 100, "x2": 100, "y2": 100, "width": 10})",
         eTrackObject, true},
        {"a track below the axis", R"({"kind": "track", "x1": 100, "y1": -1, "x2": 200, "y2": 100})", eTrackObject, false},
        {"an arc crossing the axis", R"({"kind": "arc", "x": 20, "y": 100, "radius": 50})", eArcObject, false},
        {"a via below the axis", R"({"kind": "via", "x": 100, "y": 10, "size": 28, "hole": 12})", eViaObject, false},
        {"a fill below the axis", R"({"kind": "fill", "x1": 100, "y1": -10, "x2": 200, "y2": 100})", eFillObject, false},
        {"a text at the origin, widened by its stroke", R"({"kind": "text", "text": "A", "x": 0, "y": 0})", eTextObject,
         false},
        {"a text clear of the axes", R"({"kind": "text", "text": "A", "x": 20, "y": 20})", eTextObject, true},
    };
    for (const auto& c : cases) {
        Analyze(WithObjects(c.Object));
        Exporter->InDesignSection = true;
        Exporter->NegativeCoordsMode = report::ncSkip;
        // A non-empty output counts as written.
        EXPECT_EQ(!Written(c.Kind).empty(), c.Written) << c.What;
        // Left as it is, every object is written.
        Exporter->NegativeCoordsMode = report::ncLeaveAsIs;
        EXPECT_FALSE(Written(c.Kind).empty()) << c.What;
    }
}

// --- coordinates ----------------------------------------------------------------------------------

TEST_F(Records, CoordinateIsWrittenAsItsDrawing) {
    // The coordinate marker's drawing holds a track and a text, and both are written as ordinary
    // design records.
    Analyze(R"({"objects": [
        {"kind": "coordinate", "x": 500, "y": 500, "drawing": [
            {"kind": "track", "x1": 480, "y1": 500, "x2": 520, "y2": 500},
            {"kind": "text", "text": "500,500", "x": 530, "y": 510}]},
        {"kind": "track", "x1": 400, "y1": 500, "x2": 600, "y2": 500, "layer": "Mechanical1"}]})");
    Exporter->InDesignSection = true;
    // Clears earlier progress calls so that only those made while writing the marker are counted.
    ProgressCalls().clear();
    // The free track crosses the marker's rectangle but is no part of it.
    EXPECT_EQ(Written(eCoordinateObject),
              Text({"    (line (pt 480mil 500mil) (pt 520mil 500mil) (width 10mil) )",
                    R"(      (text (pt 530mil 510mil) "500,500" (textStyleRef "T:H60W10") ))"}));
    // One progress update per drawing primitive.
    EXPECT_EQ(ProgressCalls(), (std::vector<std::string>{"Update", "Update"}));
}

// --- component attributes -------------------------------------------------------------------------

TEST_F(Records, ComponentAttributes) {
    // Component texts are given relative to the component's position: U1's designator text at (50,
    // 100) is written at (50, -100), not near (1000, 2000). commentOn sets the visibility of
    // Value. J1 has no texts or comment, yet both attributes are still written at (0, 0).
    Analyze(R"({"components": [
        {"designator": "U1", "comment": "X", "side": "bottom", "x": 1000, "y": 2000, "commentOn": false,
         "designatorText": {"x": 50, "y": 100, "rotation": 270, "height": 40, "width": 6},
         "commentText": {"x": -50, "y": -100}},
        {"designator": "R1", "comment": "10k", "x": 3000, "y": 2000, "commentOn": true,
         "designatorText": {"x": 0, "y": 60}, "commentText": {"x": 0, "y": -100, "height": 40, "width": 6}},
        {"designator": "J1", "x": -500, "y": -500}]})");
    Exporter->InDesignSection = true;
    // Filtered or not, a component's attributes are written.
    Exporter->NegativeCoordsMode = report::ncSkip;
    const std::vector<THandle> components = Objects(eComponentObject);
    ASSERT_EQ(components.size(), 3u);
    // Reads the component from the host and writes its RefDes attribute followed by its Value
    // attribute.
    const auto attributes = [&](THandle handle) {
        TPcbComponent component(handle);
        component.ReadFromHost();
        return Output([&] {
            Exporter->WriteRefDesAttr(component);
            Exporter->WriteValueAttr(component);
        });
    };
    // The host mirrors the bottom side's texts top to bottom (y -> -y); a text
    // (r, unmirrored) becomes (r + 180, mirrored): 270 -> 90, 0 -> 180.
    EXPECT_EQ(attributes(components[0]),
              Text({R"(        (attr "RefDes" "" (pt 50mil -100mil) (rotation 90.0) (isFlipped True) (isVisible True) (textStyleRef "T:H40W6") ))",
                    R"(        (attr "Value" "" (pt -50mil 100mil) (rotation 180.0) (isFlipped True) (isVisible False) (textStyleRef "T:H60W10") ))"}));
    // On the top side a rotation of 0 and no mirroring leave out both the rotation and isFlipped
    // fields.
    EXPECT_EQ(attributes(components[1]),
              Text({R"(        (attr "RefDes" "" (pt 0mil 60mil) (isVisible True) (textStyleRef "T:H60W10") ))",
                    R"(        (attr "Value" "" (pt 0mil -100mil) (isVisible True) (textStyleRef "T:H40W6") ))"}));
    EXPECT_EQ(attributes(components[2]),
              Text({R"(        (attr "RefDes" "" (pt 0mil 0mil) (isVisible True) (textStyleRef "T:H60W10") ))",
                    R"(        (attr "Value" "" (pt 0mil 0mil) (isVisible False) (textStyleRef "T:H60W10") ))"}));
}

TEST_F(Records, AttributeRotationIsBroughtIntoOneTurn) {
    // With no designator text given, the text sits at (0, 0) with the default style.
    Analyze(R"({"components": [{"designator": "U1", "x": 1000, "y": 1000}]})");
    TPcbComponent component(Objects(eComponentObject).at(0));
    component.ReadFromHost();
    for (const auto& [rotation, expected] : std::vector<std::pair<double, std::string>>{
             {-90, "(rotation 270.0) "}, {450, "(rotation 90.0) "}, {-360, ""}, {720, ""}}) {
        TPcbText designator(component.NameText());
        designator.ReadFromHost();
        // The new rotation is written back to the host before the exporter reads the component's
        // text.
        designator.SetRotation(rotation);
        designator.WriteToHost();
        EXPECT_EQ(Output([&] { Exporter->WriteRefDesAttr(component); }),
                  Text({R"(        (attr "RefDes" "" (pt 0mil 0mil) )" + expected +
                        R"((isVisible True) (textStyleRef "T:H60W10") ))"}))
            << rotation;
    }
}

}  // namespace
