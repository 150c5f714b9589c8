// The audit of an export: unit cases on a small file, and end to end on the
// examples and the real boards, where every host object must be accounted for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Audit.h"
#include "CheckOutput.h"
#include "FileText.h"
#include "RunCommand.h"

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
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("audit-test-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    testsupport::TCommandResult Run(const std::string& arguments) {
        return testsupport::RunCommand("'" PCBHOST "' " + arguments + " 2>&1");
    }
    static std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

    // Exports a board with its negative coordinates left as they are and
    // expects every host object in the file or left out for a known reason.
    void ExpectAccountedFor(const fs::path& board) {
        const fs::path target = Dir / (board.stem().string() + ".pcb"), json = Dir / "audit.json";
        const auto run = Run("--negative-coords leave --audit-json " + Q(json) + " export " + Q(board) + " " + Q(target));
        EXPECT_EQ(run.Status, 0) << board << run.Output;
        EXPECT_TRUE(checkoutput::PassesOrvexcheck(target)) << board;
        const std::string audit = testsupport::ReadFile(json);
        EXPECT_NE(audit.find("\"unexplained\": 0}"), std::string::npos) << board << "\n" << audit;
        EXPECT_EQ(audit.find("\"host\": 0"), std::string::npos) << audit;
    }

    fs::path Dir;
};

TEST_F(AuditRun, EveryExampleIsAccountedFor) {
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR))
        if (entry.path().extension() == ".json") ExpectAccountedFor(entry.path());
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

TEST_F(AuditRun, AuditGoesWithExportOnly) {
    const auto run = Run("--audit describe " + Q(fs::path(EXAMPLES_DIR) / "demo.json"));
    EXPECT_EQ(run.Status, 2) << run.Output;
    EXPECT_NE(run.Output.find("--audit and --audit-json go with export only"), std::string::npos) << run.Output;
}

}  // namespace
