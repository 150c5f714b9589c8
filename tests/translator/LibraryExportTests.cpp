// Footprint libraries exported by the host program, through the export
// format and through the parameter-string entry.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CheckOutput.h"
#include "StyleFixture.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using stylestest::ReadFile;

// Every case of the library writers at once: names that differ only in case
// or that shortening makes equal, quotes and backslashes, pads of one name,
// designator texts on two layers, fills, a footprint without objects.
const char* const EdgeLibrary = R"json({"document": "library", "footprints": [
  {"name": "res", "primitives": [
    {"kind": "pad", "name": "1", "x": -100, "size": 60, "hole": 35},
    {"kind": "pad", "name": "2", "x": 100, "size": 60, "hole": 35},
    {"kind": "text", "text": ".Designator", "x": 0, "y": 60}]},
  {"name": "RES", "primitives": [
    {"kind": "pad", "name": "1", "x": -200, "shape": "rectangle", "size": [40, 50]},
    {"kind": "pad", "name": "1", "x": 200, "shape": "rectangle", "size": [40, 50]},
    {"kind": "text", "text": ".Designator", "layer": "Mechanical1"},
    {"kind": "text", "text": ".Comment", "y": -60}]},
  {"name": "SO 8", "primitives": [
    {"kind": "pad", "name": "A\"", "x": 0, "size": 60, "hole": 35},
    {"kind": "text", "text": "5\" max \\ min", "y": 100},
    {"kind": "fill", "x1": -10, "y1": -20, "x2": 10, "y2": 20, "layer": "Mechanical1"}]},
  {"name": "SO_8", "primitives": [
    {"kind": "via", "size": 28, "hole": 12},
    {"kind": "arc", "radius": 30, "startAngle": 270, "endAngle": 90, "layer": "TopOverlay"}]},
  {"name": "Q\\\"1"},
  {"name": "a footprint name longer than thirty characters"}
]})json";

// Each test gets its own scratch directory, so host output, temp files and library descriptions
// never collide between tests.
class LibraryExport : public testing::Test {
protected:
    void SetUp() override {
        // The tmp directory must exist before the host runs, because Host points TMPDIR at it.
        fs::create_directories(Dir / "tmp");
    }

    // Runs pcbhost with the arguments; true when it ends well.
    bool Host(const std::string& arguments) {
        // Paths are wrapped in single quotes for the shell, so they must not contain one; stdout
        // and stderr both go to host.out, which the assertions print on failure.
        const std::string command = "TMPDIR='" + (Dir / "tmp").string() + "' '" PCBHOST "' " + arguments +
                                    " >'" + (Dir / "host.out").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, so a host killed by a signal fails here even if its
        // raw status would read as zero.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string Description(const char* text) {
        const fs::path file = Dir / "library.json";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the host reads it.
        std::ofstream(file) << text;
        // Always the same library.json, so a second call overwrites the first description.
        return file.string();
    }

    // Scratch is declared before Dir, so it is constructed first and Dir can read its path.
    testsupport::ScratchDir Scratch{"library-export"};
    fs::path Dir = Scratch.Path();
};

TEST_F(LibraryExport, TheExampleLibrary) {
    const fs::path target = Dir / "library.pcb";
    ASSERT_TRUE(Host("export '" EXAMPLES_DIR "/library.json' '" + target.string() + "'")) << ReadFile(Dir / "host.out");
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    const std::string output = ReadFile(target);
    // A library export carries footprints only, with no netlist or board design section.
    EXPECT_EQ(output.find("(netlist"), std::string::npos);
    EXPECT_EQ(output.find("(pcbDesign"), std::string::npos);
    // Host order R0805, HDR1X2, TP is walked as R0805, TP, HDR1X2.
    const size_t r0805 = output.find("(patternDefExtended \"R0805_1\"");
    const size_t tp = output.find("(patternDefExtended \"TP_1\"");
    const size_t hdr = output.find("(patternDefExtended \"HDR1X2_1\"");
    EXPECT_LT(r0805, tp);
    EXPECT_LT(tp, hdr);
    // npos is the largest size_t, so a missing R0805 or TP already fails the EXPECT_LT checks
    // above; only a missing HDR1X2 needs this check.
    EXPECT_NE(hdr, std::string::npos);
    EXPECT_NE(output.find("        (pad (padNum 1) (padStyleRef \"P:SX65Y65D381\") (pt 0mil 50mil) (defaultPinDes \"1\"))"),
              std::string::npos);
    // Output ends in CRLF; the size guard keeps compare from starting before the first byte.
    EXPECT_TRUE(output.size() > 2 && output.compare(output.size() - 3, 3, ")\r\n") == 0);
}

TEST_F(LibraryExport, EveryEdgeCaseGivesAFileTheCheckerAccepts) {
    const fs::path target = Dir / "edge.pcb";
    ASSERT_TRUE(Host("export '" + Description(EdgeLibrary) + "' '" + target.string() + "'"))
        << ReadFile(Dir / "host.out");
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    const std::string output = ReadFile(target);
    for (const char* expected : {
             "(patternDefExtended \"RES_1\"", "(patternDefExtended \"RES_2\"", "(compDef \"RES_2\"",
             "(patternDefExtended \"SO 8_1\"", "(patternDefExtended \"SO_8_1\"", "(compDef \"SO_8_2\"",
             "(patternDefExtended \"Q_\\\"1_1\"", "(defaultPinDes \"A\\\"\")", "\"5\\\" max \\\\ min\"",
             "(compPinRef \"1_1\")", "(attr \"Value\" \"\" (pt 0mil -60mil)", "(sweepAngle 180.0)",
         })
        EXPECT_NE(output.find(expected), std::string::npos) << expected;
    const std::string report = ReadFile(Dir / "edge.Rep");
    // The report is written beside the target with the .Rep extension and names both footprints of
    // the case clash.
    EXPECT_NE(report.find("Warning: Footprints res and RES would both define the pattern RES_1; RES defines RES_2"),
              std::string::npos)
        << report;
}

TEST_F(LibraryExport, TheParameterStringEntryExportsALibrary) {
    const fs::path target = Dir / "saved.pcb";
    // The saver entry takes one parameter string of key=value pairs split by |, here the target
    // file and the LIA type.
    ASSERT_TRUE(Host("saver '" + Description(EdgeLibrary) + "' 'FileName=" + target.string() + "|FileType=LIA'"))
        << ReadFile(Dir / "host.out");
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    EXPECT_NE(ReadFile(target).find("(compDef \"RES_2\""), std::string::npos);
}

}  // namespace
