/*
 * End-to-end tests of the pcbhost binary, run through a shell with TMPDIR pointing at a scratch
 * subdirectory. Each test checks the exit status, the joined standard output and error text, and
 * the files left on disk. The Pcbhost fixture writes a one-track board and builds quoted command
 * lines. PrePasses adds helpers that export with --describe-after and compare the board printed
 * after the call with a plain describe of the same input. Most tests finish by requiring the
 * temporary directory to be empty, so scratch files must be removed on failure too.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CheckOutput.h"
#include "FileText.h"
#include "RunCommand.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using checkoutput::PassesOrvexcheck;

using testsupport::ReadFile;
using testsupport::WriteFile;

using TRun = testsupport::TCommandResult;

class Pcbhost : public testing::Test {
protected:
    // tmp must exist before any Run or TempDirEmpty call. fs::is_empty throws on a missing path,
    // and pcbhost receives it as TMPDIR.
    void SetUp() override {
        fs::create_directories(Dir / "tmp");
        WriteFile(Dir / "board.json", R"({ "nets": ["GND"], "objects": [
            { "kind": "track", "x1": 0, "y1": 0, "x2": 1000, "y2": 0, "width": 10, "net": "GND" } ] })");
    }

    // Runs pcbhost with the scratch directory as its temporary directory.
    TRun Run(const std::string& arguments) {
        // PCBHOST is a string literal, so it joins the adjacent quote literals at compile time.
        // The arguments are pasted in unquoted, so callers quote paths themselves through Q or
        // Board. 2>&1 puts standard error into Output as well.
        const std::string command =
            "TMPDIR='" + (Dir / "tmp").string() + "' '" PCBHOST "' " + arguments + " 2>&1";
        return testsupport::RunCommand(command);
    }
    // Most tests assert this after a run, so a leftover temporary file from a success or a failure
    // fails the test.
    bool TempDirEmpty() { return fs::is_empty(Dir / "tmp"); }
    std::string Board() { return "'" + (Dir / "board.json").string() + "'"; }
    std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

    // Scratch is declared before Dir, so it is built first; Dir's initializer depends on that
    // order.
    testsupport::ScratchDir Scratch{"cli-test"};
    fs::path Dir = Scratch.Path();
};

// The file must start with ORVEX_ASCII and the quoted full target path, using CRLF line ends. The
// report takes the target's stem with .Rep. The report's last 13 characters are CRLF, a space,
// CRLF, EndLog and CRLF: 2+1+2+6+2.
TEST_F(Pcbhost, ExportWritesTheSkeletonAndTheReport) {
    const TRun run = Run("export " + Board() + " " + Q(Dir / "out.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("ExportFileFromPcb: True"), std::string::npos);
    const std::string text = ReadFile(Dir / "out.pcb");
    // rfind(prefix, 0) == 0 is a starts-with test: the search can only match at position 0.
    EXPECT_EQ(text.rfind("ORVEX_ASCII \"" + (Dir / "out.pcb").string() + "\"\r\n\r\n(asciiHeader\r\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\r\n(library \"Library_1\"\r\n"), std::string::npos);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb"));
    const std::string report = ReadFile(Dir / "out.Rep");
    EXPECT_EQ(report.rfind("Export log for : out.Rep\r\n", 0), 0u);
    EXPECT_EQ(report.substr(report.size() - 13), "\r\n \r\nEndLog\r\n");
    EXPECT_TRUE(TempDirEmpty());
}

TEST_F(Pcbhost, UnrecognisedDescriptionWritesNothing) {
    // One description differs only in case and the other only by a trailing space. Both are
    // refused with status 3, so the format description must match exactly.
    for (const char* format : {"'v-orn ascii file (*.pcb)'", "'V-ORN ASCII File (*.PCB) '"}) {
        const TRun run = Run("--format " + std::string(format) + " export " + Board() + " " + Q(Dir / "out.pcb"));
        EXPECT_EQ(run.Status, 3) << run.Output;
        EXPECT_NE(run.Output.find("ExportFileFromPcb: False"), std::string::npos);
        EXPECT_FALSE(fs::exists(Dir / "out.pcb"));
        EXPECT_FALSE(fs::exists(Dir / "out.Rep"));
        EXPECT_TRUE(TempDirEmpty());
    }
}

TEST_F(Pcbhost, MissingDirectoryAnsweredNoLeavesNothingBehind) {
    // --create-dir no answers the host's question. The export then ends with status 7 and the
    // missing directory is not created.
    const TRun run = Run("--create-dir no export " + Board() + " " + Q(Dir / "new/out.pcb"));
    EXPECT_EQ(run.Status, 7) << run.Output;
    EXPECT_NE(run.Output.find("Directory does not exist, Create? -> No"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("pcbhost: nothing was written to " + (Dir / "new/out.pcb").string() +
                              ": \"Directory does not exist, Create?\" was answered No\n"),
              std::string::npos)
        << run.Output;
    EXPECT_FALSE(fs::exists(Dir / "new"));
    EXPECT_TRUE(TempDirEmpty());
}

TEST_F(Pcbhost, MissingDirectoryAnsweredYesIsCreated) {
    // Yes creates both missing levels, new and deeper, in one step.
    const TRun run = Run("--create-dir yes export " + Board() + " " + Q(Dir / "new/deeper/out.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(fs::exists(Dir / "new/deeper/out.pcb"));
    EXPECT_TRUE(fs::exists(Dir / "new/deeper/out.Rep"));
    EXPECT_TRUE(PassesOrvexcheck(Dir / "new/deeper/out.pcb"));
}

TEST_F(Pcbhost, UnlockedTargetIsReplaced) {
    WriteFile(Dir / "out.pcb", "old");
    const TRun run = Run("export " + Board() + " " + Q(Dir / "out.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(ReadFile(Dir / "out.pcb").rfind("ORVEX_ASCII", 0), 0u);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb"));
}

// The ~$ lock file names another computer, user and process. The old target keeps its bytes and
// the run ends with status 7. --verbose is needed for the Message and OpenObject lines to appear.
TEST_F(Pcbhost, TargetLockedByAnotherUserKeepsItsContent) {
    WriteFile(Dir / "out.pcb", "old");
    WriteFile(Dir / "~$out.pcb_loc", "ComputerName=ELSEWHERE\r\nUserName=alice\r\nProcessID=1\r\n");
    const TRun run = Run("--verbose export " + Board() + " " + Q(Dir / "out.pcb"));
    EXPECT_EQ(run.Status, 7) << run.Output;
    EXPECT_NE(run.Output.find("pcbhost: nothing was written to " + (Dir / "out.pcb").string() +
                              ": out.pcb is used by alice on ELSEWHERE."),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(ReadFile(Dir / "out.pcb"), "old");
    EXPECT_NE(run.Output.find("Message [Locked File] out.pcb is used by alice on ELSEWHERE. You will not be able "
                              "to save your changes."),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("WorkspaceManager:OpenObject FileName=" + (Dir / "out.pcb").string()),
              std::string::npos);
    EXPECT_TRUE(TempDirEmpty());
}

TEST_F(Pcbhost, TestModeErrorBoxEndsTheHost) {
    WriteFile(Dir / "file", "x");
    // A regular file named "file" sits where a directory is needed, so creating file/sub fails.
    // --test-mode turns the error box into exit status 1.
    const TRun run = Run("--test-mode --create-dir yes export " + Board() + " " + Q(Dir / "file/sub/out.pcb"));
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("ShowDialogWithCaption withError Unable to Create Directory\n"), std::string::npos)
        << run.Output;
}

// FileType is matched case-sensitively: LIA writes and lia gives status 7 with no file. A saver
// call without a parameter string also ends with 7.
TEST_F(Pcbhost, SaverExportsLiaFiles) {
    const TRun run = Run("saver " + Board() + " 'FileName=" + (Dir / "lib.pcb").string() + "|FileType=LIA'");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("Orvex16Saver: 0"), std::string::npos);
    EXPECT_TRUE(fs::exists(Dir / "lib.pcb"));
    EXPECT_TRUE(PassesOrvexcheck(Dir / "lib.pcb"));
    const TRun other = Run("saver " + Board() + " 'FileName=" + (Dir / "x.pcb").string() + "|FileType=lia'");
    EXPECT_EQ(other.Status, 7) << other.Output;
    EXPECT_FALSE(fs::exists(Dir / "x.pcb"));
    EXPECT_EQ(Run("saver " + Board()).Status, 7);
}

TEST_F(Pcbhost, BadBoardDescriptionIsAClearError) {
    // The misspelt layer must be reported with both the file name and the JSON path
    // objects[0].layer. A missing board file is likewise status 2.
    WriteFile(Dir / "bad.json", "{ \"objects\": [ { \"kind\": \"track\", \"layer\": \"TopLayr\" } ] }");
    const TRun run = Run("export " + Q(Dir / "bad.json") + " " + Q(Dir / "out.pcb"));
    EXPECT_EQ(run.Status, 2) << run.Output;
    EXPECT_NE(run.Output.find("bad.json"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("objects[0].layer"), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(Dir / "out.pcb"));
    const TRun missing = Run("export " + Q(Dir / "nothing.json") + " " + Q(Dir / "out.pcb"));
    EXPECT_EQ(missing.Status, 2) << missing.Output;
    EXPECT_NE(missing.Output.find("nothing.json"), std::string::npos) << missing.Output;
}

#ifdef PARTIAL_PCB_MODULE
// An older host lacks some functions (among them the progress display's
// start): the plug-in still exports, and what it cannot ask keeps its default.
TEST_F(Pcbhost, ExportsWithAHostThatLacksFunctions) {
    // Against the reduced module, the missing progress start leaves an empty caption ("Progress
    // \"\"") and no Renaming step appears. The export still completes and passes the checker.
    const TRun run = Run("--trace-progress --pcb-module '" PARTIAL_PCB_MODULE "' export " + Board() + " " +
                         Q(Dir / "out.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("Progress \"\""), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("Progress \"Renaming"), std::string::npos) << run.Output;
    EXPECT_NE(ReadFile(Dir / "out.pcb").find("\r\n(library \"Library_1\"\r\n"), std::string::npos);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb"));
    EXPECT_TRUE(fs::exists(Dir / "out.Rep"));
}
#endif

TEST_F(Pcbhost, ReportNeverTakesTheTargetsPlace) {
    // A target whose own extension is .Rep gets .Rep appended for its report, board.Rep.Rep,
    // rather than having the report overwrite it.
    const TRun run = Run("export " + Board() + " " + Q(Dir / "board.Rep"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(ReadFile(Dir / "board.Rep").rfind("ORVEX_ASCII", 0), 0u);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "board.Rep"));
    EXPECT_EQ(ReadFile(Dir / "board.Rep.Rep").rfind("Export log for : board.Rep.Rep\r\n", 0), 0u);
}

TEST_F(Pcbhost, FailedFinalMoveIsReported) {
    // A directory occupies the target path, so the final move of the finished temporary file
    // fails. Test mode reports this as status 1.
    fs::create_directories(Dir / "out.pcb");  // a directory where the file should go
    const TRun run = Run("--test-mode export " + Board() + " " + Q(Dir / "out.pcb"));
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("ShowDialogWithCaption withError File Error - Failed to Export " +
                              (Dir / "out.pcb").string()),
              std::string::npos)
        << run.Output;
    EXPECT_TRUE(TempDirEmpty());
}

// Outside test mode an error box of the plug-in ends pcbhost with 5; the
// target that could not be replaced is found so before the board is
// translated, and no report is written for it.
TEST_F(Pcbhost, AFailedExportEndsWithItsOwnStatus) {
    fs::create_directories(Dir / "out.pcb");
    const TRun run = Run("--trace-progress export " + Board() + " " + Q(Dir / "out.pcb"));
    // Without --test-mode, the same failure ends with status 6. The absence of any Progress line
    // shows the target was refused before translation began.
    EXPECT_EQ(run.Status, 6) << run.Output;
    EXPECT_NE(run.Output.find("Error box \"Error\": File Error - Failed to Export " + (Dir / "out.pcb").string()),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("ExportFileFromPcb: True"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("pcbhost: the plug-in showed an error box"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("Progress"), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(Dir / "out.Rep"));
    EXPECT_TRUE(TempDirEmpty());
    const TRun help = Run("--help");
    // The help text wraps its exit status list, so the expected text holds a line break after "the
    // plug-in".
    EXPECT_NE(help.Output.find("6 the plug-in\nshowed an error box"), std::string::npos) << help.Output;
}

TEST_F(Pcbhost, OverlongTemporaryNamesAreNeverCut) {
    // A temporary directory so deep that the temporary file names would pass
    // 255 characters: nothing may be written to a cut name.
    const fs::path deep = Dir / "tmp" / std::string(120, 'd') / std::string(120, 'e');
    // Two 120-character levels under tmp push the temporary names past 255 characters. The export
    // must fail with the open error rather than write to a truncated name, and deep must stay
    // empty.
    fs::create_directories(deep);
    const std::string command = "TMPDIR='" + deep.string() + "' '" PCBHOST "' --test-mode export " + Board() + " " +
                                Q(Dir / "out.pcb") + " 2>&1";
    const auto [status, output] = testsupport::RunCommand(command);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("ShowDialogWithCaption withError Unable to open file for writing"), std::string::npos)
        << output;
    EXPECT_TRUE(fs::is_empty(deep));
}

TEST_F(Pcbhost, LocksOfAnyOtherComputerUserOrProcessBlock) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string user = std::getenv("USER") ? std::getenv("USER") : "root";
    struct Case {
        const char* What;
        std::string Computer, User, Process;
    } cases[] = {
        {"another computer", "ELSEWHERE", user, "1"},
        {"another user", host, user + "x", "1"},
        {"another process", host, user, "1"},
    };
    // Each case differs from the running pcbhost in just one field: the computer name, the user
    // (with an added x), or the process ID 1. Any one difference must be enough to block the write
    // and show the Locked File message.
    for (const auto& c : cases) {
        WriteFile(Dir / "out.pcb", "old");
        WriteFile(Dir / "~$out.pcb_loc",
                  "ComputerName=" + c.Computer + "\r\nUserName=" + c.User + "\r\nProcessID=" + c.Process + "\r\n");
        const TRun run = Run("export " + Board() + " " + Q(Dir / "out.pcb"));
        EXPECT_EQ(ReadFile(Dir / "out.pcb"), "old") << c.What;
        EXPECT_NE(run.Output.find("Message [Locked File]"), std::string::npos) << c.What;
    }
}

TEST_F(Pcbhost, TargetNameIsWrittenAsReceived) {
    const fs::path target = Dir / "back\\slash and 'single' quote.pcb";
    // Inside the shell's double quotes, a backslash before s and single quotes pass through
    // literally. The file's first line must hold the name exactly as received.
    const TRun run = Run("export " + Board() + " \"" + target.string() + "\"");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(ReadFile(target).rfind("ORVEX_ASCII \"" + target.string() + "\"\r\n", 0), 0u);
    EXPECT_TRUE(PassesOrvexcheck(target));
}

// A name that cannot be written exactly into the first line, or under which
// the file cannot be written exactly, gets an error box, and pcbhost says the
// export failed; nothing is written, an old file of that name stays.
TEST_F(Pcbhost, NamesThatCannotBeWrittenExactlyAreRefused) {
    struct Case {
        const char* What;
        std::string Name, Message;
    } cases[] = {
        {"a double quote", "say \"hi\".pcb", "a file name cannot hold a double quote or a control character"},
        {"a line feed", "two\nlines.pcb", "a file name cannot hold a double quote or a control character"},
        {"a trailing backslash", "ends-in\\", "a file name cannot end in a backslash"},
    };
    for (const auto& c : cases) {
        const fs::path target = Dir / c.Name;
        WriteFile(target, "old");
        std::string quoted = "'";
        // Each single quote becomes '\'' (close, escaped quote, reopen) so any path reaches
        // pcbhost unchanged. The closing quote is added on the next line.
        for (const char ch : target.string()) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        const TRun run = Run("export " + Board() + " " + quoted + "'");
        // Refused names end with status 6 after the error box, and the old file keeps "old". The
        // file is removed afterwards so the next case starts from an empty directory.
        EXPECT_EQ(run.Status, 6) << c.What << run.Output;
        EXPECT_NE(run.Output.find("Error box \"Error\": Unable to Export - " + c.Message), std::string::npos)
            << c.What << run.Output;
        EXPECT_EQ(ReadFile(target), "old") << c.What;
        EXPECT_TRUE(TempDirEmpty()) << c.What;
        fs::remove(target);
    }
    // A refused name gets no report either: the .Rep of the first case is never written.
    EXPECT_FALSE(fs::exists(Dir / "say \"hi\".Rep"));
}

TEST_F(Pcbhost, NamesOver255CharactersAreNeverCut) {
    // The n-run fills the name to exactly 300 characters: for example, a 40-character Dir plus a
    // separator leaves 259 n's.
    const std::string full = (Dir / (std::string(300 - (Dir.string().size() + 1), 'n'))).string();
    ASSERT_EQ(full.size(), 300u);
    // A file at the first 255 characters acts as a tripwire: any write to a truncated name would
    // replace "unrelated".
    WriteFile(full.substr(0, 255), "unrelated");
    // The host cannot hand such a name over.
    const TRun exported = Run("export " + Board() + " " + Q(full));
    // export refuses the long name itself with status 2 before the plug-in runs. The saver path
    // hands the name to the plug-in, which refuses it with status 6.
    EXPECT_EQ(exported.Status, 2) << exported.Output;
    EXPECT_NE(exported.Output.find("the target name has 300 characters"), std::string::npos) << exported.Output;
    // Through the parameter string the plug-in refuses it itself.
    const TRun saver = Run("saver " + Board() + " 'FileName=" + full + "|FileType=LIA'");
    EXPECT_EQ(saver.Status, 6) << saver.Output;
    EXPECT_NE(saver.Output.find("Unable to Export - the file name has 300 characters, at most 255 can be written"),
              std::string::npos)
        << saver.Output;
    EXPECT_EQ(ReadFile(full.substr(0, 255)), "unrelated");
    EXPECT_FALSE(fs::exists(full));
    EXPECT_TRUE(TempDirEmpty());
}

TEST_F(Pcbhost, LibraryDocumentMovesNoComponents) {
    // A library document skips both component moves around the layer change, and its file has no
    // netlist section.
    const TRun run = Run("--trace-progress export '" EXAMPLES_DIR "/library.json' " + Q(Dir / "lib.pcb"));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(run.Output.find("Moving Components To Top Layer"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("Returning Components"), std::string::npos) << run.Output;
    EXPECT_EQ(ReadFile(Dir / "lib.pcb").find("(netlist"), std::string::npos);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "lib.pcb"));
}

TEST_F(Pcbhost, UsageErrors) {
    EXPECT_EQ(Run("").Status, 2);
    EXPECT_EQ(Run("export only-one-argument").Status, 2);
    // The fixture's board exists, but a value outside the accepted answers for --negative-coords
    // is a usage error before any export.
    EXPECT_EQ(Run("--negative-coords sideways export a b").Status, 2);
    const TRun help = Run("--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("Usage: pcbhost"), std::string::npos);
}

TEST_F(Pcbhost, EveryExampleDescribesCleanly) {
    // Without this assertion, an empty or missing examples directory would let the loop pass
    // without running any case.
    ASSERT_TRUE(fs::exists(fs::path(EXAMPLES_DIR) / "demo.json")) << "the bundled demo board is missing";
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() != ".json") continue;
        const TRun run = Run("describe " + Q(entry.path()));
        EXPECT_EQ(run.Status, 0) << entry.path() << run.Output;
    }
}

// Every bundled example exports into a file that the checker passes without
// a warning (valid constructs are notes), seen through pcbhost's own --check.
TEST_F(Pcbhost, EveryExampleExportsIntoACleanFile) {
    // Only .json files count as examples. Each must export under --check with a summary of 0
    // errors and 0 warnings, and no warning line.
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() != ".json") continue;
        const fs::path target = Dir / (entry.path().stem().string() + ".pcb");
        const TRun run = Run("--check export " + Q(entry.path()) + " " + Q(target));
        EXPECT_EQ(run.Status, 0) << entry.path() << run.Output;
        EXPECT_NE(run.Output.find(target.string() + ": "), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("; 0 errors, 0 warnings"), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find(": warning: "), std::string::npos) << run.Output;
    }
}

// A target left as it was is never checked as if it were the export.
TEST_F(Pcbhost, CheckFindsAnUnreplacedTarget) {
    WriteFile(Dir / "out.pcb", "old");
    WriteFile(Dir / "~$out.pcb_loc", "ComputerName=ELSEWHERE\r\nUserName=alice\r\nProcessID=1\r\n");
    // A locked target leaves the old text in place. --check must not report a result for it, so "0
    // errors" must not appear. --check with saver is a usage error, status 2.
    const TRun run = Run("--check export " + Board() + " " + Q(Dir / "out.pcb"));
    EXPECT_EQ(run.Status, 7) << run.Output;
    EXPECT_NE(run.Output.find("pcbhost: nothing was written to " + (Dir / "out.pcb").string()), std::string::npos)
        << run.Output;
    EXPECT_EQ(run.Output.find("0 errors"), std::string::npos) << run.Output;
    EXPECT_EQ(Run("--check saver " + Board()).Status, 2);
}

}  // namespace

namespace {

// The board passes before the sections are written, seen from outside: the
// host's account of the board after the export, and the progress displays.
class PrePasses : public Pcbhost {
protected:
    // Writes the description to pre.json and returns what describe prints for it. Export
    // overwrites the same file, so each call replaces the previous board.
    std::string Describe(const std::string& description) {
        WriteFile(Dir / "pre.json", description);
        return Run("describe " + Q(Dir / "pre.json")).Output;
    }
    // options go before the export command. Every export must also produce a pre.pcb that passes
    // the checker, asserted here for every caller.
    TRun Export(const std::string& description, const std::string& options = "") {
        WriteFile(Dir / "pre.json", description);
        const TRun run = Run("--verbose --describe-after --trace-progress " + options + " export " +
                             Q(Dir / "pre.json") + " " + Q(Dir / "pre.pcb"));
        EXPECT_TRUE(PassesOrvexcheck(Dir / "pre.pcb"));
        return run;
    }
    static std::string After(const TRun& run) {
        const size_t at = run.Output.find("Board after the call:\n");
        // 22 is the length of "Board after the call:\n". A missing marker yields an empty string,
        // so a comparison with Describe then fails.
        return at == std::string::npos ? std::string() : run.Output.substr(at + 22);
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        // The next search starts one past the last match, so overlapping hits count: "aa" occurs
        // twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

std::string Components(std::initializer_list<const char*> designators) {
    std::string list;
    int x = 100;
    for (const char* d : designators) {
        if (!list.empty()) list += ",";
        // x is incremented before use, so components sit at x 200, 300, 400 and so on, all at y
        // 100.
        list += "{ \"designator\": \"" + std::string(d) + "\", \"x\": " + std::to_string(x += 100) + ", \"y\": 100 }";
    }
    return "{ \"components\": [" + list + "] }";
}

TEST_F(PrePasses, DuplicateDesignatorsBecomeUnique) {
    struct Case {
        std::initializer_list<const char*> Before;
        std::vector<std::string> After;
    } cases[] = {
        // A duplicate never takes a designator another component holds.
        {{"R1", "R1", "R1", "R2"}, {"R1", "R3", "R4", "R2"}},
        {{"u1", "U1"}, {"u1", "U2"}},
        {{"U09", "U09", "C", "C", "J99", "J99"}, {"U09", "U10", "C", "C2", "J99", "J100"}},
        {{"", "", "R1"}, {"", "", "R1"}},
    };
    // Expected names must be found in order, each search starting after the previous hit. For
    // example, R1 R1 R1 R2 becomes R1 R3 R4 R2: R2 is skipped because a component already holds
    // it. u1 and U1 count as duplicates, and empty designators stay empty.
    for (const auto& c : cases) {
        const std::string after = After(Export(Components(c.Before)));
        size_t at = 0;
        for (const std::string& name : c.After) {
            at = after.find("  \"" + name + "\" pattern", at);
            EXPECT_NE(at, std::string::npos) << name << " in\n" << after;
            if (at == std::string::npos) break;
            ++at;
        }
    }
}

TEST_F(PrePasses, PositiveBoardShowsNoDialogAndStaysPut) {
    const std::string board = R"({ "objects": [ { "kind": "track", "x1": 10, "y1": 10, "x2": 20, "y2": 30 } ] })";
    const TRun run = Export(board);
    EXPECT_EQ(run.Output.find("Dialog \"V-ORN Translation Problems\""), std::string::npos) << run.Output;
    EXPECT_EQ(Count(run.Output, "Shifting Primitives"), 0);
    // A board with only positive coordinates raises no dialog and is never shifted. The host's
    // board after the call equals a plain describe.
    EXPECT_EQ(After(run), Describe(board));
}

TEST_F(PrePasses, ShiftedBoardEndsWhereItStarted) {
    const std::string board = R"({ "objects": [
        { "kind": "track", "x1": "-5u", "y1": "10u", "x2": "20u", "y2": "30u", "width": 0 },
        { "kind": "arc", "x": 100, "y": 100, "radius": 20 } ],
      "components": [ { "designator": "Q1", "x": 300, "y": 200, "rotation": 90, "side": "bottom",
        "primitives": [ { "kind": "pad", "name": "1", "x": 10, "y": 5, "shape": "rectangle", "size": [20, 30] } ] } ] })";
    // The -5u start triggers the problems dialog. Shifting Primitives appears twice, once for the
    // shift and once for shifting back. The bottom-side Q1 returns to its layer, and the board
    // ends as described before the export.
    const TRun run = Export(board, "--negative-coords shift");
    EXPECT_NE(run.Output.find("Dialog \"V-ORN Translation Problems\""), std::string::npos);
    EXPECT_EQ(Count(run.Output, "Progress \"Shifting Primitives\""), 2) << run.Output;
    EXPECT_NE(run.Output.find("Progress \"Returning Components To Original Layer\" 1 of 1"), std::string::npos);
    EXPECT_EQ(After(run), Describe(board));
}

TEST_F(PrePasses, SkipAndLeaveMoveNothing) {
    const std::string board =
        R"({ "objects": [ { "kind": "track", "x1": "-5u", "y1": "10u", "x2": "20u", "y2": "30u", "width": 0 } ] })";
    // None of these three answers may shift anything, and the board must read back unchanged.
    for (const char* answer : {"skip", "leave", "cancel"}) {
        const TRun run = Export(board, std::string("--negative-coords ") + answer);
        EXPECT_EQ(Count(run.Output, "Shifting Primitives"), 0) << answer;
        EXPECT_EQ(After(run), Describe(board)) << answer;
    }
}

TEST_F(PrePasses, RadialDimensionWithoutItsArcAsksButShiftsNothing) {
    const std::string board = R"({ "objects": [ { "kind": "dimension", "type": "radial", "x": 100, "y": 100,
        "references": [ { "x": 100, "y": 100 } ] } ] })";
    // A radial dimension without its arc still raises the dialog, but nothing is shifted.
    const TRun run = Export(board, "--negative-coords shift");
    EXPECT_NE(run.Output.find("Dialog \"V-ORN Translation Problems\""), std::string::npos) << run.Output;
    EXPECT_EQ(Count(run.Output, "Shifting Primitives"), 0);
    EXPECT_EQ(After(run), Describe(board));
}

// Every component is analysed at the origin and put back: the host holds the
// board as it was; components without any name take the workspace's name.
TEST_F(PrePasses, ComponentsReturnFromTheFootprintAnalysis) {
    const std::string demo = ReadFile(fs::path(EXAMPLES_DIR) / "demo.json");
    const TRun run = Export(demo);
    EXPECT_EQ(After(run), Describe(demo));
    const std::string file = ReadFile(Dir / "pre.pcb");
    // Each pattern must be defined exactly once in both patternDefExtended and compDef.
    for (const char* name : {"R0805_1", "SO8_1", "HDR1X2_1", "R0805_2", "DPAK_VIA_1"}) {
        EXPECT_EQ(Count(file, "(patternDefExtended \"" + std::string(name) + "\""), 1) << name;
        EXPECT_EQ(Count(file, "(compDef \"" + std::string(name) + "\""), 1) << name;
    }
    // A layer the file does not define is never referred to.
    EXPECT_EQ(Count(file, "(layerNumRef 0)"), 0);
    // All 7 components of the demo board are reported as analysed.
    EXPECT_NE(run.Output.find("Progress \"Analyzing Components\" 7 of 7"), std::string::npos) << run.Output;

    // A component without a designator gets the pattern Unnamed_1.
    Export(R"({ "components": [ { "x": 100, "y": 100, "primitives": [ { "kind": "pad", "name": "1" } ] } ] })");
    EXPECT_EQ(Count(ReadFile(Dir / "pre.pcb"), "(patternDefExtended \"Unnamed_1\""), 1);
}

}  // namespace
