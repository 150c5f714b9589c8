// The module's exports for boards, layers, iteration, object handling,
// progress and commands, and the host program's own functions.
#include <algorithm>
#include <cctype>

#include "Bounds.h"
#include "Loader.h"
#include "Module.h"
#include "SpatialIndex.h"

using namespace pcbapi;

namespace hostpcb {

// Copies at most size - 1 bytes and always ends them with a NUL, so "abcdef" into a buffer of size
// 4 becomes "abc". A null buffer or a size of zero or less writes nothing at all.
void CopyOut(std::string_view text, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

namespace {

Database& Db() { return State().db; }

Document* BoardOf(THandle board) { return Db().FindBoard(board); }

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Each char is cast to unsigned char before std::tolower, because passing a negative char
    // value to tolower is undefined behaviour. Strings of different lengths never match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Any mode above ModeWriteWithPrimitives is rejected. Every other accepted mode besides ModeRead
// is treated as a write.
bool ValidMode(uint8_t mode) { return mode <= ModeWriteWithPrimitives; }

LayerState* LayerOf(Document& doc, THostLayer layer) {
    // A layer that LayerName gives no name for is refused here, before doc.Layer is asked for its
    // state.
    if (LayerName(layer).empty()) return nullptr;
    return &doc.Layer(layer);
}

int32_t TransferLayer(uint8_t mode, LayerState& s, TLayerRecord& rec) {
    // Read copies the layer's state into the record. Any other mode copies the record back into
    // the state, field for field. The result is always Ok.
    if (mode == ModeRead) {
        rec.Name.Assign(s.name);
        rec.CopperThickness = s.copper;
        rec.Enabled = s.enabled;
        rec.Flag2 = s.flag2;
        rec.PreviousLayer = s.previous;
        rec.NextLayer = s.next;
        rec.FurtherByte = s.further;
    } else {
        s.name = rec.Name.Str();
        s.copper = rec.CopperThickness;
        s.enabled = rec.Enabled != 0;
        s.flag2 = rec.Flag2;
        s.previous = rec.PreviousLayer;
        s.next = rec.NextLayer;
        s.further = rec.FurtherByte;
    }
    return Ok;
}

// `which` picks one of the document's option sets. The five exported query functions below pass 0
// through 4.
int32_t TransferOptions(uint8_t mode, THandle board, TBoardOptionsRecord* rec, size_t which) {
    Document* doc = BoardOf(board);
    if (!doc || !rec || !ValidMode(mode)) return Failed;
    Transfer(mode, doc->options[which], *rec);
    return Ok;
}

const HandleMap* ChildrenOf(THandle container) {
    Object* o = Db().Find(container);
    if (!o) return nullptr;
    // Only components, nets, dimensions and coordinates have children to iterate. Every other kind
    // gives null, so PcbApi_CreateIterator refuses a container of any other kind.
    switch (o->kind) {
    case KindComponent:
    case KindNet:
    case KindDimension:
    case KindCoordinate:
        return &o->children.All();
    default:
        return nullptr;
    }
}

// The index of the objects of the iterator's kind in a board content.
const HandleMap& BoardIndex(const Content& c, const Iterator& it) {
    static const HandleMap none;
    // Kind 0 selects every object in the content. A kind at or above KindCount selects an empty
    // map, so such an iterator finds nothing.
    return it.kind == 0 ? c.all : it.kind < KindCount ? c.byKind[it.kind] : none;
}

// The layer's index instead, when an iterator filters by layer and the layer
// holds fewer objects than the other index.
const HandleMap* LayerIndex(const Content& c, const Iterator& it, size_t than) {
    static const HandleMap none;
    // Returns null, meaning use the kind index, when no layer filter is set or the layer has no
    // name. A named layer missing from byLayer selects an empty map. That empty map wins whenever
    // the other index is not empty, so iteration ends at once.
    if (it.layer == 0 || LayerName(it.layer).empty()) return nullptr;
    auto l = c.byLayer.find(it.layer);
    const auto* byLayer = l == c.byLayer.end() ? &none : &l->second;
    // The layer's map is chosen only when it is strictly smaller. For example, with 40 pads and 12
    // objects on the layer, the layer map is walked, and IteratorAccepts still drops its non-pads.
    return byLayer->size() < than ? byLayer : nullptr;
}

// Decided by the index entry where it can be, so that an object left out is
// not visited; only a layer filter looks at the object itself.
bool IteratorAccepts(const Iterator& it, const HandleMap::Entry& e, bool board) {
    if (it.kind != 0 && e.kind != it.kind) return false;
    // On a board, method 1 skips entries flagged as owned. Children walks ignore this rule.
    if (board && it.method == 1 && e.owned) return false;
    return it.layer == 0 || LayerMatches(it.layer, e.object->layer);
}

// The first object the iterator accepts from a position of an index on.
THandle AdvanceFrom(const HandleMap& index, HandleMap::const_iterator pos, Iterator& it, bool board) {
    // Accepted entries leave the position, the index, and the change count in the iterator, so
    // that the next Advance can step on from there without a new search.
    for (; pos != index.end(); ++pos) {
        const HandleMap::Entry& entry = pos.entry();
        if (IteratorAccepts(it, entry, board)) {
            const THandle handle = entry.handle;
            it.cursor = handle;
            it.index = &index;
            it.standing = pos;
            it.walksBoard = board;
            it.standsAt = IndexChanges::Count();
            return handle;
        }
    }
    // The cursor is pushed past every handle, so a later upper_bound search also finds nothing.
    // The function returns 0.
    it.cursor = UINT32_MAX;
    it.standsAt = 0;
    return 0;
}

// The next object after the iterator's cursor in a board index or in a
// container's children.
THandle AdvanceIn(const HandleMap& index, Iterator& it, bool board) {
    // The index is ordered by handle, so upper_bound resumes just after the last handle returned.
    // This holds even if that object has since left the index.
    return AdvanceFrom(index, index.upper_bound(it.cursor), it, board);
}

THandle Advance(Iterator& it) {
    // The saved position is reused only while IndexChanges::Count() matches the count recorded
    // when the iterator stopped. After any change, the search restarts from the cursor handle.
    if (it.standsAt == IndexChanges::Count())
        return AdvanceFrom(*it.index, ++HandleMap::const_iterator(it.standing), it, it.walksBoard);
    if (Document* doc = BoardOf(it.container)) {
        // The content number was fixed when the iterator was created. It is checked again here
        // because the document's contents may have shrunk since then.
        if (it.content >= doc->contents.size()) return 0;
        const Content& c = *doc->contents[it.content];
        const HandleMap& index = BoardIndex(c, it);
        if (const auto* layer = LayerIndex(c, it, index.size())) return AdvanceIn(*layer, it, true);
        return AdvanceIn(index, it, true);
    }
    const HandleMap* children = ChildrenOf(it.container);
    return children ? AdvanceIn(*children, it, false) : 0;
}

bool InLayerSet(const THostLayerSet* layers, THostLayer layer) {
    // A null or empty set accepts every layer. A Count larger than the Layers array is clipped to
    // the array's length.
    if (!layers || layers->Count <= 0) return true;
    int count = std::min(layers->Count, static_cast<int32_t>(std::size(layers->Layers)));
    for (int i = 0; i < count; ++i)
        if (LayerMatches(layers->Layers[i], layer)) return true;
    return false;
}

void ChangeFootprint(Document& doc, std::string_view command) {
    size_t n = doc.contents.size();
    // The current component wraps around. With 3 contents and current 0, Previous gives (0 + 3 -
    // 1) % 3 = 2, and Next gives 1. Any command not matched above is handled as Next.
    if (EqualNoCase(command, "PCB:FirstComponent"))
        doc.current = 0;
    else if (EqualNoCase(command, "PCB:LastComponent"))
        doc.current = n - 1;
    else if (EqualNoCase(command, "PCB:PreviousComponent"))
        doc.current = (doc.current + n - 1) % n;
    else
        doc.current = (doc.current + 1) % n;
}

}  // namespace

bool RunPcbCommand(std::string_view command) {
    bool known = false;
    // Matching ignores case, so "pcb:nextcomponent" is known too.
    for (const char* c : {"PCB:FirstComponent", "PCB:LastComponent", "PCB:PreviousComponent", "PCB:NextComponent"})
        known = known || EqualNoCase(command, c);
    if (!known) return false;
    Document* doc = Db().Current();
    // A known command reports success even when there is no current document or the document is
    // not a library; in that case nothing changes.
    if (doc && doc->isLibrary) ChangeFootprint(*doc, command);
    return true;
}

}  // namespace hostpcb

using namespace hostpcb;

extern "C" {

// ---- board ----

THandle PCBAPI_CALL PcbApi_GetCurrentBoardHandle() {
    Document* doc = Db().Current();
    return doc ? doc->board : 0;
}

THandle PCBAPI_CALL PcbApi_GetBoardHandleFromFileName(const TName255* fileName) {
    if (!fileName) return 0;
    const std::string name = fileName->Str();
    // Either the file name or the source path may match, ignoring case. The first document that
    // matches wins.
    for (const auto& doc : Db().Documents())
        if (EqualNoCase(doc->fileName, name) || EqualNoCase(doc->sourcePath, name)) return doc->board;
    return 0;
}

int32_t PCBAPI_CALL PcbApi_QueryBoard(uint8_t mode, THandle board, TBoardRecord* rec) {
    Document* doc = BoardOf(board);
    if (!doc || !rec || !ValidMode(mode)) return Failed;
    if (mode == ModeRead) {
        rec->FileName.Assign(doc->fileName);
        rec->IsLibrary = doc->isLibrary;
        rec->DisplayUnitImperial = doc->imperial;
        rec->CurrentLayer = doc->currentLayer;
        std::copy(doc->further.begin(), doc->further.end(), rec->Further);
    } else {
        doc->fileName = rec->FileName.Str();
        doc->imperial = rec->DisplayUnitImperial != 0;
        doc->currentLayer = rec->CurrentLayer;
        // A write takes exactly six Further entries from the record. A read copies the document's
        // whole array.
        std::copy(rec->Further, rec->Further + 6, doc->further.begin());
    }
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryBoardLayerInfo(uint8_t mode, THandle board, THostLayer layer, int32_t* info) {
    Document* doc = BoardOf(board);
    LayerState* s = doc ? LayerOf(*doc, layer) : nullptr;
    if (!s || !info || !ValidMode(mode)) return Failed;
    Transfer(mode, s->info, *info);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryLayer(uint8_t mode, THandle board, THostLayer layer, TLayerRecord* rec) {
    Document* doc = BoardOf(board);
    LayerState* s = doc ? LayerOf(*doc, layer) : nullptr;
    if (!s || !rec || !ValidMode(mode)) return Failed;
    return TransferLayer(mode, *s, *rec);
}

int32_t PCBAPI_CALL PcbApi_QueryInternalPlane(uint8_t mode, THandle board, THostLayer layer,
                                              TInternalPlaneRecord* rec) {
    Document* doc = BoardOf(board);
    // Only layers that IsInternalPlane accepts are served here. The net name travels in the same
    // direction as the layer fields.
    LayerState* s = doc && IsInternalPlane(layer) ? LayerOf(*doc, layer) : nullptr;
    if (!s || !rec || !ValidMode(mode)) return Failed;
    TransferLayer(mode, *s, rec->Layer);
    if (mode == ModeRead)
        rec->NetName.Assign(s->netName);
    else
        s->netName = rec->NetName.Str();
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryLayerDielectric(uint8_t mode, THandle board, THostLayer layer,
                                                TDielectricRecord* rec) {
    Document* doc = BoardOf(board);
    LayerState* s = doc ? LayerOf(*doc, layer) : nullptr;
    if (!s || !rec || !ValidMode(mode)) return Failed;
    Transfer(mode, s->dielectric, *rec);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryBoardSplitPlaneMode(uint8_t mode, THandle board, uint8_t* splitMode) {
    Document* doc = BoardOf(board);
    if (!doc || !splitMode || !ValidMode(mode)) return Failed;
    Transfer(mode, doc->splitPlaneMode, *splitMode);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryBoardGridsEx(uint8_t mode, THandle board, TBoardGridsRecord* rec) {
    Document* doc = BoardOf(board);
    if (!doc || !rec || !ValidMode(mode)) return Failed;
    Transfer(mode, doc->grids, *rec);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryBoardOutputOptions(uint8_t mode, THandle board, TBoardOptionsRecord* rec) {
    return TransferOptions(mode, board, rec, 0);
}
int32_t PCBAPI_CALL PcbApi_QueryBoardGerberOptions(uint8_t mode, THandle board, TBoardOptionsRecord* rec) {
    return TransferOptions(mode, board, rec, 1);
}
int32_t PCBAPI_CALL PcbApi_QueryBoardPrinterOptions(uint8_t mode, THandle board, TBoardOptionsRecord* rec) {
    return TransferOptions(mode, board, rec, 2);
}
int32_t PCBAPI_CALL PcbApi_QueryBoardPlacerOptions(uint8_t mode, THandle board, TBoardOptionsRecord* rec) {
    return TransferOptions(mode, board, rec, 3);
}
int32_t PCBAPI_CALL PcbApi_QueryBoardChangeOrderOptions(uint8_t mode, THandle board, TBoardOptionsRecord* rec) {
    return TransferOptions(mode, board, rec, 4);
}

int32_t PCBAPI_CALL PcbApi_QueryBoardLayerPairsCount(THandle board, int32_t* count) {
    Document* doc = BoardOf(board);
    if (!doc || !count) return Failed;
    *count = static_cast<int32_t>(doc->layerPairs.size());
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryBoardLayerPairAt(uint8_t mode, THandle board, int32_t index, TLayerPairRecord* rec) {
    Document* doc = BoardOf(board);
    // The index must lie within [0, count), where count is the number
    // PcbApi_QueryBoardLayerPairsCount gives.
    if (!doc || !rec || !ValidMode(mode) || index < 0 || static_cast<size_t>(index) >= doc->layerPairs.size())
        return Failed;
    Transfer(mode, doc->layerPairs[static_cast<size_t>(index)], *rec);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryBoardExternalDielectrics(uint8_t mode, THandle board, TDielectricRecord* top,
                                                         TDielectricRecord* bottom) {
    Document* doc = BoardOf(board);
    if (!doc || !top || !bottom || !ValidMode(mode)) return Failed;
    Transfer(mode, doc->topDielectric, *top);
    Transfer(mode, doc->bottomDielectric, *bottom);
    return Ok;
}

// ---- iteration ----

THandle PCBAPI_CALL PcbApi_CreateIterator(THandle container, uint8_t kind, uint8_t method, THostLayer layer) {
    Iterator it;
    it.container = container;
    it.kind = kind;
    it.method = method;
    it.layer = layer;
    // A board iterator stays bound to the content that was current at creation. A later change of
    // the current footprint does not move it.
    if (Document* doc = BoardOf(container))
        it.content = doc->current;
    else if (!ChildrenOf(container))
        return 0;
    return Db().AddIterator(std::move(it));
}

THandle PCBAPI_CALL PcbApi_GetFirstObject(THandle iterator) {
    Iterator* it = Db().FindIterator(iterator);
    if (!it || it->spatial) return 0;
    // A cursor of 0 and a change count of 0 make Advance search from the start of the index, for
    // the first handle above 0. Spatial iterators are refused; they have their own first and next
    // functions.
    it->cursor = 0;
    it->standsAt = 0;
    return Advance(*it);
}

THandle PCBAPI_CALL PcbApi_GetNextObject(THandle iterator) {
    Iterator* it = Db().FindIterator(iterator);
    if (!it || it->spatial) return 0;
    return Advance(*it);
}

int32_t PCBAPI_CALL PcbApi_DestroyIterator(THandle iterator) { return Db().DestroyIterator(iterator) ? Ok : Failed; }

THandle PCBAPI_CALL PcbApi_CreateSpatialIterator(THandle board, const TRect* rect, TKindSet kinds,
                                                 const THostLayerSet* layers) {
    Document* doc = BoardOf(board);
    if (!doc) return 0;
    Iterator it;
    it.container = board;
    it.spatial = true;
    Content& content = doc->Current();
    const auto consider = [&](const Object* o) {
        // Kinds are a bitmask with one bit per kind, so `kinds = 1u << 3` accepts only kind 3. A
        // kind of 32 or more has no bit and is always left out.
        if (o->kind >= 32 || !(kinds & (1u << o->kind))) return;
        if (InLayerSet(layers, o->layer)) it.found.push_back(o->handle);
    };
    if (rect) {
        // The spatial index is built on first use and kept on the content, so later rectangle
        // queries reuse it.
        if (!content.spatial) content.spatial = std::make_shared<SpatialIndex>();
        for (const Object* o : content.spatial->Find(Db(), content, *rect)) consider(o);
    } else {
        // Without a rectangle, every object of the current content is considered. Handles are
        // collected once, now, not when they are read.
        for (const auto& [h, o] : content.all) consider(o);
    }
    return Db().AddIterator(std::move(it));
}

static THandle SpatialAt(THandle iterator, uint8_t* kind) {
    Iterator* it = Db().FindIterator(iterator);
    // The kind is cleared first, so the caller sees 0 whenever no object is returned.
    if (kind) *kind = 0;
    if (!it || !it->spatial) return 0;
    while (it->position < it->found.size()) {
        THandle h = it->found[it->position++];
        // A collected handle whose object can no longer be found is skipped rather than returned.
        if (Object* o = Db().Find(h)) {
            if (kind) *kind = o->kind;
            return h;
        }
    }
    return 0;
}

THandle PCBAPI_CALL PcbApi_GetFirstSpatialObject(THandle iterator, uint8_t* kind) {
    // Rewinding to the start happens only for an existing iterator. SpatialAt then checks that it
    // is spatial.
    if (Iterator* it = Db().FindIterator(iterator)) it->position = 0;
    return SpatialAt(iterator, kind);
}

THandle PCBAPI_CALL PcbApi_GetNextSpatialObject(THandle iterator, uint8_t* kind) { return SpatialAt(iterator, kind); }

// ---- kind and extent ----

// An object's handle is never a board's: the objects, far more often asked
// for, are looked for first.
int32_t PCBAPI_CALL PcbApi_GetObjectIdFromObjectHandle(THandle object) {
    if (Object* o = ObjectOf(object)) return o->kind;
    // A board handle reports the fixed kind number 25. A handle that is neither an object nor a
    // board reports 0.
    return BoardOf(object) ? 25 : 0;
}

int32_t PCBAPI_CALL PcbApi_QueryObjectBoundingRectangle(THandle object, TRect* rect) {
    if (!rect) return Failed;
    if (Object* o = ObjectOf(object)) {
        *rect = BoundsOf(Db(), *o).Rect();
        return Ok;
    }
    Document* doc = BoardOf(object);
    if (!doc) return Failed;
    *rect = BoardBounds(Db(), *doc).Rect();
    return Ok;
}

// The simulated editor has no user to ask.
int32_t PCBAPI_CALL PcbApi_QueryObjectImport_FromUser(THandle object) {
    (void)object;
    return Failed;
}

int32_t PCBAPI_CALL PcbApi_QueryObjectGraphicallyInvalidate(THandle object) {
    // Nothing is redrawn. The call only reports whether the handle names an object or a board.
    return ObjectOf(object) || BoardOf(object) ? Ok : Failed;
}

// ---- scratch objects and ownership ----

THandle PCBAPI_CALL PcbApi_CreateObject(uint8_t kind) {
    if (!IsCreatableKind(kind)) return 0;
    // Kinds that IsCreatableKind refuses give handle 0.
    return Db().Create(kind).handle;
}

int32_t PCBAPI_CALL PcbApi_QueryObjectSetState_Default(THandle object) {
    Object* o = ObjectOf(object);
    if (!o) return Failed;
    Db().SetDefaults(*o);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_AddObjectToContainer(THandle container, THandle object) {
    Object* o = ObjectOf(object);
    if (!o) return Failed;
    // A board container places the object in that board. Any other container must be an object
    // handle, and Place decides whether it accepts the object.
    if (Document* doc = BoardOf(container)) return Db().Place(*doc, *o) ? Ok : Failed;
    Object* c = ObjectOf(container);
    return c && Db().Place(*c, *o) ? Ok : Failed;
}

int32_t PCBAPI_CALL PcbApi_DeleteObjectFromContainer(THandle container, THandle object) {
    Object* o = ObjectOf(object);
    if (!o) return Failed;
    if (Document* doc = BoardOf(container)) {
        // The object must be placed in one of this document's contents. An object placed in
        // another board, or not placed at all, fails.
        if (!o->content || o->content->document != doc) return Failed;
        return Db().Unplace(*o) ? Ok : Failed;
    }
    Object* c = ObjectOf(container);
    if (!c || !c->children.count(o->handle)) return Failed;
    c->children.erase(o->handle);
    // Only the back reference that matches the container's kind is cleared. The object's content
    // is then told its owner changed, so it can update what it keeps about owners.
    if (c->kind == KindComponent) o->component = 0;
    if (c->kind == KindNet) o->net = 0;
    if (c->kind == KindDimension || c->kind == KindCoordinate) o->ownerGroup = 0;
    if (o->content) o->content->OwnerChanged(*o);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_DestroyObject(THandle object) {
    // Boards belong to their documents; the editor does not destroy them here.
    Object* o = ObjectOf(object);
    // Only object handles are accepted; a board handle fails here.
    if (!o) return Failed;
    Db().Destroy(*o);
    return Ok;
}

// ---- progress and commands ----

int32_t PCBAPI_CALL PcbApi_Percent_Init(const TName255* caption, int32_t total) {
    ModuleState& s = State();
    // Each callback is optional, and so is the whole sink. A null caption becomes an empty string.
    // Progress calls report Ok even with no sink set.
    if (s.hasSink && s.sink.Init) s.sink.Init(caption ? caption->Str().c_str() : "", total);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_Percent_Update() {
    ModuleState& s = State();
    if (s.hasSink && s.sink.Update) s.sink.Update();
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_Percent_Finish() {
    ModuleState& s = State();
    if (s.hasSink && s.sink.Finish) s.sink.Finish();
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_SendCommand(const char* command, char* parameters, int32_t size, int32_t context) {
    (void)context;
    if (!command) return Failed;
    std::string_view name(command);
    // A "PCB:" prefix in any case is handled here and never reaches the client. An unknown PCB:
    // command therefore fails.
    if (name.size() >= 4 && EqualNoCase(name.substr(0, 4), "PCB:")) return RunPcbCommand(name) ? Ok : Failed;
    host::IHostClient* client = State().client;
    if (!client) return Failed;
    // Other commands go to the client for its current view. `context` is not used.
    client->DispatchCommand(command, parameters, size, client->GetCurrentView());
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_GetState_ProcessDepth() { return State().processDepth; }

int32_t PCBAPI_CALL PcbApi_SetState_ProcessDepth(int32_t depth) {
    State().processDepth = depth;
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_GetCurrentComponent(THandle board, TName255* name) {
    Document* doc = BoardOf(board);
    if (!name) return Failed;
    // The name is cleared before any check, so a failed call leaves an empty string. A board that
    // is not a library gives an empty name with Ok.
    name->Assign("");
    if (!doc) return Failed;
    if (doc->isLibrary) name->Assign(doc->Current().footprintName);
    return Ok;
}

// ---- the host program's functions ----

THandle PCBAPI_CALL HostPcb_OpenDocument(const char* path, char* error, int32_t size) {
    // The error buffer is cleared first. After a successful load it receives the load note, which
    // may be empty.
    CopyOut("", error, size);
    if (!path) return 0;
    std::string message;
    Document* doc = LoadDocument(Db(), path, message);
    if (!doc) {
        CopyOut(message, error, size);
        return 0;
    }
    CopyOut(doc->loadNote, error, size);
    // A newly opened document becomes the current one.
    Db().SetCurrent(doc);
    return doc->board;
}

int32_t PCBAPI_CALL HostPcb_CloseDocument(THandle board) {
    Document* doc = BoardOf(board);
    if (!doc) return 0;
    // The server forgets the board before the document is closed. These host functions return 1 or
    // 0, not Ok or Failed.
    State().server.Forget(board);
    Db().CloseDocument(*doc);
    return 1;
}

int32_t PCBAPI_CALL HostPcb_GetDocumentInfo(THandle board, char* fileName, int32_t size, uint8_t* isLibrary) {
    Document* doc = BoardOf(board);
    if (!doc) return 0;
    CopyOut(doc->fileName, fileName, size);
    if (isLibrary) *isLibrary = doc->isLibrary;
    return 1;
}

int32_t PCBAPI_CALL HostPcb_RunCommand(const char* command, char* parameters, int32_t size) {
    (void)parameters;
    (void)size;
    // Only the four component commands are known. Parameters are ignored, and a null command
    // fails.
    return command && RunPcbCommand(command) ? Ok : Failed;
}

void PCBAPI_CALL HostPcb_SetProgressSink(const HostPcbProgressSink* sink) {
    ModuleState& s = State();
    s.hasSink = sink != nullptr;
    // The sink is copied by value, so the caller's struct need not outlive this call. A null sink
    // turns progress reporting off.
    s.sink = sink ? *sink : HostPcbProgressSink{};
}

void PCBAPI_CALL HostPcb_SetClient(host::IHostClient* client) { State().client = client; }

host::IPcbServerObjects* PCBAPI_CALL HostPcb_GetServerObjects() { return &State().server; }

}  // extern "C"
