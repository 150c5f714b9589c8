/*
 * Exercises the reader through Parse, which fills the TDiagnostics it is given and returns the
 * TDocument tree, and through the placement map used for flipped items. The tests check that the
 * magic line is kept raw and that records and values carry 1-based lines and columns. They check
 * that malformed atoms, stray bytes, broken line ends and bad strings each give a finding at the
 * right place, and that an unbalanced file gets exactly one finding, on the line most likely at
 * fault. They also check that findings past TDiagnostics::Limit are only counted, that names
 * compare without ASCII case, and how MapOf turns and mirrors a box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Files.h"
#include "reader/Placement.h"
#include "reader/Reader.h"

namespace {

using namespace orvexreader;
using checkertest::Crlf;

// Bundles the findings and the tree, so each test gets both from one call and can check the error
// count before it walks the document.
struct TRead {
    TDiagnostics Diagnostics;
    TDocument Document;
};

// Parse writes its findings into read.Diagnostics through the reference it is given and returns
// the document, which is then stored beside them.
TRead Read(const std::string& text) {
    TRead read;
    read.Document = Parse(text, read.Diagnostics);
    return read;
}

// Crlf is needed because the reader wants CR LF line ends. The expected path keeps its backslashes
// and its inner quotes as written in the magic line, with nothing unescaped.
TEST(Reader, MagicLineIsReadRaw) {
    const TRead read = Read(Crlf(checkertest::LibraryFile));
    EXPECT_EQ(read.Diagnostics.Errors(), 0u);
    EXPECT_TRUE(read.Document.HasMagicLine());
    EXPECT_EQ(read.Document.TargetPath(), R"(C:\boards\lib "one".pcb)");
}

TEST(Reader, TreeWithPlacesAndValues) {
    const TRead read = Read(Crlf("ORVEX_ASCII \"x\"\n\n(library \"Library_1\"\n"
                                 "  (text (pt -1.5mil 0.254mm) \"5\\\" max \\\\ min\" (rotation 90.0)(isFlipped True) )\n"
                                 ")\n"));
    ASSERT_EQ(read.Diagnostics.Errors(), 0u);
    const TDocument& doc = read.Document;
    const TItem& library = doc.At(doc.FirstTopLevel());
    EXPECT_EQ(doc.Text(library), "library");
    EXPECT_EQ(library.Line, 3u);
    EXPECT_EQ(doc.Column(library), 1u);
    EXPECT_EQ(doc.Text(*doc.FirstString(library)), "Library_1");

    const TItem* text = doc.Child(library, "text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Line, 4u);
    EXPECT_EQ(doc.Column(*text), 3u);
    std::vector<std::string> items;
    for (const TItem& item : doc.ItemsOf(*text)) items.emplace_back(doc.Text(item));
    EXPECT_EQ(items, (std::vector<std::string>{"pt", "5\" max \\ min", "rotation", "isFlipped"}));
    const TItem* point = doc.Child(*text, "pt");
    std::vector<std::string> coordinates;
    for (const TItem& item : doc.ItemsOf(*point)) coordinates.emplace_back(doc.Text(item));
    // Number values keep their sign and unit as text; the reader does not convert them.
    EXPECT_EQ(coordinates, (std::vector<std::string>{"-1.5mil", "0.254mm"}));
    EXPECT_EQ(doc.Column(*doc.Child(*text, "isFlipped")), 62u);
    // Child returns nullptr for a keyword the record lacks, so lookups need a check before they
    // are dereferenced.
    EXPECT_EQ(doc.Child(*text, "width"), nullptr);
}

// The first list is accepted: plain, signed and decimal numbers, a mil or mm suffix, an exponent,
// and identifiers with digits or underscores. The second list is refused: a comma, a cut-short
// unit, a lone sign, two dots, an unknown suffix, "-nan", a hyphen inside a word, and bytes above
// 0x7F. Each refused atom must give exactly one finding.
TEST(Reader, WellFormedAndMalformedAtoms) {
    for (const char* atom : {"0", "-0.00001", "12.5mil", "0.254mm", "1e-05", "+3", "Thrm4_45", "dim_units_Mil", "_x"}) {
        const TRead read = Read(Crlf("ORVEX_ASCII \"x\"\n(a " + std::string(atom) + ")\n"));
        EXPECT_EQ(read.Diagnostics.Errors(), 0u) << atom;
    }
    for (const char* atom : {"1,5mil", "12.5mi", "-", "1.2.3", "4x", "-nan", "a-b", "\xE9t\xE9"}) {
        const TRead read = Read(Crlf("ORVEX_ASCII \"x\"\n(a " + std::string(atom) + ")\n"));
        ASSERT_EQ(read.Diagnostics.Errors(), 1u) << atom;
        EXPECT_NE(read.Diagnostics.Found()[0].Message.find("malformed value"), std::string::npos) << atom;
        // Column 4 is where the atom starts, since "(a " fills columns 1 to 3.
        EXPECT_EQ(read.Diagnostics.Found()[0].Column, 4u) << atom;
    }
}

// Bytes, lines and strings: each case names the line and column of its finding.
TEST(Reader, BrokenBytesLinesAndStrings) {
    // A Column of 0 marks a finding about a line as a whole, such as a missing final line end;
    // Line and Column are both 0 for the empty file.
    struct Case {
        const char* What;
        std::string Text;
        uint32_t Line, Column;
        const char* Message;
    } cases[] = {
        {"bare LF", "ORVEX_ASCII \"x\"\r\n(a\n 1)\r\n", 2, 3, "bare LF"},
        {"CR alone", "ORVEX_ASCII \"x\"\r\n(a\r 1)\r\n", 2, 3, "CR not followed by LF"},
        {"no line end at the end", "ORVEX_ASCII \"x\"\r\n(a 1)", 2, 0, "last line does not end in CR LF"},
        {"control byte", "ORVEX_ASCII \"x\"\r\n(a 1\x01)\r\n", 2, 5, "control byte 0x01"},
        {"tab", "ORVEX_ASCII \"x\"\r\n(a\t1)\r\n", 2, 3, "0x09 (tab)"},
        {"control byte in a string", "ORVEX_ASCII \"x\"\r\n(a \"b\x1F\")\r\n", 2, 6, "control byte 0x1F"},
        {"control byte in the magic line", "ORVEX_ASCII \"a\x7F\"\r\n(a)\r\n", 1, 15, "control byte 0x7F"},
        {"no magic line", "(a 1)\r\n", 1, 1, "not the magic line"},
        {"bad magic line", "ORVEX_ASCII x\r\n(a 1)\r\n", 1, 1, "magic line is not"},
        {"string not closed", "ORVEX_ASCII \"x\"\r\n(a \"b)\r\n(c)\r\n", 2, 4, "not closed on its line"},
        {"other escape", "ORVEX_ASCII \"x\"\r\n(a \"b\\nc\")\r\n", 2, 6, "escape \\n is not allowed"},
        {"lone backslash", "ORVEX_ASCII \"x\"\r\n(a \"b\\\")\r\n(c)\r\n", 2, 6, "ends in a lone backslash"},
        {"lone backslash before more values", "ORVEX_ASCII \"x\"\r\n(a \"C:\\\" (b \"d\"))\r\n", 2, 7,
         "ends in a lone backslash"},
        {"record without keyword", "ORVEX_ASCII \"x\"\r\n(a ( 1))\r\n", 2, 4, "not followed by a record keyword"},
        {"value at the top level", "ORVEX_ASCII \"x\"\r\n(a) b\r\n", 2, 5, "outside every record"},
        {"empty file", "", 0, 0, "empty"},
    };
    // The texts are not passed through Crlf, because each one sets its line ends on purpose. Only
    // the earliest finding by place is compared, so any later findings from the same fault do not
    // matter.
    for (const Case& c : cases) {
        const TRead read = Read(c.Text);
        ASSERT_GE(read.Diagnostics.Errors(), 1u) << c.What;
        const TDiagnostic first = read.Diagnostics.SortedByPlace()[0];
        EXPECT_EQ(first.Line, c.Line) << c.What;
        EXPECT_EQ(first.Column, c.Column) << c.What;
        EXPECT_NE(first.Message.find(c.Message), std::string::npos) << c.What << ": " << first.Message;
    }
}

// In "b\" the backslash stands right before the closing quote. The reader keeps it as text and
// ends the string at that quote, so the rest of the line still parses and "(c)" on the next line
// is a sibling. The result is one finding and a balanced tree.
TEST(Reader, LoneBackslashKeepsTheRestOfTheLine) {
    const TRead read = Read("ORVEX_ASCII \"x\"\r\n(a \"b\\\")\r\n(c)\r\n");
    EXPECT_EQ(read.Diagnostics.Errors(), 1u);
    EXPECT_TRUE(read.Document.Balanced());
    const TItem& a = read.Document.At(read.Document.FirstTopLevel());
    EXPECT_EQ(read.Document.Text(*read.Document.FirstString(a)), "b\\");
    // Next links a record to its following sibling at the same level.
    EXPECT_EQ(read.Document.Text(read.Document.At(a.Next)), "c");
}

// Unbalanced files: the finding names the line where the fault most likely
// is, told by the fixed indentation of the records' closing lines.
TEST(Reader, UnbalancedParenthesesAreBlamedOnTheirLine) {
    const std::string file = Crlf(checkertest::LibraryFile);
    auto lineOf = [](const std::string& text, const std::string& needle) {
        const size_t at = text.find(needle);
        EXPECT_NE(at, std::string::npos) << needle;
        return static_cast<uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1);
    };
    const std::string pad = "(pad (padNum 1) (padStyleRef \"P:EX60Y60D351\") (pt -150mil 150mil) (defaultPinDes \"1\"))";
    struct Case {
        const char* What;
        std::string Text;
        // Below shifts the blame downward. In the "closing line twice" case the marker starts on
        // the first ")" line, and the finding is expected on the duplicate just below it, so Below
        // is 1.
        std::string Marker;  // on the line to blame, or the line before it with Below
        const char* Message;
        uint32_t Below = 0;
    } cases[] = {
        {"a pad line without its last \")\"", checkertest::Replace(file, pad, pad.substr(0, pad.size() - 1)),
         pad.substr(0, 40),
         "\"(pad\" is not closed"},
        {"a \")\" missing inside a pad line",
         checkertest::Replace(file, "(padNum 1)", "(padNum 1"), pad.substr(0, 14), "\"(pad\" is not closed"},
        {"the closing line of multiLayer missing",
         checkertest::Replace(file, "(defaultPinDes \"2\"))\r\n      )\r\n", "(defaultPinDes \"2\"))\r\n"),
         "(multiLayer", "\"(multiLayer\" is not closed"},
        {"one \")\" too many on a line", checkertest::Replace(file, pad, pad + ")"), pad, "one \")\" too many"},
        {"a closing line twice",
         checkertest::Replace(file, "(defaultPinDes \"2\"))\r\n      )\r\n",
                              "(defaultPinDes \"2\"))\r\n      )\r\n      )\r\n"),
         "      )\r\n      )\r\n      (layerContents", "a \")\" too many", 1},
        {"the last line missing", file.substr(0, file.size() - 3), "(library", "\"(library\" is not closed by the end"},
        {"a \")\" too many at the end", file + ")\r\n", "EOF", "closes no record"},
    };
    for (Case& c : cases) {
        const TRead read = Read(c.Text);
        EXPECT_FALSE(read.Document.Balanced()) << c.What;
        // Each imbalance must yield one finding, not a cascade of them down the rest of the file.
        ASSERT_EQ(read.Diagnostics.Errors(), 1u) << c.What;
        const TDiagnostic& finding = read.Diagnostics.Found()[0];
        // For the stray ")" after the last record, the finding is expected on LineCount() - 1
        // instead of at a searched marker.
        const uint32_t line = c.Marker == "EOF" ? read.Document.LineCount() - 1 : lineOf(c.Text, c.Marker) + c.Below;
        EXPECT_EQ(finding.Line, line) << c.What << ": " << finding.Message;
        EXPECT_NE(finding.Message.find(c.Message), std::string::npos) << c.What << ": " << finding.Message;
    }
}

// "(a\n" and each of the 5000 "(b)\n" lines ends in a bare LF, which makes 5001 findings. Errors
// counts them all, Found keeps only the first TDiagnostics::Limit, and Dropped holds the
// remainder.
TEST(Reader, FindingsAreCountedButOnlyTheFirstKept) {
    std::string text = "ORVEX_ASCII \"x\"\r\n(a\n";
    for (int i = 0; i < 5000; ++i) text += "(b)\n";
    text += ")\r\n";
    const TRead read = Read(text);
    EXPECT_EQ(read.Diagnostics.Errors(), 5001u);
    EXPECT_EQ(read.Diagnostics.Found().size(), TDiagnostics::Limit);
    EXPECT_EQ(read.Diagnostics.Dropped(), 5001u - TDiagnostics::Limit);
}

// Only ASCII letters are folded: bytes above 0x7F must match exactly, and a longer name never
// matches. TNameHash must agree with SameName, so case variants hash alike.
TEST(Reader, NamesCompareWithoutRegardToAsciiCase) {
    EXPECT_TRUE(SameName("P:ex60Y60d351", "P:EX60Y60D351"));
    EXPECT_FALSE(SameName("\xE9", "\xC9"));
    EXPECT_FALSE(SameName("GND", "GND1"));
    EXPECT_EQ(TNameHash()("Gnd"), TNameHash()("gND"));
}

// A flipped text is placed about its point as a flipped pattern is: mirrored
// left to right, then turned clockwise. "AB", 60 mil high (80 mil long) at
// (1000, 1000), flipped, covers x 920 to 1000 and y 1000 to 1060 at 0 degrees.
TEST(Placement, FlippedTextIsMirroredLeftToRightThenTurnedClockwise) {
    // At 0 degrees a flip mirrors x, so the 80-wide box spans 920 to 1000. At 90 degrees flipped,
    // the mirror sends (80, 60) to (-80, 60) and the clockwise turn sends that to (60, 80), giving
    // x 1000 to 1060 and y 1000 to 1080. Unflipped, 90 degrees turns the other way: (80, 60) goes
    // to (-60, 80), giving x 940 to 1000.
    const struct {
        double Rotation;
        bool Flipped;
        double Left, Bottom, Right, Top;
    } cases[] = {
        {0, false, 1000, 1000, 1080, 1060}, {0, true, 920, 1000, 1000, 1060},
        {90, true, 1000, 1000, 1060, 1080}, {180, true, 1000, 940, 1080, 1000},
        {270, true, 940, 920, 1000, 1000},  {90, false, 940, 1000, 1000, 1080},
    };
    for (const auto& c : cases) {
        // The affine map sends (x, y) to (A x + B y + E, C x + D y + F), with E and F carrying the
        // placement point.
        const TPlacementMap m = MapOf({1000, 1000, c.Rotation, c.Flipped});
        // Sentinels far outside the box, so the first mapped corner sets all four bounds.
        double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
        // The four corners of an 80 by 60 box are enough, since an affine map sends the box's
        // extremes to its corners.
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {80.0, 0.0}, {0.0, 60.0}, {80.0, 60.0}}) {
            const double px = m.A * x + m.B * y + m.E, py = m.C * x + m.D * y + m.F;
            left = std::min(left, px), bottom = std::min(bottom, py);
            right = std::max(right, px), top = std::max(top, py);
        }
        // Exact equality is required, so at multiples of 90 degrees the map's entries must come
        // out with no rounding error.
        EXPECT_EQ(left, c.Left) << c.Rotation << " " << c.Flipped;
        EXPECT_EQ(bottom, c.Bottom) << c.Rotation << " " << c.Flipped;
        EXPECT_EQ(right, c.Right) << c.Rotation << " " << c.Flipped;
        EXPECT_EQ(top, c.Top) << c.Rotation << " " << c.Flipped;
    }
}

}  // namespace
