// Footprint patterns and component definitions of PCB designs in the
// simulated host: the footprint tree, its signatures and merging, and the
// records of the library section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StyleFixture.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "shell/HostClient.h"
#include "translator/OrvexObjects.h"

namespace {

// The workspace of the host executable, which the test program is here.
class TTestWorkspace final : public host::IHostWorkspace {
public:
    // Writes "WorkspaceName" with snprintf, so the text is cut to size-1 characters plus the
    // terminator, and the return value is the full length of 13 whatever size is. The
    // MergingAndNames case with neither a footprint name nor a designator expects this name as the
    // pattern stem, giving WorkspaceName_1.
    int32_t PCBAPI_CALL GetDefaultFootprintName(char* buffer, int32_t size) override {
        return std::snprintf(buffer, static_cast<size_t>(size), "%s", "WorkspaceName");
    }
};
// One instance at namespace scope, so the pointer handed out below stays valid for the whole run.
TTestWorkspace TestWorkspace;

}  // namespace

// Exported with C linkage and default visibility so the symbol can be found by name in the test
// executable. It returns the address of the static instance, and the caller does not own it.
extern "C" __attribute__((visibility("default"))) host::IHostWorkspace* PCBAPI_CALL WorkspaceAPI_GetWorkspace() {
    return &TestWorkspace;
}

namespace {

using namespace translator;
using stylestest::Text;
using NameList = std::vector<std::string>;

// Each helper reads Exporter state filled by AnalyzeBoard, so a test calls AnalyzeBoard before any
// of them.
class Patterns : public stylestest::TStyleTest {
protected:
    // Runs the passes before the library section on the board.
    void AnalyzeBoard(const std::string& description) {
        OpenBoard(description);
        Exporter->MoveComponentsToTop();
        Exporter->AnalyzeStyles();
        Exporter->AnalyzeComponents();
    }
    // The pattern definition and the component definition of pattern i.
    std::string PatternDef(size_t i) {
        // at() throws std::out_of_range when i is past the last pattern. Output returns the text
        // written to OutFile while the lambda runs.
        return Output([&] { Exporter->Patterns.at(i).Pattern->Write(Exporter->OutFile); });
    }
    std::string CompDef(size_t i) {
        // A false return from WriteDesignCompDef is recorded as a test failure, but the captured
        // text is still returned, so the caller's own checks still run.
        return Output([&] { EXPECT_TRUE(Exporter->WriteDesignCompDef(i)); });
    }
    NameList PatternNames() const {
        NameList names;
        // One entry per distinct pattern: ten equal components give a single name here.
        for (const TPatternEntry& entry : Exporter->Patterns) names.push_back(entry.Name);
        return names;
    }
    NameList ComponentPatternNames() const {
        NameList names;
        // One entry per component, even when several components share one pattern.
        for (const TComponentPatternEntry& entry : Exporter->ComponentPatterns) names.push_back(entry.Name);
        return names;
    }
    // The pads of pattern i as "name number".
    NameList Pads(size_t i) const {
        NameList pads;
        for (const TOrvexPad* pad : Exporter->Patterns.at(i).Pattern->Pads())
            pads.push_back(pad->Name + " " + std::to_string(pad->PadNumber));
        return pads;
    }
    // The names of the pads in the host, in host order.
    NameList HostPadNames() const {
        NameList names;
        // These are the names after analysis, so duplicates show the suffixes the host was given,
        // e.g. "1", "1_1", "1_2".
        for (const pcbapi::THandle pad : Objects(pcb::ePadObject)) names.push_back(pcb::NameOf(pad));
        return names;
    }
};

// With the default nets the result is {"nets": [], "components": [...]}; nets and components are
// pasted in as raw JSON text.
std::string Design(const std::string& components, const std::string& nets = "") {
    return R"({"nets": [)" + nets + R"(], "components": [)" + components + "]}";
}

// A component of the footprint with the primitives (JSON array elements).
std::string Component(const std::string& designator, const std::string& pattern, const std::string& primitives,
                      const std::string& placement = R"("x": 1000, "y": 1000)") {
    // Nothing is escaped, so callers pass JSON-ready text. For example, Component("R1", "R", p)
    // gives {"designator": "R1", "pattern": "R", "x": 1000, "y": 1000, "primitives": [p]}.
    return R"({"designator": ")" + designator + R"(", "pattern": ")" + pattern + R"(", )" + placement +
           R"(, "primitives": [)" + primitives + "]}";
}

// Two round 50 by 60 pads at x -40 and 40 on TopLayer, and one 8-wide overlay track from -70 to 70
// at y 40.
const std::string Res0805Primitives =
    R"({"kind": "pad", "name": "1", "x": -40, "y": 0, "shape": "round", "size": [50, 60], "layer": "TopLayer"},
       {"kind": "pad", "name": "2", "x": 40, "y": 0, "shape": "round", "size": [50, 60], "layer": "TopLayer"},
       {"kind": "track", "x1": -70, "y1": 40, "x2": 70, "y2": 40, "width": 8, "layer": "TopOverlay"})";

// The attribute points -74 and 44 match the track's outer edge: -70 minus half its width of 8, and
// 40 plus that half.
const std::string WorkedPattern = Text({
    "  (patternDefExtended \"RES0805_1\"",
    "  (originalName \"RES0805\")",
    "    (patternGraphicsNameRef \"Primary\")",
    "",
    "    (patternGraphicsDef",
    "      (patternGraphicsNameDef \"Primary\")",
    "      (multiLayer",
    "        (pad (padNum 1) (padStyleRef \"EF50X60TOP1\") (pt -40mil 0mil) )",
    "        (pad (padNum 2) (padStyleRef \"EF50X60TOP1\") (pt 40mil 0mil) )",
    "      )",
    "      (layerContents (layerNumRef 6)",
    "        (line (pt -70mil 40mil) (pt 70mil 40mil) (width 8mil) )",
    "        (attr \"RefDes\" \"\" (pt -74mil 54mil) (isVisible True) (textStyleRef \"(Default)\") )",
    "        (attr \"Type\" \"\" (pt -74mil -140mil) (isVisible False) (textStyleRef \"(Default)\") )",
    "        (attr \"Value\" \"\" (pt -74mil 44mil) (isVisible True) (textStyleRef \"(Default)\") )",
    "      )",
    "    )",
    "  )",
});

// --- the worked examples ----------------------------------------------------------

TEST_F(Patterns, WorkedPatternDefinition) {
    // A single component gives a single pattern, named from its footprint with the suffix _1.
    AnalyzeBoard(Design(Component("R1", "RES0805", Res0805Primitives)));
    ASSERT_EQ(PatternNames(), NameList{"RES0805_1"});
    EXPECT_EQ(PatternDef(0), WorkedPattern);
}

TEST_F(Patterns, WorkedComponentDefinition) {
    // Pads that give only a name and x rely on the defaults for every other field.
    AnalyzeBoard(Design(Component("R1", "RES", R"(
        {"kind": "pad", "name": "1", "x": -40}, {"kind": "pad", "name": "2", "x": 40})")));
    EXPECT_EQ(CompDef(0), stylestest::WorkedResCompDef);
    EXPECT_EQ(EndLogLines(), (NameList{"Adding CompDef RES_1", " ", "EndLog"}));
}

// The worked pattern turned and on the bottom side: its attributes come from
// the extent in the footprint's own frame, and its records are the same.
TEST_F(Patterns, PlacementLeavesThePatternUnchanged) {
    // Two rotations and one bottom-side placement at other positions must all give text identical
    // to the unrotated top-side pattern.
    for (const char* placement : {R"("x": 500, "y": 700, "rotation": 90)", R"("x": 500, "y": 700, "rotation": 270)",
                                  R"("x": 2000, "y": 300, "rotation": 180, "side": "bottom")"}) {
        AnalyzeBoard(Design(Component("R1", "RES0805", Res0805Primitives, placement)));
        EXPECT_EQ(PatternDef(0), WorkedPattern) << placement;
    }
}

// --- merging and names --------------------------------------------------------------

TEST_F(Patterns, MergingAndNames) {
    // a and b differ only in x, so components using them must get separate patterns.
    const std::string a = R"({"kind": "pad", "name": "1"})";
    const std::string b = R"({"kind": "pad", "name": "1", "x": 10})";
    // line1 and line2 swap dx and dy. The third case relies on this giving equal signatures, and
    // still expects two patterns, so merging compares contents as well as signatures.
    const std::string line1 = R"({"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 50, "layer": "TopOverlay"})";
    const std::string line2 = R"({"kind": "track", "x1": 0, "y1": 0, "x2": 50, "y2": 100, "layer": "TopOverlay"})";
    std::string ten;
    // Ten components spaced 200 apart along x with identical primitives. Their different positions
    // must not split them, so all ten map to R0603_1.
    for (int i = 1; i <= 10; ++i)
        ten += (i > 1 ? "," : "") + Component("R" + std::to_string(i), "R0603", a, R"("x": )" + std::to_string(i * 200));
    // The expected lists show that a new pattern's suffix counts patterns whose names differ only
    // in case, hence abc_1 then ABC_2.
    const struct {
        const char* What;
        std::string Board;
        NameList Patterns;
        NameList ComponentPatterns;
    } cases[] = {
        {"ten equal components", Design(ten), {"R0603_1"}, NameList(10, "R0603_1")},
        {"different contents, then equal to the second",
         Design(Component("U1", "SO8", a) + "," + Component("U2", "SO8", b) + "," + Component("U3", "SO8", b)),
         {"SO8_1", "SO8_2"},
         {"SO8_1", "SO8_2", "SO8_2"}},
        {"equal signatures, different contents",
         Design(Component("U1", "X", line1) + "," + Component("U2", "X", line2) + "," + Component("U3", "X", line2)),
         {"X_1", "X_2"},
         {"X_1", "X_2", "X_2"}},
        {"no footprint name", Design(Component("R7", "", a)), {"R7_1"}, {"R7_1"}},
        {"neither footprint name nor designator", Design(Component("", "", a)), {"WorkspaceName_1"},
         {"WorkspaceName_1"}},
        {"names differing in case", Design(Component("U1", "abc", a) + "," + Component("U2", "ABC", a)),
         {"abc_1", "ABC_2"},
         {"abc_1", "ABC_2"}},
    };
    for (const auto& c : cases) {
        AnalyzeBoard(c.Board);
        EXPECT_EQ(PatternNames(), c.Patterns) << c.What;
        EXPECT_EQ(ComponentPatternNames(), c.ComponentPatterns) << c.What;
        // ScratchNames must be empty once analysis ends, in every case.
        EXPECT_TRUE(Exporter->ScratchNames.Empty()) << c.What;
    }
}

TEST_F(Patterns, LookupsForTheNetlistAndTheDesign) {
    // U1 and U3 have the same footprint name and contents, so they share one pattern. U2's name
    // differs only in "_" against " ".
    AnalyzeBoard(Design(Component("U1", "SO 8", R"({"kind": "pad", "name": "1"})") + "," +
                       Component("U2", "SO_8", R"({"kind": "pad", "name": "1"})") + "," +
                       Component("U3", "SO 8", R"({"kind": "pad", "name": "1"})")));
    const std::vector<pcbapi::THandle> components = Objects(pcb::eComponentObject);
    ASSERT_EQ(components.size(), 3u);
    // The third component maps to ComponentPatterns index 2, and a null handle maps to -1.
    EXPECT_EQ(Exporter->ComponentPatternOf(components[2]), 2);
    EXPECT_EQ(Exporter->ComponentPatternOf(0), -1);
    EXPECT_EQ(Exporter->ComponentPatterns[2].PatternIndex, 0u);
    // The pattern lookup ignores case, so "so 8_1" finds "SO 8_1".
    EXPECT_EQ(Exporter->PatternRefName("so 8_1"), "SO 8_1");
    EXPECT_EQ(Exporter->PatternRefName("SO_8_1"), "SO_8_1");
    // Both component definitions would be SO_8_1.
    EXPECT_EQ(Exporter->CompDefRefName("SO 8_1"), "SO_8_1");
    // "SO 8_1" is written as SO_8_1, so the real "SO_8_1" moves to SO_8_1_1, and the move is
    // logged as a single warning.
    EXPECT_EQ(Exporter->CompDefRefName("SO_8_1"), "SO_8_1_1");
    EXPECT_EQ(EndLogLines(), (NameList{"      Warning: Component definitions SO_8_1 and SO 8_1 would both be written "
                                       "as SO_8_1; SO_8_1 is written as SO_8_1_1",
                                       " ", "EndLog"}));
}

TEST_F(Patterns, ShortenedNamesStayUnique) {
    // A 40-character stem, used to show that written reference names are cut to 30 characters.
    const std::string stem(40, 'P');
    // The C++ text "A\\\\B" is JSON for A\B, so the pattern is named A\B_1 as checked below.
    AnalyzeBoard(Design(Component("U1", "A\\\\B", R"({"kind": "pad"})") + "," +
                       Component("U2", "A_B", R"({"kind": "pad"})") + "," +
                       Component("U3", stem, R"({"kind": "pad"})")));
    // Pattern names keep the backslash. Only the reference names below are rewritten.
    ASSERT_EQ(PatternNames(), (NameList{"A\\B_1", "A_B_1", stem + "_1"}));
    EXPECT_EQ(Exporter->Patterns[0].PatternRefName, "A_B_1");
    // A\B_1 is written as A_B_1, so the genuine A_B_1 takes the extra suffix.
    EXPECT_EQ(Exporter->Patterns[1].PatternRefName, "A_B_1_1");
    EXPECT_EQ(Exporter->Patterns[2].PatternRefName.size(), 30u);
    // The written header uses the reference name. The 32 characters end at the "\r" after the
    // closing quote.
    EXPECT_EQ(PatternDef(1).substr(0, 32), "  (patternDefExtended \"A_B_1_1\"\r");
}

// --- pads ------------------------------------------------------------------------------

TEST_F(Patterns, PadNamesAndNumbers) {
    // PatternPads gives the pad numbers, assigned in key order, so "10" comes before "2"
    // (characters compared one by one), "-" and "_" come before digits, and letters ignore case.
    const struct {
        const char* What;
        std::string Pads;
        NameList HostNames;
        NameList PatternPads;
    } cases[] = {
        {"three pads named 1", R"({"kind": "pad", "name": "1"}, {"kind": "pad", "name": "1", "x": 100},
                                   {"kind": "pad", "name": "1", "x": 200})",
         {"1", "1_1", "1_2"}, {"1 1", "1_1 2", "1_2 3"}},
        {"1, 1 and A", R"({"kind": "pad", "name": "1"}, {"kind": "pad", "name": "1", "x": 100},
                          {"kind": "pad", "name": "A", "x": 200})",
         {"1", "1_1", "A"}, {"1 1", "1_1 2", "A 3"}},
        // The second unnamed pad is named _1 in the host before its key is made.
        {"two unnamed pads", R"({"kind": "pad"}, {"kind": "pad", "x": 100})", {"", "_1"}, {"_1 1", "A2 2"}},
        {"digits before letters, - and _ before digits",
         R"({"kind": "pad", "name": "B"}, {"kind": "pad", "name": "a", "x": 100}, {"kind": "pad", "name": "10", "x": 200},
            {"kind": "pad", "name": "2", "x": 300}, {"kind": "pad", "name": "-1", "x": 400},
            {"kind": "pad", "name": "_1", "x": 500})",
         {"B", "a", "10", "2", "-1", "_1"}, {"-1 1", "_1 2", "10 3", "2 4", "a 5", "B 6"}},
    };
    for (const auto& c : cases) {
        AnalyzeBoard(Design(Component("U1", "P", c.Pads)));
        EXPECT_EQ(HostPadNames(), c.HostNames) << c.What;
        EXPECT_EQ(Pads(0), c.PatternPads) << c.What;
        // PadCount must equal the number of pads in the pattern.
        EXPECT_EQ(Exporter->Patterns[0].Pattern->PadCount, static_cast<int32_t>(c.PatternPads.size())) << c.What;
    }
}

// A name of 20 characters cannot take its suffix; a pad already named 1_1
// beside two pads named 1 keeps that name: the pins are the names written.
TEST_F(Patterns, PadsThatKeepEqualNamesShareAPin) {
    // The second "1" would be renamed 1_1, which equals the third pad's name, so two distinct pin
    // names cover three pads.
    AnalyzeBoard(Design(Component("U1", "P", R"({"kind": "pad", "name": "1"}, {"kind": "pad", "name": "1", "x": 100},
                                               {"kind": "pad", "name": "1_1", "x": 200})")));
    const std::string def = CompDef(0);
    EXPECT_NE(def.find("(numPins 2)"), std::string::npos) << def;
    EXPECT_NE(def.find("(numPads 3)"), std::string::npos) << def;
    EXPECT_NE(def.find("    (compPin \"1\" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )\r\n"
                       "    (compPin \"1_1\" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )\r\n"
                       "    (attachedPattern"),
              std::string::npos)
        << def;
    // Pads 2 and 3 both refer to pin 1_1.
    EXPECT_NE(def.find("        (padNum 1) (compPinRef \"1\")\r\n        (padNum 2) (compPinRef \"1_1\")\r\n"
                       "        (padNum 3) (compPinRef \"1_1\")\r\n"),
              std::string::npos)
        << def;
}

// --- layer contents ---------------------------------------------------------------------

TEST_F(Patterns, LayerContents) {
    // Three tracks share the same endpoints: one on MidLayer1 and two identical ones on TopLayer.
    // There is also a via at (50, 50).
    AnalyzeBoard(Design(Component("U1", "P", R"(
        {"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "layer": "MidLayer1"},
        {"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "layer": "TopLayer"},
        {"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "layer": "TopLayer"},
        {"kind": "via", "x": 50, "y": 50})")));
    const std::string def = PatternDef(0);
    std::vector<std::string> blocks;
    // Each block header is cut at the first ')' after it, which closes layerNumRef, e.g.
    // "(layerContents (layerNumRef 1)".
    for (size_t at = def.find("(layerContents"); at != std::string::npos; at = def.find("(layerContents", at + 1))
        blocks.push_back(def.substr(at, def.find(')', at) - at + 1));
    // MidLayer1 is outside the two-layer stack: the file does not define it,
    // and its track is left out.
    EXPECT_EQ(blocks, (NameList{"(layerContents (layerNumRef 1)", "(layerContents (layerNumRef 6)"}));
    EXPECT_NE(def.find("        (via (viaStyleRef \"V:EX50Y50D281\") (pt 50mil 50mil) )\r\n"), std::string::npos) << def;
    // Two equal tracks on one layer are one line.
    EXPECT_NE(def.find("      (layerContents (layerNumRef 1)\r\n        (line (pt 0mil 0mil) (pt 100mil 0mil) "
                       "(width 10mil) )\r\n      )\r\n"),
              std::string::npos)
        << def;
}

// Two corner marks of an outline, one along x and one along y, have one
// signature; both are lines of the pattern all the same.
TEST_F(Patterns, PrimitivesWhoseSignaturesCollideAreBothWritten) {
    // Both tracks start at (100, 100) and run 20 long, one along x and one along y.
    AnalyzeBoard(Design(Component("U1", "P", R"(
        {"kind": "track", "x1": 100, "y1": 100, "x2": 80, "y2": 100, "layer": "TopOverlay"},
        {"kind": "track", "x1": 100, "y1": 100, "x2": 100, "y2": 80, "layer": "TopOverlay"})")));
    const std::string def = PatternDef(0);
    EXPECT_NE(def.find("        (line (pt 100mil 100mil) (pt 80mil 100mil) (width 10mil) )\r\n"), std::string::npos)
        << def;
    EXPECT_NE(def.find("        (line (pt 100mil 100mil) (pt 100mil 80mil) (width 10mil) )\r\n"), std::string::npos)
        << def;
}

TEST_F(Patterns, OwnTextsAreNotPartOfThePatternButOthersAre) {
    // The JSON text decodes to 5" max\, and the expected record writes it escaped as "5\" max\\".
    // Rotation 90 is written as 90.0, and mirrored becomes isFlipped True.
    AnalyzeBoard(Design(Component("U1", "P", R"({"kind": "text", "text": "5\" max\\", "x": 10, "y": 20, "rotation": 90,
                                               "mirrored": true, "height": 40, "width": 5})",
                                 R"("x": 100, "y": 100, "comment": "C", "commentOn": true)")));
    const std::string def = PatternDef(0);
    EXPECT_NE(def.find("        (text (pt 10mil 20mil) \"5\\\" max\\\\\" (textStyleRef \"T:H40W5\") (rotation 90.0) "
                       "(isFlipped True) )\r\n"),
              std::string::npos)
        << def;
    // Neither the designator U1 nor the visible comment C may appear in the pattern.
    EXPECT_EQ(def.find("U1"), std::string::npos) << def;
    EXPECT_EQ(def.find("\"C\""), std::string::npos) << def;
}

TEST_F(Patterns, UnknownKindsAreLeftOutWithAWarning) {
    // The region is not written, and it accounts for the single warning. The fill is rotated 30
    // degrees, yet the expected polygon lists its unrotated corners (0,0), (20,0), (20,10),
    // (0,10). Its escaped net name N"1 is also declared in the nets list.
    AnalyzeBoard(Design(Component("U1", "P", R"({"kind": "region", "layer": "TopOverlay",
        "outline": [[0, 0], [100, 0], [100, 100]]}, {"kind": "fill", "x1": 0, "y1": 0, "x2": 20, "y2": 10,
        "rotation": 30, "layer": "TopOverlay", "net": "N\"1"})", R"("x": 0, "y": 0)"),
                       R"("N\"1")"));
    const std::string def = PatternDef(0);
    EXPECT_NE(def.find("      (pcbPoly \r\n        (pt 0mil 0mil)\r\n        (pt 20mil 0mil)\r\n        (pt 20mil 10mil)"
                       "\r\n        (pt 0mil 10mil)\r\n        (netNameRef \"N\\\"1\") \r\n      )\r\n"),
              std::string::npos)
        << def;
    // The region causes exactly one warning line.
    EXPECT_EQ(EndLogLines(), (NameList{"      Warning: Unknown Kind 11", " ", "EndLog"}));
}

TEST_F(Patterns, ProgressAndReport) {
    AnalyzeBoard(Design(Component("R1", "R", R"({"kind": "pad", "name": "1"})") + "," +
                       Component("R2", "R", R"({"kind": "pad", "name": "1"})")));
    const auto& calls = stylestest::ProgressCalls();
    // Analysis reports Init with the component count 2, then one Update per component, then
    // Finish.
    const auto init = std::find(calls.begin(), calls.end(), "Init Analyzing Components 2");
    ASSERT_NE(init, calls.end());
    EXPECT_EQ(NameList(init + 1, init + 4), (NameList{"Update", "Update", "Finish"}));
    // Both components share R_1, so writing logs one pattern definition and one component
    // definition.
    Output([&] {
        EXPECT_TRUE(Exporter->WritePatternDefs());
        EXPECT_TRUE(Exporter->WriteCompDefs());
    });
    EXPECT_EQ(EndLogLines(), (NameList{"Adding PatternDef R_1", "Adding CompDef R_1", " ", "EndLog"}));
}

// --- signatures and the collation ------------------------------------------------------

TEST(PatternSignatures, NameSignature) {
    // Empty input gives 0. The last check only requires equal results for two equal
    // 70000-character strings.
    EXPECT_EQ(TOrvexObject::NameSignature(""), 0);
    EXPECT_EQ(TOrvexObject::NameSignature("A"), 0x43);
    EXPECT_EQ(TOrvexObject::NameSignature("AB"), 0xC8);
    EXPECT_EQ(TOrvexObject::NameSignature(std::string(70000, 'x')), TOrvexObject::NameSignature(std::string(70000, 'x')));
}

TEST(PatternSignatures, LeafObjects) {
    // The two texts are identical except for Mirrored.
    TOrvexText text(0), mirrored(0);
    for (TOrvexText* t : {&text, &mirrored}) {
        t->X = 100;
        t->Y = -7;
        t->Text = "T";
        t->Rotation = 45;
    }
    mirrored.Mirrored = true;
    text.ComputeSignature();
    mirrored.ComputeSignature();
    // Mirroring flips every bit of the signature.
    EXPECT_EQ(mirrored.Signature, ~text.Signature);

    TOrvexLine line(0), swapped(0);
    line.X1 = swapped.X2 = 10;
    line.Y1 = swapped.Y2 = 20;
    line.X2 = swapped.X1 = 30;
    line.Y2 = swapped.Y1 = 40;
    line.ComputeSignature();
    swapped.ComputeSignature();
    // Swapping the endpoints changes a line's signature, so it depends on direction.
    EXPECT_NE(line.Signature, swapped.Signature);
    const int32_t unnamed = line.Signature;
    line.NetName = "GND";
    line.ComputeSignature();
    EXPECT_NE(line.Signature, unnamed);

    TOrvexArc arc(0);
    arc.ComputeSignature();
    const int32_t arcSignature = arc.Signature;
    arc.NetName = "GND";
    arc.ComputeSignature();
    // Unlike a line, an arc's signature ignores NetName.
    EXPECT_EQ(arc.Signature, arcSignature);

    TOrvexPad pad(0);
    pad.ComputeSignature();
    const int32_t unrotated = pad.Signature;
    pad.Rotation = 0.5;
    pad.ComputeSignature();
    // A rotation of 0.5 adds exactly 48 to the pad signature.
    EXPECT_EQ(pad.Signature - unrotated, 48);

    // Products wrap around in 32 bits; angles of any size are defined.
    line.X2 = line.Y2 = 2147483647;
    line.Width = -2147483647 - 1;
    line.ComputeSignature();
    pad.Rotation = 1e300;
    pad.ComputeSignature();
    arc.StartAngle = -1e308;
    arc.ComputeSignature();
}

// CompareKeys returns -1, 0 or 1. Each case is also checked reversed, expecting the negated
// result.
TEST(PatternSignatures, Collation) {
    const struct {
        const char* A;
        const char* B;
        int Expected;
    } cases[] = {
        {"10", "2", -1}, {"1", "1_1", -1}, {"1_1", "A", -1}, {"-1", "0", -1}, {"_A", "0", -1},
        {"-", "_", -1},  {"abc", "ABC", 0}, {"Z", "a1", 1},   {"9", "a", -1},  {"a", "\xC4", -1},
        {"", "", 0},     {"Line5", "line-5", 1},
    };
    // For example, "Line5" is above "line-5": case is ignored, and '-' sorts before the digit 5.
    for (const auto& c : cases) {
        EXPECT_EQ(CompareKeys(c.A, c.B), c.Expected) << c.A << " " << c.B;
        EXPECT_EQ(CompareKeys(c.B, c.A), -c.Expected) << c.B << " " << c.A;
    }
}

}  // namespace
