// What the file holds of the host's names and layers, end to end through
// pcbhost: no control byte, no name cut or merged by escaping, each layer
// defined once; the report names what was changed. The reproducers of the
// shared test data are exported as they stand (skipped when not at hand).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CheckOutput.h"
#include "FileText.h"
#include "RunCommand.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// The first control byte that is not part of a CR LF line end, or -1.
long FirstControlByte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return static_cast<long>(i);
    }
    return -1;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class WrittenNames : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Dir / "tmp");
    }

    // Exports the description, objects at negative coordinates left as they
    // are; the file must pass the checker and hold no
    // control byte. Leaves the file's and the report's text.
    void Export(const fs::path& description) {
        const fs::path target = Dir / "out.pcb";
        const testsupport::TCommandResult run = testsupport::RunCommand(
            "TMPDIR='" + (Dir / "tmp").string() + "' '" PCBHOST "' --negative-coords leave export '" + description.string() + "' '" +
            target.string() + "' 2>&1");
        ASSERT_EQ(run.Status, 0) << run.Output;
        File = testsupport::ReadFile(target);
        Report = testsupport::ReadFile(Dir / "out.Rep");
        EXPECT_EQ(FirstControlByte(File), -1);
        EXPECT_EQ(FirstControlByte(Report), -1);
        EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    }
    // Skips the test when the reproducer is not at hand: the caller returns
    // when IsSkipped().
    void ExportReproducer(const std::string& name) {
        const fs::path description = fs::path(REPRO_DIR) / name;
        if (!fs::exists(description)) GTEST_SKIP() << "no reproducer at " << description;
        Export(description);
    }
    void ExportText(const std::string& json) {
        std::ofstream(Dir / "board.json", std::ios::binary) << json;
        Export(Dir / "board.json");
    }

    testsupport::ScratchDir Scratch{"written-names"};
    fs::path Dir = Scratch.Path();
    std::string File, Report;
};

TEST_F(WrittenNames, ControlCharactersInANetName) {
    ExportReproducer("crlf-in-net-name.json");
    if (IsSkipped()) return;
    EXPECT_NE(File.find("  (net \"G__ND\"\r\n"), std::string::npos) << File;
    EXPECT_EQ(Count(Report, "Net G[0x0D][0x0A]ND has control characters in its name or text; each is written as _"),
              1u)
        << Report;
}

TEST_F(WrittenNames, ControlCharactersInAComponent) {
    ExportReproducer("control-chars-in-component.json");
    if (IsSkipped()) return;
    EXPECT_NE(File.find("  (compInst \"U_1\"\r\n"), std::string::npos) << File;
    EXPECT_NE(File.find("    (compValue \"10k_\")\r\n"), std::string::npos) << File;
    EXPECT_NE(File.find("(patternRef \"R_0805_1\")"), std::string::npos) << File;
    EXPECT_NE(File.find("(compPin \"1_\""), std::string::npos) << File;
    EXPECT_EQ(Count(Report, "Component U[0x09]1 has control characters"), 1u) << Report;
}

TEST_F(WrittenNames, ControlCharactersInAFootprintName) {
    ExportReproducer("crlf-in-footprint-name.json");
    if (IsSkipped()) return;
    EXPECT_NE(File.find("  (patternDefExtended \"R__0805_1\"\r\n"), std::string::npos) << File;
    EXPECT_EQ(Count(Report, "Footprint R[0x0D][0x0A]0805 has control characters"), 1u) << Report;
}

// Names that become equal by the replacement stay apart.
TEST_F(WrittenNames, ReplacedNamesStayUnique) {
    ExportText(R"({ "nets": ["A\tB", "A_B", "C\u001b"], "objects": [
        { "kind": "track", "x2": 100, "net": "A\tB" }, { "kind": "track", "y1": 50, "x2": 100, "y2": 50, "net": "A_B" } ],
      "components": [
        { "designator": "R\n1", "pattern": "P", "primitives": [{ "kind": "pad", "name": "1", "size": 60, "hole": 30 }] },
        { "designator": "R_1", "x": 500, "pattern": "P", "primitives": [{ "kind": "pad", "name": "1", "size": 60, "hole": 30 }] },
        { "designator": "T", "x": 900, "pattern": "P", "primitives": [{ "kind": "text", "text": "a\r\nb", "layer": "TopOverlay" }] } ] })");
    EXPECT_EQ(Count(File, "  (net \"A_B\"\r\n"), 1u) << File;
    EXPECT_EQ(Count(File, "  (net \"A_B~2\"\r\n"), 1u) << File;
    EXPECT_EQ(Count(File, "  (compInst \"R_1\"\r\n"), 1u) << File;
    EXPECT_EQ(Count(File, "  (compInst \"R_1~2\"\r\n"), 1u) << File;
    EXPECT_NE(File.find("\"a__b\""), std::string::npos) << File;
    EXPECT_EQ(Count(Report, "Net A[0x09]B has control characters"), 1u) << Report;
    EXPECT_EQ(Count(Report, "Net C[0x1B] has control characters"), 1u) << Report;
    EXPECT_EQ(Count(Report, "Component R[0x0A]1 has control characters"), 1u) << Report;
}

// Designators of 201 double quotes, equal but for the last character: each
// is written whole, escaped, and the two stay two instances.
TEST_F(WrittenNames, EscapedNamesAreNeitherCutNorMerged) {
    ExportReproducer("quote-designators-cut.json");
    if (IsSkipped()) return;
    size_t instances = 0;
    for (size_t at = File.find("  (compInst \""); at != std::string::npos; at = File.find("  (compInst \"", at + 1)) {
        ++instances;
        const size_t end = File.find("\r\n", at);
        const std::string line = File.substr(at, end - at);
        EXPECT_EQ(line.size(), std::string("  (compInst \"").size() + 2 * 200 + 1 + 1) << line;
    }
    EXPECT_EQ(instances, 2u) << File;
}

// A host layer the target has no number for is left out, once, with one
// warning naming it; every layer number is defined once.
TEST_F(WrittenNames, SeventeenPlanes) {
    ExportReproducer("seventeen-planes.json");
    if (IsSkipped()) return;
    EXPECT_EQ(Count(File, "(layerDef \"PLANE16\""), 1u) << File;
    EXPECT_EQ(Count(File, "(layerDef \"Bottom\""), 1u) << File;
    EXPECT_EQ(Count(Report, "has no layer number in the Orvex file"), 1u) << Report;
    EXPECT_NE(Report.find("Layer InternalPlane17 has no layer number in the Orvex file: it is left out and its "
                          "objects are written on PLANE16"),
              std::string::npos)
        << Report;
}

TEST_F(WrittenNames, ThirtyOneMidLayers) {
    ExportReproducer("thirty-one-mid-layers.json");
    if (IsSkipped()) return;
    EXPECT_EQ(Count(File, "(layerDef \"INT30\""), 1u) << File;
    EXPECT_EQ(Count(File, "(layerDef \"Bottom\""), 1u) << File;
    EXPECT_EQ(Count(Report, "has no layer number in the Orvex file"), 1u) << Report;
    EXPECT_NE(Report.find("objects are written on INT30"), std::string::npos) << Report;
}

}  // namespace
