/*
 * Tiles a JSON board description into a grid of copies and streams the result out as JSON.
 * BoardExtent first visits every point of the components and objects to find the bounding box.
 * TileBoard turns that box into a pitch with a margin and places copy k at column k % columns, row
 * k / columns of a nearly square grid. CopyOf moves each element of a copy by the pitch, in host
 * units, adds the suffix "_k" to its nets and designators, and remaps object references through
 * ObjectIndex, since the board outline is written once. The top-level keys are written in a fixed
 * order; nets, classes, components and objects are expanded for the copies, and the rest is dumped
 * unchanged.
 */
#include "TileBoard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bench {
namespace {

using json = nlohmann::json;

// There are 10000 host units per mil, so 1 mm is about 393700.8 u. CopyOf throws when a moved
// coordinate's magnitude exceeds MaxUnits, the largest signed 32-bit value.
constexpr double UnitsPerMil = 10000.0;
constexpr int64_t MaxUnits = 2147483647;

// A length of the description in host units: a number of mil, or a string
// with the unit mil, mm or u (mil when none is given).
int64_t Units(const json& length) {
    // A plain number counts as mil. For a string, from_chars reads the leading number and the rest
    // is the unit: "2.5mm" gives v = 2.5 and becomes llround(2.5 / 0.0254 × 10000) = 984252 u,
    // "12" gives 120000 u and "7u" gives 7 u. A string with no leading number throws.
    if (length.is_number()) return std::llround(length.get<double>() * UnitsPerMil);
    const std::string s = length.get<std::string>();
    double v = 0;
    auto [rest, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    const std::string unit(rest, s.data() + s.size());
    if (ec != std::errc() || !std::isfinite(v)) throw std::runtime_error("no length: " + s);
    if (unit == "u") return std::llround(v);
    if (unit == "mm") return std::llround(v / 0.0254 * UnitsPerMil);
    if (unit == "mil" || unit.empty()) return std::llround(v * UnitsPerMil);
    throw std::runtime_error("unknown length unit: " + s);
}

// Moved coordinates are written back as whole units with the suffix "u", for example "984252u",
// which Units reads back exactly.
json Length(int64_t units) { return std::to_string(units) + "u"; }

// The extent starts inverted, with the lows at the maximum and the highs at the minimum, so the
// first Add sets all four values. Empty stays true until a point is added.
struct Extent {
    int64_t lowX = std::numeric_limits<int64_t>::max(), lowY = lowX;
    int64_t highX = std::numeric_limits<int64_t>::min(), highY = highX;

    void Add(int64_t x, int64_t y) {
        lowX = std::min(lowX, x);
        highX = std::max(highX, x);
        lowY = std::min(lowY, y);
        highY = std::max(highY, y);
    }
    bool Empty() const { return lowX > highX; }
};

// Visits every absolute point of a free object (or of a component's
// reference point) as a pair of JSON slots; a point left out stands at 0, 0
// and is written out when it moves.
template <typename F>
void Points(json& o, bool component, F&& point) {
    // On a mutable json object, operator[] inserts a missing key as null. Value reads that null
    // slot as 0, and CopyOf then overwrites it.
    auto keys = [&](const char* x, const char* y) { point(o[x], o[y]); };
    // A component gives only its reference point, so its other coordinates are neither measured
    // nor moved here.
    if (component) return keys("x", "y");
    const std::string kind = o.value("kind", "");
    // Tracks, fills and embedded boards have two corners. An outline segment is either an [x, y]
    // array or an object with an end point and a centre (cx, cy); both points are visited.
    if (kind == "track" || kind == "fill" || kind == "embeddedBoard") {
        keys("x1", "y1");
        keys("x2", "y2");
    } else if (kind == "dimension") {
        // A dimension left without its point stands on its first reference.
        if (o.contains("x") || o.contains("y")) keys("x", "y");
    } else if (o.contains("outline")) {
        for (json& s : o["outline"]) {
            if (s.is_array()) {
                point(s[0], s[1]);
            } else {
                point(s["x"], s["y"]);
                point(s["cx"], s["cy"]);
            }
        }
    } else {
        keys("x", "y");
    }
    // References and text locations are visited for every kind, and nested drawings are visited
    // recursively as free objects.
    if (o.contains("references"))
        for (json& r : o["references"]) point(r["x"], r["y"]);
    if (o.contains("textLocations"))
        for (json& l : o["textLocations"]) point(l[0], l[1]);
    if (o.contains("drawing"))
        for (json& d : o["drawing"]) Points(d, false, point);
}

// A null slot counts as 0; any other value goes through Units and can throw.
int64_t Value(const json& slot) { return slot.is_null() ? 0 : Units(slot); }

// Each element is copied (json o is taken by value), because Points inserts null keys; the board
// itself stays unchanged. A board without points gets the extent 0, 0 to 0, 0.
Extent BoardExtent(const json& board) {
    Extent e;
    auto add = [&](json& x, json& y) { e.Add(Value(x), Value(y)); };
    for (const char* key : {"components", "objects"}) {
        if (!board.contains(key)) continue;
        for (json o : board[key]) Points(o, std::string(key) == "components", add);
    }
    if (e.Empty()) e.Add(0, 0);
    return e;
}

// Copy 0 keeps its names, and copy 3 turns "GND" into "GND_3".
std::string Renamed(const std::string& name, int copy) {
    return copy == 0 ? name : name + "_" + std::to_string(copy);
}

bool IsOutline(const json& o) { return o.value("kind", "") == "boardOutline"; }

// Where the objects of each copy land in the tiled "objects": a board has
// one outline, so the copies leave theirs out.
struct ObjectIndex {
    // For the objects [track, boardOutline, via], rank is [0, -1, 1], count is 3 and perCopy is 2.
    // Copy 0 is written whole, so its indices stay as they are. In copy 2 the via, index 2, lands
    // at 3 + 2 × 1 + 1 = 6. Indices out of range and references to the outline keep their value.
    std::vector<int64_t> rank;  // of each object among the copies' objects
    int64_t count = 0, perCopy = 0;

    explicit ObjectIndex(const json& board) {
        if (!board.contains("objects")) return;
        for (const json& o : board["objects"]) rank.push_back(IsOutline(o) ? -1 : perCopy++);
        count = static_cast<int64_t>(rank.size());
    }
    int64_t Of(int64_t object, int copy) const {
        if (copy == 0 || object < 0 || object >= count || rank[object] < 0) return object;
        return count + perCopy * (copy - 1) + rank[object];
    }
};

// Copy 0 comes back unchanged, so its coordinates keep their original unit strings. Every other
// copy has each point moved by dx, dy and rewritten in u.
json CopyOf(json o, bool component, int copy, int64_t dx, int64_t dy, const ObjectIndex& index) {
    if (copy == 0) return o;
    Points(o, component, [&](json& x, json& y) {
        const int64_t nx = Value(x) + dx, ny = Value(y) + dy;
        if (std::max(std::llabs(nx), std::llabs(ny)) > MaxUnits)
            throw std::runtime_error("the copies do not fit into the coordinate range");
        x = Length(nx);
        y = Length(ny);
    });
    // Only string values are renamed; a net or designator of another type is left as it is.
    auto rename = [&](json& owner, const char* key) {
        if (owner.contains(key) && owner[key].is_string()) owner[key] = Renamed(owner[key].get<std::string>(), copy);
    };
    rename(o, "net");
    if (component) {
        rename(o, "designator");
        if (o.contains("primitives"))
            for (json& p : o["primitives"]) rename(p, "net");
    }
    // A reference that carries an object index is pointed at the same object within this copy.
    if (o.contains("references"))
        for (json& r : o["references"])
            if (r.contains("object")) r["object"] = index.Of(r["object"].get<int64_t>(), copy);
    return o;
}

// A net is either a plain name or an object with a name; the object is copied with only its name
// changed.
json NetCopy(const json& net, int copy) {
    if (net.is_string()) return Renamed(net.get<std::string>(), copy);
    json n = net;
    n["name"] = Renamed(net["name"].get<std::string>(), copy);
    return n;
}

// Net classes and component classes take the members of every copy.
json TiledClass(json cls, int copies) {
    // When memberKind is absent it counts as 0. Kinds 0 or "net" and 1 or "component" have named
    // members, which are repeated for each copy in order: ["A"] over 3 copies becomes ["A", "A_1",
    // "A_2"]. Other classes pass through unchanged.
    const json kind = cls.value("memberKind", json(0));
    const bool named = kind == json(0) || kind == json("net") || kind == json(1) || kind == json("component");
    if (!named || !cls.contains("members")) return cls;
    json members = json::array();
    for (int copy = 0; copy < copies; ++copy)
        for (const json& m : cls["members"]) members.push_back(Renamed(m.get<std::string>(), copy));
    cls["members"] = std::move(members);
    return cls;
}

}  // namespace

void TileBoard(const json& board, int copies, std::ostream& out) {
    // This throws unless "document" is absent, "board" or 0.
    if (board.value("document", json("board")) != json("board") && board.value("document", json(0)) != json(0))
        throw std::runtime_error("a footprint library has no board to tile");
    if (copies < 1) throw std::runtime_error("at least one copy");
    const Extent e = BoardExtent(board);
    // The margin is a tenth of the width, but at least 1000 mil. A board 6000 mil wide (60000000
    // u) gets the minimum margin of 10000000 u, so pitchX is 70000000 u. The same margin is used
    // for both axes.
    const int64_t margin = std::max<int64_t>(10000000, (e.highX - e.lowX) / 10);  // 1000 mil at least
    const int64_t pitchX = e.highX - e.lowX + margin, pitchY = e.highY - e.lowY + margin;
    // 16 copies give 4 columns and 4 rows; 10 copies give 4 columns and 3 rows.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(copies))));
    const int rows = (copies + columns - 1) / columns;
    const ObjectIndex index(board);
    // The board's outline becomes a rectangle around all copies.
    auto panel = [&] {
        // Not below 0 where the board is not: a board in the positive
        // quadrant stays there.
        const int64_t x1 = std::min(e.lowX, std::max<int64_t>(0, e.lowX - margin / 2));
        const int64_t y1 = std::min(e.lowY, std::max<int64_t>(0, e.lowY - margin / 2));
        // The rectangle spans the pitches of all columns and rows from x1, y1, margins included.
        const int64_t x2 = x1 + pitchX * columns, y2 = y1 + pitchY * rows;
        json outline = json::array();
        for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}})
            outline.push_back({Length(x), Length(y)});
        return json{{"kind", "boardOutline"}, {"outline", outline}};
    };

    // Keys that are not in this list are not written at all.
    static const char* const order[] = {"document", "fileName", "unit", "currentLayer", "grid", "layers",
                                        "externalDielectrics", "splitPlaneMode", "nets", "classes", "rules",
                                        "components", "objects", "layerPairs"};
    out << "{";
    bool first = true;
    for (const char* key : order) {
        if (!board.contains(key)) continue;
        // dump() quotes and escapes the key.
        out << (first ? "" : ",\n") << json(key).dump() << ":";
        first = false;
        const std::string k = key;
        if (k != "nets" && k != "classes" && k != "components" && k != "objects") {
            out << board[key].dump();
            continue;
        }
        out << "[";
        bool firstElement = true;
        auto write = [&](const json& element) {
            out << (firstElement ? "\n" : ",\n") << element.dump();
            firstElement = false;
        };
        if (k == "classes") {
            // Classes are written once each, with the members of every copy.
            for (const json& c : board[key]) write(TiledClass(c, copies));
        } else {
            for (int copy = 0; copy < copies; ++copy) {
                const int64_t dx = pitchX * (copy % columns), dy = pitchY * (copy / columns);
                for (const json& element : board[key]) {
                    if (k == "nets") {
                        write(NetCopy(element, copy));
                    } else if (k == "objects" && IsOutline(element)) {
                        // Only copy 0 writes an outline: the original when there is one copy,
                        // otherwise the panel. This matches ObjectIndex, which gives outlines the
                        // rank -1.
                        if (copy == 0) write(copies == 1 ? element : panel());
                    } else {
                        write(CopyOf(element, k == "components", copy, dx, dy, index));
                    }
                }
            }
        }
        out << "]";
    }
    out << "}\n";
}

// A failed open or write throws std::runtime_error, and malformed JSON makes json::parse throw.
// The stream is checked after the flush so that a failed write is reported.
void TileBoardFile(const std::string& boardPath, int copies, const std::string& outPath) {
    std::ifstream in(boardPath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + boardPath);
    const json board = json::parse(in);
    std::ofstream out(outPath, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + outPath);
    TileBoard(board, copies, out);
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + outPath);
}

}  // namespace bench
