/*
 * Tests the orvexcheck checker as a library through CheckText, CheckFile and Report and, when
 * ORVEXCHECK names the built command, as a program through its exit status and output. Most cases
 * start from the CRLF form of a fixture file from Files.h, change one spot with Replace or Move,
 * and expect one finding whose line is found again with LineOf from a marker text. Findings
 * renders a result under the name "f", so expected report lines begin "f:". The command tests run
 * the program through RunCommand with standard error joined to standard output where they compare
 * its text. They write their files into a scratch folder: a pid-named temporary folder in the
 * first test, an OrvexcheckFiles fixture's ScratchDir in the rest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Files.h"
#include "RunCommand.h"
#include "orvexcheck/Checker.h"
#include "orvexcheck/Input.h"
#include "ScratchDir.h"

namespace {

using checkertest::Crlf;
using checkertest::Replace;
using orvexreader::TSeverity;

uint32_t LineOf(const std::string& text, const std::string& needle) {
    const size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return static_cast<uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1);
}

// The name "f" is what every expected report text in this file starts with.
std::string Findings(const orvexcheck::TResult& result) { return orvexcheck::Report("f", result); }

TEST(Checker, WellFormedFilesPass) {
    // The library fixture with CRLF line ends must be free of errors and warnings, and its summary
    // names it library only and counts its definitions.
    const orvexcheck::TResult library = orvexcheck::CheckText(Crlf(checkertest::LibraryFile));
    EXPECT_EQ(library.Errors, 0u) << Findings(library);
    EXPECT_EQ(library.Warnings, 0u) << Findings(library);
    EXPECT_FALSE(library.PcbDesign);
    EXPECT_EQ(orvexcheck::Report("lib.pcb", library),
              "lib.pcb: library only: 3 pad styles, 1 via style, 2 text styles, 1 pattern, 1 component definition; "
              "0 errors, 0 warnings, 0 notes\n");

    // The design fixture has no errors but does have one warning and one note, both checked in the
    // report below; later tests rely on that one warning.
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
    // When `to` is absent, min clamps npos to the text's size, so the block runs to the end of the
    // text.
    const size_t begin = text.find(from), end = std::min(text.find(to), text.size());
    const std::string block = text.substr(begin, end - begin);
    // The text without the block; `before` is searched in this shortened text, so its offset is
    // still right after the removal.
    std::string rest = text.substr(0, begin) + text.substr(end);
    // E.g. Move("ABC", "C", "Z", "A"): the block is "C", the rest "AB", and inserting at offset 0
    // gives "CAB".
    return rest.insert(rest.find(before), block);
}

// Broken files: each is reported at the right line with a clear reason.
TEST(Checker, BrokenFilesAreReportedAtTheirLine) {
    // Every case edits this CRLF design text, which is known to have no errors and exactly one
    // warning.
    const std::string good = Crlf(checkertest::DesignFile());
    // One broken file: its description, its text, a marker text that lies on the line the finding
    // must name, part of the expected message, and its severity.
    struct Case {
        const char* What;
        std::string Text;
        std::string Marker;  // on the reported line
        const char* Message;
        // Error unless stated; only the layer-number case expects a Warning.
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
        // A case whose text still equals the good file would test nothing, so the edit must have
        // changed it.
        ASSERT_NE(c.Text, good) << c.What;
        const orvexcheck::TResult result = orvexcheck::CheckText(c.Text);
        // For a warning case the good file's own warning is already counted, so the added one
        // makes 2; an error case must add exactly 1 error.
        const size_t expected = c.Severity == TSeverity::Error ? result.Errors : result.Warnings;
        EXPECT_EQ(expected, c.Severity == TSeverity::Error ? 1u : 2u) << c.What << "\n" << Findings(result);
        // The message only has to contain the case's text, so cases can name just the distinctive
        // part of a longer message.
        const auto found = std::find_if(result.Findings.begin(), result.Findings.end(), [&](const auto& finding) {
            return finding.Severity == c.Severity && finding.Message.find(c.Message) != std::string::npos;
        });
        ASSERT_NE(found, result.Findings.end()) << c.What << "\n" << Findings(result);
        // The marker can lie on a line other than the edited one: the missing ")" is reported at
        // the line holding "(pt -150mil 150mil)", and the misplaced header where "(asciiHeader"
        // now stands after the move.
        EXPECT_EQ(found->Line, LineOf(c.Text, c.Marker)) << c.What << "\n" << Findings(result);
    }
}

TEST(Checker, UnbalancedFileIsNotCheckedFurther) {
    // Dropping the ")" leaves an open parenthesis; "X" is also no defined pad style, yet exactly
    // one error is expected, so that check must not run once the nesting is wrong.
    const std::string text = Replace(Crlf(checkertest::DesignFile()), "(padStyleRef \"EF60X40TOP1\") ", "(padStyleRef \"X\" ");
    const orvexcheck::TResult result = orvexcheck::CheckText(text);
    EXPECT_EQ(result.Errors, 1u) << Findings(result);
    EXPECT_FALSE(result.Balanced);
    const std::string report = Findings(result);
    // The summary gives the reason instead of the definition counts.
    EXPECT_NE(report.find("f: not checked further (unbalanced parentheses); 1 error, 0 warnings, 0 notes\n"), std::string::npos)
        << report;
}

TEST(Checker, UnreadableFile) {
    // The whole report of a file that cannot be opened is one error line with the system's reason,
    // and no summary line.
    const orvexcheck::TResult result = orvexcheck::CheckFile("/nonexistent/board.pcb");
    EXPECT_FALSE(result.Readable);
    EXPECT_EQ(orvexcheck::Report("board.pcb", result),
              "board.pcb: error: cannot read the file: No such file or directory\n");
}

TEST(Checker, ManyFindingsAreSummarised) {
    std::string text = Crlf(checkertest::LibraryFile);
    // Each added line holds control byte 0x01, so there are far more errors than the diagnostics
    // limit.
    for (int line = 0; line < 2000; ++line) text += "\x01\r\n";
    const orvexcheck::TResult result = orvexcheck::CheckText(text);
    // Errors counts every finding, including those beyond the limit that are not listed.
    EXPECT_GT(result.Errors, orvexreader::TDiagnostics::Limit);
    // The findings not listed are named by their count, Dropped, in one closing note.
    EXPECT_NE(Findings(result).find("f: note: " + std::to_string(result.Dropped) + " more findings not shown\n"),
              std::string::npos);
}

// Values no reader can use: each is one error at its line, naming the record
// and saying what is wrong.
TEST(Checker, ValuesAReaderCannotUseAreErrors) {
    const std::string good = Crlf(checkertest::DesignFile());
    const std::string loop = "  (patternDefExtended \"LOOP_2\"\r\n    (pattern (patternRef \"DIP8_1\") )\r\n  )\r\n";
    const struct {
        const char* What;
        std::string Text;
        std::string Marker;  // on the reported line
        const char* Message;
    } cases[] = {
        {"a coordinate that is a word", Replace(good, "(pt -150mil 150mil)", "(pt nan 150mil)"), "(pt nan",
         "\"(pt nan\": nan is not a number"},
        {"a coordinate beyond every double", Replace(good, "(pt -150mil 150mil)", "(pt 1e400mil 150mil)"), "1e400mil",
         "\"(pt 1e400mil\": not a finite number"},
        {"a point without coordinates", Replace(good, "(pt -150mil 150mil)", "(pt)"), "(pt)",
         "\"(pt\" needs both coordinates, x and y; it has 0"},
        {"a point with one coordinate", Replace(good, "(pt -150mil 150mil)", "(pt 1mil)"), "(pt 1mil)",
         "needs both coordinates, x and y; it has 1"},
        {"a negative width", Replace(good, "(width 10mil)", "(width -5mil)"), "(width -5mil)",
         "\"(width -5mil\": a width cannot be negative"},
        {"a negative hole", Replace(good, "(holeDiam 35mil)", "(holeDiam -1mil)"), "(holeDiam -1mil)",
         "\"(holeDiam -1mil\": a holeDiam cannot be negative"},
        {"a width without value", Replace(good, "(width 10mil)", "(width)"), "(width)", "\"(width\" needs one value; it has 0"},
        {"a size in quotes", Replace(good, "(shapeWidth 60mil)", "(shapeWidth \"60\")"), "(shapeWidth \"60\")",
         "\"60\" is not a number"},
        {"an unknown file unit", Replace(good, "(fileUnits Mil)", "(fileUnits Furlong)"), "(fileUnits",
         "\"(fileUnits Furlong\": unknown file unit; the format knows Mil, MM"},
        {"a bare length beyond every double in a metric file",
         Replace(Replace(good, "(fileUnits Mil)", "(fileUnits MM)"), "(width 10mil)", "(width 1e307)"),
         "(width 1e307)", "\"(width 1e307\": not a finite number of mil"},
        {"a rotation that is a word", Replace(good, "(rotation 90.0)", "(rotation inf)"), "(rotation inf)",
         "inf is not a number"},
        {"an angle with a unit", Replace(good, "(rotation 90.0)", "(rotation 90mil)"), "(rotation 90mil)",
         "an angle in degrees takes no unit"},
        {"a pad number with a fraction", Replace(good, "(padNum 1) (padStyleRef", "(padNum 1.5) (padStyleRef"),
         "(padNum 1.5)", "\"(padNum 1.5\": not a whole number"},
        {"a negative count", Replace(good, "(numParts 1)", "(numParts -1)"), "(numParts -1)",
         "\"(numParts -1\": a numParts cannot be negative"},
        {"an unknown pad shape", Replace(good, "(padShapeType Oval)", "(padShapeType Blob)"), "(padShapeType Blob)",
         "unknown pad shape type"},
        {"a flag that is neither True nor False", Replace(good, "(isVisible True)", "(isVisible Yes)"),
         "(isVisible Yes)", "\"(isVisible Yes\": unknown flag; the format knows True, False"},
        {"a number of no known record beyond every double", Replace(good, "(copyright \"(c) the makers\")", "(copyright 1e999)"),
         "(copyright", "1e999 is not a finite number"},
        {"a separate unit that makes a point of four values", Replace(good, "(pt -0.00001 mm -0.00001 mm)", "(pt -0.00001 mm -0.00001 mm 3)"),
         "(pt -0.00001 mm -0.00001 mm 3)", "needs both coordinates, x and y; it has 3"},
        {"a pattern placing itself",
         Replace(good, "        (line (pt -160mil 210mil)", "        (pattern (patternRef \"dip8_1\") )\r\n        (line (pt -160mil 210mil)"),
         "(patternRef \"dip8_1\")", "pattern definition \"DIP8_1\" places itself: a reader would place it without end"},
        {"two patterns placing each other",
         Replace(Replace(good, "  (compDef \"DIP8_1\"", loop + "  (compDef \"DIP8_1\""), "        (line (pt -160mil 210mil)",
                 "        (pattern (patternRef \"LOOP_2\") )\r\n        (line (pt -160mil 210mil)"),
         "(pattern (patternRef \"DIP8_1\") )", "pattern definition \"DIP8_1\" places itself through \"LOOP_2\""},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.Text, good) << c.What;
        const orvexcheck::TResult result = orvexcheck::CheckText(c.Text);
        EXPECT_EQ(result.Errors, 1u) << c.What << "\n" << Findings(result);
        const auto found = std::find_if(result.Findings.begin(), result.Findings.end(), [&](const auto& finding) {
            return finding.Severity == TSeverity::Error && finding.Message.find(c.Message) != std::string::npos;
        });
        ASSERT_NE(found, result.Findings.end()) << c.What << "\n" << Findings(result);
        EXPECT_EQ(found->Line, LineOf(c.Text, c.Marker)) << c.What << "\n" << Findings(result);
    }
}

// A file that is no file of the format is one error, not one per line.
TEST(Checker, AFileOfAnotherKindIsOneError) {
    // JSON-like text with brackets, open parentheses and control bytes, but no magic line: only
    // the magic line is reported.
    const orvexcheck::TResult result = orvexcheck::CheckText("{\"objects\": [\n(((\n\x01\x02\n");
    EXPECT_FALSE(result.OrvexFile);
    EXPECT_EQ(Findings(result),
              "f:1:1: error: line 1 is not the magic line ORVEX_ASCII \"<file name>\": not a file of the format\n"
              "f: not checked further (not an Orvex file); 1 error, 0 warnings, 0 notes\n");
    // A broken magic line is still a file of the format, checked further.
    const orvexcheck::TResult broken = orvexcheck::CheckText(Replace(Crlf(checkertest::LibraryFile), "ORVEX_ASCII \"", "ORVEX_ASCII "));
    EXPECT_TRUE(broken.OrvexFile);
    EXPECT_EQ(broken.Errors, 1u) << Findings(broken);
}

// LF line ends: one error with their count, at the first; the rest is checked as usual.
TEST(Checker, BareLineEndsAreOneErrorWithTheirCount) {
    // The fixture itself, before Crlf, ends every line in a bare LF.
    const std::string lf = checkertest::LibraryFile;
    const orvexcheck::TResult result = orvexcheck::CheckText(lf);
    // The expected count in the message is the number of LF bytes, one per line.
    const std::string lines = std::to_string(std::count(lf.begin(), lf.end(), '\n'));
    EXPECT_EQ(result.Errors, 1u) << Findings(result);
    EXPECT_NE(Findings(result).find("f:1:" + std::to_string(lf.find('\n') + 1) + ": error: " + lines +
                                    " lines end in a bare LF, the first here: every line ends in CR LF\n"),
              std::string::npos)
        << Findings(result);
    // A second, unrelated error still shows up, so the LF error does not stop the check: 1 for the
    // line ends plus 1 for pad style "P".
    const orvexcheck::TResult broken = orvexcheck::CheckText(Replace(lf, "(padStyleRef \"P:EX60Y60D351\")", "(padStyleRef \"P\")"));
    EXPECT_EQ(broken.Errors, 2u) << Findings(broken);

    // Just one bare LF, at the end of the "(fileUnits Mil)" line; the message then takes the
    // singular form without a count.
    const std::string one = Replace(Crlf(lf), "(fileUnits Mil)\r\n", "(fileUnits Mil)\n");
    const orvexcheck::TResult single = orvexcheck::CheckText(one);
    EXPECT_EQ(single.Errors, 1u) << Findings(single);
    EXPECT_NE(Findings(single).find("f:" + std::to_string(LineOf(one, "(fileUnits Mil)")) +
                                    ":18: error: the line ends in a bare LF: every line ends in CR LF\n"),
              std::string::npos)
        << Findings(single);
}

#ifdef ORVEXCHECK
// The command: its output and exit status for good, broken and missing files.
TEST(Orvexcheck, ExitStatusAndOutput) {
    namespace fs = std::filesystem;
    // The process id keeps concurrent test runs apart.
    const fs::path dir = fs::temp_directory_path() / ("orvexcheck-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path good = dir / "good.pcb", bad = dir / "bad.pcb", missing = dir / "missing.pcb";
    // Binary mode writes the CR LF pairs as they are.
    std::ofstream(good, std::ios::binary) << Crlf(checkertest::LibraryFile);
    // "P" is no pad style of the file, so bad.pcb has one error.
    std::ofstream(bad, std::ios::binary) << Replace(Crlf(checkertest::LibraryFile), "\"P:EX60Y60D351\") (pt -150", "\"P\") (pt -150");
    // Appends what the command printed, standard error included, to output and returns its exit
    // status.
    auto run = [](const std::string& arguments, std::string& output) {
        const testsupport::TCommandResult result = testsupport::RunCommand("'" ORVEXCHECK "' " + arguments + " 2>&1");
        output += result.Output;
        return result.Status;
    };
    std::string output;
    // A file without errors exits with 0.
    EXPECT_EQ(run("'" + good.string() + "'", output), 0) << output;
    output.clear();
    // Any file with errors makes the status 1, yet the good file's summary is still printed.
    EXPECT_EQ(run("'" + good.string() + "' '" + bad.string() + "'", output), 1) << output;
    EXPECT_NE(output.find(bad.string() + ":" + std::to_string(LineOf(Crlf(checkertest::LibraryFile), "(pad (padNum 1)")) +
                          ":25: error: padStyleRef \"P\" names no pad style defined in the file\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(good.string() + ": library only:"), std::string::npos) << output;
    output.clear();
    // A file that cannot be read makes the status 2, even next to a file with errors.
    EXPECT_EQ(run("'" + bad.string() + "' '" + missing.string() + "'", output), 2) << output;
    output.clear();
    // No file named at all is also status 2.
    EXPECT_EQ(run("", output), 2);
    fs::remove_all(dir);
}

// A scratch folder of the command tests, removed with the fixture.
class OrvexcheckFiles : public testing::Test {
protected:
    // Writes the text byte for byte into the scratch folder and returns the path for the command
    // line.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = (Dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Reads the whole file byte for byte, so CR LF pairs survive the comparison.
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // orvexcheck with the arguments, standard error joined to standard output.
    static testsupport::TCommandResult Run(const std::string& arguments) {
        return testsupport::RunCommand("'" ORVEXCHECK "' " + arguments + " 2>&1");
    }

    // Scratch is declared before Dir, so it is built first and Dir can take its path.
    testsupport::ScratchDir Scratch{"orvexcheck-files"};
    std::filesystem::path Dir = Scratch.Path();
};

// Single quotes keep names with spaces or double quotes, such as broken "q".pcb, one shell
// argument.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// What cannot be read is one line and exit status 2, at once: no abort on a
// directory or an endless device, no wait for a FIFO's writer.
TEST_F(OrvexcheckFiles, WhatCannotBeReadIsOneLine) {
    const std::string fifo = (Dir / "fifo").string();
    // A FIFO with no writer: opening it for reading would wait for one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (Dir / "large.pcb").string();
    std::ofstream(large, std::ios::binary) << "ORVEX_ASCII \"x\"\r\n";
    // resize_file extends the file without writing its bytes, so a file one byte past the limit
    // costs little disk.
    std::filesystem::resize_file(large, orvexcheck::LargestFile + 1);  // sparse
    const struct {
        std::string Arguments;
        std::string Says;
    } cases[] = {
        {Quote(Dir.string()), Dir.string() + ": error: cannot read the file: is a directory\n"},
        {"/dev/zero", "/dev/zero: error: cannot read the file: is no regular file\n"},
        {Quote(fifo), fifo + ": error: cannot read the file: is no regular file\n"},
        {Quote(large), large + ": error: cannot read the file: is larger than 4 GiB, more than orvexcheck can hold\n"},
    };
    // A directory, an endless device, a FIFO and a file over the limit: each is refused before
    // anything is read from it.
    for (const auto& c : cases) {
        // timeout ends a wait that would otherwise hang the test (status 124).
        const testsupport::TCommandResult result =
            testsupport::RunCommand("timeout 20 '" ORVEXCHECK "' " + c.Arguments + " 2>&1");
        EXPECT_EQ(result.Status, 2) << c.Arguments << "\n" << result.Output;
        // The whole output is the one error line: no summary follows it.
        EXPECT_EQ(result.Output, c.Says);
    }
}

// The picture never replaces the checked file, under any of its names.
TEST_F(OrvexcheckFiles, ThePictureIsNeverTheCheckedFile) {
    const std::string file = Write("board.pcb", Crlf(checkertest::LibraryFile));
    const std::string link = (Dir / "link.pcb").string();
    // A second directory entry of the same file.
    std::filesystem::create_hard_link(file, link);
    // The same path, the path with "." inside, and the hard link: each names the checked file and
    // must be caught.
    for (const std::string& picture : {file, (Dir / "." / "board.pcb").string(), link}) {
        const testsupport::TCommandResult result = Run(Quote(file) + " --svg " + Quote(picture));
        // Refused with status 2 before anything is written.
        EXPECT_EQ(result.Status, 2) << result.Output;
        EXPECT_EQ(result.Output, "orvexcheck: the picture " + picture + " would replace the checked file " + file +
                                     ": they are the same file (see orvexcheck --help)\n");
        // The checked file keeps its bytes after every attempt.
        EXPECT_EQ(ReadAll(file), Crlf(checkertest::LibraryFile));
    }
}

// Started with standard streams closed, orvexcheck's own lines never land in
// the picture: it is the same as with the streams open.
TEST_F(OrvexcheckFiles, ClosedStandardStreamsTakeNoFilesPlace) {
    const std::string file = Write("board.pcb", Crlf(checkertest::DesignFile()));
    const std::string open = (Dir / "open.svg").string(), closed = (Dir / "closed.svg").string();
    // The reference picture, written with all standard streams open.
    ASSERT_EQ(Run(Quote(file) + " --svg " + Quote(open)).Status, 0);
    const std::string command = "'" ORVEXCHECK "' " + Quote(file) + " --svg " + Quote(closed);
    // With descriptors 0 to 2 closed, the next file opened gets one of their numbers, so the
    // picture could receive lines meant for standard output or error; the command must still
    // succeed.
    EXPECT_EQ(testsupport::RunCommand(command + " <&- >&- 2>&-").Status, 0);
    const std::string picture = ReadAll(closed);
    EXPECT_EQ(picture, ReadAll(open));
    // The summary text and the picture message stay out of the SVG.
    EXPECT_EQ(picture.find("PCB design:"), std::string::npos);
    EXPECT_EQ(picture.find("picture of"), std::string::npos);
}

// -q: the summary lines alone; --strict: a warning fails as an error does.
TEST_F(OrvexcheckFiles, QuietAndStrict) {
    const std::string design = Write("design.pcb", Crlf(checkertest::DesignFile()));  // a warning and a note
    const std::string library = Write("library.pcb", Crlf(checkertest::LibraryFile));
    // A warning and a note alone still give status 0.
    const testsupport::TCommandResult full = Run(Quote(design) + " " + Quote(library));
    EXPECT_EQ(full.Status, 0) << full.Output;
    std::string summaries;
    std::istringstream lines(full.Output);
    // Keeps only the summary lines, found by their fixed text after the .pcb name.
    for (std::string line; std::getline(lines, line);)
        if (line.find(".pcb: PCB design: ") != std::string::npos || line.find(".pcb: library only: ") != std::string::npos)
            summaries += line + "\n";
    const testsupport::TCommandResult quiet = Run("-q " + Quote(design) + " " + Quote(library));
    EXPECT_EQ(quiet.Status, 0);
    // -q prints exactly those summary lines and nothing else.
    EXPECT_EQ(quiet.Output, summaries);
    // One summary per file.
    EXPECT_EQ(std::count(summaries.begin(), summaries.end(), '\n'), 2);

    // --strict makes the design's one warning fail with 1.
    EXPECT_EQ(Run("--strict " + Quote(design)).Status, 1);
    // The library has no warnings, so --strict still passes it.
    EXPECT_EQ(Run("--strict -q " + Quote(library)).Status, 0);  // notes do not fail
    // An unreadable file keeps its status 2 under --strict.
    EXPECT_EQ(Run("--strict " + Quote(design) + " " + Quote((Dir / "missing.pcb").string())).Status, 2);
}

// --json says what the text says: the same files, findings, counts and totals.
TEST_F(OrvexcheckFiles, JsonSaysWhatTheTextSays) {
    // One file for each outcome: a checked design, a library with one error and a quote in its
    // name, a text file of another kind, and a file that does not exist.
    const std::string design = Write("design.pcb", Crlf(checkertest::DesignFile()));
    const std::string broken = Write("broken \"q\".pcb", Replace(Crlf(checkertest::LibraryFile), "(width 10mil)", "(width -1mil)"));
    const std::string other = Write("other.txt", "not a board\n");
    const std::string missing = (Dir / "missing.pcb").string();
    const std::string files[] = {design, broken, other, missing};
    std::string arguments;
    for (const std::string& file : files) arguments += " " + Quote(file);
    // Only standard output is compared, so no 2>&1 here.
    const testsupport::TCommandResult text = testsupport::RunCommand("'" ORVEXCHECK "'" + arguments);
    const testsupport::TCommandResult json = testsupport::RunCommand("'" ORVEXCHECK "' --json" + arguments);
    EXPECT_EQ(json.Status, text.Status);
    // The missing file makes both runs exit with 2.
    EXPECT_EQ(json.Status, 2);
    const nlohmann::json parsed = nlohmann::json::parse(json.Output);
    ASSERT_EQ(parsed["files"].size(), std::size(files));
    // The picture key appears only when --svg names a picture.
    EXPECT_FALSE(parsed.contains("picture"));
    // The text rebuilt from the JSON is the text.
    std::string rebuilt;
    // Each JSON entry is turned back into a TResult and rendered with Report, so the JSON must
    // carry everything Report prints.
    for (const nlohmann::json& file : parsed["files"]) {
        const std::string name = file["file"];
        orvexcheck::TResult result;
        result.Readable = file["readable"];
        // An unreadable file's entry carries its error text instead of findings and counts.
        if (!result.Readable) {
            rebuilt += name + ": error: " + file["error"].get<std::string>() + "\n";
            continue;
        }
        for (const nlohmann::json& finding : file["findings"]) {
            const std::string severity = finding["severity"];
            // Field order of a finding: line, column, severity, message.
            result.Findings.push_back({finding["line"], finding["column"],
                                       severity == "error"     ? TSeverity::Error
                                       : severity == "warning" ? TSeverity::Warning
                                                               : TSeverity::Note,
                                       finding["message"]});
        }
        // "more" holds the count of findings not listed, Dropped.
        result.Dropped = file["more"];
        result.Errors = file["errors"];
        result.Warnings = file["warnings"];
        result.Notes = file["notes"];
        // An unchecked file gives a reason in place of counts; each reason string sets back the
        // flag that stopped the check.
        if (!file["checked"].get<bool>()) {
            result.OrvexFile = file["reason"] != "not an Orvex file";
            result.Balanced = file["reason"] != "unbalanced parentheses";
        } else {
            result.PcbDesign = file["kind"] == "PCB design";
            const nlohmann::json& counts = file["counts"];
            // The last four counts use value with 0, so entries without those keys still rebuild.
            result.Counts = {counts["padStyles"], counts["viaStyles"], counts["textStyles"], counts["patterns"],
                             counts["componentDefinitions"], counts.value("componentInstances", 0u),
                             counts.value("nets", 0u), counts.value("netClasses", 0u), counts.value("layers", 0u)};
        }
        rebuilt += orvexcheck::Report(name, result);
    }
    // The rebuilt text must match the plain output byte for byte.
    EXPECT_EQ(rebuilt, text.Output);

    // -q leaves the findings out; a picture is named.
    const std::string picture = (Dir / "design.svg").string();
    const nlohmann::json quiet =
        nlohmann::json::parse(testsupport::RunCommand("'" ORVEXCHECK "' -q --json " + Quote(design) + " --svg " + Quote(picture)).Output);
    // With -q the findings array is left out, but the counts, such as the design's one warning,
    // stay.
    EXPECT_FALSE(quiet["files"][0].contains("findings"));
    EXPECT_EQ(quiet["files"][0]["warnings"], 1);
    // The picture is named together with the checked file it shows.
    EXPECT_EQ(quiet["picture"], (nlohmann::json{{"file", picture}, {"of", design}}));
}
#endif

}  // namespace
