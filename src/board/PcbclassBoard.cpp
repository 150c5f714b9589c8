/*
 * Wraps a host PCB API's board, layer, layer-pair and iterator handles in C++ objects that
 * exchange their state with the host through ReadWrite(mode) calls. TPcbBoard builds one layer
 * object per id from 1 to MaxLayerId, and its ReadWrite passes the same mode to the board record,
 * per-layer info, every layer object, the option blocks, the layer pairs and the external
 * dielectrics in a fixed order. Layer order is not stored anywhere; it is recovered by following
 * each layer's previous/next links from the layer that has no predecessor, with bounds that stop
 * looping links. Iterator classes own host iterator handles and destroy them with the object, and
 * ForEachObject and IterateObjects drive them over object kinds and layers.
 */
#include "board/Pcbclass.h"

#include <set>

#include "shell/ModuleState.h"

namespace pcb {
namespace {

// Fills dielectric fields before any host transfer, so a record the host never touches still holds
// usable values; by the existing comments 10000 units make one mil, as with the 14000 copper
// thickness below.
void SetDielectricDefaults(pcbapi::TDielectricRecord& dielectric) {
    dielectric.Material.Assign("FR-4");
    dielectric.Type = 1;
    dielectric.Constant = 4.8;
    dielectric.Height = 126000;  // 12.6 mil
}

// The longest walk a layer stack can have: every layer once. A stack whose
// links loop is walked no further.
constexpr int MaxStackLength = MaxLayerId;

}  // namespace

// --- layer objects ------------------------------------------------------------------

TLayerObject::TLayerObject(THandle board, TLayerId id) : Board_(board), LayerId_(id) {
    // The default name stands until a transfer replaces Rec.Name with the host's name.
    Rec.Name.Assign(LayerName(id));
    Rec.CopperThickness = 14000;  // 1.4 mil
    SetDielectricDefaults(Dielectric);
}

// TransferLayer is overridden by TInternalPlane, so the layer record goes through the subclass's
// path. Only the layer status is returned; the dielectric call's result is dropped.
int32_t TLayerObject::ReadWrite(uint8_t mode) {
    const int32_t status = TransferLayer(mode);
    PcbApi_QueryLayerDielectric(mode, Board_, HostLayerFromId(LayerId_), &Dielectric);
    return status;
}

int32_t TLayerObject::TransferLayer(uint8_t mode) {
    return PcbApi_QueryLayer(mode, Board_, HostLayerFromId(LayerId_), &Rec);
}

TInternalPlane::TInternalPlane(THandle board, TLayerId id) : TLayerObject(board, id) { NetName_.Assign("(No Net)"); }

// Rec and NetName_ are packed into one plane record and both are copied back after the call, so
// whichever way the data moves, the two fields stay matched to the host record.
int32_t TInternalPlane::TransferLayer(uint8_t mode) {
    pcbapi::TInternalPlaneRecord plane;
    plane.Layer = Rec;
    plane.NetName = NetName_;
    const int32_t status = PcbApi_QueryInternalPlane(mode, Board(), HostLayerFromId(LayerId()), &plane);
    Rec = plane.Layer;
    NetName_ = plane.NetName;
    return status;
}

std::unique_ptr<TLayerObject> CreateLayerObject(THandle board, TLayerId id) {
    if (IsInternalPlane(id)) return std::make_unique<TInternalPlane>(board, id);
    return std::make_unique<TLayerObject>(board, id);
}

// --- the board ------------------------------------------------------------------------

TPcbBoard::TPcbBoard(THandle board) : Handle_(board) {
    // Slot 0 is never filled: the array is indexed by layer id directly, and LayerObject() rejects
    // ids outside 1..MaxLayerId.
    for (int id = 1; id <= MaxLayerId; ++id) LayerObjects_[id] = CreateLayerObject(board, static_cast<TLayerId>(id));
    SetDielectricDefaults(TopDielectric_);
    SetDielectricDefaults(BottomDielectric_);
}

// Only the board record's status is returned; the statuses of every later call are discarded.
// Layer objects are transferred before TransferLayerPairs, which names pairs from those layers'
// names and stack order.
int32_t TPcbBoard::ReadWrite(uint8_t mode) {
    const int32_t status = PcbApi_QueryBoard(mode, Handle_, &Rec);
    for (int id = 1; id <= MaxLayerId; ++id)
        PcbApi_QueryBoardLayerInfo(mode, Handle_, HostLayerFromId(static_cast<TLayerId>(id)), &LayerInfo_[id]);
    for (int id = 1; id <= MaxLayerId; ++id) LayerObjects_[id]->ReadWrite(mode);
    PcbApi_QueryBoardSplitPlaneMode(mode, Handle_, &SplitPlaneMode_);
    PcbApi_QueryBoardGridsEx(mode, Handle_, &Grids_);
    PcbApi_QueryBoardOutputOptions(mode, Handle_, &OutputOptions_);
    PcbApi_QueryBoardGerberOptions(mode, Handle_, &GerberOptions_);
    PcbApi_QueryBoardPrinterOptions(mode, Handle_, &PrinterOptions_);
    PcbApi_QueryBoardPlacerOptions(mode, Handle_, &PlacerOptions_);
    PcbApi_QueryBoardChangeOrderOptions(mode, Handle_, &ChangeOrderOptions_);
    TransferLayerPairs(mode);
    PcbApi_QueryBoardExternalDielectrics(mode, Handle_, &TopDielectric_, &BottomDielectric_);
    return status;
}

void TPcbBoard::TransferLayerPairs(uint8_t mode) {
    // Mode 0 passes the pairs already held back through ReadWrite; any other mode drops them and
    // rebuilds the list from the host.
    if (mode == 0) {
        for (const auto& pair : LayerPairs_) pair->ReadWrite(0);
        return;
    }
    LayerPairs_.clear();
    int32_t count = 0;
    // If the count query fails, the list stays empty.
    if (PcbApi_QueryBoardLayerPairsCount(Handle_, &count) != 0) return;
    for (int32_t index = 0; index < count; ++index) {
        auto pair = std::make_unique<TPcblayerPair>(Handle_, index);
        pair->ReadWrite(mode);
        // The name can only be built after ReadWrite, because the pair's low and high layers come
        // from that transfer.
        pair->SetName(LayerPairName(*pair));
        LayerPairs_.push_back(std::move(pair));
    }
}

// The layer higher in the electrical stack is named first: with low at position 3 and high at
// position 1 the result is "high - low". Equal positions, including 0 for layers missing from the
// set, keep the order "low - high".
std::string TPcbBoard::LayerPairName(const TPcblayerPair& pair) const {
    const TLayerId low = LayerIdFromHost(pair.LowLayer());
    const TLayerId high = LayerIdFromHost(pair.HighLayer());
    auto nameOf = [this](TLayerId id) {
        const TLayerObject* layer = LayerObject(id);
        return layer ? layer->Name() : std::string(LayerName(id));
    };
    const bool highFirst =
        StackPosition(ElectricalLayers, LayerObject(high)) < StackPosition(ElectricalLayers, LayerObject(low));
    return highFirst ? nameOf(high) + " - " + nameOf(low) : nameOf(low) + " - " + nameOf(high);
}

TLayerObject* TPcbBoard::LayerObject(TLayerId id) const {
    return id >= 1 && id <= MaxLayerId ? LayerObjects_[id].get() : nullptr;
}

// Returns null when every layer has a predecessor, as happens with a fully circular chain.
TLayerObject* TPcbBoard::FirstLayerInStack() const {
    for (int id = 1; id <= MaxLayerId; ++id)
        if (LayerObjects_[id]->PreviousLayer() == NoLayer) return LayerObjects_[id].get();
    return nullptr;
}

// Host layers outside 1..MaxLayerId have no layer object, so they are read straight from the host
// and reported through beyond, not added to the stack. The walk ends at layer 0, at a repeated
// layer or at a failed query.
std::vector<const TLayerObject*> TPcbBoard::LayerStack(std::vector<TLayerBeyond>* beyond) const {
    std::vector<const TLayerObject*> stack;
    const TLayerObject* first = FirstLayerInStack();
    pcbapi::THostLayer layer = first ? HostLayerFromId(first->LayerId()) : 0;
    // A layer met again would start a circle: the walk ends there.
    std::set<pcbapi::THostLayer> visited;
    while (layer != 0 && visited.insert(layer).second) {
        if (layer >= 1 && layer <= MaxLayerId) {
            const TLayerObject* object = LayerObject(static_cast<TLayerId>(layer));
            stack.push_back(object);
            layer = object->NextHostLayer();
            continue;
        }
        pcbapi::TLayerRecord record;
        // Mode 1 is used here to fill record from the host.
        if (PcbApi_QueryLayer(1, Handle_, layer, &record) != 0) break;
        if (beyond) beyond->push_back({record.Name.Str(), LayerIdFromHost(layer)});
        layer = record.NextLayer;
    }
    return stack;
}

TLayerObject* TPcbBoard::NextLayerInStack(const TLayerObject* layer) const {
    return layer ? LayerObject(layer->NextLayer()) : nullptr;
}

// Counts, from 1, only the stack members that belong to layers, up to and including layer. For
// example, in the order Top, Prepreg, Mid with Prepreg outside the set, Mid gets 2. A null layer
// or one outside the set gives 0.
int TPcbBoard::StackPosition(const TLayerSet& layers, const TLayerObject* layer) const {
    if (!layer || !layers.Contains(layer->LayerId())) return 0;
    int position = 0;
    const TLayerObject* current = FirstLayerInStack();
    // The step bound ends the walk on looping links, which otherwise would never reach a null next
    // layer.
    for (int step = 0; current && step < MaxStackLength; ++step, current = NextLayerInStack(current)) {
        if (layers.Contains(current->LayerId())) ++position;
        if (current == layer) break;
    }
    return position;
}

bool TPcbBoard::IsLayerUsed(TLayerId id) const {
    // NoLayer and ids at or above ConnectLayer are reported unused without asking the host.
    if (id == NoLayer || id >= ConnectLayer) return false;
    // Each host lookup in the chain may yield null, and any null link makes the answer false.
    host::IHostClient* client = shell::ModuleState().HostClient;
    host::IServerModule* module = client ? client->GetServerModuleByName("PCB") : nullptr;
    host::IPcbServerObjects* objects = module ? module->GetPcbObjects() : nullptr;
    host::IPcbBoardObject* board = objects ? objects->GetBoardByHandle(Handle_) : nullptr;
    host::IPcbLayerStack* stack = board ? board->GetLayerStack() : nullptr;
    host::IPcbLayerObject* layer = stack ? stack->LayerObject(HostLayerFromId(id)) : nullptr;
    return layer && layer->IsUsed() != 0;
}

int32_t TPcbBoard::AddObject(THandle object) const {
    // A null handle returns 1 without calling the host.
    return object ? PcbApi_AddObjectToContainer(Handle_, object) : 1;
}

int32_t TPcbBoard::RemoveObject(THandle object) const {
    return object ? PcbApi_DeleteObjectFromContainer(Handle_, object) : 1;
}

pcbapi::TRect TPcbBoard::GetBoundingRectangle() const {
    pcbapi::TRect rect;
    PcbApi_QueryObjectBoundingRectangle(Handle_, &rect);
    return rect;
}

void TPcbBoard::IterateObjects(const std::function<void(THandle)>& visit, pcbapi::TKindSet kinds, uint8_t method,
                               const TLayerSet& layers) const {
    // Opens one host iterator for each requested kind and layer pair. The layer loop starts at 0,
    // unlike the board's other loops, so id 0 is visited when the set contains it.
    for (uint8_t kind = 0; kind <= eBoardObject; ++kind) {
        if (!KindSetContains(kinds, kind)) continue;
        for (int id = 0; id <= MaxLayerId; ++id)
            if (layers.Contains(static_cast<TLayerId>(id)))
                ForEachObject(Handle_, kind, method, static_cast<TLayerId>(id), visit);
    }
}

// --- iterators ------------------------------------------------------------------------

TPcbIterator::TPcbIterator(THandle container, uint8_t kind, uint8_t method, TLayerId layer)
    : Iterator_(PcbApi_CreateIterator(container, kind, method, HostLayerFromId(layer))) {}

// Destroys the handle only when creation returned one.
TPcbIterator::~TPcbIterator() {
    if (Iterator_) PcbApi_DestroyIterator(Iterator_);
}

// Without an iterator, First and Next give 0, which callers treat as an empty sequence.
THandle TPcbIterator::First() const { return Iterator_ ? PcbApi_GetFirstObject(Iterator_) : 0; }

THandle TPcbIterator::Next() const { return Iterator_ ? PcbApi_GetNextObject(Iterator_) : 0; }

void ForEachObject(THandle container, uint8_t kind, uint8_t method, TLayerId layer,
                   const std::function<void(THandle)>& visit) {
    TPcbIterator iterator(container, kind, method, layer);
    // Stops at the first zero handle.
    for (THandle object = iterator.First(); object; object = iterator.Next()) visit(object);
}

TPcbSpatialIterator::TPcbSpatialIterator(THandle board, const pcbapi::TRect& rect, pcbapi::TKindSet kinds,
                                         const TLayerSet& layers) {
    const pcbapi::THostLayerSet hostLayers = layers.ToHostLayerSet();
    Iterator_ = PcbApi_CreateSpatialIterator(board, &rect, kinds, &hostLayers);
}

TPcbSpatialIterator::~TPcbSpatialIterator() {
    if (Iterator_) PcbApi_DestroyIterator(Iterator_);
}

THandle TPcbSpatialIterator::First(uint8_t& kind) const {
    // kind is cleared first, so the caller sees 0 when there is no iterator.
    kind = 0;
    return Iterator_ ? PcbApi_GetFirstSpatialObject(Iterator_, &kind) : 0;
}

THandle TPcbSpatialIterator::Next(uint8_t& kind) const {
    kind = 0;
    return Iterator_ ? PcbApi_GetNextSpatialObject(Iterator_, &kind) : 0;
}

}  // namespace pcb
