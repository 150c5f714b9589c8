// The netlist section of small boards in the simulated host: the translated
// rules, the component instances, nets and net classes, and the names that
// tie the records together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CheckOutput.h"
#include "StyleFixture.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "report/NegativeCoords.h"

namespace {

using stylestest::Text;
using Lines = std::vector<std::string>;

// Expected line of one netlist attribute: name and value quoted, a fixed point just below zero in
// millimeters and the default text style. units is the constraintUnits word, mil unless given.
std::string Attr(const std::string& name, const std::string& value, const std::string& units = "mil") {
    return "    (attr \"" + name + "\" \"" + value +
           "\" (pt -0.00001 mm -0.00001 mm) (textStyleRef \"(Default)\") (constraintUnits " + units + ") )";
}

// Splits on CRLF, the output's line end. Text after the last CRLF is dropped, which loses nothing
// for output that ends with one.
Lines SplitLines(const std::string& text) {
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// ViaStyle attributes carry no point, and their constraintUnits is viastyle.
std::string ViaStyleAttr(const std::string& style) {
    return "    (attr \"ViaStyle\" \"" + style + "\" (textStyleRef \"(Default)\") (constraintUnits viastyle) )";
}

// A component of one pad on the net; `more` holds further keys.
std::string Component(const std::string& designator, const std::string& pattern, const std::string& net,
                      const std::string& more = R"(, "x": 1000, "y": 1000)") {
    // more is pasted after the pattern and must begin with a comma. The default places the
    // component at 1000, 1000. The single pad is named 1, so its node reads (node "designator"
    // "1").
    return R"({"designator": ")" + designator + R"(", "pattern": ")" + pattern + R"(")" + more +
           R"(, "primitives": [{"kind": "pad", "name": "1", "net": ")" + net + R"("}]})";
}

class Netlist : public stylestest::TStyleTest {
protected:
    // Analyses the board as an export does and writes its netlist section.
    std::string Section(const std::string& description, uint8_t negativeCoordsMode = 0) {
        // NegativeCoordsMode is set after the analysis but before AnalyzeComponents, so the
        // component analysis sees the chosen mode. 0 is what the table cases use.
        Analyze(description);
        Exporter->NegativeCoordsMode = negativeCoordsMode;
        Exporter->AnalyzeComponents();
        // A false return fails the test. The captured text is returned either way.
        return Output([&] { EXPECT_TRUE(Exporter->WriteNetlist()); });
    }

    // The error and warning lines of the report.
    Lines Problems() {
        // Keeps report lines containing Error: or Warning: anywhere, in log order.
        Lines problems;
        for (const std::string& line : EndLogLines())
            if (line.find("Error:") != std::string::npos || line.find("Warning:") != std::string::npos)
                problems.push_back(line);
        return problems;
    }
};

// Six spaces of indent, as the report writes its warnings.
std::string Warning(const std::string& message) { return "      Warning: " + message; }

// --- the section's records, board by board ------------------------------------------

struct SectionCase {
    // Printed for the case and added to failure messages.
    const char* What;
    std::string Board;
    std::string Expected;
    // Error and warning lines expected from the report, in order; empty when none.
    Lines Problems;
};

// globalAttrs lists Clearance, MaxNetLength, MinNetLength, Width and ViaStyle in that order. A
// missing width default ends the list even when a via default exists. A clearance whose first
// scope is IsVia is left out, while IsVia as second scope still counts. The 28-character net name
// becomes the 20-character VERY_LONG_NET_NAMEDF, with spaces turned to underscores. A colliding
// later name gets ~2, or ~3 when a net already bears the name ending in ~2.
const SectionCase SectionCases[] = {
    {"no board-wide clearance rule: an empty globalAttrs",
     R"({"rules": [{"kind": "width", "preferred": 12}, {"kind": "length"},
                   {"kind": "clearance", "scope1": "IsVia", "gap": 9}]})",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", ")"}),
     {}},
    {"clearance and length defaults without a width default stop before Width, though a via default exists",
     R"({"rules": [{"kind": "routingVia", "hole": 12, "diameter": 28},
                   {"kind": "length", "max": 3000, "min": 100}, {"kind": "clearance", "gap": 10, "scope2": "IsVia"}]})",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", Attr("Clearance", "10mil"), Attr("MaxNetLength", "3000mil"),
           Attr("MinNetLength", "100mil"), "  )", ")"}),
     {}},
    {"the whole chain; a via rule whose sizes match no via style",
     R"({"rules": [{"kind": "clearance", "scope1": "ALL", "gap": 8}, {"kind": "length", "max": 2000, "min": 0},
                   {"kind": "width", "min": 6, "max": 30, "preferred": 12.5},
                   {"kind": "routingVia", "hole": 13, "diameter": 31}]})",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", Attr("Clearance", "8mil"), Attr("MaxNetLength", "2000mil"),
           Attr("MinNetLength", "0mil"), Attr("Width", "12.5mil"), ViaStyleAttr("(Default)"), "  )", ")"}),
     {}},
    {"a 28-character net name; a net without component pads",
     R"({"nets": ["VERY LONG NET NAME NUMBER 12"],
         "objects": [{"kind": "pad", "name": "1", "x": 100, "y": 100, "net": "VERY LONG NET NAME NUMBER 12"}]})",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (net \"VERY_LONG_NET_NAMEDF\"", "  )", ")"}),
     {}},
    {"components with and without designator and comment",
     R"({"nets": ["N"], "components": [)" + Component("r1", "R0805", "N", R"(, "comment": "10k \"1%\"")") + "," +
         Component("", "SO8", "N") + "]}",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (compInst \"R1\"", "    (compRef \"R0805_1\")",
           "    (originalName \"R0805\")", "    (compValue \"10k \\\"1%\\\"\")", "  )", "  (compInst \"SO8\"",
           "    (compRef \"SO8_1\")", "    (originalName \"SO8\")", "  )", "  (net \"N\"", "    (node \"R1\" \"1\")",
           "    (node \"SO8\" \"1\")", "  )", ")"}),
     {}},
    {"two components without designator get two instance names",
     R"({"nets": ["N"], "components": [)" + Component("", "SO8", "N") + "," + Component("", "SO8", "N") + "]}",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (compInst \"SO8\"", "    (compRef \"SO8_1\")",
           "    (originalName \"SO8\")", "  )", "  (compInst \"SO8~2\"", "    (compRef \"SO8_1\")",
           "    (originalName \"SO8\")", "  )", "  (net \"N\"", "    (node \"SO8\" \"1\")", "    (node \"SO8~2\" \"1\")",
           "  )", ")"}),
     {Warning("The instance name SO8 of a component without designator of pattern SO8_1 is that of a component "
              "without designator of pattern SO8_1; it is written as SO8~2")}},
    {"quotes and backslashes in names are escaped",
     R"({"nets": ["A\"B\\C"], "classes": [{"name": "Q\"", "members": ["A\"B\\C"]}],
         "components": [{"designator": "U\"1", "pattern": "P", "primitives": [{"kind": "pad", "name": "1\"", "net": "A\"B\\C"}]}]})",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (compInst \"U\\\"1\"", "    (compRef \"P_1\")",
           "    (originalName \"P\")", "  )", "  (net \"A\\\"B_C\"", "    (node \"U\\\"1\" \"1\\\"\")", "  )",
           "  (netClass \"Q\\\"\"", "    (netNameRef \"A\\\"B_C\")", "  )", ")"}),
     {}},
    {"a net listed by two classes stays in the first",
     R"({"nets": ["GND", "VCC"], "classes": [{"name": "Power", "members": ["GND", "VCC"]},
         {"name": "Ground", "members": ["GND"]}, {"name": "Parts", "memberKind": "component"},
         {"name": "Everything", "superClass": true}]})",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (net \"GND\"", "  )", "  (net \"VCC\"", "  )",
           "  (netClass \"Power\"", "    (netNameRef \"GND\")", "    (netNameRef \"VCC\")", "  )",
           "  (netClass \"Ground\"", "  )", ")"}),
     {Warning("Net GND already belongs to a NetClass and has not been added to NetClass Ground")}},
    {"a class width rule after the board-wide one is not written; before it, it is",
     R"j({"nets": ["GND", "VCC"], "classes": [{"name": "Power", "members": ["GND"]}, {"name": "Late", "members": ["VCC"]}],
         "rules": [{"kind": "width", "name": "P", "scope1": "InNetClass('Power')", "preferred": 25, "priority": 1},
                   {"kind": "width", "name": "W", "preferred": 10, "priority": 3},
                   {"kind": "width", "name": "L", "scope1": "InNetClass('Late')", "preferred": 20, "priority": 2}]})j",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (net \"GND\"", Attr("Width", "25mil"), "  )",
           "  (net \"VCC\"", Attr("Width", "20mil"), "  )", "  (netClass \"Power\"", "    (netNameRef \"GND\")",
           Attr("Width", "25mil"), "  )", "  (netClass \"Late\"", "    (netNameRef \"VCC\")", "  )", ")"}),
     {}},
    {"net rules: board-wide ones give nothing, a rule that names the net gives its attributes",
     R"j({"nets": ["IN", "BALL"], "rules": [
         {"kind": "length", "scope1": "InNet('IN')", "max": 3000, "min": 100},
         {"kind": "length", "scope1": "InNet('BALL')", "max": 500, "min": 1},
         {"kind": "width", "scope1": "All", "preferred": 10},
         {"kind": "routingVia", "scope1": "InNet('IN')", "hole": 12, "diameter": 28}]})j",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (net \"IN\"", Attr("MaxNetLength", "3000mil"),
           Attr("MinNetLength", "100mil"), ViaStyleAttr("(Default)"), "  )", "  (net \"BALL\"", "  )", ")"}),
     {}},
    {"a clearance rule between two classes names the classes as their records do",
     R"j({"nets": ["GND", "VCC"], "classes": [{"name": "A B", "members": ["GND"]}, {"name": "C", "members": ["VCC"]}],
         "rules": [{"kind": "clearance", "scope1": "InNetClass('A B')", "scope2": "InNetClass('C')", "gap": 12},
                   {"kind": "clearance", "scope1": "InNetClass('C')", "scope2": "All", "gap": 14}]})j",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (net \"GND\"", "  )", "  (net \"VCC\"", "  )",
           "  (netClass \"A_B\"", "    (netNameRef \"GND\")", "  )", "  (netClass \"C\"", "    (netNameRef \"VCC\")",
           Attr("Clearance", "14mil"), "  )", "  (classToClassRules", "    (classNameRef \"A_B\")",
           "    (classNameRef \"C\")", Attr("Clearance", "12mil"), "  )", ")"}),
     {}},
    {"a metric board: millimeter, but mil on class-to-class clearances",
     R"j({"unit": "mm", "nets": ["GND"], "classes": [{"name": "P", "members": ["GND"]}],
         "rules": [{"kind": "clearance", "gap": "0.254mm"},
                   {"kind": "length", "scope1": "InNetClass('P')", "max": "25.4mm", "min": 0},
                   {"kind": "clearance", "scope1": "InNetClass('P')", "scope2": "InNetClass('P')", "gap": "0.5mm"}]})j",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", Attr("Clearance", "0.254mm", "millimeter"), "  )",
           "  (net \"GND\"", Attr("MaxNetLength", "25.4mm", "millimeter"), Attr("MinNetLength", "0mm", "millimeter"),
           "  )", "  (netClass \"P\"", "    (netNameRef \"GND\")", Attr("MaxNetLength", "25.4mm", "millimeter"),
           Attr("MinNetLength", "0mm", "millimeter"), "  )", "  (classToClassRules", "    (classNameRef \"P\")",
           "    (classNameRef \"P\")", Attr("Clearance", "0.5mm", "mil"), "  )", ")"}),
     {}},
    {"nets and classes whose short names collide get names of their own",
     R"j({"nets": ["unconnected-(U301-Pad14)", "unconnected-(U301-Pad22)", "GND", "gnd", "unconnected-(U301-~2"],
         "classes": [{"name": "Power", "members": ["GND"]}, {"name": "POWER", "members": ["unconnected-(U301-Pad22)", "gnd"]}],
         "components": [{"designator": "U301", "pattern": "P", "primitives": [
           {"kind": "pad", "name": "14", "net": "unconnected-(U301-Pad14)"},
           {"kind": "pad", "name": "22", "net": "unconnected-(U301-Pad22)"}]}]})j",
     Text({"(netlist \"Netlist_1\"", "  (globalAttrs", "  )", "  (compInst \"U301\"", "    (compRef \"P_1\")",
           "    (originalName \"P\")", "  )", "  (net \"unconnected-(U301-D6\"", "    (node \"U301\" \"14\")", "  )",
           "  (net \"unconnected-(U301-~3\"", "    (node \"U301\" \"22\")", "  )", "  (net \"GND\"", "  )",
           "  (net \"gnd~2\"", "  )", "  (net \"unconnected-(U301-~2\"", "  )", "  (netClass \"Power\"",
           "    (netNameRef \"GND\")", "  )", "  (netClass \"POWER~2\"", "    (netNameRef \"unconnected-(U301-~3\")",
           "    (netNameRef \"gnd~2\")", "  )", ")"}),
     {Warning("Net unconnected-(U301-Pad22) has the short name unconnected-(U301-D6 of net unconnected-(U301-Pad14) "
              "and is written as unconnected-(U301-~3"),
      Warning("Net gnd has the short name gnd of net GND and is written as gnd~2"),
      Warning("NetClass POWER has the short name POWER of NetClass Power and is written as POWER~2")}},
};

// Names each case by its description when gtest prints it.
void PrintTo(const SectionCase& c, std::ostream* out) { *out << c.What; }

class NetlistSections : public Netlist, public testing::WithParamInterface<SectionCase> {};

// Both the whole section text and the list of problems must match.
TEST_P(NetlistSections, WritesTheRecords) {
    const SectionCase& c = GetParam();
    EXPECT_EQ(Section(c.Board), c.Expected) << c.What;
    EXPECT_EQ(Problems(), c.Problems) << c.What;
}

// One instance per table entry, in table order.
INSTANTIATE_TEST_SUITE_P(Table, NetlistSections, testing::ValuesIn(SectionCases));

// --- single behaviours --------------------------------------------------------------

// Cut to a shorter stem, the variants of different names meet: each name's
// variants pass those another name took, also where the numbers gain a digit
// and the stem loses a character, and the name a net bears itself.
TEST_F(Netlist, VariantsOfNamesWithOneStemStayDistinct) {
    // Fifteen 20-character names over two stems that differ only in the last letter. A name equal
    // to an earlier one without regard to case gets a numbered variant: ~2 to ~9 on an
    // 18-character stem, and from ~10 on a 17-character stem. The counter is shared by both stems.
    // It passes 12 because a net already bears ABCDEFGHIJKLMNOPQ~12, so AbcDEFGHIJKLMNOPQRSX gets
    // ~13.
    const std::string section = Section(R"j({"nets": ["ABCDEFGHIJKLMNOPQRSX", "aBCDEFGHIJKLMNOPQRSX",
        "AbCDEFGHIJKLMNOPQRSX", "abCDEFGHIJKLMNOPQRSX", "ABcDEFGHIJKLMNOPQRSX", "aBcDEFGHIJKLMNOPQRSX",
        "ABCDEFGHIJKLMNOPQRSY", "aBCDEFGHIJKLMNOPQRSY", "AbCDEFGHIJKLMNOPQRSY", "abCDEFGHIJKLMNOPQRSY",
        "ABcDEFGHIJKLMNOPQRSY", "aBcDEFGHIJKLMNOPQRSY", "AbcDEFGHIJKLMNOPQRSX", "abcDEFGHIJKLMNOPQRSX",
        "ABCDEFGHIJKLMNOPQ~12"]})j");
    Lines nets;
    for (const std::string& line : SplitLines(section))
        if (line.rfind("  (net ", 0) == 0) nets.push_back(line);
    EXPECT_EQ(nets, Lines({"  (net \"ABCDEFGHIJKLMNOPQRSX\"", "  (net \"aBCDEFGHIJKLMNOPQR~2\"",
                           "  (net \"AbCDEFGHIJKLMNOPQR~3\"", "  (net \"abCDEFGHIJKLMNOPQR~4\"",
                           "  (net \"ABcDEFGHIJKLMNOPQR~5\"", "  (net \"aBcDEFGHIJKLMNOPQR~6\"",
                           "  (net \"ABCDEFGHIJKLMNOPQRSY\"", "  (net \"aBCDEFGHIJKLMNOPQR~7\"",
                           "  (net \"AbCDEFGHIJKLMNOPQR~8\"", "  (net \"abCDEFGHIJKLMNOPQR~9\"",
                           "  (net \"ABcDEFGHIJKLMNOPQ~10\"", "  (net \"aBcDEFGHIJKLMNOPQ~11\"",
                           "  (net \"AbcDEFGHIJKLMNOPQ~13\"", "  (net \"abcDEFGHIJKLMNOPQ~14\"",
                           "  (net \"ABCDEFGHIJKLMNOPQ~12\""}));
}

TEST_F(Netlist, ViaStyleRuleNamesTheMatchingStyle) {
    // The rule's hole 12 and diameter 28 match the board's one via, so its ViaStyle attribute
    // names that via's style.
    const std::string section =
        Section(R"j({"nets": ["N"], "rules": [{"kind": "routingVia", "scope1": "InNet('N')", "hole": 12, "diameter": 28}],
                    "objects": [{"kind": "via", "x": 100, "y": 100, "size": 28, "hole": 12}]})j");
    ASSERT_EQ(Exporter->ViaStyles.size(), 1u);
    EXPECT_NE(section.find(ViaStyleAttr(Exporter->ViaStyles[0].Name) + "\r\n"), std::string::npos) << section;
    // The scratch vias of the look-ups are gone.
    EXPECT_EQ(Objects(pcb::eViaObject).size(), 1u);
}

TEST_F(Netlist, ComponentWithoutPatternIsAnErrorAndMakesNoNodes) {
    // Runs the steps Section would run by hand, so that the first component's pattern index can be
    // erased between analysing components and writing. u7 then has no component definition.
    OpenBoard(R"({"nets": ["N"], "components": [)" + Component("u7", "SO8", "N") + "," + Component("R1", "R", "N") +
              "]}");
    Exporter->AnalyzeStyles();
    Exporter->AnalyzeComponents();
    Exporter->ComponentPatternIndex.erase(Objects(pcb::eComponentObject).at(0));
    const std::string section = Output([&] { Exporter->WriteNetlist(); });
    // No instance and no node for U7, which is written upper-cased, while R1's node stays on N.
    EXPECT_EQ(section.find("U7"), std::string::npos) << section;
    EXPECT_NE(section.find("  (net \"N\"\r\n    (node \"R1\" \"1\")\r\n  )\r\n"), std::string::npos) << section;
    // The error makes the run's status "Translation Failed".
    EXPECT_TRUE(report::ErrorLogged());
    EXPECT_EQ(Problems(), Lines{"      Error:   Did not find a component Definition for U7"});
}

TEST_F(Netlist, ComponentSkippedForNegativeCoordinatesMakesNoNodes) {
    // With ncSkip, U1 at x -500 is left out entirely: no instance and no node. U2 at the default
    // position keeps its node.
    const std::string section =
        Section(R"({"nets": ["N"], "components": [)" + Component("U1", "SO8", "N", R"(, "x": -500)") + "," +
                    Component("U2", "SO8", "N") + "]}",
                report::ncSkip);
    EXPECT_EQ(section.find("U1"), std::string::npos) << section;
    EXPECT_NE(section.find("  (net \"N\"\r\n    (node \"U2\" \"1\")\r\n  )\r\n"), std::string::npos) << section;
}

TEST_F(Netlist, ProgressCountsComponentsAndNets) {
    // One component and three nets give the count 4 in the Init call, followed by four Update
    // calls and a Finish.
    Section(R"({"nets": ["A", "B", "C"], "components": [)" + Component("U1", "SO8", "A") + "]}");
    const std::vector<std::string>& calls = stylestest::ProgressCalls();
    const auto init = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.find("- NetList") != std::string::npos; });
    ASSERT_NE(init, calls.end());
    EXPECT_EQ(*init, "Init Saving " + Exporter->TargetFileName + " (Orvex ASCII) - NetList 4");
    EXPECT_EQ(std::vector<std::string>(init + 1, calls.end()),
              (std::vector<std::string>{"Update", "Update", "Update", "Update", "Finish"}));
}

// --- rule look-ups ------------------------------------------------------------------

TEST(NetlistRules, ParseInNetClass) {
    // Only the exact form InNetClass('name') parses, with the keyword in any case. A double-quoted
    // name is not unquoted and keeps its quotes. Text before or after the call, a parenthesis
    // inside the name, or another keyword makes it fail.
    const struct {
        const char* Scope;
        bool Parses;
        const char* Name;
    } cases[] = {
        {"InNetClass('Power')", true, "Power"},
        {"innetclass('A B')", true, "A B"},
        {"InNetClass(\"Q\")", true, "\"Q\""},
        {"InNetClass('Power') Or IsVia", false, ""},
        {"InNetClass('P(x)')", false, ""},
        {" InNetClass('Power')", false, ""},
        {"InNetClass", false, ""},
        {"InNet('GND')", false, ""},
        {"All", false, ""},
    };
    for (const auto& c : cases) {
        std::string name;
        // name is compared only for cases that parse.
        EXPECT_EQ(translator::TOrvexExporter::ParseInNetClass(c.Scope, name), c.Parses) << c.Scope;
        if (c.Parses) {
            EXPECT_EQ(name, c.Name) << c.Scope;
        }
    }
}

TEST_F(Netlist, FindClassRuleAndIsAllScopedRule) {
    // Power and power are two classes, and class rules match the name with case: Upper goes to
    // Power and Lower to power. For kind 0 the rule found for Power is Second, not Both, though
    // both of Both's scopes name Power.
    OpenBoard(R"j({"nets": ["GND", "BALL"], "classes": [{"name": "Power", "members": ["GND"]}, {"name": "power"}],
        "rules": [
          {"kind": "clearance", "name": "Both", "scope1": "InNetClass('Power')", "scope2": "InNetClass('Power')"},
          {"kind": "clearance", "name": "Second", "scope1": "All", "scope2": "InNetClass('Power')"},
          {"kind": "width", "name": "Lower", "scope1": "InNetClass('power')"},
          {"kind": "width", "name": "Upper", "scope1": "InNetClass('Power')"},
          {"kind": "width", "name": "Wide", "scope1": "All"},
          {"kind": "length", "name": "Ball", "scope1": "InNet('GND') Or InNet('BALL')"}]})j");
    Exporter->ReadNetlistRules();
    // Gives (none) for handle 0, so a missing rule reads plainly in the failure message.
    const auto ruleName = [](pcbapi::THandle rule) {
        pcb::TPcbRuleEx r(rule);
        r.ReadFromHost();
        return rule ? r.GetName() : std::string("(none)");
    };
    const std::vector<pcbapi::THandle> classes = Objects(pcb::eClassObject);
    EXPECT_EQ(ruleName(Exporter->FindClassRule(classes[0], 0)), "Second");
    EXPECT_EQ(ruleName(Exporter->FindClassRule(classes[0], 2)), "Upper");
    EXPECT_EQ(ruleName(Exporter->FindClassRule(classes[1], 2)), "Lower");
    EXPECT_EQ(ruleName(Exporter->FindClassRule(classes[0], 3)), "(none)");
    EXPECT_EQ(ruleName(Exporter->FindDefaultRule(2)), "Wide");
    EXPECT_EQ(ruleName(Exporter->FindDefaultRule(0)), "Second");  // the second scope is not consulted
    EXPECT_EQ(Exporter->FindDefaultRule(3), 0u);

    const std::vector<pcbapi::THandle> rules = Objects(pcb::eRuleObject);
    // A null handle is not an All-scoped rule.
    EXPECT_FALSE(translator::TOrvexExporter::IsAllScopedRule(0));
    EXPECT_FALSE(translator::TOrvexExporter::IsAllScopedRule(rules[1]));  // one scope of a pair rule
    // Wide, the width rule whose only scope is All.
    EXPECT_TRUE(translator::TOrvexExporter::IsAllScopedRule(rules[4]));
    EXPECT_TRUE(translator::TOrvexExporter::IsAllScopedRule(rules[5]));  // "BALL" holds the letters
}

// --- real boards ----------------------------------------------------------------------

class RealBoardNetlist : public Netlist, public testing::WithParamInterface<const char*> {};

// Names that shortening makes equal must not join nets: every net comes out
// under a name of its own (without regard to case), holding exactly the pads
// that the host puts on it, each named by an instance the file defines.
TEST_P(RealBoardNetlist, EveryNetKeepsItsOwnNameAndPads) {
    const std::filesystem::path file = std::filesystem::path(BOARDS_DIR) / GetParam();
    // A board file that is not present skips the test instead of failing it.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not there";
    const std::string section = Section(stylestest::ReadFile(file));

    // The expected net and node lines are rebuilt from the host's own data: each net under its
    // output name, followed by a node for each of its pads that belongs to a component.
    std::vector<std::string> expected;
    std::set<std::string> instances, netNames;
    for (const auto& [component, name] : Exporter->CompInstNames) instances.insert(name);
    for (pcbapi::THandle net : Objects(pcb::eNetObject)) {
        const std::string name = Exporter->NetOutputName(net);
        // Upper-cased output names must be unique, so two nets differing only in case fail here.
        EXPECT_TRUE(netNames.insert(common::UpperCase(name)).second) << name;
        expected.push_back("  (net \"" + common::EscapeText(name) + "\"");
        pcb::ForEachObject(net, pcb::ePadObject, pcb::AllObjectsMethod, 0, [&](pcbapi::THandle pad) {
            pcb::TPcbPad p(pad);
            p.ReadFromHost();
            const pcbapi::THandle component = p.Component();
            // Pads without a component make no node.
            if (component == 0) return;
            // at throws if the pad's component has no instance name, which fails the test.
            const std::string instance = Exporter->CompInstNames.at(component);
            EXPECT_TRUE(instances.count(instance));
            expected.push_back("    (node \"" + common::EscapeText(instance) + "\" \"" +
                               common::EscapeText(p.GetName()) + "\")");
        });
    }
    std::vector<std::string> written;
    // Lines are taken from the first net record up to the first netClass record. Only net headers
    // and node lines are compared, so attributes inside net records are ignored.
    bool inNet = false;
    for (const std::string& line : SplitLines(section)) {
        if (line.rfind("  (net ", 0) == 0) inNet = true;
        if (line.rfind("  (netClass ", 0) == 0) break;
        if (inNet && (line.rfind("  (net ", 0) == 0 || line.rfind("    (node ", 0) == 0)) written.push_back(line);
    }
    EXPECT_EQ(written, expected);
    // Every component on the board must have exactly one instance-name entry.
    EXPECT_EQ(Exporter->CompInstNames.size(), Objects(pcb::eComponentObject).size());
}


// --- the host program ------------------------------------------------------------------

// Exports the board description with the host program into a fresh
// directory; the target's text, empty when the export failed.
std::string ExportWithHost(const std::filesystem::path& description, const std::filesystem::path& dir) {
    // The directory is emptied and recreated with a tmp subdirectory, which the host program gets
    // as TMPDIR.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "tmp");
    const std::filesystem::path target = dir / "board.pcb";
    // Paths are single-quoted for the shell, and all program output is discarded. PCBHOST is
    // joined to the neighbouring literals as a string literal.
    const std::string command = "TMPDIR='" + (dir / "tmp").string() + "' '" PCBHOST "' export '" +
                                description.string() + "' '" + target.string() + "' >/dev/null 2>&1";
    // A nonzero exit gives an empty string, which callers treat as a failed export.
    if (std::system(command.c_str()) != 0) return {};
    // The written file must also pass the format checker.
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
    return stylestest::ReadFile(target);
}

// The netlist section of an output file.
std::string NetlistOf(const std::string& output) {
    // The netlist begins right after the previous section's closing parenthesis. start + 3 skips
    // that ) and its CRLF.
    const size_t start = output.find(")\r\n(netlist \"Netlist_1\"\r\n");
    if (start == std::string::npos) return {};
    // end + 5 takes in the final CRLF ) CRLF. The result therefore runs from (netlist through its
    // own closing parenthesis and line end.
    const size_t end = output.find("\r\n)\r\n", start + 3);
    return end == std::string::npos ? std::string() : output.substr(start + 3, end + 5 - start - 3);
}

// The demo board exported by the host program: the netlist follows the
// library section, with the rules the board states.
TEST(NetlistExport, DemoBoardEndToEnd) {
    // The process id keeps concurrent runs in separate directories.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("netlist-export-" + std::to_string(::getpid()));
    const std::string output = ExportWithHost(EXAMPLES_DIR "/demo.json", dir);
    // Removed before any assertion, so a failure does not leave it behind.
    std::filesystem::remove_all(dir);
    const std::string section = NetlistOf(output);
    ASSERT_FALSE(section.empty()) << output;
    // Everything before the first instance must be the header and a globalAttrs holding only the
    // board's 10-mil clearance.
    EXPECT_EQ(section.substr(0, section.find("  (compInst")),
              Text({"(netlist \"Netlist_1\"", "  (globalAttrs", Attr("Clearance", "10mil"), "  )"}));
    // The record of the net with its own length rule ends with its attributes.
    const size_t in = section.find("  (net \"IN\"\r\n");
    ASSERT_NE(in, std::string::npos) << section;
    // Runs from the record's first line through its closing line. 7 is the length of CRLF, two
    // spaces, ) and CRLF.
    const std::string inRecord = section.substr(in, section.find("\r\n  )\r\n", in) + 7 - in);
    const std::string inAttributes = Text({Attr("MaxNetLength", "3000mil"), Attr("MinNetLength", "100mil"), "  )"});
    // min keeps substr in range when the record is shorter than the expected tail.
    EXPECT_EQ(inRecord.substr(inRecord.size() - std::min(inRecord.size(), inAttributes.size())), inAttributes);
    EXPECT_NE(section.find(Text({"  (netClass \"Power\"", "    (netNameRef \"GND\")", "    (netNameRef \"VCC\")",
                                 Attr("Clearance", "15mil"), "  )"})),
              std::string::npos)
        << section;
}

// A real board exported whole: the checker finds every net, instance and
// reference defined once.
TEST_P(RealBoardNetlist, ExportPassesTheChecker) {
    const std::filesystem::path file = std::filesystem::path(BOARDS_DIR) / GetParam();
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not there";
    // The real board goes through the same host export as the demo. An empty netlist means the
    // export failed or the section was not found.
    const std::string output = ExportWithHost(file, Dir / "host");
    EXPECT_FALSE(NetlistOf(output).empty());
}

// Each file is looked up under BOARDS_DIR, and both parameterized tests skip the ones not present.
INSTANTIATE_TEST_SUITE_P(Boards, RealBoardNetlist,
                         testing::Values("video.json", "pic_programmer.json", "StickHub.json"));

}  // namespace
