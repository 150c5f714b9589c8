/*
 * Checks the host's scope language and its rule look-ups. A table of expressions shows which ones
 * `ParseScope` accepts and the exact message it gives for the ones it refuses. The other tests
 * open JSON boards with `Open` and find rules for single objects, pairs of objects, pads and
 * components. They read and write rule records, then change classes and rules and check that later
 * look-ups follow. A length of n mil in the JSON comes back from the host as n × 10000 units, so
 * 15 becomes 150000.
 */
#include "Fixture.h"
#include "Scope.h"

namespace hostpcb::test {
namespace {

// One table row: the expression, whether it must parse, and the exact error, which must be empty
// when it parses.
struct ParseCase {
    const char* text;
    bool parses;
    const char* error;
};

// Error positions count characters from 1, and a fault at the end points one past the last
// character. For example, "InNet('GND'" has 11 characters, so the missing ")" is reported at
// character 12.
const ParseCase ParseCases[] = {
    {"All", true, ""},
    {"all", true, ""},
    {"InNetClass('Power')", true, ""},
    {"IsTrack Or IsArc Or IsThruPin Or IsSMTPin Or IsVia Or IsFill Or IsPolygon", true, ""},
    {"InNet('GND') and not (IsVia or IsPad)", true, ""},
    {"InComponent(\"U1\")", true, ""},
    {"OnLayer('TopLayer')", true, ""},
    {"", false, "missing test at character 1"},
    {"InNet(GND)", false, "missing quoted name at character 7"},
    {"InNet('GND'", false, "missing \")\" at character 12"},
    {"IsTrack Or", false, "missing test at character 11"},
    {"IsTrak", false, "unknown test \"IsTrak\" at character 1"},
    {"All All", false, "unexpected \"A\" at character 5"},
    {"OnLayer('Top')", false, "unknown layer \"Top\" at character 9"},
    {"(All", false, "missing \")\" at character 5"},
};

class ScopeParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(ScopeParsing, AcceptsTheLanguageAndNamesTheFault) {
    const ParseCase& c = GetParam();
    ScopeParse p = ParseScope(c.text);
    // A parse succeeds exactly when `expr` is set; the error is compared on every row, so a
    // successful parse must also leave it empty.
    EXPECT_EQ(p.expr != nullptr, c.parses) << c.text;
    EXPECT_EQ(p.error, c.error) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ScopeParsing, testing::ValuesIn(ParseCases));

// Lower priority numbers win. "Off" has priority 1 and scope All, so it would beat every width
// rule if its disabled flag were ignored.
const char* Board = R"json({
  "nets": ["GND", "VCC", "SIG"],
  "classes": [{"name": "Power", "members": ["GND", "VCC"]},
              {"name": "Big", "memberKind": "component", "members": ["U1"]}],
  "rules": [
    {"kind": "width", "name": "Width", "preferred": 10, "priority": 3},
    {"kind": "width", "name": "PowerWidth", "scope1": "InNetClass('Power')", "preferred": 25, "priority": 1},
    {"kind": "width", "name": "GndWidth", "scope1": "InNet('GND')", "preferred": 30, "priority": 2},
    {"kind": "width", "name": "Off", "scope1": "All", "preferred": 99, "priority": 1, "enabled": false},
    {"kind": "clearance", "name": "Clearance", "gap": 10, "priority": 2},
    {"kind": "clearance", "name": "PowerToAny", "scope1": "InNetClass('Power')",
     "scope2": "IsTrack Or IsArc Or IsThruPin Or IsSMTPin Or IsVia Or IsFill Or IsPolygon", "gap": 15, "priority": 1},
    {"kind": "solderMask", "name": "U1Mask", "scope1": "InComponentClass('Big') And IsSMTPin", "expansion": 2},
    {"kind": "room", "name": "RoomA", "scope1": "InComponent('U1')", "x1": 1000, "y1": 1000, "x2": 2000, "y2": 1500}
  ],
  "components": [{"designator": "U1", "primitives": [{"kind": "pad", "name": "1", "net": "GND"}]},
                 {"designator": "R1", "primitives": [{"kind": "pad", "name": "1", "hole": 30}]}],
  "objects": [
    {"kind": "track", "net": "GND"}, {"kind": "track", "net": "VCC"}, {"kind": "track", "net": "SIG"},
    {"kind": "via", "net": "SIG"}, {"kind": "text", "text": "T"}
  ]
})json";

// If the name query fails, the result is "(none)", so a failed look-up shows up as a readable
// mismatch rather than an empty name.
std::string RuleName(THandle rule) {
    pcbapi::TName255 name;
    if (PcbApi_QueryRuleExtEx(1, rule, &name) != 0) return "(none)";
    return name.Str();
}

TEST(Rules, HighestPriorityRuleWhoseScopeSelects) {
    THandle board = Open(Board);
    std::vector<THandle> tracks = Walk(board, KindTrack, 1);
    // The GND track matches Width (3), PowerWidth (1) and GndWidth (2), and priority 1 is taken.
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObject(tracks[0], 2)), "PowerWidth");  // GND: priority 1 beats 2
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObject(tracks[1], 2)), "PowerWidth");
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObject(tracks[2], 2)), "Width");  // the disabled rule never applies
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObject(NetByName(board, "GND"), 2)), "PowerWidth");
    // No rule of this board answers kind 12, and no match gives the zero handle.
    EXPECT_EQ(PcbApi_FindDominantRuleForObject(tracks[0], 12), 0u);
}

TEST(Rules, PairRuleNeedsOneObjectInEachScope) {
    THandle board = Open(Board);
    std::vector<THandle> tracks = Walk(board, KindTrack, 1);
    THandle via = Walk(board, KindVia, 1).at(0);
    THandle text = Walk(board, KindText, 1).at(0);
    // The GND track is in PowerToAny's first scope and the via is in its second, which lists
    // object kinds.
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObjectPair(tracks[0], via, 0)), "PowerToAny");
    // The same rule is found with the two objects given in the other order.
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObjectPair(via, tracks[1], 0)), "PowerToAny");
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObjectPair(tracks[2], via, 0)), "Clearance");
    // Text is not among the kinds in PowerToAny's second scope, so the rule with no scopes
    // applies.
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObjectPair(tracks[0], text, 0)), "Clearance");
    pcbapi::TCoord gap = 0;
    EXPECT_EQ(PcbApi_QueryRuleClearanceConstraint(1, PcbApi_FindDominantRuleForObjectPair(tracks[0], via, 0), &gap), 0);
    EXPECT_EQ(gap, 150000);
}

TEST(Rules, ComponentScopesAndScope1Includes) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    THandle r1 = ComponentByDesignator(board, "R1");
    THandle u1pad = Walk(u1, KindPad, 0).at(0);
    THandle r1pad = Walk(r1, KindPad, 0).at(0);
    // U1's pad has no hole and U1 is in the component class "Big", so both parts of the And hold.
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObject(u1pad, 13)), "U1Mask");
    // R1 is not in "Big", so no solder mask rule applies and the zero handle comes back.
    EXPECT_EQ(PcbApi_FindDominantRuleForObject(r1pad, 13), 0u);
    THandle room = Find(board, KindRule, [](THandle h) { return RuleName(h) == "RoomA"; });
    EXPECT_EQ(PcbApi_Scope1_Includes(room, u1), 1);
    EXPECT_EQ(PcbApi_Scope1_Includes(room, r1), 0);
    pcbapi::TConfinementRecord c;
    ASSERT_EQ(PcbApi_QueryRuleConfinementConstraint(1, room, &c), 0);
    // 1000 mil × 10000 = 10000000; Y2 is 1500 × 10000 = 15000000.
    EXPECT_EQ(c.X1, 10000000);
    EXPECT_EQ(c.Y2, 15000000);
    EXPECT_EQ(c.Side, 1);
}

TEST(Rules, RuleRecordAndValueQueries) {
    THandle board = Open(Board);
    THandle width = Find(board, KindRule, [](THandle h) { return RuleName(h) == "GndWidth"; });
    pcbapi::TRuleExRecord r;
    // A first argument of 1 reads the record; 0 writes it back, as the later calls show.
    ASSERT_EQ(PcbApi_QueryRuleEx(1, width, &r), 0);
    EXPECT_EQ(r.RuleKind, 2);
    EXPECT_EQ(r.Scope1Expression.Str(), "InNet('GND')");
    // GndWidth gives no scope2 in the JSON, yet it reads back as "All".
    EXPECT_EQ(r.Scope2Expression.Str(), "All");
    EXPECT_EQ(r.Priority, 2);
    pcbapi::TCoord mn, mx, pref;
    EXPECT_EQ(PcbApi_QueryRuleMaxMinWidthConstraintExt(1, width, &mn, &mx, &pref), 0);
    // 30 mil preferred × 10000 = 300000.
    EXPECT_EQ(pref, 300000);
    pcbapi::TCoord gap;
    EXPECT_NE(PcbApi_QueryRuleClearanceConstraint(1, width, &gap), 0);  // not a clearance rule
    // A scope that does not parse is refused and the rule keeps its own.
    r.Scope1Expression.Assign("InNet(");
    EXPECT_NE(PcbApi_QueryRuleEx(0, width, &r), 0);
    // This read replaces the local record, so the check sees what the host holds and not the
    // rejected edit.
    PcbApi_QueryRuleEx(1, width, &r);
    EXPECT_EQ(r.Scope1Expression.Str(), "InNet('GND')");
}

TEST(Rules, PadCacheTakesRuleValuesUnlessThePadSetsThem) {
    // Rules without scopes reach both pads; only the second pad sets its own plane clearance and
    // connection.
    THandle board = Open(R"json({"rules": [{"kind": "planeExpansion", "expansion": 25}, {"kind": "solderMask", "expansion": 3}],
        "objects": [{"kind": "pad", "hole": 30}, {"kind": "pad", "hole": 30, "plane": {"clearance": 5, "connection": "direct"}}]})json");
    std::vector<THandle> pads = Walk(board, KindPad, 1);
    pcbapi::TPadCacheRecord a, b;
    PcbApi_QueryPadCache(1, pads[0], &a);
    PcbApi_QueryPadCache(1, pads[1], &b);
    // The first pad takes the plane expansion rule: 25 mil gives 250000.
    EXPECT_EQ(a.PowerPlaneClearance, 250000);
    EXPECT_EQ(a.SolderMaskExpansion, 30000);
    EXPECT_EQ(a.PlaneConnectionStyle, 1);
    // The pad's own clearance of 5 mil (50000) overrides the rule's 25, while the solder mask
    // value still comes from the rule.
    EXPECT_EQ(b.PowerPlaneClearance, 50000);
    EXPECT_EQ(b.PlaneConnectionStyle, 2);
    EXPECT_EQ(b.SolderMaskExpansion, 30000);
}

// The look-ups find rules by the net and class names of their scopes; what
// they answer must follow every change of the rules and classes.
TEST(Rules, LookUpsFollowChangesOfRulesAndClasses) {
    THandle board = Open(R"json({
      "nets": ["GND", "VCC", "SIG"],
      "classes": [{"name": "Power", "members": ["GND"]}, {"name": "Every", "superClass": true}],
      "rules": [
        {"kind": "width", "name": "Width", "priority": 9},
        {"kind": "width", "name": "PowerWidth", "scope1": "InNetClass('Power')", "priority": 3},
        {"kind": "width", "name": "SigWidth", "scope1": "InNet('SIG')", "priority": 4},
        {"kind": "width", "name": "SigOrVcc", "scope1": "InNet('SIG') Or InNet('VCC')", "priority": 4},
        {"kind": "length", "name": "EveryLength", "scope1": "InNetClass('Every')", "priority": 2},
        {"kind": "length", "name": "Length", "priority": 1}
      ]})json");
    const THandle gnd = NetByName(board, "GND"), vcc = NetByName(board, "VCC"), sig = NetByName(board, "SIG");
    const auto width = [](THandle net) { return RuleName(PcbApi_FindDominantRuleForObject(net, 2)); };
    EXPECT_EQ(width(gnd), "PowerWidth");
    // VCC matches Width (9) and SigOrVcc (4).
    EXPECT_EQ(width(vcc), "SigOrVcc");
    EXPECT_EQ(width(sig), "SigWidth");  // equal priority: the first listed
    // Both length rules match SIG, and Length's priority 1 beats EveryLength's 2.
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObject(sig, 3)), "Length");

    const THandle power = Find(board, KindClass, [](THandle h) {
        pcbapi::TClassRecord r;
        return PcbApi_QueryClass(1, h, &r) == 0 && r.Name.Str() == "Power";
    });
    pcbapi::TName255 name = Name("VCC");
    ASSERT_EQ(PcbApi_AddMemberToClass(power, &name), 0);
    // VCC is now in Power, and priority 3 beats SigOrVcc's 4.
    EXPECT_EQ(width(vcc), "PowerWidth");
    ASSERT_EQ(PcbApi_RemoveAllMembersFromClass(power), 0);
    // With Power empty, GND matches only Width.
    EXPECT_EQ(width(gnd), "Width");

    const THandle sigWidth = Find(board, KindRule, [](THandle h) { return RuleName(h) == "SigWidth"; });
    pcbapi::TRuleExRecord r;
    ASSERT_EQ(PcbApi_QueryRuleEx(1, sigWidth, &r), 0);
    r.Scope1Expression.Assign("InNet('GND')");
    r.Priority = 1;
    // The edited scope and priority are written back through mode 0.
    ASSERT_EQ(PcbApi_QueryRuleEx(0, sigWidth, &r), 0);
    // GND now matches SigWidth at priority 1, ahead of Width at 9.
    EXPECT_EQ(width(gnd), "SigWidth");
    // SIG no longer matches SigWidth, so SigOrVcc (4) beats Width (9).
    EXPECT_EQ(width(sig), "SigOrVcc");

    const THandle length = Find(board, KindRule, [](THandle h) { return RuleName(h) == "Length"; });
    // Destroying the rule must also drop it from the look-ups.
    ASSERT_EQ(PcbApi_DestroyObject(length), 0);
    EXPECT_EQ(RuleName(PcbApi_FindDominantRuleForObject(sig, 3)), "EveryLength");
}

}  // namespace
}  // namespace hostpcb::test
