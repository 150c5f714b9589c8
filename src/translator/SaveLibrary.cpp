// The walk through a footprint library document. The library editor shows one
// footprint at a time, and the board's iterators return the objects of the
// current one; the walk makes each footprint current in turn with the host's
// navigation commands and collects its objects, its pads in pad-name order
// and its extent.
//
// The walk goes first, last, then backwards until it is back at the first
// footprint's name: for footprints 1 to n it visits 1, n, n-1, ..., 2, and
// the library section lists them in that order.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "shell/ModuleState.h"
#include "translator/Save.h"

namespace translator {

using pcbapi::TCoord;
using pcbapi::THandle;

namespace {

// The size of the parameter buffer handed to a navigation command.
constexpr int32_t CommandBufferSize = 1024;

// The extent of a footprint without objects, before the origin is taken off.
constexpr TCoord NoExtent = 999990000;

// Names the file defines are shortened to this many characters.
constexpr size_t DefinedNameLimit = 30;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters compare without regard to case; the punctuation of codes 58 to 64,
// 91 to 96 and 123 to 126 is moved below the space.
int SortCode(char c) {
    int code = static_cast<unsigned char>(c);
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    if (code >= 58 && code <= 64) return code - 57;
    if (code >= 91 && code <= 96) return code - 83;
    if (code >= 123 && code <= 126) return code - 108;
    return code;
}

size_t DigitRun(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end - from;
}

// The handles of the current footprint's objects, in host order.
std::vector<THandle> CurrentObjects(THandle board) {
    std::vector<THandle> objects;
    pcb::ForEachObject(board, pcb::eNoObject, pcb::FreeObjectsMethod, pcb::NoLayer,
                       [&](THandle object) { objects.push_back(object); });
    return objects;
}

std::vector<THandle> HandlesOf(const std::vector<TLibraryPrimitive>& primitives) {
    std::vector<THandle> handles;
    handles.reserve(primitives.size());
    for (const TLibraryPrimitive& primitive : primitives) handles.push_back(primitive.Handle);
    return handles;
}

}  // namespace

int PadNameCompare(std::string_view a, std::string_view b) {
    const size_t shorter = std::min(a.size(), b.size());
    for (size_t i = 0; i < shorter; ++i) {
        const int x = SortCode(a[i]), y = SortCode(b[i]);
        if (x == y) continue;
        const bool xDigit = IsDigit(a[i]), yDigit = IsDigit(b[i]);
        if (xDigit && yDigit) {
            // The preceding characters are equal: the longer number is larger.
            const size_t runA = DigitRun(a, i), runB = DigitRun(b, i);
            if (runA != runB) return runA > runB ? 1 : -1;
            return x < y ? -1 : 1;
        }
        // A number that goes on is larger than one that has ended.
        const bool withinNumber = i > 0 && IsDigit(a[i - 1]) && IsDigit(b[i - 1]);
        if (withinNumber && xDigit) return 1;
        if (withinNumber && yDigit) return -1;
        return x > y ? 1 : -1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() > b.size() ? 1 : -1;
}

std::string TOrvexExporter::GoToFootprint(const char* command) {
    if (host::IHostClient* client = shell::ModuleState().HostClient) {
        host::IHostView* view = client->GetCurrentView();
        std::array<char, CommandBufferSize> parameters{};
        client->DispatchCommand(command, parameters.data(), CommandBufferSize, view);
    }
    pcbapi::TName255 name;
    pcb::PcbApi_GetCurrentComponent(Board->Handle(), &name);
    return name.Str();
}

void TOrvexExporter::CollectLibrary() {
    const std::string first = GoToFootprint("PCB:FirstComponent");
    AnalyzeStyles();
    CollectFootprint(first);
    const std::string last = GoToFootprint("PCB:LastComponent");
    AnalyzeStyles();
    if (last != first) CollectFootprint(last);
    for (std::string name = GoToFootprint("PCB:PreviousComponent"); name != first;
         name = GoToFootprint("PCB:PreviousComponent")) {
        // A host that does not step back would keep the walk on one
        // footprint for ever.
        const TLibraryPattern& previous = LibraryPatterns.back();
        if (name == previous.Name && CurrentObjects(Board->Handle()) == HandlesOf(previous.Primitives)) {
            report::LogWarning("The library editor did not step back from footprint " + name +
                               "; the footprints after it in the library are not exported");
            break;
        }
        AnalyzeStyles();
        CollectFootprint(name);
    }
    AssignLibraryNames();
}

void TOrvexExporter::CollectFootprint(const std::string& name) {
    TLibraryPattern pattern;
    pattern.Name = name;
    std::vector<std::pair<std::string, THandle>> pads;
    for (const THandle object : CurrentObjects(Board->Handle())) {
        const uint8_t kind = pcb::ObjectKindOf(object);
        pattern.Primitives.push_back({object, kind, pcb::LayerOf(object)});
        if (kind == pcb::ePadObject) pads.emplace_back(pcb::NameOf(object), object);
    }
    // Pads of equal names keep their host order.
    std::stable_sort(pads.begin(), pads.end(),
                     [](const auto& a, const auto& b) { return PadNameCompare(a.first, b.first) < 0; });
    std::vector<THandle> sortedPads;
    sortedPads.reserve(pads.size());
    for (const auto& pad : pads) sortedPads.push_back(pad.second);

    const auto index = static_cast<int32_t>(LibraryPatterns.size());
    LibraryPatternNames.Add(name, index);
    LibraryPatterns.push_back(std::move(pattern));
    LibraryPadLists.push_back(std::move(sortedPads));
    // Footprints whose names differ only in case share the first one's extent.
    const int32_t named = LibraryPatternNames.IndexOf(name);
    LibraryExtents.push_back(FootprintExtents(static_cast<size_t>(LibraryPatternNames.Value(static_cast<size_t>(named)))));
}

TFootprintExtents TOrvexExporter::FootprintExtents(size_t index) const {
    pcbapi::TRect extents{NoExtent, NoExtent, -NoExtent, -NoExtent};
    for (const TLibraryPrimitive& primitive : LibraryPatterns[index].Primitives) {
        pcbapi::TRect rect;
        pcb::PcbApi_QueryObjectBoundingRectangle(primitive.Handle, &rect);
        extents.Left = std::min(extents.Left, rect.Left);
        extents.Bottom = std::min(extents.Bottom, rect.Bottom);
        extents.Right = std::max(extents.Right, rect.Right);
        extents.Top = std::max(extents.Top, rect.Top);
    }
    const auto fromOrigin = [](TCoord value) { return int64_t{value} - pcb::LibraryWorkspaceOffset; };
    return {fromOrigin(extents.Left), fromOrigin(extents.Bottom), fromOrigin(extents.Right), fromOrigin(extents.Top)};
}

namespace {

// The definitions named so far, and per upper-case base name the counter to
// try next: the counters below it are taken, so that the thousandth footprint
// of one name costs no more than the second.
struct TDefinedNames {
    TNameList Names;
    std::unordered_map<std::string, size_t> NextCounter;
};

// The definition name of a footprint: its base name with the first counter
// that no earlier footprint's definition has. Names that differ only in case,
// or that shortening made equal, would otherwise define one name twice.
std::string DefinitionName(const std::vector<TLibraryPattern>& patterns, size_t index, const std::string& base,
                           TDefinedNames& definedNames, const char* what) {
    TNameList& defined = definedNames.Names;
    std::string name = base + "_1";
    const int32_t earlier = defined.IndexOf(name);
    if (earlier >= 0) {
        size_t& counter = definedNames.NextCounter.try_emplace(common::UpperCase(base), 2).first->second;
        std::string unique = base + "_" + std::to_string(counter);
        while (defined.Contains(unique)) unique = base + "_" + std::to_string(++counter);
        report::LogWarning("Footprints " + patterns[static_cast<size_t>(defined.Value(static_cast<size_t>(earlier)))].Name +
                           " and " + patterns[index].Name + " would both define the " + what + " " + name + "; " +
                           patterns[index].Name + " defines " + unique);
        name = unique;
    }
    defined.Add(name, static_cast<int32_t>(index));
    return name;
}

}  // namespace

void TOrvexExporter::AssignLibraryNames() {
    TDefinedNames patternDefs, compDefs;
    for (size_t index = 0; index < LibraryPatterns.size(); ++index) {
        TLibraryPattern& pattern = LibraryPatterns[index];
        if (common::HasControlCharacters(pattern.Name)) report::LogControlCharacters("Footprint " + pattern.Name);
        pattern.PatternBaseName = common::UpperCase(common::ShortPatternName(pattern.Name, DefinedNameLimit));
        pattern.CompDefBaseName = common::UpperCase(common::ShortName(pattern.Name, DefinedNameLimit));
        pattern.PatternDefName =
            DefinitionName(LibraryPatterns, index, pattern.PatternBaseName, patternDefs, "pattern");
        pattern.CompDefName =
            DefinitionName(LibraryPatterns, index, pattern.CompDefBaseName, compDefs, "component definition");
    }
}

}  // namespace translator
