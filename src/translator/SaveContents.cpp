// The board's contents in the design section: the multi-layer record with the
// free pads and vias and one placed pattern per component, and one record per
// output layer with the free primitives on it.
#include <cstdio>
#include <string>

#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/OrvexObjects.h"
#include "translator/Save.h"

namespace translator {

using pcbapi::THandle;

namespace {

// The position of the keep-out layer in the layer list: the target's Board
// layer, which also holds the rooms.
constexpr size_t BoardLayerPosition = 2;

// The host's rule kind of rooms.
constexpr uint8_t RoomRuleKind = 22;

// The kinds that give a layer contents of its own; pads and vias are written
// in the multi-layer record.
bool IsContentsKind(uint8_t kind) {
    switch (kind) {
        case pcb::eArcObject: case pcb::eTrackObject: case pcb::eTextObject: case pcb::ePolyObject:
        case pcb::eFillObject: case pcb::eDimensionObject:
            return true;
        default:
            return false;
    }
}

// Kinds that may be met among a layer's free objects and have no record there.
bool IsPassedOverKind(uint8_t kind) {
    switch (kind) {
        case pcb::eFromToObject: case pcb::eNetObject: case pcb::eComponentObject: case pcb::eClassObject:
        case pcb::eRuleObject: case pcb::eManualFromToObject: case pcb::eViolationObject:
            return true;
        default:
            return false;
    }
}

// A message from a format with two %s: the kind's word and the layer's name.
std::string KindOnLayer(const char* format, uint8_t kind, uint8_t layer) {
    char text[512];
    std::snprintf(text, sizeof text, format, std::string(pcb::ObjectKindName(kind)).c_str(),
                  std::string(pcb::LayerName(layer)).c_str());
    return text;
}

// The side a bottom-side component is seen from turns its angle the other way.
double MirroredRotation(double rotation) { return rotation > 180 ? 540 - rotation : 180 - rotation; }

}  // namespace

bool TOrvexExporter::WriteMultiLayer() {
    WriteLine("  (multiLayer");
    // The free objects in host order, of which the pads and vias are written.
    const TBoardCensus& census = Census();
    auto terminal = census.FreePadsAndVias.begin();
    for (size_t position = 0; position < census.FreeObjectCount; ++position) {
        pcb::PcbApi_Percent_Update();
        if (terminal == census.FreePadsAndVias.end() || terminal->Position != position) continue;
        if (terminal->Kind == pcb::ePadObject)
            WriteFreePad(terminal->Handle);
        else
            WriteFreeVia(terminal->Handle);
        ++terminal;
    }
    pcb::TPcbComponent component;
    pcb::ForEachObject(Board->Handle(), pcb::eComponentObject, pcb::AllObjectsMethod, pcb::NoLayer,
                       [&](THandle handle) {
                           pcb::PcbApi_Percent_Update();
                           if (!NegativeCoordsFilter(handle)) return;
                           component.SetHandle(handle);
                           component.ReadFromHost();
                           WritePlacedPattern(component);
                       });
    WriteLine("  )");
    return true;
}

void TOrvexExporter::WriteFreePad(THandle handle) {
    pcb::TPcbPad pad(handle);
    pad.ReadFromHost();
    if (IsPadOnUndefinedLayer(pad))
        ReportOnUndefinedLayer(handle, {});
    else
        WritePadRecord(handle, 0);
}

void TOrvexExporter::WriteFreeVia(THandle handle) {
    pcb::TPcbVia via(handle);
    via.ReadFromHost();
    if (ViaEndOnUndefinedLayer(via) != pcb::NoLayer)
        ReportOnUndefinedLayer(handle, {});
    else
        WriteViaRecord(handle);
}

void TOrvexExporter::WritePlacedPattern(const pcb::TPcbComponent& component) {
    // A component without a pattern has been reported by the netlist.
    const int32_t entry = ComponentPatternOf(component.Handle());
    if (entry < 0) return;
    const TComponentPatternEntry& placed = ComponentPatterns[static_cast<size_t>(entry)];
    const TOrvexPatternDef& pattern = *Patterns[placed.PatternIndex].Pattern;

    // The name of the component's instance in the netlist; a component the
    // netlist did not write goes by its designator or its pattern's name.
    std::string designator;
    if (const auto instance = CompInstNames.find(component.Handle()); instance != CompInstNames.end()) {
        designator = instance->second;
    } else {
        designator = common::UpperCase(pcb::TextOf(component.NameText()));
        if (designator.empty()) designator = common::ShortName(pattern.BaseName, 30);
    }
    const bool bottom = component.Layer() == pcb::BottomLayer;
    const double rotation = bottom ? MirroredRotation(component.Rotation()) : component.Rotation();

    Write("    (pattern (patternRef \"" + common::EscapeText(PatternRefName(placed.Name)) + "\") ");
    Write("(refDesRef \"" + common::EscapeText(designator) + "\") ");
    Write("(pt " + Length(component.X()) + " " + Length(component.Y()) + ") ");
    if (rotation != 0) Write("(rotation " + pcb::FormatAngle(rotation) + ")");
    if (bottom) Write("(isFlipped True)");
    WriteLine("(patternGraphicsNameRef \"Primary\")");
    WriteLine("      (patternGraphicsRef");
    WriteLine("        (patternGraphicsNameRef \"Primary\")");
    WriteRefDesAttr(component);
    WriteValueAttr(component);
    WriteLine("      )");
    WriteLine("    )");
}

bool TOrvexExporter::WriteLayerContents() {
    for (size_t position = 0; position < LayerList.size(); ++position) {
        const uint8_t layer = LayerList[position];
        if (!IsLayerDefined(layer)) {
            pcb::ForEachObject(Board->Handle(), pcb::eNoObject, pcb::FreeObjectsMethod, layer, [&](THandle object) {
                pcb::PcbApi_Percent_Update();
                const uint8_t kind = pcb::ObjectKindOf(object);
                if (IsContentsKind(kind) || kind == pcb::eSplitPlaneObject || kind == pcb::eCoordinateObject)
                    ReportOnUndefinedLayer(object, {});
            });
            continue;
        }
        bool hasContents = false;
        {
            const pcb::TPcbIterator iterator(Board->Handle(), pcb::eNoObject, pcb::FreeObjectsMethod, layer);
            // Split planes and coordinates give a layer contents too (an
            // internal plane often holds nothing but its split planes), but
            // only the other kinds are unexpected on the bottom overlay.
            bool warningDue = layer == pcb::BottomOverlay;
            for (THandle object = iterator.First(); object != 0 && (!hasContents || warningDue);
                 object = iterator.Next()) {
                const uint8_t kind = pcb::ObjectKindOf(object);
                if (kind == pcb::eSplitPlaneObject || kind == pcb::eCoordinateObject) hasContents = true;
                if (!IsContentsKind(kind)) continue;
                hasContents = true;
                if (warningDue)
                    report::LogWarning(KindOnLayer(
                        "Unexpected Free %s Object Found On Layer %s.   This may cause problems in VORN PCB", kind, layer));
                warningDue = false;
            }
        }
        if (position == BoardLayerPosition && CollectRooms()) hasContents = true;
        if (!hasContents) continue;

        WriteLine("  (layerContents (layerNumRef " + std::to_string(position + 1) + ")");
        pcb::ForEachObject(Board->Handle(), pcb::eNoObject, pcb::FreeObjectsMethod, layer, [&](THandle object) {
            pcb::PcbApi_Percent_Update();
            const uint8_t kind = pcb::ObjectKindOf(object);
            switch (kind) {
                case pcb::eArcObject: WriteArcRecord(object); break;
                case pcb::eTrackObject: WriteLineRecord(object); break;
                case pcb::eTextObject: WriteTextRecord(object); break;
                case pcb::eFillObject: WriteFillPolygon(object); break;
                case pcb::ePolyObject: WriteCopperPour(object); break;
                case pcb::eDimensionObject: WriteDimension(object); break;
                case pcb::eCoordinateObject: WriteCoordinate(object); break;
                case pcb::eSplitPlaneObject: WritePlaneObject(object); break;
                default:
                    if (!IsPassedOverKind(kind))
                        report::LogWarning(KindOnLayer("Unexpected %s Object Found On Layer %s.", kind, layer));
                    break;
            }
        });
        if (position == BoardLayerPosition) WriteRooms();
        WriteLine("  )");
    }
    return true;
}

void TOrvexExporter::ReportOnUndefinedLayer(THandle object, const std::string& component) const {
    if (++OnUndefinedLayers > NamedLeftOutLimit) return;
    pcb::TPCBObject read(object);
    read.ReadFromHost();
    const uint8_t kind = pcb::ObjectKindOf(object);
    uint8_t layer = read.Layer();
    if (kind == pcb::eViaObject) {
        pcb::TPcbVia via(object);
        via.ReadFromHost();
        layer = ViaEndOnUndefinedLayer(via);
    }
    std::string named = std::string(pcb::ObjectKindName(kind)) + " Object On Layer " +
                        std::string(pcb::LayerName(layer));
    if (component.empty()) {
        // A component's primitive is named without its place, which is the
        // one of the footprint's analysis.
        named = "Free " + named + " at " + PlaceBeforeShift(read.X(), read.Y());
    } else {
        named = "Component " + component + ": " + named;
    }
    report::LogWarning(named +
                       " lies on a layer the file does not define (disabled or outside the layer stack) and has not "
                       "been exported");
}

bool TOrvexExporter::IsPadOnUndefinedLayer(const pcb::TPcbPad& pad) const {
    return pad.Layer() != pcb::MultiLayer && !IsLayerDefined(pad.Layer());
}

pcb::TLayerId TOrvexExporter::ViaEndOnUndefinedLayer(const pcb::TPcbVia& via) const {
    for (const pcb::TLayerId end : {via.StartLayer(), via.EndLayer()})
        if (!IsLayerDefined(end)) return end;
    return pcb::NoLayer;
}

void TOrvexExporter::LeaveOutPad(THandle pad, const std::string& component) const {
    PadsLeftOut.insert(pad);
    ReportOnUndefinedLayer(pad, component);
}

std::string TOrvexExporter::PlaceBeforeShift(pcbapi::TCoord x, pcbapi::TCoord y) const {
    const bool imperial = Board->DisplayUnitImperial();
    return "(" + pcb::FormatWideLength(int64_t{x} + ShiftX, imperial) + ", " +
           pcb::FormatWideLength(int64_t{y} + ShiftY, imperial) + ")";
}

void TOrvexExporter::ReportUndefinedLayerCount() const {
    if (OnUndefinedLayers > NamedLeftOutLimit)
        report::LogWarning(std::to_string(OnUndefinedLayers - NamedLeftOutLimit) +
                           " more objects on layers the file does not define have not been exported");
}

bool TOrvexExporter::CollectRooms() {
    bool found = false;
    pcb::TPcbRuleEx rule;
    pcb::ForEachObject(Board->Handle(), pcb::eRuleObject, pcb::FreeObjectsMethod, pcb::NoLayer, [&](THandle handle) {
        rule.SetHandle(handle);
        rule.ReadFromHost();
        if (rule.RuleKind() != RoomRuleKind) return;
        Rooms.push_back(handle);
        found = true;
    });
    return found;
}

}  // namespace translator
