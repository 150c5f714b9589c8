// The PCB design section: its header (workspace, grid, design information,
// mask and plane swells) and the layer definitions, with the clearances that
// the host's rules give between pairs of objects on each copper layer.
//
// The swells and clearances are the host's rule answers for scratch objects:
// they are made with the host's defaults, placed on the board while the rules
// are asked and removed and destroyed afterwards, so that the board holds
// exactly what it held before. A pair for which the host finds no clearance
// rule is written with the gap 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "platform/Platform.h"
#include "report/LogReport.h"
#include "translator/LayerList.h"
#include "translator/Save.h"

namespace translator {

using pcbapi::TCoord;
using pcbapi::THandle;

namespace {

// The smallest workspace of a design, in each direction: 32000 mil.
constexpr TCoord MinimumWorkspace = 320000000;

// The fields of the design information after the date and the time; they
// stay empty.
constexpr const char* DesignInfoFields[] = {"Author", "Revision", "Title", "Approved By", "Checked By",
                                            "Company Name", "Drawing Number", "Drawn By", "Engineer"};

// Host objects made for rule look-ups, with the host's default settings. They
// are placed on the board in the order they were placed, and when they go
// they are taken off the board in that order and destroyed.
class TScratchObjects {
public:
    // Keeps a reference to the board, so the board must outlive this object. Copying is deleted so
    // that each handle is removed and destroyed only once.
    explicit TScratchObjects(const pcb::TPcbBoard& board) : Board(board) {}
    TScratchObjects(const TScratchObjects&) = delete;
    TScratchObjects& operator=(const TScratchObjects&) = delete;
    // All placed objects are taken off the board first, and only then is every made object
    // destroyed, whether or not it was ever placed.
    ~TScratchObjects() {
        for (const THandle object : Placed) Board.RemoveObject(object);
        for (const THandle object : Made) pcb::PcbApi_DestroyObject(object);
    }

    // When the host cannot create the object, this returns 0 and records nothing.
    THandle Make(uint8_t kind) {
        const THandle object = pcb::PcbApi_CreateObject(kind);
        if (object == 0) return 0;
        Made.push_back(object);
        // The new object gets the host's default state, which is what the swell and clearance
        // look-ups then read.
        pcb::PcbApi_QueryObjectSetState_Default(object);
        return object;
    }

    // An object goes on the removal list only when the board accepts it (AddObject returns 0). An
    // object the board refused is still destroyed but is never removed.
    void Place(THandle object) {
        if (Board.AddObject(object) == 0) Placed.push_back(object);
    }

private:
    const pcb::TPcbBoard& Board;
    std::vector<THandle> Made;
    std::vector<THandle> Placed;
};

// The grid as a whole number of host units.
TCoord RoundedGrid(double grid) {
    // The negated range test also rejects NaN, so NaN and values outside TCoord give 0. Values in
    // range round to the nearest whole unit under the current rounding mode; for example, 254.6
    // gives 255.
    if (!(grid > std::numeric_limits<TCoord>::min() && grid < std::numeric_limits<TCoord>::max())) return 0;
    return static_cast<TCoord>(std::nearbyint(grid));
}

// Returns the layer's 1-based position in the list, or 0 when the layer is absent. For example,
// with the list {7, 3, 9}, layer 3 gives 2. These positions become the layerNum values.
int32_t LayerPosition(const std::vector<uint8_t>& layerList, uint8_t layer) {
    const auto found = std::find(layerList.begin(), layerList.end(), layer);
    return found == layerList.end() ? 0 : static_cast<int32_t>(found - layerList.begin()) + 1;
}

// The layers that the fixed groups of the layer definitions cover; the rest
// of the layer list follows them.
bool IsInFixedGroup(uint8_t layer) {
    // These are the layers that WriteLayerDefs reaches through its fixed lists and its walk of the
    // stack. Its last loop writes only the layers outside this set.
    return pcb::IsSignalLayer(layer) || pcb::IsInternalPlane(layer) ||
           (layer >= pcb::TopOverlay && layer <= pcb::BottomSolder) ||
           (layer >= pcb::KeepOutLayer && layer <= pcb::Mechanical1 + 1);
}

}  // namespace

// Maps a host layer id to its target name and returns an empty string for ids with no name.
// WriteLayerDefs reads an empty name as "objects are left out".
std::string TargetLayerName(uint8_t layer) {
    static constexpr const char* Fixed[] = {
        "Bottom", "Top Silk", "Bot Silk", "Top Paste", "Bot Paste", "Top Mask", "Bot Mask",  // 32 to 38
    };
    static constexpr const char* System[] = {
        "DRILLD", "Multi", "FromTo", "NotThere", "Errors", "High", "Grid1", "Grid10", "PADHole", "ViaHole",  // 73 to 82
    };
    if (layer == pcb::TopLayer) return "TOP";
    // A mid layer with id n becomes INT followed by n - 1. Planes and mechanical layers are
    // numbered the same way, by subtracting a fixed offset from the id.
    if (pcb::IsMidLayer(layer)) return "INT" + std::to_string(layer - 1);
    // Fixed is indexed from BottomLayer, so its seven names must stay in id order from BottomLayer
    // to BottomSolder.
    if (layer >= pcb::BottomLayer && layer <= pcb::BottomSolder) return Fixed[layer - pcb::BottomLayer];
    if (pcb::IsInternalPlane(layer)) return "PLANE" + std::to_string(layer - 38);
    if (layer == pcb::DrillGuide) return "DRILLG";
    if (layer == pcb::KeepOutLayer) return "BOARD";
    if (layer == pcb::Mechanical1) return "Top Assy";
    if (layer == pcb::Mechanical1 + 1) return "Bot Assy";
    if (pcb::IsMechanicalLayer(layer)) return "MECH" + std::to_string(layer - 56);
    // System is indexed from DrillDrawing, so its ten names must stay in id order up to
    // ViaHoleLayer.
    if (layer >= pcb::DrillDrawing && layer <= pcb::ViaHoleLayer) return System[layer - pcb::DrillDrawing];
    return {};
}

// On a library board every layer counts as defined. Otherwise the answer is cached per layer in
// LayerDefinedCache (0 unknown, 1 defined, 2 not), and a cached answer is not recomputed if the
// layer settings or LayerList change later.
bool TOrvexExporter::IsLayerDefined(uint8_t layer) const {
    if (Board->IsLibrary()) return true;
    uint8_t& known = LayerDefinedCache[layer];
    if (known == 0) {
        // The layer definitions' own conditions (WriteLayerDefs and the writers).
        bool defined = false;
        if (pcb::IsInternalPlane(layer)) {
            pcb::TInternalPlane plane(Board->Handle(), layer);
            plane.ReadWrite(1);
            // A plane counts only when it is in the stack and is either enabled or has a net name.
            // This matches the skip test of WritePlaneLayerDef, which is reached only for layers
            // in the stack.
            defined = plane.IsInLayerStack() && (plane.Enabled() || !plane.NetName().empty());
        } else {
            const std::unique_ptr<pcb::TLayerObject> object = pcb::CreateLayerObject(Board->Handle(), layer);
            object->ReadWrite(1);
            const int32_t number = LayerPosition(LayerList, layer);
            // Signal layers follow WriteSignalLayerDef's test. Any other layer needs a position in
            // LayerList and, past number 11, must also be enabled, as WriteNonSignalLayerDef
            // requires.
            defined = pcb::IsSignalLayer(layer) ? object->Enabled() && object->IsInLayerStack()
                                                : number > 0 && (number <= 11 || object->Enabled());
        }
        known = defined ? 1 : 2;
    }
    return known == 1;
}

bool TOrvexExporter::WriteDesignSection() {
    WriteLine("(pcbDesign \"PcbDesign_1\"");
    int32_t total = 0;
    // Counts the listed kinds over all objects; the count only sizes the progress display.
    Board->IterateObjects([&](THandle) { ++total; },
                          pcb::KindSet({pcb::eArcObject, pcb::ePadObject, pcb::eViaObject, pcb::eTrackObject,
                                        pcb::eTextObject, pcb::eFillObject, pcb::eRegionObject,
                                        pcb::eComponentBodyObject, pcb::eEmbeddedBoardObject, pcb::eNetObject,
                                        pcb::eComponentObject}),
                          pcb::AllObjectsMethod, pcb::TLayerSet{pcb::NoLayer});
    PercentInit("Saving " + TargetFileName + " (Orvex ASCII) - PCB Design", total);
    // Each writer takes the pending output error with it; keep what they found.
    bool written = WriteDesignHeader();
    written = WriteLayerDefs() && written;
    written = WriteMultiLayer() && written;
    written = WriteLayerContents() && written;
    // Logged once, after both the multi-layer and the layer contents have reported their objects
    // on undefined layers.
    ReportUndefinedLayerCount();
    pcb::PcbApi_Percent_Finish();
    WriteLine(")");
    // The result is also false when the file's I/O result is set after the closing line.
    return !common::IOResult() && written;
}

bool TOrvexExporter::WriteDesignHeader() {
    const bool imperial = Board->DisplayUnitImperial();
    WriteLine("  (pcbDesignHeader");
    const pcbapi::TRect extent = Board->GetBoundingRectangle();
    // Uses the extent's Right and Top edges, each raised to at least MinimumWorkspace. For
    // example, a right edge below 320000000 is written as 320000000.
    WriteLine("    (workspaceSize " + pcb::FormatHeaderLength(std::max(extent.Right, MinimumWorkspace), imperial) + " " +
              pcb::FormatHeaderLength(std::max(extent.Top, MinimumWorkspace), imperial) + ")");
    WriteLine("    (gridDfns");
    WriteLine("      (grid \"" + pcb::FormatHeaderLength(RoundedGrid(Board->Grid()), imperial) + "\")");
    WriteLine("    )");

    const platform::LocalDateTime now = platform::Now();
    WriteLine("    (designInfo");
    WriteLine("      (fieldSet \"(Default)\"");
    WriteLine("        (fieldDef \"Date\" \"" + platform::ShortDateString(now) + "\")");
    WriteLine("        (fieldDef \"Time\" \"" + platform::LongTimeString(now) + "\")");
    for (const char* field : DesignInfoFields) WriteLine(std::string("        (fieldDef \"") + field + "\" \"\")");
    WriteLine("      )");
    WriteLine("    )");

    // A default pad placed on the board yields the swells that the host's rules give it. At the
    // end of the function the scratch destructor removes and destroys the pad, after its values
    // have been read.
    TScratchObjects scratch(*Board);
    const THandle handle = scratch.Make(pcb::ePadObject);
    scratch.Place(handle);
    pcb::TPcbPad pad(handle);
    pad.ReadFromHost();
    WriteLine("    (solderSwell " + pcb::FormatHeaderLength(pad.SolderMaskExpansion(), imperial) + ")");
    WriteLine("    (pasteSwell " + pcb::FormatHeaderLength(pad.PasteMaskExpansion(), imperial) + ")");
    WriteLine("    (planeSwell " + pcb::FormatHeaderLength(pad.PowerPlaneExpansion(), imperial) + ")");
    WriteLine("  )");
    return !common::IOResult();
}

// Writes definitions in this order: Mechanical1, then the top overlay, paste and solder; the stack
// from the top down; the bottom solder, paste and overlay, the second mechanical layer and
// keep-out; then the remaining LayerList layers. Each definition takes its number from
// LayerPosition, so the order in the file is not the order of the numbers.
bool TOrvexExporter::WriteLayerDefs() {
    bool written = true;
    const auto nonSignal = [&](uint8_t layer) {
        written = WriteNonSignalLayerDef(layer, LayerPosition(LayerList, layer)) && written;
    };
    for (const uint8_t layer : {pcb::Mechanical1, pcb::TopOverlay, pcb::TopPaste, pcb::TopSolder}) nonSignal(layer);

    // The stack from the top down, each layer once. A layer the target has
    // no number for gets no definition; its objects go where the layer
    // numbering folds them, onto the last mid layer or plane.
    std::vector<pcb::TPcbBoard::TLayerBeyond> beyond;
    // LayerStack fills beyond with the layers that get no number, each paired with the layer its
    // objects fold onto.
    for (const pcb::TLayerObject* layer : Board->LayerStack(&beyond)) {
        const uint8_t id = layer->LayerId();
        const int32_t number = LayerPosition(LayerList, id);
        if (pcb::IsSignalLayer(id))
            written = WriteSignalLayerDef(id, number) && written;
        else if (pcb::IsInternalPlane(id))
            written = WritePlaneLayerDef(id, number) && written;
        else
            nonSignal(id);
    }

    for (const auto& layer : beyond) {
        // An empty target name for the fold layer means the objects are left out rather than
        // moved.
        const std::string folded = TargetLayerName(layer.FoldedOnto);
        report::LogWarning("Layer " + layer.Name + " has no layer number in the Orvex file: it is left out and its " +
                           (folded.empty() ? "objects are left out" : "objects are written on " + folded));
    }
    for (const uint8_t layer : {pcb::BottomSolder, pcb::BottomPaste, pcb::BottomOverlay,
                                static_cast<uint8_t>(pcb::Mechanical1 + 1), pcb::KeepOutLayer})
        nonSignal(layer);
    for (const uint8_t layer : LayerList)
        if (!IsInFixedGroup(layer)) nonSignal(layer);
    return written;
}

bool TOrvexExporter::WriteNonSignalLayerDef(uint8_t layer, int32_t number) {
    // Position 3 is always written as the layer named Board, whatever the host layer is and
    // whether or not it is enabled.
    if (number == 3) {
        WriteLine("  (layerDef \"Board\"");
        WriteLine("    (layerNum 3)");
    } else {
        const std::unique_ptr<pcb::TLayerObject> object = pcb::CreateLayerObject(Board->Handle(), layer);
        object->ReadWrite(1);
        // A disabled layer past number 11 gets no definition. Skipping is not a failure, since
        // only the I/O state is returned.
        if (!object->Enabled() && number > 11) return !common::IOResult();
        WriteLine("  (layerDef \"" + TargetLayerName(layer) + "\"");
        WriteLine("    (layerNum " + std::to_string(number) + ")");
    }
    WriteLine("    (layerType NonSignal)");
    WriteLine("    (fieldSetRef \"(Default)\")");
    WriteLine("  )");
    return !common::IOResult();
}

bool TOrvexExporter::WriteSignalLayerDef(uint8_t layer, int32_t number) {
    pcb::TLayerObject object(Board->Handle(), layer);
    object.ReadWrite(1);
    // A disabled signal layer, or one outside the stack, is skipped without failing, and only the
    // I/O state is returned.
    if (!object.Enabled() || !object.IsInLayerStack()) return !common::IOResult();
    WriteLine("  (layerDef \"" + TargetLayerName(layer) + "\"");
    WriteLine("    (layerNum " + std::to_string(number) + ")");
    WriteLine("    (layerType Signal)");
    WriteLayerClearances(layer);
    WriteLine("    (fieldSetRef \"(Default)\")");
    WriteLine("  )");
    return !common::IOResult();
}

bool TOrvexExporter::WritePlaneLayerDef(uint8_t layer, int32_t number) {
    pcb::TInternalPlane plane(Board->Handle(), layer);
    plane.ReadWrite(1);
    const std::string netName = plane.NetName();
    if (!plane.Enabled() && netName.empty()) return !common::IOResult();
    WriteLine("  (layerDef \"" + TargetLayerName(layer) + "\"");
    WriteLine("    (layerNum " + std::to_string(number) + ")");
    WriteLine("    (layerType Plane)");
    // The name "(No Net)" means the plane has no net. In that case the net of the first split
    // plane on the layer that has one is used instead, with a warning either way.
    if (netName != "(No Net)") {
        WriteNetNameRef(netName, true, 4);
    } else {
        report::LogWarning("No Net was defined for Internal Plane " + pcb::LayerDisplayName(layer) + ".");
        const std::string splitPlaneNet = FindSplitPlaneNet(layer);
        if (splitPlaneNet != "(No Net)") {
            report::LogWarning("The Plane Net Name has been set to " + splitPlaneNet + ".");
            WriteNetNameRef(splitPlaneNet, true, 4);
        } else {
            report::LogWarning("No Split Planes found.  Net On Internal Plane is undefined.");
        }
    }
    WriteLayerClearances(layer);
    WriteLine("    (fieldSetRef \"(Default)\")");
    WriteLine("  )");
    return !common::IOResult();
}

// Returns the net name of the first split plane on the layer that has a net, or the marker "(No
// Net)" that the caller compares against.
std::string TOrvexExporter::FindSplitPlaneNet(uint8_t layer) const {
    const pcb::TPcbIterator iterator(Board->Handle(), pcb::eSplitPlaneObject, pcb::AllObjectsMethod, layer);
    for (THandle plane = iterator.First(); plane != 0; plane = iterator.Next()) {
        const THandle net = pcb::NetOf(plane);
        if (net != 0) return pcb::NameOf(net);
    }
    return "(No Net)";
}

// Takes up to six nets from the board in iterator order. With fewer nets the leftover slots stay
// 0, and those scratch objects get net 0.
void TOrvexExporter::WriteLayerClearances(uint8_t layer) {
    std::array<THandle, 6> nets{};
    {
        const pcb::TPcbIterator iterator(Board->Handle(), pcb::eNetObject, pcb::AllObjectsMethod, pcb::NoLayer);
        size_t count = 0;
        for (THandle net = iterator.First(); net != 0 && count < nets.size(); net = iterator.Next()) nets[count++] = net;
    }

    TScratchObjects scratch(*Board);
    // Writes the net back to the host, and for tracks also this layer. Pads and vias keep their
    // default layer. When no wrapper exists for the handle, the handle is returned unchanged.
    const auto make = [&](uint8_t kind, THandle net, bool onLayer) {
        const THandle handle = scratch.Make(kind);
        const std::unique_ptr<pcb::TPCBObject> object = pcb::CreateForHandle(handle);
        if (!object) return handle;
        object->SetNet(net);
        if (onLayer) object->SetLayer(layer);
        object->WriteToHost();
        return handle;
    };
    const THandle padA = make(pcb::ePadObject, nets[0], false);
    const THandle padB = make(pcb::ePadObject, nets[1], false);
    const THandle trackA = make(pcb::eTrackObject, nets[2], true);
    const THandle trackB = make(pcb::eTrackObject, nets[3], true);
    const THandle viaA = make(pcb::eViaObject, nets[4], false);
    const THandle viaB = make(pcb::eViaObject, nets[5], false);
    // The objects are placed before the rule queries so the host judges them as board objects. The
    // scratch destructor takes them off the board when the function ends.
    for (const THandle object : {padA, padB, viaA, viaB, trackA, trackB}) scratch.Place(object);

    const struct {
        const char* Name;
        THandle First, Second;
    } pairs[] = {
        {"PadToPadClearance", padA, padB},   {"PadToLineClearance", padA, trackA}, {"LineToLineClearance", trackA, trackB},
        {"ViaToPadClearance", viaA, padA},   {"ViaToLineClearance", viaA, trackA}, {"ViaToViaClearance", viaA, viaB},
    };
    // For each pair the host's dominant rule gives the gap, and a pair with no rule is written
    // with a gap of 0. The value is formatted by Length and labelled with mil units.
    for (const auto& pair : pairs) {
        TCoord gap = 0;
        const THandle rule = pcb::PcbApi_FindDominantRuleForObjectPair(pair.First, pair.Second, 0);
        if (rule != 0) pcb::PcbApi_QueryRuleClearanceConstraint(1, rule, &gap);
        WriteLine(std::string("    (attr \"") + pair.Name + "\" \"" + Length(gap) +
                  "\" (textStyleRef \"(Default)\") (constraintUnits mil) )");
    }
}

}  // namespace translator
