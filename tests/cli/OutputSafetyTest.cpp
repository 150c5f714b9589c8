// What pcbhost writes never takes the place of what the user has: no output
// is an input, the standard descriptors are never an output's, the audit is
// written whole or not at all, the scratch directory of the target - goes
// however pcbhost ends, and a failure says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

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

const std::string Board = R"({ "nets": ["GND"], "objects": [
    { "kind": "track", "x1": 0, "y1": 0, "x2": 1000, "y2": 0, "width": 10, "net": "GND" } ] })";

class Outputs : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Dir / "tmp");
        WriteFile(Dir / "board.json", Board);
    }

    // Runs a shell line in the scratch directory, "P" standing for pcbhost,
    // with TMPDIR inside it; standard error joins standard output unless the
    // line redirects it.
    TRun Run(const std::string& line, const std::string& redirect = " 2>&1") {
        return testsupport::RunCommand("cd '" + Dir.string() + "' && P='" PCBHOST "' && export TMPDIR='" +
                                       (Dir / "tmp").string() + "' && " + line + redirect);
    }
    bool TempDirEmpty() { return fs::is_empty(Dir / "tmp"); }

    testsupport::ScratchDir Scratch{"cli-outputs-test"};
    fs::path Dir = Scratch.Path();
};

// An output named like an input, or like another output, is refused before
// anything is written; the message names both.
TEST_F(Outputs, AnOutputIsNeverAnInput) {
    fs::create_symlink("board.json", Dir / "link.json");
    WriteFile(Dir / "old.pcb", "OLD");
    const struct {
        std::string Line, Message;
    } cases[] = {
        {"$P export board.json board.json", "the target " + (Dir / "board.json").string() +
                                                " and the board description board.json are the same file"},
        {"$P export board.json ./sub/../board.json", "and the board description board.json are the same file"},
        {"$P export board.json link.json", "and the board description board.json are the same file"},
        {"$P export out.Rep out.pcb", "the report " + (Dir / "out.Rep").string() +
                                          " and the board description out.Rep are the same file"},
        {"$P --audit-json board.json export board.json old.pcb",
         "the --audit-json file board.json and the board description board.json are the same file"},
        {"$P --audit-json old.pcb export board.json old.pcb",
         "the --audit-json file old.pcb and the target " + (Dir / "old.pcb").string() + " are the same file"},
        {"$P --audit-json old.Rep export board.json old.pcb", "the --audit-json file old.Rep and the report"},
        {"$P saver board.json 'FileName=board.json|FileType=LIA'",
         "the FileName board.json and the board description board.json are the same file"},
        {"$P --file-dialog=link.json command board.json SaveVORNPCBFile",
         "the file dialog's choice " + (Dir / "link.json").string() + " and the board description"},
        {"$P --audit-json - export board.json -",
         "the target and the --audit-json file cannot both be standard output (-)"},
    };
    WriteFile(Dir / "out.Rep", Board);
    for (const auto& c : cases) {
        const TRun run = Run(c.Line);
        EXPECT_EQ(run.Status, 2) << c.Line << "\n" << run.Output;
        EXPECT_EQ(run.Output.find('\n'), run.Output.size() - 1) << c.Line << "\n" << run.Output;
        EXPECT_NE(run.Output.find("pcbhost: "), std::string::npos) << c.Line;
        EXPECT_NE(run.Output.find(c.Message), std::string::npos) << c.Line << "\n" << run.Output;
        EXPECT_EQ(ReadFile(Dir / "board.json"), Board) << c.Line;
        EXPECT_EQ(ReadFile(Dir / "out.Rep"), Board) << c.Line;
        EXPECT_EQ(ReadFile(Dir / "old.pcb"), "OLD") << c.Line;
        EXPECT_FALSE(fs::exists(Dir / "old.Rep")) << c.Line;
        EXPECT_FALSE(fs::exists(Dir / "out.pcb")) << c.Line;
    }
    // Distinct names in one directory are no clash; nor is a target named
    // .Rep, whose report gets a name of its own.
    EXPECT_EQ(Run("$P -q --audit-json audit.json export board.json new.pcb").Status, 0);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "new.pcb"));
    EXPECT_EQ(Run("$P -q export board.json new.Rep").Status, 0);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "new.Rep"));
}

// Started with a standard descriptor closed, pcbhost's own lines still go
// nowhere near the exported file.
TEST_F(Outputs, ClosedStandardStreamsNeverBecomeTheTarget) {
    ASSERT_EQ(Run("$P export board.json out.pcb >&-", "").Status, 0);
    EXPECT_EQ(ReadFile(Dir / "out.pcb").rfind("ORVEX_ASCII \"" + (Dir / "out.pcb").string() + "\"\r\n", 0), 0u);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb"));
    ASSERT_EQ(Run("$P export board.json - 2>&- <&- >piped.pcb", "").Status, 0);
    EXPECT_EQ(ReadFile(Dir / "piped.pcb").rfind("ORVEX_ASCII \"", 0), 0u);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "piped.pcb"));
    EXPECT_TRUE(TempDirEmpty());
}

// The audit JSON: to standard output with "-" (everything else then goes to
// standard error), into a device in place, never over an existing file with
// half a text.
TEST_F(Outputs, AuditJsonIsWrittenWholeOrNotAtAll) {
    const TRun run = Run("$P --audit-json - export board.json out.pcb", " 2>err.txt");
    ASSERT_EQ(run.Status, 0) << ReadFile(Dir / "err.txt");
    const nlohmann::json audit = nlohmann::json::parse(run.Output);
    EXPECT_EQ(audit["unexplained"], 0) << run.Output;
    EXPECT_NE(ReadFile(Dir / "err.txt").find("ExportFileFromPcb: True"), std::string::npos);
    EXPECT_TRUE(PassesOrvexcheck(Dir / "out.pcb"));

    // A device is written, not replaced by a file of that name.
    EXPECT_EQ(Run("$P -q --audit-json /dev/null export board.json out.pcb").Status, 0);
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));

    // A directory of that name: the reason, and no file beside it left.
    fs::create_directories(Dir / "audit.json");
    const TRun refused = Run("$P -q --audit-json audit.json export board.json out.pcb");
    EXPECT_EQ(refused.Status, 8) << refused.Output;
    EXPECT_EQ(refused.Output, "pcbhost: cannot write the audit to audit.json: Is a directory\n");
    fs::remove(Dir / "audit.json");

    // A replaced audit keeps the old file's permissions; no temporary is left.
    WriteFile(Dir / "audit.json", "old");
    fs::permissions(Dir / "audit.json", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(Run("$P -q --audit-json audit.json export board.json out.pcb").Status, 0);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(Dir / "audit.json"))["unexplained"], 0);
    EXPECT_EQ(fs::status(Dir / "audit.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Dir)) ++files;
    EXPECT_EQ(files, 6u);  // tmp, board.json, err.txt, out.pcb, out.Rep, audit.json and nothing else
}

// The target -: its scratch directory and the plug-in's temporary files go
// when pcbhost is ended by a signal while the file waits for its reader.
TEST_F(Outputs, ScratchDirectoryGoesHoweverPcbhostEnds) {
    std::string objects;
    for (int i = 0; i < 3000; ++i)
        objects += std::string(i ? "," : "") + R"({"kind": "track", "x1": )" + std::to_string(10 * i + 10) +
                   R"(, "y1": 100, "x2": )" + std::to_string(10 * i + 15) + R"(, "y2": 200})";
    WriteFile(Dir / "big.json", R"({"objects": [)" + objects + "]}");
    for (const char* signal : {"TERM", "INT", "HUP", "PIPE"}) {
        // The pipe is never read: pcbhost blocks writing the file (over the
        // pipe's 64 KB) to it.
        // A job in the background would ignore SIGINT.
        const TRun run = Run(std::string("mkfifo pipe && ( env --default-signal=INT $P -q export big.json - >pipe & "
                                         "pid=$!; exec 3<pipe; for i in $(seq 200); do "
                                         "ls tmp/*/big.pcb >/dev/null 2>&1 && break; sleep 0.05; done; sleep 0.3; "
                                         "kill -") +
                             signal + " $pid; wait $pid; echo \"exit $?\"; exec 3<&- ); rm pipe");
        EXPECT_NE(run.Output.find("exit 1"), std::string::npos) << signal << ": " << run.Output;
        EXPECT_TRUE(TempDirEmpty()) << signal;
    }
    // The reader going away ends pcbhost by SIGPIPE, as any writer into a pipe.
    const TRun closed = Run("( $P -q export big.json -; echo $? >status ) | head -c 100 >/dev/null; cat status");
    EXPECT_EQ(closed.Output, "141\n");
    EXPECT_TRUE(TempDirEmpty());
    // A temporary directory whose name the file's first line cannot hold.
    for (const std::string name : {"q\"uote", "new\nline"}) {
        fs::create_directories(Dir / "tmp" / name);
        const TRun refused = Run("TMPDIR='" + (Dir / "tmp" / name).string() + "' $P -q export board.json -");
        EXPECT_EQ(refused.Status, 2) << refused.Output;
        EXPECT_NE(refused.Output.find("holds a double quote or a control character, which the target's name cannot "
                                      "hold: set TMPDIR to another directory for the target -"),
                  std::string::npos)
            << refused.Output;
        EXPECT_TRUE(fs::is_empty(Dir / "tmp" / name));
    }
}

// A target that cannot be written: exit 6 as before, and the system's reason.
TEST_F(Outputs, AFailedWriteSaysWhy) {
    fs::create_directories(Dir / "dir.pcb");
    WriteFile(Dir / "file", "");
    const struct {
        std::string Target, Reason;
    } cases[] = {
        {(Dir / "dir.pcb").string(), "Is a directory"},
        {"/dev/full", "a character device, not a regular file"},
        {(Dir / "file" / "out.pcb").string(), "Not a directory"},
    };
    for (const auto& c : cases) {
        const TRun run = Run("$P --create-dir yes export board.json '" + c.Target + "'");
        EXPECT_EQ(run.Status, 6) << run.Output;
        EXPECT_NE(run.Output.find("ExportFileFromPcb: True\n"), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("pcbhost: the plug-in showed an error box: the export failed: cannot write " +
                                  c.Target + ": " + c.Reason + "\n"),
                  std::string::npos)
            << run.Output;
        EXPECT_TRUE(TempDirEmpty()) << c.Target;
    }
    EXPECT_EQ(Run("$P -q export board.json - 2>&1 >/dev/full", "").Output,
              "pcbhost: cannot write to standard output: No space left on device\n");
}

// The address sanitizer reserves its shadow memory at start and cannot run
// under a limit of the address space.
#if defined(__SANITIZE_ADDRESS__)
const std::string AddressSpaceLimit;
#else
const std::string AddressSpaceLimit = "ulimit -v 400000; ";
#endif

// Nesting beyond the limit is a load error with file and place, found in
// memory for the limit's levels, whatever the depth of the text.
TEST_F(Outputs, DeepNestingIsALoadError) {
    WriteFile(Dir / "deep.json", "{\"zzz\":\n " + std::string(1000000, '['));
    const TRun run = Run(AddressSpaceLimit + "$P describe deep.json");
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Output, "pcbhost: deep.json:2:101: nested deeper than 100 levels\n");
}

}  // namespace
