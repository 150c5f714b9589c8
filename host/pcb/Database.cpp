/*
 * Implements the object database. Objects are made in ObjectStore blocks with their kind's values
 * in the room behind them, and are found by handle in a table offset by base_. Each Content
 * indexes its objects through HandleMaps by handle, kind and layer. Placing, unplacing, layer
 * changes and owner changes go through Content, so its indexes and their owned bits follow, and
 * index changes bump IndexChanges so that iterators search afresh. Destroying cascades to
 * children, and the table and store start afresh once no object is left. The rest carries
 * primitives with a component's placement and tells which layers a via reaches.
 */
#include "Database.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

namespace hostpcb {

// The table is indexed by kind number; a kind past its end, such as 30, gives "Unknown".
const char* KindName(uint8_t kind) {
    static const char* const names[] = {
        "IgnoreObject", "Arc",     "Pad",        "Via",        "Track",         "Text",          "Fill",
        "From-To",      "Net",     "Component",  "Polygon",    "Poly Region",   "ComponentBody", "Dimension",
        "Coordinate",   "ClassObject", "Rule",   "ManualFromTo", "Differential-Pairs", "Violation", "Embedded",
        "EmbeddedBoard", "Spare",  "Trace",      "SpareVia",   "Board",         "BoardOutline"};
    return kind < std::size(names) ? names[kind] : "Unknown";
}

// Kinds 1 to 26 can be created except 23, 24 and 25; 0 and anything above 26 cannot.
bool IsCreatableKind(uint8_t kind) { return kind >= 1 && kind <= 26 && kind != 23 && kind != 24 && kind != 25; }

pcbapi::TDielectricRecord DefaultDielectric() {
    pcbapi::TDielectricRecord d;
    d.Material.Assign("FR-4");
    d.Type = 1;
    d.Constant = 4.8;
    d.Height = 126000;
    return d;
}

namespace {

// The owned bit records whether a component or dimension owns the object when it is stored;
// OwnerChanged refreshes it later.
HandleMap::Entry EntryOf(THandle handle, Object* object) { return {handle, object->kind, !object->IsFree(), object}; }

}  // namespace

// The common case appends. A handle above both the array's last entry and the tree's last key
// keeps the array sorted, so it is pushed at the end without a search.
void HandleMap::insert_or_assign(THandle handle, Object* object) {
    if ((entries_.empty() || entries_.back().handle < handle) && (late_.empty() || late_.rbegin()->first < handle)) {
        entries_.push_back(EntryOf(handle, object));
        ++live_;
        return;
    }
    // A handle already in the array, live or a gap, is overwritten in place; filling a gap counts
    // the object as live again.
    auto it = entries_.begin() + (Find(handle) - entries_.cbegin());
    if (it != entries_.end()) {
        if (!it->object) ++live_;
        *it = EntryOf(handle, object);
        return;
    }
    // Otherwise the object joins the tree: a new key counts as live, while an existing key is only
    // replaced. Merging waits until the tree holds more than 64 entries and more than an eighth of
    // the array, e.g. 126 entries beside an array of 1000.
    if (late_.insert_or_assign(handle, EntryOf(handle, object)).second) ++live_;
    if (late_.size() > 64 && late_.size() > entries_.size() / 8) MergeLate();
}

// Erasing from the array leaves a gap. The other entries, and iterators standing on them,
// therefore stay where they are until a sweep.
size_t HandleMap::erase(THandle handle) {
    auto it = entries_.begin() + (Find(handle) - entries_.cbegin());
    if (it == entries_.end()) {
        const size_t erased = late_.erase(handle);
        live_ -= erased;
        return erased;
    }
    // Erasing a gap removes nothing and returns 0.
    if (!it->object) return 0;
    it->object = nullptr;
    --live_;
    SweepGaps();
    return 1;
}

size_t HandleMap::count(THandle handle) const {
    auto it = Find(handle);
    return it != entries_.end() ? (it->object ? 1 : 0) : late_.count(handle);
}

void HandleMap::OwnerChanged(const Object& object) {
    if (Entry* e = Live(object.handle)) e->owned = !object.IsFree();
}

// Finds the first entry above the handle in both the array and the tree; the iterator then takes
// from whichever of the two is lower.
HandleMap::const_iterator HandleMap::upper_bound(THandle handle) const {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), handle,
                               [](THandle h, const Entry& e) { return h < e.handle; });
    return At(entries_.data() + (it - entries_.begin()), late_.upper_bound(handle));
}

// The array's entry of a handle, a gap or an object; none when the handle
// is not in the array.
std::vector<HandleMap::Entry>::const_iterator HandleMap::Find(THandle handle) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), handle,
                               [](const Entry& e, THandle h) { return e.handle < h; });
    return it != entries_.end() && it->handle == handle ? it : entries_.end();
}

// The entry of an object in the index, in the array or beside it.
HandleMap::Entry* HandleMap::Live(THandle handle) {
    auto it = entries_.begin() + (Find(handle) - entries_.cbegin());
    if (it != entries_.end()) return it->object ? &*it : nullptr;
    auto late = late_.find(handle);
    return late == late_.end() ? nullptr : &late->second;
}

// Trailing gaps are dropped first, which lets later appends take the fast path again. The
// remaining gaps are compacted only when there are more than 64 of them and more gaps than live
// array entries.
void HandleMap::SweepGaps() {
    while (!entries_.empty() && !entries_.back().object) entries_.pop_back();
    // The live entries in the array are the live count less those waiting in the tree.
    const size_t inArray = live_ - late_.size();
    const size_t gaps = entries_.size() - inArray;
    if (gaps > 64 && gaps > inArray)
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.object; }),
                       entries_.end());
}

// Rebuilds the array as a sorted merge of its live entries with the tree's, dropping every gap,
// then empties the tree.
void HandleMap::MergeLate() {
    std::vector<Entry> merged;
    merged.reserve(live_);
    auto late = late_.begin();
    for (const Entry& e : entries_) {
        if (!e.object) continue;
        for (; late != late_.end() && late->first < e.handle; ++late) merged.push_back(late->second);
        merged.push_back(e);
    }
    for (; late != late_.end(); ++late) merged.push_back(late->second);
    entries_ = std::move(merged);
    late_.clear();
}

// Whether adding or removing the object changes what the rule look-ups answer.
static bool ShapesRules(const Object& o) { return o.kind == KindRule || o.kind == KindClass; }

// Rule and class objects bump the document's rules version so the rule look-ups rebuild. Every
// insert notes a board change and an index change before the indexes move.
void Content::Insert(Object* o) {
    if (document && ShapesRules(*o)) document->RulesChanged();
    NoteBoardChange();
    IndexChanges::Note();
    o->content = this;
    all.insert_or_assign(o->handle, o);
    // Kinds are taken modulo KindCount so that any kind value maps into the fixed array.
    byKind[o->kind % KindCount].insert_or_assign(o->handle, o);
    byLayer[o->layer].insert_or_assign(o->handle, o);
}

void Content::Erase(Object* o) {
    if (document && ShapesRules(*o)) document->RulesChanged();
    NoteBoardChange();
    IndexChanges::Note();
    all.erase(o->handle);
    byKind[o->kind % KindCount].erase(o->handle);
    // The layer's index is looked up rather than subscripted, so erasing never creates an empty
    // layer entry.
    auto it = byLayer.find(o->layer);
    if (it != byLayer.end()) it->second.erase(o->handle);
    o->content = nullptr;
}

void Content::ChangeLayer(Object* o, THostLayer newLayer) {
    NoteBoardChange();
    IndexChanges::Note();
    auto it = byLayer.find(o->layer);
    if (it != byLayer.end()) it->second.erase(o->handle);
    o->layer = newLayer;
    byLayer[newLayer].insert_or_assign(o->handle, o);
}

// Only the owned bit of existing live entries changes.
void Content::OwnerChanged(const Object& o) {
    all.OwnerChanged(o);
    byKind[o.kind % KindCount].OwnerChanged(o);
    auto it = byLayer.find(o.layer);
    if (it != byLayer.end()) it->second.OwnerChanged(o);
}

// A layer state is made on first use with the layer's name and the default dielectric; later calls
// return the same state.
LayerState& Document::Layer(THostLayer layer) {
    auto it = layers.find(layer);
    if (it != layers.end()) return it->second;
    LayerState& s = layers[layer];
    s.name = LayerName(layer);
    s.dielectric = DefaultDielectric();
    return s;
}

namespace {

// Calls `make` with a null pointer of the values type of the kind; false for
// a kind without values.
template <typename F>
bool WithValuesType(uint8_t kind, F make) {
    switch (kind) {
    case KindTrack:
    case KindEmbeddedBoard:
        make(static_cast<TrackData*>(nullptr));
        return true;
    case KindArc:
        make(static_cast<ArcData*>(nullptr));
        return true;
    case KindFill:
        make(static_cast<FillData*>(nullptr));
        return true;
    case KindVia:
        make(static_cast<ViaData*>(nullptr));
        return true;
    case KindPad:
        make(static_cast<PadData*>(nullptr));
        return true;
    case KindText:
        make(static_cast<TextData*>(nullptr));
        return true;
    case KindComponent:
        make(static_cast<ComponentData*>(nullptr));
        return true;
    case KindNet:
        make(static_cast<NetData*>(nullptr));
        return true;
    case KindClass:
        make(static_cast<ClassData*>(nullptr));
        return true;
    case KindRule:
        make(static_cast<RuleData*>(nullptr));
        return true;
    case KindPolygon:
    case KindBoardOutline:
    case KindRegion:
    case KindSplitPlane:
    case KindComponentBody:
        make(static_cast<OutlineData*>(nullptr));
        return true;
    case KindDimension:
    case KindCoordinate:
        make(static_cast<DimensionData*>(nullptr));
        return true;
    default:
        return false;
    }
}

// Gives the layer that a newly created or reset object of each kind starts on; kinds not listed
// get 0.
THostLayer DefaultLayer(uint8_t kind) {
    switch (kind) {
    case KindTrack:
    case KindEmbeddedBoard:
    case KindArc:
    case KindFill:
    case KindComponent:
    case KindPolygon:
    case KindRegion:
        return TopLayer;
    case KindVia:
    case KindPad:
        return MultiLayer;
    case KindText:
        return TopOverlay;
    case KindBoardOutline:
        return KeepOutLayer;
    case KindSplitPlane:
        return FirstPlaneId;
    case KindComponentBody:
    case KindDimension:
    case KindCoordinate:
        return Mechanical1;
    default:
        return 0;
    }
}

// The room a block holds behind the object is the size of the kind's values, or 0 for a kind
// without values.
size_t RoomFor(uint8_t kind) {
    size_t room = 0;
    WithValuesType(kind, [&](auto* type) { room = sizeof(*type); });
    return room;
}

// Recomputes the size a block was allocated with from the object's room, so the block is freed
// with the same size.
size_t BlockSize(const Object& o) { return ObjectRoomOffset + o.room; }

}  // namespace

void* Object::Room() { return reinterpret_cast<std::byte*>(this) + ObjectRoomOffset; }

Database::Database() = default;

// Runs the destructor of each object still alive, which drops its values; null slots belong to
// destroyed objects.
Database::~Database() {
    for (Object* o : objects_)
        if (o) o->~Object();
}

Document* Database::FindBoard(THandle handle) const {
    auto it = boards_.find(handle);
    return it == boards_.end() ? nullptr : it->second;
}

// The object is constructed in a store block sized for it plus its values. `room` is set before
// SetDefaults so that MakeValues finds enough room and puts the values inside the block.
Object& Database::Create(uint8_t kind) {
    const size_t room = RoomFor(kind);
    Object* o = new (store_.Allocate(ObjectRoomOffset + room)) Object();
    o->room = static_cast<uint16_t>(room);
    o->handle = NewHandle();
    o->kind = kind;
    SetDefaults(*o);
    // The table slot is the handle less base_. Handles also go to documents and iterators, so the
    // table may hold null slots between objects.
    const size_t slot = o->handle - base_;
    if (objects_.size() <= slot) objects_.resize(slot + 1);
    objects_[slot] = o;
    ++live_;
    return *o;
}

// Resets an object to its kind's defaults. Rule and class objects in a document bump its rules
// version first; then the fields are cleared and the values are rebuilt as a fresh object of the
// kind's values type.
void Database::SetDefaults(Object& o) {
    if (o.content && o.content->document && ShapesRules(o)) o.content->document->RulesChanged();
    NoteBoardChange();
    o.p = {};
    o.stateFlags = 0;
    o.extraWord = 0;
    o.extraByte = 0;
    o.bits2 = 0;
    o.bits3 = 0;
    o.DropValues();
    WithValuesType(o.kind, [&](auto* type) { o.MakeValues<std::remove_pointer_t<decltype(type)>>(); });
    const THostLayer layer = DefaultLayer(o.kind);
    // A placed object moves through its content so its layer indexes follow; an unplaced object
    // just takes the layer.
    if (o.content)
        o.content->ChangeLayer(&o, layer);
    else
        o.layer = layer;
    // Setting net 0 takes a pad out of its old net's children.
    SetNet(o, 0);
}

// A net is treated as an owner only of a pad, since only pads are added to a net's children. A
// handle of 0 or of a destroyed object finds no owner.
void Database::RemoveFromOwners(Object& o) {
    for (THandle owner : {o.component, o.ownerGroup, o.kind == KindPad ? o.net : THandle(0)}) {
        if (Object* parent = Find(owner)) parent->children.erase(o.handle);
    }
}

void Database::Destroy(Object& o) {
    NoteBoardChange();
    IndexChanges::Note();
    // A net's pads outlive the net and are only detached. Any other object destroys its children
    // first; each child's Destroy erases it from this object's children through RemoveFromOwners,
    // which empties the map and ends the loop.
    if (o.kind == KindNet) {
        for (const auto& [h, pad] : o.children) pad->net = 0;
        o.children.clear();
    } else {
        // Primitives die with their component, drawings with their dimension.
        while (!o.children.empty()) Destroy(*o.children.begin()->second);
    }
    // The object leaves its content and its owners' children before its slot is cleared and its
    // block freed.
    if (o.content) o.content->Erase(&o);
    RemoveFromOwners(o);
    objects_[o.handle - base_] = nullptr;
    // The block size is read before the destructor runs, because it depends on `room`.
    const size_t size = BlockSize(o);
    o.~Object();
    store_.Free(&o, size);
    // With no object left, the table is emptied and its memory returned, the store is released,
    // and base_ moves to the next handle, so earlier handles find nothing.
    if (--live_ == 0) {
        objects_.clear();
        objects_.shrink_to_fit();
        store_.Release();
        base_ = nextHandle_;
    }
}

// Places an object and those of its children not yet placed into one content. A net's children,
// its pads, are left to be placed on their own.
static void InsertWithChildren(Content& c, Object& o) {
    c.Insert(&o);
    if (o.kind == KindNet) return;
    for (const auto& [h, child] : o.children)
        if (!child->content) c.Insert(child);
}

bool Database::Place(Document& board, Object& o) {
    // An object that is already placed, or one of kind none, is refused.
    if (o.content || o.kind == KindNone) return false;
    InsertWithChildren(board.Current(), o);
    return true;
}

// Attaches an object to a container. A component takes any object not yet in a component except
// another component or a net. A dimension or coordinate takes a track, arc or text not yet drawing
// one. A net takes the listed copper kinds through SetNet only. Anything else, including an object
// placed into itself, is refused.
bool Database::Place(Object& container, Object& o) {
    if (&container == &o) return false;
    switch (container.kind) {
    case KindComponent:
        if (o.component != 0 || o.kind == KindComponent || o.kind == KindNet) return false;
        o.component = container.handle;
        break;
    case KindDimension:
    case KindCoordinate:
        if (o.ownerGroup != 0 || (o.kind != KindTrack && o.kind != KindArc && o.kind != KindText)) return false;
        o.ownerGroup = container.handle;
        break;
    case KindNet:
        if (o.kind != KindPad && o.kind != KindVia && o.kind != KindTrack && o.kind != KindArc &&
            o.kind != KindFill && o.kind != KindPolygon && o.kind != KindRegion && o.kind != KindSplitPlane)
            return false;
        SetNet(o, container.handle);
        return true;
    default:
        return false;
    }
    // Once attached, a placed object's index entries learn that it is owned. An unplaced object
    // follows a placed container into its content, along with its own children.
    container.children.insert_or_assign(o.handle, &o);
    if (o.content) o.content->OwnerChanged(o);
    if (container.content && !o.content) InsertWithChildren(*container.content, o);
    return true;
}

// Takes an object, and those of its children in the same content, out of that content; a net's
// pads stay. Owner links are kept.
bool Database::Unplace(Object& o) {
    if (!o.content) return false;
    Content* c = o.content;
    c->Erase(&o);
    if (o.kind != KindNet)
        for (const auto& [h, child] : o.children)
            if (child->content == c) c->Erase(child);
    return true;
}

// A handle that does not name a net becomes 0. Only a pad's membership is mirrored in the net's
// children, and only when its net actually changes; other kinds just record the handle.
void Database::SetNet(Object& o, THandle net) {
    Object* newNet = Find(net);
    if (newNet && newNet->kind != KindNet) newNet = nullptr;
    THandle value = newNet ? net : 0;
    if (o.kind == KindPad && o.net != value) {
        if (Object* old = Find(o.net)) old->children.erase(o.handle);
        if (newNet) newNet->children.insert_or_assign(o.handle, &o);
    }
    o.net = value;
}

void Database::SetLayer(Object& o, THostLayer layer) {
    if (o.layer == layer) return;
    if (o.content)
        o.content->ChangeLayer(&o, layer);
    else
        o.layer = layer;
}

// A document without a board handle gets one from the object handle sequence, so it never collides
// with an object's handle.
Document& Database::AddDocument(std::unique_ptr<Document> document) {
    Document& d = *document;
    if (d.board == 0) d.board = NewHandle();
    boards_[d.board] = &d;
    documents_.push_back(std::move(document));
    return d;
}

// Destroys every object in each content, then the iterators over the board or over containers now
// gone, and finally the document itself.
void Database::CloseDocument(Document& document) {
    IndexChanges::Note();
    for (auto& content : document.contents) {
        // Handles are collected first, because destroying changes the index being walked. A handle
        // may already be gone, destroyed along with its component, hence the Find.
        std::vector<THandle> handles;
        handles.reserve(content->all.size());
        for (const auto& entry : content->all) handles.push_back(entry.first);
        // Destroying a component takes its primitives with it.
        for (THandle h : handles)
            if (Object* o = Find(h)) Destroy(*o);
    }
    const THandle board = document.board;
    // The board is still registered while iterators are filtered, so FindBoard would still find
    // it; the explicit comparison with the board is what drops its iterators.
    std::erase_if(iterators_, [&](const auto& entry) {
        const THandle container = entry.second->container;
        return container == board || (!Find(container) && !FindBoard(container));
    });
    boards_.erase(board);
    if (current_ == &document) current_ = nullptr;
    std::erase_if(documents_, [&](const auto& d) { return d.get() == &document; });
    // If the closed document was current, the last remaining document becomes current.
    if (!current_ && !documents_.empty()) current_ = documents_.back().get();
}

Document* Database::DocumentOf(const Object& o) const { return o.content ? o.content->document : current_; }

// Handles only grow, so appending keeps iterators_ sorted for the binary search in IteratorAt.
THandle Database::AddIterator(Iterator it) {
    THandle h = NewHandle();
    iterators_.emplace_back(h, std::make_unique<Iterator>(std::move(it)));
    return h;
}

std::vector<std::pair<THandle, std::unique_ptr<Iterator>>>::iterator Database::IteratorAt(THandle handle) {
    auto it = std::lower_bound(iterators_.begin(), iterators_.end(), handle,
                               [](const auto& entry, THandle h) { return entry.first < h; });
    return it != iterators_.end() && it->first == handle ? it : iterators_.end();
}

Iterator* Database::FindEarlierIterator(THandle handle) {
    auto it = IteratorAt(handle);
    return it == iterators_.end() ? nullptr : it->second.get();
}

bool Database::DestroyIterator(THandle handle) {
    auto it = IteratorAt(handle);
    if (it == iterators_.end()) return false;
    iterators_.erase(it);
    return true;
}

// A component counts as flipped exactly when it sits on BottomLayer; one without component values
// has rotation 0.
Placement PlacementOf(const Object& component) {
    Placement p;
    p.position = component.p;
    p.rotation = component.comp() ? component.comp()->rotation : 0;
    p.bottom = component.layer == BottomLayer;
    return p;
}

namespace {

// Carries every vertex and centre with the placement change, and for arc segments their angles as
// well.
void CarryOutline(std::vector<Segment>& outline, const PlacementChange& change) {
    for (Segment& s : outline) {
        s.v = change.Apply(s.v);
        s.c = change.Apply(s.c);
        if (s.kind == 1) change.ApplyArc(s.angle1, s.angle2);
    }
}

// Swaps the top and bottom shapes and, in a full stack, each layer with its flipped counterpart.
// The `other > l` test swaps each pair only once, since a second swap would undo the first.
void FlipPadStack(PadData& pad) {
    std::swap(pad.top, pad.bottom);
    if (!pad.stack) return;
    auto& stack = *pad.stack;
    for (THostLayer l = 1; l < LayerTableSize; ++l) {
        THostLayer other = FlippedLayer(l);
        if (other > l) std::swap(stack[l], stack[other]);
    }
}

// A text's image moves with the primitives. A mirrored text is the unmirrored
// one mirrored left to right about its point, so its baseline runs at 180
// degrees less its rotation: the baseline is carried, and the rotation that
// shows it read back.
void CarryText(TextData& text, const PlacementChange& change) {
    // Example: a mirrored text at rotation 30 has its baseline at 150. That direction is carried,
    // the mirror flag is toggled if the change mirrors, and a text still mirrored gets its
    // rotation back as 180 less the carried baseline, normalized.
    const double baseline = change.ApplyDirection(text.mirrored ? 180 - text.rotation : text.rotation);
    if (change.Mirrors()) text.mirrored = !text.mirrored;
    text.rotation = text.mirrored ? NormalizeAngle(180 - baseline) : baseline;
}

}  // namespace

void CarryPrimitive(Database& db, Object& o, const PlacementChange& change) {
    NoteBoardChange();
    // A fill's rectangle keeps its size: only its centre moves, and the turn goes into its
    // rotation.
    if (o.fill()) {
        // A fill turns about its centre; its corners stay those of the unturned rectangle.
        Point half{(o.fill()->p2.x - o.p.x) / 2, (o.fill()->p2.y - o.p.y) / 2};
        Point centre = change.Apply({o.p.x + half.x, o.p.y + half.y});
        o.p = {centre.x - half.x, centre.y - half.y};
        o.fill()->p2 = {centre.x + half.x, centre.y + half.y};
        o.fill()->rotation = change.ApplyDirection(o.fill()->rotation);
    } else {
        o.p = change.Apply(o.p);
    }
    if (o.track()) o.track()->p2 = change.Apply(o.track()->p2);
    if (o.arc()) change.ApplyArc(o.arc()->start, o.arc()->end);
    if (o.pad()) {
        o.pad()->rotation = change.ApplyDirection(o.pad()->rotation);
        if (change.Mirrors()) FlipPadStack(*o.pad());
    }
    if (o.via() && change.Mirrors()) {
        o.via()->startLayer = static_cast<uint8_t>(FlippedLayer(o.via()->startLayer));
        o.via()->endLayer = static_cast<uint8_t>(FlippedLayer(o.via()->endLayer));
        // Mirroring swaps the via's sizes for signal layer ids 1 and 32, along with its flipped
        // span.
        std::swap(o.via()->sizes[1], o.via()->sizes[32]);
    }
    if (o.text()) CarryText(*o.text(), change);
    if (o.shape()) CarryOutline(o.shape()->outline, change);
    // The layer is flipped through SetLayer so the content's layer indexes follow.
    if (change.Mirrors()) db.SetLayer(o, FlippedLayer(o.layer));
}

void CarryPrimitives(Database& db, Object& component, const Placement& from, const Placement& to) {
    PlacementChange change(from, to);
    for (const auto& [h, child] : component.children) CarryPrimitive(db, *child, change);
}

}  // namespace hostpcb

namespace hostpcb {

// Signal layers are compared with the via's span by table index. An internal plane is reached only
// when it lies between the via's two ends in the document's layer stack.
bool ViaReaches(const Database& db, const Object& via, THostLayer layer) {
    int lo = std::min(via.via()->startLayer, via.via()->endLayer), hi = std::max(via.via()->startLayer, via.via()->endLayer);
    int id = LayerTableIndex(layer);
    if (id >= 1 && id <= 32) return id >= lo && id <= hi;
    if (!IsInternalPlane(layer)) return false;
    Document* doc = db.DocumentOf(via);
    // Without a document, a plane counts as reached only by a via spanning 1 to 32.
    if (!doc) return lo == 1 && hi == 32;
    // The plane must come after one end of the via and before the other.
    bool inside = false;
    int steps = 0;
    // The walk follows each layer's `next` and stops at 0 or after 200 steps, so a looped chain
    // cannot hang it. Meeting one end opens the span, and meeting the other end before the plane
    // returns false.
    for (THostLayer l = TopLayer; l != 0 && steps < 200; l = doc->Layer(l).next, ++steps) {
        if (l == lo || l == hi) {
            if (inside) return false;
            inside = true;
        } else if (l == layer) {
            return inside;
        }
    }
    return false;
}

}  // namespace hostpcb
