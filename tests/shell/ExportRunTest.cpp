/*
 * Tests the export entry point shell::ExportFileFromPcb and the saver shell::Orvex16Saver against
 * the fake host, which records every box and message in fakehost::State and answers questions as
 * each test sets it. Each fixture test starts from a reset fake host and module state with the
 * test-mode variable cleared. It then checks the written target, the report beside it, the boxes
 * shown and that no temporary files remain in the scratch directory. Runs that end the process or
 * shrink the file-size limit happen in a child process through EXPECT_EXIT, so the rest of the
 * suite is unaffected.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "CheckOutput.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "common/NumberFormat.h"
#include "common/ParameterString.h"
#include "platform/Platform.h"
#include "shell/ExportRun.h"
#include "shell/ModuleState.h"
#include "translator/Save.h"

// These tests run the export without a PCB editor module in the process: every
// host query answers 0, which is an empty board.
namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

class ExportRunFixture : public testing::Test {
protected:
    // The fake host is reset first so boxes, messages and answers from an earlier test do not leak
    // in; the test-mode variable is cleared so a value left set elsewhere does not turn error
    // boxes into process exits.
    void SetUp() override {
        fakehost::Reset();
        shell::InitializeModuleState();
        ::unsetenv("MARNEL_TESTMODE");
    }
    // Per-test scratch directory: `Dir / name` gives a path string inside it, and TempFiles()
    // lists leftover temporary files.
    testfiles::TScratchDir Dir;
};
using ExportRun = ExportRunFixture;

// Only a byte-for-byte match counts: changed case, a space on either side, a missing closing
// parenthesis and the empty string are all refused.
TEST(RecognisedPcbFormat, OnlyTheExactDescription) {
    struct Case {
        const char* Text;
        bool Recognised;
    } cases[] = {{"V-ORN ASCII File (*.PCB)", true},
                 {"v-orn ascii file (*.pcb)", false},
                 {"V-ORN ASCII File (*.PCB) ", false},
                 {" V-ORN ASCII File (*.PCB)", false},
                 {"V-ORN ASCII File (*.PCB", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(shell::RecognisedPcbFormat(c.Text), c.Recognised) << c.Text;
}

// Each field is printed as a plain decimal, so month 2 and minute 5 appear as "2" and "5", not
// "02" and "05", after two spaces of indent.
TEST(TimeStampRecord, PlainNumbersWithoutLeadingZeros) {
    EXPECT_EQ(translator::TimeStampRecord({2010, 2, 9, 8, 5, 3}), "  (timeStamp 2010 2 9 8 5 3)");
    EXPECT_EQ(translator::TimeStampRecord({2026, 12, 31, 23, 59, 0}), "  (timeStamp 2026 12 31 23 59 0)");
}

// A description differing only in case is refused: the result is false, and neither the target nor
// its .Rep report is written and no box is shown.
TEST_F(ExportRun, UnrecognisedFormatDoesNothing) {
    EXPECT_FALSE(shell::ExportFileFromPcb(Dir / "board.pcb", "v-orn ascii file (*.pcb)"));
    EXPECT_FALSE(platform::FileExists(Dir / "board.pcb"));
    EXPECT_FALSE(platform::FileExists(Dir / "board.Rep"));
    EXPECT_TRUE(fakehost::State().Boxes.empty());
}

// The target already holds other text, so passing the skeleton match also shows it was replaced,
// not appended to.
TEST_F(ExportRun, WritesTheFileSkeletonAndTheReport) {
    const std::string target = Dir / "board.pcb";
    WriteFile(target, "old content");
    EXPECT_TRUE(shell::ExportFileFromPcb(target, shell::FormatDescription));
    const std::string text = ReadFile(target);
    // The time stamp is matched by shape only: four-digit year, month and day from 1 without
    // leading zero, and one or two digits for hour, minute and second; every line ends in CRLF.
    const std::regex skeleton(
        "ORVEX_ASCII \"" + target +
        "\"\r\n\r\n"
        "\\(asciiHeader\r\n"
        "  \\(asciiVersion 3 0\\)\r\n"
        "  \\(timeStamp [0-9]{4} [1-9][0-9]? [1-9][0-9]? [0-9]{1,2} [0-9]{1,2} [0-9]{1,2}\\)\r\n"
        "  \\(program \"Halvard\" \"6.1.0\"\\)\r\n"
        "  \\(copyright \"[^\"\r\n]+\"\\)\r\n"
        "  \\(headerString \"\"\\)\r\n"
        "  \\(fileUnits Mil\\)\r\n"
        "  \\(guidString \"\\{00000000-0000-0000-0000-000000000000\\}\"\\)\r\n"
        "\\)\r\n\r\n"
        "\\(library \"Library_1\"\r\n");
    EXPECT_TRUE(std::regex_search(text, skeleton)) << text;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    const std::string report = ReadFile(Dir / "board.Rep");
    // rfind with start position 0 is a starts-with test: it gives 0 only when the report opens
    // with that line.
    EXPECT_EQ(report.rfind("Export log for : board.Rep\r\n", 0), 0u) << report;
    // The final 13 characters are CRLF, a space, CRLF, "EndLog" and CRLF (2 + 1 + 2 + 6 + 2).
    EXPECT_EQ(report.substr(report.size() - 13), "\r\n \r\nEndLog\r\n");
    EXPECT_TRUE(Dir.TempFiles().empty()) << "temporary files left behind";
}

// The question defaults to "No" in the fake host, and the run still returns true: it is treated as
// handled, with nothing created.
TEST_F(ExportRun, MissingDirectoryAnsweredNoLeavesNothingBehind) {
    const std::string target = Dir / "missing/sub/board.pcb";
    EXPECT_TRUE(shell::ExportFileFromPcb(target, shell::FormatDescription));
    EXPECT_EQ(fakehost::State().Boxes, std::vector<std::string>{"Confirm: Directory does not exist, Create?"});
    EXPECT_FALSE(platform::DirectoryExists(Dir / "missing"));
    EXPECT_TRUE(Dir.TempFiles().empty());
}

// With "Yes" both missing levels are created, and the report lands in the same new directory as
// the target.
TEST_F(ExportRun, MissingDirectoryAnsweredYesIsCreated) {
    fakehost::State().AnswerYes = true;
    const std::string target = Dir / "missing/sub/board.pcb";
    EXPECT_TRUE(shell::ExportFileFromPcb(target, shell::FormatDescription));
    EXPECT_TRUE(platform::FileExists(target));
    EXPECT_TRUE(platform::FileExists(Dir / "missing/sub/board.Rep"));
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
}

// A regular file named "file" stands where a directory is needed, so creation fails; the error is
// the last box because the question box comes first.
TEST_F(ExportRun, UncreatableDirectoryIsAnErrorBox) {
    fakehost::State().AnswerYes = true;
    WriteFile(Dir / "file", "x");
    EXPECT_TRUE(shell::ExportFileFromPcb(Dir / "file/sub/board.pcb", shell::FormatDescription));
    EXPECT_EQ(fakehost::State().Boxes.back(), "Error: Unable to Create Directory");
}

// The separator set before the run must be the same after it; it is put back to '.' before the
// output is checked.
TEST_F(ExportRun, DecimalSeparatorIsRestoredAfterTheRun) {
    common::SetDecimalSeparator(',');
    EXPECT_TRUE(shell::ExportFileFromPcb(Dir / "board.pcb", shell::FormatDescription));
    EXPECT_EQ(common::DecimalSeparator(), ',');
    common::SetDecimalSeparator('.');
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Dir / "board.pcb"));
}

TEST_F(ExportRun, DecimalSeparatorIsRestoredAfterAnError) {
    // No temporary directory: the proof file cannot be made, and the host's
    // error box raises an error that ends the run.
    ::setenv("TMPDIR", (Dir / "no-such-dir").c_str(), 1);
    // The fake's error box records its text and then throws, so the exception leaves
    // ExportFileFromPcb; the separator must still be ',' once it has.
    fakehost::State().ThrowOnErrorBox = true;
    common::SetDecimalSeparator(',');
    EXPECT_THROW(shell::ExportFileFromPcb(Dir / "board.pcb", shell::FormatDescription), std::runtime_error);
    EXPECT_EQ(common::DecimalSeparator(), ',');
    EXPECT_EQ(fakehost::State().Boxes.back(), "Error: Unable to open file for writing");
    common::SetDecimalSeparator('.');
}

// In test mode the same failing temporary directory makes the error box exit the process with code
// 1, which is why it runs inside EXPECT_EXIT.
TEST_F(ExportRun, TestModeErrorBoxEndsTheHost) {
    ::setenv("TMPDIR", (Dir / "no-such-dir").c_str(), 1);
    ::setenv("MARNEL_TESTMODE", "1", 1);
    EXPECT_EXIT(shell::ExportFileFromPcb(Dir / "board.pcb", shell::FormatDescription), testing::ExitedWithCode(1),
                "");
    ::unsetenv("MARNEL_TESTMODE");
}

// Only the exact file type "LIA" exports; lower case "lia", another type or a missing FileName
// write nothing, and the saver answers 0 in every case, null parameters included.
TEST_F(ExportRun, SaverExportsOnlyLiaFiles) {
    struct Case {
        std::string Parameters;
        bool Exports;
    } cases[] = {
        {"FileName=" + Dir / "a.pcb" + "|FileType=LIA", true},
        {"FileName=" + Dir / "b.pcb" + "|FileType=lia", false},
        {"FileName=" + Dir / "c.pcb" + "|FileType=PCB", false},
        {"FileType=LIA", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::Orvex16Saver(c.Parameters.c_str()), 0);
        const std::string name = common::TParameterString(c.Parameters).Get("FileName");
        // The case without FileName has no file to look for.
        if (!name.empty()) {
            EXPECT_EQ(platform::FileExists(name), c.Exports) << c.Parameters;
            if (c.Exports) {
                EXPECT_TRUE(checkoutput::PassesOrvexcheck(name));
            }
        }
    }
    EXPECT_EQ(shell::Orvex16Saver(nullptr), 0);
}

}  // namespace

namespace {

// Exports with the file system refusing to grow any file beyond 200 bytes:
// the proof file is empty and the report's first line fits, the header does
// not.
void ExportIntoFullDisk(const std::string& target) {
    ::dup2(2, 1);  // the test-mode box text, where the death test can see it
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child, so the export's own failure handling runs.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // Soft and hard limits are both 200 bytes, set in the death-test child only.
    limit.rlim_cur = limit.rlim_max = 200;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    shell::ExportFileFromPcb(target, shell::FormatDescription);
    // If the export returned instead of exiting through the error box, exit code 0 would fail the
    // test, which expects 1.
    std::exit(0);
}

// A write that fails part-way: the user is told.
TEST_F(ExportRun, FailedWritesEndInTheFileErrorBox) {
    ::setenv("MARNEL_TESTMODE", "1", 1);
    // The matcher is applied to the child's standard error, which is where ExportIntoFullDisk
    // redirects the test-mode box text.
    EXPECT_EXIT(ExportIntoFullDisk(Dir / "board.pcb"), testing::ExitedWithCode(1),
                "ShowDialogWithCaption withError File Error - Failed to Export .*board.pcb");
    ::unsetenv("MARNEL_TESTMODE");
}

}  // namespace

namespace {

// Same setup as ExportRun; groups the tests about target names.
class TargetNames : public ExportRunFixture {};

// The name goes into the first line exactly as received and the file is
// written under exactly that name; a name for which either is impossible is
// refused with a box before anything is written.
TEST_F(TargetNames, NamesThatCannotBeWrittenExactlyAreRefused) {
    // `Dir / ""` ends in the separator, so `255 - dir.size()` filler characters make the whole
    // name exactly 255 characters long.
    const std::string dir = Dir / "";
    struct Case {
        const char* What;
        std::string Name;
        std::string Box;  // empty: exported
    } cases[] = {
        {"255 characters", dir + std::string(255 - dir.size(), 'n'), ""},
        {"a backslash inside", dir + "a\\b.pcb", ""},
        {"256 characters", dir + std::string(256 - dir.size(), 'n'),
         "Error: Unable to Export - the file name has 256 characters, at most 255 can be written: " + dir +
             std::string(256 - dir.size(), 'n')},
        {"a double quote", dir + "say \"hi\".pcb",
         "Error: Unable to Export - a file name cannot hold a double quote or a control character: " + dir +
             "say \"hi\".pcb"},
        {"a line feed", dir + "two\nlines.pcb",
         "Error: Unable to Export - a file name cannot hold a double quote or a control character: " + dir +
             "two[0x0A]lines.pcb"},
        {"a delete character", dir + "del\x7F.pcb",
         "Error: Unable to Export - a file name cannot hold a double quote or a control character: " + dir +
             "del[0x7F].pcb"},
        {"a trailing backslash", dir + "board\\",
         "Error: Unable to Export - a file name cannot end in a backslash: " + dir + "board\\"},
    };
    // Boxes are cleared per case because the fixture's setup runs once for the whole loop.
    for (const auto& c : cases) {
        fakehost::State().Boxes.clear();
        // Refused names also return true: the refusal is a box, not a failed run.
        EXPECT_TRUE(shell::ExportFileFromPcb(c.Name, shell::FormatDescription)) << c.What;
        if (c.Box.empty()) {
            EXPECT_TRUE(fakehost::State().Boxes.empty()) << c.What;
            EXPECT_EQ(ReadFile(c.Name).rfind("ORVEX_ASCII \"" + c.Name + "\"\r\n", 0), 0u) << c.What;
            EXPECT_TRUE(checkoutput::PassesOrvexcheck(c.Name)) << c.What;
        } else {
            EXPECT_EQ(fakehost::State().Boxes, std::vector<std::string>{c.Box}) << c.What;
            EXPECT_FALSE(platform::FileExists(c.Name)) << c.What;
        }
        EXPECT_TRUE(Dir.TempFiles().empty()) << c.What;
    }
}

// The file named by the first 255 characters exists beforehand and must keep its text, which shows
// the 300-character name was refused rather than cut to 255.
TEST_F(TargetNames, SaverRefusesANameOver255CharactersInsteadOfCuttingIt) {
    const std::string dir = Dir / "";
    const std::string name = dir + std::string(300 - dir.size(), 'n');
    WriteFile(name.substr(0, 255), "unrelated");
    EXPECT_EQ(shell::Orvex16Saver(("FileName=" + name + "|FileType=LIA").c_str()), 0);
    ASSERT_EQ(fakehost::State().Boxes.size(), 1u);
    EXPECT_EQ(fakehost::State().Boxes[0].rfind("Error: Unable to Export - the file name has 300 characters", 0), 0u);
    EXPECT_EQ(ReadFile(name.substr(0, 255)), "unrelated");
}

// A target that cannot be replaced is found before the board is translated:
// the box comes at once and no report is written.
TEST_F(TargetNames, ATargetThatCannotBeReplacedIsFoundFirst) {
    // A directory occupies the target's path, so the target cannot be replaced; the box comes
    // before translation, so no report exists.
    std::filesystem::create_directories(Dir / "board.pcb");
    EXPECT_TRUE(shell::ExportFileFromPcb(Dir / "board.pcb", shell::FormatDescription));
    EXPECT_EQ(fakehost::State().Boxes,
              std::vector<std::string>{"Error: File Error - Failed to Export " + Dir / "board.pcb"});
    EXPECT_FALSE(platform::FileExists(Dir / "board.Rep"));
    EXPECT_TRUE(Dir.TempFiles().empty());
}

// A target held by another user keeps its content, as does its report's
// place; the lock is reported, the run is no failure.
TEST_F(TargetNames, ALockedTargetKeepsItsContentWithoutAFileError) {
    const std::string target = Dir / "board.pcb";
    WriteFile(target, "old");
    // A lock file in the "~$<name>_loc" form beside the target, naming another computer and user.
    WriteFile(Dir / "~$board.pcb_loc", "ComputerName=ELSEWHERE\r\nUserName=alice\r\nProcessID=1\r\n");
    EXPECT_TRUE(shell::ExportFileFromPcb(target, shell::FormatDescription));
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_TRUE(fakehost::State().Boxes.empty());
    EXPECT_EQ(fakehost::State().Messages.size(), 2u) << "when proven and when moved";
    EXPECT_TRUE(Dir.TempFiles().empty());
}

}  // namespace
