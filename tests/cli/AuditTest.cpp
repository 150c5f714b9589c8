// The audit of an export: unit cases on a small file, and end to end on the
// examples and the real boards, where every host object must be accounted for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Audit.h"
#include "CheckOutput.h"
#include "FileText.h"
#include "RunCommand.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using hostapp::TAuditObject;

constexpr double Mil = 10000;

TAuditObject Object(uint8_t kind, pcbapi::THostLayer layer, double x1, double y1, double x2, double y2,
                    std::string name = {}) {
    TAuditObject o;
    o.Info.Handle = 0;
    o.Info.Kind = kind;
    o.Info.Layer = layer;
    o.Info.X1 = x1 * Mil;
    o.Info.Y1 = y1 * Mil;
    o.Info.X2 = x2 * Mil;
    o.Info.Y2 = y2 * Mil;
    o.Info.Bounds = {static_cast<int32_t>(std::min(x1, x2) * Mil), static_cast<int32_t>(std::min(y1, y2) * Mil),
                     static_cast<int32_t>(std::max(x1, x2) * Mil), static_cast<int32_t>(std::max(y1, y2) * Mil)};
    o.Name = std::move(name);
    o.LayerName = layer == 1 ? "TopLayer" : layer == 74 ? "MultiLayer" : "BottomLayer";
    return o;
}

std::vector<TAuditObject> Numbered(std::vector<TAuditObject> objects) {
    for (size_t i = 0; i < objects.size(); ++i) objects[i].Info.Handle = static_cast<pcbapi::THandle>(i + 1);
    return objects;
}

// A design with one pattern of two pads placed twice, once flipped, and a line.
const char* const File =
    "ORVEX_ASCII \"x.pcb\"\r\n"
    "(library \"Library_1\"\r\n"
    "  (patternDefExtended \"P\"\r\n"
    "    (patternGraphicsDef\r\n"
    "      (multiLayer\r\n"
    "        (pad (padNum 1) (padStyleRef \"S\") (pt -40mil 0mil) )\r\n"
    "        (pad (padNum 2) (padStyleRef \"S\") (pt 40mil 10mil) )\r\n"
    "      )\r\n"
    "    )\r\n"
    "  )\r\n"
    ")\r\n"
    "(pcbDesign \"PcbDesign_1\"\r\n"
    "  (layerDef \"TOP\"\r\n    (layerNum 1)\r\n  )\r\n"
    "  (multiLayer\r\n"
    "    (pattern (patternRef \"P\") (refDesRef \"R1\") (pt 1000mil 1000mil) (patternGraphicsNameRef \"Primary\")\r\n"
    "    )\r\n"
    "    (pattern (patternRef \"P\") (refDesRef \"R2\") (pt 2000mil 1000mil) (rotation 90.0)(isFlipped True)"
    "(patternGraphicsNameRef \"Primary\")\r\n"
    "    )\r\n"
    "  )\r\n"
    "  (layerContents (layerNumRef 1)\r\n"
    "    (line (pt 0mil 0mil) (pt 25.4mm 0mil) (width 10mil) )\r\n"
    "  )\r\n"
    ")\r\n";

// The host's side of `File`: where each pad of each component is.
std::vector<TAuditObject> Host() {
    std::vector<TAuditObject> objects = {
        Object(9, 1, 1000, 1000, 1000, 1000, "r1"),
        Object(9, 32, 2000, 1000, 2000, 1000, "R2"),
        Object(2, 74, 960, 1000, 960, 1000, "1"),
        Object(2, 74, 1040, 1010, 1040, 1010, "2"),
        // Flipped: mirrored left to right, then turned clockwise by 90 degrees:
        // (-40, 0) -> (40, 0) -> (0, -40); (40, 10) -> (-40, 10) -> (10, 40).
        Object(2, 74, 2000, 960, 2000, 960, "1"),
        Object(2, 74, 2010, 1040, 2010, 1040, "2"),
        Object(4, 1, 1000, 0, 0, 0),  // written from its other end
    };
    objects[1].Info.BottomSide = 1;
    objects = Numbered(std::move(objects));
    for (size_t i : {2, 3}) objects[i].Info.Component = objects[0].Info.Handle;
    for (size_t i : {4, 5}) objects[i].Info.Component = objects[1].Info.Handle;
    return objects;
}

TEST(Audit, EveryObjectFoundThroughItsPlacement) {
    const hostapp::TAuditResult result = hostapp::Audit(Host(), File, "");
    EXPECT_EQ(result.Unexplained, 0u) << hostapp::AuditTable(result);
    EXPECT_TRUE(result.LeftOut.empty()) << hostapp::AuditTable(result);
    ASSERT_GE(result.Kinds.size(), 3u);
    EXPECT_EQ(result.Kinds[1].first, "Pad");
    EXPECT_EQ(result.Kinds[1].second.Host, 4u);
    EXPECT_EQ(result.Kinds[1].second.Written, 4u);
}

// Each fault of either side shows as an unexplained object: a pad the file
// puts elsewhere, a component under no name and at no place of the file, a
// line on another layer.
TEST(Audit, WhatTheFileLacksIsUnexplained) {
    struct TCase {
        const char* Name;
        size_t Index;
        double X, Y;
        const char* Kind;
    };
    for (const TCase& c : {TCase{"a pad the placement puts elsewhere", 4, 2000, 1040, "Pad"},
                           TCase{"a component nowhere", 0, 500, 500, "Component"},
                           TCase{"a line off its place", 6, 1000, 5, "Track"}}) {
        std::vector<TAuditObject> host = Host();
        host[c.Index].Info.X1 = c.X * Mil;
        host[c.Index].Info.Y1 = c.Y * Mil;
        const hostapp::TAuditResult result = hostapp::Audit(host, File, "");
        EXPECT_GE(result.Unexplained, 1u) << c.Name;
        ASSERT_FALSE(result.LeftOut.empty()) << c.Name;
        EXPECT_EQ(result.LeftOut.front().Kind, c.Kind) << c.Name;
        EXPECT_EQ(result.LeftOut.front().Reason, hostapp::UnexplainedReason) << c.Name;
    }
}

TEST(Audit, LeftOutObjectsHaveTheirReasons) {
    std::vector<TAuditObject> host = Host();
    host.push_back(Object(11, 1, 10, 10, 20, 20));              // a region
    host.push_back(Object(4, 73, 10, 10, 20, 20));              // a track on the drill drawing
    host.push_back(Object(4, 1, -10, 10, 20, 20));              // below zero, skipped
    host.push_back(Object(13, 1, 100, 100, 100, 100));          // an incomplete linear dimension
    host.back().Info.DimensionType = 1;
    host.back().LayerName = "TopLayer";
    host = Numbered(std::move(host));
    for (size_t i : {2, 3}) host[i].Info.Component = host[0].Info.Handle;
    for (size_t i : {4, 5}) host[i].Info.Component = host[1].Info.Handle;
    const std::string report =
        "Export log for : x.Rep\r\n"
        "      Warning: Free Track Object On Layer TopLayer at (-10mil, 10mil) has negative coordinates and has not "
        "been exported\r\n"
        "      Warning: Linear Dimension On Layer TopLayer has fewer drawing primitives or reference points than its "
        "type needs; it has not been exported\r\n \r\nEndLog\r\n";
    const hostapp::TAuditResult result = hostapp::Audit(host, File, report);
    EXPECT_EQ(result.Unexplained, 0u) << hostapp::AuditTable(result);
    ASSERT_EQ(result.LeftOut.size(), 4u) << hostapp::AuditTable(result);
    EXPECT_EQ(result.LeftOut[0].Reason, "a kind the format does not hold");
    EXPECT_EQ(result.LeftOut[1].Reason, "outside the layers the format numbers");
    EXPECT_EQ(result.LeftOut[2].Reason, "skipped for negative coordinates");
    EXPECT_EQ(result.LeftOut[2].X, -10);
    EXPECT_EQ(result.LeftOut[3].Reason, "an incomplete dimension drawing");
    // Without the report's word the track below zero has no known reason.
    EXPECT_EQ(hostapp::Audit(host, File, "").Unexplained, 2u);
}

// A renamed component is listed as the report names it; the table shows
// places in the unit the file is written in, the JSON keeps mil.
TEST(Audit, ListsRenamesAndShowsPlacesInTheBoardsUnit) {
    const std::string report =
        "      Warning: Component R1 at (33.02mm, 20.32mm) has the designator of an earlier component and has been "
        "renamed R3\r\n";
    std::string metric = File;
    for (const auto& [mil, mm] : {std::pair<std::string, std::string>{"(pt -40mil 0mil)", "(pt -1.016mm 0mm)"},
                                  {"(pt 40mil 10mil)", "(pt 1.016mm 0.254mm)"},
                                  {"(pt 1000mil 1000mil)", "(pt 25.4mm 25.4mm)"},
                                  {"(pt 2000mil 1000mil)", "(pt 50.8mm 25.4mm)"},
                                  {"(pt 0mil 0mil)", "(pt 0mm 0mm)"}})
        metric.replace(metric.find(mil), mil.size(), mm);
    std::vector<TAuditObject> host = Host();
    host.push_back(Object(12, 1, 10, 10, 20, 20));
    host = Numbered(std::move(host));
    for (size_t i : {2, 3}) host[i].Info.Component = host[0].Info.Handle;
    for (size_t i : {4, 5}) host[i].Info.Component = host[1].Info.Handle;
    const hostapp::TAuditResult result = hostapp::Audit(host, metric, report);
    EXPECT_TRUE(result.Metric);
    ASSERT_EQ(result.Renamed.size(), 1u);
    EXPECT_EQ(result.Renamed[0].Old, "R1");
    EXPECT_EQ(result.Renamed[0].New, "R3");
    EXPECT_NEAR(result.Renamed[0].X, 1300, 1e-9);
    const std::string table = hostapp::AuditTable(result);
    EXPECT_NE(table.find("\nRenamed:\n  Component R1 (33.02mm, 20.32mm) as R3\n"), std::string::npos) << table;
    EXPECT_NE(table.find("  Component Body, free, TopLayer, (0.254mm, 0.254mm): a kind the format does not hold\n"),
              std::string::npos)
        << table;
    const std::string json = hostapp::AuditJson(result);
    EXPECT_NE(json.find("\"renamed\": [\n  {\"old\": \"R1\", \"new\": \"R3\", \"x\": 1300, \"y\": 800}]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"x\": 10, \"y\": 10"), std::string::npos) << json;
    std::string imperial = File;
    imperial.replace(imperial.find("25.4mm"), 6, "1000mil");
    EXPECT_FALSE(hostapp::Audit(host, imperial, report).Metric);
}

// Objects the file holds are found: a line beside a track of no length that
// was left out, and a footprint written under its upper-cased name.
TEST(Audit, WrittenObjectsAreFoundBesideLeftOutOnesAndUnderChangedNames) {
    const std::string file =
        "ORVEX_ASCII \"x.pcb\"\r\n"
        "(library \"Library_1\"\r\n"
        "  (patternDefExtended \"AB_1\"\r\n  (originalName \"AB\")\r\n"
        "    (patternGraphicsDef\r\n      (multiLayer\r\n"
        "        (pad (padNum 1) (padStyleRef \"S\") (pt -40mil 0mil) )\r\n"
        "      )\r\n    )\r\n  )\r\n)\r\n"
        "(pcbDesign \"PcbDesign_1\"\r\n"
        "  (layerDef \"TOP\"\r\n    (layerNum 1)\r\n  )\r\n"
        "  (layerContents (layerNumRef 1)\r\n"
        "    (line (pt 101mil 100mil) (pt 100mil 100mil) (width 10mil) )\r\n"
        "  )\r\n)\r\n";
    std::vector<TAuditObject> host = {Object(4, 1, 100, 100, 100, 100), Object(4, 1, 101, 100, 100, 100),
                                      Object(2, 74, -40, 0, -40, 0, "1")};
    host[2].Footprint = "ab";
    host = Numbered(std::move(host));
    const hostapp::TAuditResult result = hostapp::Audit(host, file, "");
    EXPECT_EQ(result.Unexplained, 0u) << hostapp::AuditTable(result);
    ASSERT_EQ(result.LeftOut.size(), 1u) << hostapp::AuditTable(result);
    EXPECT_EQ(result.LeftOut[0].Reason, "a track of no length");
}

TEST(Audit, JsonHoldsTheCountsTheListAndTheUnexplained) {
    std::vector<TAuditObject> host = Host();
    host.push_back(Object(12, 1, 10, 10, 20, 20));
    host = Numbered(std::move(host));
    for (size_t i : {2, 3}) host[i].Info.Component = host[0].Info.Handle;
    for (size_t i : {4, 5}) host[i].Info.Component = host[1].Info.Handle;
    const std::string json = hostapp::AuditJson(hostapp::Audit(host, File, ""));
    EXPECT_NE(json.find("\"Pad\": {\"host\": 4, \"written\": 4, \"left_out\": 0, \"written_as\": "
                        "{\"in placed patterns\": 4}}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"kind\": \"Component Body\", \"owner\": \"free\", \"layer\": \"TopLayer\", \"x\": 10, "
                        "\"y\": 10, \"reason\": \"a kind the format does not hold\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"unexplained\": 0}"), std::string::npos) << json;
}

// --- end to end -------------------------------------------------------------

class AuditRun : public testing::Test {
protected:
    testsupport::TCommandResult Run(const std::string& arguments) {
        return testsupport::RunCommand("'" PCBHOST "' " + arguments + " 2>&1");
    }
    static std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

    // Exports a board with the given answer for negative coordinates and
    // expects every host object in the file or left out for a known reason.
    void ExpectAccountedFor(const fs::path& board, const std::string& negative = "leave") {
        const fs::path target = Dir / (board.stem().string() + ".pcb"), json = Dir / "audit.json";
        const auto run = Run("--negative-coords " + negative + " --audit-json " + Q(json) + " export " + Q(board) +
                             " " + Q(target));
        EXPECT_EQ(run.Status, 0) << board << " " << negative << run.Output;
        EXPECT_TRUE(checkoutput::PassesOrvexcheck(target)) << board;
        const std::string audit = testsupport::ReadFile(json);
        EXPECT_NE(audit.find("\"unexplained\": 0}"), std::string::npos) << board << "\n" << audit;
        EXPECT_EQ(audit.find("\"host\": 0"), std::string::npos) << audit;
    }

    testsupport::ScratchDir Scratch{"audit-test"};
    fs::path Dir = Scratch.Path();
};

// Shifted, the examples' dimensions are found where their drawings are.
TEST_F(AuditRun, EveryExampleIsAccountedFor) {
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR))
        if (entry.path().extension() == ".json")
            for (const char* negative : {"leave", "shift"}) ExpectAccountedFor(entry.path(), negative);
}

TEST_F(AuditRun, EveryRealBoardIsAccountedFor) {
    if (!fs::is_directory(SHARED_BOARDS_DIR)) GTEST_SKIP() << SHARED_BOARDS_DIR << " is absent";
    for (const auto& entry : fs::directory_iterator(SHARED_BOARDS_DIR))
        if (entry.path().extension() == ".json") ExpectAccountedFor(entry.path());
}

// With the dialog's default answer the demo's pad below the x axis is left
// out: the report names it, and the audit gives the reason.
// The table names how objects were written in another form.
TEST_F(AuditRun, TableNamesTheFormsObjectsWereWrittenIn) {
    const auto run = Run("--negative-coords leave --audit export " + Q(fs::path(EXAMPLES_DIR) / "demo.json") + " " +
                         Q(Dir / "demo.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    for (const char* row : {"  Fill                    1        1         0  1 as polygons (pcbPoly)\n",
                            "  Polygon                 1        1         0  1 as copper pours, unpoured\n",
                            "  Room                    1        1         0  1 as room records\n",
                            "  Board Outline           1        0         1\n"})
        EXPECT_NE(run.Output.find(row), std::string::npos) << row << run.Output;
}

TEST_F(AuditRun, DemoListsItsSkippedPad) {
    const fs::path target = Dir / "demo.pcb";
    const auto run = Run("--audit export " + Q(fs::path(EXAMPLES_DIR) / "demo.json") + " " + Q(target));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    EXPECT_NE(run.Output.find("\n  Pad, free, Mechanical1, (-50mil, 1000mil): skipped for negative coordinates\n"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
    const std::string report = testsupport::ReadFile(Dir / "demo.Rep");
    EXPECT_NE(report.find("      Warning: Free Pad Object On Layer Mechanical1 at (-50mil, 1000mil) has negative "
                          "coordinates and has not been exported\r\n"),
              std::string::npos)
        << report;
}

// Skipped objects are named up to a hundred; one line counts the rest.
TEST_F(AuditRun, ReportNamesAHundredSkippedAndCountsTheRest) {
    std::string objects;
    for (int i = 0; i < 103; ++i)
        objects += std::string(i ? ", " : "") + "{ \"kind\": \"track\", \"x1\": -10, \"y1\": " + std::to_string(i * 20) +
                   ", \"x2\": 100, \"y2\": " + std::to_string(i * 20) + ", \"width\": 10 }";
    std::ofstream(Dir / "board.json") << "{ \"objects\": [ " + objects +
                                             ", { \"kind\": \"track\", \"x1\": 0, \"y1\": 0, \"x2\": 10, \"y2\": 0, "
                                             "\"width\": 0 } ] }";
    const auto run = Run("--negative-coords skip --audit export " + Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    const std::string report = testsupport::ReadFile(Dir / "b.Rep");
    size_t named = 0;
    for (size_t at = 0; (at = report.find("      Warning: Free Track Object On Layer TopLayer at (-10mil, ", at)) !=
                        std::string::npos;
         ++at)
        ++named;
    EXPECT_EQ(named, 100u) << report;
    EXPECT_NE(report.find("      Warning: 3 more primitives with negative coordinates have not been exported\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(run.Output.find("  Track                 104        1       103\n"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
}

// A component that reaches below zero is named by its designator; its pads
// go with it.
TEST_F(AuditRun, SkippedComponentIsNamedByItsDesignator) {
    std::ofstream(Dir / "board.json") << R"({ "components": [ { "designator": "R9", "pattern": "P", "x": 10, "y": 100,
        "primitives": [ { "kind": "pad", "name": "1", "x": -40, "y": 0, "shape": "round", "size": 40, "hole": 20 },
                        { "kind": "pad", "name": "2", "x": 40, "y": 0, "shape": "round", "size": 40, "hole": 20 } ] } ],
        "objects": [ { "kind": "track", "x1": 0, "y1": 0, "x2": 10, "y2": 0, "width": 0 } ] })";
    const auto run = Run("--negative-coords skip --audit export " + Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    EXPECT_NE(testsupport::ReadFile(Dir / "b.Rep").find("      Warning: Component R9 has negative coordinates and has not been exported\r\n"),
              std::string::npos);
    EXPECT_NE(run.Output.find("  Component, R9, TopLayer, (10mil, 100mil): skipped for negative coordinates\n"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("  Pad, R9, MultiLayer, (50mil, 100mil): its component is left out\n"), std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
}

// R1, R1, R2: the duplicate becomes R3 and the component the user called R2
// keeps its name; the report and the audit name the rename with its place.
TEST_F(AuditRun, OnlyTheDuplicateDesignatorIsRenamedAndSaidSo) {
    const fs::path board = Dir / "board.json";
    std::ofstream(board) << R"({ "components": [
        { "designator": "R1", "pattern": "P", "x": 1000, "y": 800,
          "primitives": [ { "kind": "pad", "name": "1", "size": 50 } ] },
        { "designator": "R1", "pattern": "P", "x": 1300, "y": 800,
          "primitives": [ { "kind": "pad", "name": "1", "size": 50 } ] },
        { "designator": "R2", "pattern": "P", "x": 1600, "y": 800,
          "primitives": [ { "kind": "pad", "name": "1", "size": 50 } ] } ] })";
    const auto run = Run("--audit --describe-after export " + Q(board) + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    const std::string file = testsupport::ReadFile(Dir / "b.pcb");
    for (const char* placed : {"(refDesRef \"R1\") (pt 1000mil 800mil)", "(refDesRef \"R3\") (pt 1300mil 800mil)",
                               "(refDesRef \"R2\") (pt 1600mil 800mil)"})
        EXPECT_NE(file.find(placed), std::string::npos) << placed << "\n" << file;
    const std::string report = testsupport::ReadFile(Dir / "b.Rep");
    EXPECT_NE(report.find("      Warning: Component R1 at (1300mil, 800mil) has the designator of an earlier component "
                          "and has been renamed R3\r\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("renamed R2"), std::string::npos) << report;
    EXPECT_NE(run.Output.find("\nRenamed:\n  Component R1 (1300mil, 800mil) as R3\n"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
}

// The shared reproducer of the same fault, when at hand.
TEST_F(AuditRun, DesignatorsRenamedReproducer) {
    const fs::path board = fs::path(REPRO_DIR) / "designators-renamed.json";
    if (!fs::exists(board)) GTEST_SKIP() << "no reproducer at " << board;
    const auto run = Run("--audit export " + Q(board) + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    const std::string file = testsupport::ReadFile(Dir / "b.pcb");
    EXPECT_NE(file.find("(refDesRef \"R2\") (pt 1600mil 800mil)"), std::string::npos) << file;
    EXPECT_NE(run.Output.find("  Component R1 (1300mil, 800mil) as R3\n"), std::string::npos) << run.Output;
}

// A footprint primitive the library workspace cannot hold is refused at load,
// naming the limit, instead of being written thousands of mil away; so is a
// component primitive that its placement carries past the range.
TEST_F(AuditRun, CoordinatesTheHostCannotHoldAreRefusedAtLoad) {
    const struct {
        const char* Name;
        const char* Board;
        const char* Message;
    } cases[] = {
        {"footprint pad far from its origin",
         R"({ "document": "library", "footprints": [ { "name": "FAR", "primitives": [
             { "kind": "pad", "name": "1", "x": 170000, "y": 200000, "size": 60 } ] } ] })",
         ": footprints[0].primitives[0]: reaches beyond the library workspace: a footprint's primitives reach at most "
         "164748.3647 mil"},
        {"component primitive placed past the range",
         R"({ "components": [ { "designator": "U1", "x": 214700, "primitives": [
             { "kind": "pad", "name": "1", "x": 100, "size": 60, "hole": 30 } ] } ] })",
         ": components[0].primitives[0]: lies beyond the host's range of coordinates (-214748.3648 to 214748.3647 "
         "mil) once the component is placed"},
    };
    for (const auto& c : cases) {
        const fs::path board = Dir / "board.json", target = Dir / "b.pcb";
        std::ofstream(board) << c.Board;
        const auto run = Run("export " + Q(board) + " " + Q(target));
        EXPECT_EQ(run.Status, 2) << c.Name << run.Output;
        EXPECT_NE(run.Output.find(c.Message), std::string::npos) << c.Name << run.Output;
        EXPECT_FALSE(fs::exists(target)) << c.Name;
    }
    // Just inside the room the origin leaves, the pad is written where it is.
    std::ofstream(Dir / "near.json") << R"({ "document": "library", "footprints": [ { "name": "NEAR", "primitives": [
        { "kind": "pad", "name": "1", "x": 164700, "y": 164700, "size": 60 } ] } ] })";
    const auto run = Run("--audit export " + Q(Dir / "near.json") + " " + Q(Dir / "near.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "near.pcb"));
    EXPECT_NE(testsupport::ReadFile(Dir / "near.pcb").find("(pt 164700mil 164700mil)"), std::string::npos);
    EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
}

TEST_F(AuditRun, FootprintCoordinatesClampedReproducer) {
    const fs::path board = fs::path(REPRO_DIR) / "footprint-coordinates-clamped.json";
    if (!fs::exists(board)) GTEST_SKIP() << "no reproducer at " << board;
    const auto run = Run("--audit export " + Q(board) + " " + Q(Dir / "f.pcb"));
    EXPECT_EQ(run.Status, 2) << run.Output;
    EXPECT_NE(run.Output.find("reaches beyond the library workspace"), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(Dir / "f.pcb"));
}

// Shifted into the positive quadrant, a board reaching the far edge of the
// range would be cut back there and not moved back: the shift is held back
// at the edge, the report says by how much the board was moved, and the
// audit finds every object there. The board is back in place afterwards.
TEST_F(AuditRun, AShiftIsHeldBackAtTheEdgeOfTheRange) {
    const std::string board = R"({ "objects": [
        { "kind": "track", "x1": -10, "y1": 0, "x2": 100, "y2": 100, "width": 10 },
        { "kind": "track", "x1": 214700, "y1": 0, "x2": 214740, "y2": 100, "width": 10 } ] })";
    std::ofstream(Dir / "board.json") << board;
    const auto run = Run("--negative-coords shift --audit --describe-after export " + Q(Dir / "board.json") + " " +
                         Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    EXPECT_NE(testsupport::ReadFile(Dir / "b.Rep")
                  .find("      Warning: The board reaches too close to the edge of the host's range of coordinates to "
                        "be shifted into the positive quadrant: it has been moved by (3.365mil, 5mil) only, and what "
                        "lies below zero keeps its negative coordinates\r\n"),
              std::string::npos);
    EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("  Track 214700mil 0mil to 214740mil 100mil width 10mil on TopLayer\n"),
              std::string::npos)
        << run.Output;
}

// Lengths computed beyond the range of a host length are written as they
// are: a font height of four thirds of a text height at the limit.
TEST_F(AuditRun, LengthsBeyondTheRangeAreWrittenWhole) {
    std::ofstream(Dir / "board.json")
        << R"({ "objects": [ { "kind": "text", "text": "A", "x": 100, "y": 100, "height": 214748.3647 } ] })";
    const auto run = Run("--audit export " + Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    EXPECT_NE(testsupport::ReadFile(Dir / "b.pcb").find("(fontHeight 286331.156mil)"), std::string::npos);
}

// A track on a mid layer of a two-layer board: the file defines no such
// layer, so the track is left out, and the loader, the report and the audit
// say so; so is a component's track there.
TEST_F(AuditRun, ObjectsOnLayersOutsideTheStackAreLeftOutAndNamed) {
    std::ofstream(Dir / "board.json") << R"({ "objects": [
        { "kind": "track", "x1": 100, "y1": 100, "x2": 500, "y2": 100, "layer": "MidLayer1" },
        { "kind": "track", "x1": 100, "y1": 200, "x2": 500, "y2": 200 } ],
      "components": [ { "designator": "U1", "pattern": "P", "x": 1000, "y": 1000, "primitives": [
        { "kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "layer": "MidLayer2" },
        { "kind": "pad", "name": "1", "size": 60, "hole": 30 } ] } ] })";
    const auto run = Run("--audit export " + Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    const std::string file = testsupport::ReadFile(Dir / "b.pcb");
    EXPECT_EQ(file.find("(layerNumRef 12)"), std::string::npos) << file;
    EXPECT_EQ(file.find("(layerNumRef 13)"), std::string::npos) << file;
    EXPECT_NE(file.find("(line (pt 100mil 200mil)"), std::string::npos) << file;
    EXPECT_NE(run.Output.find("board.json: warning: layer MidLayer1 holds 1 object but is not in the layer stack; an "
                              "export leaves it out\n"),
              std::string::npos)
        << run.Output;
    const std::string report = testsupport::ReadFile(Dir / "b.Rep");
    for (const char* line :
         {"      Warning: Free Track Object On Layer MidLayer1 at (100mil, 100mil) lies on a layer the file does not "
          "define (disabled or outside the layer stack) and has not been exported\r\n",
          "      Warning: Component U1: Track Object On Layer MidLayer2 lies on a layer the file does not define "
          "(disabled or outside the layer stack) and has not been exported\r\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    for (const char* row : {"  Track, free, MidLayer1, (100mil, 100mil): on a layer the file does not define (see the "
                            "report)\n",
                            "  Track, U1, MidLayer2, (1000mil, 1000mil): on a layer the file does not define (see the "
                            "report)\n",
                            "\nUnexplained: 0\n"})
        EXPECT_NE(run.Output.find(row), std::string::npos) << row << run.Output;
}

// A pad on one layer outside the layer stack is left out like a track
// there: no pad style names the layer, no net names the pad, and the report
// and the audit name it.
TEST_F(AuditRun, PadsOnLayersOutsideTheStackAreLeftOutAndNamed) {
    std::ofstream(Dir / "board.json") << R"({ "nets": ["N1"], "objects": [
        { "kind": "pad", "name": "F", "x": 500, "y": 500, "size": 30, "layer": "MidLayer1" } ],
      "components": [ { "designator": "U1", "pattern": "P", "x": 1000, "y": 1000, "primitives": [
        { "kind": "pad", "name": "1", "size": [40, 50], "layer": "TopLayer", "net": "N1" },
        { "kind": "pad", "name": "2", "x": 100, "size": [40, 50], "layer": "MidLayer1", "net": "N1" } ] } ] })";
    const auto run = Run("--audit export " + Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    const std::string file = testsupport::ReadFile(Dir / "b.pcb");
    EXPECT_EQ(file.find("(layerNumRef 12)"), std::string::npos) << file;
    EXPECT_EQ(file.find("MID"), std::string::npos) << file;
    EXPECT_EQ(file.find("(pt 500mil 500mil)"), std::string::npos) << file;
    EXPECT_NE(file.find("(numPads 1)"), std::string::npos) << file;
    EXPECT_NE(file.find("(node \"U1\" \"1\")"), std::string::npos) << file;
    EXPECT_EQ(file.find("(node \"U1\" \"2\")"), std::string::npos) << file;
    const std::string report = testsupport::ReadFile(Dir / "b.Rep");
    for (const char* line :
         {"      Warning: Free Pad Object On Layer MidLayer1 at (500mil, 500mil) lies on a layer the file does not "
          "define (disabled or outside the layer stack) and has not been exported\r\n",
          "      Warning: Component U1: Pad Object On Layer MidLayer1 lies on a layer the file does not define "
          "(disabled or outside the layer stack) and has not been exported\r\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    for (const char* row : {"  Pad, free, MidLayer1, (500mil, 500mil): on a layer the file does not define (see the "
                            "report)\n",
                            "  Pad, U1, MidLayer1, (1100mil, 1000mil): on a layer the file does not define (see the "
                            "report)\n",
                            "\nUnexplained: 0\n"})
        EXPECT_NE(run.Output.find(row), std::string::npos) << row << run.Output;
}

// A blind via with an end on a mid layer of a two-layer board would need a
// via style whose range names a layer the file does not define: it is left
// out like a pad there, free or in a footprint, with no via style and no net
// reference, and the loader, the report and the audit name it. A through via
// beside it is written.
TEST_F(AuditRun, ViasReachingLayersOutsideTheStackAreLeftOutAndNamed) {
    std::ofstream(Dir / "board.json") << R"({ "nets": ["N1", "N2"], "objects": [
        { "kind": "via", "x": 500, "y": 500, "from": "TopLayer", "to": "MidLayer1", "net": "N2" },
        { "kind": "via", "x": 700, "y": 500, "hole": 20, "size": 40, "net": "N1" } ],
      "components": [ { "designator": "U1", "pattern": "P", "x": 1000, "y": 1000, "primitives": [
        { "kind": "pad", "name": "1", "size": 60, "hole": 30, "net": "N1" },
        { "kind": "via", "x": 100, "from": "MidLayer2", "to": "BottomLayer" } ] } ] })";
    const auto run = Run("--audit export " + Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    const std::string file = testsupport::ReadFile(Dir / "b.pcb");
    for (const char* absent : {"(startRange 12)", "(endRange 12)", "(startRange 13)", "(endRange 13)",
                               "(layerNumRef 12)", "(layerNumRef 13)", "_Blind", "(pt 500mil 500mil)",
                               "(netNameRef \"N2\")"})
        EXPECT_EQ(file.find(absent), std::string::npos) << absent << "\n" << file;
    EXPECT_NE(file.find("(via (viaStyleRef \"V:EX40Y40D201\") (pt 700mil 500mil) (netNameRef \"N1\") )"),
              std::string::npos)
        << file;
    for (const char* warning : {"board.json: warning: layer MidLayer1 holds 1 object but is not in the layer "
                                "stack; an export leaves it out\n",
                                "board.json: warning: layer MidLayer2 holds 1 object but is not in the layer "
                                "stack; an export leaves it out\n"})
        EXPECT_NE(run.Output.find(warning), std::string::npos) << warning << run.Output;
    const std::string report = testsupport::ReadFile(Dir / "b.Rep");
    for (const char* line :
         {"      Warning: Free Via Object On Layer MidLayer1 at (500mil, 500mil) lies on a layer the file does not "
          "define (disabled or outside the layer stack) and has not been exported\r\n",
          "      Warning: Component U1: Via Object On Layer MidLayer2 lies on a layer the file does not define "
          "(disabled or outside the layer stack) and has not been exported\r\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    for (const char* row : {"  Via, free, MultiLayer, (500mil, 500mil): on a layer the file does not define (see the "
                            "report)\n",
                            "  Via, U1, MultiLayer, (1100mil, 1000mil): on a layer the file does not define (see the "
                            "report)\n",
                            "\nUnexplained: 0\n"})
        EXPECT_NE(run.Output.find(row), std::string::npos) << row << run.Output;
}

// A footprint library's file defines no layers and refers to them all: its
// blind vias and mid-layer tracks are written, and the loader does not say
// that an export leaves them out.
TEST_F(AuditRun, LibrariesKeepWhatLiesOnAnyLayer) {
    std::ofstream(Dir / "lib.json") << R"({ "document": "library", "footprints": [ { "name": "F", "primitives": [
        { "kind": "via", "x": 100, "from": "TopLayer", "to": "MidLayer1" },
        { "kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "layer": "MidLayer2" } ] } ] })";
    const auto run = Run("--audit export " + Q(Dir / "lib.json") + " " + Q(Dir / "lib.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "lib.pcb"));
    EXPECT_EQ(run.Output.find("warning: layer"), std::string::npos) << run.Output;
    const std::string file = testsupport::ReadFile(Dir / "lib.pcb");
    EXPECT_NE(file.find("(endRange 12)"), std::string::npos) << file;
    EXPECT_NE(file.find("(layerNumRef 13)"), std::string::npos) << file;
    EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
}

// A reader turns a flipped pattern's assembly layers over with its other
// sides, the host does not: a bottom-side part's Mechanical1 and Mechanical2
// primitives are written so that they come back where they lie, and the
// part shares its pattern with a top-side part whose Mechanical1 holds what
// the bottom-side part's Mechanical2 holds.
TEST_F(AuditRun, BottomSidePartsKeepTheirAssemblyLayers) {
    std::ofstream(Dir / "board.json") << R"({ "layers": [ { "layer": "TopLayer" }, { "layer": "BottomLayer" },
        { "layer": "Mechanical1", "enabled": true }, { "layer": "Mechanical2", "enabled": true },
        { "layer": "Mechanical3", "enabled": true } ],
      "components": [
        { "designator": "U1", "pattern": "P", "x": 1000, "y": 1000, "side": "bottom", "primitives": [
          { "kind": "pad", "name": "1", "size": [40, 50], "layer": "TopLayer" },
          { "kind": "track", "x1": -80, "y1": 40, "x2": 80, "y2": 40, "width": 6, "layer": "Mechanical1" },
          { "kind": "track", "x1": -80, "y1": 50, "x2": 80, "y2": 50, "width": 6, "layer": "Mechanical2" },
          { "kind": "track", "x1": -80, "y1": 60, "x2": 80, "y2": 60, "width": 6, "layer": "Mechanical3" } ] },
        { "designator": "U2", "pattern": "P", "x": 2000, "y": 1000, "primitives": [
          { "kind": "pad", "name": "1", "size": [40, 50], "layer": "TopLayer" },
          { "kind": "track", "x1": -80, "y1": 40, "x2": 80, "y2": 40, "width": 6, "layer": "Mechanical2" },
          { "kind": "track", "x1": -80, "y1": 50, "x2": 80, "y2": 50, "width": 6, "layer": "Mechanical1" },
          { "kind": "track", "x1": -80, "y1": 60, "x2": 80, "y2": 60, "width": 6, "layer": "Mechanical3" } ] } ] })";
    const auto run = Run("--audit export " + Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    EXPECT_NE(run.Output.find("  Track                   6        6         0  6 in placed patterns\n"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
    const std::string file = testsupport::ReadFile(Dir / "b.pcb");
    EXPECT_NE(file.find("      (layerContents (layerNumRef 10)\r\n"
                        "        (line (pt -80mil 50mil) (pt 80mil 50mil) (width 6mil) )\r\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("      (layerContents (layerNumRef 11)\r\n"
                        "        (line (pt -80mil 40mil) (pt 80mil 40mil) (width 6mil) )\r\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("P_2"), std::string::npos) << file;
}

// What the KiCad reader held in another form is not a loss between the
// host's board and the file: the audit lists the reader's notes beside the
// table and in the JSON, and a board without notes has none.
TEST_F(AuditRun, ListsTheReadersApproximations) {
    std::ofstream(Dir / "board.kicad_pcb") << R"((kicad_pcb (version 20240108) (generator "pcbnew")
  (layers (0 "F.Cu" signal) (31 "B.Cu" signal) (37 "F.SilkS" user "F.Silkscreen"))
  (net 0 "")
  (footprint "Test:C" (layer "F.Cu") (at 30 15)
    (property "Reference" "C7" (at 0 2) (layer "F.SilkS") (effects (font (size 1 1) (thickness 0.15))))
    (pad "1" thru_hole oval (at 1.25 0) (size 1.6 2.4) (drill oval 0.8 1.6) (layers "*.Cu" "*.Mask")))
  (gr_text "TWO\nLINES" (at 10 20 0) (layer "F.SilkS") (effects (font (size 1.5 1.5) (thickness 0.3)))))
)";
    const fs::path json = Dir / "audit.json";
    const auto run = Run("-q --audit --audit-json " + Q(json) + " export " + Q(Dir / "board.kicad_pcb") + " " +
                         Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
    EXPECT_NE(run.Output.find("\nNoted when the board was read (the host holds it so):\n"
                              "  1 oblong hole held as a round hole\n"
                              "  1 multi-line text held as one text per line\n"
                              "Unexplained: 0\n"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(testsupport::ReadFile(json).find("\n \"approximated\": [\"1 oblong hole held as a round hole\", "
                                               "\"1 multi-line text held as one text per line\"],\n"
                                               " \"unexplained\": 0}"),
              std::string::npos)
        << testsupport::ReadFile(json);

    std::ofstream(Dir / "board.json")
        << R"({ "objects": [ { "kind": "track", "x1": 100, "y1": 100, "x2": 500, "y2": 100 } ] })";
    const auto plain = Run("-q --audit --audit-json " + Q(json) + " export " + Q(Dir / "board.json") + " " +
                           Q(Dir / "c.pcb"));
    EXPECT_EQ(plain.Status, 0) << plain.Output;
    EXPECT_EQ(plain.Output.find("Noted"), std::string::npos) << plain.Output;
    EXPECT_EQ(testsupport::ReadFile(json).find("approximated"), std::string::npos) << testsupport::ReadFile(json);
}

// The probe's two false losses: a footprint written upper-cased and a track
// beside a track of no length are both found in the file. A footprint's pad
// below the library workspace's zero is skipped for a known reason.
TEST_F(AuditRun, NoFalseLoss) {
    for (const char* board :
         {R"({"document": "library", "footprints": [{"name": "ab", "primitives": [
              {"kind": "pad", "name": "1", "x": -40, "size": 60, "hole": 30}]}]})",
          R"({"document": "library", "footprints": [{"name": "N", "primitives": [
              {"kind": "pad", "name": "1", "x": 100, "y": -60000, "size": 60},
              {"kind": "pad", "name": "2", "x": 100, "y": 200, "size": 60}]}]})",
          R"({"objects": [{"kind": "track", "x1": 100, "y1": 100, "x2": 100, "y2": 100},
                          {"kind": "track", "x1": 101, "y1": 100, "x2": 100, "y2": 100}]})"}) {
        std::ofstream(Dir / "board.json") << board;
        const auto run = Run("-q --audit export " + Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
        EXPECT_EQ(run.Status, 0) << board << run.Output;
        EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "b.pcb"));
        EXPECT_NE(run.Output.find("\nUnexplained: 0\n"), std::string::npos) << run.Output;
    }
}

// The table shows positions in the board's display unit; the JSON in mil.
TEST_F(AuditRun, TableShowsPositionsInTheBoardsUnit) {
    std::ofstream(Dir / "board.json") << R"({ "unit": "mm", "objects": [
        { "kind": "track", "x1": -10, "y1": 100, "x2": 100, "y2": 100, "width": 10 } ] })";
    const auto run = Run("--negative-coords skip --audit --audit-json " + Q(Dir / "a.json") + " export " +
                         Q(Dir / "board.json") + " " + Q(Dir / "b.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("  Track, free, TopLayer, (-0.254mm, 2.54mm): skipped for negative coordinates\n"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(testsupport::ReadFile(Dir / "a.json").find("\"x\": -10, \"y\": 100"), std::string::npos);
}

TEST_F(AuditRun, AuditGoesWithExportOnly) {
    const auto run = Run("--audit describe " + Q(fs::path(EXAMPLES_DIR) / "demo.json"));
    EXPECT_EQ(run.Status, 2) << run.Output;
    EXPECT_NE(run.Output.find("--audit and --audit-json go with export only"), std::string::npos) << run.Output;
}

}  // namespace
