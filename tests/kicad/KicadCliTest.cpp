// KiCad boards and footprint libraries through pcbhost end to end: every demo
// board exports and checks clean, its converted description describes alike,
// footprint libraries export through the library path, and broken files end
// in one message naming the place, with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoBoards.h"
#include "CheckOutput.h"
#include "RunCommand.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;

using kicadtest::Demos;
using kicadtest::DemoBoards;
// The installed footprint libraries; the tests that use them skip when the folder is absent.
const fs::path Footprints = "/usr/share/kicad/footprints";
// A compile-time macro naming the folder of this suite's own KiCad files, such as Small.pretty and
// version7.kicad_pcb.
const fs::path Data = KICAD_TEST_DATA;

// Single quotes make the shell pass a path with spaces as one argument.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// `PCBHOST` is a compile-time macro, prepended unquoted.
std::string Pcbhost(const std::string& arguments) { return std::string(PCBHOST) + " " + arguments; }

// A file in the run's scratch folder, which is removed when the run ends.
fs::path Scratch(const std::string& name) {
    // Because it is a function-local static, the folder is created on the first call and removed
    // when the process exits. The process id in its name keeps runs that happen at the same time
    // apart.
    struct Folder {
        const fs::path dir = fs::temp_directory_path() / ("kicad-tests-" + std::to_string(::getpid()));
        Folder() { fs::create_directories(dir); }
        ~Folder() {
            std::error_code ignored;
            // The error_code form keeps the destructor from throwing during exit.
            fs::remove_all(dir, ignored);
        }
    };
    static const Folder folder;
    return folder.dir / name;
}

// Passes only for a readable file with zero errors and zero warnings; on failure the checker's
// report becomes the assertion message.
testing::AssertionResult ChecksClean(const fs::path& file) {
    const orvexcheck::TResult result = orvexcheck::CheckFile(file.string());
    if (result.Readable && result.Errors == 0 && result.Warnings == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << orvexcheck::Report(file.string(), result);
}

// Test names may hold only letters, digits and underscores. For example,
// "Connector_PinHeader_2.54mm.pretty" has the stem "Connector_PinHeader_2.54mm" and becomes
// "Connector_PinHeader_2_54mm".
std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = fs::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class KicadDemo : public testing::TestWithParam<std::string> {};

TEST_P(KicadDemo, ExportsAndChecksClean) {
    // Builds a parameter record by hand so that the scratch file is named like the test.
    const fs::path target = Scratch(TestName({GetParam(), 0}) + ".pcb");
    // "-q" and the merged stderr mean that any message the host prints ends up in the failure
    // output.
    const auto run = RunCommand(Pcbhost("-q export " + Quote(GetParam()) + " " + Quote(target) + " 2>&1"));
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    EXPECT_TRUE(ChecksClean(target));
}

TEST_P(KicadDemo, ConvertedDescriptionDescribesAlike) {
    const fs::path json = Scratch(TestName({GetParam(), 0}) + ".json");
    const auto convert = RunCommand(Pcbhost("-q convert " + Quote(GetParam()) + " " + Quote(json) + " 2>&1"));
    ASSERT_EQ(convert.Status, 0) << convert.Output;
    // The direct description drops stderr, where load notes go, while the converted one merges it.
    // So describing the JSON must print no notes at all for the two outputs to be equal.
    const auto direct = RunCommand(Pcbhost("describe " + Quote(GetParam()) + " 2>/dev/null"));
    const auto converted = RunCommand(Pcbhost("describe " + Quote(json) + " 2>&1"));
    ASSERT_EQ(direct.Status, 0);
    ASSERT_EQ(converted.Status, 0) << converted.Output;
    EXPECT_EQ(direct.Output, converted.Output);
    // The origin line comes from the KiCad source and must survive the conversion, since the
    // outputs are compared whole.
    EXPECT_NE(direct.Output.find("The origin of the source file lies at"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kicad, KicadDemo, testing::ValuesIn(DemoBoards()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KicadDemo);

TEST(KicadLoad, CountsEachApproximationInOneLine) {
    const fs::path board = Demos / "ecc83" / "ecc83-pp_v2.kicad_pcb";
    if (!fs::exists(board)) GTEST_SKIP() << "kicad-demos is not installed";
    // "2>&1 >/dev/null" sends stderr to the pipe before stdout goes to /dev/null, so only the
    // notes are captured.
    const auto run = RunCommand(Pcbhost("describe " + Quote(board) + " 2>&1 >/dev/null"));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Output, "9 oblong holes held as round holes\n");
    const auto verbose = RunCommand(Pcbhost("-v describe " + Quote(board) + " 2>&1 >/dev/null"));
    // With -v each of the 9 holes gets its own line instead of one summary line.
    EXPECT_EQ(std::count(verbose.Output.begin(), verbose.Output.end(), '\n'), 9) << verbose.Output;
    EXPECT_NE(verbose.Output.find("oblong holes held as round holes: pad "), std::string::npos) << verbose.Output;
    const auto quiet = RunCommand(Pcbhost("-q describe " + Quote(board) + " 2>&1 >/dev/null"));
    // -q silences the notes completely.
    EXPECT_EQ(quiet.Output, "");
}

class KicadLibrary : public testing::TestWithParam<std::string> {};

TEST_P(KicadLibrary, ExportsThroughTheLibraryPath) {
    const fs::path library = Footprints / GetParam();
    if (!fs::exists(library)) GTEST_SKIP() << "kicad-footprints is not installed";
    // A .pretty folder is exported as a .LIA file named after its stem.
    const fs::path target = Scratch(fs::path(GetParam()).stem().string() + ".LIA");
    const auto run = RunCommand(Pcbhost("-q export " + Quote(library) + " " + Quote(target) + " 2>&1"));
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    EXPECT_TRUE(ChecksClean(target));
}

INSTANTIATE_TEST_SUITE_P(Kicad, KicadLibrary,
                         testing::Values("Resistor_SMD.pretty", "Connector_PinHeader_2.54mm.pretty",
                                         "Package_QFP.pretty", "MountingHole.pretty", "Crystal.pretty"),
                         TestName);

TEST(KicadLibrary, OwnLibraryInNameOrderWithSaver) {
    const fs::path target = Scratch("small.LIA");
    const auto describe = RunCommand(Pcbhost("describe " + Quote(Data / "Small.pretty") + " 2>&1"));
    ASSERT_EQ(describe.Status, 0) << describe.Output;
    // The footprints must be listed in name order: "Pad_Round" comes before "Pads_Smd" because '_'
    // (0x5F) sorts before 's' (0x73).
    const size_t round = describe.Output.find("Pad_Round"), smd = describe.Output.find("Pads_Smd");
    ASSERT_NE(round, std::string::npos) << describe.Output;
    ASSERT_NE(smd, std::string::npos);
    EXPECT_LT(round, smd);
    EXPECT_NE(describe.Output.find("1 trapezoid pad held as a rectangle"), std::string::npos) << describe.Output;
    // The saver options go as one quoted argument, with fields separated by "|".
    const auto saver = RunCommand(Pcbhost("-q saver " + Quote(Data / "Small.pretty") + " 'FileName=" +
                                          target.string() + "|FileType=LIA' 2>&1"));
    ASSERT_EQ(saver.Status, 0) << saver.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    const fs::path single = Scratch("single.LIA");
    // A single .kicad_mod file also exports as a library.
    const auto one = RunCommand(Pcbhost("-q export " + Quote(Data / "Small.pretty" / "Pads_Smd.kicad_mod") + " " +
                                        Quote(single) + " 2>&1"));
    ASSERT_EQ(one.Status, 0) << one.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(single));
}

// KiCad 7 draws with (stroke ...) and names items by (uuid ...); KiCad 8 holds
// reference and value as properties. An unknown token is skipped with one note.
TEST(KicadVersions, NewerTokensLoad) {
    const auto v7 = RunCommand(Pcbhost("describe " + Quote(Data / "version7.kicad_pcb") + " 2>&1"));
    ASSERT_EQ(v7.Status, 0) << v7.Output;
    EXPECT_NE(v7.Output.find("R1"), std::string::npos) << v7.Output;
    EXPECT_NE(v7.Output.find(":41: unknown token \"future_thing\" skipped"), std::string::npos) << v7.Output;
    // The first and last positions are equal, so the token appears exactly once in the output: one
    // note and no other mention.
    EXPECT_EQ(v7.Output.find("future_thing"), v7.Output.rfind("future_thing"));
    const fs::path target = Scratch("version7.pcb");
    EXPECT_EQ(RunCommand(Pcbhost("-q export " + Quote(Data / "version7.kicad_pcb") + " " + Quote(target))).Status, 0);
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));

    const auto v8 = RunCommand(Pcbhost("describe " + Quote(Data / "version8.kicad_pcb") + " 2>&1"));
    ASSERT_EQ(v8.Status, 0) << v8.Output;
    // KiCad 8 keeps reference and value as properties, so finding C7 and 100n shows that those
    // properties were read.
    EXPECT_NE(v8.Output.find("C7"), std::string::npos) << v8.Output;
    EXPECT_NE(v8.Output.find("100n"), std::string::npos);
    EXPECT_NE(v8.Output.find("1 oblong hole held as a round hole"), std::string::npos);
    EXPECT_NE(v8.Output.find("1 multi-line text held as one text per line"), std::string::npos);
    const fs::path t8 = Scratch("version8.pcb");
    EXPECT_EQ(RunCommand(Pcbhost("-q export " + Quote(Data / "version8.kicad_pcb") + " " + Quote(t8))).Status, 0);
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(t8));
}

// One malformed file: a name used for the trace and the scratch files, its bytes, and the expected
// "line:column: text" that follows the path.
struct Broken {
    const char* name;
    const char* text;
    const char* message;  // after "FILE:"
};

const Broken BrokenFiles[] = {
    {"truncated", "(kicad_pcb (version 20211014)\n  (net 0 \"\")\n  (segment (start 1 2",
     "3:22: unexpected end of the file: 3 list(s) not closed, the innermost \"(start\" opened at 3:12"},
    {"unbalanced", "(kicad_pcb (version 20211014))\n)\n", "2:1: text after the end of the outermost list"},
    {"unterminated string", "(kicad_pcb (net 1 \"GND))\n", "1:19: unterminated string"},
    {"number for a layer", "(kicad_pcb\n  (segment (start 1 2) (end 3 4) (width 0.2) (layer 5) (net 0))\n)\n",
     "2:53: expected a layer name, found the number 5"},
    {"string for a number", "(kicad_pcb\n  (via (at 1 \"x\") (size 0.8) (drill 0.4))\n)\n",
     "2:14: expected a number, found a string"},
    {"unknown layer", "(kicad_pcb\n  (gr_line (start 0 0) (end 1 1) (layer \"F.Nowhere\") (width 0.1))\n)\n",
     "2:41: unknown layer \"F.Nowhere\""},
    {"pad without size",
     "(kicad_pcb\n  (footprint \"X\" (layer \"F.Cu\") (at 1 1)\n"
     "    (pad \"1\" smd rect (at 0 0) (layers \"F.Cu\")))\n)\n",
     "3:5: pad \"1\" has no size"},
    {"not UTF-8", "(kicad_pcb (net 1 \"G\xff\"))\n", "1:19: a string that is not UTF-8 text"},
    {"layer listed twice", "(kicad_pcb (layers (0 \"F.Cu\" signal) (0 \"F.Cu\" signal)))\n",
     "1:41: layer \"F.Cu\" is listed twice"},
    {"via on one layer", "(kicad_pcb (via (at 1 1) (size 0.8) (drill 0.4) (layers \"F.Cu\" \"F.Cu\")))\n",
     "1:49: a via's two layers are the same"},
    {"length out of range", "(kicad_pcb (gr_line (start 0 0) (end 3000 0) (layer \"F.Cu\") (width 0.1)))\n",
     "1:38: length out of range: \"3000\" (KiCad's lengths lie within ±2147.483647 mm)"},
    {"line end in a name", "(kicad_pcb (gr_line (start 0 0) (end 1 1) (layer \"F.\\nCu\") (width 0.1)))\n",
     "1:50: unknown layer \"F.\\nCu\""},
    {"net without number", "(kicad_pcb (net 1 \"a\") (net))\n", "1:24: \"(net\" lacks its number"},
    // A zone's fill is not kept, but it is checked as the rest of the file.
    {"truncated fill", "(kicad_pcb\n  (zone (net 0) (filled_polygon (layer \"F.Cu\")\n    (pts (xy 1 2) (xy 3",
     "3:24: unexpected end of the file: 5 list(s) not closed, the innermost \"(xy\" opened at 3:19"},
    {"fill truncated in an empty list", "(kicad_pcb\n  (zone (filled_polygon (pts (xy 1 2) (\"\\n\" (xy ( ",
     "2:51: unexpected end of the file: 7 list(s) not closed, the innermost \"(\" opened at 2:49"},
    {"fill truncated after strings", "(kicad_pcb (zone (filled_polygon (pts (xy 1 2)\n \"a\\\"(\" (b\n (c \"x\ny\" (d\n",
     "5:1: unexpected end of the file: 7 list(s) not closed, the innermost \"(d\" opened at 4:4"},
    {"not UTF-8 in a fill", "(kicad_pcb\n  (zone (filled_polygon (pts (xy 1 2\xff) (xy 3 4))))\n)\n",
     "2:36: a word that is not UTF-8 text"},
    {"unterminated string in a fill", "(kicad_pcb\n  (zone (filled_polygon (pts (xy 1 2) \"open\n",
     "2:39: unterminated string"},
};

// Export and convert must both exit with status 2, print exactly one line of "pcbhost:
// PATH:message", and create no output file.
TEST(KicadBroken, EachEndsInOneMessageAndNothingWritten) {
    for (const Broken& b : BrokenFiles) {
        SCOPED_TRACE(b.name);
        const fs::path file = Scratch(std::string(b.name) + ".kicad_pcb");
        // Binary mode writes bytes such as \xff and line ends exactly as the table has them.
        std::ofstream(file, std::ios::binary) << b.text;
        const fs::path target = Scratch(std::string(b.name) + ".pcb");
        const fs::path json = Scratch(std::string(b.name) + ".json");
        // Removing leftovers first means the exists checks can fail only because of this run's
        // output.
        fs::remove(target);
        fs::remove(json);
        const auto run = RunCommand(Pcbhost("export " + Quote(file) + " " + Quote(target) + " 2>&1"));
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Output, "pcbhost: " + file.string() + ":" + b.message + "\n");
        EXPECT_FALSE(fs::exists(target));
        const auto convert = RunCommand(Pcbhost("convert " + Quote(file) + " " + Quote(json) + " 2>&1"));
        EXPECT_EQ(convert.Status, 2);
        EXPECT_EQ(convert.Output, "pcbhost: " + file.string() + ":" + b.message + "\n");
        EXPECT_FALSE(fs::exists(json));
    }
}

// Names longer than the host holds are cut, never within a UTF-8 character.
TEST(KicadLoad, CutsLongNamesWholeCharacters) {
    const fs::path board = Data / "long-names.kicad_pcb";
    const auto run = RunCommand(Pcbhost("describe " + Quote(board) + " 2>&1 >/dev/null"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    // Designators and comments are cut to 255 characters and footprint names to 250, each counted
    // in one note.
    EXPECT_EQ(run.Output,
              "1 designator cut to 255 characters\n1 comment cut to 255 characters\n"
              "1 footprint name cut to 250 characters\n");
    const fs::path target = Scratch("long-names.pcb");
    EXPECT_EQ(RunCommand(Pcbhost("-q export " + Quote(board) + " " + Quote(target))).Status, 0);
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
}

// A custom pad's shapes are drawn as far as they are drawings; any other
// list among them, however short its head, is passed over.
TEST(KicadLoad, CustomPadShapesOfAnyKind) {
    const fs::path file = Scratch("custom-shapes.kicad_mod");
    std::ofstream(file, std::ios::binary)
        << "(footprint \"X\" (layer \"F.Cu\")\n"
           "  (pad \"1\" smd custom (at 0 0) (size 1 1) (layers \"F.Cu\")\n"
           "    (primitives (x) () (gr_line (start 0 0) (end 1 0) (width 0.1)))))\n";
    const fs::path target = Scratch("custom-shapes.LIA");
    const auto run = RunCommand(Pcbhost("-q export " + Quote(file) + " " + Quote(target) + " 2>&1"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
}

TEST(KicadConvert, ReplacesTheTargetWhole) {
    const fs::path json = Scratch("replaced.json");
    // The old content must not survive in any part of the new file.
    std::ofstream(json) << "old";
    const auto run = RunCommand(Pcbhost("-q convert " + Quote(Data / "version7.kicad_pcb") + " " + Quote(json)));
    ASSERT_EQ(run.Status, 0);
    std::ifstream in(json);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file starts with '{' and ends with '\n', so the whole file is the new JSON with nothing
    // of "old" left before or after it.
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '\n');
    // No temporary file stays beside it.
    for (const auto& f : fs::directory_iterator(json.parent_path())) {
        const std::string name = f.path().filename().string();
        // Any other file whose name contains "replaced.json" counts as a leftover temporary file.
        EXPECT_TRUE(name == "replaced.json" || name.find("replaced.json") == std::string::npos) << name;
    }
    // The JSON written above is not a KiCad file, so converting it fails with status 2.
    const auto notKicad = RunCommand(Pcbhost("convert " + Quote(json) + " " + Quote(Scratch("x.json")) + " 2>&1"));
    EXPECT_EQ(notKicad.Status, 2);
    // The folder "missing" is never created, so the write fails and the system's error text is
    // quoted.
    const fs::path nowhere = Scratch("missing") / "x.json";
    const auto unwritable =
        RunCommand(Pcbhost("-q convert " + Quote(Data / "version7.kicad_pcb") + " " + Quote(nowhere) + " 2>&1"));
    EXPECT_EQ(unwritable.Status, 2);
    EXPECT_EQ(unwritable.Output, "pcbhost: cannot write " + nowhere.string() + ": No such file or directory\n");
}

}  // namespace
