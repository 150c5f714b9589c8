/*
 * Checks an exported file against the host's board and explains each object that did not get into
 * it. The host lists its objects, the file is parsed and its records are filed by kind, owner and
 * position in a spatial hash pool, and the export report is scanned for the warnings that account
 * for omissions. A comparison then gives each host object a verdict: written, perhaps in another
 * form, or left out with a reason. Each record it matches is taken from the pool, so no record
 * serves two objects. When some objects stay unexplained, the comparison runs again with the
 * file's points moved by the shift the export may have applied, and the better run is kept. The
 * result prints as a table or as JSON.
 */
#include "Audit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "OutputFile.h"
#include "common/Strings.h"
#include "reader/Placement.h"
#include "reader/Reader.h"

namespace hostapp {

// Result counts each left-out verdict whose reason reads so as unexplained; a nonzero count makes
// Audit try a shifted run and RunAudit return 8.
const char* const UnexplainedReason = "not found in the file, and no known reason";

namespace {

using common::UpperCase;
using orvexreader::NoItem;
using orvexreader::TDocument;
using orvexreader::TItem;
using orvexreader::TItemKind;

// Host units per mil: a host coordinate of 10000 is 1 mil, so Tolerance below is 2 mil and
// LibraryOrigin 50000 mil.
constexpr double UnitsPerMil = 10000;
// How far a point read back may lie from the host's: lengths are written to
// a thousandth of a mil, placements turn by angles written to a tenth of a
// degree.
constexpr double Tolerance = 2 * UnitsPerMil;
// An outline that begins with an arc begins on the first point of the arc's
// run, which lies within 10 mil of the outline's first vertex.
constexpr double OutlineTolerance = 11 * UnitsPerMil;
// Where the library workspace puts a footprint's origin, in x and in y; the
// listing gives a footprint's primitives relative to it.
constexpr double LibraryOrigin = 50000 * UnitsPerMil;
// The length to which the exporter shortens the names it defines.
constexpr size_t DefinedNameLimit = 30;

// Host object kinds.
enum : uint8_t {
    // The host's kind codes as HostPcbObjectInfo::Kind carries them; a code not listed here is
    // named Other.
    KArc = 1, KPad = 2, KVia = 3, KTrack = 4, KText = 5, KFill = 6, KComponent = 9, KPolygon = 10, KRegion = 11,
    KBody = 12, KDimension = 13, KCoordinate = 14, KRule = 16, KEmbeddedBoard = 21, KSplitPlane = 22, KOutline = 26,
};

// Objects of an unlisted kind still show among the left-out entries as Other, but Result gives
// them no row of the table, since it walks KindOrder only.
const char* KindName(uint8_t kind) {
    switch (kind) {
    case KArc: return "Arc";
    case KPad: return "Pad";
    case KVia: return "Via";
    case KTrack: return "Track";
    case KText: return "Text";
    case KFill: return "Fill";
    case KComponent: return "Component";
    case KPolygon: return "Polygon";
    case KRegion: return "Region";
    case KBody: return "Component Body";
    case KDimension: return "Dimension";
    case KCoordinate: return "Coordinate";
    case KRule: return "Room";
    case KEmbeddedBoard: return "Embedded Board";
    case KSplitPlane: return "Split Plane";
    case KOutline: return "Board Outline";
    default: return "Other";
    }
}

// The order of the table's rows.
constexpr uint8_t KindOrder[] = {KComponent, KPad, KVia, KTrack, KArc, KText, KFill, KPolygon, KSplitPlane,
                                 KDimension, KCoordinate, KRule, KRegion, KBody, KEmbeddedBoard, KOutline};

// The exporter's documented rules: the name a host layer's definition has in
// the file, and the numbers of the twenty layers every file numbers alike.
std::string TargetLayerName(int32_t id) {
    // Host layers 32 to 38 in order, so layer 32, the bottom signal layer, is Bottom.
    static const char* const named[] = {"Bottom", "Top Silk", "Bot Silk", "Top Paste", "Bot Paste", "Top Mask",
                                        "Bot Mask"};
    // For example id 5 gives INT4, id 40 gives PLANE2 and id 59 gives MECH3; an id outside 1 to 72
    // gives an empty name, which FileLayerNumber then looks up like any other.
    if (id == 1) return "TOP";
    if (id >= 2 && id <= 31) return "INT" + std::to_string(id - 1);
    if (id >= 32 && id <= 38) return named[id - 32];
    if (id >= 39 && id <= 54) return "PLANE" + std::to_string(id - 38);
    if (id == 55) return "DRILLG";
    if (id == 56) return "Board";
    if (id == 57) return "Top Assy";
    if (id == 58) return "Bot Assy";
    if (id >= 59 && id <= 72) return "MECH" + std::to_string(id - 56);
    return "";
}

// The host's name of a signal layer, which a via's ends are.
std::string SignalLayerName(int32_t id) {
    // Ids between the outer layers are numbered from 1: id 2 gives MidLayer1.
    // IsOnLayerOutsideStack compares these names with the layer names the report quotes.
    if (id == 1) return "TopLayer";
    if (id == 32) return "BottomLayer";
    return "MidLayer" + std::to_string(id - 1);
}

// A layer's 1-based position in this list is its number: id 1 gives 1, id 32 gives 2, id 56 gives
// 3 and id 60 gives 20; any other id gives -1, which FileLayerNumber turns into AnyLayer.
int64_t FixedLayerNumber(int32_t id) {
    static const int32_t fixed[] = {1, 32, 56, 37, 38, 33, 34, 35, 36, 57, 58, 2, 3, 4, 5, 6, 7, 8, 9, 60};
    for (size_t i = 0; i < std::size(fixed); ++i)
        if (fixed[i] == id) return static_cast<int64_t>(i) + 1;
    return -1;
}

// Layers from 73 on (drill drawing, multi-layer and the display layers) and
// layer 0 never get a number.
bool IsNumberedLayer(int32_t id) { return id >= 1 && id <= 72; }

// --- what the file holds --------------------------------------------------

enum class TRecord : uint8_t { Pad, Via, Line, Arc, Text, Attr, Poly, Pour, Plane, Dimension, Room, Pattern };

// As a layer passed to Take it matches an entry on any layer; pads and vias are filed with it
// because their multi-layer records carry no layer.
constexpr int64_t AnyLayer = -1;

// One record of the file in host units; once placed, in board coordinates. Only a Line uses both
// points, the other kinds repeat their single point in X2 and Y2. A Pattern entry keeps its side
// in Layer (1 when flipped) and its pattern number in Number.
struct TEntry {
    TRecord Kind;
    int64_t Layer;
    uint32_t Owner;  // 0 free, else the placed pattern's number
    double X1, Y1, X2, Y2;
    bool Used = false;
    uint32_t Number = 0;  // a placement's pattern number
};

// The file's records by kind, owner and place: a hash table of cells of
// four times the tolerance, each the head of a chain of its entries, so that
// a look-up reads one to four cells whatever the board's size, and adding a
// record allocates nothing but the arrays' growth.
class TPool {
public:
    // Files the entry under the cell of its first point and, for a line whose ends fall in
    // different cells, under the cell of its second end too, so that Take finds it from either
    // end. The returned index is what PlaceEntries keeps for MarkUsed.
    uint32_t Add(const TEntry& entry) {
        const auto index = static_cast<uint32_t>(Entries.size());
        Entries.push_back(entry);
        Link(Key(entry.Kind, entry.Owner, Cell(entry.X1), Cell(entry.Y1)), index);
        if (entry.Kind == TRecord::Line && (Cell(entry.X2) != Cell(entry.X1) || Cell(entry.Y2) != Cell(entry.Y1)))
            Link(Key(entry.Kind, entry.Owner, Cell(entry.X2), Cell(entry.Y2)), index);
        return index;
    }

    // Lets ComponentByName claim a placement's Pattern entry, so that ComponentByPlace cannot hand
    // the same placement to a second component.
    void MarkUsed(uint32_t index) { Entries[index].Used = true; }

    // Room for about so many records, so that the table is not grown and
    // rehashed step by step.
    void Reserve(size_t records) {
        // Must come before any Add, since it replaces the slots and drops whatever was linked.
        // Links get twice the records because a line may be linked twice; the slots are the power
        // of two at or above twice the records, at least 64, so about one link per record goes in
        // before Grow is needed. For 100 records that is 256 slots.
        Entries.reserve(records);
        Links.reserve(records * 2);
        size_t slots = 64;
        while (slots < records * 2) slots *= 2;
        Slots.assign(slots, TSlot{});
    }

    // Takes the nearest unused record of the kind and owner at (x, y) on the
    // layer; a line's other end must match too, in either direction.
    // With `again` set, an entry already taken is found too (and nothing is taken).
    const TEntry* Take(TRecord kind, uint32_t owner, int64_t layer, double x, double y, double x2, double y2,
                       double tolerance, bool again = false) {
        // Best keeps the nearest match found so far; its distance is in bestDistance.
        TEntry* best = nullptr;
        double bestDistance = 0;
        // Scans every cell that the square of half-width tolerance touches: with cells of 8 mil
        // this is one to four cells for the default 2 mil, and up to sixteen for OutlineTolerance.
        for (int64_t cx = Cell(x - tolerance); cx <= Cell(x + tolerance); ++cx) {
            for (int64_t cy = Cell(y - tolerance); cy <= Cell(y + tolerance); ++cy) {
                const uint64_t key = Key(kind, owner, cx, cy);
                // A chain holds the entries of one key, but distinct cells could share a key, so
                // kind and owner are still checked, and an entry from another cell fails the
                // distance test.
                for (uint32_t link = Head(key); link != NoLink; link = Links[link].Next) {
                    TEntry& e = Entries[Links[link].Entry];
                    if ((e.Used && !again) || e.Kind != kind || e.Owner != owner) continue;
                    if (layer != AnyLayer && e.Layer != layer) continue;
                    // The distance is the larger of the x and y differences, so the tolerance is a
                    // square around the point, not a circle.
                    double distance = Distance(e.X1, e.Y1, x, y);
                    // A line matches by its farther end, under whichever pairing of its ends with
                    // the asked-for ends is closer: a track drawn from B to A matches a line
                    // written from A to B.
                    if (kind == TRecord::Line) {
                        const double forward = std::max(distance, Distance(e.X2, e.Y2, x2, y2));
                        const double backward = std::max(Distance(e.X2, e.Y2, x, y), Distance(e.X1, e.Y1, x2, y2));
                        distance = std::min(forward, backward);
                    }
                    // Only a strictly nearer entry replaces the best, so of two at equal distance
                    // the one found first stays.
                    if (distance > tolerance || (best && distance >= bestDistance)) continue;
                    best = &e;
                    bestDistance = distance;
                }
            }
        }
        // With again set nothing is marked, and the caller only learns whether a match exists,
        // taken or not.
        if (best && !again) best->Used = true;
        return best;
    }

    // Run calls this before each pass, so that a second run with another shift can take every
    // record again.
    void Reset() {
        for (TEntry& e : Entries) e.Used = false;
    }

private:
    // Marks both the end of a chain and a free slot.
    static constexpr uint32_t NoLink = 0xFFFFFFFFu;
    struct TSlot {
        uint64_t Key = 0;
        uint32_t Head = NoLink;  // none: the slot is free
    };
    struct TLink {
        uint32_t Entry, Next;
    };

    // Linear probing from the key's low bits, stopping at the key's own slot or the first free
    // one. The table must be nonempty and not full: Head guards the empty case, and Link keeps the
    // table at most half full.
    size_t SlotOf(uint64_t key) const {
        size_t slot = static_cast<size_t>(key) & (Slots.size() - 1);
        while (Slots[slot].Head != NoLink && Slots[slot].Key != key) slot = (slot + 1) & (Slots.size() - 1);
        return slot;
    }

    uint32_t Head(uint64_t key) const { return Slots.empty() ? NoLink : Slots[SlotOf(key)].Head; }

    // The count of links stands for the count of used slots, which is never larger, so the table
    // may grow before it must.
    void Link(uint64_t key, uint32_t entry) {
        // At most half full, so that probes stay short.
        if ((Links.size() + 1) * 2 > Slots.size()) Grow();
        TSlot& slot = Slots[SlotOf(key)];
        // Chains are prepended: the new link points at the old head, and its own index becomes the
        // slot's head.
        Links.push_back({entry, slot.Head});
        slot.Key = key;
        slot.Head = static_cast<uint32_t>(Links.size() - 1);
    }

    // Doubles the table, at least to 64 slots, and rehashes only the slots; the links keep their
    // indices, so every chain survives unchanged.
    void Grow() {
        std::vector<TSlot> old = std::move(Slots);
        Slots.assign(std::max<size_t>(64, old.size() * 2), TSlot{});
        for (const TSlot& slot : old)
            if (slot.Head != NoLink) Slots[SlotOf(slot.Key)] = slot;
    }

    // Four tolerances, 8 mil: a square of the default tolerance then never spans more than two
    // cells in x or in y.
    static constexpr double CellSize = 4 * Tolerance;
    // Far beyond any board, and within the range of the cell numbers.
    static constexpr double CellLimit = 1e15;
    // Flooring, not truncation, so that the cells around zero are as wide as the others: -1 unit
    // lies in cell -1, not in cell 0. The clamp keeps huge coordinates within the range of
    // int64_t.
    static int64_t Cell(double v) {
        return static_cast<int64_t>(std::clamp(std::floor(v / CellSize), -CellLimit, CellLimit));
    }
    static double Distance(double x1, double y1, double x2, double y2) {
        return std::max(std::fabs(x1 - x2), std::fabs(y1 - y2));
    }
    // Mixes kind, owner and cell into the key that SlotOf compares whole.
    static uint64_t Key(TRecord kind, uint32_t owner, int64_t cx, int64_t cy) {
        uint64_t h = static_cast<uint64_t>(kind) * 0x9E3779B97F4A7C15ull;
        h = (h ^ owner) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ static_cast<uint64_t>(cx)) * 0x94D049BB133111EBull;
        h = (h ^ static_cast<uint64_t>(cy)) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 31);
    }
    std::vector<TEntry> Entries;
    std::vector<TLink> Links;  // the cells' chains, newest first
    std::vector<TSlot> Slots;  // open addressing, a power of two in size
};

// A pattern placed on the board: its designator, reference point and side, whether its graphics
// carry RefDes and Value attributes, which a component's designator and comment become, and
// whether a component of the current run has claimed it.
struct TPlaced {
    std::string Name;
    double X = 0, Y = 0;
    bool Flipped = false;
    bool HasRefDes = false, HasValue = false;
    bool Used = false;
};

struct TPoint {
    double X = 0, Y = 0;
};

// Reads the file's records into the pool; every point in host units.
class TFileContents {
public:
    // Only a reference is kept: the names and items held below point into the document, which must
    // outlive this object.
    explicit TFileContents(const TDocument& document) : Doc(document) {}

    TPool Pool;
    std::vector<TPlaced> Placed;  // pattern number n is Placed[n - 1]
    std::unordered_map<std::string, std::vector<uint32_t>> ByName;  // pattern numbers by instance name
    std::vector<uint32_t> PlaceEntries;                            // by pattern number - 1: its pool entry
    std::unordered_map<const TItem*, std::vector<TEntry>> Local;   // pattern definitions in their own frames
    // Each layerDef's name and its layerNum; of two definitions with one name, the first stays.
    std::unordered_map<std::string, int64_t> LayerNumbers;
    // The file's lengths are in millimetres.
    bool Metric = false;

    void Read() {
        // A record of the file's contents has a point among its items.
        size_t points = 0;
        // One pass counts the pt records, to size the pool, and settles Metric: the first atom
        // that reads as a length in millimetres marks the file metric.
        for (const TItem& item : Doc.AllItems()) {
            if (item.Kind == TItemKind::Record && item.Length == 2 && Doc.Text(item) == "pt") ++points;
            if (!Metric && item.Kind == TItemKind::Atom) Metric = IsMillimetres(Doc.Text(item));
        }
        Pool.Reserve(points);
        // The libraries go first, in a pass of their own, so that a placed pattern finds its
        // definition in Patterns wherever the library stands in the file.
        for (const TItem& top : Doc.TopLevel())
            if (IsRecord(top, "library")) ReadLibrary(top);
        for (const TItem& top : Doc.TopLevel())
            if (IsRecord(top, "pcbDesign")) ReadDesign(top);
    }

private:
    const TDocument& Doc;
    // Pattern definitions by their own names, viewed in the document; of two with one name, the
    // first stays.
    std::unordered_map<std::string_view, const TItem*, orvexreader::TNameHash, orvexreader::TNameEqual> Patterns;
    std::vector<TEntry>* Collect = nullptr;  // while a pattern definition is read: its list

    // A length in millimetres: a number with the unit.
    static bool IsMillimetres(std::string_view text) {
        // For example 1.27mm and -3mm count; mm alone is too short and Xmm does not begin as a
        // number.
        return text.size() > 2 && text.ends_with("mm") && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                                           text[0] == '-' || text[0] == '.');
    }

    bool IsRecord(const TItem& item, std::string_view keyword) const {
        return item.Kind == TItemKind::Record && Doc.Text(item) == keyword;
    }

    // Returns host units: a length in millimetres is divided by 0.0254 first, so 1mm is about
    // 39.37 mil or 393701 units; a bare number or one in mil is taken as mil. Any other suffix
    // gives nothing.
    std::optional<double> Length(const TItem& atom) const {
        if (atom.Kind != TItemKind::Atom) return std::nullopt;
        const std::string_view text = Doc.Text(atom);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        const std::string_view unit = text.substr(static_cast<size_t>(end - text.data()));
        if (unit == "mm") return value / 0.0254 * UnitsPerMil;
        if (unit.empty() || unit == "mil") return value * UnitsPerMil;
        return std::nullopt;
    }

    // Unlike Length, the whole atom must be the number: a unit or any other text after it gives
    // nothing.
    std::optional<double> Number(const TItem& record, std::string_view keyword) const {
        const TItem* child = Doc.Child(record, keyword);
        if (!child || child->First == NoItem) return std::nullopt;
        const std::string_view text = Doc.Text(Doc.At(child->First));
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    }

    // Needs at least two items after pt, both lengths; a third is ignored.
    std::optional<TPoint> PointOf(const TItem& pt) const {
        if (pt.First == NoItem) return std::nullopt;
        const TItem& first = Doc.At(pt.First);
        if (first.Next == NoItem) return std::nullopt;
        const auto x = Length(first), y = Length(Doc.At(first.Next));
        if (!x || !y) return std::nullopt;
        return TPoint{*x, *y};
    }

    // Calls `take` with the points of a record's own pt items, in order,
    // until it returns false.
    template <typename F>
    void ForEachPoint(const TItem& record, F take) const {
        // Only the record's direct pt children count, and a pt whose lengths do not read is passed
        // over rather than ending the walk.
        for (const TItem& item : Doc.ItemsOf(record))
            if (IsRecord(item, "pt"))
                if (const auto p = PointOf(item))
                    if (!take(*p)) return;
    }

    // The first string of the named child, or an empty view when the child or its string is
    // missing.
    std::string_view Reference(const TItem& record, std::string_view keyword) const {
        const TItem* child = Doc.Child(record, keyword);
        const TItem* name = child ? Doc.FirstString(*child) : nullptr;
        return name ? Doc.Text(*name) : std::string_view();
    }

    // Both record kinds of a pattern definition are taken. Each is filed in Patterns under its own
    // name, for placements, and listed for ReadFootprint under its originalName, or its own name
    // when it has none.
    void ReadLibrary(const TItem& library) {
        for (const TItem& item : Doc.ItemsOf(library)) {
            if (!IsRecord(item, "patternDefExtended") && !IsRecord(item, "patternDef")) continue;
            const TItem* name = Doc.FirstString(item);
            if (!name) continue;
            Patterns.emplace(Doc.Text(*name), &item);
            const TItem* original = Doc.Child(item, "originalName");
            const TItem* originalName = original ? Doc.FirstString(*original) : nullptr;
            Definitions.push_back({originalName ? Doc.Text(*originalName) : Doc.Text(*name), &item, false});
        }
    }

public:
    // The pattern a footprint library's footprint was written as: the first
    // not yet taken whose original name is the footprint's. Its contents go
    // into the pool under a new pattern number, which is returned; 0 when
    // there is none.
    uint32_t ReadFootprint(const std::string& name) {
        // The exporter writes a footprint's name upper-cased and shortened
        // (its documented rule); a file of another writer may keep it as it is.
        const std::string written = UpperCase(common::ShortPatternName(name, DefinedNameLimit));
        // Definitions are tried in file order and each is handed out at most once, so two
        // footprints of one name get the first and the second such definition.
        for (TDefinition& definition : Definitions) {
            if (definition.Taken || (definition.OriginalName != name && definition.OriginalName != written)) continue;
            definition.Taken = true;
            // The footprint gets a placement of its own at the origin, unflipped and without
            // attributes, so that PatternPart finds its primitives under this number as it finds a
            // component's.
            Placed.push_back({name, 0, 0, false, false, false, false});
            const auto owner = static_cast<uint32_t>(Placed.size());
            // An identity map keeps the primitives in the definition's own frame, the frame the
            // listing gives a footprint's primitives in as well.
            Place(LocalEntries(*definition.Record), owner, orvexreader::TPlacementMap{}, false);
            return owner;
        }
        return 0;
    }

private:
    // Taken is set once ReadFootprint has handed the definition out.
    struct TDefinition {
        std::string_view OriginalName;
        const TItem* Record;
        bool Taken;
    };
    std::vector<TDefinition> Definitions;

    // Only direct children of pcbDesign are read: layerDef names, the multiLayer of pads, vias and
    // placed patterns, and each layerContents under its layerNumRef; a layerContents without a
    // readable number is skipped whole.
    void ReadDesign(const TItem& design) {
        for (const TItem& item : Doc.ItemsOf(design)) {
            if (IsRecord(item, "layerDef")) {
                const TItem* name = Doc.FirstString(item);
                const auto number = Number(item, "layerNum");
                if (name && number) LayerNumbers.emplace(std::string(Doc.Text(*name)), static_cast<int64_t>(*number));
            } else if (IsRecord(item, "multiLayer")) {
                ReadMultiLayer(item);
            } else if (IsRecord(item, "layerContents")) {
                const auto layer = Number(item, "layerNumRef");
                if (layer) ReadContents(item, static_cast<int64_t>(*layer));
            }
        }
    }

    // Applies the affine map: x' = A x + B y + E and y' = C x + D y + F.
    static TPoint Map(const orvexreader::TPlacementMap& m, TPoint p) {
        return {m.A * p.X + m.B * p.Y + m.E, m.C * p.X + m.D * p.Y + m.F};
    }

    // Records are read in their own frame, free (owner 0): a pattern's are
    // placed afterwards (Place). A dimension's owner is its style (StyleCode).
    void AddPoint(TRecord kind, int64_t layer, const TItem& record, uint32_t owner = 0) {
        // Only the record's first pt child is read; a record without a readable point adds
        // nothing.
        const TItem* pt = Doc.Child(record, "pt");
        const auto p = pt ? PointOf(*pt) : std::nullopt;
        if (!p) return;
        Emit({kind, layer, owner, p->X, p->Y, p->X, p->Y});
    }

    // Files the polygon's first readable point, which Primitive matches with the host object's
    // first point; no polygon or no readable point adds nothing.
    void AddFirstPoint(TRecord kind, int64_t layer, const TItem* poly) {
        if (!poly) return;
        ForEachPoint(*poly, [&](TPoint first) {
            Emit({kind, layer, 0, first.X, first.Y, first.X, first.Y});
            return false;
        });
    }

    // A fill's polygon by its centre: the rectangle the file holds may be
    // the bounding rectangle of a turned fill.
    void AddCentre(int64_t layer, const TItem& poly) {
        // For example the points (0,0), (10,0), (10,4) and (0,4) give the centre (5,2), which
        // FillOrText compares with the middle of the host fill's two corners.
        bool any = false;
        double left = 0, right = 0, bottom = 0, top = 0;
        ForEachPoint(poly, [&](TPoint p) {
            left = any ? std::min(left, p.X) : p.X, right = any ? std::max(right, p.X) : p.X;
            bottom = any ? std::min(bottom, p.Y) : p.Y, top = any ? std::max(top, p.Y) : p.Y;
            any = true;
            return true;
        });
        if (!any) return;
        const TPoint at{(left + right) / 2, (bottom + top) / 2};
        Emit({TRecord::Poly, layer, 0, at.X, at.Y, at.X, at.Y});
    }

    // A dimension record is filed under its style, as the host's type names
    // it, so that two dimensions at one point are told apart.
    uint32_t StyleCode(const TItem& dimension) const {
        // The codes are the host's dimension types, which Dimension maps onto the same numbers;
        // any other style, or none, is filed under 1, and a diameter under 10, the number
        // Dimension gives host types 9 and 10.
        const TItem* style = Doc.Child(dimension, "dimStyle");
        const std::string_view word = style && style->First != NoItem ? Doc.Text(Doc.At(style->First)) : "";
        static const std::pair<std::string_view, uint32_t> codes[] = {
            {"dim_angular", 2}, {"dim_radius", 3}, {"dim_leader", 4}, {"dim_datum", 5},
            {"dim_baseline", 6}, {"dim_center", 7}, {"dim_diameter", 10}};
        for (const auto& [name, code] : codes)
            if (word == name) return code;
        return 1;
    }

    // Pads and vias here are free and filed under AnyLayer; a pattern's own come from its
    // definition through Place instead.
    void ReadMultiLayer(const TItem& multiLayer) {
        for (const TItem& item : Doc.ItemsOf(multiLayer)) {
            if (IsRecord(item, "pad")) AddPoint(TRecord::Pad, AnyLayer, item);
            else if (IsRecord(item, "via")) AddPoint(TRecord::Via, AnyLayer, item);
            else if (IsRecord(item, "pattern")) ReadPlacedPattern(item);
        }
    }

    // A placement without a readable point is dropped before it gets a number, so the numbers stay
    // dense and Placed[n - 1] holds pattern n.
    void ReadPlacedPattern(const TItem& record) {
        const TItem* pt = Doc.Child(record, "pt");
        const auto at = pt ? PointOf(*pt) : std::nullopt;
        if (!at) return;
        TPlaced placed;
        placed.Name = std::string(Reference(record, "refDesRef"));
        placed.X = at->X;
        placed.Y = at->Y;
        const TItem* flipped = Doc.Child(record, "isFlipped");
        // Only the exact text True counts as flipped.
        placed.Flipped = flipped && flipped->First != NoItem && Doc.Text(Doc.At(flipped->First)) == "True";
        // RefDes and Value attributes are looked for among the direct children of
        // patternGraphicsRef only.
        if (const TItem* graphics = Doc.Child(record, "patternGraphicsRef")) {
            for (const TItem& attr : Doc.ItemsOf(*graphics)) {
                const TItem* name = IsRecord(attr, "attr") ? Doc.FirstString(attr) : nullptr;
                if (name && Doc.Text(*name) == "RefDes") placed.HasRefDes = true;
                if (name && Doc.Text(*name) == "Value") placed.HasValue = true;
            }
        }
        Placed.push_back(placed);
        const auto owner = static_cast<uint32_t>(Placed.size());
        // A designator may be placed more than once; ComponentByName takes the first unused
        // placement of the name at the component's place and side.
        ByName[placed.Name].push_back(owner);
        // Placements by place too, for components written under another name.
        PlaceEntries.push_back(
            Pool.Add({TRecord::Pattern, placed.Flipped ? 1 : 0, 0, at->X, at->Y, at->X, at->Y, false, owner}));
        const auto definition = Patterns.find(Reference(record, "patternRef"));
        // A placement whose definition is missing keeps its Pattern entry, so that a component can
        // still be matched to it, but it owns no primitives.
        if (definition == Patterns.end()) return;
        // A missing or unreadable rotation is 0; the side is passed on as well, so that Place maps
        // each layer through PlacedLayer.
        const double rotation = Number(record, "rotation").value_or(0);
        Place(LocalEntries(*definition->second), owner, orvexreader::MapOf({at->X, at->Y, rotation, placed.Flipped}),
              placed.Flipped);
    }

    // A pattern definition's primitives in its own frame, read once however
    // often it is placed.
    const std::vector<TEntry>& LocalEntries(const TItem& definition) {
        // The definition's address is the key, so all placements of one definition share one list,
        // read once. Collect redirects Emit while it is read and is cleared after, so later
        // records go to the pool. The returned reference stays valid as other definitions are
        // added, since the elements of an unordered_map do not move.
        const auto [at, added] = Local.try_emplace(&definition);
        if (!added) return at->second;
        Collect = &at->second;
        ReadDefinition(definition);
        Collect = nullptr;
        return at->second;
    }

    // Works on a copy of each entry: both points go into board coordinates and the owner is set;
    // AnyLayer stays as it is, so pads and vias still match on any layer.
    void Place(const std::vector<TEntry>& local, uint32_t owner, const orvexreader::TPlacementMap& m, bool flipped) {
        for (TEntry e : local) {
            const TPoint a = Map(m, {e.X1, e.Y1}), b = Map(m, {e.X2, e.Y2});
            e.X1 = a.X, e.Y1 = a.Y, e.X2 = b.X, e.Y2 = b.Y;
            e.Owner = owner;
            if (e.Layer != AnyLayer) e.Layer = orvexreader::PlacedLayer(e.Layer, flipped);
            Pool.Add(e);
        }
    }

    // A pattern definition's primitives into `Collect`.
    void ReadDefinition(const TItem& definition) {
        // Reads the same two record kinds as ReadDesign does, except that a pattern inside a
        // definition's multiLayer is not read.
        const TItem* graphics = Doc.Child(definition, "patternGraphicsDef");
        if (!graphics) return;
        for (const TItem& item : Doc.ItemsOf(*graphics)) {
            if (IsRecord(item, "multiLayer")) {
                for (const TItem& object : Doc.ItemsOf(item)) {
                    if (IsRecord(object, "pad")) AddPoint(TRecord::Pad, AnyLayer, object);
                    else if (IsRecord(object, "via")) AddPoint(TRecord::Via, AnyLayer, object);
                }
            } else if (IsRecord(item, "layerContents")) {
                const auto layer = Number(item, "layerNumRef");
                if (layer) ReadContents(item, static_cast<int64_t>(*layer));
            }
        }
    }

    // Where a record read goes: into the pool, or while a pattern definition
    // is read, into its list.
    void Emit(const TEntry& entry) {
        // Collect is set only inside LocalEntries.
        if (Collect)
            Collect->push_back(entry);
        else
            Pool.Add(entry);
    }

    void ReadContents(const TItem& contents, int64_t layer) {
        for (const TItem& item : Doc.ItemsOf(contents)) {
            if (item.Kind != TItemKind::Record) continue;
            const std::string_view keyword = Doc.Text(item);
            if (keyword == "line") {
                // A line needs two readable points; further points are ignored, and a line with
                // fewer adds nothing.
                TPoint ends[2];
                size_t found = 0;
                ForEachPoint(item, [&](TPoint p) {
                    ends[found++] = p;
                    return found < 2;
                });
                if (found < 2) continue;
                Emit({TRecord::Line, layer, 0, ends[0].X, ends[0].Y, ends[1].X, ends[1].Y});
            } else if (keyword == "arc") {
                AddPoint(TRecord::Arc, layer, item);
            } else if (keyword == "text") {
                AddPoint(TRecord::Text, layer, item);
            } else if (keyword == "pcbPoly") {
                // A pcbPoly standing in the layer is a fill, filed by its centre; one inside
                // copperPour95 or planeObj is an outline, filed by its first point.
                AddCentre(layer, item);
            } else if (keyword == "attr") {
                AddPoint(TRecord::Attr, layer, item);
            } else if (keyword == "copperPour95") {
                AddFirstPoint(TRecord::Pour, layer, Doc.Child(item, "pcbPoly"));
            } else if (keyword == "planeObj") {
                AddFirstPoint(TRecord::Plane, layer, Doc.Child(item, "pcbPoly"));
            } else if (keyword == "dimension") {
                // Filed under its style, so a dimension of one style is never taken for another.
                AddPoint(TRecord::Dimension, layer, item, StyleCode(item));
            } else if (keyword == "room") {
                // A room's outline is its poly child, not a pcbPoly.
                AddFirstPoint(TRecord::Room, layer, Doc.Child(item, "poly"));
            }
        }
    }
};

// --- what the report says -------------------------------------------------

struct TReportFacts {
    // What the report says, by kind of warning; a comparison run takes single entries from its own
    // copy of the multisets.
    bool NegativeSkipped = false;
    std::vector<TRenamed> Renamed;
    // The shift that the exporter held back at the edge of the range, in mil.
    std::optional<std::pair<double, double>> LimitedShift;
    std::set<std::string> LayersOutsideStack;  // whose objects were left out
    std::multiset<std::string> IncompleteDimensions;  // "<type> Dimension On Layer <layer>"
    std::multiset<std::string> DimensionsAtRangeEdge;  // the same
    std::multiset<std::string> WithoutDefinition;     // designators
};

// A length of the report ("1300mil", "33.02mm") in mil.
std::optional<double> ReportLength(std::string_view text) {
    // Unlike the file's lengths, a bare number gives nothing here; the report's unit must follow.
    // For example 33.02mm gives 1300 mil.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    const std::string_view unit = text.substr(static_cast<size_t>(end - text.data()));
    if (unit == "mil") return value;
    if (unit == "mm") return value / 0.0254;
    return std::nullopt;
}

// "Component <old> at (<x>, <y>) has the designator of an earlier component
// and has been renamed <new>".
std::optional<TRenamed> ReadRename(std::string_view message) {
    // For example "Component R1 at (100mil, 2.54mm) has the designator of an earlier component and
    // has been renamed R1_1" gives old R1, new R1_1 and the point (100, 100) in mil.
    static constexpr std::string_view component = "Component ", at = " at (", comma = ", ",
                                      renamed = ") has the designator of an earlier component and has been renamed ";
    if (!message.starts_with(component)) return std::nullopt;
    const size_t middle = message.find(renamed);
    if (middle == std::string_view::npos) return std::nullopt;
    // The last " at (" before the fixed middle is taken, so an old name that itself holds " at ("
    // stays whole.
    const size_t open = message.rfind(at, middle);
    const size_t split = open == std::string_view::npos ? open : message.find(comma, open);
    // A match before the old name begins, or a comma after the middle, does not read as a rename.
    if (split == std::string_view::npos || split > middle || open < component.size()) return std::nullopt;
    const auto x = ReportLength(message.substr(open + at.size(), split - open - at.size()));
    const auto y = ReportLength(message.substr(split + comma.size(), middle - split - comma.size()));
    if (!x || !y) return std::nullopt;
    return TRenamed{std::string(message.substr(component.size(), open - component.size())),
                    std::string(message.substr(middle + renamed.size())), *x, *y};
}

// The layer of "... Object On Layer <layer>[ at (<x>, <y>)] lies on a layer
// the file does not define (disabled or outside the layer stack) and has not
// been exported".
std::optional<std::string> OutsideStackLayer(std::string_view message) {
    // Takes the text between " Object On Layer " and the fixed tail, cut before " at (" when a
    // point follows: "Track Object On Layer Mechanical 5 at (10mil, 5mil) lies on ..." gives
    // Mechanical 5.
    static constexpr std::string_view on = " Object On Layer ", at = " at (",
                                      outside = " lies on a layer the file does not define (disabled or outside "
                                                "the layer stack) and has not been exported";
    if (!message.ends_with(outside)) return std::nullopt;
    const size_t start = message.find(on);
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view layer = message.substr(start + on.size(), message.size() - outside.size() - start - on.size());
    if (const size_t place = layer.find(at); place != std::string_view::npos) layer = layer.substr(0, place);
    return std::string(layer);
}

// The offsets of "... it has been moved by (<x>, <y>) only, and ...".
std::optional<std::pair<double, double>> LimitedShift(std::string_view message) {
    // For example "... it has been moved by (-500mil, 0mil) only, and ..." gives (-500, 0) in mil.
    static constexpr std::string_view moved = "it has been moved by (", comma = ", ", only = ") only";
    const size_t start = message.find(moved);
    if (start == std::string_view::npos) return std::nullopt;
    const size_t split = message.find(comma, start), end = message.find(only, start);
    if (split == std::string_view::npos || end == std::string_view::npos || split > end) return std::nullopt;
    const auto x = ReportLength(message.substr(start + moved.size(), split - start - moved.size()));
    const auto y = ReportLength(message.substr(split + comma.size(), end - split - comma.size()));
    if (!x || !y) return std::nullopt;
    return std::pair{*x, *y};
}

// Splits the report into lines, drops a trailing carriage return, and reads only the warnings and
// errors by their indented prefixes; each message is tried against every pattern, so one line may
// feed several lists.
TReportFacts ReadReport(const std::string& report) {
    static const std::string incomplete = " has fewer drawing primitives or reference points than its type needs";
    static const std::string atEdge = " reaches the edge of the host's range of coordinates; it has not been exported";
    static const std::string noDefinition = "Did not find a component Definition for ";
    TReportFacts facts;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Both prefixes are fifteen characters long, so the message starts at the same column for
        // either.
        for (const std::string prefix : {"      Warning: ", "      Error:   "}) {
            if (line.rfind(prefix, 0) != 0) continue;
            const std::string message = line.substr(prefix.size());
            // One such line is enough to make negative coordinates a reason for every kind.
            if (message.find("negative coordinates") != std::string::npos &&
                message.find("not been exported") != std::string::npos)
                facts.NegativeSkipped = true;
            // The text before the phrase is "<type> Dimension On Layer <layer>", the key that
            // Dimension builds with DimensionTypeName; a multiset, as a board may hold several
            // dimensions alike.
            if (const size_t at = message.find(incomplete); at != std::string::npos)
                facts.IncompleteDimensions.insert(message.substr(0, at));
            if (message.ends_with(atEdge))
                facts.DimensionsAtRangeEdge.insert(message.substr(0, message.size() - atEdge.size()));
            if (message.rfind(noDefinition, 0) == 0) facts.WithoutDefinition.insert(message.substr(noDefinition.size()));
            if (auto rename = ReadRename(message)) facts.Renamed.push_back(std::move(*rename));
            if (auto layer = OutsideStackLayer(message)) facts.LayersOutsideStack.insert(std::move(*layer));
            // When several lines state a held-back shift, the last one read stays.
            if (auto shift = LimitedShift(message)) facts.LimitedShift = shift;
        }
    }
    return facts;
}

// Removes one copy only, so one report line explains one object: two dimensions alike need two
// lines.
bool TakeOne(std::multiset<std::string>& set, const std::string& key) {
    const auto at = set.find(key);
    if (at == set.end()) return false;
    set.erase(at);
    return true;
}

// --- the comparison -------------------------------------------------------

std::string DimensionTypeName(uint8_t type) {
    // The host's type number as the report names it; Dimension calls this only for types 1 to 7
    // and 10, and every number outside 1 to 7 reads as Radial Diameter.
    switch (type) {
    case 1: return "Linear";
    case 2: return "Angular";
    case 3: return "Radial";
    case 4: return "Leader";
    case 5: return "Datum";
    case 6: return "Baseline";
    case 7: return "Center";
    default: return "Radial Diameter";
    }
}

// An empty Form means written as it is; Result counts only the forms that are given.
struct TVerdict {
    bool Written = false;
    std::string_view Form;    // when written in another form
    std::string_view Reason;  // when left out; the texts are literals
};

// Written and LeftOut are the only ways the comparison builds a verdict.
TVerdict Written(std::string_view form = {}) { return {true, form, {}}; }
TVerdict LeftOut(std::string_view reason) { return {false, {}, reason}; }

// Holds the host's objects and the file's records and gives each object one verdict; Run may be
// called several times with different shifts, each starting from a reset pool.
class TComparison {
public:
    TComparison(const std::vector<TAuditObject>& objects, TFileContents& file, TReportFacts report)
        : Objects(objects), File(file), Report(std::move(report)) {
        // Builds the handle index and each group's children, and reads one pattern per distinct
        // footprint name, in the order the objects name them; a footprint without a definition
        // maps to 0.
        for (size_t i = 0; i < Objects.size(); ++i) {
            const HostPcbObjectInfo& o = Objects[i].Info;
            Index.emplace_back(o.Handle, i);
            if (o.Group) GroupChildren[o.Group].push_back(i);
            const std::string& footprint = Objects[i].Footprint;
            if (!footprint.empty() && !Footprints.contains(footprint))
                Footprints.emplace(footprint, File.ReadFootprint(footprint));
        }
        // Sorted so that IndexOf can search by handle; of two pairs with one handle, it finds the
        // one of the lower object index.
        std::sort(Index.begin(), Index.end());
        ComponentBounds();
    }

    // Runs the comparison with the file's points moved by (dx, dy) from the host's.
    TAuditResult Run(double dx, double dy) {
        // Every claim of an earlier run is undone: pool entries, placements, component owners,
        // verdicts, and the report's lists that runs take entries from.
        Dx = dx;
        Dy = dy;
        File.Pool.Reset();
        for (TPlaced& placed : File.Placed) placed.Used = false;
        Owners.clear();
        Verdicts.assign(Objects.size(), {});
        Remaining = Report;

        // All components by name first, so that a component whose designator matches is never
        // robbed of its placement by one that is only matched by place.
        for (size_t i = 0; i < Objects.size(); ++i)
            if (Objects[i].Info.Kind == KComponent) Verdicts[i] = ComponentByName(i);
        for (size_t i = 0; i < Objects.size(); ++i)
            if (Objects[i].Info.Kind == KComponent && !Verdicts[i].Written) Verdicts[i] = ComponentByPlace(i);
        // Then footprint parts and free primitives; a component's own primitives are judged
        // through the placement its component claimed above. Grouped objects and coordinates wait
        // for their groups.
        for (size_t i = 0; i < Objects.size(); ++i) {
            const HostPcbObjectInfo& o = Objects[i].Info;
            if (!Objects[i].Footprint.empty()) Verdicts[i] = FootprintPart(i);
            else if (o.Kind != KComponent && !o.Group && o.Kind != KCoordinate) Verdicts[i] = Primitive(i);
        }
        // Coordinates after the primitives, so their drawings are looked for among the records the
        // free primitives left.
        for (size_t i = 0; i < Objects.size(); ++i)
            if (Objects[i].Info.Kind == KCoordinate) Verdicts[i] = Coordinate(i);
        // Last, each child of a group other than a coordinate takes its group's verdict, which is
        // settled by then.
        for (size_t i = 0; i < Objects.size(); ++i)
            if (Objects[i].Info.Group && !IsCoordinate(Objects[i].Info.Group)) Verdicts[i] = DimensionPart(i);
        return Result();
    }

    // How far the file's points lie from the host's when the board was
    // shifted into the positive quadrant for the export: as the report says
    // when the exporter held the shift back, else as far as the lowest object.
    std::pair<double, double> ShiftCandidate() const {
        // For example a report saying "moved by (-500mil, 0mil) only" gives a shift of -5000000
        // and 0 host units.
        if (const auto& held = Report.LimitedShift) return {held->first * UnitsPerMil, held->second * UnitsPerMil};
        // Starting from 0 the shift is never negative, so a board wholly in the positive quadrant
        // gives (0, 0) and Audit makes no second run.
        double minX = 0, minY = 0;
        for (const TAuditObject& object : Objects) {
            const HostPcbObjectInfo& o = object.Info;
            // Rooms are ignored; a component counts by its reference point, anything else by its
            // bounds widened by its stroke width. A track with left bound -300000 and stroke 10000
            // gives a dx of 310000.
            if (o.Kind == KRule) continue;
            if (o.Kind == KComponent) {
                minX = std::min(minX, o.X1);
                minY = std::min(minY, o.Y1);
                continue;
            }
            minX = std::min(minX, static_cast<double>(o.Bounds.Left) - o.StrokeWidth);
            minY = std::min(minY, static_cast<double>(o.Bounds.Bottom) - o.StrokeWidth);
        }
        return {-minX, -minY};
    }

private:
    const std::vector<TAuditObject>& Objects;
    TFileContents& File;
    const TReportFacts Report;
    TReportFacts Remaining;  // what each run has not yet taken of the report's lists
    std::vector<std::pair<pcbapi::THandle, size_t>> Index;  // by handle
    std::unordered_map<pcbapi::THandle, std::vector<size_t>> GroupChildren;
    std::unordered_map<pcbapi::THandle, uint32_t> Owners;  // component -> placed pattern number
    std::unordered_map<std::string, uint32_t> Footprints;   // footprint -> its pattern's number, 0 for none
    std::unordered_map<int32_t, int64_t> LayerNumbers;      // host layer -> the file's number
    std::unordered_map<size_t, std::pair<double, double>> OwnedLowest;  // component -> left and bottom of what it owns
    std::vector<TVerdict> Verdicts;
    double Dx = 0, Dy = 0;

    // What IndexOf gives for a handle not among the objects.
    static constexpr size_t None = static_cast<size_t>(-1);
    size_t IndexOf(pcbapi::THandle handle) const {
        const auto at = std::lower_bound(Index.begin(), Index.end(), std::pair<pcbapi::THandle, size_t>{handle, 0});
        return at != Index.end() && at->first == handle ? at->second : None;
    }

    const HostPcbObjectInfo* Find(pcbapi::THandle handle) const {
        const size_t at = IndexOf(handle);
        return at == None ? nullptr : &Objects[at].Info;
    }
    bool IsCoordinate(pcbapi::THandle handle) const {
        const HostPcbObjectInfo* o = Find(handle);
        return o && o->Kind == KCoordinate;
    }

    // Every object asks for its layer's number: asked once per layer.
    int64_t LayerNumber(int32_t id) {
        // The first look-up of a layer stores its number, AnyLayer included, so later objects on
        // it do not look again.
        const auto known = LayerNumbers.find(id);
        if (known != LayerNumbers.end()) return known->second;
        return LayerNumbers[id] = FileLayerNumber(id);
    }

    // A layerDef under the exporter's name for the layer decides first, then the fixed numbering;
    // a layer in neither matches records on any layer.
    int64_t FileLayerNumber(int32_t id) const {
        const auto named = File.LayerNumbers.find(TargetLayerName(id));
        if (named != File.LayerNumbers.end()) return named->second;
        const int64_t fixed = FixedLayerNumber(id);
        return fixed > 0 ? fixed : AnyLayer;
    }

    // A component reaches as far as what it owns; one that owns nothing is
    // its reference point.
    void ComponentBounds() {
        // Each object that names a component widens that component's corner to the lowest left and
        // bottom of its bounds less its stroke width; a corner whose handle is not among the
        // objects is dropped.
        std::unordered_map<pcbapi::THandle, std::pair<double, double>> lowest;  // left, bottom
        for (const TAuditObject& object : Objects) {
            const HostPcbObjectInfo& o = object.Info;
            if (!o.Component) continue;
            const auto [at, added] = lowest.try_emplace(o.Component, o.Bounds.Left - o.StrokeWidth,
                                                        o.Bounds.Bottom - o.StrokeWidth);
            if (added) continue;
            at->second.first = std::min(at->second.first, static_cast<double>(o.Bounds.Left) - o.StrokeWidth);
            at->second.second = std::min(at->second.second, static_cast<double>(o.Bounds.Bottom) - o.StrokeWidth);
        }
        for (const auto& [handle, corner] : lowest) {
            const size_t at = IndexOf(handle);
            if (at != None) OwnedLowest[at] = corner;
        }
    }

    // For example a pad whose left bound is 500 units with a stroke of 1000 reaches below zero,
    // wherever its centre lies.
    bool ReachesBelowZero(const HostPcbObjectInfo& o) const {
        if (o.Kind == KComponent) {
            const auto owned = OwnedLowest.find(IndexOf(o.Handle));
            if (owned == OwnedLowest.end()) return o.X1 < 0 || o.Y1 < 0;
            return owned->second.first < 0 || owned->second.second < 0;
        }
        return o.Bounds.Left - static_cast<double>(o.StrokeWidth) < 0 ||
               o.Bounds.Bottom - static_cast<double>(o.StrokeWidth) < 0;
    }

    // The exporter writes no line for a track shorter than 10 host units
    // in both directions: it draws nothing.
    static bool HasNoLength(const HostPcbObjectInfo& o) {
        // For example a track from (0,0) to (9,-9) has no length, one from (0,0) to (10,0) has.
        return o.Kind == KTrack && std::fabs(o.X1 - o.X2) < 10 && std::fabs(o.Y1 - o.Y2) < 10;
    }

    static constexpr std::string_view OutsideStackReason = "on a layer the file does not define (see the report)";

    // The report names the objects left out for lying on a layer outside the
    // layer stack, which the file does not define.
    // A via is, when one of its end layers is such a layer.
    bool IsOnLayerOutsideStack(size_t i) const {
        // None comes from IndexOf for a handle not among the objects.
        if (i == None) return false;
        // Both must hold: the report names the layer, and the file defines no layer under the
        // exporter's name for it.
        const auto outside = [&](int32_t id, const std::string& name) {
            return Report.LayersOutsideStack.contains(name) &&
                   File.LayerNumbers.find(TargetLayerName(id)) == File.LayerNumbers.end();
        };
        const HostPcbObjectInfo& o = Objects[i].Info;
        // A via is reported with the signal layer names of its ends, so those are compared rather
        // than the listing's layer name.
        if (o.Kind == KVia)
            return outside(o.FromLayer, SignalLayerName(o.FromLayer)) || outside(o.ToLayer, SignalLayerName(o.ToLayer));
        return outside(o.Layer, Objects[i].LayerName);
    }

    // The reasons every kind shares, tried when an object was not found.
    std::string_view CommonReason(const HostPcbObjectInfo& o) const {
        // A track of no length is named as such before negative coordinates are considered, and
        // these count only when the report says such objects were skipped.
        if (HasNoLength(o)) return "a track of no length";
        if (Report.NegativeSkipped && ReachesBelowZero(o)) return "skipped for negative coordinates";
        return UnexplainedReason;
    }

    bool Take(TRecord kind, uint32_t owner, const HostPcbObjectInfo& o, int64_t layer, double tolerance = Tolerance) {
        // The host's points are moved by the run's shift into the file's frame before the look-up.
        return File.Pool.Take(kind, owner, layer, o.X1 + Dx, o.Y1 + Dy, o.X2 + Dx, o.Y2 + Dy, tolerance) != nullptr;
    }

    // A component by its instance name, at its place and side.
    bool TakeAt(TRecord kind, uint32_t owner, double x, double y, int64_t layer) {
        // The single point is used for both ends.
        return File.Pool.Take(kind, owner, layer, x + Dx, y + Dy, x + Dx, y + Dy, Tolerance) != nullptr;
    }

    // A fill is found by its centre; a text also as the attribute that a
    // designator or comment string becomes.
    TVerdict FillOrText(const HostPcbObjectInfo& o, uint32_t owner, int64_t layer, std::string_view form) {
        // A fill is matched by the middle of its two corners, to the centre AddCentre filed.
        if (o.Kind == KFill)
            return TakeAt(TRecord::Poly, owner, (o.X1 + o.X2) / 2, (o.Y1 + o.Y2) / 2, layer) ? Written(form)
                                                                                           : LeftOut(UnexplainedReason);
        // A text record is preferred; only when none lies near is an attribute of the same owner
        // and layer taken.
        if (Take(TRecord::Text, owner, o, layer)) return Written(owner ? "in placed patterns" : "");
        if (Take(TRecord::Attr, owner, o, layer)) return Written("as attributes");
        return LeftOut(UnexplainedReason);
    }

    // Looks up the upper-cased designator; of the placements of that name, the first unused one on
    // the component's side within Tolerance of its shifted reference point is claimed, together
    // with its Pattern entry in the pool.
    TVerdict ComponentByName(size_t i) {
        const HostPcbObjectInfo& o = Objects[i].Info;
        const auto named = File.ByName.find(UpperCase(Objects[i].Name));
        if (named == File.ByName.end()) return LeftOut(UnexplainedReason);
        for (const uint32_t number : named->second) {
            TPlaced& placed = File.Placed[number - 1];
            if (placed.Used || placed.Flipped != (o.BottomSide != 0)) continue;
            if (std::max(std::fabs(placed.X - (o.X1 + Dx)), std::fabs(placed.Y - (o.Y1 + Dy))) > Tolerance) continue;
            placed.Used = true;
            File.Pool.MarkUsed(File.PlaceEntries[number - 1]);
            // Links the component's handle to the number under which its primitives were placed,
            // for ComponentPart.
            Owners[o.Handle] = number;
            return Written();
        }
        return LeftOut(UnexplainedReason);
    }

    // A component the file names otherwise: a designator another component
    // holds, or none.
    TVerdict ComponentByPlace(size_t i) {
        // Takes the nearest unclaimed placement on the component's side, whatever its name:
        // Pattern entries are filed with layer 0 or 1 for the side, and the side is passed as the
        // layer.
        const HostPcbObjectInfo& o = Objects[i].Info;
        if (const TEntry* at = File.Pool.Take(TRecord::Pattern, 0, o.BottomSide ? 1 : 0, o.X1 + Dx, o.Y1 + Dy,
                                              o.X1 + Dx, o.Y1 + Dy, Tolerance)) {
            File.Placed[at->Number - 1].Used = true;
            Owners[o.Handle] = at->Number;
            return Written("under other instance names");
        }
        // A missing-definition line of the report, compared upper-cased, explains one component of
        // that designator.
        if (TakeOne(Remaining.WithoutDefinition, UpperCase(Objects[i].Name)))
            return LeftOut("no component definition (see the report)");
        return LeftOut(CommonReason(o));
    }

    // A primitive of a component, through the component's placed pattern.
    TVerdict ComponentPart(const HostPcbObjectInfo& o) {
        // A component left out leaves every primitive of it out.
        const auto owner = Owners.find(o.Component);
        if (owner == Owners.end()) return LeftOut("its component is left out");
        return PatternPart(o, owner->second);
    }

    // A primitive of a footprint library's footprint, in its pattern.
    TVerdict FootprintPart(size_t i) {
        // The constructor added every footprint name, so the look-up always finds one.
        const uint32_t owner = Footprints.at(Objects[i].Footprint);
        const TVerdict verdict = owner == 0 ? LeftOut(UnexplainedReason) : PatternPart(Objects[i].Info, owner);
        // The test for negative coordinates sees the footprint where the
        // library workspace puts it.
        const HostPcbObjectInfo& o = Objects[i].Info;
        // Only an unexplained miss is looked at again: the library workspace's origin is added to
        // the bounds first, so a footprint's primitive counts as below zero only when it lies more
        // than 50000 mil left of or below the footprint's origin.
        if (verdict.Reason == UnexplainedReason && Report.NegativeSkipped &&
            (o.Bounds.Left + LibraryOrigin - static_cast<double>(o.StrokeWidth) < 0 ||
             o.Bounds.Bottom + LibraryOrigin - static_cast<double>(o.StrokeWidth) < 0))
            return LeftOut("skipped for negative coordinates");
        return verdict;
    }

    // A designator or comment is not looked for as a primitive: it counts as written when the
    // placement carries the matching attribute.
    TVerdict PatternPart(const HostPcbObjectInfo& o, uint32_t number) {
        const TPlaced& placed = File.Placed[number - 1];
        if (o.Role == HostPcbDesignator)
            return placed.HasRefDes ? Written("as RefDes attributes") : LeftOut(UnexplainedReason);
        if (o.Role == HostPcbComment)
            return placed.HasValue ? Written("as Value attributes") : LeftOut(UnexplainedReason);
        // A track of no length is never written: looking for it could take
        // the line of a track beside it.
        if (HasNoLength(o)) return LeftOut("a track of no length");
        const int64_t layer = LayerNumber(o.Layer);
        bool found = false;
        switch (o.Kind) {
        // Pads and vias were filed under AnyLayer, so they are looked for on any layer.
        case KPad: found = Take(TRecord::Pad, number, o, AnyLayer); break;
        case KVia: found = Take(TRecord::Via, number, o, AnyLayer); break;
        case KTrack: found = Take(TRecord::Line, number, o, layer); break;
        case KArc: found = Take(TRecord::Arc, number, o, layer); break;
        case KText: case KFill: {
            const TVerdict verdict = FillOrText(o, number, layer, "as polygons in placed patterns");
            if (verdict.Written) return verdict;
            break;
        }
        // Kinds other than pads, vias, tracks, arcs, texts and fills are not read from a
        // definition, so they cannot be found in a pattern.
        default: return LeftOut("a kind the format does not hold in a pattern");
        }
        if (found) return Written("in placed patterns");
        // A miss is explained in this order: a layer the format does not number, a layer outside
        // the stack, a second identical primitive, else unexplained.
        if (o.Kind != KPad && o.Kind != KVia && !IsNumberedLayer(o.Layer))
            return LeftOut("outside the layers the format numbers");
        if (IsOnLayerOutsideStack(IndexOf(o.Handle))) return LeftOut(OutsideStackReason);
        // A pattern holds a primitive once however often its footprint does.
        const bool twin = o.Kind == KTrack && File.Pool.Take(TRecord::Line, number, layer, o.X1 + Dx, o.Y1 + Dy,
                                                             o.X2 + Dx, o.Y2 + Dy, Tolerance, true);
        if (twin) return Written("once for identical primitives of a footprint");
        return LeftOut(UnexplainedReason);
    }

    TVerdict Dimension(const HostPcbObjectInfo& o, int64_t layer) {
        // Host types 2 to 7 are filed under their own number, 9 and 10 under 10, any other under
        // 1, as StyleCode files the file's styles. The look-up comes first, so a dimension found
        // is written before its type is judged.
        const uint32_t style = o.DimensionType >= 2 && o.DimensionType <= 7 ? o.DimensionType
                               : o.DimensionType == 9 || o.DimensionType == 10 ? 10u
                                                                                : 1u;
        if (Take(TRecord::Dimension, style, o, layer)) return Written();
        if (!IsNumberedLayer(o.Layer)) return LeftOut("outside the layers the format numbers");
        const uint8_t type = o.DimensionType;
        // The types that reach the report key below are 1 to 7 and 10.
        if (type == 0 || type == 8 || type == 9 || type > 10)
            return LeftOut("a dimension type the format does not hold");
        // The key is rebuilt from the type's name and the listed layer name, for example "Linear
        // Dimension On Layer Mechanical 1", and one report entry of it is used up.
        if (TakeOne(Remaining.DimensionsAtRangeEdge,
                    DimensionTypeName(type) + " Dimension On Layer " + Objects[IndexOf(o.Handle)].LayerName))
            return LeftOut("at the edge of the host's range of coordinates (see the report)");
        // When the report says objects were skipped for negative coordinates, a radial dimension
        // without the arc it measures counts as skipped before the missing arc is named.
        if (Report.NegativeSkipped && (ReachesBelowZero(o) || ((type == 3) && !o.HasMeasuredObject)))
            return LeftOut("skipped for negative coordinates");
        if ((type == 3 || type == 10) && !o.HasMeasuredObject)
            return LeftOut("a radial dimension without the arc it measures");
        // Datum and baseline dimensions are held only at an angle of 0 or one that rounds to a
        // multiple of 90 degrees; 45 degrees is explained here, 90.3 is not.
        if (type == 5 || type == 6) {
            const double angle = std::nearbyint(o.DimensionAngle);
            if (o.DimensionAngle != 0 && std::fmod(angle, 90) != 0)
                return LeftOut("a datum or baseline dimension at an angle the format does not hold");
        }
        if (TakeOne(Remaining.IncompleteDimensions, DimensionTypeName(type) + " Dimension On Layer " + Objects[IndexOf(o.Handle)].LayerName))
            return LeftOut("an incomplete dimension drawing");
        return LeftOut(UnexplainedReason);
    }

    TVerdict Primitive(size_t i) {
        const HostPcbObjectInfo& o = Objects[i].Info;
        // A component's primitive is judged only through its component's placement, never among
        // the free records.
        if (o.Component) return ComponentPart(o);
        if (HasNoLength(o)) return LeftOut("a track of no length");
        const int64_t layer = LayerNumber(o.Layer);
        bool found = false;
        std::string_view form;  // a literal, as every form and reason
        switch (o.Kind) {
        case KPad: found = Take(TRecord::Pad, 0, o, AnyLayer); break;
        case KVia: found = Take(TRecord::Via, 0, o, AnyLayer); break;
        case KTrack: found = Take(TRecord::Line, 0, o, layer); break;
        case KArc: found = Take(TRecord::Arc, 0, o, layer); break;
        case KText: case KFill: {
            const TVerdict verdict = FillOrText(o, 0, layer, "as polygons (pcbPoly)");
            if (verdict.Written) return verdict;
            break;
        }
        // Polygons and split planes are matched by their first point with the wider
        // OutlineTolerance, since the file's outline may begin on an arc's point.
        case KPolygon:
            found = Take(TRecord::Pour, 0, o, layer, OutlineTolerance);
            form = "as copper pours, unpoured";
            break;
        case KSplitPlane:
            found = Take(TRecord::Plane, 0, o, layer, OutlineTolerance);
            form = "as plane objects";
            break;
        case KRule:
            // Rooms are looked for on the file's number for host layer 56, Board, whatever layer
            // the room itself lists.
            found = Take(TRecord::Room, 0, o, LayerNumber(56));
            form = "as room records";
            break;
        case KDimension: return Dimension(o, layer);
        default: return LeftOut("a kind the format does not hold");
        }
        if (found) return Written(form);
        // Pads, vias and rooms were looked for regardless of their own layer, so the
        // numbered-layer reason does not apply to them.
        if (o.Kind != KPad && o.Kind != KVia && o.Kind != KRule && !IsNumberedLayer(o.Layer))
            return LeftOut("outside the layers the format numbers");
        if (IsOnLayerOutsideStack(i)) return LeftOut(OutsideStackReason);
        return LeftOut(CommonReason(o));
    }

    // A coordinate is written as its drawing: the lines and texts it owns,
    // on its own layer.
    TVerdict Coordinate(size_t i) {
        // The children here were skipped by the primitives' pass and get their verdicts only here.
        const HostPcbObjectInfo& o = Objects[i].Info;
        const auto children = GroupChildren.find(o.Handle);
        if (children == GroupChildren.end()) return LeftOut("a coordinate without drawing primitives");
        // On a layer the format does not number, the coordinate and all its children are left out
        // without a look-up.
        if (!IsNumberedLayer(o.Layer)) {
            for (const size_t child : children->second) Verdicts[child] = LeftOut("its coordinate is left out");
            return LeftOut("outside the layers the format numbers");
        }
        const int64_t layer = LayerNumber(o.Layer);
        // The coordinate counts as written only when every child is found; a child other than a
        // line, arc or text is never found, so it leaves the coordinate out.
        bool all = true;
        for (const size_t child : children->second) {
            const HostPcbObjectInfo& c = Objects[child].Info;
            bool found = false;
            if (c.Kind == KTrack) found = Take(TRecord::Line, 0, c, layer);
            if (c.Kind == KArc) found = Take(TRecord::Arc, 0, c, layer);
            if (c.Kind == KText) found = Take(TRecord::Text, 0, c, layer);
            Verdicts[child] = found ? Written("in coordinates' drawings") : LeftOut(CommonReason(c));
            all = all && found;
        }
        if (all) return Written("as their drawings' lines and texts");
        return LeftOut(CommonReason(o));
    }

    TVerdict DimensionPart(size_t i) {
        // A group not among the objects gives an unexplained verdict.
        const size_t group = IndexOf(Objects[i].Info.Group);
        if (group == None) return LeftOut(UnexplainedReason);
        return Verdicts[group].Written ? Written("inside dimension records")
                                                : LeftOut("its dimension is left out");
    }

    // The forms are few per kind: a short list serves.
    static void Count(std::vector<std::pair<std::string_view, size_t>>& counts, std::string_view form) {
        // Forms are literals, so comparing addresses usually settles it; the text comparison
        // covers equal texts at different addresses.
        for (auto& [known, count] : counts)
            if (known.data() == form.data() || known == form) return void(++count);
        counts.emplace_back(form, 1);
    }

    TAuditResult Result() const {
        TAuditResult result;
        result.Metric = File.Metric;
        result.Renamed = Report.Renamed;
        std::map<uint8_t, TAuditKind> kinds;
        std::map<uint8_t, std::vector<std::pair<std::string_view, size_t>>> forms;
        for (size_t i = 0; i < Objects.size(); ++i) {
            const HostPcbObjectInfo& o = Objects[i].Info;
            // Every object is counted under its kind, even a kind KindOrder lacks, which then gets
            // no row.
            TAuditKind& kind = kinds[o.Kind];
            ++kind.Host;
            const TVerdict& verdict = Verdicts[i];
            if (verdict.Written) {
                ++kind.Written;
                if (!verdict.Form.empty()) Count(forms[o.Kind], verdict.Form);
                continue;
            }
            ++kind.LeftOut;
            if (verdict.Reason == UnexplainedReason) ++result.Unexplained;
            // The owner column: the component's name for a component's primitive, its own name for
            // a component, else free.
            std::string owner = "free";
            if (const HostPcbObjectInfo* component = o.Component ? Find(o.Component) : nullptr)
                owner = Objects[IndexOf(component->Handle)].Name;
            else if (o.Kind == KComponent)
                owner = Objects[i].Name;
            // Coordinates go from host units to mil for the table and the JSON.
            result.LeftOut.push_back({KindName(o.Kind), owner, Objects[i].LayerName, o.X1 / UnitsPerMil,
                                      o.Y1 / UnitsPerMil, std::string(verdict.Reason)});
        }
        for (const uint8_t k : KindOrder) {
            const auto kind = kinds.find(k);
            if (kind == kinds.end()) continue;
            TAuditKind row = kind->second;
            // The forms are sorted by their text, so the written-as list reads the same whatever
            // order the verdicts came in.
            std::sort(forms[k].begin(), forms[k].end());
            for (const auto& [form, count] : forms[k]) row.WrittenAs.emplace_back(std::string(form), count);
            result.Kinds.emplace_back(KindName(k), row);
        }
        return result;
    }
};

// Four decimals, with trailing zeros and then a bare point removed; the printed point stops the
// trim, so 100 stays 100. 3.00004 gives 3, and -0.00001 prints as -0.0000, trims to -0 and is
// shown as 0.
std::string Mil(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// A length in mil as the table shows it: in the board's display unit.
std::string Shown(double mil, bool metric) {
    // In metric, six decimals of millimetres trimmed like Mil's: 100 mil shows as 2.54mm.
    if (!metric) return Mil(mil) + "mil";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", mil * 0.0254);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return (s == "-0" ? "0" : s) + "mm";
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

namespace {

// Called by the host with the calling convention of its interface, which a
// lambda cannot carry on 32-bit Windows.
void PCBAPI_CALL CollectObject(const HostPcbObjectInfo* info, void* context) {
    // The context is the vector ListBoardObjects passes.
    auto& out = *static_cast<std::vector<TAuditObject>*>(context);
    // A null string becomes an empty one; the copies live in the object, and the info's pointers
    // are cleared so that nothing keeps pointing at the host's text after the call.
    TAuditObject object{*info, info->Name ? info->Name : "", info->LayerName ? info->LayerName : "",
                        info->Footprint ? info->Footprint : ""};
    object.Info.Name = nullptr;
    object.Info.LayerName = nullptr;
    object.Info.Footprint = nullptr;
    out.push_back(std::move(object));
}

}  // namespace

// The first call, without a callback, gives the count to reserve room for, where a negative count
// reserves nothing; the second collects the objects.
std::vector<TAuditObject> ListBoardObjects(HostPcb_ListObjects_t list, pcbapi::THandle board) {
    std::vector<TAuditObject> objects;
    objects.reserve(static_cast<size_t>(std::max(0, list(board, nullptr, nullptr))));
    list(board, CollectObject, &objects);
    return objects;
}

TAuditResult Audit(const std::vector<TAuditObject>& objects, std::string fileText, const std::string& report) {
    orvexreader::TDiagnostics diagnostics;
    // The parser's diagnostics are not looked at; the audit works with whatever the document
    // holds.
    const TDocument document = orvexreader::Parse(std::move(fileText), diagnostics);
    TFileContents file(document);
    file.Read();
    TComparison comparison(objects, file, ReadReport(report));
    // The unshifted run comes first; a second run with the shift candidate replaces it only when
    // strictly fewer objects stay unexplained, and it is made only when some are.
    TAuditResult result = comparison.Run(0, 0);
    const auto [dx, dy] = comparison.ShiftCandidate();
    if (result.Unexplained > 0 && (dx != 0 || dy != 0)) {
        TAuditResult shifted = comparison.Run(dx, dy);
        if (shifted.Unexplained < result.Unexplained) result = std::move(shifted);
    }
    return result;
}

TAuditResult AuditFiles(const std::vector<TAuditObject>& objects, const std::string& target) {
    std::string text, error, report;
    // A target file that cannot be read becomes the result's error; a missing report only means
    // there are no report facts to explain omissions with.
    if (!orvexreader::LoadFile(target, text, error)) {
        TAuditResult result;
        result.Error = error;
        return result;
    }
    const std::string reportPath = ReportFileName(target);
    if (!orvexreader::LoadFile(reportPath, report, error)) report.clear();
    return Audit(objects, std::move(text), report);
}

std::string AuditTable(const TAuditResult& result) {
    if (!result.Error.empty()) return "Audit: " + result.Error + "\n";
    std::string out = "Audit of the export against the host's board\n";
    char line[512];
    // The header's columns match the widths of the rows below.
    std::snprintf(line, sizeof line, "  %-16s %8s %8s %9s  %s\n", "kind", "host", "written", "left out", "written as");
    out += line;
    for (const auto& [name, kind] : result.Kinds) {
        std::string forms;
        for (const auto& [form, count] : kind.WrittenAs)
            forms += (forms.empty() ? "" : "; ") + std::to_string(count) + " " + form;
        std::snprintf(line, sizeof line, "  %-16s %8zu %8zu %9zu  %s", name.c_str(), kind.Host, kind.Written,
                      kind.LeftOut, forms.c_str());
        std::string row = line;
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out += row + "\n";
    }
    const auto at = [&](double x, double y) {
        return "(" + Shown(x, result.Metric) + ", " + Shown(y, result.Metric) + ")";
    };
    if (!result.LeftOut.empty()) out += "Left out:\n";
    for (const TLeftOut& o : result.LeftOut)
        out += "  " + o.Kind + ", " + o.Owner + ", " + o.Layer + ", " + at(o.X, o.Y) + ": " + o.Reason + "\n";
    if (!result.Renamed.empty()) out += "Renamed:\n";
    for (const TRenamed& r : result.Renamed) out += "  Component " + r.Old + " " + at(r.X, r.Y) + " as " + r.New + "\n";
    if (!result.Approximated.empty()) out += "Noted when the board was read (the host holds it so):\n";
    for (const std::string& note : result.Approximated) out += "  " + note + "\n";
    out += "Unexplained: " + std::to_string(result.Unexplained) + "\n";
    return out;
}

// Coordinates are given in mil with Mil's trimming, whatever the board's display unit; the
// approximated and error keys appear only when there is something in them.
std::string AuditJson(const TAuditResult& result) {
    std::string out = "{\"kinds\": {";
    bool first = true;
    for (const auto& [name, kind] : result.Kinds) {
        out += std::string(first ? "" : ", ") + JsonString(name) + ": {\"host\": " + std::to_string(kind.Host) +
               ", \"written\": " + std::to_string(kind.Written) + ", \"left_out\": " + std::to_string(kind.LeftOut);
        if (!kind.WrittenAs.empty()) {
            out += ", \"written_as\": {";
            for (size_t i = 0; i < kind.WrittenAs.size(); ++i)
                out += std::string(i ? ", " : "") + JsonString(kind.WrittenAs[i].first) + ": " +
                       std::to_string(kind.WrittenAs[i].second);
            out += "}";
        }
        out += "}";
        first = false;
    }
    out += "},\n \"left_out\": [";
    for (size_t i = 0; i < result.LeftOut.size(); ++i) {
        const TLeftOut& o = result.LeftOut[i];
        out += std::string(i ? ",\n  " : "\n  ") + "{\"kind\": " + JsonString(o.Kind) + ", \"owner\": " +
               JsonString(o.Owner) + ", \"layer\": " + JsonString(o.Layer) + ", \"x\": " + Mil(o.X) +
               ", \"y\": " + Mil(o.Y) + ", \"reason\": " + JsonString(o.Reason) + "}";
    }
    out += "],\n \"renamed\": [";
    for (size_t i = 0; i < result.Renamed.size(); ++i) {
        const TRenamed& r = result.Renamed[i];
        out += std::string(i ? ",\n  " : "\n  ") + "{\"old\": " + JsonString(r.Old) + ", \"new\": " +
               JsonString(r.New) + ", \"x\": " + Mil(r.X) + ", \"y\": " + Mil(r.Y) + "}";
    }
    out += "]";
    if (!result.Approximated.empty()) {
        out += ",\n \"approximated\": [";
        for (size_t i = 0; i < result.Approximated.size(); ++i)
            out += std::string(i ? ", " : "") + JsonString(result.Approximated[i]);
        out += "]";
    }
    out += ",\n \"unexplained\": " + std::to_string(result.Unexplained);
    if (!result.Error.empty()) out += ",\n \"error\": " + JsonString(result.Error);
    return out + "}\n";
}

namespace {

void PCBAPI_CALL CollectNote(const char* text, void* context) {
    // The context is the result's list of notes.
    static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

}  // namespace

// Returns 8 when the module cannot list its objects, the JSON cannot be written, the target cannot
// be read or any object stays unexplained; otherwise 0.
int RunAudit(HostPcb_ListObjects_t list, HostPcb_LoadNotes_t notes, pcbapi::THandle board, const std::string& target,
             bool table, const std::string& jsonPath, std::FILE* out) {
    if (!list) {
        std::fprintf(stderr, "pcbhost: the PCB editor module cannot list its objects for the audit\n");
        return 8;
    }
    TAuditResult result = AuditFiles(ListBoardObjects(list, board), target);
    // The notes go straight into the result, so the table and the JSON both show them.
    if (notes) notes(0, CollectNote, &result.Approximated);
    if (table) std::fputs(AuditTable(result).c_str(), out);
    if (!jsonPath.empty()) {
        std::string why;
        if (!WriteOutputFile(jsonPath, AuditJson(result), why)) {
            std::fprintf(stderr, "pcbhost: cannot write the audit to %s: %s\n", jsonPath.c_str(), why.c_str());
            return 8;
        }
    }
    // The read error goes to stderr only after the table and the JSON, which carry it too, have
    // been written.
    if (!result.Error.empty()) std::fprintf(stderr, "pcbhost: the audit cannot read %s: %s\n", target.c_str(),
                                            result.Error.c_str());
    return result.Error.empty() && result.Unexplained == 0 ? 0 : 8;
}

}  // namespace hostapp
