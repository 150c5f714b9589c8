/*
 * Tests two parsers of '|'-separated Name=Value text: common::TParameterString, which owns its
 * text, and common::TParameterBuffer, which reads and rewrites a caller-owned char array of a
 * given size. Reading cases show that names match regardless of case, names and values are
 * trimmed, pairs without '=' or without a name are ignored, and the first of duplicate pairs wins.
 * Writing cases show that Set replaces a pair in place or appends one, and that the rewritten text
 * drops ignored pairs. An empty value is written as one space, so the text still reads back as
 * empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/ParameterString.h"

namespace {

// One Get lookup; a name that is absent or only in an ignored pair yields "".
struct ReadCase {
    const char* Text;
    const char* Name;
    const char* Expected;
};

TEST(ParameterString, Reading) {
    const ReadCase cases[] = {
        {"FileName=a.pcb|FileType=LIA", "FileName", "a.pcb"},
        {"FileName=a.pcb|FileType=LIA", "filetype", "LIA"},        // names ignore case
        {"  FileName =  a b.pcb  |x=1", "FileName", "a b.pcb"},    // trimmed
        {"FileName|FileType=LIA", "FileName", ""},                 // no '=': ignored
        {"=x|FileType=LIA", "", ""},                               // empty name: ignored
        {"Path=a=b", "Path", "a=b"},                               // name ends at the first '='
        {"A=1|A=2", "A", "1"},                                     // the first pair counts
        {"", "Missing", ""},
    };
    // Each case parses a fresh object; the input text is streamed on failure to name the case.
    for (const auto& c : cases) EXPECT_EQ(common::TParameterString(c.Text).Get(c.Name), c.Expected) << c.Text;
}

struct WriteCase {
    const char* Text;
    const char* Name;
    const char* Value;
    const char* Expected;
};

TEST(ParameterString, Writing) {
    // Setting "result" keeps the stored spelling "Result" and the pair's position, and the value "
    // True " is trimmed.
    const WriteCase cases[] = {
        {"FileName=a.pcb", "Result", "True", "FileName=a.pcb|Result=True"},
        {"Result=False|FileName=a.pcb", "result", " True ", "Result=True|FileName=a.pcb"},
        {"FileName=a.pcb", "Result", "", "FileName=a.pcb|Result= "},  // empty value: one space
        {"bad|=x|A=1", "B", "2", "A=1|B=2"},
        {"", "A", "1", "A=1"},
    };
    for (const auto& c : cases) {
        common::TParameterString params(c.Text);
        params.Set(c.Name, c.Value);
        EXPECT_EQ(params.Text(), c.Expected) << c.Text;
    }
}

TEST(ParameterString, WrittenTextReadsBack) {
    // "Result=" is written back as "Result= "; the second read trims that space and gets "" again.
    common::TParameterString params("FileName=x|Result=");
    EXPECT_EQ(params.Text(), "FileName=x|Result= ");
    EXPECT_EQ(common::TParameterString(params.Text()).Get("Result"), "");
}

}  // namespace

namespace {

// The caller's buffer is never read or written past its size; a string that
// does not fit leaves the buffer as it was.
TEST(ParameterBuffer, StaysInsideTheCallersBuffer) {
    const std::string text = "A=1|B=2";
    const std::string grown = "A=1|B=2|Result=True";
    // The grown text is 19 characters, so sizes 18 and 19 fail and only 20 leaves room for the
    // terminator.
    for (size_t size : {grown.size() - 1, grown.size(), grown.size() + 1}) {
        // The eight '#' bytes past the declared size are a guard that catches any write beyond it.
        std::vector<char> memory(size + 8, '#');
        std::memcpy(memory.data(), text.c_str(), text.size() + 1);
        const std::vector<char> before = memory;
        common::TParameterBuffer buffer(memory.data(), static_cast<int32_t>(size));
        const bool fits = size > grown.size();  // room for the terminator too
        EXPECT_EQ(buffer.Set("Result", "True"), fits) << size;
        EXPECT_EQ(buffer.Text(), fits ? grown : text) << size;
        if (!fits) {
            EXPECT_EQ(memory, before) << size;
        }
        EXPECT_EQ(std::string(memory.data() + size, 8), "########") << size;
    }
}

TEST(ParameterBuffer, ReadsUpToTheTerminatorOrTheBuffersEnd) {
    // Reading stops at the size when no terminator exists, at the first NUL otherwise; a null
    // pointer or negative size reads as empty.
    char unterminated[3] = {'A', '=', '1'};
    EXPECT_EQ(common::TParameterBuffer(unterminated, 3).Text(), "A=1");
    char text[16] = "A=1\0B=2";
    EXPECT_EQ(common::TParameterBuffer(text, sizeof text).Text(), "A=1");
    common::TParameterBuffer none(nullptr, 100);
    EXPECT_EQ(none.Text(), "");
    EXPECT_FALSE(none.Set("Result", "True"));
    EXPECT_EQ(common::TParameterBuffer(text, -1).Text(), "");
}

}  // namespace
