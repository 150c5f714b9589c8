// Footprint library documents in the simulated host: the walk through the
// footprints with the editor's navigation commands, what it collects, and the
// pattern and component definitions written from it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "StyleFixture.h"
#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "host/pcb/HostPcbModule.h"
#include "shell/ModuleState.h"

namespace {

using namespace translator;
using pcb::MilsToCoord;
using stylestest::Text;
using NameList = std::vector<std::string>;

// A host client whose command dispatch runs the PCB editor's commands, as the
// host's does; it can be told to ignore some.
class TNavigatingClient : public boardtest::TFakeHostClient {
public:
    // RTLD_NOLOAD returns a handle only when the host PCB module is already in the process, so Run
    // resolves to the entry point the simulated host itself loaded. dlclose then gives back just
    // the reference this lookup took.
    TNavigatingClient() {
        void* module = ::dlopen(HOST_PCB_MODULE, RTLD_NOW | RTLD_NOLOAD);
        Run = reinterpret_cast<HostPcb_RunCommand_t>(::dlsym(module, "HostPcb_RunCommand"));
        ::dlclose(module);
    }
    // Records every command before deciding whether to run it, so Commands also lists ignored
    // ones. The exporter must pass a 1024-byte parameter buffer that holds an empty string. A call
    // that breaks either rule fails the running test, but it is still recorded and, unless
    // ignored, dispatched.
    void PCBAPI_CALL DispatchCommand(const char* command, char* parameters, int32_t size,
                                     host::IHostView*) override {
        Commands.push_back(command);
        EXPECT_EQ(size, 1024);
        EXPECT_STREQ(parameters, "");
        // An ignored command never reaches the editor, so the footprint it shows stays where it
        // was. This is how a host that does not move is simulated.
        if (!Ignored.count(command)) Run(command, parameters, size);
    }
    // Set once in the constructor from the already loaded module.
    HostPcb_RunCommand_t Run = nullptr;
    // Commands in the order the exporter dispatched them. The walk tests read the first two.
    NameList Commands;
    // Matched exactly, case included, against the command name the exporter sends.
    std::set<std::string> Ignored;
};

// A footprint (JSON) with the given primitives.
std::string Footprint(const std::string& name, const std::string& primitives = "") {
    // Plain concatenation: the name goes in without escaping. A name that must carry quotes or
    // backslashes therefore has to be passed already escaped for JSON, as the escaping test does.
    // Footprint("A") gives {"name": "A", "primitives": []}.
    return R"({"name": ")" + name + R"(", "primitives": [)" + primitives + "]}";
}

// Builds a library document from footprint JSON texts, kept in the given order.
std::string Library(const std::vector<std::string>& footprints) {
    std::string list;
    // The separator is added only once list is non-empty. So {X, Y} gives "X, Y", and an empty
    // vector gives an empty footprints array.
    for (const std::string& footprint : footprints) list += (list.empty() ? "" : ", ") + footprint;
    return R"({"document": "library", "footprints": [)" + list + "]}";
}

// Every pad from this helper has size 60 and hole 35, so all of them fall into the one pad style
// P:EX60Y60D351 that the pattern tests expect. Only the name and the position vary.
std::string Pad(const std::string& name, int x, int y) {
    return R"({"kind": "pad", "name": ")" + name + R"(", "x": )" + std::to_string(x) + R"(, "y": )" +
           std::to_string(y) + R"(, "size": 60, "hole": 35})";
}

class LibraryDocument : public stylestest::TStyleTest {
protected:
    // Runs the base set-up first and then points the module's host client at Navigator. From then
    // on the exporter's navigation commands go through the recording client for the whole test.
    void SetUp() override {
        TStyleTest::SetUp();
        shell::ModuleState().HostClient = &Navigator;
    }
    void TearDown() override {
        // Puts the base fixture's client back before the base tear-down, so the module state no
        // longer refers to Navigator once the fixture is destroyed.
        shell::ModuleState().HostClient = &Client.Client;
        TStyleTest::TearDown();
    }

    // Loads the description into the simulated host and runs the library walk. The results are
    // read back from the exporter's LibraryPatterns, LibraryPadLists and LibraryExtents, which
    // hold one entry per collected footprint.
    void Collect(const std::string& description) {
        OpenBoard(description);
        Exporter->CollectLibrary();
    }
    // Pattern names in the order the walk collected them, which is generally not the order of the
    // description.
    NameList Collected() const {
        NameList names;
        for (const TLibraryPattern& pattern : Exporter->LibraryPatterns) names.push_back(pattern.Name);
        return names;
    }
    // Asks the host which footprint its library editor shows now, to see where the walk left it.
    std::string CurrentFootprint() const {
        pcbapi::TName255 name;
        pcb::PcbApi_GetCurrentComponent(Board, &name);
        return name.Str();
    }
    // Captures what WriteLibraryPatterns writes. A false return fails the test, but the text is
    // still returned.
    std::string Patterns() {
        return Output([&] { EXPECT_TRUE(Exporter->WriteLibraryPatterns()); });
    }
    // The component definitions, after the patterns that number the pads.
    std::string CompDefs() {
        // Its text is thrown away. Only the pad numbering that writing the patterns leaves in the
        // exporter is needed by WriteCompDefs.
        Patterns();
        return Output([&] { EXPECT_TRUE(Exporter->WriteCompDefs()); });
    }

    // Installed as host client in SetUp. A test sets its Ignored commands before calling Collect.
    TNavigatingClient Navigator;
};

// --- the walk ---------------------------------------------------------------------

struct WalkCase {
    // Used both as the printed form of the case and as its test name.
    const char* Title;
    // Footprint names in library order. The footprints are built without primitives.
    NameList Footprints;
    // Names the walk is expected to collect, in the order collected.
    NameList Collected;
    // Lets gtest print a case by its title instead of dumping its bytes.
    friend void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.Title; }
};

class LibraryWalk : public LibraryDocument, public testing::WithParamInterface<WalkCase> {};

// For each case: builds empty footprints and checks the collected order. It also checks that the
// walk opened with FirstComponent and LastComponent and where it stopped. Finally, the pad-list
// and extent vectors must run parallel to the patterns.
TEST_P(LibraryWalk, VisitsFirstLastThenBackwards) {
    std::vector<std::string> footprints;
    for (const std::string& name : GetParam().Footprints) footprints.push_back(Footprint(name));
    Collect(Library(footprints));
    EXPECT_EQ(Collected(), GetParam().Collected);
    EXPECT_EQ(Navigator.Commands.front(), "PCB:FirstComponent");
    EXPECT_EQ(Navigator.Commands.at(1), "PCB:LastComponent");
    // The last step back returns to the first footprint.
    EXPECT_EQ(CurrentFootprint(), GetParam().Footprints.front());
    EXPECT_EQ(Exporter->LibraryPadLists.size(), Collected().size());
    EXPECT_EQ(Exporter->LibraryExtents.size(), Collected().size());
}

// For A, B, C the walk visits A first and C last, then steps back to B and to A. It stops at A
// because that is the first name, giving A, C, B. With A, B, A, C, D the steps back from D reach C
// and then the second A, which matches the first name, so B is never reached. With a and A the
// step back from A is still taken, so names are compared with case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryWalk,
    testing::Values(WalkCase{"ThreeFootprints", {"A", "B", "C"}, {"A", "C", "B"}},
                    WalkCase{"OneFootprint", {"ONLY"}, {"ONLY"}},
                    WalkCase{"TwoFootprints", {"A", "B"}, {"A", "B"}},
                    // The walk ends on the first name: B and the second A are left out.
                    WalkCase{"ALaterFootprintNamedLikeTheFirst", {"A", "B", "A", "C", "D"}, {"A", "D", "C"}},
                    WalkCase{"NamesDifferingInCaseAreDifferent", {"a", "A"}, {"a", "A"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.Title; });

// The host starts on B, yet the collected order equals that for A, B, C, because the walk opens
// with FirstComponent rather than with the shown footprint.
TEST_F(LibraryDocument, TheWalkStartsAtTheFirstFootprintWhicheverIsShown) {
    Collect(R"({"document": "library", "currentFootprint": "B", "footprints": [)" + Footprint("A") + ", " +
            Footprint("B") + ", " + Footprint("C") + "]}");
    EXPECT_EQ(Collected(), (NameList{"A", "C", "B"}));
}

TEST_F(LibraryDocument, WithoutAClientOnlyTheCurrentFootprintIsCollected) {
    // Set after SetUp installed Navigator; TearDown restores the base client afterwards. With no
    // client, no command can move the editor, so only A, the footprint the host shows on opening,
    // is collected.
    shell::ModuleState().HostClient = nullptr;
    Collect(Library({Footprint("A"), Footprint("B")}));
    EXPECT_EQ(Collected(), NameList{"A"});
}

TEST_F(LibraryDocument, AHostThatDoesNotStepBackEndsTheWalkWithAWarning) {
    // With PreviousComponent ignored, the editor stays on C after LastComponent. The walk collects
    // A and C and then stops instead of collecting C again. B is lost, and the warning names C.
    Navigator.Ignored = {"PCB:PreviousComponent"};
    Collect(Library({Footprint("A"), Footprint("B"), Footprint("C", Pad("1", 0, 0))}));
    EXPECT_EQ(Collected(), (NameList{"A", "C"}));
    // The warning is the last report line before the log's closing blank line and EndLog.
    EXPECT_EQ(EndLogLines(), (NameList{"      Warning: The library editor did not step back from footprint C; the "
                                       "footprints after it in the library are not exported",
                                       " ", "EndLog"}));
}

TEST_F(LibraryDocument, EachFootprintIsAnalysedForStyles) {
    // Footprint B's pad has no position and a larger size and hole than Pad gives, so it adds a
    // second pad style. Styles are gathered from every collected footprint, not only from the
    // first one.
    Collect(Library({Footprint("A", Pad("1", 0, 0)),
                     Footprint("B", R"({"kind": "pad", "name": "1", "size": 80, "hole": 40},
                                       {"kind": "via", "size": 28, "hole": 12},
                                       {"kind": "text", "text": "X", "height": 40, "width": 6})")}));
    EXPECT_EQ(Names(Exporter->PadStyles), (NameList{"P:EX60Y60D351", "P:EX80Y80D401"}));
    EXPECT_EQ(Exporter->ViaStyles.size(), 1u);
    EXPECT_EQ(Names(Exporter->TextStyles), NameList{"T:H40W6"});
}

// --- what is collected -------------------------------------------------------------

TEST_F(LibraryDocument, ObjectsInHostOrderPadsByNameAndTheExtentFromTheOrigin) {
    // Host order is pad 2, track, pad 1, and Primitives keeps that order. The pad list is sorted
    // by name instead, so it holds pad 1 (Primitives[2]) before pad 2 (Primitives[0]).
    Collect(Library({Footprint("F", Pad("2", 100, 0) + "," +
                                        R"({"kind": "track", "x1": -200, "y1": 50, "x2": 200, "y2": 50, "width": 10},)" +
                                        Pad("1", -100, 0))}));
    const TLibraryPattern& pattern = Exporter->LibraryPatterns.at(0);
    ASSERT_EQ(pattern.Primitives.size(), 3u);
    EXPECT_EQ(pattern.Primitives[0].Kind, pcb::ePadObject);
    EXPECT_EQ(pattern.Primitives[0].Layer, pcb::MultiLayer);
    EXPECT_EQ(pattern.Primitives[1].Kind, pcb::eTrackObject);
    EXPECT_EQ(pattern.Primitives[1].Layer, pcb::TopLayer);
    EXPECT_EQ(Exporter->LibraryPadLists.at(0),
              (std::vector<pcbapi::THandle>{pattern.Primitives[2].Handle, pattern.Primitives[0].Handle}));
    // The track runs from -200 to 200 at y 50 with width 10, so it reaches -205 and 205 sideways
    // and 55 up. The 60-mil pads at y 0 reach down to -30, and their sides at -130 and 130 stay
    // inside the track. That gives the extent -205, -30, 205, 55.
    const TFootprintExtents& e = Exporter->LibraryExtents.at(0);
    EXPECT_EQ(e.Left, MilsToCoord(-205));
    EXPECT_EQ(e.Bottom, MilsToCoord(-30));
    EXPECT_EQ(e.Right, MilsToCoord(205));
    EXPECT_EQ(e.Top, MilsToCoord(55));
}

// Left and Bottom stay above Right and Top. With no objects the extent is inverted rather than a
// point, so code that reads it cannot assume Left <= Right.
TEST_F(LibraryDocument, AnEmptyFootprintHasTheEmptyExtentLessTheOrigin) {
    Collect(Library({Footprint("EMPTY")}));
    const TFootprintExtents& e = Exporter->LibraryExtents.at(0);
    EXPECT_EQ(e.Left, 999990000 - 500000000);
    EXPECT_EQ(e.Bottom, 999990000 - 500000000);
    EXPECT_EQ(e.Right, -999990000 - 500000000);
    EXPECT_EQ(e.Top, -999990000 - 500000000);
    EXPECT_TRUE(Exporter->LibraryPatterns.at(0).Primitives.empty());
    EXPECT_TRUE(Exporter->LibraryPadLists.at(0).empty());
}

TEST_F(LibraryDocument, NamesDifferingOnlyInCaseShareTheFirstOnesExtent) {
    // RES's own pad at 500 would reach 530. Yet its Right is 30 mil, the edge of res's pad at 0,
    // and its Left equals res's Left.
    Collect(Library({Footprint("res", Pad("1", 0, 0)), Footprint("RES", Pad("1", 500, 0))}));
    ASSERT_EQ(Collected(), (NameList{"res", "RES"}));
    EXPECT_EQ(Exporter->LibraryExtents.at(1).Left, Exporter->LibraryExtents.at(0).Left);
    EXPECT_EQ(Exporter->LibraryExtents.at(1).Right, MilsToCoord(30));
    // Each keeps its own objects and pads.
    EXPECT_NE(Exporter->LibraryPadLists.at(1), Exporter->LibraryPadLists.at(0));
}

// --- pad names ----------------------------------------------------------------------

struct CompareCase {
    const char* A;
    const char* B;
    // The result of comparing A with B. It must be exactly -1, 0 or 1, since the test compares
    // with EXPECT_EQ.
    int Expected;
    // Prints both names quoted, so cases with empty or blank names stay readable.
    friend void PrintTo(const CompareCase& c, std::ostream* out) { *out << '"' << c.A << "\" vs \"" << c.B << '"'; }
};

class PadNames : public testing::TestWithParam<CompareCase> {};

// Also checks antisymmetry: swapping the arguments must negate the result, so a 0 case must give 0
// both ways.
TEST_P(PadNames, CompareNaturallyWithoutRegardToCase) {
    EXPECT_EQ(PadNameCompare(GetParam().A, GetParam().B), GetParam().Expected);
    EXPECT_EQ(PadNameCompare(GetParam().B, GetParam().A), -GetParam().Expected);
}

// Digit runs compare by value: 2 before 10, A2 before A10, and 1A before 10 because 1 is below 10.
// Case is ignored, so a1 equals A1. Digits come before letters, so 9 is before A. At equal value
// the leading zero puts 01 after 1. An empty name is before 1. The punctuation cases fix the order
// among colon, underscore, tilde, exclamation mark, space and digits.
INSTANTIATE_TEST_SUITE_P(Cases, PadNames,
                         testing::Values(CompareCase{"1", "2", -1}, CompareCase{"2", "10", -1},
                                         CompareCase{"10", "1", 1}, CompareCase{"a1", "A1", 0},
                                         CompareCase{"A2", "A10", -1}, CompareCase{"A10", "B", -1},
                                         CompareCase{"9", "A", -1}, CompareCase{"1A", "10", -1},
                                         CompareCase{"01", "1", 1}, CompareCase{"", "", 0},
                                         CompareCase{"", "1", -1}, CompareCase{":", " ", -1},
                                         CompareCase{"_", " ", -1}, CompareCase{"~", "!", -1},
                                         CompareCase{"!", "0", -1}, CompareCase{"1!", "10", -1}));

TEST(PadNameOrder, SortsNaturally) {
    // The two lists have 5 and 7 names, and that size is how each finds its expected order below.
    for (NameList names : {NameList{"1", "10", "2", "A", "a1"}, NameList{"B", "A10", "A2", "10", "A1", "2", "1"}}) {
        // stable_sort keeps names that compare equal in their input order, so the result is
        // deterministic.
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) { return PadNameCompare(a, b) < 0; });
        if (names.size() == 5)
            EXPECT_EQ(names, (NameList{"1", "2", "10", "A", "a1"}));
        else
            EXPECT_EQ(names, (NameList{"1", "2", "10", "A1", "A2", "A10", "B"}));
    }
}

// Sorting relies on a consistent order: every name of up to three characters
// from an alphabet of digits, letters of both cases and punctuation of each
// group gets a rank, and every pair compares as its ranks do.
TEST(PadNameOrder, IsAStrictWeakOrder) {
    // Eleven characters: digits, letters of both cases and punctuation from several groups, the
    // space included.
    const std::string alphabet = "019aA:[~ !_";
    NameList names{""};
    // Each round extends only the names the previous round added, from begin to end. So every name
    // of length 0 to 3 appears once: 1 + 11 + 121 + 1331 = 1464 names.
    for (size_t begin = 0, length = 0; length < 3; ++length) {
        const size_t end = names.size();
        for (size_t i = begin; i < end; ++i)
            for (const char c : alphabet) names.push_back(names[i] + c);
        begin = end;
    }
    // A name's rank is the number of names that compare strictly below it. Under a strict weak
    // order, equal names share a rank, and every pair compares as its ranks do.
    std::vector<size_t> rank(names.size(), 0);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j)
            if (PadNameCompare(names[j], names[i]) < 0) ++rank[i];
    // Every ordered pair is checked, over two million comparisons. Only the first four mismatches
    // are reported by name, but all of them are counted.
    size_t inconsistent = 0;
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j) {
            const int c = PadNameCompare(names[i], names[j]);
            const int byRank = rank[i] < rank[j] ? -1 : rank[i] > rank[j] ? 1 : 0;
            if (c != byRank && ++inconsistent < 5) ADD_FAILURE() << names[i] << " vs " << names[j];
        }
    EXPECT_EQ(inconsistent, 0u);
}

// --- pattern definitions -------------------------------------------------------------

const std::string Dip8Pads = Pad("1", -150, 150) + "," + Pad("2", -150, 50) + "," + Pad("3", -150, -50) + "," +
                             Pad("4", -150, -150) + "," + Pad("5", 150, -150) + "," + Pad("6", 150, -50) + "," +
                             Pad("7", 150, 50) + "," + Pad("8", 150, 150);
// A 10-mil silkscreen line across the top, reaching past the outer pads.
const std::string Dip8Line =
    R"({"kind": "track", "x1": -160, "y1": 210, "x2": 160, "y2": 210, "width": 10, "layer": "TopOverlay"})";

// The expected multiLayer line of one DIP8 pad. padNum and the default pin designator are both the
// number, and the style is the one every Pad shares.
std::string PadLine(int number, int x, int y) {
    return "        (pad (padNum " + std::to_string(number) + ") (padStyleRef \"P:EX60Y60D351\") (pt " +
           std::to_string(x) + "mil " + std::to_string(y) + "mil) (defaultPinDes \"" + std::to_string(number) + "\"))";
}

// The pads are numbered 1 to 8 in name order, which here is also their order in the description.
// dip8 becomes DIP8_1 with original name DIP8. RefDes sits at the extent's left edge, 10 mil above
// its top: 210 + 10 = 220. Type sits 110 mil below its bottom: -210 - 110 = -320.
TEST_F(LibraryDocument, TheWorkedDip8Pattern) {
    Collect(Library({Footprint("dip8", Dip8Pads + "," + Dip8Line)}));
    // The extent the example gives; the host's bounds of its pads reach 180 mil.
    Exporter->LibraryExtents.at(0) = {MilsToCoord(-160), MilsToCoord(-210), MilsToCoord(160), MilsToCoord(210)};
    EXPECT_EQ(Patterns(), Text({
                              "  (patternDefExtended \"DIP8_1\"",
                              "  (originalName \"DIP8\")",
                              "    (patternGraphicsNameRef \"Primary\")",
                              "",
                              "    (patternGraphicsDef",
                              "      (patternGraphicsNameDef \"Primary\")",
                              "      (multiLayer",
                              PadLine(1, -150, 150),
                              PadLine(2, -150, 50),
                              PadLine(3, -150, -50),
                              PadLine(4, -150, -150),
                              PadLine(5, 150, -150),
                              PadLine(6, 150, -50),
                              PadLine(7, 150, 50),
                              PadLine(8, 150, 150),
                              "      )",
                              "      (layerContents (layerNumRef 6)",
                              "        (line (pt -160mil 210mil) (pt 160mil 210mil) (width 10mil) )",
                              "        (attr \"RefDes\" \"\" (pt -160mil 220mil) (isVisible True) (textStyleRef "
                              "\"(Default)\") )",
                              "        (attr \"Type\" \"\" (pt -160mil -320mil) (isVisible True) (textStyleRef "
                              "\"(Default)\") )",
                              "      )",
                              "    )",
                              "  )",
                          }));
    // The index has one entry more than there are footprints. dip8's entry points at place 0 of
    // ComponentPadsList, whose pads for dip8 end with pad 8.
    EXPECT_EQ(Exporter->ComponentPadsIndex, (std::vector<int32_t>{0, -1}));
    ASSERT_EQ(Exporter->ComponentPadsList.size(), 1u);
    EXPECT_EQ(Exporter->ComponentPadsList[0].first, "dip8");
    EXPECT_EQ(Exporter->ComponentPadsList[0].second.Pads.back().first, "8");
}

TEST_F(LibraryDocument, EveryPatternIsWrittenFromItsOwnOrigin) {
    // No width is given, and the expected text shows the line at 10 mil.
    const std::string line = R"({"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "layer": "TopOverlay"})";
    const std::string fill = R"({"kind": "fill", "x1": 10, "y1": -2, "x2": 20, "y2": 2, "layer": "Mechanical1"})";
    // All three footprints carry the same line at the same place. B also holds a fill, so its
    // objects differ from its neighbours', yet all three lines must come out identical.
    Collect(Library({Footprint("A", line), Footprint("B", line + "," + fill), Footprint("C", line)}));
    const std::string output = Patterns();
    // The 10-mil line reaches 5 mil past its ends and sides, so the extent's left is -5 and its
    // top is 5. RefDes is placed at the left and 10 mil above the top: (-5, 5 + 10 = 15).
    const std::string expected = "        (line (pt 0mil 0mil) (pt 100mil 0mil) (width 10mil) )\r\n"
                                 "        (attr \"RefDes\" \"\" (pt -5mil 15mil) (isVisible True) (textStyleRef "
                                 "\"(Default)\") )\r\n";
    size_t count = 0;
    // Each search starts one past the previous hit, so every occurrence is counted once.
    for (size_t at = output.find(expected); at != std::string::npos; at = output.find(expected, at + 1)) ++count;
    EXPECT_EQ(count, 3u) << output;
    // The fill's far corner appears unshifted in B's pattern.
    EXPECT_NE(output.find("        (pt 20mil 2mil)\r\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("5000"), std::string::npos) << output;
}

TEST_F(LibraryDocument, ShortNamesAndUpperCase) {
    // sot23 is upper-cased and numbered. The 40-character name is cut to 30 characters by the same
    // helpers the test calls, so this checks that the exporter uses them, not how shortening
    // works.
    Collect(Library({Footprint("sot23"), Footprint("a very long footprint name with 40 chars")}));
    const std::string output = Patterns();
    EXPECT_NE(output.find("  (patternDefExtended \"SOT23_1\"\r\n  (originalName \"SOT23\")\r\n"), std::string::npos);
    const std::string shortened = common::UpperCase(common::ShortPatternName("a very long footprint name with 40 chars", 30));
    EXPECT_EQ(shortened.size(), 30u);
    EXPECT_NE(output.find("  (patternDefExtended \"" + shortened + "_1\"\r\n"), std::string::npos);
}

TEST_F(LibraryDocument, DesignatorTextOnTheSilkscreenGivesTheOnlyRefDes) {
    // A text whose content is .designator takes the place of the computed RefDes and is written at
    // the text's own position, 10 and 20. find equals rfind only when there is a single RefDes
    // attribute. That line is also indented two spaces less than the Type attribute after it.
    Collect(Library({Footprint("F", R"({"kind": "text", "text": ".designator", "x": 10, "y": 20})")}));
    const std::string output = Patterns();
    EXPECT_NE(output.find("      (layerContents (layerNumRef 6)\r\n"
                          "      (attr \"RefDes\" \"\" (pt 10mil 20mil) (isVisible True) (textStyleRef \"(Default)\") )\r\n"
                          "        (attr \"Type\" \"\" (pt"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("(attr \"RefDes\""), output.rfind("(attr \"RefDes\""));
}

TEST_F(LibraryDocument, DesignatorTextOnAnotherLayerGivesTheRefDesThere) {
    // .Designator on Mechanical1 puts the RefDes into layer 10's contents, which come before the
    // silkscreen layer. Footprint G follows with no objects of its own.
    Collect(Library({Footprint("F", R"({"kind": "text", "text": ".Designator", "layer": "Mechanical1"},
                                      {"kind": "track", "x1": 0, "y1": 0, "x2": 10, "y2": 0, "layer": "TopOverlay"})"),
                     Footprint("G")}));
    const std::string output = Patterns();
    const size_t mechanical = output.find("      (layerContents (layerNumRef 10)\r\n      (attr \"RefDes\"");
    const size_t silkscreen = output.find("      (layerContents (layerNumRef 6)\r\n");
    ASSERT_NE(mechanical, std::string::npos) << output;
    EXPECT_LT(mechanical, silkscreen);
    // The next RefDes is the second footprint's.
    const size_t refDes = output.find("(attr \"RefDes\"", mechanical);
    // The next RefDes after F's mechanical one lies past G's header, so F's silkscreen contents
    // carry no second RefDes.
    EXPECT_GT(output.find("(attr \"RefDes\"", refDes + 1), output.find("(patternDefExtended \"G_1\""));
}

TEST_F(LibraryDocument, AFootprintWithoutPads) {
    // NOPADS holds only a silkscreen arc without a width. It comes out at 10 mil as a full circle,
    // from 0 through 360 degrees, and its empty multiLayer section is still written.
    Collect(Library({Footprint("A", Pad("1", 0, 0)),
                     Footprint("NOPADS", R"({"kind": "arc", "radius": 20, "layer": "TopOverlay"})")}));
    const std::string output = Patterns();
    EXPECT_NE(output.find("      (multiLayer\r\n      )\r\n      (layerContents (layerNumRef 6)\r\n"
                          "        (arc (pt 0mil 0mil) (radius 20mil) (startAngle 0.0) (sweepAngle 360.0) (width 10mil) )"),
              std::string::npos)
        << output;
    // Three index entries for two footprints. NOPADS has no pads and gets -1.
    EXPECT_EQ(Exporter->ComponentPadsIndex, (std::vector<int32_t>{0, -1, -1}));
    // Called for NOPADS's index alone, after Patterns set up the pad numbering. The definition has
    // zero pins and pads, and its patternNum is 1.
    const std::string defs = Output([&] { Exporter->WriteLibraryCompDef(1); });
    EXPECT_EQ(defs, Text({
                        "  (compDef \"NOPADS_1\"",
                        "    (originalName \"NOPADS\")",
                        "    (compHeader",
                        "      (sourceLibrary \"\")",
                        "      (numPins 0)",
                        "      (numParts 1)",
                        "      (alts (ieeeAlt False) (deMorganAlt False))",
                        "      (refDesPrefix \"\")",
                        "    )",
                        "    (attachedPattern (patternNum 1) (patternName \"NOPADS\")",
                        "      (numPads 0)",
                        "      (padPinMap",
                        "      )",
                        "    )",
                        "  )",
                    }));
}

TEST_F(LibraryDocument, AMechanicalFillIsIndentedDeeper) {
    // A Mechanical1 fill becomes a pcbPoly whose corners run (x1,y1), (x2,y1), (x2,y2), (x1,y2).
    // The corners are indented two deeper than the poly's own lines. A MultiLayer fill goes into
    // the multiLayer section instead.
    Collect(Library({Footprint("F", R"({"kind": "fill", "x1": -10, "y1": -20, "x2": 10, "y2": 20, "layer": "Mechanical1"},
                                      {"kind": "fill", "x1": 0, "y1": 0, "x2": 5, "y2": 5, "layer": "MultiLayer"})")}));
    const std::string output = Patterns();
    EXPECT_NE(output.find(Text({
                  "      (layerContents (layerNumRef 10)",
                  "      (pcbPoly ",
                  "",
                  "        (pt -10mil -20mil)",
                  "        (pt 10mil -20mil)",
                  "        (pt 10mil 20mil)",
                  "        (pt -10mil 20mil)",
                  "      )",
                  "      )",
              })),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("      (multiLayer\r\n      (pcbPoly \r\n\r\n        (pt 0mil 0mil)\r\n"), std::string::npos)
        << output;
}

TEST_F(LibraryDocument, AnUnexpectedObjectIsReportedAndLeftOut) {
    // None of the region's points reach the output, and the report names its kind and its layer.
    Collect(Library({Footprint("F", R"({"kind": "region", "outline": [[0, 0], [10, 0], [10, 10]], "layer": "TopOverlay"})")}));
    const std::string output = Patterns();
    EXPECT_EQ(output.find("(pt 10mil"), std::string::npos);
    const NameList log = EndLogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "      Warning: Unexpected Poly Region Object Found On Layer TopOverlay."),
              log.end());
}

// --- component definitions ------------------------------------------------------------

TEST_F(LibraryDocument, TheWorkedResComponent) {
    // Two pads named 1 and 2 at -100 and 100 mil. The whole component definition must equal the
    // worked text shared with the style tests.
    Collect(Library({Footprint("res", Pad("1", -100, 0) + "," + Pad("2", 100, 0))}));
    EXPECT_EQ(CompDefs(), stylestest::WorkedResCompDef);
}

TEST_F(LibraryDocument, PadsOfOneNameGiveNumberedPins) {
    // The two pads named 1 take padNum 1 and 2, and the pad named 2 takes 3. The second pad named
    // 1 gets the pin name 1_1, so pins are listed 1, 1_1, 2.
    Collect(Library({Footprint("J", Pad("1", 0, 0) + "," + Pad("2", 100, 0) + "," + Pad("1", 200, 0))}));
    const std::string defs = CompDefs();
    EXPECT_NE(defs.find(Text({
                  "    (compPin \"1\" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )",
                  "    (compPin \"1_1\" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )",
                  "    (compPin \"2\" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )",
                  "    (attachedPattern (patternNum 1) (patternName \"J\")",
                  "      (numPads 3)",
                  "      (padPinMap",
                  "        (padNum 1) (compPinRef \"1\")",
                  "        (padNum 2) (compPinRef \"1_1\")",
                  "        (padNum 3) (compPinRef \"2\")",
              })),
              std::string::npos)
        << defs;
}

TEST_F(LibraryDocument, QuotesAndBackslashesAreEscaped) {
    Collect(Library({Footprint(R"(Q\\\"1)", R"({"kind": "pad", "name": "A\"", "size": 60, "hole": 35},
                                            {"kind": "text", "text": "5\" max \\ min"})")}));
    const std::string patterns = Patterns();
    EXPECT_NE(patterns.find(R"((patternDefExtended "Q_\"1_1")"), std::string::npos) << patterns;
    EXPECT_NE(patterns.find(R"((defaultPinDes "A\""))"), std::string::npos) << patterns;
    EXPECT_NE(patterns.find(R"("5\" max \\ min")"), std::string::npos) << patterns;
    // Its return value is not checked here, only the escaped names.
    const std::string defs = Output([&] { Exporter->WriteCompDefs(); });
    EXPECT_NE(defs.find(R"((compDef "Q_\"1_1")"), std::string::npos) << defs;
    EXPECT_NE(defs.find(R"((compPin "A\"" (partNum)"), std::string::npos) << defs;
    EXPECT_NE(defs.find(R"((compPinRef "A\""))"), std::string::npos) << defs;
}

// --- names defined once ------------------------------------------------------------------

TEST_F(LibraryDocument, NamesDifferingOnlyInCaseDefineTwoNames) {
    // Walk order is res, then Res from LastComponent, then RES on the way back. All three
    // upper-case to RES and are numbered in that order, RES_1 to RES_3. Each warning names the two
    // footprints and the number the later one gets.
    Collect(Library({Footprint("res", Pad("1", 0, 0)), Footprint("RES", Pad("1", 0, 0)), Footprint("Res")}));
    // Host order res, RES, Res is walked as res, Res, RES.
    ASSERT_EQ(Collected(), (NameList{"res", "Res", "RES"}));
    const std::string patterns = Patterns();
    const std::string defs = Output([&] { Exporter->WriteCompDefs(); });
    for (const char* name : {"RES_1", "RES_2", "RES_3"}) {
        EXPECT_NE(patterns.find("(patternDefExtended \"" + std::string(name) + "\""), std::string::npos) << name;
        EXPECT_NE(defs.find("(compDef \"" + std::string(name) + "\""), std::string::npos) << name;
    }
    const NameList log = EndLogLines();
    for (const char* warning :
         {"      Warning: Footprints res and Res would both define the pattern RES_1; Res defines RES_2",
          "      Warning: Footprints res and Res would both define the component definition RES_1; Res defines RES_2",
          "      Warning: Footprints res and RES would both define the pattern RES_1; RES defines RES_3"})
        EXPECT_NE(std::find(log.begin(), log.end(), warning), log.end()) << warning;
}

TEST_F(LibraryDocument, NamesThatShorteningMakesEqualDefineTwoNames) {
    // SO 8 and SO_8 keep distinct pattern names, but their component definitions both become SO_8.
    // So the second becomes SO_8_2, and both records carry SO_8 as original name.
    Collect(Library({Footprint("SO 8"), Footprint("SO_8")}));
    const std::string defs = CompDefs();
    // The patterns keep the space, the component definitions do not.
    EXPECT_EQ(Exporter->LibraryPatterns[0].PatternDefName, "SO 8_1");
    EXPECT_EQ(Exporter->LibraryPatterns[1].PatternDefName, "SO_8_1");
    EXPECT_NE(defs.find("  (compDef \"SO_8_1\"\r\n    (originalName \"SO_8\")"), std::string::npos);
    EXPECT_NE(defs.find("  (compDef \"SO_8_2\"\r\n    (originalName \"SO_8\")"), std::string::npos);
    const NameList log = EndLogLines();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "      Warning: Footprints SO 8 and SO_8 would both define the component definition SO_8_1; "
                        "SO_8 defines SO_8_2"),
              log.end());
}

TEST_F(LibraryDocument, TheLibrarySectionCountsEveryFootprintTwice) {
    // B has no primitives, so only A contributes a pad style.
    Collect(Library({Footprint("A", Pad("1", 0, 0)), Footprint("B")}));
    Output([&] { Exporter->WriteLibrarySection(); });
    // Two footprints, the default and one pad style, a via and a text style.
    const std::string init = "Init Saving  (Orvex ASCII) - Library " +
                             std::to_string(4 + Exporter->PadStyles.size() + Exporter->ViaStyles.size() +
                                            Exporter->TextStyles.size());
    EXPECT_NE(std::find(stylestest::ProgressCalls().begin(), stylestest::ProgressCalls().end(), init),
              stylestest::ProgressCalls().end());
}

}  // namespace
