// A PCB design exported end to end by the host program: the file's top-level
// records, its nesting, every style and pattern it refers to defined, and the
// board in the host unchanged by the export.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "StyleFixture.h"
#include "CheckOutput.h"
#include "RunCommand.h"

namespace {

namespace fs = std::filesystem;
using stylestest::ReadFile;

// Runs the command; its standard output, and whether it ended with status 0.
bool RunCommand(const std::string& command, std::string& output) {
    testsupport::TCommandResult result = testsupport::RunCommand(command);
    output = std::move(result.Output);
    return result.Status == 0;
}

// The names that one record word defines or refers to: `word "name"`.
std::set<std::string> Names(const std::string& text, const std::string& word) {
    std::set<std::string> names;
    const std::regex re("\\(" + word + " \"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// The top-level records in order, or a description of the first place where
// the parentheses outside quoted values do not nest.
std::vector<std::string> TopLevelRecords(const std::string& text) {
    std::vector<std::string> records;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            if (depth++ == 0) records.push_back(text.substr(i + 1, text.find_first_of(" \r", i) - i - 1));
        } else if (c == ')') {
            if (--depth < 0) return {"unbalanced ')' at offset " + std::to_string(i)};
        }
    }
    if (depth != 0 || quoted) records.push_back("unclosed at the end");
    return records;
}

class DesignExport : public testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("design-export-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir / "tmp");
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Host(const std::string& arguments) {
        std::string output;
        EXPECT_TRUE(RunCommand("TMPDIR='" + (Dir / "tmp").string() + "' '" PCBHOST "' " + arguments + " 2>&1", output))
            << output;
        return output;
    }

    fs::path Dir;
};

TEST_F(DesignExport, TheDemoBoard) {
    const std::string board = std::string(EXAMPLES_DIR) + "/demo.json";
    const std::string target = (Dir / "demo.pcb").string();
    const std::string before = Host("describe '" + board + "'");
    const std::string run = Host("--describe-after export '" + board + "' '" + target + "'");

    // Every scratch object is gone, and the board is back where it was.
    const std::string marker = "Board after the call:\n";
    ASSERT_NE(run.find(marker), std::string::npos) << run;
    EXPECT_EQ(run.substr(run.find(marker) + marker.size()), before);

    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    const std::string output = ReadFile(target);
    ASSERT_TRUE(output.starts_with("ORVEX_ASCII \"" + target + "\"\r\n\r\n"));
    std::vector<std::string> records = TopLevelRecords(output.substr(output.find("\r\n")));
    // The netlist sits between the library and the design section once it is written.
    std::erase(records, "netlist");
    EXPECT_EQ(records, (std::vector<std::string>{"asciiHeader", "library", "pcbDesign"}));
    EXPECT_TRUE(output.ends_with(")\r\n"));

    const struct {
        const char* Reference;
        const char* Definition;
    } references[] = {
        {"padStyleRef", "padStyleDef"},
        {"viaStyleRef", "viaStyleDef"},
        {"textStyleRef", "textStyleDef"},
        {"patternRef", "patternDefExtended"},
    };
    for (const auto& r : references) {
        const std::set<std::string> defined = Names(output, r.Definition);
        for (const std::string& name : Names(output, r.Reference))
            EXPECT_TRUE(defined.count(name)) << r.Reference << " \"" << name << "\" is not defined";
    }

    // Components on both sides, free objects on several layers.
    const std::string design = output.substr(output.find("(pcbDesign"));
    EXPECT_NE(design.find("(isFlipped True)(patternGraphicsNameRef \"Primary\")"), std::string::npos);
    EXPECT_NE(design.find(") (patternGraphicsNameRef \"Primary\")"), std::string::npos);
    std::set<std::string> layersWithContents;
    const std::regex contents(R"(\(layerContents \(layerNumRef (\d+)\))");
    for (auto it = std::sregex_iterator(design.begin(), design.end(), contents); it != std::sregex_iterator(); ++it)
        layersWithContents.insert((*it)[1]);
    EXPECT_GE(layersWithContents.size(), 5u);
}

}  // namespace
