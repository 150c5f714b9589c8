// The pattern and component definitions of a footprint library document,
// written straight from the host objects that the walk collected, with the
// record writers of single primitives in their library form.
//
// Every pattern is written relative to its own footprint's origin: the
// coordinate reads take the library workspace offset off for whichever
// footprint is being written, so its objects and its RefDes and Type
// attributes (from its extent, which has the offset taken off too) agree.
#include <algorithm>
#include <cstdio>

#include "board/PcbApiBinding.h"
#include "board/PCBProcs.h"
#include "board/Pcbclass.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/LayerList.h"
#include "translator/Save.h"
#include "translator/StyleNames.h"

namespace translator {

using pcbapi::TCoord;
using pcbapi::THandle;

namespace {

// Where the attributes of a pattern go relative to its extent.
constexpr TCoord RefDesAboveTop = 100000;      // 10 mil
// The attributes are placed from the footprint's extent: with Top 500000 and Bottom -200000, the
// RefDes goes at 600000 and the Type at -1300000, both at the extent's Left.
constexpr TCoord TypeBelowBottom = 1100000;    // 110 mil

std::string Quoted(std::string_view text) { return "\"" + common::EscapeText(text) + "\""; }

// snprintf cuts a message longer than the buffer short instead of writing past it.
std::string UnexpectedObject(uint8_t kind, uint8_t layer) {
    char text[512];
    std::snprintf(text, sizeof text, "Unexpected %s Object Found On Layer %s.",
                  std::string(pcb::ObjectKindName(kind)).c_str(), std::string(pcb::LayerName(layer)).c_str());
    return text;
}

}  // namespace

// Returns only whether an output error is pending; the result of each single pattern is ignored,
// so the loop goes on after a failed one.
bool TOrvexExporter::WriteLibraryPatterns() {
    for (size_t index = 0; index < LibraryPatterns.size(); ++index) {
        pcb::PcbApi_Percent_Update();
        // CurrentPatternIndex and RefDesWritten hold per-pattern state, so both are reset before
        // each footprint; RefDesWritten decides whether the top silkscreen still gets a RefDes
        // attribute.
        CurrentPatternIndex = static_cast<int32_t>(index);
        RefDesWritten = false;
        WriteLibraryPattern(index);
    }
    return NoOutputErrorPending();
}

bool TOrvexExporter::WriteLibraryPattern(size_t index) {
    const TLibraryPattern& pattern = LibraryPatterns[index];
    report::LogLine("Adding PatternDef " + pattern.Name);
    WriteLine("  (patternDefExtended " + Quoted(pattern.PatternDefName));
    WriteLine("  (originalName " + Quoted(pattern.PatternBaseName) + ")");
    WriteLine("    (patternGraphicsNameRef \"Primary\")");
    WriteLine();
    WriteLine("    (patternGraphicsDef");
    WriteLine("      (patternGraphicsNameDef \"Primary\")");
    WriteLibraryMultiLayer(index);
    // The top silkscreen comes last: it holds the attributes, unless a
    // designator text on an earlier layer already gave the RefDes.
    for (const uint8_t layer : LayerList)
        if (layer != pcb::TopOverlay) WriteLibraryLayerContents(index, layer);
    WriteLibraryLayerContents(index, pcb::TopOverlay);
    WriteLine("    )");
    WriteLine("  )");
    return NoOutputErrorPending();
}

// Pads come in LibraryPadLists order, which is pad-name order, and are numbered from 1: pads named
// 1, 10 and 2 are sorted to 1, 2, 10 and get the numbers 1, 2 and 3. The number and handle of each
// pad are kept in TComponentPads for the padPinMap of WriteLibraryCompDef.
bool TOrvexExporter::WriteLibraryMultiLayer(size_t index) {
    const TLibraryPattern& pattern = LibraryPatterns[index];
    TComponentPads pads;
    WriteLine("      (multiLayer");
    for (const THandle pad : LibraryPadLists[index]) {
        const auto number = static_cast<int32_t>(pads.Pads.size() + 1);
        pads.Pads.emplace_back(std::to_string(number), pad);
        WritePadRecord(pad, number);
    }
    // ComponentPadsIndex is grown until index is valid; -1 marks a footprint without pads, any
    // other value is a position in ComponentPadsList.
    if (ComponentPadsIndex.size() <= index) ComponentPadsIndex.resize(index + 1, -1);
    if (pads.Pads.empty()) {
        ComponentPadsIndex[index] = -1;
    } else {
        ComponentPadsIndex[index] = static_cast<int32_t>(ComponentPadsList.size());
        ComponentPadsList.emplace_back(pattern.Name, std::move(pads));
    }
    // The table also gets an entry for the next footprint, holding -1 until that footprint is
    // written.
    ComponentPadsIndex.resize(std::max(ComponentPadsIndex.size(), index + 2), -1);
    // Pads were already written above, so only the other multi-layer objects are written here.
    for (const TLibraryPrimitive& primitive : pattern.Primitives)
        if (primitive.Layer == pcb::MultiLayer && primitive.Kind != pcb::ePadObject) WriteLibraryPrimitive(primitive);
    WriteLine("      )");
    return NoOutputErrorPending();
}

bool TOrvexExporter::WriteLibraryLayerContents(size_t index, uint8_t layer) {
    const std::vector<TLibraryPrimitive>& primitives = LibraryPatterns[index].Primitives;
    const auto onLayer = [layer](const TLibraryPrimitive& p) { return p.Layer == layer && p.Kind != pcb::ePadObject; };
    // A layer other than the top silkscreen that has no non-pad objects gets no layerContents
    // record and returns false; the top silkscreen is always written because it carries the
    // attributes.
    if (layer != pcb::TopOverlay && std::none_of(primitives.begin(), primitives.end(), onLayer)) return false;

    WriteLine("      (layerContents (layerNumRef " + LayerNumber(LayerList, layer) + ")");
    for (const TLibraryPrimitive& primitive : primitives)
        if (onLayer(primitive)) WriteLibraryPrimitive(primitive);
    if (layer == pcb::TopOverlay) {
        const TFootprintExtents& extents = LibraryExtents[index];
        const bool imperial = Board->DisplayUnitImperial();
        const std::string left = pcb::FormatWideLength(extents.Left, imperial);
        if (!RefDesWritten)
            WriteLine("        (attr \"RefDes\" \"\" (pt " + left + " " +
                      pcb::FormatWideLength(extents.Top + RefDesAboveTop, imperial) +
                      ") (isVisible True) (textStyleRef \"(Default)\") )");
        WriteLine("        (attr \"Type\" \"\" (pt " + left + " " +
                  pcb::FormatWideLength(extents.Bottom - TypeBelowBottom, imperial) +
                  ") (isVisible True) (textStyleRef \"(Default)\") )");
    }
    WriteLine("      )");
    return NoOutputErrorPending();
}

// Callers pass no pads; violation and embedded objects are skipped without a message, and any kind
// not listed only logs a warning.
void TOrvexExporter::WriteLibraryPrimitive(const TLibraryPrimitive& primitive) {
    switch (primitive.Kind) {
        case pcb::eArcObject: WriteArcRecord(primitive.Handle); break;
        case pcb::eViaObject: WriteViaRecord(primitive.Handle); break;
        case pcb::eTrackObject: WriteLineRecord(primitive.Handle); break;
        case pcb::eTextObject: WriteTextRecord(primitive.Handle); break;
        case pcb::eFillObject: WriteFillPolygon(primitive.Handle); break;
        case pcb::eViolationObject: case pcb::eEmbeddedObject: break;
        default: report::LogWarning(UnexpectedObject(primitive.Kind, primitive.Layer)); break;
    }
}

bool TOrvexExporter::WriteLibraryCompDef(size_t index) {
    const TLibraryPattern& pattern = LibraryPatterns[index];
    // padCount and the pad list come from the same objects that CollectFootprint gathered, so both
    // count the same pads.
    const auto padCount = static_cast<size_t>(
        std::count_if(pattern.Primitives.begin(), pattern.Primitives.end(),
                      [](const TLibraryPrimitive& p) { return p.Kind == pcb::ePadObject; }));
    report::LogLine("Adding CompDef " + pattern.Name);

    // One pin per pad: pads of equal names get the pins <name>, <name>_1, ...
    static const TComponentPads NoPads;
    // An index beyond the table, or an entry of -1, falls back to the empty NoPads: the compDef
    // then has no pins and an empty padPinMap. WriteLibraryMultiLayer must run for this index
    // first, since it fills the entry.
    const int32_t padsEntry = index < ComponentPadsIndex.size() ? ComponentPadsIndex[index] : -1;
    const TComponentPads& pads = padsEntry >= 0 ? ComponentPadsList[static_cast<size_t>(padsEntry)].second : NoPads;
    std::vector<std::string> pins;
    for (const auto& pad : pads.Pads) {
        pins.push_back(UniqueInList(pcb::NameOf(pad.second), ScratchNames));
        ScratchNames.Add(pins.back());
    }
    // ScratchNames holds only this footprint's pin names, so it is cleared before the next
    // compDef.
    ScratchNames.Clear();

    WriteLine("  (compDef " + Quoted(pattern.CompDefName));
    WriteLine("    (originalName " + Quoted(pattern.CompDefBaseName) + ")");
    WriteCompHeader(OutFile, padCount);
    for (const std::string& pin : pins)
        WriteLine("    (compPin " + Quoted(pin) + " (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )");
    WriteLine("    (attachedPattern (patternNum 1) (patternName " + Quoted(pattern.PatternBaseName) + ")");
    WriteLine("      (numPads " + std::to_string(padCount) + ")");
    WriteLine("      (padPinMap");
    // pins was built in the order of pads.Pads, so pins[i] belongs to the pad numbered
    // pads.Pads[i].first in the multi-layer record.
    for (size_t i = 0; i < pins.size(); ++i)
        WriteLine("        (padNum " + pads.Pads[i].first + ") (compPinRef " + Quoted(pins[i]) + ")");
    WriteLine("      )");
    WriteLine("    )");
    WriteLine("  )");
    return NoOutputErrorPending();
}

}  // namespace translator
