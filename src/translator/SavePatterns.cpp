// The footprint patterns of a PCB design: the analysis of the components into
// shared pattern trees, and the pattern definitions of the library section.
#include <algorithm>
#include <unordered_map>

#include "board/PcbApiBinding.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "shell/HostServices.h"
#include "translator/OrvexObjects.h"
#include "translator/Save.h"
#include "translator/StyleNames.h"

namespace translator {
namespace {

using namespace pcb;

// Names the file defines are at most this long.
constexpr size_t DefinedNameLimit = 30;

// The name made unique against the names already defined (without regard to
// case) by a suffix _1, _2, ... that replaces its end where the name would
// grow past the limit. `next` holds, per upper-case name, the number to try
// first: the numbers below it are taken, so many equal names cost no more
// each than a few.
std::string UniqueDefinedName(const std::string& name, const TNameList& defined,
                              std::unordered_map<std::string, size_t>& next) {
    size_t& n = next.try_emplace(common::UpperCase(name), 1).first->second;
    for (;; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        const size_t keep = DefinedNameLimit > suffix.size() ? DefinedNameLimit - suffix.size() : 0;
        std::string candidate = name.substr(0, keep) + suffix;
        if (!defined.Contains(candidate)) return candidate;
    }
}

// Gives each pattern the name `shortened` makes of its unique name; a name
// that an earlier pattern already defines is made unique, with a warning.
template <class Shorten, class Field>
void AssignDefinedNames(std::vector<TPatternEntry>& patterns, const char* what, Shorten shorten, Field field) {
    TNameList defined;
    std::unordered_map<std::string, size_t> next;
    for (TPatternEntry& entry : patterns) {
        std::string name = shorten(entry.Name);
        const int32_t earlier = defined.IndexOf(name);
        if (earlier >= 0) {
            const std::string unique = UniqueDefinedName(name, defined, next);
            report::LogWarning(std::string(what) + " " + entry.Name + " and " +
                               patterns[static_cast<size_t>(defined.Value(static_cast<size_t>(earlier)))].Name +
                               " would both be written as " + name + "; " + entry.Name + " is written as " + unique);
            name = unique;
        }
        defined.Add(name, static_cast<int32_t>(&entry - patterns.data()));
        entry.*field = name;
    }
}

// Puts a component back where BuildPattern found it.
void RestorePlacement(TPcbComponent& component, TLayerId layer, const TPlacement& placement) {
    component.SetLayer(layer);
    component.SetX(placement.X);
    component.SetY(placement.Y);
    component.SetRotation(placement.Rotation);
    component.ReadWrite(2);
}

}  // namespace

void TOrvexExporter::AnalyzeComponents() {
    PercentInit("Analyzing Components", CountObjects(eComponentObject));
    ForEachObject(Board->Handle(), eComponentObject, AllObjectsMethod, NoLayer, [&](THandle component) {
        BuildPattern(component);
        PcbApi_Percent_Update();
    });
    PcbApi_Percent_Finish();
    ScratchNames.Clear();

    AssignDefinedNames(Patterns, "Patterns", [](const std::string& name) {
        return common::ShortPatternName(name, DefinedNameLimit);
    }, &TPatternEntry::PatternRefName);
    AssignDefinedNames(Patterns, "Component definitions", [](const std::string& name) {
        return common::ShortName(name, DefinedNameLimit);
    }, &TPatternEntry::CompDefRefName);
    for (TPatternEntry& entry : Patterns) entry.Pattern->RefName = entry.PatternRefName;
}

void TOrvexExporter::BuildPattern(THandle handle) {
    TPcbComponent component(handle);
    component.ReadFromHost();
    const TLayerId layer = component.Layer();
    // The pre-pass has put the bottom-side parts on the top side for now.
    const bool bottom = layer == BottomLayer || (MovedComponents && std::find(MovedComponents->begin(),
                                                                              MovedComponents->end(),
                                                                              handle) != MovedComponents->end());
    const TPlacement placement{component.X(), component.Y(), component.Rotation(), bottom};
    component.SetLayer(TopLayer);
    component.SetX(0);
    component.SetY(0);
    component.SetRotation(0);
    component.ReadWrite(2);

    auto pattern = std::make_unique<TOrvexPatternDef>(handle);
    pattern->Link(*this);
    pattern->Placement = placement;
    pattern->Load();
    pattern->ComputeSignature();

    // A footprint equal to a variant already filed under its base name
    // shares that pattern (signatures are sums, so unequal footprints may
    // share one: only equal contents merge); otherwise it becomes the variant
    // with the lowest free number, BASE_1, BASE_2, ...
    std::string variantKey = pattern->BaseName;
    variantKey += '\0';
    variantKey += std::to_string(pattern->Signature);
    std::vector<size_t>& sameSignature = PatternVariants[variantKey];
    for (const size_t index : sameSignature) {
        const TPatternEntry& entry = Patterns[index];
        if (!entry.Pattern->SameContents(*pattern)) continue;
        ComponentPatternIndex.emplace(handle, ComponentPatterns.size());
        ComponentPatterns.push_back({entry.Name, handle, index});
        RestorePlacement(component, layer, placement);
        return;
    }
    int& variant = NextPatternVariant.try_emplace(pattern->BaseName, 1).first->second;
    while (ScratchNames.Contains(pattern->BaseName + "_" + std::to_string(variant))) ++variant;
    pattern->UniqueName = pattern->BaseName + "_" + std::to_string(variant);
    pattern->ComputeSignature();
    sameSignature.push_back(Patterns.size());
    ScratchNames.Add(pattern->UniqueName, pattern->Signature);
    PatternNames.Add(pattern->UniqueName, static_cast<int32_t>(Patterns.size()));
    ComponentPatternIndex.emplace(handle, ComponentPatterns.size());
    ComponentPatterns.push_back({pattern->UniqueName, handle, Patterns.size()});
    std::string name = pattern->UniqueName;
    Patterns.push_back({std::move(name), std::move(pattern), {}, {}});
    RestorePlacement(component, layer, placement);
}

std::string TOrvexExporter::FallbackFootprintName() const {
    std::string name = shell::WorkspaceFootprintName();
    return name.empty() ? "Footprint" : name;
}

bool TOrvexExporter::WritePatternDefs() {
    if (Board->IsLibrary()) return WriteLibraryPatterns();
    for (const TPatternEntry& entry : Patterns) {
        PcbApi_Percent_Update();
        report::LogLine("Adding PatternDef " + entry.Name);
        entry.Pattern->Write(OutFile);
    }
    return NoOutputErrorPending();
}

int32_t TOrvexExporter::ComponentPatternOf(THandle component) const {
    const auto found = ComponentPatternIndex.find(component);
    return found == ComponentPatternIndex.end() ? -1 : static_cast<int32_t>(found->second);
}

int32_t TOrvexExporter::PatternIndexOf(const std::string& uniqueName) const {
    const int32_t entry = PatternNames.IndexOf(uniqueName);
    return entry < 0 ? -1 : PatternNames.Value(static_cast<size_t>(entry));
}

std::string TOrvexExporter::PatternRefName(const std::string& uniqueName) const {
    const int32_t index = PatternIndexOf(uniqueName);
    if (index < 0) return common::ShortPatternName(uniqueName, DefinedNameLimit);
    return Patterns[static_cast<size_t>(index)].PatternRefName;
}

std::string TOrvexExporter::CompDefRefName(const std::string& uniqueName) const {
    const int32_t index = PatternIndexOf(uniqueName);
    if (index < 0) return common::ShortName(uniqueName, DefinedNameLimit);
    return Patterns[static_cast<size_t>(index)].CompDefRefName;
}

}  // namespace translator
