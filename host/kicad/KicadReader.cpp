#include "KicadReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <unordered_map>

#include "SExpr.h"

namespace kicad {
namespace {

using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr int64_t NmPerMm = 1000000;
// The board is placed this far inside the positive quadrant, on a 100 mil
// grid so that KiCad's origin lands on whole host units.
constexpr int64_t Grid = 2540000;
constexpr int64_t Margin = 10 * Grid;
// Host coordinates are 32-bit counts of 2.54 nm.
constexpr int64_t MaxExtent = 5000LL * NmPerMm;

// The first `n` bytes of a text or fewer, never half a UTF-8 character.
std::string Cut(const std::string& s, size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// A text of the file in a message: quoted, its control characters escaped as
// JSON writes them, and cut after 40 bytes, so that a message stays one line.
std::string Quoted(std::string_view s) {
    const std::string text(s);
    const std::string cut = Cut(text, 40);
    return nlohmann::json(cut).dump() + (cut.size() < text.size() ? "…" : "");
}

// ---- numbers ----

bool IsNumber(const Node& n) {
    if (n.type != Node::Atom || n.text.empty()) return false;
    double v = 0;
    const auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
    return r.ec == std::errc() && r.ptr == n.text.data() + n.text.size() && std::isfinite(v);
}

double Number(const Node& n) {
    if (n.type != Node::Atom) n.Fail("expected a number, found " + std::string(n.IsList() ? "a list" : "a string"));
    double v = 0;
    const auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
    if (r.ec != std::errc() || r.ptr != n.text.data() + n.text.size() || !std::isfinite(v))
        n.Fail("expected a number, found " + Quoted(n.text));
    return v;
}

// A length in mm as whole nanometres, which is what KiCad holds.
int64_t Nm(const Node& n) {
    const double mm = Number(n);
    // KiCad holds lengths as 32-bit counts of nanometres.
    if (std::fabs(mm) > 2147.483647)
        n.Fail("length out of range: " + Quoted(n.text) + " (KiCad's lengths lie within ±2147.483647 mm)");
    return std::llround(mm * NmPerMm);
}

// The list's element `i` (the head is 0), which must be there.
const Node& Arg(const Node& list, size_t i, const char* what) {
    if (i >= list.children.size()) list.Fail(Quoted("(" + std::string(list.text)) + " lacks its " + what);
    return list.children[i];
}

// A name or text: a string or a bare word.
std::string Text(const Node& n) {
    if (n.IsList()) n.Fail("expected a string, found a list");
    return std::string(n.text);
}

struct Point {
    int64_t x = 0, y = 0;
};

// The angle of an "(at x y [angle] [unlocked])", 0 when it has none.
double AngleOf(const Node& at) {
    return at.children.size() > 3 && IsNumber(at.children[3]) ? Number(at.children[3]) : 0;
}

Point PointOf(const Node& list) { return {Nm(Arg(list, 1, "x")), Nm(Arg(list, 2, "y"))}; }

const Node& Need(const Node& list, const char* head) {
    const Node* n = list.Find(head);
    if (!n) list.Fail(Quoted("(" + std::string(list.text)) + " has no (" + head + ")");
    return *n;
}

// Nanometres as mm, with no trailing zeros: "-1.25mm". Written into a
// buffer, as a board has tens of thousands of lengths.
std::string MmText(int64_t nm) {
    char text[32];
    char* at = text;
    if (nm < 0) *at++ = '-';
    const uint64_t a = nm < 0 ? static_cast<uint64_t>(-(nm + 1)) + 1 : static_cast<uint64_t>(nm);
    at = std::to_chars(at, std::end(text), a / NmPerMm).ptr;
    if (uint64_t frac = a % NmPerMm; frac != 0) {
        *at++ = '.';
        for (uint64_t digit = NmPerMm / 10; frac != 0; digit /= 10) {
            *at++ = static_cast<char>('0' + frac / digit);
            frac %= digit;
        }
    }
    *at++ = 'm';
    *at++ = 'm';
    return std::string(text, at);
}

double Normal(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    // Angles come from the file with a few decimals; keep them readable.
    return std::round(a * 1e6) / 1e6;
}

// ---- layers ----

struct LayerMap {
    const char* kicad;
    const char* alias;  // KiCad 6's long name
    const char* host;
};

constexpr LayerMap Layers[] = {
    {"F.Cu", "F.Cu", "TopLayer"},           {"B.Cu", "B.Cu", "BottomLayer"},
    {"F.SilkS", "F.Silkscreen", "TopOverlay"}, {"B.SilkS", "B.Silkscreen", "BottomOverlay"},
    {"F.Paste", "F.Paste", "TopPaste"},     {"B.Paste", "B.Paste", "BottomPaste"},
    {"F.Mask", "F.Mask", "TopSolder"},      {"B.Mask", "B.Mask", "BottomSolder"},
    {"Edge.Cuts", "Edge.Cuts", "KeepOutLayer"},
    {"F.Fab", "F.Fab", "Mechanical1"},      {"B.Fab", "B.Fab", "Mechanical2"},
    {"F.CrtYd", "F.Courtyard", "Mechanical3"}, {"B.CrtYd", "B.Courtyard", "Mechanical4"},
    {"Dwgs.User", "User.Drawings", "Mechanical5"}, {"Cmts.User", "User.Comments", "Mechanical6"},
    {"Eco1.User", "User.Eco1", "Mechanical7"}, {"Eco2.User", "User.Eco2", "Mechanical8"},
    {"Margin", "Margin", "Mechanical9"},    {"F.Adhes", "F.Adhesive", "Mechanical10"},
    {"B.Adhes", "B.Adhesive", "Mechanical11"}, {"Rescue", "Rescue", "Mechanical21"},
};

// The host layer of a KiCad layer name; empty for none.
std::string HostLayer(std::string_view name) {
    for (const LayerMap& m : Layers)
        if (name == m.kicad || name == m.alias) return m.host;
    if (name.size() > 4 && name.substr(0, 2) == "In" && name.substr(name.size() - 3) == ".Cu") {
        int n = 0;
        const auto r = std::from_chars(name.data() + 2, name.data() + name.size() - 3, n);
        if (r.ec == std::errc() && r.ptr == name.data() + name.size() - 3 && n >= 1 && n <= 30)
            return "MidLayer" + std::to_string(n);
    }
    if (name.size() == 6 && name.substr(0, 5) == "User." && name[5] >= '1' && name[5] <= '9')
        return "Mechanical" + std::to_string(11 + (name[5] - '0'));
    return "";
}

std::string LayerOf(const Node& n) {
    if (n.type == Node::Atom && IsNumber(n)) n.Fail("expected a layer name, found the number " + std::string(n.text));
    const std::string host = HostLayer(Text(n));
    if (host.empty()) n.Fail("unknown layer " + Quoted(n.text));
    return host;
}

// The host swaps these between the sides when it places a bottom-side part.
std::string OtherSide(const std::string& layer) {
    static const std::pair<const char*, const char*> pairs[] = {{"TopLayer", "BottomLayer"},
                                                                {"TopOverlay", "BottomOverlay"},
                                                                {"TopPaste", "BottomPaste"},
                                                                {"TopSolder", "BottomSolder"}};
    for (const auto& [a, b] : pairs) {
        if (layer == a) return b;
        if (layer == b) return a;
    }
    return layer;
}

// ---- the reader ----

// Where a footprint puts its primitives: KiCad's placement, in KiCad's frame.
struct Placement {
    bool inFootprint = false;
    Point at;
    double angle = 0;  // degrees, counter-clockwise on screen
    bool bottom = false;
    // A custom pad's shapes lie in the pad's frame: turned by its angle
    // within the footprint and moved to its place.
    bool inPad = false;
    Point padAt = {};
    double padAngle = 0;
};

struct HostPoint {
    double x = 0, y = 0;  // nm, y up
};

class Reader {
public:
    Reader(std::string file, Reading& out) : file_(std::move(file)), out_(out) {}

    void Board(const Node& root, const std::string& projectPath) {
        ojson& d = out_.description = Object();
        d["fileName"] = file_;
        d["unit"] = "mm";
        FindOrigin(root);
        ReadLayers(root);
        ReadNets(root);
        d["classes"] = ojson::array();
        d["rules"] = ojson::array();
        ReadClasses(root, projectPath);
        d["components"] = ojson::array();
        d["objects"] = ojson::array();
        for (const Node& item : root.children) {
            if (!item.IsList()) continue;
            const std::string_view h = item.text;
            if (h == "footprint" || h == "module") Footprint(item);
            else if (h == "segment") Track(item);
            else if (h == "arc") TrackArc(item);
            else if (h == "via") Via(item);
            else if (h == "zone") Zone(item, Placement{}, objects());
            else if (h == "dimension") Dimension(item);
            else if (IsDrawing(h)) Drawing(item, Placement{}, objects(), "");
            else if (!IsIgnoredBoardToken(h)) Skipped(item);
        }
        d["sourceOrigin"] = {{"x", MmText(-origin_.x)}, {"y", MmText(origin_.y)}};
    }

    void Library(const std::vector<std::pair<std::string, std::unique_ptr<Tree>>>& files) {
        ojson& d = out_.description = Object();
        d["document"] = "library";
        d["fileName"] = file_;
        d["unit"] = "mm";
        library_ = true;
        ojson& list = d["footprints"] = ojson::array();
        for (const auto& [path, tree] : files) {
            const Node& root = tree->Root();
            current_ = path;
            ojson fp;
            try {
                fp["name"] = Clip(FootprintName(root), 250, "footprint names cut to 250 characters", root);
                owner_ = FootprintName(root);
                ojson& prims = fp["primitives"] = ojson::array();
                const Placement place{true, {}, 0, false};
                for (const Node& item : root.children) FootprintItem(item, place, prims, nullptr);
            } catch (const InputError& e) {
                throw ReadError(path + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.what());
            }
            list.push_back(std::move(fp));
        }
    }

private:
    std::string file_;
    std::string current_;  // the file being read, for notes
    Reading& out_;
    Point origin_;  // KiCad coordinates of the host's (0, 0): x, and y (y grows down in KiCad)
    std::unordered_map<std::string, std::string> nets_;  // KiCad net code -> name
    std::set<std::string> netNames_;
    std::set<std::string> skippedTokens_;
    bool library_ = false;
    std::string owner_;  // the designator or footprint name of the footprint being read, for notes

    ojson& objects() { return out_.description["objects"]; }

    std::string Where(const Node& n) const {
        return (current_.empty() ? file_ : current_) + ":" + std::to_string(n.line);
    }

    void Approximate(const std::string& kind, const std::string& object, const Node& n) {
        out_.approximations.push_back({kind, object + " (" + Where(n) + ")"});
    }

    void Skipped(const Node& item) {
        if (!skippedTokens_.insert(std::string(item.text)).second) return;
        out_.skipped.push_back(Where(item) + ": unknown token " + Quoted(item.text) + " skipped");
    }

    std::string Clip(const std::string& s, size_t n, const char* kind, const Node& where) {
        if (s.size() <= n) return s;
        Approximate(kind, Quoted(s), where);
        return Cut(s, n);
    }

    static bool IsDrawing(std::string_view h) {
        return h == "gr_line" || h == "gr_arc" || h == "gr_circle" || h == "gr_rect" || h == "gr_poly" ||
               h == "gr_curve" || h == "gr_text" || h == "gr_text_box";
    }

    static bool IsIgnoredBoardToken(std::string_view h) {
        static const std::set<std::string, std::less<>> ignored = {
            "version", "host", "generator", "generator_version", "general", "paper", "page", "title_block",
            "layers", "setup", "net", "net_class", "target", "group", "embedded_fonts", "embedded_files",
            "property"};
        return ignored.find(h) != ignored.end();
    }

    // ---- frame ----

    void Extend(Point p, Point& lo, Point& hi) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }

    static Point Turn(Point p, double degrees) {
        if (degrees == 0) return p;
        const double a = degrees * std::numbers::pi / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        // Counter-clockwise on screen, with y growing down.
        return {std::llround(static_cast<double>(p.x) * c + static_cast<double>(p.y) * s),
                std::llround(-static_cast<double>(p.x) * s + static_cast<double>(p.y) * c)};
    }

    void Add(const Node& c, const Placement& place, Point& lo, Point& hi) {
        Point p = PointOf(c);
        if (place.inFootprint) {
            p = Turn(p, place.angle);
            p = {p.x + place.at.x, p.y + place.at.y};
        }
        Extend(p, lo, hi);
    }

    // Every point of an item, placed; a footprint's items through its
    // placement, the footprint's own place aside.
    void Points(const Node& item, const Placement& place, Point& lo, Point& hi) {
        if (item.Head() == "footprint" || item.Head() == "module") {
            const Node* at = item.Find("at");
            if (!at) return;
            const Placement inner{true, PointOf(*at), AngleOf(*at), false};
            Extend(inner.at, lo, hi);
            for (const Node& c : item.children)
                if (c.IsList() && &c != at) Points(c, inner, lo, hi);
            return;
        }
        const std::string_view h = item.text;
        if ((h == "at" || h == "start" || h == "end" || h == "mid" || h == "center" || h == "xy") &&
            item.children.size() >= 3 && IsNumber(item.children[1]) && IsNumber(item.children[2])) {
            Add(item, place, lo, hi);
            return;
        }
        if (h == "model" || h == "filled_polygon" || h == "fill_segments") return;
        for (const Node& c : item.children)
            if (c.IsList()) Points(c, place, lo, hi);
    }

    void FindOrigin(const Node& root) {
        Point lo{INT64_MAX, INT64_MAX}, hi{INT64_MIN, INT64_MIN};
        for (const Node& c : root.children)
            if (c.IsList() && !IsIgnoredBoardToken(c.text)) Points(c, Placement{}, lo, hi);
        if (lo.x > hi.x) lo = hi = {0, 0};
        if (hi.x - lo.x > MaxExtent || hi.y - lo.y > MaxExtent)
            root.Fail("the board is larger than the host can hold (5 m)");
        const auto down = [](int64_t v) { return (v >= 0 ? v / Grid : -((-v + Grid - 1) / Grid)) * Grid; };
        const auto up = [&](int64_t v) { return -down(-v); };
        origin_ = {down(lo.x - Margin), up(hi.y + Margin)};
    }

    // A board point, KiCad's frame, to the host's.
    HostPoint Board(Point p) const {
        return {static_cast<double>(p.x - origin_.x), static_cast<double>(origin_.y - p.y)};
    }

    // A point of a footprint's item in the host's frame of the footprint:
    // as the footprint is drawn on the top side, y up.
    static HostPoint Local(Point p, const Placement& place) {
        return {static_cast<double>(p.x), place.bottom ? static_cast<double>(p.y) : -static_cast<double>(p.y)};
    }

    HostPoint Place(Point p, const Placement& place) const {
        return place.inFootprint ? Local(p, place) : Board(p);
    }

    static std::string Len(double nm) { return MmText(std::llround(nm)); }
    // An object with room for the members of an item: a member added beyond
    // the room copies every member before it.
    static ojson Object() {
        ojson o = ojson::object();
        o.get_ref<ojson::object_t&>().reserve(16);
        return o;
    }
    static ojson Item(const char* kind) {
        ojson o = Object();
        o["kind"] = kind;
        return o;
    }
    static ojson Xy(HostPoint p) { return ojson::array({Len(p.x), Len(p.y)}); }

    std::string Layer(const Node& n, const Placement& place) const {
        const std::string l = LayerOf(n);
        return place.bottom ? OtherSide(l) : l;
    }

    // ---- layers, nets, classes ----

    void ReadLayers(const Node& root) {
        ojson list = ojson::array();
        std::vector<std::pair<int, ojson>> inner;
        ojson top, bottom;
        ojson others = ojson::array();
        std::set<std::string> listed;
        if (const Node* layers = root.Find("layers")) {
            for (const Node& l : layers->children) {
                if (!l.IsList()) continue;
                const Node& name = Arg(l, 1, "name");
                const std::string host = HostLayer(Text(name));
                if (host.empty()) {
                    Skipped(l);
                    continue;
                }
                if (!listed.insert(host).second) name.Fail("layer " + Quoted(name.text) + " is listed twice");
                ojson entry = {{"layer", host}};
                const std::string shown(l.children.size() > 3 && !l.children[3].IsList() ? l.children[3].text
                                                                                            : name.text);
                entry["name"] = Cut(shown, 255);
                if (host == "TopLayer") top = entry;
                else if (host == "BottomLayer") bottom = entry;
                else if (host.rfind("MidLayer", 0) == 0) inner.emplace_back(std::stoi(host.substr(8)), entry);
                else others.push_back(entry);
            }
        }
        std::sort(inner.begin(), inner.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        list.push_back(top.is_null() ? ojson{{"layer", "TopLayer"}} : top);
        for (auto& [n, e] : inner) list.push_back(e);
        list.push_back(bottom.is_null() ? ojson{{"layer", "BottomLayer"}} : bottom);
        for (auto& e : others) list.push_back(e);
        out_.description["layers"] = list;
    }

    void ReadNets(const Node& root) {
        ojson list = ojson::array();
        for (const Node& n : root.children) {
            if (n.Head() != "net") continue;
            const std::string& code = Text(Arg(n, 1, "number"));
            const std::string name = Clip(Text(Arg(n, 2, "name")), 255, "net names cut to 255 characters", n);
            if (name.empty()) continue;
            nets_[code] = name;
            if (netNames_.insert(name).second) list.push_back(name);
        }
        out_.description["nets"] = list;
    }

    // The net an item names, as "(net 3)" or "(net 3 "GND")"; empty for none.
    std::string NetOf(const Node& item) {
        const Node* n = item.Find("net");
        if (!n || library_) return "";
        const Node& code = Arg(*n, 1, "number");
        const auto found = nets_.find(Text(code));
        if (found != nets_.end()) return found->second;
        // KiCad 8 may name a net only by the name it gives after the code.
        if (n->children.size() > 2) {
            const std::string& name = Text(n->children[2]);
            if (name.empty()) return "";
            if (netNames_.insert(name).second) out_.description["nets"].push_back(name);
            return name;
        }
        if (code.text == "0") return "";
        code.Fail("net " + Quoted(code.text) + " is not declared");
    }

    struct NetClass {
        std::string name;
        int64_t clearance = 200000, track = 250000, viaDiameter = 800000, viaDrill = 400000;
        std::vector<std::string> nets;
    };

    void ReadClasses(const Node& root, const std::string& projectPath) {
        std::vector<NetClass> classes;
        for (const Node& c : root.children) {
            if (c.Head() != "net_class") continue;
            NetClass k;
            k.name = Text(Arg(c, 1, "name"));
            for (const Node& v : c.children) {
                if (!v.IsList()) continue;
                if (v.text == "clearance") k.clearance = Nm(Arg(v, 1, "value"));
                else if (v.text == "trace_width") k.track = Nm(Arg(v, 1, "value"));
                else if (v.text == "via_dia") k.viaDiameter = Nm(Arg(v, 1, "value"));
                else if (v.text == "via_drill") k.viaDrill = Nm(Arg(v, 1, "value"));
                else if (v.text == "add_net") k.nets.push_back(Text(Arg(v, 1, "net")));
            }
            classes.push_back(std::move(k));
        }
        if (classes.empty() && !projectPath.empty()) classes = ProjectClasses(projectPath);
        if (classes.empty()) {
            classes.emplace_back();
            classes.back().name = "Default";
        }
        std::stable_partition(classes.begin(), classes.end(), [](const NetClass& k) { return k.name != "Default"; });
        ojson& list = out_.description["classes"];
        ojson& rules = out_.description["rules"];
        for (const NetClass& k : classes) {
            const bool all = k.name == "Default";
            ojson members = ojson::array();
            for (const std::string& n : k.nets)
                if (netNames_.count(n)) members.push_back(n);
            list.push_back({{"name", Cut(k.name, 255)}, {"members", members}});
            if (!all && k.name.find('\'') != std::string::npos) continue;
            const std::string scope = all ? "All" : "InNetClass('" + Cut(k.name, 255) + "')";
            const std::string name = Cut(k.name, 200);
            rules.push_back({{"kind", "clearance"}, {"name", name}, {"scope1", scope}, {"gap", MmText(k.clearance)}});
            rules.push_back({{"kind", "width"}, {"name", name}, {"scope1", scope}, {"min", MmText(k.track)},
                             {"max", MmText(k.track)}, {"preferred", MmText(k.track)}});
            rules.push_back({{"kind", "routingVia"}, {"name", name}, {"scope1", scope},
                             {"hole", MmText(k.viaDrill)}, {"diameter", MmText(std::max(k.viaDiameter, k.viaDrill))}});
        }
    }

    static std::vector<NetClass> ProjectClasses(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        std::vector<NetClass> classes;
        nlohmann::json project;
        try {
            project = nlohmann::json::parse(in);
        } catch (const nlohmann::json::exception& e) {
            throw ReadError(path + ": malformed project file: " + e.what());
        }
        const auto mm = [](const nlohmann::json& v, int64_t def) {
            return v.is_number() && std::fabs(v.get<double>()) < 1e6 ? std::llround(v.get<double>() * NmPerMm) : def;
        };
        const nlohmann::json* list = nullptr;
        if (project.is_object() && project.contains("net_settings") && project["net_settings"].is_object() &&
            project["net_settings"].contains("classes"))
            list = &project["net_settings"]["classes"];
        if (!list || !list->is_array()) return {};
        for (const auto& c : *list) {
            if (!c.is_object() || !c.contains("name") || !c["name"].is_string()) continue;
            NetClass k;
            k.name = c["name"].get<std::string>();
            if (c.contains("clearance")) k.clearance = mm(c["clearance"], k.clearance);
            if (c.contains("track_width")) k.track = mm(c["track_width"], k.track);
            if (c.contains("via_diameter")) k.viaDiameter = mm(c["via_diameter"], k.viaDiameter);
            if (c.contains("via_drill")) k.viaDrill = mm(c["via_drill"], k.viaDrill);
            if (c.contains("nets") && c["nets"].is_array())
                for (const auto& n : c["nets"])
                    if (n.is_string()) k.nets.push_back(n.get<std::string>());
            classes.push_back(std::move(k));
        }
        return classes;
    }

    // ---- tracks and vias ----

    static int64_t WidthOf(const Node& item, int64_t def) {
        if (const Node* w = item.Find("width")) return Nm(Arg(*w, 1, "value"));
        if (const Node* s = item.Find("stroke"))
            if (const Node* w = s->Find("width")) return Nm(Arg(*w, 1, "value"));
        return def;
    }

    // A track of the description, from p to q in the host's frame.
    ojson TrackItem(HostPoint p, HostPoint q, int64_t width, const std::string& layer, const std::string& net) {
        ojson t = Item("track");
        t["x1"] = Len(p.x);
        t["y1"] = Len(p.y);
        t["x2"] = Len(q.x);
        t["y2"] = Len(q.y);
        t["width"] = MmText(width);
        t["layer"] = layer;
        if (!net.empty()) t["net"] = net;
        return t;
    }

    void Track(const Node& item) {
        const HostPoint a = Board(PointOf(Need(item, "start"))), b = Board(PointOf(Need(item, "end")));
        const int64_t width = std::max<int64_t>(0, WidthOf(item, 0));
        const std::string layer = LayerOf(Arg(Need(item, "layer"), 1, "name"));
        objects().push_back(TrackItem(a, b, width, layer, NetOf(item)));
    }

    // An arc through three points, host frame; false when they lie on a line.
    static bool ArcThrough(HostPoint s, HostPoint m, HostPoint e, ojson& arc) {
        const double ax = s.x, ay = s.y, bx = m.x, by = m.y, cx = e.x, cy = e.y;
        const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
        if (std::fabs(d) < 1e-6) return false;
        const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
        const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
        const double r = std::hypot(ax - ux, ay - uy);
        if (!std::isfinite(r) || r > static_cast<double>(MaxExtent)) return false;
        double a0 = std::atan2(ay - uy, ax - ux) * 180 / std::numbers::pi;
        double a1 = std::atan2(cy - uy, cx - ux) * 180 / std::numbers::pi;
        // Counter-clockwise in the host's frame when the middle point turns left.
        const bool ccw = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0;
        if (!ccw) std::swap(a0, a1);
        arc["x"] = Len(ux);
        arc["y"] = Len(uy);
        arc["radius"] = Len(r);
        arc["startAngle"] = Normal(a0);
        arc["endAngle"] = Normal(a1);
        if (arc["startAngle"] == arc["endAngle"]) arc["endAngle"] = arc["startAngle"].get<double>() + 360;
        return true;
    }

    void TrackArc(const Node& item) {
        ojson a = Item("arc");
        const HostPoint s = Board(PointOf(Need(item, "start"))), m = Board(PointOf(Need(item, "mid"))),
                        e = Board(PointOf(Need(item, "end")));
        const int64_t width = std::max<int64_t>(0, WidthOf(item, 0));
        const std::string layer = LayerOf(Arg(Need(item, "layer"), 1, "name"));
        const std::string net = NetOf(item);
        if (!ArcThrough(s, m, e, a)) {
            objects().push_back(TrackItem(s, e, width, layer, net));
            return;
        }
        a["width"] = MmText(width);
        a["layer"] = layer;
        if (!net.empty()) a["net"] = net;
        objects().push_back(std::move(a));
    }

    void Via(const Node& item) {
        ojson v = Item("via");
        const HostPoint p = Board(PointOf(Need(item, "at")));
        v["x"] = Len(p.x);
        v["y"] = Len(p.y);
        const int64_t size = Nm(Arg(Need(item, "size"), 1, "size"));
        int64_t drill = item.Find("drill") ? Nm(Arg(*item.Find("drill"), 1, "drill")) : size / 2;
        if (size < 0 || drill < 0) item.Fail("a via's size and drill cannot be negative");
        if (drill > size) {
            Approximate("via holes larger than the via cut to its size", "via", item);
            drill = size;
        }
        v["size"] = MmText(size);
        v["hole"] = MmText(drill);
        if (const Node* layers = item.Find("layers")) {
            std::string from = LayerOf(Arg(*layers, 1, "layer")), to = LayerOf(Arg(*layers, 2, "layer"));
            if (from == to) layers->Fail("a via's two layers are the same");
            if (from != "TopLayer" || to != "BottomLayer") {
                v["from"] = from;
                v["to"] = to;
            }
        }
        if (item.HasWord("micro"))
            Approximate("micro vias held as blind vias", "via", item);
        if (const std::string net = NetOf(item); !net.empty()) v["net"] = net;
        objects().push_back(std::move(v));
    }

    // A point of a drawing, in the footprint's frame for a custom pad's shape.
    static Point Pt(const Node& list, const Placement& place) {
        const Point p = PointOf(list);
        if (!place.inPad) return p;
        const Point t = Turn(p, place.padAngle);
        return {t.x + place.padAt.x, t.y + place.padAt.y};
    }

    // ---- zones ----

    ojson Outline(const Node& pts, const Placement& place, const Node& item) {
        ojson outline = ojson::array();
        for (const Node& p : pts.children) {
            if (p.Head() == "xy") outline.push_back(Xy(Place(Pt(p, place), place)));
            else if (p.Head() == "arc") {
                for (const char* k : {"start", "mid", "end"})
                    outline.push_back(Xy(Place(Pt(Need(p, k), place), place)));
                Approximate("outline arcs held as straight edges", std::string(item.text), p);
            }
        }
        return outline;
    }

    void Zone(const Node& item, const Placement& place, ojson& into) {
        std::vector<std::string> layers;
        if (const Node* l = item.Find("layer")) layers.push_back(Layer(Arg(*l, 1, "layer"), place));
        if (const Node* l = item.Find("layers"))
            for (size_t i = 1; i < l->children.size(); ++i) {
                const std::string& name = Text(l->children[i]);
                if (name == "*.Cu" || name == "F&B.Cu") {
                    layers.push_back("TopLayer");
                    layers.push_back("BottomLayer");
                } else {
                    layers.push_back(Layer(l->children[i], place));
                }
            }
        const bool keepout = item.Find("keepout") != nullptr;
        const std::string net = keepout ? "" : NetOf(item);
        bool first = true;
        for (const Node& poly : item.children) {
            if (poly.Head() != "polygon") continue;
            const ojson outline = Outline(Need(poly, "pts"), place, item);
            if (outline.size() < 3) {
                Approximate("zones of fewer than 3 corners left out", "zone", item);
                continue;
            }
            if (!first) Approximate("zone outlines beyond the first held as zones of their own", "zone", item);
            first = false;
            for (const std::string& layer : layers) {
                ojson z;
                if (keepout) {
                    z = {{"kind", "region"}, {"outline", outline}, {"layer", layer}, {"regionKind", 1}};
                    Approximate("keep-out areas held as cut-out regions", "keep-out area", item);
                } else {
                    z = {{"kind", "polygon"}, {"outline", outline}, {"layer", layer}};
                    if (!net.empty()) z["net"] = net;
                    const Node* fill = item.Find("fill");
                    const Node* mode = fill ? fill->Find("mode") : nullptr;
                    if (mode && Text(Arg(*mode, 1, "mode")) == "hatch") {
                        const Node* th = fill->Find("hatch_thickness");
                        const Node* gap = fill->Find("hatch_gap");
                        const int64_t w = th ? Nm(Arg(*th, 1, "value")) : 254000;
                        z["hatch"] = "90";
                        z["grid"] = MmText(std::max<int64_t>(0, w + (gap ? Nm(Arg(*gap, 1, "value")) : 0)));
                        z["trackWidth"] = MmText(std::max<int64_t>(0, w));
                    } else if (const Node* mt = item.Find("min_thickness")) {
                        z["trackWidth"] = MmText(std::max<int64_t>(0, Nm(Arg(*mt, 1, "value"))));
                    }
                }
                into.push_back(std::move(z));
            }
        }
    }

    // ---- drawings ----

    void Line(Point a, Point b, int64_t width, const std::string& layer, const Placement& place, ojson& into,
              const std::string& net = "") {
        into.push_back(TrackItem(Place(a, place), Place(b, place), width, layer, net));
    }

    static bool Filled(const Node& item, bool def) {
        if (const Node* f = item.Find("fill")) {
            const std::string_view v = f->children.size() > 1 ? f->children[1].text : "";
            return v == "solid" || v == "yes";
        }
        return def;
    }

    // A drawing of the board, of a footprint or of a custom pad (`net` given).
    void Drawing(const Node& item, const Placement& place, ojson& into, const std::string& net,
                 const std::string& padLayer = "") {
        const std::string_view h = item.text;
        if (h == "gr_text" || h == "fp_text") {
            TextItem(item, place, into, "");
            return;
        }
        if (h == "gr_text_box" || h == "fp_text_box") {
            Approximate("text boxes left out", std::string(h), item);
            return;
        }
        const std::string layer = padLayer.empty() ? Layer(Arg(Need(item, "layer"), 1, "layer"), place) : padLayer;
        const int64_t width = std::max<int64_t>(0, WidthOf(item, 0));
        const std::string_view kind = h.substr(3);
        if (kind == "line") {
            Line(Pt(Need(item, "start"), place), Pt(Need(item, "end"), place), width, layer, place, into, net);
        } else if (kind == "rect") {
            const Point a = Pt(Need(item, "start"), place), b = Pt(Need(item, "end"), place);
            if (Filled(item, false)) {
                const HostPoint p = Place(a, place), q = Place(b, place);
                const ojson corners = ojson::array({Xy(p), Xy({q.x, p.y}), Xy(q), Xy({p.x, q.y})});
                ojson r = {{"kind", "region"}, {"outline", corners}, {"layer", layer}};
                if (!net.empty()) r["net"] = net;
                into.push_back(std::move(r));
            }
            const Point c{b.x, a.y}, d{a.x, b.y};
            Line(a, c, width, layer, place, into, net);
            Line(c, b, width, layer, place, into, net);
            Line(b, d, width, layer, place, into, net);
            Line(d, a, width, layer, place, into, net);
        } else if (kind == "circle") {
            const Point c = Pt(Need(item, "center"), place), e = Pt(Need(item, "end"), place);
            const HostPoint p = Place(c, place);
            const double r = std::hypot(static_cast<double>(e.x - c.x), static_cast<double>(e.y - c.y));
            // A disc is a ring of half its radius as wide as the radius.
            const bool disc = Filled(item, false);
            ojson a = Item("arc");
            a["x"] = Len(p.x);
            a["y"] = Len(p.y);
            a["radius"] = Len(disc ? r / 2 : r);
            a["startAngle"] = 0;
            a["endAngle"] = 360;
            a["width"] = Len(disc ? r + static_cast<double>(width) : static_cast<double>(width));
            a["layer"] = layer;
            if (!net.empty()) a["net"] = net;
            into.push_back(std::move(a));
        } else if (kind == "arc") {
            ArcDrawing(item, place, into, net, layer, width);
        } else if (kind == "poly") {
            const ojson outline = Outline(Need(item, "pts"), place, item);
            const bool filled = Filled(item, !item.Find("fill"));
            if (outline.size() >= 3 && filled) {
                ojson r = {{"kind", "region"}, {"outline", outline}, {"layer", layer}};
                if (!net.empty()) r["net"] = net;
                into.push_back(std::move(r));
            }
            if (width > 0 || !filled) {
                for (size_t i = 0; i + 1 < outline.size() || (i + 1 == outline.size() && outline.size() > 2); ++i) {
                    const ojson& p = outline[i];
                    const ojson& q = outline[(i + 1) % outline.size()];
                    ojson t = Item("track");
                    t["x1"] = p[0];
                    t["y1"] = p[1];
                    t["x2"] = q[0];
                    t["y2"] = q[1];
                    t["width"] = MmText(width);
                    t["layer"] = layer;
                    if (!net.empty()) t["net"] = net;
                    into.push_back(std::move(t));
                }
            }
        } else if (kind == "curve") {
            std::vector<Point> p;
            for (const Node& c : Need(item, "pts").children)
                if (c.Head() == "xy") p.push_back(Pt(c, place));
            if (p.size() != 4) item.Fail("a curve has four points");
            Approximate("curves drawn as 16 straight tracks", "curve", item);
            Point last = p[0];
            for (int i = 1; i <= 16; ++i) {
                const double t = i / 16.0, u = 1 - t;
                const auto at = [&](auto get) {
                    return std::llround(u * u * u * static_cast<double>(get(p[0])) +
                                        3 * u * u * t * static_cast<double>(get(p[1])) +
                                        3 * u * t * t * static_cast<double>(get(p[2])) +
                                        t * t * t * static_cast<double>(get(p[3])));
                };
                const Point next{at([](Point q) { return q.x; }), at([](Point q) { return q.y; })};
                Line(last, next, width, layer, place, into, net);
                last = next;
            }
        }
    }

    void ArcDrawing(const Node& item, const Placement& place, ojson& into, const std::string& net,
                    const std::string& layer, int64_t width) {
        Point s, m, e;
        if (item.Find("mid")) {
            s = Pt(Need(item, "start"), place);
            m = Pt(Need(item, "mid"), place);
            e = Pt(Need(item, "end"), place);
        } else {
            // The older form: the centre, the start point and the angle swept,
            // clockwise on screen for a positive angle.
            const Point c = Pt(Need(item, "start"), place);
            s = Pt(Need(item, "end"), place);
            const double sweep = Number(Arg(Need(item, "angle"), 1, "angle"));
            const Point rel{s.x - c.x, s.y - c.y};
            const Point mr = Turn(rel, -sweep / 2), er = Turn(rel, -sweep);
            m = {c.x + mr.x, c.y + mr.y};
            e = {c.x + er.x, c.y + er.y};
        }
        ojson a = Item("arc");
        if (!ArcThrough(Place(s, place), Place(m, place), Place(e, place), a)) {
            Line(s, e, width, layer, place, into, net);
            return;
        }
        a["width"] = MmText(width);
        a["layer"] = layer;
        if (!net.empty()) a["net"] = net;
        into.push_back(std::move(a));
    }

    // ---- texts ----

    struct TextStyle {
        int64_t height = 1000000, width = 1000000, stroke = 150000;
        int hJustify = 0, vJustify = 0;  // -1 left/top, 1 right/bottom
        bool mirrored = false, hidden = false;
    };

    static TextStyle StyleOf(const Node& item) {
        TextStyle s;
        if (item.HasWord("hide")) s.hidden = true;
        if (const Node* h = item.Find("hide"); h && h->children.size() > 1 && h->children[1].text == "yes")
            s.hidden = true;
        const Node* effects = item.Find("effects");
        if (!effects) return s;
        if (effects->HasWord("hide")) s.hidden = true;
        if (const Node* h = effects->Find("hide"); h && h->children.size() > 1 && h->children[1].text == "yes")
            s.hidden = true;
        if (const Node* font = effects->Find("font")) {
            if (const Node* size = font->Find("size")) {
                s.height = std::max<int64_t>(0, Nm(Arg(*size, 1, "height")));
                s.width = std::max<int64_t>(0, Nm(Arg(*size, 2, "width")));
            }
            s.stroke = font->Find("thickness") ? std::max<int64_t>(0, Nm(Arg(*font->Find("thickness"), 1, "value")))
                                               : s.height * 15 / 100;
        }
        if (const Node* j = effects->Find("justify")) {
            s.hJustify = j->HasWord("left") ? -1 : j->HasWord("right") ? 1 : 0;
            s.vJustify = j->HasWord("top") ? -1 : j->HasWord("bottom") ? 1 : 0;
            s.mirrored = j->HasWord("mirror");
        }
        return s;
    }

    static std::string Special(std::string s) {
        const auto replace = [&](const std::string& from, const std::string& to) {
            for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
                s.replace(at, from.size(), to);
        };
        replace("${REFERENCE}", ".Designator");
        replace("%R", ".Designator");
        replace("${VALUE}", ".Comment");
        replace("%V", ".Comment");
        return s;
    }

    // The host texts that show a KiCad text: one per line, each centred where
    // KiCad centres that line. `properties` leaves out "kind" and "text".
    std::vector<ojson> TextsOf(const Node& item, const std::string& text, const Placement& place,
                               bool properties) {
        const Node& at = Need(item, "at");
        const Point p = PointOf(at);
        const double angle = AngleOf(at);
        const TextStyle st = StyleOf(item);
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (lines.empty()) lines.push_back("");
        if (lines.size() > 1) Approximate("multi-line texts held as one text per line", "text", item);
        const std::string layer = LayerOf(Arg(Need(item, "layer"), 1, "layer"));
        // KiCad's angle turns the text on screen; a mirrored text reads
        // right to left along it, which is the host's mirrored text turned
        // the other way.
        const double a = angle * std::numbers::pi / 180;
        const double ux = std::cos(a), uy = std::sin(a);  // along the text, host frame
        const double vx = -uy, vy = ux;                   // up from the baseline
        const double reading = st.mirrored ? -1 : 1;
        // The justification point, in the host's frame: on the board, or
        // from the footprint's reference point, turned with it.
        double px = 0, py = 0;
        if (place.inFootprint) {
            const Point turned = Turn(p, place.angle);
            px = static_cast<double>(turned.x);
            py = -static_cast<double>(turned.y);
        } else {
            const HostPoint b = Board(p);
            px = b.x;
            py = b.y;
        }
        const double pitch = static_cast<double>(st.height) * 1.62;
        const double kicadWidth = static_cast<double>(st.width) * 0.8;
        std::vector<ojson> result;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string line = Special(lines[i]);
            const double chars = static_cast<double>(line.size());
            const double w = chars * static_cast<double>(st.height) * 2 / 3;
            const double h = static_cast<double>(st.height);
            // From the justification point to this line's centre, KiCad's measures.
            const double along = -st.hJustify * chars * kicadWidth / 2 * reading;
            const double blockHeight = pitch * static_cast<double>(lines.size() - 1) + h;
            const double up = st.vJustify * blockHeight / 2 +
                              (static_cast<double>(lines.size() - 1) / 2 - static_cast<double>(i)) * pitch;
            const double cx = px + ux * along + vx * up;
            const double cy = py + uy * along + vy * up;
            // The host text of that centre: rotation r, mirrored left to right
            // about its point when mirrored.
            const double r = st.mirrored ? -angle : angle;
            const double ra = r * std::numbers::pi / 180;
            double ox = std::cos(ra) * w / 2 - std::sin(ra) * h / 2;
            const double oy = std::sin(ra) * w / 2 + std::cos(ra) * h / 2;
            if (st.mirrored) ox = -ox;
            double ax = cx - ox, ay = cy - oy;
            double rotation = r;
            bool mirrored = st.mirrored;
            std::string hostLayer = layer;
            if (place.inFootprint) {
                // Back into the footprint's frame: turn back, then undo the
                // bottom side's mirror.
                const double fa = -place.angle * std::numbers::pi / 180;
                const double lx = ax * std::cos(fa) - ay * std::sin(fa);
                const double ly = ax * std::sin(fa) + ay * std::cos(fa);
                ax = lx;
                ay = place.bottom ? -ly : ly;
                if (place.bottom) {
                    rotation = mirrored ? r - 180 + place.angle : r - 180 - place.angle;
                    mirrored = !mirrored;
                    hostLayer = OtherSide(layer);
                } else {
                    rotation = mirrored ? r + place.angle : r - place.angle;
                }
            }
            ojson t = Object();
            if (!properties) {
                t["kind"] = "text";
                t["text"] = Cut(line, 255);
            }
            t["x"] = Len(ax);
            t["y"] = Len(ay);
            t["height"] = MmText(st.height);
            t["width"] = MmText(st.stroke);
            t["rotation"] = Normal(rotation);
            if (mirrored) t["mirrored"] = true;
            t["layer"] = hostLayer;
            result.push_back(std::move(t));
        }
        return result;
    }

    void TextItem(const Node& item, const Placement& place, ojson& into, const std::string& override) {
        const size_t first = item.text == "fp_text" ? 2 : 1;
        const std::string text = override.empty() ? Text(Arg(item, first, "text")) : override;
        if (StyleOf(item).hidden) return;
        for (ojson& t : TextsOf(item, text, place, false)) into.push_back(std::move(t));
    }

    // ---- dimensions ----

    void Dimension(const Node& item) {
        Approximate("dimensions drawn as lines and text", "dimension", item);
        const Placement none;
        ojson& into = objects();
        std::string layer = item.Find("layer") ? LayerOf(Arg(*item.Find("layer"), 1, "layer")) : "Mechanical5";
        const Node* text = item.Find("gr_text");
        if (text) {
            TextItem(*text, none, into, "");
            layer = LayerOf(Arg(Need(*text, "layer"), 1, "layer"));
        }
        int64_t width = WidthOf(item, 150000);
        if (const Node* style = item.Find("style"))
            if (const Node* th = style->Find("thickness")) width = Nm(Arg(*th, 1, "value"));
        width = std::max<int64_t>(0, width);
        // The older form lists its lines; the newer one its two points and the height.
        bool older = false;
        for (const char* part : {"feature1", "feature2", "crossbar", "arrow1a", "arrow1b", "arrow2a", "arrow2b"}) {
            const Node* n = item.Find(part);
            if (!n) continue;
            older = true;
            std::vector<Point> pts;
            for (const Node& c : Need(*n, "pts").children)
                if (c.Head() == "xy") pts.push_back(PointOf(c));
            if (pts.size() == 2) Line(pts[0], pts[1], width, layer, none, into);
        }
        if (older) return;
        const Node* pts = item.Find("pts");
        if (!pts) return;
        std::vector<Point> p;
        for (const Node& c : pts->children)
            if (c.Head() == "xy") p.push_back(PointOf(c));
        if (p.size() < 2) return;
        const Node* height = item.Find("height");
        const double hgt = height ? static_cast<double>(Nm(Arg(*height, 1, "value"))) : 0;
        const double dx = static_cast<double>(p[1].x - p[0].x), dy = static_cast<double>(p[1].y - p[0].y);
        const double len = std::hypot(dx, dy);
        if (len == 0) return;
        // KiCad offsets the crossbar to the left of the direction, on screen.
        const double nx = dy / len * hgt, ny = -dx / len * hgt;
        const Point a{p[0].x + std::llround(nx), p[0].y + std::llround(ny)};
        const Point b{p[1].x + std::llround(nx), p[1].y + std::llround(ny)};
        Line(p[0], a, width, layer, none, into);
        Line(p[1], b, width, layer, none, into);
        Line(a, b, width, layer, none, into);
    }

    // ---- footprints ----

    static std::string FootprintName(const Node& fp) {
        return fp.children.size() > 1 && !fp.children[1].IsList() ? std::string(fp.children[1].text) : "";
    }

    // KiCad 8 holds the reference and value as properties with a place.
    static const Node* Property(const Node& fp, const char* name) {
        for (const Node& c : fp.children)
            if (c.Head() == "property" && c.children.size() > 2 && c.children[1].text == name && c.Find("at"))
                return &c;
        return nullptr;
    }

    static const Node* FpText(const Node& fp, const char* kind) {
        for (const Node& c : fp.children)
            if (c.Head() == "fp_text" && c.children.size() > 2 && c.children[1].text == kind) return &c;
        return Property(fp, kind == std::string("reference") ? "Reference" : "Value");
    }

    void Footprint(const Node& fp) {
        const Node& at = Need(fp, "at");
        Placement place{true, PointOf(at), AngleOf(at), false};
        const std::string side = LayerOf(Arg(Need(fp, "layer"), 1, "layer"));
        if (side != "TopLayer" && side != "BottomLayer") Need(fp, "layer").Fail("a footprint lies on F.Cu or B.Cu");
        place.bottom = side == "BottomLayer";
        ojson c = Object();
        const Node* ref = FpText(fp, "reference");
        const Node* value = FpText(fp, "value");
        const std::string designator = ref ? Text(Arg(*ref, 2, "text")) : "";
        c["designator"] = Clip(designator, 255, "designators cut to 255 characters", fp);
        owner_ = designator;
        c["comment"] = Clip(value ? Text(Arg(*value, 2, "text")) : "", 255, "comments cut to 255 characters", fp);
        c["pattern"] = Clip(FootprintName(fp), 250, "footprint names cut to 250 characters", fp);
        const HostPoint p = Board(place.at);
        c["x"] = Len(p.x);
        c["y"] = Len(p.y);
        c["rotation"] = Normal(place.angle);
        if (place.bottom) c["side"] = "bottom";
        c["nameOn"] = ref && !StyleOf(*ref).hidden;
        c["commentOn"] = value && !StyleOf(*value).hidden;
        if (ref) c["designatorText"] = TextsOf(*ref, designator, place, true).front();
        if (value) c["commentText"] = TextsOf(*value, std::string(value->children[2].text), place, true).front();
        if (const Node* model = fp.Find("model"); model && model->children.size() > 1)
            c["model"] = Cut(Text(model->children[1]), 255);
        ojson& prims = c["primitives"] = ojson::array();
        for (const Node& item : fp.children) FootprintItem(item, place, prims, &fp);
        out_.description["components"].push_back(std::move(c));
    }

    void FootprintItem(const Node& item, const Placement& place, ojson& prims, const Node* board) {
        if (!item.IsList()) return;
        const std::string_view h = item.text;
        if (h == "pad") Pad(item, place, prims);
        else if (h == "fp_text") {
            const std::string kind = Text(Arg(item, 1, "kind"));
            if (board && (kind == "reference" || kind == "value")) return;
            TextItem(item, place, prims, "");
        } else if (h == "property") {
            if (library_ && item.Find("at") && item.children.size() > 2 &&
                (item.children[1].text == "Reference" || item.children[1].text == "Value"))
                TextItem(item, place, prims, Text(item.children[2]));
        } else if (h.rfind("fp_", 0) == 0 && h != "fp_text") {
            Drawing(item, place, prims, "");
        } else if (h == "zone") {
            Zone(item, place, prims);
        } else if (!IsIgnoredFootprintToken(h)) {
            Skipped(item);
        }
    }

    static bool IsIgnoredFootprintToken(std::string_view h) {
        static const std::set<std::string, std::less<>> ignored = {
            "layer", "at", "tedit", "tstamp", "uuid", "descr", "tags", "path", "attr", "model", "version",
            "generator", "generator_version", "locked", "placed", "solder_mask_margin", "solder_paste_margin",
            "solder_paste_ratio", "solder_paste_margin_ratio", "clearance", "zone_connect", "thermal_width",
            "thermal_gap", "autoplace_cost90", "autoplace_cost180", "sheetname", "sheetfile", "group",
            "private_layers", "net_tie_pad_groups", "embedded_fonts", "embedded_files", "component_classes",
            "duplicate_pad_numbers_are_jumpers", "jumper_pad_groups", "dimension"};
        return ignored.find(h) != ignored.end();
    }

    // ---- pads ----

    void Pad(const Node& pad, const Placement& place, ojson& prims) {
        const std::string name = Clip(Text(Arg(pad, 1, "number")), 20, "pad names cut to 20 characters", pad);
        const std::string type = Text(Arg(pad, 2, "type"));
        const std::string shape = Text(Arg(pad, 3, "shape"));
        const std::string what = "pad " + (owner_.empty() ? "" : owner_ + "-") + name;
        const Node& at = Need(pad, "at");
        const Point local = PointOf(at);
        const double angle = AngleOf(at);
        const Node* sizeNode = pad.Find("size");
        if (!sizeNode) pad.Fail("pad " + Quoted(name) + " has no size");
        int64_t sx = Nm(Arg(*sizeNode, 1, "width")), sy = Nm(Arg(*sizeNode, 2, "height"));
        if (sx < 0 || sy < 0) sizeNode->Fail("a pad's size cannot be negative");
        // Pad angles in a board file include the footprint's rotation.
        const double own = library_ ? angle : angle - place.angle;
        ojson p = Item("pad");
        p["name"] = name;
        const HostPoint hp = Local(local, place);
        p["x"] = Len(hp.x);
        p["y"] = Len(hp.y);
        // The layers the pad has copper on.
        bool front = false, back = false, allCopper = false;
        std::string other;  // the first other layer: a pad without copper lies there
        if (const Node* layers = pad.Find("layers"))
            for (size_t i = 1; i < layers->children.size(); ++i) {
                const std::string& l = Text(layers->children[i]);
                if (l == "*.Cu" || l == "F&B.Cu") allCopper = true;
                else if (l == "F.Cu") front = true;
                else if (l == "B.Cu") back = true;
                else if (l.find('*') != std::string::npos) continue;
                else if (HostLayer(l).empty()) layers->children[i].Fail("unknown layer " + Quoted(l));
                else if (other.empty()) other = HostLayer(l);
            }
        int64_t hole = 0;
        if (const Node* drill = pad.Find("drill")) {
            std::vector<int64_t> d;
            for (size_t i = 1; i < drill->children.size(); ++i)
                if (IsNumber(drill->children[i])) d.push_back(Nm(drill->children[i]));
            if (!d.empty()) hole = d.size() > 1 ? std::min(d[0], d[1]) : d[0];
            if (drill->HasWord("oval") && d.size() > 1 && d[0] != d[1])
                Approximate("oblong holes held as round holes", what, pad);
            const Node* off = drill->Find("offset");
            if (off && (Nm(Arg(*off, 1, "x")) != 0 || Nm(Arg(*off, 2, "y")) != 0))
                Approximate("pad offsets from the hole left out", what, pad);
        }
        if (hole < 0) pad.Fail("a pad's drill cannot be negative");
        const bool through = type == "thru_hole" || type == "np_thru_hole";
        if (!through) hole = 0;
        if (type == "np_thru_hole") {
            Approximate("non-plated holes held as plated pads", what, pad);
            sx = std::max(sx, hole);
            sy = std::max(sy, hole);
        } else if (type != "thru_hole" && type != "smd" && type != "connect") {
            Arg(pad, 2, "type").Fail("unknown pad type " + Quoted(type));
        }
        if (through && hole > std::min(sx, sy)) {
            Approximate("holes larger than their pad cut to the pad", what, pad);
            hole = std::min(sx, sy);
        }
        std::string layer;
        if (through) layer = "MultiLayer";
        else if (front || (allCopper && !back)) layer = "TopLayer";
        else if (back) layer = "BottomLayer";
        else layer = other.empty() ? "TopLayer" : other;
        if (layer != "MultiLayer" && place.bottom) layer = OtherSide(layer);
        p["layer"] = layer;
        if (type == "connect") Approximate("connector pads held as surface pads", what, pad);
        std::string hostShape = "rectangle";
        if (shape == "circle") {
            hostShape = "round";
            sy = sx;
        } else if (shape == "oval") {
            hostShape = "round";
        } else if (shape == "rect") {
            hostShape = "rectangle";
        } else if (shape == "roundrect") {
            const Node* ratio = pad.Find("roundrect_rratio");
            const double r = ratio ? Number(Arg(*ratio, 1, "ratio")) : 0.25;
            hostShape = "roundedRectangle";
            p["cornerRadius"] = static_cast<int>(std::lround(std::clamp(r, 0.0, 0.5) * 200));
        } else if (shape == "trapezoid") {
            Approximate("trapezoid pads held as rectangles", what, pad);
        } else if (shape == "custom") {
            Approximate("custom pads drawn as their anchor and copper shapes", what, pad);
            const Node* options = pad.Find("options");
            const Node* anchor = options ? options->Find("anchor") : nullptr;
            hostShape = anchor && anchor->children.size() > 1 && anchor->children[1].text == "rect" ? "rectangle"
                                                                                                  : "round";
        } else {
            Arg(pad, 3, "shape").Fail("unknown pad shape " + Quoted(shape));
        }
        if (pad.Find("chamfer_ratio") && pad.Find("chamfer"))
            Approximate("chamfered pads held without their chamfers", what, pad);
        p["shape"] = hostShape;
        p["size"] = ojson::array({MmText(sx), MmText(sy)});
        if (hole > 0) p["hole"] = MmText(hole);
        p["rotation"] = Normal(place.bottom ? -own : own);
        const std::string net = NetOf(pad);
        if (!net.empty()) p["net"] = net;
        ojson plane = ojson::object();
        if (const Node* m = pad.Find("solder_mask_margin")) plane["solderMask"] = MmText(Nm(Arg(*m, 1, "value")));
        if (const Node* m = pad.Find("solder_paste_margin")) plane["pasteMask"] = MmText(Nm(Arg(*m, 1, "value")));
        if (pad.Find("solder_paste_margin_ratio") || pad.Find("solder_paste_ratio"))
            Approximate("paste margin ratios left out", what, pad);
        if (!plane.empty()) p["plane"] = plane;
        prims.push_back(std::move(p));
        if (shape == "custom") CustomShapes(pad, place, local, own, layer, net, prims);
    }

    // A custom pad's shapes, in the pad's frame, as copper of the footprint.
    void CustomShapes(const Node& pad, const Placement& place, Point at, double own, const std::string& layer,
                      const std::string& net, ojson& prims) {
        const Node* shapes = pad.Find("primitives");
        if (!shapes) return;
        std::vector<std::string> layers = {layer};
        if (layer == "MultiLayer") layers = {"TopLayer", "BottomLayer"};
        Placement inPad = place;
        inPad.inPad = true;
        inPad.padAt = at;
        inPad.padAngle = own;
        for (const Node& s : shapes->children)
            if (s.IsList())
                for (const std::string& l : layers) Drawing(s, inPad, prims, net, l);
    }
};

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw ReadError(path + ": cannot be read");
    std::string text(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) throw ReadError(path + ": cannot be read");
    return text;
}

std::unique_ptr<Tree> ParseFile(const std::string& path, std::string text) {
    try {
        return Parse(std::move(text));
    } catch (const InputError& e) {
        throw ReadError(path + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.what());
    }
}

// The first word of a file, without reading all of it.
std::string FirstWord(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char buffer[64] = {};
    in.read(buffer, sizeof buffer - 1);
    std::string_view s(buffer, static_cast<size_t>(in.gcount()));
    size_t at = s.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos || s[at] != '(') return "";
    s.remove_prefix(at + 1);
    at = s.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos) return "";
    s.remove_prefix(at);
    return std::string(s.substr(0, s.find_first_of(" \t\r\n()\"")));
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

InputKind KindOf(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return EndsWith(path, ".pretty") || EndsWith(path, ".pretty/") ? InputKind::Footprints : InputKind::None;
    if (!fs::is_regular_file(path, ec)) return InputKind::None;
    const std::string word = FirstWord(path);
    if (word == "kicad_pcb") return InputKind::Board;
    if (word == "footprint" || word == "module") return InputKind::Footprints;
    return InputKind::None;
}

Reading Read(const std::string& path) {
    Reading reading;
    const InputKind kind = KindOf(path);
    try {
        if (kind == InputKind::Board) {
            const std::unique_ptr<Tree> tree = ParseFile(path, FileText(path));
            const Node& root = tree->Root();
            fs::path project = fs::path(path).replace_extension(".kicad_pro");
            std::error_code ec;
            Reader(path, reading).Board(root, fs::is_regular_file(project, ec) ? project.string() : "");
            return reading;
        }
        std::vector<std::string> files;
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (const auto& entry : fs::directory_iterator(path, ec))
                if (entry.path().extension() == ".kicad_mod") files.push_back(entry.path().string());
            if (ec) throw ReadError(path + ": cannot be read: " + ec.message());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(path);
        }
        std::vector<std::pair<std::string, std::unique_ptr<Tree>>> roots;
        for (const std::string& f : files) {
            std::unique_ptr<Tree> tree = ParseFile(f, FileText(f));
            const Node& root = tree->Root();
            if (root.text != "footprint" && root.text != "module")
                throw ReadError(f + ":" + std::to_string(root.line) + ":" + std::to_string(root.column) +
                                ": expected a footprint, found " + Quoted("(" + std::string(root.text)));
            roots.emplace_back(f, std::move(tree));
        }
        Reader(path, reading).Library(roots);
        return reading;
    } catch (const InputError& e) {
        throw ReadError(path + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.what());
    }
}

Reading ReadText(const std::string& name, const std::string& text) {
    Reading reading;
    std::unique_ptr<Tree> tree = ParseFile(name, text);
    const Node& root = tree->Root();
    try {
        if (root.text == "kicad_pcb") {
            Reader(name, reading).Board(root, "");
        } else if (root.text == "footprint" || root.text == "module") {
            std::vector<std::pair<std::string, std::unique_ptr<Tree>>> one;
            one.emplace_back(name, std::move(tree));
            Reader(name, reading).Library(one);
        } else {
            root.Fail("expected a board or a footprint, found " + Quoted("(" + std::string(root.text)));
        }
    } catch (const InputError& e) {
        throw ReadError(name + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.what());
    }
    return reading;
}

namespace {

// A kind's line for one object: "1 oblong hole held as a round hole".
std::string One(const std::string& kind) {
    static const std::pair<const char*, const char*> singular[] = {
        {"chamfered pads held without their chamfers", "chamfered pad held without its chamfers"},
        {"connector pads held as surface pads", "connector pad held as a surface pad"},
        {"curves drawn as 16 straight tracks", "curve drawn as 16 straight tracks"},
        {"custom pads drawn as their anchor and copper shapes", "custom pad drawn as its anchor and copper shapes"},
        {"dimensions drawn as lines and text", "dimension drawn as lines and text"},
        {"holes larger than their pad cut to the pad", "hole larger than its pad cut to the pad"},
        {"keep-out areas held as cut-out regions", "keep-out area held as a cut-out region"},
        {"micro vias held as blind vias", "micro via held as a blind via"},
        {"multi-line texts held as one text per line", "multi-line text held as one text per line"},
        {"non-plated holes held as plated pads", "non-plated hole held as a plated pad"},
        {"oblong holes held as round holes", "oblong hole held as a round hole"},
        {"outline arcs held as straight edges", "outline arc held as straight edges"},
        {"pad offsets from the hole left out", "pad offset from the hole left out"},
        {"paste margin ratios left out", "paste margin ratio left out"},
        {"text boxes left out", "text box left out"},
        {"trapezoid pads held as rectangles", "trapezoid pad held as a rectangle"},
        {"via holes larger than the via cut to its size", "via hole larger than the via cut to its size"},
        {"zone outlines beyond the first held as zones of their own",
         "zone outline beyond the first held as a zone of its own"},
        {"zones of fewer than 3 corners left out", "zone of fewer than 3 corners left out"},
        {"comments cut to 255 characters", "comment cut to 255 characters"},
        {"designators cut to 255 characters", "designator cut to 255 characters"},
        {"footprint names cut to 250 characters", "footprint name cut to 250 characters"},
        {"net names cut to 255 characters", "net name cut to 255 characters"},
        {"pad names cut to 20 characters", "pad name cut to 20 characters"},
    };
    for (const auto& [many, one] : singular)
        if (kind == many) return one;
    return kind;
}

}  // namespace

std::vector<std::string> Summary(const Reading& reading, bool each) {
    std::vector<std::string> lines;
    if (each) {
        for (const Approximation& a : reading.approximations) lines.push_back(a.kind + ": " + a.object);
    } else {
        std::vector<std::pair<std::string, size_t>> counts;
        for (const Approximation& a : reading.approximations) {
            auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == a.kind; });
            if (found == counts.end()) counts.emplace_back(a.kind, 1);
            else ++found->second;
        }
        for (const auto& [kind, n] : counts) lines.push_back(std::to_string(n) + " " + (n == 1 ? One(kind) : kind));
    }
    lines.insert(lines.end(), reading.skipped.begin(), reading.skipped.end());
    return lines;
}

}  // namespace kicad
