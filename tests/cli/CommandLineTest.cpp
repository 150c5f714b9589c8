// pcbhost and orvexcheck as command-line tools: what each command line ends
// with and what it says first, standard input and output as files, a
// reproducible export, and the progress bar's load on a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "CheckOutput.h"
#include "FileText.h"
#include "RunCommand.h"
#include "TileBoard.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using checkoutput::PassesOrvexcheck;

using testsupport::ReadFile;
using testsupport::WriteFile;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class Tools : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Dir / "tmp");
        WriteFile(Dir / "board.json", R"({ "nets": ["GND"], "objects": [
            { "kind": "track", "x1": 100, "y1": 100, "x2": 1000, "y2": 100, "width": 10, "net": "GND" } ] })");
        WriteFile(Dir / "negative.json", R"({ "objects": [
            { "kind": "track", "x1": -100, "y1": 0, "x2": 1000, "y2": 0, "width": 10 } ] })");
    }

    // Runs a command line in the scratch directory, TMPDIR inside it;
    // standard error joins standard output unless the line redirects it.
    testsupport::TCommandResult Run(const std::string& line) {
        return testsupport::RunCommand("cd '" + Dir.string() + "' && TMPDIR='" + (Dir / "tmp").string() + "' " +
                                       line + " 2>&1");
    }
    bool TempDirEmpty() { return fs::is_empty(Dir / "tmp"); }

    testsupport::ScratchDir Scratch{"cli-tools-test"};
    fs::path Dir = Scratch.Path();
};

const std::string Pcbhost = "'" PCBHOST "'";
const std::string Orvexcheck = "'" ORVEXCHECK "'";

// Every command line that works keeps working, wherever its options stand;
// a bad one is one line on standard error and exit status 2.
TEST_F(Tools, CommandLinesAndTheirFirstLines) {
    WriteFile(Dir / "good.pcb", "");
    Run(Pcbhost + " -q export board.json good.pcb");
    const struct {
        std::string Line;
        int Status;
        std::string First;  // how the output begins, standard error included; "": no output
    } cases[] = {
        {Pcbhost + " --version", 0, std::string("pcbhost ") + ORVEX_VERSION},
        {Orvexcheck + " --version", 0, std::string("orvexcheck ") + ORVEX_VERSION},
        {Pcbhost + " --help", 0, "Converts a board description (a JSON file, see docs/board-format.md) into a"},
        {Pcbhost + " -h", 0, "Converts a board description (a JSON file, see docs/board-format.md) into a"},
        {Pcbhost + " export --help", 0, "convert BOARD into the Orvex file TARGET, its report"},
        {Pcbhost + " command --help", 0, "run COMMAND of the plug-in's server module"},
        {Orvexcheck + " --help", 0, "Checks files in the Orvex ASCII board format: bytes and line ends, strings and"},
        {Pcbhost + " export board.json out.pcb", 0, "ExportFileFromPcb: True"},
        {Pcbhost + " export board.json ./sub/../out.pcb", 0, "ExportFileFromPcb: True"},
        {Pcbhost + " --create-dir yes export board.json new/out.pcb", 0,
         "Question box \"Confirm\": Directory does not exist, Create? -> Yes"},
        {Pcbhost + " export board.json new2/out.pcb --create-dir=yes", 0,
         "Question box \"Confirm\": Directory does not exist, Create? -> Yes"},
        {Pcbhost + " export board.json missing/out.pcb", 7,
         "Question box \"Confirm\": Directory does not exist, Create? -> No"},
        {Pcbhost + " --negative-coords=shift export negative.json out.pcb", 0, "negative coordinates: shift"},
        {Pcbhost + " export negative.json out.pcb", 0, "negative coordinates: skip (the default)"},
        {Pcbhost + " export negative.json out.pcb --negative-coords cancel", 0, "negative coordinates: cancelled"},
        {Pcbhost + " --verbose export negative.json out.pcb", 0,
         "Dialog \"V-ORN Translation Problems\" (361 x 193, border 8, no system menu, no close button)"},
        {Pcbhost + " -q export negative.json out.pcb", 0, ""},
        {Pcbhost + " export negative.json out.pcb --quiet", 0, ""},
        {Pcbhost + " --format=x export board.json out.pcb", 3, "ExportFileFromPcb: False"},
        {Pcbhost + " saver board.json", 7, "Orvex16Saver: 0"},
        {Pcbhost + " -q saver board.json 'FileName=./lib.pcb|FileType=PCB'", 7,
         "pcbhost: nothing was written to ./lib.pcb: Orvex16Saver writes only with FileType=LIA"},
        {Pcbhost + " -q saver board.json 'FileName=lib.pcb|FileType=LIA'", 7,
         "pcbhost: nothing was written to lib.pcb: \"Directory does not exist, Create?\" was answered No (a file "
         "name without a directory: write ./lib.pcb)"},
        {Pcbhost + " saver board.json 'FileName=./lib.pcb|FileType=LIA' -q", 0, ""},
        {Pcbhost + " -q command board.json SaveVORNPCBFile", 7,
         "pcbhost: nothing was written to (no file named): the file dialog was cancelled"},
        {Pcbhost + " -q --file-dialog=chosen.pcb command board.json SaveVORNPCBFile", 0, ""},
        {Pcbhost + " describe board.json -q", 0, "Board \"board.json\", display unit mil"},
        {Pcbhost + "", 2, "pcbhost: no command given (see pcbhost --help)"},
        {Pcbhost + " translate board.json out.pcb", 2, "pcbhost: unknown command \"translate\" (see pcbhost --help)"},
        {Pcbhost + " convert board.json out.json", 2, "pcbhost: board.json: is no KiCad board (.kicad_pcb) or footprint library"},
        {Pcbhost + " --bogus export board.json out.pcb", 2,
         "pcbhost: unknown option --bogus (see pcbhost export --help)"},
        {Pcbhost + " export board.json out.pcb --bogus=1", 2,
         "pcbhost: unknown option --bogus=1 (see pcbhost export --help)"},
        {Pcbhost + " export board.json", 2, "pcbhost: TARGET is required (see pcbhost export --help)"},
        {Pcbhost + " export board.json a.pcb b.pcb", 2,
         "pcbhost: unexpected argument \"b.pcb\" (see pcbhost export --help)"},
        {Pcbhost + " --create-dir maybe export board.json out.pcb", 2,
         "pcbhost: --create-dir: maybe not in {yes,no} (see pcbhost export --help)"},
        {Pcbhost + " --verbose -q export board.json out.pcb", 2,
         "pcbhost: --verbose and --quiet exclude each other (see pcbhost export --help)"},
        {Pcbhost + " --check saver board.json", 2, "pcbhost: --check goes with export only (see pcbhost saver --help)"},
        // An empty value never takes the next argument for its own; a value
        // is given once, before or after the command; a flag may repeat.
        {Pcbhost + " export board.json out.pcb --audit-json= --check", 2,
         "pcbhost: --audit-json needs a FILE (see pcbhost --help)"},
        {Pcbhost + " export board.json out.pcb --audit-json ''", 2,
         "pcbhost: --audit-json needs a FILE (see pcbhost export --help)"},
        {Pcbhost + " --create-dir= export board.json out.pcb", 2,
         "pcbhost: --create-dir needs yes|no (see pcbhost --help)"},
        {Pcbhost + " --file-dialog= command board.json SaveVORNPCBFile", 2,
         "pcbhost: --file-dialog needs an ANSWER (see pcbhost --help)"},
        {Pcbhost + " --negative-coords shift export board.json out.pcb --negative-coords=skip", 2,
         "pcbhost: --negative-coords is given twice (see pcbhost export --help)"},
        {Pcbhost + " --format a --format b export board.json out.pcb", 2,
         "pcbhost: --format is given twice (see pcbhost export --help)"},
        {Pcbhost + " -q --check --check export board.json out.pcb -q", 0,
         (Dir / "out.pcb").string() + ": PCB design: "},
        {Pcbhost + " --test-mode export board.json -", 2, "pcbhost: --test-mode cannot go with the target -"},
        {"SOURCE_DATE_EPOCH=yesterday " + Pcbhost + " export board.json out.pcb", 2,
         "pcbhost: SOURCE_DATE_EPOCH=yesterday is no time: it takes the seconds since 1970, 0 to 253402300799"},
        {Orvexcheck + " good.pcb", 0, "good.pcb: PCB design: "},
        {Orvexcheck + " - < good.pcb", 0, "<stdin>: PCB design: "},
        {Orvexcheck + " --svg=good.svg good.pcb", 0, "good.pcb: PCB design: "},
        {Orvexcheck + "", 2, "orvexcheck: no file to check (see orvexcheck --help)"},
        {Orvexcheck + " good.pcb --bogus", 2, "orvexcheck: unknown option --bogus (see orvexcheck --help)"},
        {Orvexcheck + " good.pcb --svg", 2,
         "orvexcheck: --svg needs the name of the picture to write (see orvexcheck --help)"},
        {Orvexcheck + " good.pcb --svg a.svg --svg b.svg", 2,
         "orvexcheck: --svg is given twice (see orvexcheck --help)"},
        {Orvexcheck + " - - < good.pcb", 2, "orvexcheck: standard input (-) can be read once (see orvexcheck --help)"},
    };
    for (const auto& c : cases) {
        const testsupport::TCommandResult run = Run(c.Line);
        EXPECT_EQ(run.Status, c.Status) << c.Line << "\n" << run.Output;
        if (c.First.empty())
            EXPECT_EQ(run.Output, "") << c.Line;
        else
            EXPECT_EQ(FirstLine(run.Output).substr(0, c.First.size()), c.First) << c.Line << "\n" << run.Output;
        EXPECT_TRUE(TempDirEmpty()) << c.Line;
    }
    // The relative targets are the files of those names in the current
    // directory, named so in the file as the host's file dialogs would.
    for (const char* name : {"out.pcb", "new/out.pcb", "new2/out.pcb", "chosen.pcb"}) {
        EXPECT_EQ(ReadFile(Dir / name).rfind("ORVEX_ASCII \"" + (Dir / name).string() + "\"\r\n", 0), 0u) << name;
        EXPECT_TRUE(PassesOrvexcheck(Dir / name)) << name;
    }
    // The saver's parameters reach the plug-in as they are.
    EXPECT_EQ(ReadFile(Dir / "lib.pcb").rfind("ORVEX_ASCII \"./lib.pcb\"\r\n", 0), 0u);
    EXPECT_FALSE(fs::exists(Dir / "missing"));
}

// Each command's --help names its arguments and only the options it takes.
TEST_F(Tools, EachCommandHasItsOwnHelp) {
    const std::string help = Run(Pcbhost + " export --help").Output;
    for (const char* text : {"Usage: pcbhost export [options] BOARD TARGET", "--create-dir", "--check", "--format",
                             "--verbose", "-q,--quiet", "exit status:"})
        EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
    EXPECT_EQ(help.find("  --file-dialog "), std::string::npos) << help;
    const std::string command = Run(Pcbhost + " command --help").Output;
    EXPECT_NE(command.find("Usage: pcbhost command [options] BOARD COMMAND [PARAMETERS]"), std::string::npos);
    EXPECT_NE(command.find("--file-dialog"), std::string::npos) << command;
    EXPECT_EQ(command.find("  --check "), std::string::npos) << command;
}

// "-" as the target: the file on standard output, everything else on
// standard error, no report and no scratch file left.
TEST_F(Tools, ExportToStandardOutput) {
    const testsupport::TCommandResult run =
        Run(Pcbhost + " --check export negative.json - 2>err.txt >out.pcb; echo $?");
    EXPECT_EQ(run.Output, "0\n");
    const std::string file = ReadFile(Dir / "out.pcb");
    EXPECT_EQ(file.rfind("ORVEX_ASCII \"", 0), 0u) << file.substr(0, 200);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb"));
    const std::string err = ReadFile(Dir / "err.txt");
    EXPECT_EQ(FirstLine(err), "negative coordinates: skip (the default)") << err;
    EXPECT_NE(err.find("ExportFileFromPcb: True\n"), std::string::npos) << err;
    EXPECT_NE(err.find("; 0 errors"), std::string::npos) << err;
    EXPECT_TRUE(TempDirEmpty());
    // A pipe into the checker reading standard input, the picture to standard output.
    const testsupport::TCommandResult piped =
        Run(Pcbhost + " -q export board.json - | " + Orvexcheck + " - --svg - 2>check.txt >picture.svg; echo $?");
    EXPECT_EQ(piped.Output, "0\n");
    EXPECT_EQ(ReadFile(Dir / "picture.svg").rfind("<?xml", 0), 0u);
    EXPECT_EQ(FirstLine(ReadFile(Dir / "check.txt")).rfind("<stdin>: PCB design:", 0), 0u);
    EXPECT_TRUE(TempDirEmpty());
}

// With SOURCE_DATE_EPOCH two exports of one board to one target are the same
// bytes, report included; the time stamp is that time in UTC.
TEST_F(Tools, SourceDateEpochMakesExportsReproducible) {
    const std::string line =
        "SOURCE_DATE_EPOCH=1700000000 " + Pcbhost + " -q export '" EXAMPLES_DIR "/demo.json' out.pcb";
    ASSERT_EQ(Run(line).Status, 0);
    const std::string file = ReadFile(Dir / "out.pcb"), report = ReadFile(Dir / "out.Rep");
    ::sleep(1);
    ASSERT_EQ(Run(line).Status, 0);
    EXPECT_EQ(ReadFile(Dir / "out.pcb"), file);
    EXPECT_EQ(ReadFile(Dir / "out.Rep"), report);
    EXPECT_NE(file.find("\r\n  (timeStamp 2023 11 14 22 13 20)\r\n"), std::string::npos);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb"));
}

#ifdef SHARED_BOARDS_DIR
// Everything the program writes while it runs on a pseudo-terminal.
struct TTerminalRun {
    int Status = -1;
    std::string Output;
};

TTerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                           const fs::path& directory) {
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) return {};
    if (child == 0) {
        // Standard output away, so that the terminal shows the bar alone.
        std::freopen("/dev/null", "w", stdout);
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TTerminalRun run;
    char buffer[65536];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) run.Output.append(buffer, static_cast<size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The 16-copy board: its passes take hundreds of thousands of steps. The bar
// is drawn on each percent and otherwise a few times a second, never with a
// count above its total.
TEST_F(Tools, ProgressBarOnATerminalStaysSmall) {
    const fs::path board = fs::path(SHARED_BOARDS_DIR) / "video.json";
    if (!fs::exists(board)) GTEST_SKIP() << board << " is not at hand";
    bench::TileBoardFile(board.string(), 16, (Dir / "tiled.json").string());
    const auto start = std::chrono::steady_clock::now();
    const TTerminalRun run = RunOnTerminal(PCBHOST, {"export", "tiled.json", "tiled.pcb"}, Dir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.Status, 0) << run.Output.substr(0, 2000);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "tiled.pcb"));
    // At most 101 draws per pass for its percentages, 10 a second besides,
    // each line under 120 bytes; an export has a dozen passes.
    const size_t draws = static_cast<size_t>(std::count(run.Output.begin(), run.Output.end(), '\r'));
    EXPECT_LE(draws, 12 * 102 + static_cast<size_t>(11 * seconds) + 24) << seconds << " s";
    EXPECT_LE(run.Output.size(), draws * 120);
    const std::regex count(R"((\d+)/(\d+)$)");
    std::istringstream lines(run.Output);
    size_t bars = 0;
    for (std::string line; std::getline(lines, line, '\r');) {
        std::smatch m;
        if (!std::regex_search(line, m, count)) continue;
        ++bars;
        EXPECT_LE(std::stoll(m[1]), std::stoll(m[2])) << line;
    }
    EXPECT_GT(bars, 9u);
}
#endif

}  // namespace
