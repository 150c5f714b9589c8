// The netlist section: the board-wide rule attributes, one instance per
// placed component, the nets with their nodes, the net classes and the
// clearances between classes. Of the host's design rules five attributes
// reach the output: Clearance, Width, MaxNetLength, MinNetLength, ViaStyle.
//
// Every name the section writes is one that the file defines: each net and
// each net class has one output name, unique without regard to case, used by
// every record that names it; a node names only a component whose instance
// was written.
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "board/PCBProcs.h"
#include "board/Pcbclass.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/OrvexObjects.h"
#include "translator/Save.h"

namespace translator {

using pcbapi::TCoord;
using pcbapi::THandle;

namespace {

constexpr uint8_t ClearanceRuleKind = 0;
constexpr uint8_t WidthRuleKind = 2;
constexpr uint8_t LengthRuleKind = 3;
constexpr uint8_t RoutingViaRuleKind = 11;

constexpr size_t NetNameLimit = 20;
constexpr size_t InstanceNameLimit = 30;

// A second scope that the host writes for "any copper object" counts as
// board-wide.
const char* const AnyCopperScope = "IsTrack Or IsArc Or IsThruPin Or IsSMTPin Or IsVia Or IsFill Or IsPolygon";

bool ContainsNoCase(const std::string& text, const std::string& part) {
    return common::UpperCase(text).find(common::UpperCase(part)) != std::string::npos;
}

std::string KindKey(uint8_t kind, const std::string& name) { return std::string(1, static_cast<char>(kind)) + name; }

// Output names unique without regard to case. Every name that some object
// asks for is reserved first, so that a name changed for a collision never
// takes the name another object would get: only colliding names change.
class TOutputNames {
public:
    // Room for about `count` names, so that the tables are not built again
    // and again as they grow.
    explicit TOutputNames(size_t count) { Taken.reserve(count); }

    void Reserve(const std::string& name) { Occupy(common::UpperCase(name)); }

    // The name itself when no earlier Take got it; otherwise a variant that
    // ends in "~2", "~3", … within `limit` characters, and `holder` receives
    // the owner that got the name first.
    std::string Take(const std::string& name, const std::string& owner, size_t limit, std::string& holder) {
        const std::string upper = common::UpperCase(name);
        const auto first = Taken.find(upper);
        if (first == Taken.end()) {
            Occupy(upper);
            Taken.emplace(upper, owner);
            return name;
        }
        holder = first->second;
        int& next = NextVariant[upper];
        if (next < 2) next = 2;
        for (;;) {
            const size_t digits = std::to_string(next).size();
            const size_t keep = limit > digits + 1 ? limit - digits - 1 : 0;
            const std::string stem = name.substr(0, keep);
            const int free = FirstFree(common::UpperCase(stem), next);
            if (std::to_string(free).size() != digits) {
                // Every variant of this many digits is in use; the longer
                // numbers keep a shorter part of the name.
                next = TenToThe(digits);
                continue;
            }
            const std::string variant = stem + "~" + std::to_string(free);
            std::string variantUpper = common::UpperCase(variant);
            Occupy(variantUpper);
            Taken.emplace(std::move(variantUpper), owner);
            next = free + 1;
            return variant;
        }
    }

private:
    static int TenToThe(size_t digits) {
        int value = 1;
        for (size_t i = 0; i < digits; ++i) value *= 10;
        return value;
    }

    // Notes a reserved or taken upper-case name that has the form of a
    // variant, "STEM~n" with n written as Take writes it.
    void Occupy(const std::string& upper) {
        const size_t tilde = upper.rfind('~');
        if (tilde == std::string::npos) return;
        const std::string_view number(upper.data() + tilde + 1, upper.size() - tilde - 1);
        if (number.empty() || number.size() > 9 || number.front() == '0' ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        const int n = std::stoi(std::string(number));
        Occupied[upper.substr(0, tilde)].try_emplace(n, n + 1);
    }

    // The first number from `n` on whose variant of the upper-case stem is
    // neither reserved nor taken. Each number in use links to a later number
    // to try; the links walked are pointed at the answer, so that runs of
    // numbers in use are passed in one step the next time.
    int FirstFree(const std::string& stem, int n) {
        const auto found = Occupied.find(stem);
        if (found == Occupied.end()) return n;
        std::unordered_map<int, int>& links = found->second;
        int free = n;
        for (auto link = links.find(free); link != links.end(); link = links.find(free)) free = link->second;
        while (n != free) {
            const auto link = links.find(n);
            n = link->second;
            link->second = free;
        }
        return free;
    }

    std::unordered_map<std::string, std::string> Taken;  // upper-case name -> its owner
    std::unordered_map<std::string, int> NextVariant;
    // Per upper-case stem, the numbers n whose "STEM~n" is reserved or taken.
    std::unordered_map<std::string, std::unordered_map<int, int>> Occupied;
};

// The attributes that rules give nets and classes, in the order written.
struct TRuleAttr {
    const char* Name;
    uint8_t Kind;
};
constexpr TRuleAttr NetRuleAttrs[] = {
    {"MaxNetLength", LengthRuleKind}, {"MinNetLength", LengthRuleKind}, {"ViaStyle", RoutingViaRuleKind},
    {"Width", WidthRuleKind}};
constexpr TRuleAttr ClassRuleAttrs[] = {
    {"MaxNetLength", LengthRuleKind}, {"MinNetLength", LengthRuleKind}, {"ViaStyle", RoutingViaRuleKind},
    {"Width", WidthRuleKind}, {"Clearance", ClearanceRuleKind}};

TCoord ClearanceGap(THandle rule) {
    TCoord gap = 0;
    pcb::PcbApi_QueryRuleClearanceConstraint(1, rule, &gap);
    return gap;
}

// Whether a footprint's name or pad names hold control characters.
bool PatternHoldsControlCharacters(const TOrvexPatternDef& pattern) {
    if (common::HasControlCharacters(pattern.BaseName)) return true;
    for (const TOrvexPad* pad : pattern.Pads())
        if (common::HasControlCharacters(pad->Name)) return true;
    return false;
}

// A net that is a member of a class under a name the output never defines.
bool IsNoNetName(const std::string& name) {
    return common::SameText(name, "(Multiple Nets)") || common::SameText(name, "(No Net)");
}

}  // namespace

bool TOrvexExporter::WriteNetlist() {
    NameNetsAndClasses();
    ReadNetlistRules();
    OutFile.WriteLine("(netlist \"Netlist_1\"");
    PercentInit("Saving " + TargetFileName + " (Orvex ASCII) - NetList",
                static_cast<int32_t>(ComponentPatterns.size()) + CountObjects(pcb::eNetObject));
    WriteGlobalAttrs();
    WriteCompInsts();
    WriteNets();
    WriteNetClasses();
    WriteClassToClassRules();
    OutFile.WriteLine(")");
    pcb::PcbApi_Percent_Finish();
    return !common::IOResult();
}

// ---- names ------------------------------------------------------------------

void TOrvexExporter::NameNetsAndClasses() {
    NetOutputNames.clear();
    NetOutputNamesByName.clear();
    NetRefTexts.clear();
    LastRefNet = 0;
    LastRefText = nullptr;
    ClassOutputNames.clear();
    ClassOutputNamesByName.clear();

    std::vector<std::pair<THandle, std::string>> nets;
    pcb::ForEachObject(Board->Handle(), pcb::eNetObject, pcb::AllObjectsMethod, 0,
                       [&](THandle net) { nets.emplace_back(net, pcb::NameOf(net)); });
    std::vector<std::string> shortNames;
    shortNames.reserve(nets.size());
    for (const auto& [net, name] : nets) shortNames.push_back(common::ShortName(name, NetNameLimit));
    TOutputNames netNames(nets.size());
    for (const std::string& shortName : shortNames) netNames.Reserve(shortName);
    NetOutputNames.reserve(nets.size());
    NetOutputNamesByName.reserve(nets.size());
    for (size_t i = 0; i < nets.size(); ++i) {
        const auto& [net, name] = nets[i];
        const std::string& shortName = shortNames[i];
        std::string holder;
        const std::string output = netNames.Take(shortName, name, NetNameLimit, holder);
        if (output != shortName)
            report::LogWarning("Net " + name + " has the short name " + shortName + " of net " + holder +
                               " and is written as " + output);
        if (common::HasControlCharacters(name)) report::LogControlCharacters("Net " + name);
        NetOutputNames.emplace(net, output);
        NetOutputNamesByName.emplace(name, output);
    }

    std::vector<std::pair<THandle, std::string>> classes;
    pcb::ForEachObject(Board->Handle(), pcb::eClassObject, pcb::AllObjectsMethod, 0, [&](THandle handle) {
        pcb::TPCBObjectClass netClass(handle);
        netClass.ReadFromHost();
        if (netClass.MemberKind() == 0 && netClass.SuperClass() == 0) classes.emplace_back(handle, netClass.GetName());
    });
    TOutputNames classNames(classes.size());
    for (const auto& [handle, name] : classes) classNames.Reserve(common::ShortName(name, NetNameLimit));
    for (const auto& [handle, name] : classes) {
        const std::string shortName = common::ShortName(name, NetNameLimit);
        std::string holder;
        const std::string output = classNames.Take(shortName, name, NetNameLimit, holder);
        if (output != shortName)
            report::LogWarning("NetClass " + name + " has the short name " + shortName + " of NetClass " + holder +
                               " and is written as " + output);
        if (common::HasControlCharacters(name)) report::LogControlCharacters("NetClass " + name);
        ClassOutputNames.emplace(handle, output);
        ClassOutputNamesByName.emplace(name, output);
    }
}

std::string TOrvexExporter::NetOutputName(THandle net) const {
    const auto it = NetOutputNames.find(net);
    return it != NetOutputNames.end() ? it->second : common::ShortName(pcb::NameOf(net), NetNameLimit);
}

std::string TOrvexExporter::NetOutputName(const std::string& netName) const {
    const auto it = NetOutputNamesByName.find(netName);
    return it != NetOutputNamesByName.end() ? it->second : common::ShortName(netName, NetNameLimit);
}

std::string TOrvexExporter::ClassOutputName(THandle netClass) const {
    const auto it = ClassOutputNames.find(netClass);
    return it != ClassOutputNames.end() ? it->second : std::string();
}

std::string TOrvexExporter::ClassOutputName(const std::string& className) const {
    const auto it = ClassOutputNamesByName.find(className);
    return it != ClassOutputNamesByName.end() ? it->second : std::string();
}

// ---- rules ------------------------------------------------------------------

bool TOrvexExporter::IsTwoScopeRule(uint8_t kind) { return kind == 0 || kind == 1 || kind == 15 || kind == 24; }

bool TOrvexExporter::ParseInNetClass(const std::string& scope, std::string& className) {
    static const std::string Query = "InNetClass";
    if (scope.size() < Query.size() || !common::SameText(scope.substr(0, Query.size()), Query)) return false;
    const std::string rest = scope.substr(Query.size());
    if (rest.empty() || rest.front() != '(') return false;
    if (rest.find(')') != rest.size() - 1) return false;
    className.clear();
    for (char c : rest)
        if (c != '\'' && c != '(' && c != ')') className += c;
    return true;
}

namespace {

bool IsAllScoped(uint8_t kind, const std::string& scope1, const std::string& scope2) {
    if (TOrvexExporter::IsTwoScopeRule(kind)) return ContainsNoCase(scope1, "All") && ContainsNoCase(scope2, "All");
    return ContainsNoCase(scope1, "All");
}

}  // namespace

bool TOrvexExporter::IsAllScopedRule(THandle rule) {
    if (rule == 0) return false;
    pcb::TPcbRuleEx r(rule);
    r.ReadFromHost();
    return IsAllScoped(r.RuleKind(), r.Scope1Expression(), r.Scope2Expression());
}

bool TOrvexExporter::IsAllScopedNetlistRule(THandle rule) const {
    const auto position = NetlistRulePositions.find(rule);
    if (position == NetlistRulePositions.end()) return IsAllScopedRule(rule);
    const TRuleEntry& entry = NetlistRules[position->second];
    return IsAllScoped(entry.Kind, entry.Scope1, entry.Scope2);
}

// FindClassRule's match, worked out once per rule: a one-scope rule whose
// scope is "All" matches every class; a two-scope rule matches one class when
// one scope is board-wide and the other names that class; a one-scope rule
// matches the class its scope names. The first rule in host order wins.
void TOrvexExporter::ReadNetlistRules() {
    NetlistRules.clear();
    NetlistRulePositions.clear();
    FirstEveryClassRule.clear();
    FirstClassRule.clear();
    pcb::ForEachObject(Board->Handle(), pcb::eRuleObject, pcb::AllObjectsMethod, 0, [&](THandle handle) {
        pcb::TPcbRuleEx rule(handle);
        rule.ReadFromHost();
        NetlistRulePositions.emplace(handle, NetlistRules.size());
        NetlistRules.push_back({handle, rule.RuleKind(), rule.Scope1Expression(), rule.Scope2Expression()});
    });
    for (size_t i = 0; i < NetlistRules.size(); ++i) {
        const TRuleEntry& rule = NetlistRules[i];
        const bool allFirst = common::SameText(rule.Scope1, "All");
        std::string name;
        if (!IsTwoScopeRule(rule.Kind)) {
            if (allFirst)
                FirstEveryClassRule.emplace(rule.Kind, i);
            else if (ParseInNetClass(rule.Scope1, name))
                FirstClassRule.emplace(KindKey(rule.Kind, name), i);
            continue;
        }
        const bool allSecond = common::SameText(rule.Scope2, "All") || ContainsNoCase(rule.Scope2, AnyCopperScope);
        if (allFirst != allSecond && ParseInNetClass(allFirst ? rule.Scope2 : rule.Scope1, name))
            FirstClassRule.emplace(KindKey(rule.Kind, name), i);
    }
}

THandle TOrvexExporter::FindDefaultRule(uint8_t kind) const {
    for (const TRuleEntry& rule : NetlistRules)
        if (rule.Kind == kind && common::SameText(rule.Scope1, "All")) return rule.Handle;
    return 0;
}

THandle TOrvexExporter::FindClassRule(THandle netClass, uint8_t kind) const {
    return FindClassRule(pcb::NameOf(netClass), kind);
}

THandle TOrvexExporter::FindClassRule(const std::string& className, uint8_t kind) const {
    size_t first = NetlistRules.size();
    const auto every = FirstEveryClassRule.find(kind);
    if (every != FirstEveryClassRule.end()) first = every->second;
    const auto named = FirstClassRule.find(KindKey(kind, className));
    if (named != FirstClassRule.end()) first = std::min(first, named->second);
    return first < NetlistRules.size() ? NetlistRules[first].Handle : 0;
}

// ---- attribute lines --------------------------------------------------------

namespace {

std::string LengthAttrLine(const std::string& attribute, TCoord value, bool imperial, const char* units) {
    return "    (attr \"" + attribute + "\" \"" + pcb::FormatLength(value, imperial) +
           "\" (pt -0.00001 mm -0.00001 mm) (textStyleRef \"(Default)\") (constraintUnits " + units + ") )";
}

// Destroys the host's scratch via however the look-up ends.
struct TScratchVia {
    THandle Handle = pcb::PcbApi_CreateObject(pcb::eViaObject);
    TScratchVia() = default;
    TScratchVia(const TScratchVia&) = delete;
    TScratchVia& operator=(const TScratchVia&) = delete;
    ~TScratchVia() { pcb::PcbApi_DestroyObject(Handle); }
};

}  // namespace

// The attribute line of one of the five attributes from a rule of its kind.
static std::string RuleAttrLine(const TOrvexExporter& exporter, const std::string& attribute, THandle rule) {
    const bool imperial = exporter.Board->DisplayUnitImperial();
    const char* units = imperial ? "mil" : "millimeter";
    if (attribute == "Clearance") return LengthAttrLine(attribute, ClearanceGap(rule), imperial, units);
    if (attribute == "Width") {
        TCoord minimum = 0, maximum = 0, preferred = 0;
        pcb::PcbApi_QueryRuleMaxMinWidthConstraintExt(1, rule, &minimum, &maximum, &preferred);
        return LengthAttrLine(attribute, preferred, imperial, units);
    }
    if (attribute == "ViaStyle") {
        TCoord hole = 0, diameter = 0;
        uint8_t style = 0;
        pcb::PcbApi_QueryRuleRoutingViaStyleRule(1, rule, &hole, &diameter, &style);
        TScratchVia scratch;
        pcb::TPcbVia via(scratch.Handle);
        via.ReadFromHost();
        via.SetSize(diameter);
        via.SetHoleSize(hole);
        via.WriteToHost();
        return "    (attr \"ViaStyle\" \"" + common::EscapeText(exporter.FindViaStyle(scratch.Handle)) +
               "\" (textStyleRef \"(Default)\") (constraintUnits viastyle) )";
    }
    TCoord maximum = 0, minimum = 0;
    pcb::PcbApi_QueryRuleMaxMinLengthConstraint(1, rule, &maximum, &minimum);
    return LengthAttrLine(attribute, attribute == "MaxNetLength" ? maximum : minimum, imperial, units);
}

bool TOrvexExporter::WriteGlobalAttrs() {
    OutFile.WriteLine("  (globalAttrs");
    // A kind without a board-wide rule ends the record: the later attributes
    // are left out even where their rules exist.
    [&] {
        THandle rule = FindDefaultRule(ClearanceRuleKind);
        if (!rule) return;
        OutFile.WriteLine(RuleAttrLine(*this, "Clearance", rule));
        rule = FindDefaultRule(LengthRuleKind);
        if (!rule) return;
        OutFile.WriteLine(RuleAttrLine(*this, "MaxNetLength", rule));
        OutFile.WriteLine(RuleAttrLine(*this, "MinNetLength", rule));
        rule = FindDefaultRule(WidthRuleKind);
        if (!rule) return;
        OutFile.WriteLine(RuleAttrLine(*this, "Width", rule));
        rule = FindDefaultRule(RoutingViaRuleKind);
        if (!rule) return;
        OutFile.WriteLine(RuleAttrLine(*this, "ViaStyle", rule));
    }();
    OutFile.WriteLine("  )");
    return !common::IOResult();
}

void TOrvexExporter::WriteNetRuleAttrs(THandle net) {
    for (const TRuleAttr& attr : NetRuleAttrs) {
        const THandle rule = pcb::PcbApi_FindDominantRuleForObject(net, attr.Kind);
        if (rule && !IsAllScopedNetlistRule(rule)) OutFile.WriteLine(RuleAttrLine(*this, attr.Name, rule));
    }
}

void TOrvexExporter::WriteClassRuleAttrs(const std::string& className) {
    for (const TRuleAttr& attr : ClassRuleAttrs) {
        const THandle rule = FindClassRule(className, attr.Kind);
        if (rule && !IsAllScopedNetlistRule(rule)) OutFile.WriteLine(RuleAttrLine(*this, attr.Name, rule));
    }
}

// ---- records ----------------------------------------------------------------

bool TOrvexExporter::WriteCompInsts() {
    CompInstNames.clear();
    struct TInstance {
        THandle Component;
        std::string Designator, Comment;
        const TComponentPatternEntry* Entry;
        std::string Name;
    };
    std::vector<TInstance> instances;
    // PatternHoldsControlCharacters of each pattern, worked out for its first
    // instance: a footprint is often placed many times.
    std::vector<std::optional<bool>> patternHolds(Patterns.size());
    pcb::ForEachObject(Board->Handle(), pcb::eComponentObject, pcb::AllObjectsMethod, 0, [&](THandle handle) {
        pcb::PcbApi_Percent_Update();
        if (!NegativeCoordsFilter(handle)) return;
        pcb::TPcbComponent component(handle);
        component.ReadFromHost();
        const std::string hostDesignator = pcb::TextOf(component.NameText());
        // Control characters are replaced before the names are made unique,
        // so that they are unique as written.
        const std::string designator = common::UpperCase(common::VisibleText(hostDesignator));
        const int32_t entry = ComponentPatternOf(handle);
        if (entry < 0) {
            report::LogError("Did not find a component Definition for " + designator);
            return;
        }
        const TComponentPatternEntry& placed = ComponentPatterns[static_cast<size_t>(entry)];
        const std::string comment = pcb::TextOf(component.CommentText());
        std::optional<bool>& patternHoldsThem = patternHolds[placed.PatternIndex];
        if (!patternHoldsThem) patternHoldsThem = PatternHoldsControlCharacters(*Patterns[placed.PatternIndex].Pattern);
        if (common::HasControlCharacters(hostDesignator) || common::HasControlCharacters(comment) || *patternHoldsThem)
            report::LogControlCharacters("Component " + hostDesignator);
        instances.push_back({handle, designator, comment, &placed, {}});
    });

    // The designators name their instances; a component without one takes
    // its pattern's short base name, which may be another's name already.
    const auto baseName = [&](const TInstance& instance) {
        return common::ShortName(Patterns[instance.Entry->PatternIndex].Pattern->BaseName, InstanceNameLimit);
    };
    TOutputNames names(instances.size());
    for (const TInstance& instance : instances)
        names.Reserve(instance.Designator.empty() ? baseName(instance) : instance.Designator);
    for (bool designated : {true, false}) {
        for (TInstance& instance : instances) {
            if (instance.Designator.empty() == designated) continue;
            const std::string wanted = designated ? instance.Designator : baseName(instance);
            const std::string owner =
                designated ? "component " + wanted : "a component without designator of pattern " + instance.Entry->Name;
            std::string holder;
            instance.Name =
                names.Take(wanted, owner, designated ? common::MaxShortString : InstanceNameLimit, holder);
            if (instance.Name != wanted)
                report::LogWarning("The instance name " + wanted + " of " + owner + " is that of " + holder +
                                   "; it is written as " + instance.Name);
        }
    }

    for (const TInstance& instance : instances) {
        CompInstNames.emplace(instance.Component, instance.Name);
        const TOrvexPatternDef& pattern = *Patterns[instance.Entry->PatternIndex].Pattern;
        OutFile.WriteLine("  (compInst \"" + common::EscapeText(instance.Name) + "\"");
        OutFile.WriteLine("    (compRef \"" + common::EscapeText(CompDefRefName(instance.Entry->Name)) + "\")");
        OutFile.WriteLine("    (originalName \"" +
                          common::EscapeText(common::ShortName(pattern.BaseName, InstanceNameLimit)) + "\")");
        if (!instance.Comment.empty())
            OutFile.WriteLine("    (compValue \"" + common::EscapeText(instance.Comment) + "\")");
        OutFile.WriteLine("  )");
    }
    return !common::IOResult();
}

bool TOrvexExporter::WriteNets() {
    pcb::ForEachObject(Board->Handle(), pcb::eNetObject, pcb::AllObjectsMethod, 0, [&](THandle handle) {
        pcb::PcbApi_Percent_Update();
        OutFile.WriteLine("  (net \"" + common::EscapeText(NetOutputName(handle)) + "\"");
        pcb::TPcbPad pad;
        pcb::ForEachObject(handle, pcb::ePadObject, pcb::AllObjectsMethod, 0, [&](THandle padHandle) {
            pad.SetHandle(padHandle);
            pad.ReadFromHost();
            // Free pads, pads of components that have no instance and pads
            // left out of their pattern make no node.
            const auto instance = CompInstNames.find(pad.Component());
            if (pad.Component() == 0 || instance == CompInstNames.end() || PadsLeftOut.contains(padHandle)) return;
            OutFile.WriteLine("    (node \"" + common::EscapeText(instance->second) + "\" \"" +
                              common::EscapeText(pad.GetName()) + "\")");
        });
        WriteNetRuleAttrs(handle);
        OutFile.WriteLine("  )");
    });
    return !common::IOResult();
}

bool TOrvexExporter::WriteNetClasses() {
    // The nets already in a class, by their upper-case output names: a net
    // belongs to the first class that lists it.
    std::unordered_set<std::string> classified;
    pcb::ForEachObject(Board->Handle(), pcb::eClassObject, pcb::AllObjectsMethod, 0, [&](THandle handle) {
        pcb::TPCBObjectClass netClass(handle);
        netClass.Members().clear();
        netClass.ReadFromHost();
        if (netClass.MemberKind() != 0 || netClass.SuperClass() != 0) return;
        OutFile.WriteLine("  (netClass \"" + common::EscapeText(ClassOutputName(handle)) + "\"");
        for (const std::string& member : netClass.Members()) {
            if (!classified.insert(common::UpperCase(NetOutputName(member))).second) {
                report::LogWarning("Net " + member + " already belongs to a NetClass and has not been added to NetClass " +
                                   netClass.GetName());
                continue;
            }
            // A name that is no net of the board would refer to nothing.
            if (IsNoNetName(member) || !NetOutputNamesByName.count(member)) continue;
            OutFile.WriteLine("    (netNameRef \"" + common::EscapeText(NetOutputName(member)) + "\")");
        }
        WriteClassRuleAttrs(netClass.GetName());
        OutFile.WriteLine("  )");
    });
    return !common::IOResult();
}

bool TOrvexExporter::WriteClassToClassRules() {
    for (const TRuleEntry& rule : NetlistRules) {
        std::string first, second;
        if (!ParseInNetClass(rule.Scope1, first) || !ParseInNetClass(rule.Scope2, second) ||
            rule.Kind != ClearanceRuleKind)
            continue;
        const std::string firstName = ClassOutputName(first), secondName = ClassOutputName(second);
        if (firstName.empty() || secondName.empty()) {
            pcb::TPcbRuleEx named(rule.Handle);
            named.ReadFromHost();
            report::LogWarning("Clearance rule " + named.GetName() + " between NetClass " + first +
                               " and NetClass " + second + " has not been exported: " +
                               (firstName.empty() ? first : second) + " is not a NetClass of the board");
            continue;
        }
        OutFile.WriteLine("  (classToClassRules");
        OutFile.WriteLine("    (classNameRef \"" + common::EscapeText(firstName) + "\")");
        OutFile.WriteLine("    (classNameRef \"" + common::EscapeText(secondName) + "\")");
        // The unit word of this attribute is always mil, whatever the board's unit.
        OutFile.WriteLine(LengthAttrLine("Clearance", ClearanceGap(rule.Handle), Board->DisplayUnitImperial(), "mil"));
        OutFile.WriteLine("  )");
    }
    return !common::IOResult();
}

}  // namespace translator
