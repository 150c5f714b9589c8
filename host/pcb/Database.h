// The PCB editor's in-memory database: open documents, their boards (or, for
// a footprint library, one board content per footprint) and every object by
// handle. Handles are never reused while the module is loaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Geometry.h"
#include "Layers.h"
#include "ObjectStore.h"
#include "board/PcbApi.h"

namespace hostpcb {

using pcbapi::THandle;

enum Kind : uint8_t {
    KindNone = 0,
    KindArc = 1,
    KindPad = 2,
    KindVia = 3,
    KindTrack = 4,
    KindText = 5,
    KindFill = 6,
    KindFromTo = 7,
    KindNet = 8,
    KindComponent = 9,
    KindPolygon = 10,
    KindRegion = 11,
    KindComponentBody = 12,
    KindDimension = 13,
    KindCoordinate = 14,
    KindClass = 15,
    KindRule = 16,
    KindManualFromTo = 17,
    KindDifferentialPair = 18,
    KindViolation = 19,
    KindEmbedded = 20,
    KindEmbeddedBoard = 21,
    KindSplitPlane = 22,
    KindBoardOutline = 26,
};
constexpr int KindCount = 32;

const char* KindName(uint8_t kind);
bool IsCreatableKind(uint8_t kind);

constexpr int LayerTableSize = 83;

struct PadShape {
    uint8_t shape = 1;
    int32_t x = 600000, y = 600000;
    uint8_t cornerPercent = 50;
};

// The plane connection and mask values of a pad or via. Values the object
// does not set itself come from the board's rules.
struct PadCache {
    int32_t connection = 1;  // 0 none, 1 relief, 2 direct
    int32_t conductorWidth = 100000;
    int32_t entries = 4;
    int32_t airGap = 100000;
    int32_t expansion = 200000;
    int32_t clearance = 200000;
    int32_t solderMask = 40000;
    int32_t pasteMask = 0;
    // Which values the object sets itself (one bit per value, in the order
    // above); the others follow the rules.
    uint8_t own = 0;
};
enum PadCacheBit : uint8_t {
    CacheConnection = 1,
    CacheConductor = 2,
    CacheEntries = 4,
    CacheAirGap = 8,
    CacheExpansion = 16,
    CacheClearance = 32,
    CacheSolderMask = 64,
    CachePasteMask = 128,
};

struct PlaneConnections {
    bool own = false;       // set explicitly; else derived from the net
    uint32_t planes = 0;    // bit n-1: InternalPlane n (1 to 16)
};

struct Segment {
    uint8_t kind = 0;  // 0 edge, 1 arc
    Point v, c;
    int32_t radius = 0;
    double angle1 = 0, angle2 = 0;
};

// The values of an object's own kind; an object holds one kind of them.
// `Tag` tells the kinds apart.
struct KindValues {
    virtual ~KindValues() = default;
};

struct TrackData : KindValues {
    static constexpr uint8_t Tag = 1;
    Point p2;
    int32_t width = 100000;
    THandle further1 = 0, further2 = 0;
};
struct ArcData : KindValues {
    static constexpr uint8_t Tag = 2;
    int32_t radius = 500000;
    double start = 0, end = 360;
    int32_t width = 100000;
    THandle further = 0;
};
struct FillData : KindValues {
    static constexpr uint8_t Tag = 3;
    Point p2;
    double rotation = 0;
    THandle further = 0;
};
struct ViaData : KindValues {
    static constexpr uint8_t Tag = 4;
    int32_t size = 500000, hole = 280000;
    uint8_t startLayer = 1, endLayer = 32;
    uint8_t flag1 = 0, flag2 = 0;
    uint8_t stackMode = 0;
    std::array<int32_t, 33> sizes{};  // per signal layer id 1..32; 0 = `size`
    PadCache cache;
    PlaneConnections planes;
};
struct PadData : KindValues {
    static constexpr uint8_t Tag = 5;
    PadShape top, mid, bottom;
    int32_t hole = 300000;
    std::string name;
    double rotation = 0;
    uint8_t flag1 = 0, flag2 = 0;
    pcbapi::TPadFurtherValues further;
    uint8_t stackMode = 0;
    // The full stack (stack mode 2, or set layer by layer); none: from top, mid, bottom.
    std::unique_ptr<std::array<PadShape, LayerTableSize>> stack;
    PadCache cache;
    PlaneConnections planes;
};
struct TextData : KindValues {
    static constexpr uint8_t Tag = 6;
    int32_t size = 600000, width = 100000;
    int32_t font = 1;
    double rotation = 0;
    bool mirrored = false;
    std::string text;
    THandle further = 0;
    std::string fontName = "Arial";
    std::array<uint8_t, 4> ttFlags{};  // use TrueType, bold, italic, inverted
    int32_t ttLength = 200000;
    pcbapi::TBarCodeRecord barcode;
};
struct ComponentData : KindValues {
    static constexpr uint8_t Tag = 7;
    double rotation = 0;
    THandle nameText = 0, commentText = 0;
    std::string pattern;
    bool nameOn = true, commentOn = false;
    int32_t channelOffset = 0, componentKind = 0;
    pcbapi::TComponentExRecord ex;
    std::array<std::string, 8> sourceLinks;
    std::string model;
    int32_t modelValue = 0;
};
struct NetData : KindValues {
    static constexpr uint8_t Tag = 8;
    std::string name;
    uint8_t flag1 = 0, flag2 = 0;
};
struct ClassData : KindValues {
    static constexpr uint8_t Tag = 9;
    std::string name;
    uint8_t memberKind = 0, superClass = 0;
    std::vector<std::string> members;
};
struct ScopeExpr;
struct RuleData : KindValues {
    static constexpr uint8_t Tag = 10;
    uint8_t ruleKind = 0;
    std::string name;
    std::string scope1 = "All", scope2 = "All";
    std::shared_ptr<const ScopeExpr> parsed1, parsed2;  // none: does not parse, selects nothing
    bool enabled = true;
    int32_t priority = 1;
    uint8_t flag2 = 0;
    std::array<int32_t, 4> values{};  // by kind: gap; min max preferred; max min; hole diameter; expansion
    uint8_t style = 0;                // routing via style
    pcbapi::TConfinementRecord room;
    std::unique_ptr<std::array<uint8_t, 512>> data;  // the generic record, once written
};
struct OutlineData : KindValues {
    static constexpr uint8_t Tag = 11;
    std::vector<Segment> outline;
    uint8_t removeDead = 0;
    int32_t grid = 200000, trackWidth = 100000;
    uint8_t hatch = 5;
    std::array<uint8_t, 4> furtherBytes{};
    int32_t furtherInt = 0;
    uint8_t regionKind = 0;
    int32_t height = 0;
};
struct DimensionReference {
    THandle object = 0;
    Point point;
    int32_t further = 0;
};
struct DimensionData : KindValues {
    static constexpr uint8_t Tag = 12;
    uint8_t type = 1;
    int32_t lineWidth = 100000;
    std::string textFormat = "10mil";
    uint8_t unitCode = 0;
    int32_t precision = 2;
    uint8_t unitStyle = 0;
    int32_t textHeight = 600000, textWidth = 60000;
    std::vector<DimensionReference> references;
    pcbapi::TExtDimensionRecord ext;
    double angle = 0;
    std::array<int32_t, 4> values{};
    std::array<uint8_t, 2> flags{};
    std::vector<Point> textLocations;
    std::array<int32_t, 6> further{};  // coordinates
};

struct Content;
struct Document;
class SpatialIndex;
struct Object;

// Counts the changes of the indexes that iterators walk (a content's, an
// object's children): an iterator resumes from where it stands only while
// the count is the one of its last step.
class IndexChanges {
public:
    static void Note() { ++count_; }
    static uint64_t Count() { return count_; }

private:
    static inline uint64_t count_ = 1;
};

// Objects by handle, in handle order: the part of a std::map<THandle,
// Object*> that a content's indexes and an object's children use. Objects
// mostly join at the end, as handles only grow, so a sorted array serves, at
// 16 bytes an object where a tree node takes 64, and a walk reads memory in
// order. A removed object leaves a gap that its return fills; gaps are swept
// out once they outnumber the objects, so walking stays in proportion. An object
// that joins behind the last one without a gap of its own (one moved onto a
// layer, one placed again) waits in a tree beside the array, so that joining
// never shifts the array; the tree is merged into the array once it has grown
// to an eighth of it, and a walk takes from both in handle order.
class HandleMap {
public:
    using value_type = std::pair<THandle, Object*>;
    // What an iterator asks of every object it passes, kept in the entry (in
    // room the alignment leaves free) so that it passes by without a visit:
    // the object's kind and whether a component or a dimension owns it.
    struct Entry {
        THandle handle = 0;
        uint8_t kind = 0;
        bool owned = false;
        Object* object = nullptr;  // none: a gap
    };
    using Late = std::map<THandle, Entry>;

    class const_iterator {
    public:
        const_iterator() = default;
        const_iterator(const Entry* at, const Entry* end, Late::const_iterator late, Late::const_iterator lateEnd)
            : at_(at), end_(end), late_(late), lateEnd_(lateEnd) {
            SkipGaps();
        }
        const Entry& entry() const { return FromLate() ? late_->second : *at_; }
        value_type operator*() const { return {entry().handle, entry().object}; }
        struct Arrow {
            value_type pair;
            const value_type* operator->() const { return &pair; }
        };
        Arrow operator->() const { return {**this}; }
        const_iterator& operator++() {
            if (FromLate()) {
                ++late_;
            } else {
                ++at_;
                SkipGaps();
            }
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_ && late_ == other.late_; }

    private:
        const Entry* at_ = nullptr;
        const Entry* end_ = nullptr;
        Late::const_iterator late_{}, lateEnd_{};
        bool FromLate() const { return late_ != lateEnd_ && (at_ == end_ || late_->first < at_->handle); }
        void SkipGaps() {
            while (at_ != end_ && !at_->object) ++at_;
        }
    };

    void insert_or_assign(THandle handle, Object* object);
    size_t erase(THandle handle);
    size_t count(THandle handle) const;
    // Takes in that the object's owner changed.
    void OwnerChanged(const Object& object);
    const_iterator upper_bound(THandle handle) const;
    const_iterator begin() const { return At(entries_.data(), late_.begin()); }
    const_iterator end() const { return At(entries_.data() + entries_.size(), late_.end()); }
    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

private:
    std::vector<Entry> entries_;  // by handle
    Late late_;                   // joined behind the array's last entry, to be merged
    size_t live_ = 0;             // objects in both

    const_iterator At(const Entry* at, Late::const_iterator late) const {
        return {at, entries_.data() + entries_.size(), late, late_.end()};
    }
    std::vector<Entry>::const_iterator Find(THandle handle) const;
    Entry* Live(THandle handle);
    void SweepGaps();
    void MergeLate();
};

// The children of an object, by handle. Most objects have none (tracks,
// texts, pads): the index is made for the first child, so that an object
// without children holds one pointer, not an empty index.
class ChildMap {
public:
    using Map = HandleMap;

    const Map& All() const { return map_ ? *map_ : Empty(); }
    Map::const_iterator begin() const { return All().begin(); }
    Map::const_iterator end() const { return All().end(); }
    size_t size() const { return map_ ? map_->size() : 0; }
    bool empty() const { return size() == 0; }
    size_t count(THandle handle) const { return map_ ? map_->count(handle) : 0; }
    size_t erase(THandle handle) {
        IndexChanges::Note();
        return map_ ? map_->erase(handle) : 0;
    }
    void clear() {
        IndexChanges::Note();
        map_.reset();
    }
    void insert_or_assign(THandle handle, Object* object) {
        IndexChanges::Note();
        if (!map_) map_ = std::make_unique<Map>();
        map_->insert_or_assign(handle, object);
    }

private:
    std::unique_ptr<Map> map_;

    static const Map& Empty() {
        static const Map none;
        return none;
    }
};

// One host object. The kind's own values live in the member of its kind.
// What most queries read lies in the first 64 bytes, one cache line of a
// block (the values' tag and pointer among them); children and the values
// follow.
struct Object {
    THandle handle = 0;
    uint8_t kind = 0;
    uint8_t valuesTag = 0;  // see `values`
    bool valuesInRoom = false;
    uint8_t extraByte = 0;
    Content* content = nullptr;  // where it is placed; none for an unplaced object
    Point p;
    THostLayer layer = 0;
    THandle net = 0;
    THandle component = 0;
    THandle ownerGroup = 0;  // the dimension or coordinate it draws
    uint16_t stateFlags = 0;
    int16_t extraWord = 0;
    uint8_t bits2 = 0;
    uint16_t bits3 = 0;

    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() { DropValues(); }

    // The values of its kind, none for a kind without; the accessor of
    // another kind gives none. They lie in the room behind the object that
    // its block holds for them (`room` bytes), else on their own.
    KindValues* values = nullptr;
    uint16_t room = 0;

    static constexpr size_t RoomAlignment = 16;

    template <typename T>
    T* As() const {
        return valuesTag == T::Tag ? static_cast<T*>(values) : nullptr;
    }
    template <typename T>
    void MakeValues() {
        static_assert(alignof(T) <= RoomAlignment);
        DropValues();
        valuesInRoom = sizeof(T) <= room;
        values = valuesInRoom ? new (Room()) T() : new T();
        valuesTag = T::Tag;
    }
    void DropValues() {
        if (valuesInRoom)
            values->~KindValues();
        else
            delete values;
        values = nullptr;
        valuesTag = 0;
        valuesInRoom = false;
    }
    TrackData* track() const { return As<TrackData>(); }  // tracks, embedded boards (second corner)
    ArcData* arc() const { return As<ArcData>(); }
    FillData* fill() const { return As<FillData>(); }
    ViaData* via() const { return As<ViaData>(); }
    PadData* pad() const { return As<PadData>(); }
    TextData* text() const { return As<TextData>(); }
    ComponentData* comp() const { return As<ComponentData>(); }
    NetData* netData() const { return As<NetData>(); }
    ClassData* cls() const { return As<ClassData>(); }
    RuleData* rule() const { return As<RuleData>(); }
    OutlineData* shape() const { return As<OutlineData>(); }    // polygons, outlines, split planes, regions, bodies
    DimensionData* dim() const { return As<DimensionData>(); }  // dimensions and coordinates

    // Children, in host order: a component's primitives, a net's pads, the
    // drawing of a dimension or coordinate.
    ChildMap children;

    bool IsFree() const { return component == 0 && ownerGroup == 0; }

private:
    // Out of line: the compiler cannot tell that the room lies within the
    // block of an object that has one.
    void* Room();
};

static_assert(offsetof(Object, values) + sizeof(Object::values) <= 64);

// Where the room behind an object starts, from the start of its block.
constexpr size_t ObjectRoomOffset =
    (sizeof(Object) + Object::RoomAlignment - 1) / Object::RoomAlignment * Object::RoomAlignment;

// The objects of a board, or of one footprint of a library, indexed for the
// iterators. Host order is handle order.
struct Content {
    Document* document = nullptr;
    std::string footprintName;
    HandleMap all;
    std::array<HandleMap, KindCount> byKind;
    std::unordered_map<THostLayer, HandleMap> byLayer;
    // Made by the first spatial query.
    std::shared_ptr<SpatialIndex> spatial;

    void Insert(Object* o);
    void Erase(Object* o);
    void ChangeLayer(Object* o, THostLayer newLayer);
    void OwnerChanged(const Object& o);
};

struct LayerState {
    std::string name;
    int32_t copper = 14000;
    bool enabled = false;
    uint8_t flag2 = 0;
    THostLayer previous = 0, next = 0;
    uint8_t further = 0;
    pcbapi::TDielectricRecord dielectric;
    std::string netName = "(No Net)";
    int32_t info = 0;
};

pcbapi::TDielectricRecord DefaultDielectric();

struct RuleIndex;

struct Document {
    THandle board = 0;
    std::string fileName;
    std::string sourcePath;
    std::string loadNote;  // what the loader noted about the description, for the user
    // Where the origin of the file the description was converted from lies.
    std::optional<std::pair<int32_t, int32_t>> sourceOrigin;
    bool isLibrary = false;
    bool imperial = true;
    THostLayer currentLayer = TopLayer;
    std::array<int32_t, 6> further{};
    pcbapi::TBoardGridsRecord grids;
    std::array<pcbapi::TBoardOptionsRecord, 5> options;  // output, Gerber, printer, placer, change order
    uint8_t splitPlaneMode = 1;
    std::vector<pcbapi::TLayerPairRecord> layerPairs;
    pcbapi::TDielectricRecord topDielectric, bottomDielectric;
    std::map<THostLayer, LayerState> layers;
    std::vector<std::unique_ptr<Content>> contents;  // one for a board, one per footprint of a library
    size_t current = 0;
    // Counts the changes of rules and classes; the rule look-ups' index
    // (Scope.cpp) is rebuilt when it has fallen behind.
    uint64_t rulesVersion = 0;
    mutable std::shared_ptr<const RuleIndex> ruleIndex;

    Content& Current() { return *contents[current]; }
    void RulesChanged() { ++rulesVersion; }
    LayerState& Layer(THostLayer layer);
};

// Walks a container's objects in host order; it survives objects being added
// and removed while it walks.
struct Iterator {
    THandle container = 0;
    size_t content = 0;  // for a board: the footprint it walks
    uint8_t kind = 0;
    uint8_t method = 0;
    THostLayer layer = 0;
    THandle cursor = 0;
    // Where the last step stopped, in the index it walked: the next step
    // goes on from there while no index has changed since (`standsAt`, the
    // count of IndexChanges then; 0 for none), instead of searching for the
    // cursor.
    uint64_t standsAt = 0;
    bool walksBoard = false;
    const HandleMap* index = nullptr;
    HandleMap::const_iterator standing;
    // Spatial iterators: a snapshot of the objects found.
    bool spatial = false;
    std::vector<THandle> found;
    size_t position = 0;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    THandle NewHandle() { return nextHandle_++; }

    Object* Find(THandle handle) const {
        return handle >= base_ && handle - base_ < objects_.size() ? objects_[handle - base_] : nullptr;
    }
    Document* FindBoard(THandle handle) const;
    Object& Create(uint8_t kind);  // unplaced, with host defaults
    void SetDefaults(Object& o);   // back to the host defaults of its kind
    void Destroy(Object& o);

    // Placing objects: into the current content of a board, or into a
    // component, dimension or coordinate (and its board).
    bool Place(Object& container, Object& o);
    bool Place(Document& board, Object& o);
    bool Unplace(Object& o);

    void SetNet(Object& o, THandle net);
    void SetLayer(Object& o, THostLayer layer);

    Document& AddDocument(std::unique_ptr<Document> document);
    // Destroys the document with every object in it and the iterators over
    // it. Handles are never given out twice, so a stale one finds nothing.
    void CloseDocument(Document& document);
    Document* Current() const { return current_; }
    void SetCurrent(Document* d) { current_ = d; }
    const std::vector<std::unique_ptr<Document>>& Documents() const { return documents_; }
    // The document of an object (its board's), the current one for an
    // unplaced object.
    Document* DocumentOf(const Object& o) const;

    THandle AddIterator(Iterator it);
    Iterator* FindIterator(THandle handle) {
        if (!iterators_.empty() && iterators_.back().first == handle) return iterators_.back().second.get();
        return FindEarlierIterator(handle);
    }
    bool DestroyIterator(THandle handle);

    size_t LiveObjects() const { return live_; }

private:
    THandle nextHandle_ = 1;
    // By handle from base_ on: handles are dense, and most of them name
    // objects. When the last object is gone the table starts afresh at the
    // next handle, so that a host opening and closing documents for ever
    // keeps a table the size of what is open.
    std::vector<Object*> objects_;
    THandle base_ = 0;
    ObjectStore store_;
    size_t live_ = 0;
    std::vector<std::unique_ptr<Document>> documents_;
    std::unordered_map<THandle, Document*> boards_;
    // In handle order, as handles only grow; a walk mostly steps the iterator
    // made last, which FindIterator tries first.
    std::vector<std::pair<THandle, std::unique_ptr<Iterator>>> iterators_;
    Document* current_ = nullptr;

    void RemoveFromOwners(Object& o);
    Iterator* FindEarlierIterator(THandle handle);
    std::vector<std::pair<THandle, std::unique_ptr<Iterator>>>::iterator IteratorAt(THandle handle);
};

// The placement of a component, from its own values.
Placement PlacementOf(const Object& component);

// Moves, turns and flips a component's primitives from one placement to
// another (mode 2 write-back of a component).
void CarryPrimitives(Database& db, Object& component, const Placement& from, const Placement& to);

// Whether a layer lies within a via's span, in the order of the layer stack.
bool ViaReaches(const Database& db, const Object& via, THostLayer layer);

// Moves, turns and flips one primitive as a placement change does.
void CarryPrimitive(Database& db, Object& o, const PlacementChange& change);

}  // namespace hostpcb
