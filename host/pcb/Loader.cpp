/*
 * Turns a board or footprint-library description into database objects and a Document. The text is
 * first checked whole and its keys found, or a maker's keys are taken instead. Loader then reads
 * each key in a fixed order, arrays one element at a time, checking each value through Node and
 * Fields; JSON paths are built only when a message needs one. Names that refer to later keys
 * (plane nets, class members, rule scopes, dimension references) are kept with their places and
 * checked once their targets are read. Any fault throws, and Load then destroys every object made
 * so far and returns the message.
 */
#include "Loader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <new>
#include <string_view>
#include <unordered_map>

#include "Bounds.h"
#include "JsonReader.h"
#include "json/DescriptionMaker.h"
#include "Scope.h"
#include "Shown.h"

namespace hostpcb {
namespace {

// Thrown by every check of the loader. Its message already starts with the JSON path, and Load
// puts the file's name in front.
struct LoadError {
    std::string message;
};

// A key as a JSON path shows it.
std::string PathOf(const std::string& parent, const std::string& key) {
    // A top-level key has no parent, so it stands alone with no leading dot.
    return parent.empty() ? Shown(key) : parent + "." + Shown(key);
}

// A value of the description and where it is. The place is spelled out
// only for a message: a node knows its parent (or, at the top, the
// document's key and the element's index) and its own key or index. A key
// is held as a view: of a literal, or of a key of the tree it lies in.
struct Node {
    // Marks a node reached by key rather than by array index.
    static constexpr size_t NoIndex = static_cast<size_t>(-1);

    // Held by reference: the tree holding the value, and the parent node, must outlive this node.
    const JsonValue& value;
    const Node* parent = nullptr;
    std::string_view key;
    size_t index = NoIndex;

    Node Key(const char* name) const { return {value.at(name), this, name, NoIndex}; }
    Node Key(std::string_view name) const { return {value.at(name), this, name, NoIndex}; }
    // Deleted so a temporary string cannot become the key: the node keeps only a view, which would
    // dangle once the temporary is destroyed.
    Node Key(std::string&&) const = delete;
    // An element keeps an empty key and its index, and Path prints it after its parent as "[i]".
    Node At(size_t i) const { return {value.at(i), this, {}, i}; }
    // The child under `name`, found already.
    Node Child(const JsonValue& child, const char* name) const { return {child, this, name, NoIndex}; }

    // As a JSON path: "objects[3].pads[0].size".
    std::string Path() const {
        const std::string own(key);
        // A top node with an index is an element of a document array; for example, key "objects"
        // with index 3 gives "objects[3]".
        if (!parent) return index == NoIndex ? own : own + "[" + std::to_string(index) + "]";
        const std::string base = parent->Path();
        // Rebuilt from the root down on every call, which costs time in proportion to the depth,
        // but this is paid only when a fault is reported.
        return index == NoIndex ? PathOf(base, own) : base + "[" + std::to_string(index) + "]";
    }
};

// Where the loader takes the document's values from: the description's
// text, each value read when it is wanted, or a maker that makes each value
// when it is wanted.
struct Source {
    // Each of the three load entry points sets exactly one of reader and maker. Load fills the
    // outline before the Loader runs.
    ByteReader* reader = nullptr;
    DescriptionMaker* maker = nullptr;
    DocumentOutline outline;
};

// An empty path stands for the document itself and is shown as "(top)".
[[noreturn]] void FailAt(const std::string& path, const std::string& what) {
    throw LoadError{(path.empty() ? std::string("(top)") : path) + ": " + what};
}

[[noreturn]] void Fail(const Node& n, const std::string& what) { FailAt(n.Path(), what); }

// Every numeric JSON type falls to the default branch and is named "a number".
const char* TypeName(const JsonValue& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a flag";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a number";
    }
}

[[noreturn]] void WrongType(const Node& n, const char* expected) {
    Fail(n, std::string("expected ") + expected + ", found " + TypeName(n.value));
}

std::string Quote(std::string_view s) { return Quoted(s); }

// 10000 units to the mil, rounded to nearest; for example, 1.5 mil gives 15000. A value that is
// not finite or lies beyond ±2147483647 after rounding is a fault, which keeps the cast below in
// range.
int32_t MilsToUnits(const Node& n, double mils) {
    double units = std::nearbyint(mils * 10000.0);
    if (!std::isfinite(units) || std::fabs(units) > 2147483647.0) Fail(n, "length out of range");
    return static_cast<int32_t>(units);
}

// Most lengths are whole numbers of units ("119550000u") or short decimals
// ("2.54mm"): up to 15 digits in all, with an optional minus sign and point.
// Such a number is read exactly as from_chars reads it: its digits as an
// integer and the power of ten it is divided by are both doubles, and one
// division rounds correctly. The end of the number, or null for any other
// number, which is left to from_chars.
const char* ShortNumber(const char* begin, const char* end, double& v) {
    // Powers of ten up to 1e15, each exact in a double, so the one division below is the only
    // rounding step.
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* at = begin;
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    int64_t digits = 0;
    int count = 0, decimals = 0;
    // Stops after 16 digits in all. A 16th digit makes count exceed 15, so the number is left to
    // from_chars, and `digits` never overflows int64.
    const auto read = [&] {
        const char* first = at;
        while (at != end && *at >= '0' && *at <= '9' && count < 16) {
            digits = digits * 10 + (*at++ - '0');
            ++count;
        }
        return static_cast<int>(at - first);
    };
    const int whole = read();
    if (at != end && *at == '.') {
        ++at;
        decimals = read();
        // A lone point with no digit on either side is no number here.
        if (whole + decimals == 0) return nullptr;
    }
    if (count == 0 || count > 15) return nullptr;
    // A digit past the cap, a second point or an exponent means a longer form, which is left to
    // from_chars. Letters after the number are its unit.
    if (at != end && ((*at >= '0' && *at <= '9') || *at == '.' || *at == 'e' || *at == 'E')) return nullptr;
    // Trace of "2.54mm": one whole digit, then two decimals, gives digits 254; 254 / 1e2 is 2.54,
    // and the returned pointer sits at "mm".
    const double magnitude = static_cast<double>(digits) / Powers[decimals];
    v = negative ? -magnitude : magnitude;
    return at;
}

// A bare number is a length in mil on every board. Where the board's display
// unit is mm that may surprise: the first one read is noted, once per file.
struct BareLengthNote {
    // Set by Load once "unit" is read, and cleared by the first note, so each file gets at most
    // one note.
    bool armed = false;
    std::string text;
};
// Points to the running Load's note and is null otherwise; the Disarm guard in Load resets it on
// every way out.
BareLengthNote* g_bareLengthNote = nullptr;

bool BareLengthToNote() { return g_bareLengthNote && g_bareLengthNote->armed; }

// Called only after BareLengthToNote returned true, so the pointer is set; disarming here keeps
// later bare numbers silent.
void NoteBareLength(const Node& n) {
    g_bareLengthNote->armed = false;
    g_bareLengthNote->text = n.Path() +
                             ": a bare number is a length in mil, though the board's display unit is mm "
                             "(\"0.25mm\" is a length in mm)";
}

// A JSON number is a length in mil. A string is a number followed by a lower-case unit;
// ShortNumber reads the number, or from_chars does when ShortNumber declines.
int32_t ReadLength(const Node& n) {
    if (n.value.is_number()) {
        if (BareLengthToNote()) NoteBareLength(n);
        return MilsToUnits(n, n.value.Number());
    }
    if (!n.value.is_string()) WrongType(n, "a length (a number of mil, or a string such as \"1.5mm\" or \"0.4in\")");
    const std::string_view s = n.value.String();
    double v = 0;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    const char* rest = ShortNumber(begin, end, v);
    std::errc ec{};
    if (!rest) {
        // from_chars also takes exponents and long digit runs. It leaves ptr at the first byte it
        // did not read, which is where the unit begins.
        const std::from_chars_result read = std::from_chars(begin, end, v);
        rest = read.ptr;
        ec = read.ec;
    }
    const std::string_view unit(rest, static_cast<size_t>(end - rest));
    // Tested before the general failure, so an oversized number gets the range message rather than
    // "no length".
    if (ec == std::errc::result_out_of_range) Fail(n, "length out of range");
    // The number must be written in digits: "nan" and "inf" are no lengths.
    if (ec != std::errc() || rest == begin || !std::isfinite(v))
        Fail(n, Quote(s) + " is no length (use a number of mil, or \"1.5mm\", \"20mil\")");
    // Units are words of the description, and like its other words they are
    // written in lower case: "MM" is refused, not guessed at.
    if (unit.empty() && BareLengthToNote()) NoteBareLength(n);
    // Traces: "2.54mm" is 2.54 / 0.0254 = 100 mil, rounded to 1000000 units. "0.4in" is 400 mil,
    // or 4000000 units. A bare "20" is 20 mil, or 200000 units.
    if (unit == "mil" || unit.empty()) return MilsToUnits(n, v);
    if (unit == "mm") return MilsToUnits(n, v / 0.0254);
    if (unit == "in") return MilsToUnits(n, v * 1000.0);
    // Units are taken as written, only rounded, with the same int32 bound as the other units.
    if (unit == "u") {
        if (std::fabs(v) > 2147483647.0) Fail(n, "length out of range");
        return static_cast<int32_t>(std::nearbyint(v));
    }
    // Any other suffix ends here, including "MM" and a space before the unit: "1.5 mm" leaves "
    // mm" as the unit.
    Fail(n, "unknown length unit " + Quote(unit) + " (use mil, mm, in or u, in lower case)");
}

double ReadNumber(const Node& n) {
    if (!n.value.is_number()) WrongType(n, "a number");
    return n.value.Number();
}

// A number with no fraction inside [low, high]. The message shows the number as NumberText gives
// it.
int64_t ReadInteger(const Node& n, int64_t low, int64_t high) {
    if (!n.value.is_number()) WrongType(n, "an integer");
    double d = n.value.Number();
    // Refuses 2.5 but takes 2.0 and 1e3, which are whole.
    if (d != std::floor(d)) Fail(n, "expected an integer, found " + Shown(n.value.NumberText()));
    if (d < static_cast<double>(low) || d > static_cast<double>(high))
        Fail(n, Shown(n.value.NumberText()) + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    return static_cast<int64_t>(d);
}

bool ReadFlag(const Node& n) {
    if (!n.value.is_boolean()) WrongType(n, "a flag (true or false)");
    return n.value.Flag();
}

// The limit counts the bytes of the string's view: 255 by default, or the caller's own limit.
std::string ReadString(const Node& n, size_t maxLength = 255) {
    if (!n.value.is_string()) WrongType(n, "a string");
    const std::string_view s = n.value.String();
    if (s.size() > maxLength) Fail(n, "longer than " + std::to_string(maxLength) + " characters");
    return std::string(s);
}

// Layers are given only by name; a number here fails the string check.
THostLayer ReadLayer(const Node& n) {
    std::string name = ReadString(n);
    auto layer = LayerFromName(name);
    if (!layer) Fail(n, "unknown layer " + Quote(name));
    // Ids past MultiLayer up to 82 (ConnectLayer through ViaHoleLayer in the fixed table), and
    // values from HostTopPadMaster up, are refused as holding no board objects. DrillGuide,
    // KeepOutLayer and DrillDrawing stay allowed.
    if ((*layer > MultiLayer && *layer <= LastLayerId) || *layer >= pcbapi::HostTopPadMaster)
        Fail(n, "layer " + name + " holds no board objects");
    return *layer;
}

// True when every point the host hands out of the object rounds to a
// coordinate: its position, a track's or fill's second point, an outline's
// vertices and arc centres.
bool PointsFit(const Object& o) {
    // Rounds to the nearest whole unit, then checks the int32 range. For example, x = 2147483647.4
    // rounds to 2147483647 and fits, while 2147483647.6 does not.
    const auto fits = [](Point p) {
        const double x = std::nearbyint(p.x), y = std::nearbyint(p.y);
        return x >= -2147483648.0 && x <= 2147483647.0 && y >= -2147483648.0 && y <= 2147483647.0;
    };
    if (!fits(o.p)) return false;
    if (const TrackData* t = o.track(); t && !fits(t->p2)) return false;
    if (const FillData* f = o.fill(); f && !fits(f->p2)) return false;
    if (const OutlineData* shape = o.shape())
        for (const Segment& segment : shape->outline)
            if (!fits(segment.v) || (segment.kind == 1 && !fits(segment.c))) return false;
    return true;
}

// A code given by name or number.
struct Named {
    const char* name;
    int code;
};

// Takes the code as a number from 0 to `high`, or as one of the names compared exactly. For
// "unit", "mm" and 0 both give 0, while "MM" is refused with the list of names.
int ReadCode(const Node& n, std::initializer_list<Named> names, int high, const char* what) {
    if (n.value.is_number()) return static_cast<int>(ReadInteger(n, 0, high));
    if (!n.value.is_string()) WrongType(n, what);
    const std::string_view s = n.value.String();
    for (const Named& x : names)
        if (s == x.name) return x.code;
    std::string list;
    for (const Named& x : names) list += (list.empty() ? "" : ", ") + std::string(x.name);
    Fail(n, "unknown " + std::string(what) + " " + Quote(s) + " (one of " + list + ", or 0 to " + std::to_string(high) + ")");
}

// The keys of one JSON object; every key must be one the reader knows.
class Fields {
public:
    // Both public constructors hand a range of allowed names to the private one below.
    Fields(const Node& node, std::initializer_list<const char*> allowed) : Fields(node, allowed.begin(), allowed.end()) {}
    Fields(const Node& node, const std::vector<const char*>& allowed)
        : Fields(node, allowed.data(), allowed.data() + allowed.size()) {}
    bool Has(const char* key) const { return node_.value.contains(key); }
    Node operator[](const char* key) const { return node_.Key(key); }
    const Node& Self() const { return node_; }
    // The key's place when it is given, else the object's: where a value
    // that may be a default is reported.
    Node Where(const char* key) const { return Has(key) ? (*this)[key] : node_; }

    // Each typed getter returns the default when the key is absent. Otherwise it reads the key
    // with the matching Read function, so a fault names the key's own path.
    int32_t Length(const char* key, int32_t def) const { return Read(key, def, ReadLength); }
    // Coordinates are lengths widened to double, so points share their units and range checks with
    // lengths.
    double Coordinate(const char* key, double def) const {
        return Read(key, def, [](const Node& n) { return static_cast<double>(ReadLength(n)); });
    }
    double Number(const char* key, double def) const { return Read(key, def, ReadNumber); }
    int64_t Integer(const char* key, int64_t def, int64_t low, int64_t high) const {
        return Read(key, def, [&](const Node& n) { return ReadInteger(n, low, high); });
    }
    bool Flag(const char* key, bool def) const { return Read(key, def, ReadFlag); }
    std::string String(const char* key, const std::string& def, size_t maxLength = 255) const {
        return Read(key, def, [&](const Node& n) { return ReadString(n, maxLength); });
    }
    THostLayer Layer(const char* key, THostLayer def) const { return Read(key, def, ReadLayer); }
    // A length that measures something (a width, a height, a radius): never negative.
    int32_t Size(const char* key, int32_t def, const char* what) const {
        // Checked after reading, so a negative value is reported at the key, or at the object when
        // only the default applied.
        const int32_t v = Length(key, def);
        if (v < 0) Fail(Where(key), std::string(what) + " cannot be negative");
        return v;
    }
    Node Array(const char* key) const {
        Node n = (*this)[key];
        if (!n.value.is_array()) WrongType(n, "an array");
        return n;
    }

private:
    Node node_;

    // Refuses a non-object, then any member whose key is not allowed. The scan runs once; only
    // when it finds a fault does FailUnknown look again, to choose which key to report.
    Fields(const Node& node, const char* const* first, const char* const* last) : node_(node) {
        if (!node.value.is_object()) WrongType(node, "an object");
        const auto unknown = [&](std::string_view key) {
            return std::none_of(first, last, [&](const char* a) { return Named(key, a); });
        };
        for (const JsonValue& m : node.value)
            if (unknown(m.Key())) FailUnknown(unknown);
    }

    // Whether `key` is `name`, without measuring the name first.
    static bool Named(std::string_view key, const char* name) {
        // Compares without measuring the name first: a mismatch, or the name ending first, stops
        // the loop, and after the key's last byte the name must end too. Key "x" matches "x" but
        // not "x1", and key "x1" does not match "x".
        size_t i = 0;
        for (; i < key.size(); ++i)
            if (name[i] != key[i] || name[i] == '\0') return false;
        return name[i] == '\0';
    }

    // Of several unknown keys, the first in the order of their bytes is reported.
    template <typename Unknown>
    [[noreturn]] void FailUnknown(Unknown unknown) const {
        // Picks the smallest unknown key in byte order, so when both "zz" and "aa" are unknown,
        // "aa" is reported whichever comes first in the text.
        std::string_view first;
        bool found = false;
        for (const JsonValue& m : node_.value)
            if (unknown(m.Key()) && (!found || m.Key() < first)) {
                first = m.Key();
                found = true;
            }
        Fail(node_.Key(first), "unknown key " + Quote(first));
    }

    // The key's value read by `read`, or `def` when the key is not given.
    template <typename T, typename Reader>
    T Read(const char* key, const T& def, Reader read) const {
        // The key is found once and its value handed on as the child, so it is not looked up a
        // second time.
        const JsonValue* v = node_.value.Find(key);
        return v ? read(node_.Child(*v, key)) : def;
    }
};

// An object's members in the order of their keys' bytes, so that of several
// faults the same one is reported whatever the order of the text.
std::vector<const JsonValue*> ByKey(const JsonValue& object) {
    std::vector<const JsonValue*> members;
    for (const JsonValue& m : object) members.push_back(&m);
    // Ordered by std::string_view's comparison of the keys' bytes.
    std::sort(members.begin(), members.end(), [](const JsonValue* a, const JsonValue* b) { return a->Key() < b->Key(); });
    return members;
}

// The kinds a footprint may hold. ReadPrimitive refuses the board-only kinds inside a footprint,
// and ReadDrawingPart narrows the list further to three.
const char* const PrimitiveKinds[] = {"track", "arc", "pad", "via", "text", "fill", "region", "componentBody"};

// Reads one document into db_ and doc_. Every object it creates is recorded in created_, so
// DiscardObjects can undo a failed load. The lookups that later keys need (nets, designators, top
// objects, classes) are filled as keys are read, and this fixes the order of the steps in Load and
// ReadBoardObjects.
class Loader {
public:
    Loader(Database& db, Document& doc, const Source& source)
        : db_(db), doc_(doc), source_(source), outline_(source.outline) {}

    // Both coordinates are lengths that default to 0; any other key is refused.
    void ReadSourceOrigin(const Node& n) {
        if (!n.value.is_object()) WrongType(n, "an object");
        Fields f(n, {"x", "y"});
        doc_.sourceOrigin = {f.Length("x", 0), f.Length("y", 0)};
    }

    // Keys are read in this fixed order, not the text's. The unit comes before any length, so the
    // bare-length note is armed in time. Layers come before nets and objects, nets before plane
    // nets are resolved, and layer pairs last.
    void Load() {
        if (outline_.type != json::value_t::object) {
            // A JsonValue of the found type stands in for the whole document, which is never
            // built, so WrongType can name what was found.
            const JsonValue found(outline_.type);
            WrongType(Node{found, nullptr, {}, Node::NoIndex}, "an object");
        }
        // "$schema" names the description's JSON Schema for editors; the host has no use for it.
        static const char* const keys[] = {"$schema", "document", "fileName", "unit", "currentLayer", "grid", "layers",
                                           "externalDielectrics", "layerPairs", "splitPlaneMode", "nets", "classes",
                                           "rules", "components", "objects", "footprints", "currentFootprint",
                                           "sourceOrigin"};
        // Unknown top keys are refused before anything is read or created.
        for (const TopKey& k : outline_.keys)
            if (std::none_of(std::begin(keys), std::end(keys), [&](const char* a) { return k.name == a; }))
                FailAt(PathOf("", k.name), "unknown key " + Quote(k.name));
        // One holder is reused for each whole value read below, and each node is used at once,
        // before the next Value call.
        JsonTree value;
        // The schema name is only checked to be a string of at most 4096 bytes.
        if (Has("$schema")) ReadString(Value("$schema", value), 4096);
        doc_.isLibrary =
            Has("document") && ReadCode(Value("document", value), {{"board", 0}, {"library", 1}}, 1, "document kind") == 1;
        if (Has("fileName")) doc_.fileName = ReadString(Value("fileName", value));
        if (Has("unit")) doc_.imperial = ReadCode(Value("unit", value), {{"mil", 1}, {"mm", 0}}, 1, "unit") == 1;
        // Armed only when the display unit is not mil. Only lengths read after this line can draw
        // the note, which is why "unit" is read first.
        if (g_bareLengthNote) g_bareLengthNote->armed = !doc_.imperial;
        if (Has("sourceOrigin")) ReadSourceOrigin(Value("sourceOrigin", value));
        // Defaults to TopLayer when not given.
        doc_.currentLayer = Has("currentLayer") ? ReadLayer(Value("currentLayer", value)) : TopLayer;
        ReadGrid();
        ReadLayers();
        if (Has("externalDielectrics")) ReadExternalDielectrics(Value("externalDielectrics", value));
        // Defaults to 1 when not given; any integer from 0 to 255 is taken.
        doc_.splitPlaneMode =
            static_cast<uint8_t>(Has("splitPlaneMode") ? ReadInteger(Value("splitPlaneMode", value), 0, 255) : 1);
        // A library keeps each footprint in a content of its own and has no board-level lists. A
        // board has one content and no footprints.
        if (doc_.isLibrary) {
            for (const char* key : {"components", "objects", "nets", "rules", "classes"})
                if (Has(key)) FailAt(key, "a library document has no " + std::string(key) + "; put objects into footprints");
            ResolvePlaneNets();
            ReadFootprints();
        } else {
            for (const char* key : {"footprints", "currentFootprint"})
                if (Has(key)) FailAt(key, "only a library document has footprints");
            // The board's single content is made before any object is read into it.
            doc_.contents.push_back(std::make_unique<Content>());
            doc_.contents.back()->document = &doc_;
            ReadBoardObjects();
        }
        // Layer pairs only consult the stack that ReadLayers has already built.
        Elements("layerPairs", [&](const Node& entry) { ReadLayerPair(entry); });
    }

    // Everything made so far, destroyed when the description is rejected.
    void DiscardObjects() {
        // Destroyed newest first, so objects placed under a component or dimension go before their
        // parent. A handle that Find no longer finds is skipped.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (Object* o = db_.Find(*it)) db_.Destroy(*o);
    }

private:
    Database& db_;
    Document& doc_;
    const Source& source_;
    const DocumentOutline& outline_;
    // Handles of every object New made, in order of creation.
    std::vector<THandle> created_;
    // Net name to handle, filled by ReadNet and consulted by plane nets, objects' "net" keys,
    // class members and scopes.
    std::unordered_map<std::string, THandle> nets_;
    // Designator to component, filled as components are read. An empty designator is not entered,
    // and emplace keeps the first component under a repeated designator.
    std::unordered_map<std::string, THandle> designators_;
    std::vector<THandle> topObjects_;  // by index in "objects", for dimension references
    bool hasOutline_ = false;
    // A dimension's "object" reference waiting until all of "objects" is read: which dimension,
    // which of its references, and the index in "objects".
    struct PendingReference {
        std::string place;
        Object* dimension;
        size_t index;
        int64_t object;
    };
    std::vector<PendingReference> references_;

    // Every object the loader creates goes through here, so a failed load can destroy it.
    Object& New(uint8_t kind) {
        Object& o = db_.Create(kind);
        created_.push_back(o.handle);
        return o;
    }

    // ---- the document's keys ----

    const TopKey* Top(const char* key) const {
        // A linear scan over the outline's keys, in text order.
        for (const TopKey& k : outline_.keys)
            if (k.name == key) return &k;
        return nullptr;
    }
    bool Has(const char* key) const { return Top(key) != nullptr; }

    // A document value read whole, held in `holder`. An array stands in by
    // its type alone: no reader of a whole value takes one.
    Node Value(const char* key, JsonTree& holder) {
        // A static empty array stands in for any array value, since callers only test its type.
        static const JsonValue anArray(json::value_t::array);
        const TopKey& k = *Top(key);
        if (k.type == json::value_t::array) return Node{anArray, nullptr, key, Node::NoIndex};
        // The maker builds the value into a cleared holder, while the reader parses it from the
        // key's offset in the text.
        if (source_.maker) {
            holder.Clear();
            source_.maker->Value(k.name, holder);
            holder.Finish();
        } else {
            ReadValue(*source_.reader, k, holder);
        }
        return Node{holder.Root(), nullptr, key, Node::NoIndex};
    }

    // The elements of a document array, read and handed over one by one.
    void Elements(const char* key, const std::function<void(const Node&)>& each) {
        // An absent key reads as an empty array.
        const TopKey* k = Top(key);
        if (!k) return;
        // A wrong type is reported from the outline's type alone, before any element is read.
        if (k->type != json::value_t::array) {
            const JsonValue found(k->type);
            WrongType(Node{found, nullptr, key, Node::NoIndex}, "an array");
        }
        // Each element becomes a top node named by the key and its index, so paths below it read
        // like "objects[3].width".
        const auto element = [&](const JsonValue& e, size_t i) { each(Node{e, nullptr, key, i}); };
        if (source_.maker) source_.maker->Elements(k->name, element);
        else ReadElements(*source_.reader, *k, element);
    }

    // ---- document values ----

    void ReadGrid() {
        // Defaults are set first, so an absent or partial "grid" keeps them: snap 50000 units (5
        // mil) and component grid 200000 units (20 mil).
        pcbapi::TBoardGridsRecord& g = doc_.grids;
        g.SnapGridX = g.SnapGridY = 50000;
        g.ComponentGridX = g.ComponentGridY = 200000;
        g.VisibleGrid1 = 50000;
        g.VisibleGrid2 = 1000000;
        if (!Has("grid")) return;
        JsonTree value;
        Node n = Value("grid", value);
        // A grid given as a single length sets both snap values and nothing else; for example,
        // "10mil" gives 100000 units on X and Y.
        if (!n.value.is_object()) {
            g.SnapGridX = g.SnapGridY = ReadLength(n);
            if (g.SnapGridX < 0) Fail(n, "a grid cannot be negative");
            return;
        }
        Fields gf(n, {"snapX", "snapY", "componentX", "componentY", "visible1", "visible2", "gridUnit"});
        g.SnapGridX = gf.Size("snapX", 50000, "a grid");
        // snapY defaults to snapX as just read, so {"snapX": 20} gives 200000 on both axes;
        // componentY follows componentX the same way.
        g.SnapGridY = gf.Size("snapY", static_cast<int32_t>(g.SnapGridX), "a grid");
        g.ComponentGridX = gf.Size("componentX", 200000, "a grid");
        g.ComponentGridY = gf.Size("componentY", static_cast<int32_t>(g.ComponentGridX), "a grid");
        g.VisibleGrid1 = gf.Size("visible1", 50000, "a grid");
        g.VisibleGrid2 = gf.Size("visible2", 1000000, "a grid");
        g.GridUnit = static_cast<uint8_t>(gf.Integer("gridUnit", 0, 0, 255));
    }

    pcbapi::TDielectricRecord ReadDielectric(const Node& n) {
        Fields f(n, {"material", "type", "constant", "height"});
        // Starts from the default dielectric, with each given key replacing one field.
        pcbapi::TDielectricRecord d = DefaultDielectric();
        if (f.Has("material")) d.Material.Assign(f.String("material", ""));
        d.Type = static_cast<uint8_t>(f.Integer("type", d.Type, 0, 255));
        d.Constant = f.Number("constant", d.Constant);
        d.Height = f.Size("height", d.Height, "a height");
        return d;
    }

    // Either side may be given alone; the other keeps the default that ReadLayers set.
    void ReadExternalDielectrics(const Node& n) {
        Fields f(n, {"top", "bottom"});
        if (f.Has("top")) doc_.topDielectric = ReadDielectric(f["top"]);
        if (f.Has("bottom")) doc_.bottomDielectric = ReadDielectric(f["bottom"]);
    }

    // Layers that are not listed keep their state, while a listed layer is enabled unless it says
    // otherwise. The listed electrical layers form the stack in list order, linked by previous and
    // next.
    void ReadLayers() {
        // Reset here, before "externalDielectrics" is read, because that key may replace them.
        doc_.topDielectric = doc_.bottomDielectric = DefaultDielectric();
        for (THostLayer id = 1; id <= LastLayerId; ++id) doc_.Layer(id);
        // Overlays, paste, solder, drill guide, keep-out, Mechanical1, drill drawing and
        // MultiLayer start enabled.
        for (THostLayer id : {33, 34, 35, 36, 37, 38, 55, 56, 57, 73, 74}) doc_.Layer(id).enabled = true;
        std::vector<THostLayer> stack;
        Elements("layers", [&](const Node& entry) {
            Fields e(entry, {"layer", "name", "enabled", "copper", "dielectric", "net"});
            if (!e.Has("layer")) Fail(entry, "missing key \"layer\"");
            THostLayer layer = ReadLayer(e["layer"]);
            // MultiLayer can be an object's layer, but it has no entry of its own.
            if (layer == MultiLayer) Fail(e["layer"], "MultiLayer is no layer of its own");
            if (IsListed(layer)) Fail(e["layer"], "layer " + LayerName(layer) + " is listed twice");
            // Layers listed so far; a second entry for the same layer is refused.
            listed_.push_back(layer);
            LayerState& s = doc_.Layer(layer);
            s.name = e.String("name", s.name);
            // Listing a layer enables it unless "enabled" is false.
            s.enabled = e.Flag("enabled", true);
            s.copper = e.Size("copper", s.copper, "a copper thickness");
            if (e.Has("dielectric")) s.dielectric = ReadDielectric(e["dielectric"]);
            if (e.Has("net")) {
                if (!IsInternalPlane(layer)) Fail(e["net"], "only an internal plane has a net");
                // The net is kept with its place and name and checked after "nets" is read,
                // because "layers" is read first.
                pendingPlaneNets_.push_back({e["net"].Path(), e.String("net", ""), layer});
            }
            // Only electrical layers join the stack, in listed order. TopLayer, InternalPlane1,
            // BottomLayer gives ids 1, 39, 32.
            if (IsElectricalLayer(layer)) stack.push_back(layer);
        });
        // When no electrical layer is listed, the board has two layers, TopLayer and BottomLayer,
        // both enabled.
        if (stack.empty()) {
            stack = {TopLayer, BottomLayer};
            doc_.Layer(TopLayer).enabled = doc_.Layer(BottomLayer).enabled = true;
        }
        for (size_t i = 0; i < stack.size(); ++i) {
            LayerState& s = doc_.Layer(stack[i]);
            // Links follow the list: with the stack 1, 39, 32, layer 39 has previous 1 and next
            // 32, and the ends hold 0 on their outer side.
            s.previous = i > 0 ? stack[i - 1] : 0;
            s.next = i + 1 < stack.size() ? stack[i + 1] : 0;
        }
    }

    // A linear search; the list holds at most one entry per layer.
    bool IsListed(THostLayer layer) const { return std::find(listed_.begin(), listed_.end(), layer) != listed_.end(); }
    std::vector<THostLayer> listed_;
    struct PlaneNet {
        std::string place;
        std::string name;
        THostLayer layer;
    };
    std::vector<PlaneNet> pendingPlaneNets_;

    // Each name is checked against nets_ and stored on the layer by name; a fault is reported at
    // the recorded place of its "net" key.
    void ResolvePlaneNets() {
        for (const PlaneNet& p : pendingPlaneNets_) {
            NetByName(p.place, p.name);
            doc_.Layer(p.layer).netName = p.name;
        }
    }

    // Both ends are required and must be in the stack, which is tested by a nonzero previous or
    // next link.
    void ReadLayerPair(const Node& entry) {
        Fields e(entry, {"low", "high"});
        pcbapi::TLayerPairRecord pair;
        for (const char* key : {"low", "high"}) {
            if (!e.Has(key)) Fail(entry, "missing key " + Quote(key));
            THostLayer layer = ReadLayer(e[key]);
            const LayerState& s = doc_.Layer(layer);
            bool inStack = s.previous != 0 || s.next != 0;
            if (!inStack) Fail(e[key], "layer " + LayerName(layer) + " is not in the layer stack");
            (std::string(key) == "low" ? pair.LowLayer : pair.HighLayer) = layer;
        }
        doc_.layerPairs.push_back(pair);
    }

    // ---- board objects ----

    THandle NetByName(const std::string& place, const std::string& name) {
        // Two forms: one reports at a stored path string, for checks run after the node is gone;
        // the other reports at a live node.
        auto it = nets_.find(name);
        if (it == nets_.end()) FailAt(place, "unknown net " + Quote(name));
        return it->second;
    }
    THandle NetByName(const Node& where, const std::string& name) {
        auto it = nets_.find(name);
        if (it == nets_.end()) Fail(where, "unknown net " + Quote(name));
        return it->second;
    }

    // Nets come first, because classes, objects and scopes name them, and components come before
    // objects and checks so designators exist. The checks that need every key read come last.
    void ReadBoardObjects() {
        Elements("nets", [&](const Node& entry) { ReadNet(entry); });
        ResolvePlaneNets();
        Elements("classes", [&](const Node& entry) { ReadClass(entry); });
        Elements("rules", [&](const Node& entry) { ReadRule(entry); });
        Elements("components", [&](const Node& entry) { ReadComponent(entry); });
        Elements("objects", [&](const Node& entry) { ReadObject(entry); });
        ResolveReferences();
        CheckClassMembers();
        CheckScopes();
    }

    void ReadNet(const Node& entry) {
        std::string name;
        // A net is either a bare string or an object whose only key is "name".
        if (entry.value.is_string()) {
            name = ReadString(entry);
        } else {
            Fields e(entry, {"name"});
            if (!e.Has("name")) Fail(entry, "missing key \"name\"");
            name = e.String("name", "");
        }
        // Net names must be unique, and the comparison is exact, so "GND" and "gnd" are two nets.
        if (nets_.count(name)) Fail(entry, "net " + Quote(name) + " is listed twice");
        Object& net = New(KindNet);
        net.netData()->name = name;
        nets_[name] = net.handle;
        // Nets are placed in the document itself, not under another object.
        db_.Place(doc_, net);
    }

    // Classes whose members name nets or components, checked once all are read.
    struct ClassMembers {
        const Object* cls;
        std::string place;  // of the members
    };
    std::vector<ClassMembers> classMembers_;

    // Member names are kept as strings. For net and component classes they are checked later by
    // CheckClassMembers, because components are read after classes.
    void ReadClass(const Node& entry) {
        Fields e(entry, {"name", "memberKind", "superClass", "members"});
        if (!e.Has("name")) Fail(entry, "missing key \"name\"");
        Object& c = New(KindClass);
        c.cls()->name = e.String("name", "");
        // The member kind is given by name or as any number up to 255; when not given, the class
        // data keeps its own value.
        if (e.Has("memberKind"))
            c.cls()->memberKind = static_cast<uint8_t>(ReadCode(
                e["memberKind"], {{"net", 0}, {"component", 1}, {"fromTo", 2}, {"pad", 3}, {"layer", 4}}, 255,
                "member kind"));
        c.cls()->superClass = e.Flag("superClass", false) ? 1 : 0;
        if (e.Has("members")) {
            Node members = e.Array("members");
            for (size_t m = 0; m < members.value.size(); ++m) c.cls()->members.push_back(ReadString(members.At(m)));
            // Only kinds 0 (net) and 1 (component) have members the loader can check.
            if (c.cls()->memberKind <= 1) classMembers_.push_back({&c, members.Path()});
        }
        db_.Place(doc_, c);
    }

    // A fault is reported at the stored members path plus the member's index, such as
    // "classes[2].members[4]".
    void CheckClassMembers() {
        for (const ClassMembers& cm : classMembers_) {
            const ClassData& c = *cm.cls->cls();
            for (size_t m = 0; m < c.members.size(); ++m) {
                const std::string& name = c.members[m];
                const std::string place = cm.place + "[" + std::to_string(m) + "]";
                if (c.memberKind == 0 && !nets_.count(name)) FailAt(place, "unknown net " + Quote(name));
                if (c.memberKind == 1 && !designators_.count(name)) FailAt(place, "unknown component " + Quote(name));
            }
        }
    }

    // Rules, with the places of their scopes, checked once all objects are read.
    struct RuleScopes {
        const Object* rule;
        std::array<std::string, 2> places;
    };
    std::vector<RuleScopes> rules_;
    // The number of rules of each kind read so far, used for default priorities.
    std::unordered_map<int, int> rulesPerKind_;

    // The kind is read before Fields, because the keys a rule allows depend on its kind.
    void ReadRule(const Node& entry) {
        if (!entry.value.is_object()) WrongType(entry, "an object");
        if (!entry.value.contains("kind")) Fail(entry, "missing key \"kind\"");
        int kind = ReadCode(entry.Key("kind"),
                            {{"clearance", 0}, {"width", 2}, {"length", 3}, {"routingVia", 11},
                             {"planeExpansion", 12}, {"solderMask", 13}, {"pasteMask", 14}, {"room", 22}},
                            255, "rule kind");
        Object& r = New(KindRule);
        RuleData& d = *r.rule();
        d.ruleKind = static_cast<uint8_t>(kind);
        // The count after the increment is the default priority: the first clearance rule gets 1
        // and the second gets 2, whatever other kinds lie between them.
        ReadRuleValues(entry, d, ++rulesPerKind_[kind]);
        db_.Place(doc_, r);
        RuleScopes scopes{&r, {}};
        for (int s = 0; s < 2; ++s) {
            const char* key = s == 0 ? "scope1" : "scope2";
            // The paths are stored now because the node is gone by the time CheckScopes reports. A
            // scope that is not given is reported at the rule.
            scopes.places[s] = entry.value.contains(key) ? entry.Key(key).Path() : entry.Path();
        }
        rules_.push_back(std::move(scopes));
    }

    // The default rule name; a numeric kind with no name here is called "rule".
    static const char* RuleKindName(int kind) {
        switch (kind) {
        case 0: return "clearance";
        case 2: return "width";
        case 3: return "length";
        case 11: return "routingVia";
        case 12: return "planeExpansion";
        case 13: return "solderMask";
        case 14: return "pasteMask";
        case 22: return "room";
        default: return "rule";
        }
    }

    // Allowed keys are the six common ones plus the kind's own, so a clearance rule with "min" is
    // refused as an unknown key.
    void ReadRuleValues(const Node& entry, RuleData& d, int position) {
        auto keys = [](std::initializer_list<const char*> own) {
            std::vector<const char*> all = {"kind", "name", "priority", "enabled", "scope1", "scope2"};
            all.insert(all.end(), own.begin(), own.end());
            return all;
        };
        std::vector<const char*> allowed;
        switch (d.ruleKind) {
        case 0: allowed = keys({"gap"}); break;
        case 2: allowed = keys({"min", "max", "preferred"}); break;
        case 3: allowed = keys({"max", "min"}); break;
        case 11: allowed = keys({"hole", "diameter", "style"}); break;
        case 12:
        case 13:
        case 14: allowed = keys({"expansion"}); break;
        case 22: allowed = keys({"x1", "y1", "x2", "y2", "side"}); break;
        default: allowed = keys({}); break;
        }
        Fields f(entry, allowed);
        d.name = f.String("name", RuleKindName(d.ruleKind));
        // Priorities run from 1 to 1000000; the default is the rule's position among rules of its
        // kind.
        d.priority = static_cast<int32_t>(f.Integer("priority", position, 1, 1000000));
        d.enabled = f.Flag("enabled", true);
        d.scope1 = f.String("scope1", "All");
        d.scope2 = f.String("scope2", "All");
        for (int s = 0; s < 2; ++s) {
            const char* key = s == 0 ? "scope1" : "scope2";
            // Scopes default to "All" and must parse now. The parsed expression is kept, and the
            // names it uses are checked later by CheckScopes.
            ScopeParse p = ParseScope(s == 0 ? d.scope1 : d.scope2);
            if (!p.expr) Fail(f.Has(key) ? f[key] : f.Self(), "scope does not parse: " + p.error);
            (s == 0 ? d.parsed1 : d.parsed2) = p.expr;
        }
        auto& v = d.values;
        switch (d.ruleKind) {
        // Defaults are in units: 100000 is 10 mil, so a clearance or width rule with no values
        // given uses 10 mil.
        case 0: v[0] = f.Size("gap", 100000, "a clearance"); break;
        case 2:
            v[0] = f.Size("min", 100000, "a width");
            v[1] = f.Size("max", 100000, "a width");
            v[2] = f.Size("preferred", 100000, "a width");
            // A minimum equal to the maximum is allowed.
            if (v[0] > v[1]) Fail(f.Self(), "minimum width exceeds the maximum");
            break;
        case 3:
            v[0] = f.Size("max", 1000000000, "a length");
            v[1] = f.Size("min", 0, "a length");
            break;
        case 11:
            v[0] = f.Size("hole", 280000, "a hole");
            v[1] = f.Size("diameter", 500000, "a diameter");
            d.style = static_cast<uint8_t>(f.Integer("style", 0, 0, 255));
            break;
        // Expansions may be negative, so they are read with Length rather than Size.
        case 12: v[0] = f.Length("expansion", 200000); break;
        case 13: v[0] = f.Length("expansion", 40000); break;
        case 14: v[0] = f.Length("expansion", 0); break;
        case 22:
            d.room.X1 = f.Length("x1", 0);
            d.room.Y1 = f.Length("y1", 0);
            d.room.X2 = f.Length("x2", 0);
            d.room.Y2 = f.Length("y2", 0);
            // The side is given by name or as 0 or 1; when absent, the room is on the top side.
            d.room.Side = f.Has("side") && ReadCode(f["side"], {{"top", 0}, {"bottom", 1}}, 1, "side") == 1
                              ? BottomLayer
                              : TopLayer;
            break;
        default: break;
        }
    }

    // Runs after components and classes are read, because scopes may name both.
    void CheckScopes() {
        for (const RuleScopes& rs : rules_) {
            const RuleData& d = *rs.rule->rule();
            for (int s = 0; s < 2; ++s) {
                std::vector<ScopeReference> refs;
                // Every net, component and class name the parsed scope refers to is collected and
                // checked; other terms of the scope are not looked up.
                CollectScopeReferences(*(s == 0 ? d.parsed1 : d.parsed2), refs);
                for (const ScopeReference& r : refs) CheckReference(rs.places[s], r);
            }
        }
    }

    void CheckReference(const std::string& at, const ScopeReference& r) {
        switch (r.op) {
        case ScopeExpr::InNet:
            if (!nets_.count(r.name)) FailAt(at, "the scope names an unknown net " + Quote(r.name));
            break;
        case ScopeExpr::InComponent:
            if (!designators_.count(r.name)) FailAt(at, "the scope names an unknown component " + Quote(r.name));
            break;
        case ScopeExpr::InNetClass:
            // Classes are looked up among the document's classes by name and member kind: 0 for
            // net, 1 for component.
            if (!FindClass(&doc_, r.name, 0)) FailAt(at, "the scope names an unknown net class " + Quote(r.name));
            break;
        case ScopeExpr::InComponentClass:
            if (!FindClass(&doc_, r.name, 1))
                FailAt(at, "the scope names an unknown component class " + Quote(r.name));
            break;
        default:
            break;
        }
    }

    // ---- components ----

    Object& MakeText(const Node* props, const std::string& text, Point at) {
        // The text starts at `at` with the text data's defaults. When props are given they may
        // change every value but the text itself.
        Object& t = New(KindText);
        t.text()->text = text;
        t.p = at;
        if (props) ReadTextValues(*props, t, false);
        return t;
    }

    // The primitives are read in footprint coordinates, placed under the component, and then moved
    // in one step to the component's position, rotation and side. The designator and comment
    // become two texts placed under the component the same way.
    void ReadComponent(const Node& entry) {
        Fields f(entry, {"designator", "comment", "pattern", "x", "y", "rotation", "side", "nameOn", "commentOn",
                         "designatorText", "commentText", "channelOffset", "componentKind", "sourceLinks",
                         "model", "primitives"});
        Object& c = New(KindComponent);
        ComponentData& d = *c.comp();
        std::string designator = f.String("designator", "");
        d.pattern = f.String("pattern", "", 250);
        // NormalizeAngle brings the angle into one range, whatever range the text uses.
        d.rotation = NormalizeAngle(f.Number("rotation", 0));
        bool bottom = f.Has("side") && ReadCode(f["side"], {{"top", 0}, {"bottom", 1}}, 1, "side") == 1;
        d.nameOn = f.Flag("nameOn", true);
        d.commentOn = f.Flag("commentOn", false);
        d.channelOffset = static_cast<int32_t>(f.Integer("channelOffset", 0, INT32_MIN, INT32_MAX));
        d.componentKind = static_cast<int32_t>(f.Integer("componentKind", 0, INT32_MIN, INT32_MAX));
        if (f.Has("sourceLinks")) {
            Node links = f.Array("sourceLinks");
            // The component data has a fixed number of source-link slots, and more links than that
            // are refused.
            if (links.value.size() > d.sourceLinks.size()) Fail(links, "more than 8 source links");
            for (size_t l = 0; l < links.value.size(); ++l) d.sourceLinks[l] = ReadString(links.At(l));
        }
        d.model = f.String("model", "");
        // Without a designatorText object, the component's own entry is where placement faults of
        // the designator are reported.
        Node designatorProps = f.Has("designatorText") ? f["designatorText"] : entry;
        Node commentProps = f.Has("commentText") ? f["commentText"] : entry;
        // Both texts are made at {0, 0} in footprint coordinates, so they move with the
        // primitives.
        Object& name = MakeText(f.Has("designatorText") ? &designatorProps : nullptr, designator, {});
        Object& comment = MakeText(f.Has("commentText") ? &commentProps : nullptr, f.String("comment", ""), {});
        d.nameText = name.handle;
        d.commentText = comment.handle;
        db_.Place(c, name);
        db_.Place(c, comment);
        std::vector<const Object*> prims;
        if (f.Has("primitives")) {
            Node list = f.Array("primitives");
            for (size_t p = 0; p < list.value.size(); ++p) {
                // With inFootprint set, board-only kinds such as polygons are refused inside a
                // component.
                Object& o = ReadPrimitive(list.At(p), true);
                db_.Place(c, o);
                prims.push_back(&o);
            }
        }
        // The primitives were read as the footprint is drawn; now place them.
        Placement placed;
        // The move runs from the default Placement to this one, and it carries the component and
        // every child placed under it together.
        placed.position = {static_cast<double>(f.Length("x", 0)), static_cast<double>(f.Length("y", 0))};
        placed.rotation = d.rotation;
        placed.bottom = bottom;
        c.p = placed.position;
        c.layer = bottom ? BottomLayer : TopLayer;
        CarryPrimitives(db_, c, Placement{}, placed);
        // Placed, a primitive may lie beyond what a coordinate holds, and
        // every reader would get it cut back to the edge.
        const char* const beyond =
            "lies beyond the host's range of coordinates (-214748.3648 to 214748.3647 mil) once the component is placed";
        // Checked after the move, because the component's position may push a primitive near the
        // footprint's edge beyond the int32 range.
        if (!PointsFit(name)) Fail(designatorProps, beyond);
        if (!PointsFit(comment)) Fail(commentProps, beyond);
        for (size_t p = 0; p < prims.size(); ++p)
            if (!PointsFit(*prims[p])) Fail(f.Array("primitives").At(p), beyond);
        db_.Place(doc_, c);
        // Entered only after every check has passed, so class members and scopes see only
        // components that were placed.
        if (!designator.empty()) designators_.emplace(designator, c.handle);
    }

    // ---- primitives ----

    Object& ReadPrimitive(const Node& n, bool inFootprint) {
        // The kind is read before Fields so that each reader can list its own keys.
        if (!n.value.is_object()) WrongType(n, "an object");
        if (!n.value.contains("kind")) Fail(n, "missing key \"kind\"");
        Node kindNode = n.Key("kind");
        std::string kind = ReadString(kindNode);
        bool primitiveKind = std::any_of(std::begin(PrimitiveKinds), std::end(PrimitiveKinds),
                                         [&](const char* k) { return kind == k; });
        // Inside a footprint, a board-only kind gets its own message. Any other kind that is not a
        // primitive falls through to the messages below, as it would on the board.
        if (inFootprint && !primitiveKind) {
            bool known = kind == "polygon" || kind == "splitPlane" || kind == "dimension" || kind == "coordinate" ||
                         kind == "boardOutline" || kind == "embeddedBoard";
            if (known) Fail(kindNode, "a " + kind + " cannot be part of a footprint");
        }
        if (kind == "track") return ReadTrack(n);
        if (kind == "arc") return ReadArc(n);
        if (kind == "pad") return ReadPad(n);
        if (kind == "via") return ReadVia(n);
        if (kind == "text") return ReadText(n);
        if (kind == "fill") return ReadFill(n);
        if (kind == "region") return ReadOutlined(n, KindRegion);
        if (kind == "componentBody") return ReadOutlined(n, KindComponentBody);
        if (kind == "polygon") return ReadOutlined(n, KindPolygon);
        if (kind == "splitPlane") return ReadOutlined(n, KindSplitPlane);
        if (kind == "boardOutline") return ReadOutlined(n, KindBoardOutline);
        if (kind == "embeddedBoard") return ReadEmbeddedBoard(n);
        if (kind == "dimension") return ReadDimension(n, KindDimension);
        if (kind == "coordinate") return ReadDimension(n, KindCoordinate);
        // A component in "objects" is refused with a pointer to the key where it belongs.
        if (kind == "component") Fail(kindNode, "components belong in \"components\"");
        Fail(kindNode, "unknown object kind " + Quote(kind));
    }

    // Sets the net only when "net" is given, and the name must be among the nets read.
    void ReadNet(const Fields& f, Object& o) {
        if (f.Has("net")) db_.SetNet(o, NetByName(f["net"], f.String("net", "")));
    }

    // Each coordinate falls back to def on its own, so an object may give only x.
    Point ReadPoint(const Fields& f, const char* xKey, const char* yKey, Point def = {}) {
        return {f.Coordinate(xKey, def.x), f.Coordinate(yKey, def.y)};
    }

    Object& ReadTrack(const Node& n) {
        // Both ends default to the origin, the width to 100000 units (10 mil) and the layer to
        // TopLayer.
        Fields f(n, {"kind", "x1", "y1", "x2", "y2", "width", "layer", "net"});
        Object& o = New(KindTrack);
        o.p = ReadPoint(f, "x1", "y1");
        o.track()->p2 = ReadPoint(f, "x2", "y2");
        o.track()->width = f.Size("width", 100000, "a width");
        o.layer = f.Layer("layer", TopLayer);
        ReadNet(f, o);
        return o;
    }

    Object& ReadArc(const Node& n) {
        Fields f(n, {"kind", "x", "y", "radius", "startAngle", "endAngle", "width", "layer", "net"});
        Object& o = New(KindArc);
        o.p = ReadPoint(f, "x", "y");
        o.arc()->radius = f.Size("radius", 500000, "a radius");
        o.arc()->start = f.Number("startAngle", 0);
        // Angles default to 0 and 360, and the radius to 500000 units (50 mil).
        o.arc()->end = f.Number("endAngle", 360);
        o.arc()->width = f.Size("width", 100000, "a width");
        o.layer = f.Layer("layer", TopLayer);
        ReadNet(f, o);
        return o;
    }

    static uint8_t ReadShape(const Node& n) {
        // The shape is given by name or as a code from 0 to 9.
        return static_cast<uint8_t>(ReadCode(n,
                                             {{"none", 0}, {"round", 1}, {"rectangle", 2}, {"octagon", 3},
                                              {"circle", 4}, {"arc", 5}, {"terminator", 6}, {"roundRect", 7},
                                              {"rotatedRect", 8}, {"roundedRectangle", 9}},
                                             9, "pad shape"));
    }

    // A size is [x, y] or one length for both axes. For example, "1.5mm" is 1.5 / 0.0254 = 59.055
    // mil, which is 590551 units on each axis. Negative sizes are refused at the size's node.
    void ReadSize(const Node& n, int32_t& x, int32_t& y) {
        if (n.value.is_array()) {
            if (n.value.size() != 2) Fail(n, "expected [x, y], found " + std::to_string(n.value.size()) + " values");
            x = ReadLength(n.At(0));
            y = ReadLength(n.At(1));
        } else {
            x = y = ReadLength(n);
        }
        if (x < 0 || y < 0) Fail(n, "a size cannot be negative");
    }

    // Starts from `def` (the base shape or the layer's current one) and replaces only the keys
    // given.
    PadShape ReadPadShape(const Node& n, const PadShape& def) {
        Fields f(n, {"shape", "size", "cornerRadius"});
        PadShape s = def;
        if (f.Has("shape")) s.shape = ReadShape(f["shape"]);
        if (f.Has("size")) ReadSize(f["size"], s.x, s.y);
        // cornerRadius is a percentage from 0 to 100.
        s.cornerPercent = static_cast<uint8_t>(f.Integer("cornerRadius", def.cornerPercent, 0, 100));
        return s;
    }

    // Each value given sets its field and its bit in c.own, so the cache records which values the
    // description chose and which it left open.
    void ReadCache(const Node& n, PadCache& c) {
        Fields f(n, {"connection", "conductorWidth", "entries", "airGap", "expansion", "clearance", "solderMask",
                     "pasteMask"});
        struct Value {
            const char* key;
            int32_t* target;
            uint8_t bit;
        };
        if (f.Has("connection")) {
            c.connection = ReadCode(f["connection"], {{"none", 0}, {"relief", 1}, {"direct", 2}}, 2, "plane connection");
            c.own |= CacheConnection;
        }
        if (f.Has("entries")) {
            c.entries = static_cast<int32_t>(f.Integer("entries", 4, 0, 4));
            c.own |= CacheEntries;
        }
        for (const Value& v : {Value{"conductorWidth", &c.conductorWidth, CacheConductor},
                               Value{"airGap", &c.airGap, CacheAirGap}, Value{"expansion", &c.expansion, CacheExpansion},
                               Value{"clearance", &c.clearance, CacheClearance},
                               Value{"solderMask", &c.solderMask, CacheSolderMask},
                               Value{"pasteMask", &c.pasteMask, CachePasteMask}}) {
            if (!f.Has(v.key)) continue;
            // Expansions may shrink; widths, gaps and clearances cannot be negative.
            *v.target = v.bit & (CacheExpansion | CacheSolderMask | CachePasteMask) ? f.Length(v.key, 0)
                                                                                   : f.Size(v.key, 0, "a width or gap");
            c.own |= v.bit;
        }
    }

    // Only internal planes 1 to 16 (ids 39 to 54) fit the bit set, with bit = id - 39, so
    // InternalPlane3 (id 41) sets bit 2. A plane listed twice sets its bit only once.
    PlaneConnections ReadConnections(const Node& n) {
        if (!n.value.is_array()) WrongType(n, "an array of internal planes");
        PlaneConnections p;
        // Set even for an empty list, which then holds no plane.
        p.own = true;
        for (size_t i = 0; i < n.value.size(); ++i) {
            THostLayer layer = ReadLayer(n.At(i));
            if (layer < FirstPlaneId || layer > LastPlaneId) Fail(n.At(i), LayerName(layer) + " is no internal plane 1 to 16");
            p.planes |= 1u << (layer - FirstPlaneId);
        }
        return p;
    }

    Object& ReadPad(const Node& n) {
        Fields f(n, {"kind", "name", "x", "y", "layer", "shape", "size", "hole", "rotation", "net", "stackMode", "top",
                     "mid", "bottom", "stack", "cornerRadius", "plane", "connectsTo"});
        Object& o = New(KindPad);
        PadData& d = *o.pad();
        // Pad names are limited to 20 bytes.
        d.name = f.String("name", "", 20);
        o.p = ReadPoint(f, "x", "y");
        d.hole = f.Length("hole", 0);
        // The hole is checked before the layer, whose default depends on it: a drilled pad
        // defaults to MultiLayer, an undrilled one to TopLayer.
        if (d.hole < 0) Fail(f.Where("hole"), "a hole cannot be negative");
        o.layer = f.Layer("layer", d.hole > 0 ? MultiLayer : TopLayer);
        PadShape base;
        if (f.Has("shape")) base.shape = ReadShape(f["shape"]);
        if (f.Has("size")) ReadSize(f["size"], base.x, base.y);
        // The base corner radius is 50 percent unless given.
        base.cornerPercent = static_cast<uint8_t>(f.Integer("cornerRadius", 50, 0, 100));
        d.rotation = NormalizeAngle(f.Number("rotation", 0));
        d.stackMode = static_cast<uint8_t>(f.Integer("stackMode", 0, 0, 2));
        // Top, mid and bottom start as the base shape; in stack modes 1 and 2 each may then be
        // given as changes to the base.
        d.top = d.mid = d.bottom = base;
        for (const char* key : {"top", "mid", "bottom"}) {
            if (!f.Has(key)) continue;
            if (d.stackMode == 0) Fail(f[key], "a pad of stack mode 0 has one shape; use stack mode 1 or 2");
            PadShape& s = std::string(key) == "top" ? d.top : std::string(key) == "mid" ? d.mid : d.bottom;
            s = ReadPadShape(f[key], base);
        }
        // A per-layer stack exists only in mode 2. It is filled from top, mid and bottom, which is
        // why those are read first, and "stack" then overrides single layers.
        if (f.Has("stack")) {
            if (d.stackMode != 2) Fail(f["stack"], "only a pad of stack mode 2 has a per-layer stack");
            ReadPadStack(f["stack"], d);
        } else if (d.stackMode == 2) {
            d.stack = std::make_unique<std::array<PadShape, LayerTableSize>>();
            FillStack(d);
        }
        // Checked after every shape is final, the per-layer stack included.
        CheckHole(f, d);
        ReadNet(f, o);
        if (f.Has("plane")) ReadCache(f["plane"], d.cache);
        if (f.Has("connectsTo")) d.planes = ReadConnections(f["connectsTo"]);
        return o;
    }

    // The hole must lie within the pad on every copper layer that has pad
    // copper (a shape "none" or a size of 0 has none).
    static void CheckHole(const Fields& f, const PadData& d) {
        // A pad without a hole has nothing to check.
        if (d.hole == 0) return;
        const auto fits = [&](const PadShape& s) {
            // A shape without copper passes. Otherwise the hole must not exceed the smaller side,
            // so a 600000 by 500000 pad takes a hole of 500000 but not 500001.
            return s.shape == 0 || s.x == 0 || s.y == 0 || d.hole <= std::min(s.x, s.y);
        };
        bool fit = fits(d.top) && fits(d.mid) && fits(d.bottom);
        // Only stack entries for ids 1 to 32, the copper ids of the table, are checked.
        for (THostLayer l = TopLayer; d.stack && l <= BottomLayer; ++l) fit = fit && fits((*d.stack)[l]);
        if (!fit) Fail(f.Where("hole"), "the hole is larger than the pad");
    }

    // Ids 2 to 31 take the mid shape and id 32 the bottom shape; every other id, TopLayer
    // included, takes the top shape.
    static void FillStack(PadData& d) {
        auto& stack = *d.stack;
        for (int l = 0; l < LayerTableSize; ++l) stack[l] = l >= 2 && l <= 31 ? d.mid : l == 32 ? d.bottom : d.top;
    }

    // Members are taken in key order, so the fault reported first does not depend on the text's
    // order. Each entry starts from its layer's filled shape.
    void ReadPadStack(const Node& n, PadData& d) {
        if (!n.value.is_object()) WrongType(n, "an object of layers");
        d.stack = std::make_unique<std::array<PadShape, LayerTableSize>>();
        FillStack(d);
        for (const JsonValue* m : ByKey(n.value)) {
            Node entry = n.Key(m->Key());
            auto layer = LayerFromName(m->Key());
            // Only table ids 1 to 82 index the stack, so family positions beyond the table are
            // refused like unknown names.
            if (!layer || *layer > LastLayerId || *layer == 0) Fail(entry, "unknown layer " + Quote(m->Key()));
            (*d.stack)[*layer] = ReadPadShape(entry, (*d.stack)[*layer]);
        }
    }

    Object& ReadVia(const Node& n) {
        Fields f(n, {"kind", "x", "y", "size", "hole", "from", "to", "net", "stackMode", "sizes", "plane", "connectsTo"});
        Object& o = New(KindVia);
        ViaData& d = *o.via();
        o.p = ReadPoint(f, "x", "y");
        d.size = f.Length("size", 500000);
        d.hole = f.Length("hole", 280000);
        // The size must be positive and the hole between 0 and the size. The defaults of 500000
        // and 280000 units (50 and 28 mil) pass.
        if (d.size <= 0) Fail(f.Where("size"), "a via needs a size above 0");
        if (d.hole < 0 || d.hole > d.size) Fail(f.Where("hole"), "the hole must lie between 0 and the via's size");
        THostLayer from = f.Layer("from", TopLayer), to = f.Layer("to", BottomLayer);
        for (const char* key : {"from", "to"}) {
            THostLayer l = std::string(key) == "from" ? from : to;
            // Vias end only on table copper ids 1 to 32, which the casts to uint8_t below
            // preserve; a mid layer beyond the table is refused here.
            if (l < 1 || l > 32) Fail(f.Where(key), LayerName(l) + " is no signal layer of the id table");
        }
        if (from == to) Fail(f.Where("to"), "a via needs two different end layers");
        d.startLayer = static_cast<uint8_t>(from);
        d.endLayer = static_cast<uint8_t>(to);
        d.stackMode = static_cast<uint8_t>(f.Integer("stackMode", 0, 0, 2));
        if (f.Has("sizes")) {
            if (d.stackMode == 0) Fail(f["sizes"], "a via of stack mode 0 has one size; use stack mode 1 or 2");
            Node sizes = f["sizes"];
            if (!sizes.value.is_object()) WrongType(sizes, "an object of layers");
            for (const JsonValue* m : ByKey(sizes.value)) {
                Node entry = sizes.Key(m->Key());
                auto layer = LayerFromName(m->Key());
                // Per-layer sizes exist for signal ids 1 to 32 and are indexed by id.
                if (!layer || *layer < 1 || *layer > 32) Fail(entry, "unknown signal layer " + Quote(m->Key()));
                d.sizes[*layer] = ReadLength(entry);
                // 0 stands for the via's own size.
                if (d.sizes[*layer] != 0 && (d.sizes[*layer] < 0 || d.sizes[*layer] < d.hole))
                    Fail(entry, "a via's size on a layer must be 0 (its own size) or at least its hole");
            }
        }
        ReadNet(f, o);
        if (f.Has("plane")) ReadCache(f["plane"], d.cache);
        if (f.Has("connectsTo")) d.planes = ReadConnections(f["connectsTo"]);
        return o;
    }

    // Reads on top of the object's current values, so a component's texts keep the position
    // MakeText set unless keys change it. withText adds the "kind" and "text" keys of a
    // stand-alone text.
    void ReadTextValues(const Node& n, Object& o, bool withText) {
        std::vector<const char*> keys = {"x", "y", "height", "width", "font", "fontName",
                                         "bold", "italic", "rotation", "mirrored", "layer"};
        if (withText) keys.insert(keys.end(), {"kind", "text"});
        Fields f(n, keys);
        TextData& d = *o.text();
        if (withText) d.text = f.String("text", "");
        o.p = ReadPoint(f, "x", "y", o.p);
        d.size = f.Size("height", d.size, "a text height");
        d.width = f.Size("width", d.width, "a stroke width");
        if (f.Has("font")) {
            // "trueType" sets TrueType flag 0 and leaves the font code as it was; the other names
            // set font code 1 to 3.
            int font = ReadCode(f["font"], {{"default", 1}, {"sansSerif", 2}, {"serif", 3}, {"trueType", 0}}, 3, "font");
            if (font == 0)
                d.ttFlags[0] = 1;
            else
                d.font = font;
        }
        d.fontName = f.String("fontName", d.fontName);
        // Bold and italic are TrueType flags 1 and 2, each false unless given.
        d.ttFlags[1] = f.Flag("bold", false);
        d.ttFlags[2] = f.Flag("italic", false);
        d.rotation = NormalizeAngle(f.Number("rotation", 0));
        d.mirrored = f.Flag("mirrored", false);
        // Texts default to TopOverlay rather than a copper layer.
        o.layer = f.Layer("layer", TopOverlay);
    }

    Object& ReadText(const Node& n) {
        Object& o = New(KindText);
        ReadTextValues(n, o, true);
        return o;
    }

    Object& ReadFill(const Node& n) {
        Fields f(n, {"kind", "x1", "y1", "x2", "y2", "rotation", "layer", "net"});
        Object& o = New(KindFill);
        o.p = ReadPoint(f, "x1", "y1");
        o.fill()->p2 = ReadPoint(f, "x2", "y2");
        o.fill()->rotation = NormalizeAngle(f.Number("rotation", 0));
        o.layer = f.Layer("layer", TopLayer);
        ReadNet(f, o);
        return o;
    }

    // Each segment is either a vertex [x, y] or an object for an arc segment (kind 1) with its end
    // vertex, centre, radius and angles. At least three segments are needed.
    std::vector<Segment> ReadOutline(const Node& n) {
        if (!n.value.is_array()) WrongType(n, "an array of segments");
        if (n.value.size() < 3) Fail(n, "an outline needs at least 3 segments");
        std::vector<Segment> out;
        for (size_t i = 0; i < n.value.size(); ++i) {
            Node s = n.At(i);
            Segment seg;
            if (s.value.is_array()) {
                if (s.value.size() != 2) Fail(s, "expected a vertex [x, y]");
                seg.v = {static_cast<double>(ReadLength(s.At(0))), static_cast<double>(ReadLength(s.At(1)))};
            } else {
                Fields f(s, {"x", "y", "cx", "cy", "radius", "startAngle", "endAngle"});
                seg.kind = 1;
                seg.v = ReadPoint(f, "x", "y");
                seg.c = ReadPoint(f, "cx", "cy");
                seg.radius = f.Size("radius", 0, "a radius");
                seg.angle1 = f.Number("startAngle", 0);
                seg.angle2 = f.Number("endAngle", 0);
            }
            out.push_back(seg);
        }
        return out;
    }

    Object& ReadOutlined(const Node& n, uint8_t kind) {
        std::vector<const char*> keys;
        switch (kind) {
        case KindPolygon: keys = {"kind", "outline", "layer", "net", "hatch", "grid", "trackWidth", "removeDead"}; break;
        case KindSplitPlane: keys = {"kind", "outline", "layer", "net"}; break;
        case KindRegion: keys = {"kind", "outline", "layer", "net", "regionKind"}; break;
        case KindComponentBody: keys = {"kind", "outline", "layer", "height"}; break;
        default: keys = {"kind", "outline"}; break;
        }
        Fields f(n, keys);
        Object& o = New(kind);
        // Fields runs first, so an unknown key is reported before a missing outline.
        if (!f.Has("outline")) Fail(n, "missing key \"outline\"");
        OutlineData& d = *o.shape();
        d.outline = ReadOutline(f["outline"]);
        // The object's position is its first vertex; ReadOutline guarantees there is one.
        o.p = d.outline.front().v;
        if (kind == KindSplitPlane) {
            if (!f.Has("layer")) Fail(n, "missing key \"layer\"");
            // A split plane needs an explicit layer, and that layer must be an internal plane.
            o.layer = f.Layer("layer", FirstPlaneId);
            if (!IsInternalPlane(o.layer)) Fail(f["layer"], "a split plane lies on an internal plane");
        } else if (kind != KindBoardOutline) {
            o.layer = f.Layer("layer", o.layer);
        }
        if (kind == KindPolygon) {
            // The hatch is given by name or as a code up to 255; "solid" is code 5.
            if (f.Has("hatch"))
                d.hatch = static_cast<uint8_t>(ReadCode(
                    f["hatch"], {{"90", 0}, {"45", 1}, {"vertical", 2}, {"horizontal", 3}, {"solid", 5}}, 255, "hatch style"));
            d.grid = f.Size("grid", d.grid, "a grid");
            d.trackWidth = f.Size("trackWidth", d.trackWidth, "a width");
            d.removeDead = f.Flag("removeDead", false);
        }
        if (kind == KindRegion) d.regionKind = static_cast<uint8_t>(f.Integer("regionKind", 0, 0, 2));
        if (kind == KindComponentBody) d.height = f.Size("height", 0, "a height");
        // Bodies and board outlines take no net, and their key lists leave out "net" as well.
        if (kind != KindComponentBody && kind != KindBoardOutline) ReadNet(f, o);
        return o;
    }

    // Its second corner and zero width are held in the track data, as a track's end would be.
    Object& ReadEmbeddedBoard(const Node& n) {
        Fields f(n, {"kind", "x1", "y1", "x2", "y2", "layer"});
        Object& o = New(KindEmbeddedBoard);
        o.p = ReadPoint(f, "x1", "y1");
        o.track()->p2 = ReadPoint(f, "x2", "y2");
        o.track()->width = 0;
        o.layer = f.Layer("layer", TopLayer);
        return o;
    }

    Object& ReadDimension(const Node& n, uint8_t kind) {
        bool coordinate = kind == KindCoordinate;
        std::vector<const char*> keys = {"kind", "x", "y", "layer", "drawing"};
        if (!coordinate)
            keys.insert(keys.end(), {"type", "lineWidth", "textHeight", "textWidth", "textFormat", "unit", "precision",
                                     "unitStyle", "angle", "values", "arrowSize", "arrowLineWidth", "extensionOffset",
                                     "extensionLineWidth", "textGap", "references", "textLocations"});
        Fields f(n, keys);
        Object& o = New(kind);
        DimensionData& d = *o.dim();
        o.layer = f.Layer("layer", Mechanical1);
        // The values, references included, are read before the position, which defaults to the
        // first reference point.
        if (!coordinate) ReadDimensionValues(f, o);
        Point def = d.references.empty() ? Point{} : d.references.front().point;
        o.p = ReadPoint(f, "x", "y", def);
        // Drawing parts are placed under the dimension, each on the dimension's layer unless the
        // part names its own.
        if (f.Has("drawing")) {
            Node drawing = f.Array("drawing");
            for (size_t i = 0; i < drawing.value.size(); ++i) {
                Node item = drawing.At(i);
                Object& part = ReadDrawingPart(item, o.layer);
                db_.Place(o, part);
            }
        }
        return o;
    }

    Object& ReadDrawingPart(const Node& n, THostLayer layer) {
        if (!n.value.is_object()) WrongType(n, "an object");
        // The kind is peeked at without Fields so that a wrong kind gets a drawing-specific
        // message; ReadPrimitive then checks the part in full.
        std::string kind = n.value.contains("kind") && n.value.at("kind").is_string() ? std::string(n.value.at("kind").String()) : "";
        if (kind != "track" && kind != "arc" && kind != "text") {
            if (!n.value.contains("kind")) Fail(n, "missing key \"kind\"");
            const JsonValue& k = n.value.at("kind");
            Fail(n.Key("kind"), "a drawing holds tracks, arcs and texts, not " +
                                    (k.is_string() ? Quote(k.String()) : std::string(TypeName(k))));
        }
        Object& o = ReadPrimitive(n, false);
        // When the part has no layer key, it follows the dimension's layer in place of the part
        // reader's default.
        if (!n.value.contains("layer")) o.layer = layer;
        return o;
    }

    void ReadDimensionValues(const Fields& f, Object& o) {
        DimensionData& d = *o.dim();
        if (f.Has("type"))
            d.type = static_cast<uint8_t>(ReadCode(f["type"],
                                                   {{"linear", 1}, {"angular", 2}, {"radial", 3}, {"leader", 4},
                                                    {"datum", 5}, {"baseline", 6}, {"center", 7}, {"original", 8},
                                                    {"linearDiameter", 9}, {"radialDiameter", 10}},
                                                   10, "dimension type"));
        // Type codes run from 1 to 10. A 0 (given as a number, or left because the data held 0) is
        // refused, at "type" if given and otherwise at the dimension.
        if (d.type == 0) Fail(f.Where("type"), "dimension type 0 is out of range (1 to 10)");
        d.lineWidth = f.Size("lineWidth", d.lineWidth, "a width");
        d.textHeight = f.Size("textHeight", d.textHeight, "a text height");
        d.textWidth = f.Size("textWidth", d.textWidth, "a stroke width");
        d.textFormat = f.String("textFormat", d.textFormat);
        if (f.Has("unit"))
            d.unitCode = static_cast<uint8_t>(
                ReadCode(f["unit"], {{"mil", 0}, {"inch", 1}, {"mm", 2}, {"cm", 3}}, 255, "dimension unit"));
        // Precision runs from 0 to 10 digits, with a default of 2.
        d.precision = static_cast<int32_t>(f.Integer("precision", 2, 0, 10));
        d.unitStyle = static_cast<uint8_t>(f.Integer("unitStyle", 0, 0, 255));
        d.angle = f.Number("angle", 0);
        if (f.Has("values")) {
            Node values = f.Array("values");
            // The dimension data has room for at most four values.
            if (values.value.size() > d.values.size()) Fail(values, "at most 4 values");
            for (size_t i = 0; i < values.value.size(); ++i) d.values[i] = ReadLength(values.At(i));
        }
        d.ext.DimensionType = d.type;
        // Defaults are in units: the arrow size is 600000 (60 mil) and the line widths are 100000
        // (10 mil). The extension offset and the text gap may be negative.
        d.ext.ArrowSize = f.Size("arrowSize", 600000, "an arrow size");
        d.ext.ArrowLineWidth = f.Size("arrowLineWidth", 100000, "a width");
        d.ext.ExtensionOffset = f.Length("extensionOffset", 100000);
        d.ext.ExtensionLineWidth = f.Size("extensionLineWidth", 100000, "a width");
        d.ext.TextGap = f.Length("textGap", 100000);
        if (f.Has("references")) {
            Node refs = f.Array("references");
            for (size_t i = 0; i < refs.value.size(); ++i) {
                Node r = refs.At(i);
                Fields rf(r, {"x", "y", "object"});
                DimensionReference ref;
                ref.point = ReadPoint(rf, "x", "y");
                // An object reference is an index into "objects". It is stored with its place and
                // resolved after all objects are read, since it may point forward.
                if (rf.Has("object"))
                    references_.push_back({rf["object"].Path(), &o, d.references.size(), rf.Integer("object", 0, 0, INT32_MAX)});
                d.references.push_back(ref);
            }
        }
        if (f.Has("textLocations")) {
            Node locs = f.Array("textLocations");
            for (size_t i = 0; i < locs.value.size(); ++i) {
                Node l = locs.At(i);
                // Each text location must be a pair [x, y] of lengths.
                if (!l.value.is_array() || l.value.size() != 2) WrongType(l, "a point [x, y]");
                d.textLocations.push_back({static_cast<double>(ReadLength(l.At(0))), static_cast<double>(ReadLength(l.At(1)))});
            }
        }
    }

    void ReadObject(const Node& entry) {
        Object& o = ReadPrimitive(entry, false);
        if (o.kind == KindBoardOutline) {
            // A board has only one outline; a second one is reported at its "kind".
            if (hasOutline_) Fail(entry.Key("kind"), "a board has one outline");
            hasOutline_ = true;
        }
        db_.Place(doc_, o);
        // One handle is pushed per element, in order, so topObjects_[i] is the object of
        // "objects[i]".
        topObjects_.push_back(o.handle);
    }

    // With three objects, "object": 5 fails as no object 5, and a reference to the dimension's own
    // index fails as well.
    void ResolveReferences() {
        for (const PendingReference& r : references_) {
            if (r.object >= static_cast<int64_t>(topObjects_.size()))
                FailAt(r.place, "no object " + std::to_string(r.object) + " in \"objects\"");
            THandle target = topObjects_[static_cast<size_t>(r.object)];
            if (target == r.dimension->handle) FailAt(r.place, "a dimension cannot refer to itself");
            r.dimension->dim()->references[r.index].object = target;
        }
    }

    // ---- libraries ----

    void ReadFootprints() {
        // Each footprint gets a content of its own, added before its primitives are read into it.
        Elements("footprints", [&](const Node& entry) {
            Fields e(entry, {"name", "primitives"});
            if (!e.Has("name")) Fail(entry, "missing key \"name\"");
            auto content = std::make_unique<Content>();
            content->document = &doc_;
            content->footprintName = e.String("name", "", 250);
            doc_.contents.push_back(std::move(content));
            if (e.Has("primitives")) ReadFootprintPrimitives(e.Array("primitives"), *doc_.contents.back());
        });
        // A library with no footprints still gets one empty footprint, named "PCBCOMPONENT_1".
        if (doc_.contents.empty()) {
            doc_.contents.push_back(std::make_unique<Content>());
            doc_.contents.back()->document = &doc_;
            doc_.contents.back()->footprintName = "PCBCOMPONENT_1";
        }
        if (Has("currentFootprint")) {
            JsonTree value;
            const Node current = Value("currentFootprint", value);
            std::string name = ReadString(current);
            // Matched by exact name; when two footprints share a name, the first is chosen.
            auto it = std::find_if(doc_.contents.begin(), doc_.contents.end(),
                                   [&](const auto& c) { return c->footprintName == name; });
            if (it == doc_.contents.end()) Fail(current, "no footprint " + Quote(name));
            doc_.current = static_cast<size_t>(it - doc_.contents.begin());
        }
    }

    // Primitives are read relative to the footprint's origin, then moved to where the library
    // workspace puts that origin: LibraryOrigin on both axes.
    void ReadFootprintPrimitives(const Node& list, Content& content) {
        Placement origin;
        origin.position = {static_cast<double>(LibraryOrigin), static_cast<double>(LibraryOrigin)};
        PlacementChange toWorkspace(Placement{}, origin);
        for (size_t i = 0; i < list.value.size(); ++i) {
            const Node entry = list.At(i);
            Object& o = ReadPrimitive(entry, true);
            CarryPrimitive(db_, o, toWorkspace);
            content.Insert(&o);
            // The workspace holds what a coordinate holds; the footprint's
            // origin lies inside it, which leaves less room on its right and above.
            if (!BoundsOf(db_, o).FitsCoords())
                Fail(entry, "reaches beyond the library workspace: a footprint's primitives reach at most "
                            "164748.3647 mil (2147483647u less the origin's 500000000u) right of and above its origin");
        }
    }
};

}  // namespace

namespace {

// An export writes nothing on a copper layer or plane that the file cannot
// define: one outside the layer stack, or a disabled signal layer. Said once
// per layer that holds objects, a via counting on both its end layers. The
// layers beyond the id table have a rule and a warning of the export's own.
// A footprint library's file defines no layers and refers to them all, so
// nothing of a library is left out for its layer.
void WarnOfLayersOutsideStack(Document& doc, const std::string& path) {
    if (doc.isLibrary) return;
    // A std::map, so the warnings come out in layer order.
    std::map<THostLayer, size_t> held;
    for (const auto& content : doc.contents) {
        for (const auto& [layer, objects] : content->byLayer)
            if (IsElectricalLayer(layer) && layer <= LastLayerId && !objects.empty()) held[layer] += objects.size();
        for (const auto& [handle, o] : content->all)
            if (o->kind == KindVia) {
                ++held[o->via()->startLayer];
                ++held[o->via()->endLayer];
            }
    }
    for (const auto& [layer, count] : held) {
        const LayerState& s = doc.Layer(layer);
        const bool inStack = s.previous != 0 || s.next != 0;
        // Planes are written even when disabled, but a signal layer must also be enabled.
        if (inStack && (s.enabled || IsInternalPlane(layer))) continue;
        // Two tracks on MidLayer5 outside the stack give "layer MidLayer5 holds 2 objects but is
        // not in the layer stack; an export leaves them out".
        std::fprintf(stderr, "%s: warning: layer %s holds %zu object%s but %s; an export leaves %s out\n",
                     path.c_str(), LayerName(layer).c_str(), count, count == 1 ? "" : "s",
                     inStack ? "is disabled" : "is not in the layer stack", count == 1 ? "it" : "them");
    }
}

Document* Load(Database& db, const std::string& path, Source& source, std::string& error) {
    if (source.reader) {
        try {
            // The whole text is checked, and its keys found, before any object is made.
            source.outline = CheckDescription(*source.reader);
        } catch (const JsonError& e) {
            error = e.Message(path);
            return nullptr;
        }
    } else {
        // A maker's document is always an object. Its keys have no text offset and are never
        // marked fast.
        source.outline.type = json::value_t::object;
        for (auto& [key, type] : source.maker->Keys()) source.outline.keys.push_back({std::move(key), 0, type, false});
    }
    auto doc = std::make_unique<Document>();
    doc->sourcePath = path;
    doc->fileName = path;
    Loader loader(db, *doc, source);
    // The note lives in this stack frame. Disarm clears the global pointer on every way out,
    // whether by return or by throw.
    BareLengthNote note;
    g_bareLengthNote = &note;
    struct Disarm {
        ~Disarm() { g_bareLengthNote = nullptr; }
    } disarm;
    try {
        loader.Load();
    } catch (const LoadError& e) {
        // Each failure destroys whatever was made, so the database keeps nothing of a rejected
        // file; the messages differ only in how the file's name joins them.
        loader.DiscardObjects();
        error = path + ": " + e.message;
        return nullptr;
    } catch (const JsonError& e) {
        loader.DiscardObjects();
        error = e.Message(path);
        return nullptr;
    } catch (const DescriptionError& e) {
        loader.DiscardObjects();
        error = e.what();
        return nullptr;
    } catch (const std::bad_alloc&) {
        loader.DiscardObjects();
        // Rethrown after the cleanup, so WithinMemory reports it as this file's fault.
        throw;
    } catch (const std::exception& e) {
        loader.DiscardObjects();
        error = path + ": cannot be read: " + e.what();
        return nullptr;
    }
    // The bare-length note, if one was made, is kept on the document with the file's name in
    // front.
    if (!note.text.empty()) doc->loadNote = path + ": " + note.text;
    WarnOfLayersOutsideStack(*doc, path);
    // The database takes ownership; the returned pointer is the document it now holds.
    return &db.AddDocument(std::move(doc));
}

// Running out of memory is a fault of loading that file: the message names
// it, as every other load error does.
template <typename Load>
Document* WithinMemory(const std::string& path, std::string& error, Load load) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        error = path + ": out of memory while loading the board description";
        return nullptr;
    }
}

}  // namespace

// Loads a description held in memory. The reader reads from the string, which outlives the load.
Document* LoadDocumentText(Database& db, const std::string& path, const std::string& text, std::string& error) {
    return WithinMemory(path, error, [&] {
        ByteReader reader(text);
        Source source{&reader, nullptr, {}};
        return Load(db, path, source, error);
    });
}

// Loads what a maker produces, such as the KiCad reader's description. No text is checked; the
// maker's keys serve as the outline.
Document* LoadDescription(Database& db, const std::string& path, DescriptionMaker& maker, std::string& error) {
    return WithinMemory(path, error, [&] {
        Source source{nullptr, &maker, {}};
        return Load(db, path, source, error);
    });
}

Document* LoadDocument(Database& db, const std::string& path, std::string& error) {
    // LoadKicad returns true for any KiCad input, whether it loaded or not, and then its doc and
    // error are the result. Other paths fall through to the JSON description.
    if (Document* doc = nullptr; LoadKicad(db, path, doc, error)) return doc;
    return WithinMemory(path, error, [&]() -> Document* {
        std::string reason;
        // Open refuses anything that is not a regular file, and its reason follows the path in the
        // message.
        std::unique_ptr<ByteReader> reader = ByteReader::Open(path, reason);
        if (!reader) {
            error = path + ": " + reason;
            return nullptr;
        }
        Source source{reader.get(), nullptr, {}};
        return Load(db, path, source, error);
    });
}

}  // namespace hostpcb
