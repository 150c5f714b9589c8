// The style analysis and the pad styles of the library section.
#include <algorithm>
#include <cmath>

#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/LayerList.h"
#include "translator/Save.h"
#include "translator/StyleNames.h"

namespace translator {
namespace {

using namespace pcb;

// The shape code that AppendShapeClause and WritePadStyleDef compare after masking the top bit
// with 0x7F; a match is written as an eight-point polygon outline.
constexpr uint8_t OctagonShape = 3;
// The clause written for a copper side or layer where the pad has no shape: a zero-sized ellipse.
constexpr const char* EmptyShape = "(padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) ";

// Stack modes 0 and 1 describe the pad by its top, middle and bottom values; every other mode is
// read layer by layer.
bool IsSimpleStack(uint8_t stackMode) { return stackMode == 0 || stackMode == 1; }

// Rounds to the nearest whole length, halves going to the even neighbour under the default
// rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
TCoord HalfToEven(double value) { return static_cast<TCoord>(std::nearbyint(value)); }

// The shape, width and height of the pad on one of its copper sides: the
// side's own values in the simple stack modes, the layer's entries in every
// other mode (the full stack describes each layer by itself).
struct TPadShape {
    // The raw shape code; its top bit is masked off wherever it is compared with OctagonShape.
    uint8_t Shape;
    TCoord X, Y;
};

TPadShape ShapeOnLayer(const TPcbPad& pad, TLayerId layer) {
    return {pad.ShapeOnLayer(layer), pad.XSizeOnLayer(layer), pad.YSizeOnLayer(layer)};
}

TPadShape SideShape(const TPcbPad& pad, TLayerId side) {
    if (!IsSimpleStack(pad.StackMode())) return ShapeOnLayer(pad, side);
    if (side == TopLayer) return {pad.TopShape(), pad.TopXSize(), pad.TopYSize()};
    return {pad.BotShape(), pad.BotXSize(), pad.BotYSize()};
}

// True only when shape code, width and height all agree on that one layer.
bool SameShapeOnLayer(const TPcbPad& a, const TPcbPad& b, TLayerId layer) {
    return a.ShapeOnLayer(layer) == b.ShapeOnLayer(layer) && a.XSizeOnLayer(layer) == b.XSizeOnLayer(layer) &&
           a.YSizeOnLayer(layer) == b.YSizeOnLayer(layer);
}

}  // namespace

void TOrvexExporter::AnalyzeStyles() {
    BuildLayerList(*Board, LayerList);
    AnalyzePads();
    AnalyzeVias();
    AnalyzeTexts();
}

// Registers free pads first, then the pads inside each component, so every pad on a defined layer
// gets a style position. Progress is shown only for a board, not a library.
void TOrvexExporter::AnalyzePads() {
    const bool showProgress = !Board->IsLibrary();
    if (showProgress) PercentInit("Analyzing Pads", CountObjects(ePadObject));
    const auto analyze = [&](THandle handle) {
        TPcbPad pad(handle);
        pad.ReadFromHost();
        // A pad on an undefined layer gets no registration; AnalysedPadStyle then falls back to a
        // fresh search for it.
        if (!IsPadOnUndefinedLayer(pad)) RegisterPadStyle(pad);
        if (showProgress) PcbApi_Percent_Update();
    };
    ForEachObject(Board->Handle(), ePadObject, FreeObjectsMethod, NoLayer, analyze);
    ForEachObject(Board->Handle(), eComponentObject, AllObjectsMethod, NoLayer, [&](THandle component) {
        ForEachObject(component, ePadObject, AllObjectsMethod, NoLayer, analyze);
    });
    // By pad; of a pad registered twice the later registration counts.
    std::stable_sort(RegisteredPadStyles.begin(), RegisteredPadStyles.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (showProgress) PcbApi_Percent_Finish();
}

// A search over the pad styles of the pad's stem: S1, S2, ...
static TStyleSearch SearchPadStyle(const TOrvexExporter& exporter, const TPcbPad& pad) {
    const std::string stem = PadStyleBaseName(pad);
    return SearchStyles(
        exporter.PadStyles, exporter.PadStyleIndex, [&](int n) { return stem + std::to_string(n + 1); },
        [&](THandle representative) {
            TPcbPad other(representative);
            other.ReadFromHost();
            return TOrvexExporter::PadsMatch(pad, other);
        });
}

// Reuses the matching style's position, or appends a new style under the searched name with this
// pad as its representative; its position is the size before the append. The pair (pad, position)
// is recorded for AnalysedPadStyle.
void TOrvexExporter::RegisterPadStyle(const TPcbPad& pad) {
    const TStyleSearch search = SearchPadStyle(*this, pad);
    size_t position = search.Position;
    if (!search.Matched) {
        position = PadStyles.size();
        AppendStyle(PadStyles, PadStyleIndex, search.Name, pad.Handle());
    }
    RegisteredPadStyles.emplace_back(pad.Handle(), position);
}

std::string TOrvexExporter::AnalysedPadStyle(const TPcbPad& pad) const {
    const THandle handle = pad.Handle();
    // The entries are sorted by handle, so upper_bound lands just past the last entry for this
    // handle; with two entries for one pad, std::prev picks the later one.
    const auto after = std::upper_bound(RegisteredPadStyles.begin(), RegisteredPadStyles.end(), handle,
                                        [](THandle h, const auto& entry) { return h < entry.first; });
    // No entry for this pad: the style is found by a full search, which may give "(Default)".
    if (after == RegisteredPadStyles.begin() || std::prev(after)->first != handle) return FindPadStyle(pad);
    return PadStyles[std::prev(after)->second].Name;
}

std::string TOrvexExporter::FindPadStyle(THandle handle) const {
    TPcbPad pad(handle);
    pad.ReadFromHost();
    return FindPadStyle(pad);
}

std::string TOrvexExporter::FindPadStyle(const TPcbPad& pad) const {
    const TStyleSearch search = SearchPadStyle(*this, pad);
    // "(Default)" is the style WritePadStyles always writes first, so a pad matching no analysed
    // style still names a defined style.
    return search.Matched ? search.Name : "(Default)";
}

// Layer and hole size must agree first. If either pad uses a per-layer stack, every layer id from
// TopLayer through BottomLayer is compared; otherwise the top, middle and bottom values are.
bool TOrvexExporter::PadsMatch(const TPcbPad& a, const TPcbPad& b) {
    if (a.Layer() != b.Layer() || a.HoleSize() != b.HoleSize()) return false;
    if (!IsSimpleStack(a.StackMode()) || !IsSimpleStack(b.StackMode())) {
        for (int layer = TopLayer; layer <= BottomLayer; ++layer)
            if (!SameShapeOnLayer(a, b, static_cast<TLayerId>(layer))) return false;
        return true;
    }
    return a.TopShape() == b.TopShape() && a.TopXSize() == b.TopXSize() && a.TopYSize() == b.TopYSize() &&
           a.MidShape() == b.MidShape() && a.MidXSize() == b.MidXSize() && a.MidYSize() == b.MidYSize() &&
           a.BotShape() == b.BotShape() && a.BotXSize() == b.BotXSize() && a.BotYSize() == b.BotYSize();
}

// Fills the shared PadCache that ThermalTypeName and ReliefDiameters read in WritePadStyleDef, so
// it must run just before that call for the same pad or via.
void TOrvexExporter::LoadPadCache(THandle padOrVia) {
    pcbapi::TPadCacheRecord record;
    PcbApi_QueryPadCache(1, padOrVia, &record);
    // Cleared first so that no plane bit or relief value of the previous pad carries over.
    PadCache = {};
    PadCache.ConnectionStyle = static_cast<uint8_t>(record.PlaneConnectionStyle);
    PadCache.SpokeWidth = record.ReliefConductorWidth;
    PadCache.SpokeCount = static_cast<uint16_t>(record.ReliefEntries);
    PadCache.AirGap = record.ReliefAirGap;
    PadCache.ReliefExpansion = record.ReliefExpansion;
    for (int plane = InternalPlane1; plane <= InternalPlane16; ++plane) {
        uint8_t connected = 0;
        PcbApi_QueryPadConnectToLayer(1, padOrVia, HostLayerFromId(static_cast<TLayerId>(plane)), &connected);
        // Bit i stands for InternalPlane1 + i; a pad connected to InternalPlane3 sets bit 2, value
        // 0x0004. Sixteen planes fill the 16 bits.
        if (connected) PadCache.ConnectedPlanes |= static_cast<uint16_t>(1u << (plane - InternalPlane1));
    }
}

bool TOrvexExporter::WritePadStyles() {
    // A new pad in its default state supplies the "(Default)" style, written ahead of the analysed
    // styles.
    const THandle scratch = PcbApi_CreateObject(ePadObject);
    PcbApi_QueryObjectSetState_Default(scratch);
    {
        TPcbPad pad(scratch);
        pad.ReadFromHost();
        LoadPadCache(scratch);
        WritePadStyleDef("(Default)", pad);
    }
    // The TPcbPad wrapper's block has closed before the host object is destroyed.
    if (scratch != 0) PcbApi_DestroyObject(scratch);

    for (const TStyleEntry& style : PadStyles) {
        PcbApi_Percent_Update();
        TPcbPad pad(style.Handle);
        pad.ReadFromHost();
        LoadPadCache(style.Handle);
        WritePadStyleDef(style.Name, pad);
    }
    return NoOutputErrorPending();
}

// The shape clause of a padShape line; an octagon is written as its outline.
static void AppendShapeClause(TOrvexExporter& exporter, std::string& line, const TPadShape& shape) {
    // WriteOctagonShape writes the line so far itself and leaves line as an indent, so the
    // caller's end() closes the padShape on a line of its own.
    if ((shape.Shape & 0x7F) == OctagonShape) {
        exporter.WriteOctagonShape(line, shape.X, shape.Y);
        return;
    }
    const bool imperial = exporter.Board->DisplayUnitImperial();
    line += "(padShapeType " + std::string(PadShapeTypeName(shape.Shape)) + ") (shapeWidth " +
            FormatLength(shape.X, imperial) + ") (shapeHeight " + FormatLength(shape.Y, imperial) + ") ";
}

// Writes holeDiam and the layer range, then in order: the top and bottom sides, a signal entry for
// stack modes 0 to 2, the plane entry, the TopOverlay entry, the defined middle layers in mode 2,
// and finally the pad's own layer when it is a single inner one.
bool TOrvexExporter::WritePadStyleDef(const std::string& name, const TPcbPad& pad) {
    report::LogLine("AddingPadStyle " + name);
    const bool imperial = Board->DisplayUnitImperial();
    const auto v = [&](TCoord length) { return FormatLength(length, imperial); };
    const auto n = [&](TLayerId layer) { return LayerNumber(LayerList, layer); };
    const TLayerId layer = pad.Layer();
    const uint8_t stackMode = pad.StackMode();
    std::string line;
    const auto begin = [&] { line = "    (padShape "; };
    const auto end = [&] {
        OutFile.WriteLine(line + ")");
        line.clear();
    };

    OutFile.WriteLine("  (padStyleDef \"" + common::EscapeText(name) + "\"");
    OutFile.WriteLine("    (holeDiam " + v(pad.HoleSize()) + ")");
    OutFile.WriteLine("    (startRange " + n(TopLayer) + ")");
    OutFile.WriteLine("    (endRange " + n(BottomLayer) + ")");

    for (const TLayerId side : {TopLayer, BottomLayer}) {
        begin();
        line += "(layerNumRef " + n(side) + ") ";
        // A side gets the pad's shape only when the pad spans all layers or sits on that side;
        // otherwise it is written empty.
        if (layer == MultiLayer || layer == side)
            AppendShapeClause(*this, line, SideShape(pad, side));
        else
            line += EmptyShape;
        end();
    }

    if (IsSimpleStack(stackMode) || stackMode == 2) {
        begin();
        line += "(layerType Signal) ";
        // In mode 2 each middle layer gets its own entry further down, so the generic signal entry
        // stays empty.
        if (stackMode == 2)
            line += EmptyShape;
        else if (layer == MultiLayer)
            AppendShapeClause(*this, line, {pad.MidShape(), pad.MidXSize(), pad.MidYSize()});
        else
            line += "(padShapeType " +
                    std::string((pad.MidShape() & 0x7F) == OctagonShape ? "Ellipse" : PadShapeTypeName(pad.MidShape())) +
                    ") (shapeWidth 0.0) (shapeHeight 0.0) ";
        end();
    }

    begin();
    line += "(layerType Plane) (padShapeType " + std::string(ThermalTypeName(PadCache)) + ") ";
    // Relief diameters and spoke width go out only for a pad on all layers with connection style
    // 1; every other case gets a zero-sized plane shape.
    if (layer == MultiLayer && PadCache.ConnectionStyle == 1) {
        const TReliefDiameters relief = ReliefDiameters(pad.HoleSize(), PadCache);
        line += "(outsideDiam " + pcb::FormatWideLength(relief.Outside, imperial) + ") (insideDiam " +
                pcb::FormatWideLength(relief.Inside, imperial) + ") (spokeWidth " +
                v(PadCache.SpokeWidth) + ") ";
    } else {
        line += "(shapeWidth 0.0) (shapeHeight 0.0) ";
    }
    end();

    begin();
    // The non-signal entry takes its shape and size from the TopOverlay layer.
    line += "(layerType NonSignal) (padShapeType " + std::string(PadShapeTypeName(pad.ShapeOnLayer(TopOverlay))) +
            ") (shapeWidth " + v(pad.XSizeOnLayer(TopOverlay)) + ") (shapeHeight " + v(pad.YSizeOnLayer(TopOverlay)) +
            ") ";
    end();

    if (stackMode == 2) {
        for (int mid = MidLayer1; mid <= MidLayer30; ++mid) {
            const auto midLayer = static_cast<TLayerId>(mid);
            // A layer the file does not define has no shape to be given.
            if (pad.ShapeOnLayer(midLayer) == 0 || !IsLayerDefined(midLayer)) continue;
            begin();
            line += "(layerNumRef " + n(midLayer) + ") ";
            AppendShapeClause(*this, line, ShapeOnLayer(pad, midLayer));
            end();
        }
    }

    // A pad on one inner layer gets that layer's shape, since the side entries above were written
    // empty for it.
    if (layer != MultiLayer && layer != TopLayer && layer != BottomLayer) {
        begin();
        line += "(layerNumRef " + n(layer) + ") ";
        AppendShapeClause(*this, line, ShapeOnLayer(pad, layer));
        end();
    }

    OutFile.WriteLine("  )");
    return NoOutputErrorPending();
}

// Corners are cut by a quarter of the smaller side. For width 100 and height 60: hw 50, hh 30, c
// 15, giving (35,30), (50,15), (50,-15), (35,-30), (-35,-30), (-50,-15), (-50,15), (-35,30),
// clockwise from upper right.
void TOrvexExporter::WriteOctagonShape(std::string& line, TCoord width, TCoord height) {
    const bool imperial = Board->DisplayUnitImperial();
    const TCoord hw = HalfToEven(width / 2.0);
    const TCoord hh = HalfToEven(height / 2.0);
    const TCoord c = HalfToEven(std::min(width, height) / 4.0);
    line += "(padShapeType Polygon) ";
    // The sides, rotation and outside diameter clauses go out only for a square octagon of nonzero
    // size.
    if (width == height && width != 0) line += "(sides 8) (rotation 0.0) (outsideDiam " + FormatLength(width, imperial) + ") ";
    OutFile.WriteLine(line + "(shapeOutline");
    const TCoord points[8][2] = {{hw - c, hh}, {hw, hh - c}, {hw, c - hh}, {hw - c, -hh},
                                 {c - hw, -hh}, {-hw, c - hh}, {-hw, hh - c}, {c - hw, hh}};
    for (const auto& point : points)
        OutFile.WriteLine("        (pt " + FormatLength(point[0], imperial) + " " + FormatLength(point[1], imperial) + ")");
    OutFile.WriteLine("      )");
    // The caller's end() appends ")" to this indent, closing the padShape under the outline.
    line = "    ";
}

}  // namespace translator
