#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "Files.h"
#include "RunCommand.h"
#include "orvexcheck/Checker.h"

namespace {

using checkertest::Crlf;
using checkertest::Replace;
using orvexreader::TSeverity;

uint32_t LineOf(const std::string& text, const std::string& needle) {
    const size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return static_cast<uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1);
}

std::string Findings(const orvexcheck::TResult& result) { return orvexcheck::Report("f", result); }

TEST(Checker, WellFormedFilesPass) {
    const orvexcheck::TResult library = orvexcheck::CheckText(Crlf(checkertest::LibraryFile));
    EXPECT_EQ(library.Errors, 0u) << Findings(library);
    EXPECT_EQ(library.Warnings, 0u) << Findings(library);
    EXPECT_FALSE(library.PcbDesign);
    EXPECT_EQ(orvexcheck::Report("lib.pcb", library),
              "lib.pcb: library only: 3 pad styles, 1 via style, 2 text styles, 1 pattern, 1 component definition; "
              "0 errors, 0 warnings, 0 notes\n");

    const std::string design = Crlf(checkertest::DesignFile());
    const orvexcheck::TResult result = orvexcheck::CheckText(design);
    EXPECT_EQ(result.Errors, 0u) << Findings(result);
    EXPECT_TRUE(result.PcbDesign);
    // A pattern's layer contents for a layer outside the layer list (valid,
    // a note), and a class-to-class rule naming the class "A_B" as the rules
    // do, "A B".
    EXPECT_EQ(orvexcheck::Report("board.pcb", result),
              "board.pcb:" + std::to_string(LineOf(design, "(layerNumRef 0)")) +
                  ":22: note: layer number 0 has no layerDef (0 marks a layer outside the file's layer list)\n"
                  "board.pcb:" + std::to_string(LineOf(design, "(classNameRef \"A B\")")) +
                  ":5: warning: classNameRef \"A B\" names a net class by its full name; the netClass record writes "
                  "it as \"A_B\"\n"
                  "board.pcb: PCB design: 3 pad styles, 1 via style, 2 text styles, 1 pattern, 1 component "
                  "definition, 2 component instances, 2 nets, 2 net classes, 5 layers; 0 errors, 1 warning, 1 note\n");
}

// The file with the block from `from` up to `to` moved before `before`.
std::string Move(const std::string& text, const std::string& from, const std::string& to, const std::string& before) {
    const size_t begin = text.find(from), end = std::min(text.find(to), text.size());
    const std::string block = text.substr(begin, end - begin);
    std::string rest = text.substr(0, begin) + text.substr(end);
    return rest.insert(rest.find(before), block);
}

// Broken files: each is reported at the right line with a clear reason.
TEST(Checker, BrokenFilesAreReportedAtTheirLine) {
    const std::string good = Crlf(checkertest::DesignFile());
    struct Case {
        const char* What;
        std::string Text;
        std::string Marker;  // on the reported line
        const char* Message;
        TSeverity Severity = TSeverity::Error;
    } cases[] = {
        {"a missing \")\" in the middle of a pattern definition",
         Replace(good, "(defaultPinDes \"1\"))", "(defaultPinDes \"1\")"), "(pt -150mil 150mil)",
         "\"(pad\" is not closed"},
        {"a quoted value ending in a lone backslash", Replace(good, "(defaultPinDes \"2\")", "(defaultPinDes \"2\\\")"),
         "(defaultPinDes \"2", "ends in a lone backslash"},
        {"an undefined pad style", Replace(good, "(padStyleRef \"EF60X40TOP1\")", "(padStyleRef \"EF60X40TOP2\")"),
         "EF60X40TOP2", "padStyleRef \"EF60X40TOP2\" names no pad style defined in the file"},
        {"a node naming a missing instance", Replace(good, "(node \"U1\" \"2\")", "(node \"U3\" \"2\")"), "(node \"U3\"",
         "node \"U3\" names no component instance defined in the file"},
        {"two nets of one name", Replace(good, "  (netClass \"A_B\"", "  (net \"gnd\"\r\n  )\r\n  (netClass \"A_B\""),
         "(net \"gnd\"",
         "net \"gnd\" is defined twice"},
        {"a bare LF line end", Replace(good, "(program \"Halvard\" \"6.1.0\")\r\n", "(program \"Halvard\" \"6.1.0\")\n"),
         "(program", "the line ends in a bare LF"},
        {"a control byte", Replace(good, "(copyright \"(c) the makers\")", "(copyright \"(c) the\x1Bmakers\")"),
         "(copyright", "control byte 0x1B"},
        {"an undefined via style", Replace(good, "(viaStyleRef \"(Default)\")", "(viaStyleRef \"V:EX28Y28D121\")"),
         "(via ", "viaStyleRef \"V:EX28Y28D121\" names no via style"},
        {"an undefined text style",
         Replace(good, "\"100mil\" (textStyleRef \"(Default)\")", "\"100mil\" (textStyleRef \"T:H1W1\")"), "\"100mil\"",
         "textStyleRef \"T:H1W1\" names no text style"},
        {"an undefined pattern", Replace(good, "(patternRef \"DIP8_1\")", "(patternRef \"DIP8\")"), "(patternRef",
         "patternRef \"DIP8\" names no pattern definition"},
        {"an undefined component definition", Replace(good, "(compRef \"DIP8_1\")", "(compRef \"DIP8_2\")"),
         "(compRef \"DIP8_2", "compRef \"DIP8_2\" names no component definition"},
        {"a room naming a missing instance", Replace(good, "(refDesRef \"U2\")", "(refDesRef \"R2\")"),
         "(refDesRef \"R2\")", "refDesRef \"R2\" names no component instance"},
        {"an undefined net",
         Replace(good, "(netNameRef \"GND\")\r\n    )\r\n    (copperPour95", "(netNameRef \"GN D\")\r\n    )\r\n    (copperPour95"),
         "(netNameRef \"GN D\")", "netNameRef \"GN D\" names no net"},
        {"a rule naming an unknown net class", Replace(good, "(classNameRef \"Power\")", "(classNameRef \"Ground\")"),
         "(classNameRef \"Ground\")", "classNameRef \"Ground\" names no net class"},
        {"a layer number without layerDef",
         Replace(good, "(layerContents (layerNumRef 21)", "(layerContents (layerNumRef 22)"), "(layerNumRef 22)",
         "layer number 22 has no layerDef", TSeverity::Warning},
        {"two layers of one number", Replace(good, "(layerNum 21)", "(layerNum 6)"), "(layerNum 6)\r\n    (layerType Plane)",
         "layer number 6 is defined twice"},
        {"a pad style defined twice",
         Replace(good, "  (viaStyleDef", "  (padStyleDef \"ef60x40top1\"\r\n  )\r\n  (viaStyleDef"),
         "(padStyleDef \"ef60x40top1\"",
         "pad style \"ef60x40top1\" is defined twice; the first definition is on line 30, as \"EF60X40TOP1\" (names "
         "are compared without regard to case)"},
        {"numPins and compPin disagree", Replace(good, "(numPins 2)", "(numPins 3)"), "(numPins 3)",
         "numPins 3 but component definition \"DIP8_1\" has 2 compPin records"},
        {"numPads and padPinMap disagree", Replace(good, "        (padNum 2) (compPinRef \"2\")\r\n", ""), "(numPads 2)",
         "numPads 2 but component definition \"DIP8_1\" has 1 entries in its padPinMap"},
        {"a definition without a name", Replace(good, "(padStyleDef \"(Default)\"", "(padStyleDef Default"),
         "(padStyleDef Default", "\"(padStyleDef\" has no quoted name"},
        {"a wrong section name", Replace(good, "(netlist \"Netlist_1\"", "(netlist \"Netlist_2\""), "(netlist",
         "the netlist section is named \"Netlist_1\""},
        {"a record after the design", good + "(extra)\r\n", "(extra)", "unexpected top-level record"},
        {"a netlist without design", good.substr(0, good.find("(pcbDesign")), "(netlist",
         "followed by (pcbDesign \"PcbDesign_1\", which is missing"},
        {"the header after the library", Move(good, "(asciiHeader", "(library", "(netlist"), "(asciiHeader",
         "\"(asciiHeader\" must come before \"(library\""},
        {"the design before the netlist", Move(good, "(pcbDesign", "EOF", "(netlist"), "(netlist",
         "\"(netlist\" must come before \"(pcbDesign\""},
        {"a second library", good + "(library \"Library_1\"\r\n)\r\n", "(library \"Library_1\"\r\n)",
         "a second \"(library\" record; the first is on line 13"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.Text, good) << c.What;
        const orvexcheck::TResult result = orvexcheck::CheckText(c.Text);
        const size_t expected = c.Severity == TSeverity::Error ? result.Errors : result.Warnings;
        EXPECT_EQ(expected, c.Severity == TSeverity::Error ? 1u : 2u) << c.What << "\n" << Findings(result);
        const auto found = std::find_if(result.Findings.begin(), result.Findings.end(), [&](const auto& finding) {
            return finding.Severity == c.Severity && finding.Message.find(c.Message) != std::string::npos;
        });
        ASSERT_NE(found, result.Findings.end()) << c.What << "\n" << Findings(result);
        EXPECT_EQ(found->Line, LineOf(c.Text, c.Marker)) << c.What << "\n" << Findings(result);
    }
}

TEST(Checker, UnbalancedFileIsNotCheckedFurther) {
    const std::string text = Replace(Crlf(checkertest::DesignFile()), "(padStyleRef \"EF60X40TOP1\") ", "(padStyleRef \"X\" ");
    const orvexcheck::TResult result = orvexcheck::CheckText(text);
    EXPECT_EQ(result.Errors, 1u) << Findings(result);
    EXPECT_FALSE(result.Balanced);
    const std::string report = Findings(result);
    EXPECT_NE(report.find("f: not checked further (unbalanced parentheses); 1 error, 0 warnings, 0 notes\n"), std::string::npos)
        << report;
}

TEST(Checker, UnreadableFile) {
    const orvexcheck::TResult result = orvexcheck::CheckFile("/nonexistent/board.pcb");
    EXPECT_FALSE(result.Readable);
    EXPECT_EQ(orvexcheck::Report("board.pcb", result),
              "board.pcb: error: cannot read the file: No such file or directory\n");
}

TEST(Checker, ManyFindingsAreSummarised) {
    std::string text = Crlf(checkertest::LibraryFile);
    std::string lf;
    for (char c : text)
        if (c != '\r') lf += c;
    const orvexcheck::TResult result = orvexcheck::CheckText(lf + std::string(2000, '\n'));
    EXPECT_GT(result.Errors, orvexreader::TDiagnostics::Limit);
    EXPECT_NE(Findings(result).find("f: note: " + std::to_string(result.Dropped) + " more findings not shown\n"),
              std::string::npos);
}

#ifdef ORVEXCHECK
// The command: its output and exit status for good, broken and missing files.
TEST(Orvexcheck, ExitStatusAndOutput) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orvexcheck-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path good = dir / "good.pcb", bad = dir / "bad.pcb", missing = dir / "missing.pcb";
    std::ofstream(good, std::ios::binary) << Crlf(checkertest::LibraryFile);
    std::ofstream(bad, std::ios::binary) << Replace(Crlf(checkertest::LibraryFile), "\"P:EX60Y60D351\") (pt -150", "\"P\") (pt -150");
    auto run = [](const std::string& arguments, std::string& output) {
        const testsupport::TCommandResult result = testsupport::RunCommand("'" ORVEXCHECK "' " + arguments + " 2>&1");
        output += result.Output;
        return result.Status;
    };
    std::string output;
    EXPECT_EQ(run("'" + good.string() + "'", output), 0) << output;
    output.clear();
    EXPECT_EQ(run("'" + good.string() + "' '" + bad.string() + "'", output), 1) << output;
    EXPECT_NE(output.find(bad.string() + ":" + std::to_string(LineOf(Crlf(checkertest::LibraryFile), "(pad (padNum 1)")) +
                          ":25: error: padStyleRef \"P\" names no pad style defined in the file\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(good.string() + ": library only:"), std::string::npos) << output;
    output.clear();
    EXPECT_EQ(run("'" + bad.string() + "' '" + missing.string() + "'", output), 2) << output;
    output.clear();
    EXPECT_EQ(run("", output), 2);
    fs::remove_all(dir);
}
#endif

}  // namespace
