// What pcbhost tells its user: the result line after an export, the progress
// bar on a terminal of a given width, describe as text and as JSON, the
// loader's note on bare numbers, and the board-format document's examples.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CheckOutput.h"
#include "FileText.h"
#include "Progress.h"
#include "ResultLine.h"
#include "RunCommand.h"
#include "TileBoard.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using checkoutput::PassesOrvexcheck;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string Pcbhost = "'" PCBHOST "'";

class UserOutput : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Dir / "tmp");
    }

    // A command line in the scratch directory; `streams` picks what is kept.
    testsupport::TCommandResult Run(const std::string& line, const std::string& streams = "2>&1") {
        return testsupport::RunCommand("cd '" + Dir.string() + "' && TMPDIR='" + (Dir / "tmp").string() + "' " +
                                       line + " " + streams);
    }

    testsupport::ScratchDir Scratch{"cli-user-output"};
    fs::path Dir = Scratch.Path();
};

// The last line of a text.
std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

// Two components named alike (one is renamed, which the report counts among
// its warnings), and a track that reaches below the x axis by half its width.
const char* const SkipBoard = R"({ "nets": ["GND"],
  "components": [ { "designator": "R1", "x": 1000, "y": 1000 }, { "designator": "R1", "x": 2000, "y": 1000 } ],
  "objects": [ { "kind": "track", "x1": -100, "y1": 0, "x2": 1000, "y2": 0, "width": 10, "net": "GND" } ] })";

TEST_F(UserOutput, ResultLineCountsWhatTheExportCost) {
    WriteFile(Dir / "board.json", SkipBoard);
    struct TCase {
        std::string Options, Line;
    };
    const TCase cases[] = {
        {"",
         "wrote out.pcb and out.Rep: 2 warnings, 1 designator renamed, 1 object left out for negative coordinates "
         "(--negative-coords shift keeps them; --audit lists them)"},
        // Cancel keeps the remembered answer, skip at the first export.
        {"--negative-coords cancel",
         "wrote out.pcb and out.Rep: 2 warnings, 1 designator renamed, 1 object left out for negative coordinates "
         "(--negative-coords shift keeps them; --audit lists them)"},
        {"--negative-coords shift",
         "wrote out.pcb and out.Rep: 1 warning, 1 designator renamed, the board moved 105mil right and 5mil up "
         "for the export, and back"},
        {"--negative-coords leave",
         "wrote out.pcb and out.Rep: 1 warning, 1 designator renamed, objects below zero written where they are "
         "(the target cannot load the file; --negative-coords skip or shift)"},
    };
    for (const TCase& c : cases) {
        const auto run = Run(Pcbhost + " " + c.Options + " export board.json out.pcb", "2>&1 >/dev/null");
        EXPECT_EQ(run.Status, 0) << c.Options << run.Output;
        EXPECT_EQ(run.Output, c.Line + "\n") << c.Options;
        EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb")) << c.Options;
    }
    // The audit agrees with the line: one object left out, and why.
    const auto audit = Run(Pcbhost + " --audit export board.json out.pcb", "2>/dev/null");
    EXPECT_NE(audit.Output.find("skipped for negative coordinates"), std::string::npos) << audit.Output;
    // Quiet: no line.
    EXPECT_EQ(Run(Pcbhost + " -q export board.json out.pcb").Output, "");
    // To standard output: the line on standard error, the file alone on
    // standard output.
    const auto piped = Run(Pcbhost + " export board.json - 2>&1 >/dev/null", "");
    EXPECT_EQ(LastLine(piped.Output),
              "wrote the file to standard output (its report is not kept): 2 warnings, 1 designator renamed, 1 object "
              "left out for negative coordinates (--negative-coords shift keeps them; --audit lists them)");
}

// A target with the report's extension: the plug-in puts its report at
// out.Rep.Rep, and the line and the audit read that one, not the target.
TEST_F(UserOutput, TargetNamedLikeAReportIsNotReadAsItsReport) {
    WriteFile(Dir / "board.json", SkipBoard);
    const auto run = Run(Pcbhost + " --audit export board.json out.Rep");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(LastLine(run.Output),
              "wrote out.Rep and out.Rep.Rep: 2 warnings, 1 designator renamed, 1 object left out for negative "
              "coordinates (--negative-coords shift keeps them; --audit lists them)");
    EXPECT_NE(run.Output.find("skipped for negative coordinates"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Unexplained: 0"), std::string::npos) << run.Output;
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.Rep"));
}

// The report's warnings and errors, and the objects it names as left out,
// the rest counted in one line.
TEST(ResultLine, CountsTheReport) {
    const std::string report =
        "Export log for : out.Rep\r\n"
        "      Warning: Component U1 has negative coordinates and has not been exported\r\n"
        "      Warning: Free Track Object On Layer TopLayer at (-5mil, 0mil) has negative coordinates and has not "
        "been exported\r\n"
        "      Warning: 250 more primitives with negative coordinates have not been exported\r\n"
        "      Error:   Unknown layer\r\n"
        "      Warning: Net name GND_1 collides\r\n"
        "Status: Translation Failed\r\n";
    const hostapp::TReportCounts counts = hostapp::CountReport(report);
    EXPECT_EQ(counts.Errors, 1u);
    EXPECT_EQ(counts.Warnings, 4u);
    EXPECT_EQ(counts.NegativeSkipped, 252u);
}

// The bar never takes the terminal's last column, and gives up the file's
// directories before its name and its name before the pass.
TEST(ProgressBar, FitsTheTerminal) {
    const std::string caption = "Saving /home/user/projects/boards/amplifier-rev-b/out.pcb (Orvex ASCII) - NetList";
    for (const int columns : {1, 10, 20, 40, 60, 80, 100, 132, 300}) {
        const std::string line = hostapp::BarLine(caption, 12345, 222689, columns);
        EXPECT_LE(line.size(), static_cast<size_t>(columns - 1)) << columns << ": " << line;
    }
    const std::string eighty = hostapp::BarLine(caption, 12345, 222689, 80);
    EXPECT_GE(eighty.size(), 75u);
    EXPECT_NE(eighty.find("/out.pcb (Orvex ASCII) - NetList"), std::string::npos) << eighty;
    EXPECT_NE(eighty.find("12345/222689"), std::string::npos) << eighty;
    EXPECT_EQ(eighty.rfind("Saving ...", 0), 0u) << eighty;
    const std::string narrow = hostapp::BarLine(caption, 12345, 222689, 50);
    EXPECT_EQ(narrow.find("/home"), std::string::npos) << narrow;
    EXPECT_NE(narrow.find("12345/222689"), std::string::npos) << narrow;
    // A wide terminal shows the whole caption and the full bar.
    const std::string wide = hostapp::BarLine("Analyzing Pads", 5, 10, 200);
    EXPECT_NE(wide.find("Analyzing Pads"), std::string::npos);
    EXPECT_NE(wide.find("[###############               ] 5/10"), std::string::npos) << wide;
}

// Everything a program writes to a pseudo-terminal of the given size.
std::string RunOnTerminal(const std::vector<std::string>& arguments, const fs::path& directory, unsigned short columns,
                          const char* columnsVariable) {
    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return {};
    if (child == 0) {
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        if (columnsVariable)
            ::setenv("COLUMNS", columnsVariable, 1);
        else
            ::unsetenv("COLUMNS");
        std::vector<char*> argv{const_cast<char*>(PCBHOST)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(PCBHOST, argv.data());
        ::_exit(127);
    }
    std::string output;
    char buffer[65536];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit status " + std::to_string(status) + "\n" + output;
    return output;
}

// The widest drawing of the bar: what stands between carriage returns that
// do not end a line (the terminal ends every line with CR LF). A line of
// text may wrap as text does; a bar drawn over itself must not.
size_t WidestBar(const std::string& output) {
    size_t widest = 0, start = 0;
    for (size_t at = 0; at < output.size(); ++at) {
        if (output[at] == '\n') start = at + 1;
        if (output[at] != '\r') continue;
        if (at + 1 < output.size() && output[at + 1] == '\n') continue;
        widest = std::max(widest, at - start);
        start = at + 1;
    }
    return widest;
}

// The demo board tiled 16 times, exported on a terminal of 80 columns (and
// of none, with $COLUMNS): no drawing of the bar reaches the last column,
// so the terminal wraps none of them, and the bar was drawn.
TEST_F(UserOutput, ProgressBarLeavesNoWrappedLines) {
    bench::TileBoardFile(EXAMPLES_DIR "/demo.json", 16, (Dir / "tiled.json").string());
    struct TCase {
        unsigned short Columns;
        const char* Variable;
        size_t Room;
    };
    for (const TCase& c : {TCase{80, nullptr, 79}, TCase{80, "200", 79}, TCase{0, "60", 59}, TCase{0, nullptr, 79}}) {
        const std::string output = RunOnTerminal({"export", "tiled.json", "t.pcb"}, Dir, c.Columns, c.Variable);
        ASSERT_EQ(output.rfind("exit status", 0), std::string::npos) << output.substr(0, 3000);
        EXPECT_LE(WidestBar(output), c.Room) << c.Columns << " " << (c.Variable ? c.Variable : "") << "\n"
                                             << output.substr(0, 3000);
        EXPECT_NE(output.find("Analyzing Components"), std::string::npos);
        EXPECT_NE(output.find("] "), std::string::npos);
    }
    EXPECT_TRUE(PassesOrvexcheck(Dir / "t.pcb"));
}

// describe --json holds what describe prints: the same components, counts,
// nets and pad shapes, for every example.
TEST_F(UserOutput, DescribeJsonMatchesTheText) {
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() != ".json") continue;
        const std::string board = "'" + entry.path().string() + "'";
        const auto text = Run(Pcbhost + " describe " + board, "2>/dev/null");
        const auto json = Run(Pcbhost + " describe --json " + board, "2>/dev/null");
        ASSERT_EQ(text.Status, 0) << board;
        ASSERT_EQ(json.Status, 0) << board;
        const nlohmann::json d = nlohmann::json::parse(json.Output);
        const std::string unit = d.at("display_unit");
        // A number as the text writes it: no ".0" of a whole one.
        auto length = [&](const nlohmann::json& v) {
            std::string number = v.dump();
            if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0) number.resize(number.size() - 2);
            return number + unit;
        };
        const std::string title = (d.at("document") == "library" ? "Library \"" : "Board \"") +
                                  d.at("file").get<std::string>() + "\", display unit " + unit + "\n";
        EXPECT_EQ(text.Output.rfind(title, 0), 0u) << board;
        if (d.at("document") == "library") {
            for (const auto& footprint : d.at("footprints")) {
                EXPECT_NE(text.Output.find("Footprint \"" + footprint.at("name").get<std::string>() + "\""),
                          std::string::npos);
                for (const auto& p : footprint.at("primitives")) {
                    if (p.at("kind") != "Pad") continue;
                    EXPECT_NE(text.Output.find(" shape " + p.at("shape").get<std::string>() + " "), std::string::npos);
                }
            }
            continue;
        }
        EXPECT_NE(text.Output.find("\nObjects: " + std::to_string(d.at("objects").at("total").get<int>()) + "\n"),
                  std::string::npos)
            << board;
        for (const auto& kind : d.at("objects").at("kinds"))
            EXPECT_NE(text.Output.find("\n  " + kind.at("kind").get<std::string>() + ": " +
                                       std::to_string(kind.at("count").get<int>())),
                      std::string::npos)
                << board << " " << kind;
        for (const auto& c : d.at("components")) {
            const std::string head = "\n  \"" + c.at("designator").get<std::string>() + "\"";
            const size_t at = text.Output.find(head);
            ASSERT_NE(at, std::string::npos) << board << " " << c.at("designator");
            const std::string line = text.Output.substr(at + 1, text.Output.find('\n', at + 1) - at - 1);
            EXPECT_NE(line.find(" at " + length(c.at("x")) + " " + length(c.at("y")) + " "), std::string::npos)
                << line;
            EXPECT_NE(line.find(c.at("side").get<std::string>() + " side, " +
                                std::to_string(c.at("primitives").size()) + " primitives"),
                      std::string::npos)
                << line;
            for (const auto& p : c.at("primitives")) {
                if (p.at("kind") != "Pad") continue;
                EXPECT_NE(text.Output.find("Pad \"" + p.at("name").get<std::string>() + "\" at " + length(p.at("x")) +
                                           " " + length(p.at("y")) + " shape " + p.at("shape").get<std::string>() +
                                           " "),
                          std::string::npos)
                    << board << " " << p;
            }
        }
        for (const auto& net : d.at("nets"))
            EXPECT_NE(text.Output.find("\n  \"" + net.at("name").get<std::string>() + "\": " +
                                       std::to_string(net.at("pads").size()) + " pads"),
                      std::string::npos)
                << board;
        EXPECT_EQ(text.Output.find("shape 2 "), std::string::npos) << board;
    }
    // The option belongs to describe alone.
    EXPECT_EQ(Run(Pcbhost + " --json export '" EXAMPLES_DIR "/demo.json' out.pcb").Status, 2);
}

// An arc whose angles are written as -0 and a rotation of -0: no "-0".
TEST_F(UserOutput, DescribePrintsNoNegativeZero) {
    WriteFile(Dir / "board.json", R"({ "objects": [
        { "kind": "arc", "x": 500, "y": 500, "radius": 100, "startAngle": -0, "endAngle": 360 },
        { "kind": "pad", "x": 800, "y": 500, "rotation": -0, "shape": "octagon" } ] })");
    const auto run = Run(Pcbhost + " describe board.json");
    EXPECT_NE(run.Output.find("radius 100mil 0 to 360 degrees"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("shape octagon"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("-0"), std::string::npos) << run.Output;
}

// A bare number is a length in mil on every board; on a board in mm the
// loader says so, once, where it first met one.
TEST_F(UserOutput, LoaderNotesBareNumbersOnABoardInMillimetres) {
    struct TCase {
        const char* Board;
        const char* Note;  // null for none
    };
    const TCase cases[] = {
        {R"({ "unit": "mm", "objects": [ { "kind": "track", "x1": "1mm", "y1": "1mm", "x2": 100, "y2": 40 } ] })",
         "pcbhost: note: board.json: objects[0].x2: a bare number is a length in mil, though the board's display "
         "unit is mm (\"0.25mm\" is a length in mm)\n"},
        {R"({ "unit": "mm", "objects": [ { "kind": "track", "x1": "1mm", "y1": "1mm", "x2": "25", "y2": "2mm" } ] })",
         "pcbhost: note: board.json: objects[0].x2: a bare number"},
        {R"({ "unit": "mm", "objects": [ { "kind": "track", "x1": "1mm", "y1": "1mm", "x2": "3mm", "y2": "1mm" } ] })",
         nullptr},
        {R"({ "objects": [ { "kind": "track", "x1": 10, "y1": 10, "x2": 100, "y2": 10 } ] })", nullptr},
    };
    for (const TCase& c : cases) {
        WriteFile(Dir / "board.json", c.Board);
        const auto run = Run(Pcbhost + " describe board.json", "2>&1 >/dev/null");
        EXPECT_EQ(run.Status, 0) << c.Board;
        if (!c.Note) {
            EXPECT_EQ(run.Output, "") << c.Board;
            continue;
        }
        EXPECT_EQ(run.Output.rfind(c.Note, 0), 0u) << run.Output;
        EXPECT_EQ(run.Output.find("note:", 10), std::string::npos) << "noted once: " << run.Output;
        EXPECT_EQ(Run(Pcbhost + " -q describe board.json", "2>&1 >/dev/null").Output, "");
    }
}

// The ```json blocks of the board-format document, in order.
std::vector<std::string> DocumentExamples() {
    const std::string text = ReadFile(DOCS_DIR "/board-format.md");
    std::vector<std::string> blocks;
    for (size_t at = 0; (at = text.find("```json\n", at)) != std::string::npos;) {
        at += 8;
        const size_t end = text.find("```", at);
        blocks.push_back(text.substr(at, end - at));
        at = end + 3;
    }
    return blocks;
}

// The document's first example, exported with every default answer: the
// track is written, nothing is left out and the file passes the checker.
TEST_F(UserOutput, FirstDocumentExampleExportsAVisibleBoard) {
    const std::vector<std::string> examples = DocumentExamples();
    ASSERT_FALSE(examples.empty());
    WriteFile(Dir / "board.json", examples.front());
    const auto run = Run(Pcbhost + " export board.json out.pcb");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(run.Output.find("negative coordinates"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("wrote out.pcb and out.Rep: no warnings\n"), std::string::npos) << run.Output;
    const std::string file = ReadFile(Dir / "out.pcb");
    EXPECT_NE(file.find("(line (pt 100mil 100mil) (pt 1100mil 100mil) (width 10mil) (netNameRef \"GND\") )"),
              std::string::npos)
        << file;
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb"));
}

// The document's example of a designator's position: relative to the
// reference point, turned with the component, mirrored on the bottom side.
TEST_F(UserOutput, DesignatorTextExampleLandsWhereTheDocumentSays) {
    std::string component;
    for (const std::string& example : DocumentExamples())
        if (example.find("\"designatorText\"") != std::string::npos) component = example;
    ASSERT_FALSE(component.empty());
    for (const auto& [side, place] : {std::pair{"", "900mil 1000mil"}, std::pair{", \"side\": \"bottom\"", "1100mil 1000mil"}}) {
        std::string placed = component;
        placed.insert(placed.rfind('}'), side);
        WriteFile(Dir / "board.json", "{ \"components\": [" + placed + "] }");
        const auto run = Run(Pcbhost + " describe board.json");
        EXPECT_NE(run.Output.find("Text \"R1\" at " + std::string(place)), std::string::npos) << run.Output;
    }
}

// The options that serve only tests of the plug-in stand in a group of their
// own, and each command's help lists only the options it takes.
TEST_F(UserOutput, HelpGroupsTheTestingOptions) {
    const char* const testing[] = {"--test-mode", "--status-button", "--view-report", "--parameter-buffer",
                                   "--format",    "--plugin",        "--pcb-module"};
    const std::string help = Run(Pcbhost + " --help").Output;
    const size_t group = help.find("\nTesting the plug-in:\n");
    ASSERT_NE(group, std::string::npos) << help;
    const std::string section = help.substr(group, help.find("\n\n", group + 1) - group);
    for (const char* option : testing) {
        EXPECT_NE(section.find("  " + std::string(option) + " "), std::string::npos) << option;
        EXPECT_EQ(help.substr(0, group).find(option), std::string::npos) << option << " outside its group";
    }
    struct TCase {
        const char* Command;
        std::vector<const char*> Takes, TakesNot;
    };
    const TCase cases[] = {
        {"export", {"--negative-coords", "--check", "--audit", "--format", "--test-mode"},
         {"--file-dialog", "--parameter-buffer", "--json"}},
        {"saver", {"--negative-coords", "--test-mode"}, {"--check", "--audit", "--file-dialog", "--format", "--json"}},
        {"command", {"--file-dialog", "--parameter-buffer"}, {"--check", "--format", "--json"}},
        {"describe", {"--json", "--pcb-module"}, {"--negative-coords", "--test-mode", "--plugin", "--check"}},
    };
    for (const TCase& c : cases) {
        const std::string commandHelp = Run(Pcbhost + " " + c.Command + " --help").Output;
        for (const char* option : c.Takes)
            EXPECT_NE(commandHelp.find("  " + std::string(option) + " "), std::string::npos) << c.Command << option;
        for (const char* option : c.TakesNot)
            EXPECT_EQ(commandHelp.find("\n  " + std::string(option) + " "), std::string::npos) << c.Command << option;
    }
}

// saver --help's example, run as written from the source tree's top.
TEST_F(UserOutput, SaverHelpExampleWorks) {
    const std::string help = Run(Pcbhost + " saver --help").Output;
    std::smatch example;
    ASSERT_TRUE(std::regex_search(help, example, std::regex(R"re(saver (examples/\S+)\s+"([^"]+)")re"))) << help;
    fs::create_directories(Dir / "examples");
    fs::copy_file(fs::path(EXAMPLES_DIR).parent_path() / example[1].str(), Dir / example[1].str());
    const auto run = Run(Pcbhost + " saver " + example[1].str() + " '" + example[2].str() + "'");
    EXPECT_EQ(run.Status, 0) << run.Output;
    std::smatch fileName;
    const std::string parameters = example[2].str();
    ASSERT_TRUE(std::regex_search(parameters, fileName, std::regex("FileName=([^|]+)"))) << parameters;
    const std::string target = fileName[1].str();
    EXPECT_NE(run.Output.find("wrote " + target), std::string::npos) << run.Output;
    EXPECT_TRUE(PassesOrvexcheck(Dir / target));
}

}  // namespace
