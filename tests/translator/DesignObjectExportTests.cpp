// Pours, planes, dimensions and rooms in export runs of the host program,
// from the board description to the target and its report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CheckOutput.h"
#include "DesignObjectFixture.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using designtest::Warning;
using Strings = std::vector<std::string>;

// Each test first calls Export or ExportDescription, which fills Output and Report; OutputLines
// and Problems then read only those two strings.
class DesignObjectExport : public testing::Test {
protected:
    void SetUp() override {
        // The host runs with TMPDIR set to this directory, so it has to exist before the first
        // export.
        fs::create_directories(Dir / "tmp");
    }

    // Exports the board description into Dir/board.pcb; true when pcbhost
    // ends well. The output and its report are then in Output and Report.
    bool Export(const fs::path& board, const std::string& options = "") {
        // Options go before the export word, and both output streams are discarded, so a run is
        // judged only by its exit status and the files it leaves.
        const std::string command = "TMPDIR='" + (Dir / "tmp").string() + "' '" PCBHOST "' " + options + " export '" +
                                    board.string() + "' '" + (Dir / "board.pcb").string() + "' >/dev/null 2>&1";
        // std::system returns a wait status, so the return line decodes it; a run ended by a
        // signal counts as a failure.
        const int status = std::system(command.c_str());
        // The target is read and checked even when the host fails, so the checker expectation is
        // recorded separately from the returned status.
        Output = stylestest::ReadFile(Dir / "board.pcb");
        EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "board.pcb"));
        Report = stylestest::ReadFile(Dir / "board.Rep");
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool ExportDescription(const std::string& description, const std::string& options = "") {
        // The temporary stream is closed at the end of this statement, so the description is
        // complete on disk before the host reads it.
        std::ofstream(Dir / "board.json") << description;
        return Export(Dir / "board.json", options);
    }
    // Matches by prefix and keeps file order, so the indentation in start selects the nesting
    // level; "    (room " misses rooms written at other depths.
    Strings OutputLines(const std::string& start) const {
        Strings found;
        for (const std::string& line : designtest::Lines(Output))
            if (line.rfind(start, 0) == 0) found.push_back(line);
        return found;
    }
    // Keeps report lines with Warning: or Error: anywhere in them, in report order.
    Strings Problems() const {
        Strings found;
        for (const std::string& line : designtest::Lines(Report))
            if (line.find("Warning:") != std::string::npos || line.find("Error:") != std::string::npos)
                found.push_back(line);
        return found;
    }

    // Scratch is declared before Dir, so it is constructed first and Dir can take its path;
    // swapping the two declarations would read an unbuilt Scratch.
    testsupport::ScratchDir Scratch{"design-objects-export"};
    fs::path Dir = Scratch.Path();
    std::string Output, Report;
};

TEST_F(DesignObjectExport, TheExampleHoldsEveryKind) {
    ASSERT_TRUE(Export(fs::path(EXAMPLES_DIR) / "design-objects.json"));
    // All eight dimension styles are expected, in this exact order.
    EXPECT_EQ(OutputLines("      (dimStyle "),
              (Strings{"      (dimStyle dim_point_to_point)", "      (dimStyle dim_angular)", "      (dimStyle dim_radius)",
                       "      (dimStyle dim_diameter)", "      (dimStyle dim_leader)", "      (dimStyle dim_datum)",
                       "      (dimStyle dim_baseline)", "      (dimStyle dim_center)"}));
    EXPECT_EQ(OutputLines("    (room "), (Strings{"    (room \"Power_Supply\"", "    (room \"Power_Supply01\""}));
    EXPECT_EQ(OutputLines("    (copperPour95").size(), 1u);
    // The quotes inside the text value come out backslash-escaped.
    EXPECT_NE(Output.find("(text (pt 4483mil 2333mil) \"NOTE \\\"1\\\"\""), std::string::npos);
    // The internal plane holds nothing but its split plane.
    EXPECT_NE(Output.find("  (layerContents (layerNumRef 21)\r\n    (planeObj\r\n"), std::string::npos);
    // Exactly these two warnings and no errors are expected.
    EXPECT_EQ(Problems(), (Strings{Warning("Arcs In Polygon have been converted to Line Segments"),
                                   Warning("Polygon has been imported as unpoured.  It will need to be repoured in VORN")}));
}

// Some dimensions of this example are drawn with fewer primitives than their
// types need: they are left out, each with a warning, and the file passes the
// checker whichever way the negative coordinates go.
TEST_F(DesignObjectExport, MalformedDimensionsKeepTheFileWellFormed) {
    // Each mode overwrites the previous board.pcb and board.Rep.
    for (const char* mode : {"skip", "shift", "leave"}) {
        ASSERT_TRUE(Export(fs::path(EXAMPLES_DIR) / "all-kinds.json", std::string("--negative-coords ") + mode)) << mode;
        int leftOut = 0;
        for (const std::string& problem : Problems())
            if (problem.find("Dimension On Layer Mechanical1 has fewer drawing primitives") != std::string::npos)
                ++leftOut;
        EXPECT_GE(leftOut, 3) << mode;
    }
}

TEST_F(DesignObjectExport, SplitPlanesAndCoordinatesGiveALayerContents) {
    // The coordinate at 50,50 draws its own track and text; its track 40,50 to 60,50 must appear
    // as 40mil 50mil to 60mil 50mil.
    ASSERT_TRUE(ExportDescription(R"x({"nets": ["GND", "VCC"], "layers": [{"layer": "TopLayer"},
        {"layer": "InternalPlane1", "net": "GND"}, {"layer": "BottomLayer"}, {"layer": "Mechanical2"}],
        "objects": [
          {"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0},
          {"kind": "splitPlane", "layer": "InternalPlane1", "net": "VCC", "outline": [[0, 0], [100, 0], [100, 100]]},
          {"kind": "coordinate", "x": 50, "y": 50, "layer": "Mechanical2", "drawing": [
            {"kind": "track", "x1": 40, "y1": 50, "x2": 60, "y2": 50},
            {"kind": "text", "text": "50,50", "x": 70, "y": 50}]}]})x"));
    const Strings contents = OutputLines("  (layerContents ");
    // Asserting the count first keeps the indexing of contents[1] and contents[2] in bounds.
    ASSERT_EQ(contents.size(), 3u) << Output;
    EXPECT_NE(Output.find(contents[1] + "\r\n    (line (pt 40mil 50mil) (pt 60mil 50mil)"), std::string::npos);
    EXPECT_NE(Output.find(contents[2] + "\r\n    (planeObj\r\n"), std::string::npos);
}

TEST_F(DesignObjectExport, RoomsAloneGiveTheBoardLayerItsContents) {
    ASSERT_TRUE(ExportDescription(R"x({"components": [{"designator": "U1"}], "rules": [
        {"kind": "room", "name": "Room 1", "scope1": "InComponent('U1')", "x1": 0, "y1": 0, "x2": 100, "y2": 100},
        {"kind": "room", "name": "room_1", "scope1": "IsVia", "x1": 0, "y1": 0, "x2": 100, "y2": 100}]})x"));
    // Layer 3 gets a layerContents even though only rooms are on it.
    EXPECT_NE(Output.find("  (layerContents (layerNumRef 3)\r\n    (room \"Room_1\"\r\n"), std::string::npos) << Output;
    // Spaces become underscores, and room_1, which clashes with Room_1 apart from case, is
    // expected to receive the suffix 01.
    EXPECT_EQ(OutputLines("    (room "), (Strings{"    (room \"Room_1\"", "    (room \"room_101\""}));
}

TEST_F(DesignObjectExport, ShiftedBoardWritesPoursAndRoomsWhereTheyWere) {
    ASSERT_TRUE(ExportDescription(R"x({"components": [{"designator": "U1", "x": 100, "y": 100}], "rules": [
        {"kind": "room", "name": "R", "scope1": "All", "x1": 0, "y1": 0, "x2": 100, "y2": 100}],
        "objects": [{"kind": "track", "x1": -500, "y1": -200, "x2": 0, "y2": 0, "width": 0},
          {"kind": "polygon", "outline": [[0, 0], [100, 0], [100, 100]]}]})x",
                                  "--negative-coords shift"));
    // The track reaches -500,-200, so shift moves everything by +500,+200: the polygon's three
    // corners become 500,200, 600,200 and 600,300, followed by the room's four corners, 0..100
    // becoming 500..600 and 200..300.
    EXPECT_EQ(OutputLines("        (pt "), (Strings{"        (pt 500mil 200mil)", "        (pt 600mil 200mil)",
                                                    "        (pt 600mil 300mil)", "        (pt 500mil 200mil)",
                                                    "        (pt 600mil 200mil)", "        (pt 600mil 300mil)",
                                                    "        (pt 500mil 300mil)"}));
}

}  // namespace
