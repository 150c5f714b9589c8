// pcbhost runs the plug-in's server commands as the host's command system
// does: "pcbhost command BOARD COMMAND PARAMETERS".
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CheckOutput.h"
#include "RunCommand.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch directory: a tmp subdirectory that Run points TMPDIR at, and a
// board.json holding one GND track.
class ServerCommand : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Dir / "tmp");
        std::ofstream(Dir / "board.json") << R"({ "nets": ["GND"], "objects": [
            { "kind": "track", "x1": 100, "y1": 100, "x2": 1000, "y2": 100, "width": 10, "net": "GND" } ] })";
    }

    // pcbhost's exit status and its output.
    std::pair<int, std::string> Run(const std::string& arguments) {
        // The arguments go into the shell line unquoted, so callers quote paths themselves, as
        // Board does. Standard error is merged so that the returned output holds pcbhost's
        // messages as well.
        const std::string command =
            "TMPDIR='" + (Dir / "tmp").string() + "' '" PCBHOST "' " + arguments + " 2>&1";
        testsupport::TCommandResult result = testsupport::RunCommand(command);
        return {result.Status, std::move(result.Output)};
    }
    // Board is quoted so that it stays one shell word; Path is left bare because it is compared
    // with pcbhost's output.
    std::string Board() const { return "'" + (Dir / "board.json").string() + "'"; }
    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    // Written for this target, and passing the output checker.
    static testing::AssertionResult Exported(const std::string& target) {
        std::ifstream in(target, std::ios::binary);
        std::string first;
        std::getline(in, first);
        // getline removes the '\n' of the CRLF ending but leaves the '\r', so the expected text
        // ends in "\r".
        if (first != "ORVEX_ASCII \"" + target + "\"\r") return testing::AssertionFailure() << target << " not exported";
        return checkoutput::PassesOrvexcheck(target);
    }

    testsupport::ScratchDir Scratch{"cli-server-test"};
    fs::path Dir = Scratch.Path();
};

// The first line of --verbose output, which both exact-output tests expect before anything else.
const char* const Header = "Server SaveVORNPCB, commands: SaveVORNLibrary SaveVORNPCBFile\n";

TEST_F(ServerCommand, NamedTargetIsExportedWithoutDialog) {
    const std::string target = Path("a.pcb");
    // The parameters carry spaces around a name and a value, plus a field "junk" with no '='. The
    // expected Parameters line shows the spaces trimmed, junk dropped and "Result=True" appended.
    const auto [status, output] =
        Run("--verbose command " + Board() + " SaveVORNPCBFile 'FileName=" + target + " |junk| Mode = x'");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, Header + ("Status display updated for " + Path("board.json") + "\n") +
                          "SaveVORNPCBFile: done\n"
                          "Parameters: FileName=" + target + "|Mode=x|Result=True\n" +
                          "wrote " + target + " and " + Path("a.Rep") + ": no warnings\n");
    EXPECT_TRUE(Exported(target));
}

// The common file dialog: what it was asked, and the answer from the command
// line (cancel by default).
TEST_F(ServerCommand, DialogPresetAnsweredFromTheCommandLine) {
    const std::string Dialog =
        "Common dialog FileOpenSave \"VORN Layout File\", mode 1, document type All, file types "
        "\"VORN PCB File (*.pcb)\" \"All Files (*.*)\", path ";
    {
        const std::string named = Path("a.txt");
        // The command name is given in lower case. Unlike a.pcb in the test above, a.txt brings up
        // the dialog with that name preset, and the dialog is cancelled by default. So the exit
        // status is 7, nothing is written, and Parameters comes back without a Result.
        const auto [status, output] = Run("command " + Board() + " savevornpcbfile 'FileName=" + named + "'");
        EXPECT_EQ(status, 7) << output;
        EXPECT_NE(output.find("pcbhost: nothing was written to " + named + ": the file dialog was cancelled\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(Dialog + "\"" + named + "\": cancelled\n"), std::string::npos) << output;
        EXPECT_NE(output.find("Parameters: FileName=" + named + "\n"), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(named));
    }
    {
        const std::string chosen = Path("chosen.pcb");
        // The command is named with its server prefix and has no FileName, so the dialog's path is
        // "". The existing "Result=x" is rewritten in place as "Result=True", and A=1 is kept.
        const auto [status, output] =
            Run("--file-dialog '" + chosen + "' command " + Board() + " SaveVORNPCB:SaveVORNPCBFile 'Result=x|A=1'");
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find(Dialog + "\"\": chose \"" + chosen + "\"\n"), std::string::npos) << output;
        EXPECT_NE(output.find("Parameters: Result=True|A=1\n"), std::string::npos) << output;
        EXPECT_TRUE(Exported(chosen));
    }
}

TEST_F(ServerCommand, LibraryCommandOnlyOnALibrary) {
    const std::string target = Path("lib.lia");
    auto [status, output] = Run("command " + Board() + " SaveVORNLibrary 'FileName=" + target + "'");
    EXPECT_EQ(status, 7) << output;
    EXPECT_NE(output.find("pcbhost: nothing was written to " + target +
                          ": SaveVORNLibrary exports a footprint library, and the board is a PCB document\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Parameters: FileName=" + target + "\n"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(target));

    // std::tie assigns to the bindings declared above, reusing them for the run on the library
    // example.
    std::tie(status, output) =
        Run("command '" EXAMPLES_DIR "/library.json' SaveVORNLibrary 'FileName=" + target + "'");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Parameters: FileName=" + target + "|Result=True\n"), std::string::npos) << output;
    EXPECT_TRUE(Exported(target));
}

// A parameter buffer without room for "Result" comes back unchanged with the
// command's error code, and the target is left alone: the command knows
// before the export that its result would not fit.
TEST_F(ServerCommand, ParameterBufferTooSmallForTheResult) {
    const std::string target = Path("a.pcb");
    const std::string parameters = "FileName=" + target;
    // A buffer of the parameters' length plus 5 is too short for the 12 characters of
    // "|Result=True", so the command must refuse.
    const auto [status, output] = Run("--parameter-buffer " + std::to_string(parameters.size() + 5) + " command " +
                                      Board() + " SaveVORNPCBFile '" + parameters + "'");
    EXPECT_EQ(status, 4) << output;
    EXPECT_NE(output.find("SaveVORNPCBFile: error 0x8007007A\nParameters: " + parameters + "\n"), std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(target)) << output;
}

TEST_F(ServerCommand, BadCommandLines) {
    // These are a missing parameter argument, a server prefix other than SaveVORNPCB, a zero-sized
    // buffer, and a buffer of 4, which is shorter than the parameters themselves. Each exits 2,
    // apart from the 4 of a command that runs and fails.
    for (const std::string& arguments :
         {"command " + Board(), "command " + Board() + " Other:SaveVORNPCBFile ''",
          "--parameter-buffer 0 command " + Board() + " SaveVORNPCBFile ''",
          "--parameter-buffer 4 command " + Board() + " SaveVORNPCBFile 'FileName=x.pcb'"}) {
        const auto [status, output] = Run(arguments);
        EXPECT_EQ(status, 2) << arguments << "\n" << output;
    }
    // A name not in the table fails with a message that names it.
    const auto [status, output] = Run("--verbose command " + Board() + " NoSuchCommand 'A=1'");
    // An unknown name still reaches the server. It shows an error box, answered OK, that lists the
    // known commands, and the run exits 4.
    EXPECT_EQ(status, 4) << output;
    EXPECT_EQ(output, Header + std::string("Error box \"Error\": Unknown command NoSuchCommand - this server's "
                                           "commands are SaveVORNLibrary, SaveVORNPCBFile -> OK\n"
                                           "NoSuchCommand: error 0x80070057\nParameters: A=1\n"));
}

}  // namespace
