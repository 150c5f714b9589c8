// An export meeting a failing disk at every step it takes: the N-th write,
// flush, close or rename fails, for every N the export reaches.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "CheckOutput.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "platform/FileFaults.h"
#include "platform/Platform.h"
#include "shell/ExportRun.h"
#include "shell/ModuleState.h"

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

const std::string OldTarget = "OLD TARGET CONTENT\r\n(keep me)\r\n";
const std::string OldReport = "OLD REPORT\r\n";

class ExportFaults : public testing::Test {
protected:
    void SetUp() override {
        fakehost::Reset();
        shell::InitializeModuleState();
        ::unsetenv("MARNEL_TESTMODE");
    }
    void TearDown() override {
        platform::ArmFileFault(0);
        ::unsetenv("MARNEL_TESTMODE");
    }
    // Exports over an old target and report with the N-th file operation
    // failing (0: none); returns the number of operations counted.
    int64_t ExportFailingAt(int64_t n) {
        WriteFile(Target(), OldTarget);
        WriteFile(Report(), OldReport);
        fakehost::State().Boxes.clear();
        platform::ArmFileFault(n);
        shell::ExportFileFromPcb(Target(), shell::FormatDescription);
        const int64_t counted = platform::FileOperationsCounted();
        platform::ArmFileFault(0);
        return counted;
    }
    std::string Target() const { return Dir / "board.pcb"; }
    std::string Report() const { return Dir / "board.Rep"; }
    testfiles::TScratchDir Dir;
};

bool IsCompleteReport(const std::string& text) {
    return text.rfind("Export log for : board.Rep\r\n", 0) == 0 && text.size() >= 13 &&
           text.substr(text.size() - 13) == "\r\n \r\nEndLog\r\n";
}

TEST_F(ExportFaults, EveryFailingStepKeepsTheOldTarget) {
    const int64_t operations = ExportFailingAt(0);
    ASSERT_GT(operations, 10);
    ASSERT_EQ(ReadFile(Target()).rfind("ORVEX_ASCII", 0), 0u) << "a clean export replaces the target";
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Target()));
    ASSERT_TRUE(fakehost::State().Boxes.empty());

    for (int64_t n = 1; n <= operations; ++n) {
        SCOPED_TRACE("file operation " + std::to_string(n) + " of " + std::to_string(operations) + " fails");
        ExportFailingAt(n);
        EXPECT_EQ(ReadFile(Target()), OldTarget);
        // The report gives way only to a complete new one (the target's own
        // move comes after the report's).
        const std::string report = ReadFile(Report());
        EXPECT_TRUE(report == OldReport || IsCompleteReport(report)) << report;
        EXPECT_TRUE(Dir.TempFiles().empty()) << "temporary files left behind";
        ASSERT_EQ(fakehost::State().Boxes.size(), 1u);
        // The first operation is the close of the file that proves a
        // temporary file can be written.
        EXPECT_EQ(fakehost::State().Boxes[0], n == 1 ? "Error: Unable to open file for writing"
                                                     : "Error: File Error - Failed to Export " + Target());
    }
}

// In the host's test mode the box is a line on standard output that ends
// the host; the files are as they were all the same.
TEST_F(ExportFaults, InTestModeTheBoxEndsTheHostAndTheOldTargetStays) {
    const int64_t operations = ExportFailingAt(0);
    for (const int64_t n : {int64_t{2}, operations / 2, operations - 1, operations}) {
        SCOPED_TRACE("file operation " + std::to_string(n) + " fails");
        WriteFile(Target(), OldTarget);
        ::setenv("MARNEL_TESTMODE", "1", 1);
        EXPECT_EXIT(
            {
                ::dup2(2, 1);  // the box's line, where the death test sees it
                platform::ArmFileFault(n);
                shell::ExportFileFromPcb(Target(), shell::FormatDescription);
                std::exit(0);
            },
            testing::ExitedWithCode(1), "ShowDialogWithCaption withError File Error - Failed to Export .*board.pcb");
        ::unsetenv("MARNEL_TESTMODE");
        EXPECT_EQ(ReadFile(Target()), OldTarget);
        EXPECT_TRUE(Dir.TempFiles().empty());
    }
}

}  // namespace
