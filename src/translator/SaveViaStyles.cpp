// The via styles of the library section.
#include <algorithm>
#include <vector>

#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "report/LogReport.h"
#include "translator/LayerList.h"
#include "translator/Save.h"
#include "translator/StyleNames.h"

namespace translator {
namespace {

using namespace pcb;

// The mode starts at zero, so a query that writes nothing makes the via read as mode 0.
uint8_t ViaStackMode(THandle via) {
    uint8_t mode = 0;
    PcbApi_QueryViaStackMode(1, via, &mode);
    return mode;
}

TCoord ViaStackSize(THandle via, TLayerId layer) {
    TCoord size = 0;
    // The layer id is turned into the host's layer number before the query.
    PcbApi_QueryViaStackSizeOnLayer(1, via, HostLayerFromId(layer), &size);
    return size;
}

bool SameStackSizes(THandle a, THandle b, std::initializer_list<TLayerId> layers) {
    // An empty layer list gives true.
    return std::all_of(layers.begin(), layers.end(),
                       [&](TLayerId layer) { return ViaStackSize(a, layer) == ViaStackSize(b, layer); });
}

// A search over the via styles of the via's stem and span: S1, S2, ... with
// the span's suffix.
TStyleSearch SearchViaStyle(const TOrvexExporter& exporter, const TPcbVia& via) {
    const std::string stem = ViaStyleBaseName(via);
    const std::string suffix = ViaSpanSuffix(via);
    return SearchStyles(
        exporter.ViaStyles, exporter.ViaStyleIndex, [&](int n) { return stem + std::to_string(n + 1) + suffix; },
        [&](THandle representative) {
            TPcbVia other(representative);
            other.ReadFromHost();
            return TOrvexExporter::ViasMatch(via, other);
        });
}

}  // namespace

void TOrvexExporter::AnalyzeVias() {
    // Only vias whose ends both lie on layers the file defines are registered. FindViaStyle does
    // not check the ends, so it searches for a skipped via like any other.
    ForEachObject(Board->Handle(), eViaObject, AllObjectsMethod, NoLayer, [&](THandle handle) {
        TPcbVia via(handle);
        via.ReadFromHost();
        // A via left out (an end on a layer the file does not define) has no style.
        if (ViaEndOnUndefinedLayer(via) == NoLayer) RegisterViaStyle(via);
    });
}

void TOrvexExporter::RegisterViaStyle(const TPcbVia& via) {
    const TStyleSearch search = SearchViaStyle(*this, via);
    if (!search.Matched) AppendStyle(ViaStyles, ViaStyleIndex, search.Name, via.Handle());
}

std::string TOrvexExporter::FindViaStyle(THandle handle) const {
    TPcbVia via(handle);
    via.ReadFromHost();
    return FindViaStyle(via);
}

std::string TOrvexExporter::FindViaStyle(const TPcbVia& via) const {
    const TStyleSearch search = SearchViaStyle(*this, via);
    return search.Matched ? search.Name : "(Default)";
}

bool TOrvexExporter::ViasMatch(const TPcbVia& a, const TPcbVia& b) {
    // Start and end are compared as reported, not put in layer order, and the hole exactly. Sizes
    // are then compared through the host's stack queries, not the via that was read.
    if (a.EndLayer() != b.EndLayer() || a.StartLayer() != b.StartLayer() || a.HoleSize() != b.HoleSize()) return false;
    const uint8_t modeA = ViaStackMode(a.Handle()), modeB = ViaStackMode(b.Handle());
    // When either via has a stack mode above 1, every layer from TopLayer through BottomLayer, in
    // id order, must agree. Otherwise only the top, first middle and bottom layers are compared,
    // and modes 0 and 1 are not told apart.
    if (modeA > 1 || modeB > 1) {
        for (int layer = TopLayer; layer <= BottomLayer; ++layer)
            if (ViaStackSize(a.Handle(), static_cast<TLayerId>(layer)) !=
                ViaStackSize(b.Handle(), static_cast<TLayerId>(layer)))
                return false;
        return true;
    }
    return SameStackSizes(a.Handle(), b.Handle(), {TopLayer, MidLayer1, BottomLayer});
}

bool TOrvexExporter::WriteViaStyles() {
    const THandle scratch = PcbApi_CreateObject(eViaObject);
    PcbApi_QueryObjectSetState_Default(scratch);
    {
        TPcbVia via(scratch);
        via.ReadFromHost();
        // LoadPadCache must run before WriteViaStyleDef, which takes the thermal word, spoke
        // width, relief expansion and air gap from PadCache.
        LoadPadCache(scratch);
        WriteViaStyleDef("(Default)", via);
    }
    if (scratch != 0) PcbApi_DestroyObject(scratch);

    for (const TStyleEntry& style : ViaStyles) {
        PcbApi_Percent_Update();
        TPcbVia via(style.Handle);
        via.ReadFromHost();
        LoadPadCache(style.Handle);
        WriteViaStyleDef(style.Name, via);
    }
    return NoOutputErrorPending();
}

bool TOrvexExporter::WriteViaStyleDef(const std::string& name, const TPcbVia& via) {
    report::LogLine("Adding ViaStyle " + name);
    const bool imperial = Board->DisplayUnitImperial();
    const auto v = [&](TCoord length) { return FormatLength(length, imperial); };
    const auto n = [&](TLayerId layer) { return LayerNumber(LayerList, layer); };
    const auto s = [&](TLayerId layer) { return v(via.SizeOnLayer(layer)); };
    const auto shape = [&](const std::string& clauses) { OutFile.WriteLine("    (viaShape " + clauses + ")"); };
    // The span's ends are put in layer order, because the host may report them either way round.
    const TLayerId lo = std::min(via.StartLayer(), via.EndLayer());
    const TLayerId hi = std::max(via.StartLayer(), via.EndLayer());
    const bool through = IsThroughVia(via);
    const std::string empty = "(shapeWidth 0.0) (shapeHeight 0.0) ";
    const std::string thermal = std::string(ThermalTypeName(PadCache));
    // Example: hole 120000, relief expansion 20000 and air gap 10000 give an inside of 160000 and
    // an outside of 180000.
    const TReliefDiameters diameters = ReliefDiameters(via.HoleSize(), PadCache);
    const std::string relief = "(outsideDiam " + pcb::FormatWideLength(diameters.Outside, imperial) +
                               ") (insideDiam " + pcb::FormatWideLength(diameters.Inside, imperial) +
                               ") (spokeWidth " + v(PadCache.SpokeWidth) + ") ";
    // Only connection style 1 writes the relief's diameters and spoke width. Every other style
    // writes a zero-size shape under its thermal word.
    const bool reliefConnection = PadCache.ConnectionStyle == 1;

    OutFile.WriteLine("  (viaStyleDef \"" + name + "\"");
    OutFile.WriteLine("    (holeDiam " + v(via.HoleSize()) + ")");
    OutFile.WriteLine("    (startRange " + n(lo) + ")");
    OutFile.WriteLine("    (endRange " + n(hi) + ")");
    // The top and bottom lines carry the via's size on that side only when the span reaches it. A
    // blind or buried via writes a zero shape on a side it does not reach.
    shape("(layerNumRef " + n(TopLayer) + ") (viaShapeType Ellipse) " +
          (lo == TopLayer ? "(shapeWidth " + s(TopLayer) + ") (shapeHeight " + s(TopLayer) + ") " : empty));
    shape("(layerNumRef " + n(BottomLayer) + ") (viaShapeType Ellipse) " +
          (hi == BottomLayer ? "(shapeWidth " + s(BottomLayer) + ") (shapeHeight " + s(BottomLayer) + ") " : empty));
    // Signal layers in general get the via's overall size only for a through via. Planes get the
    // relief only when the via is also through.
    shape("(layerType Signal) (viaShapeType Ellipse) " +
          (through ? "(shapeWidth " + v(via.Size()) + ") (shapeHeight " + v(via.Size()) + ") " : empty));
    shape("(layerType Plane) (viaShapeType " + thermal + ") " + (reliefConnection && through ? relief : empty));
    // The non-signal line always takes the sizes on TopOverlay, whatever the span.
    shape("(layerType NonSignal) (viaShapeType Ellipse) (shapeWidth " + v(via.XSizeOnLayer(TopOverlay)) +
          ") (shapeHeight " + v(via.YSizeOnLayer(TopOverlay)) + ") ");
    // An end that is not a copper side gets its own line, with hi written before lo.
    if (hi != BottomLayer)
        shape("(layerNumRef " + n(hi) + ") (viaShapeType Ellipse) (shapeWidth " + s(hi) + ") (shapeHeight " + s(hi) +
              ") ");
    if (lo != TopLayer)
        shape("(layerNumRef " + n(lo) + ") (viaShapeType Ellipse) (shapeWidth " + s(lo) + ")(shapeHeight " + s(lo) +
              ")");

    // The layers strictly between the two ends, walking the stack from the
    // top. They count only once the second end has been met: an end that is
    // not in the stack encloses nothing.
    std::vector<std::string> inner;
    bool insideSpan = false, spanClosed = false;
    for (const TLayerObject* layer : Board->LayerStack()) {
        // Example: with a stack Top, Mid1, Mid2, Bottom and a span from Top to Mid2, Top opens the
        // span, Mid1 is collected, Mid2 closes it and the next layer stops the walk. When lo
        // equals hi, one layer meets the test only once, so the span never closes and nothing is
        // written.
        if (spanClosed) break;
        const TLayerId id = layer->LayerId();
        if (id == lo || id == hi) {
            spanClosed = insideSpan;
            insideSpan = true;
            continue;
        }
        // Layers inside the span that are not enabled write no line.
        if (!insideSpan || !layer->Enabled()) continue;
        const std::string ref = "(layerNumRef " + n(id) + ") (viaShapeType ";
        // A through via writes only the signal layers whose size differs from its overall size,
        // since the Signal line covers the rest and the Plane line its planes. Other vias write
        // each enabled signal layer and internal plane inside the span.
        if (through) {
            if (IsSignalLayer(id) && via.SizeOnLayer(id) != via.Size())
                inner.push_back(ref + "Ellipse) (shapeWidth " + s(id) + ") (shapeHeight " + s(id) + ")");
        } else if (IsSignalLayer(id)) {
            inner.push_back(ref + "Ellipse) (shapeWidth " + s(id) + ")(shapeHeight " + s(id) + ")");
        } else if (IsInternalPlane(id)) {
            inner.push_back(ref + thermal + ") " + (reliefConnection ? relief : "(shapeWidth 0.0)(shapeHeight 0.0)"));
        }
    }
    // Inner lines are written only when both ends were found in the stack.
    if (spanClosed)
        for (const std::string& clauses : inner) shape(clauses);

    OutFile.WriteLine("  )");
    return NoOutputErrorPending();
}

}  // namespace translator
