// An export meeting a failing disk at every step it takes: the N-th write,
// flush, close or rename fails, for every N the export reaches.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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
    int64_t ExportFailingAt(int64_t n, bool withOldReport = true) {
        WriteFile(Target(), OldTarget);
        std::filesystem::remove(Report());
        if (withOldReport) WriteFile(Report(), OldReport);
        fakehost::State().Boxes.clear();
        platform::ArmFileFault(n);
        shell::ExportFileFromPcb(Target(), shell::FormatDescription);
        const int64_t counted = platform::FileOperationsCounted();
        platform::ArmFileFault(0);
        return counted;
    }
    // Files beside the target other than the target and its report.
    std::vector<std::string> StrayFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir.Path)) {
            const std::string name = entry.path().filename();
            if (name != "board.pcb" && name != "board.Rep" && name != "tmp") names.push_back(name);
        }
        return names;
    }
    std::string Target() const { return Dir / "board.pcb"; }
    std::string Report() const { return Dir / "board.Rep"; }
    testfiles::TScratchDir Dir;
};

bool IsCompleteReport(const std::string& text) {
    return text.rfind("Export log for : board.Rep\r\n", 0) == 0 && text.size() >= 13 &&
           text.substr(text.size() - 13) == "\r\n \r\nEndLog\r\n";
}

TEST_F(ExportFaults, EveryFailingStepKeepsTheOldTargetAndReport) {
    const int64_t operations = ExportFailingAt(0);
    ASSERT_GT(operations, 10);
    ASSERT_EQ(ReadFile(Target()).rfind("ORVEX_ASCII", 0), 0u) << "a clean export replaces the target";
    ASSERT_TRUE(IsCompleteReport(ReadFile(Report()))) << "and the report";
    EXPECT_TRUE(Dir.TempFiles().empty()) << "temporary files left behind";
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(Target()));
    ASSERT_TRUE(fakehost::State().Boxes.empty());

    for (int64_t n = 1; n <= operations; ++n) {
        SCOPED_TRACE("file operation " + std::to_string(n) + " of " + std::to_string(operations) + " fails");
        ExportFailingAt(n);
        // Both old files stay: a report whose target could not be placed
        // gives way to the old one again.
        EXPECT_EQ(ReadFile(Target()), OldTarget);
        EXPECT_EQ(ReadFile(Report()), OldReport);
        EXPECT_TRUE(Dir.TempFiles().empty()) << "temporary files left behind";
        EXPECT_TRUE(StrayFiles().empty()) << "files left beside the target";
        ASSERT_EQ(fakehost::State().Boxes.size(), 1u);
        // The first operation is the close of the file that proves a
        // temporary file can be written.
        EXPECT_EQ(fakehost::State().Boxes[0], n == 1 ? "Error: Unable to open file for writing"
                                                     : "Error: File Error - Failed to Export " + Target());
    }
}

// Without an old report, a failed export leaves none.
TEST_F(ExportFaults, EveryFailingStepWithoutAnOldReportLeavesNone) {
    const int64_t operations = ExportFailingAt(0, false);
    ASSERT_TRUE(IsCompleteReport(ReadFile(Report())));
    for (int64_t n = 1; n <= operations; ++n) {
        SCOPED_TRACE("file operation " + std::to_string(n) + " of " + std::to_string(operations) + " fails");
        ExportFailingAt(n, false);
        EXPECT_EQ(ReadFile(Target()), OldTarget);
        EXPECT_FALSE(std::filesystem::exists(Report()));
        EXPECT_TRUE(Dir.TempFiles().empty()) << "temporary files left behind";
        EXPECT_TRUE(StrayFiles().empty()) << "files left beside the target";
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
