/*
 * Turns KiCad boards (.kicad_pcb) and footprint libraries (.kicad_mod files or .pretty
 * directories) into the host's JSON description, reading from S-expression trees parsed
 * beforehand. Read and ReadText pick the input's kind and build a Reader. For a board, the
 * Reader's constructor finds the host origin from the extent of every point, collects the nets and
 * reads the net classes. After that, each call to Value, Elements or Whole writes keys through the
 * Writer, which either fills one tree or hands each finished array element to a callback. Lengths
 * stay in whole nanometres in KiCad's frame, with y down, until they are written; the host frame
 * has y up and is shifted so that the board lies in the positive quadrant on a 100 mil grid.
 * Approximations and unknown tokens are kept as notes tagged with the position of the file item
 * they came from, and Summary turns them into lines. Faults of the input leave as a ReadError that
 * names the file, the line and the column.
 */
#include "KicadReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "SExpr.h"

namespace kicad {
namespace {

using hostpcb::JsonTree;
using hostpcb::json;
namespace fs = std::filesystem;

constexpr int64_t NmPerMm = 1000000;
// The board is placed this far inside the positive quadrant, on a 100 mil
// grid so that KiCad's origin lands on whole host units.
constexpr int64_t Grid = 2540000;
// Ten grid steps, 25.4 mm, kept between the board's outermost point and the host's axes.
constexpr int64_t Margin = 10 * Grid;
// Host coordinates are 32-bit counts of 2.54 nm.
constexpr int64_t MaxExtent = 5000LL * NmPerMm;

// The first `n` bytes of a text or fewer, never half a UTF-8 character.
std::string_view Cut(std::string_view s, size_t n) {
    // A continuation byte has the form 10xxxxxx; while s[n] is one, n steps back, so the cut ends
    // before the lead byte of a split character. For example, with n = 40 and a two-byte character
    // at bytes 39 and 40, s[40] is its second byte, n becomes 39, and the whole character is
    // dropped.
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// A text of the file in a message: quoted, its control characters escaped as
// JSON writes them, and cut after 40 bytes, so that a message stays one line.
std::string Quoted(std::string_view s) {
    const std::string_view cut = Cut(s, 40);
    // dump adds the quotes and the JSON escapes; the ellipsis follows the closing quote only when
    // the text was cut.
    return nlohmann::json(std::string(cut)).dump() + (cut.size() < s.size() ? "…" : "");
}

// A fault of the input as the message of a file: "FILE:LINE:COLUMN: what".
std::string Located(const std::string& path, const InputError& e) {
    return path + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.what();
}

// Whether a text of the file is one of the reader's words: compared
// without a call, as the word's length is known.
template <size_t N>
bool Is(std::string_view text, const char (&word)[N]) {
    // N counts the literal's terminating NUL, so N - 1 is the word's length: for Is(h, "at") N is
    // 3 and exactly two bytes are compared.
    return text.size() == N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
}

// ---- numbers ----

// A decimal with at most 6 digits after the point, as KiCad writes every
// length: its value in millionths, read exactly; false for any other text,
// which is left to from_chars. Millionths of such a text are what rounding
// the double that from_chars reads, times a million, gives.
bool Millionths(std::string_view t, int64_t& value) {
    const char* p = t.data();
    const char* const end = p + t.size();
    // Only a leading minus is taken; any other sign falls to the from_chars path of the callers.
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    // Unsigned, so that a long run of digits wraps harmlessly before its
    // length refuses it.
    uint64_t digits = 0;
    const auto read = [&] {
        const char* first = p;
        // Subtracting '0' and casting to unsigned char tests for a digit in one compare, as
        // characters below '0' wrap to large values. Whole and fractional digits build one number,
        // so "1.25" gives digits 125.
        for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        return static_cast<size_t>(p - first);
    };
    const size_t whole = read();
    size_t decimals = 0;
    if (p != end && *p == '.') {
        ++p;
        decimals = read();
    }
    // Trailing text such as "1e3" or "2mm", more than 12 whole or 6 decimal digits, and texts with
    // no digits ("", "-", ".") all refuse. The limits keep digits times the scale below 10^18,
    // inside int64_t.
    if (p != end || whole > 12 || decimals > 6 || whole + decimals == 0) return false;
    static constexpr uint64_t Scale[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
    // Scaling by 10^(6 - decimals) makes the value millionths: "-1.25" has digits 125 and 2
    // decimals, times 10000 gives 1250000, which is then negated.
    const auto magnitude = static_cast<int64_t>(digits * Scale[decimals]);
    value = negative ? -magnitude : magnitude;
    return true;
}

// Only atoms count, so a quoted string is never a number. Exact decimals pass first; any other
// text must be read whole by from_chars as a finite double, as "1e-3" is.
bool IsNumber(const Node& n) {
    if (n.type() != Node::Atom) return false;
    const std::string_view t = n.Text();
    if (int64_t exact = 0; Millionths(t, exact)) return true;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v);
}

// Lists, strings, texts that are read only in part such as "1mm", and non-finite values fail
// through n.Fail, with the text quoted in the message.
double Number(const Node& n) {
    if (n.type() != Node::Atom) n.Fail("expected a number, found " + std::string(n.IsList() ? "a list" : "a string"));
    const std::string_view t = n.Text();
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        n.Fail("expected a number, found " + Quoted(t));
    return v;
}

// A length in mm as whole nanometres, which is what KiCad holds.
int64_t Nm(const Node& n) {
    // KiCad holds lengths as 32-bit counts of nanometres.
    const auto outOfRange = [&] {
        n.Fail("length out of range: " + Quoted(n.Text()) + " (KiCad's lengths lie within ±2147.483647 mm)");
    };
    // Millionths of a millimetre are nanometres, so the exact reading is the result once it lies
    // within ±2147483647.
    if (int64_t nm = 0; n.type() == Node::Atom && Millionths(n.Text(), nm)) {
        if (nm < -2147483647 || nm > 2147483647) outOfRange();
        return nm;
    }
    // Only texts the exact reading refuses come here, such as "1e-3", which gives llround(0.001 *
    // 1000000) = 1000 nm.
    const double mm = Number(n);
    if (std::fabs(mm) > 2147.483647) outOfRange();
    return std::llround(mm * NmPerMm);
}

// A point in KiCad's frame: whole nanometres, with y growing down.
struct Point {
    int64_t x = 0, y = 0;
};

// The point of two nodes when both are numbers, read once as Nm reads them
// (and failing as it does for a length out of range); false otherwise.
bool NumberPair(const Node& x, const Node& y, Point& p) {
    // The fast path reads each atom once and checks the same ±2147483647 range as Nm.
    if (x.type() == Node::Atom && y.type() == Node::Atom && Millionths(x.Text(), p.x) && Millionths(y.Text(), p.y) &&
        std::max(std::abs(p.x), std::abs(p.y)) <= 2147483647)
        return true;
    // A pair that is out of range reaches Nm, which fails with its range message; a pair that is
    // not numbers at all only returns false.
    if (!IsNumber(x) || !IsNumber(y)) return false;
    p = {Nm(x), Nm(y)};
    return true;
}

// The list's element `i` (the head is 0), which must be there.
const Node& Arg(const Node& list, size_t i, const char* what) {
    // At most i steps are taken; when the list runs out first, the message quotes the list's head,
    // as in "(via" lacks its size.
    const kicad::Elements elements = list.Children();
    auto at = elements.begin();
    for (size_t k = 0; k < i && at != elements.end(); ++k) ++at;
    if (at == elements.end()) list.Fail(Quoted("(" + std::string(list.Head())) + " lacks its " + what);
    return *at;
}

// A name or text: a string or a bare word.
std::string_view Text(const Node& n) {
    // Strings and bare words are both accepted; only a list fails.
    if (n.IsList()) n.Fail("expected a string, found a list");
    return n.Text();
}

// The angle of an "(at x y [angle] [unlocked])", 0 when it has none.
double AngleOf(const Node& at) {
    const kicad::Elements e = at.Children();
    // Element 0 is the head and 1 and 2 are x and y, so only a fourth element can be the angle; a
    // word there, such as "unlocked", gives 0.
    if (e.size() <= 3) return 0;
    const Node& angle = e[3];
    return IsNumber(angle) ? Number(angle) : 0;
}

// Elements 1 and 2 read as lengths, failing when either is missing or is not a number.
Point PointOf(const Node& list) { return {Nm(Arg(list, 1, "x")), Nm(Arg(list, 2, "y"))}; }

// Fails, naming the enclosing list, when it has no child list with that head.
const Node& Need(const Node& list, const char* head) {
    const Node* n = list.Find(head);
    if (!n) list.Fail(Quoted("(" + std::string(list.Head())) + " has no (" + head + ")");
    return *n;
}

// Nanometres as mm, with no trailing zeros: "-1.25mm". Written into a
// buffer, as a board has hundreds of thousands of lengths.
class MmText {
public:
    explicit MmText(int64_t nm) {
        char* at = text_;
        if (nm < 0) *at++ = '-';
        // The magnitude is formed as -(nm + 1) + 1 in unsigned arithmetic, so that INT64_MIN is
        // never negated as a signed value.
        const uint64_t a = nm < 0 ? static_cast<uint64_t>(-(nm + 1)) + 1 : static_cast<uint64_t>(nm);
        at = std::to_chars(at, std::end(text_), a / NmPerMm).ptr;
        if (uint64_t frac = a % NmPerMm; frac != 0) {
            *at++ = '.';
            // The digits run from the hundred-thousands place down and stop as soon as the
            // remainder is zero, so no trailing zero is written: for -1250000 the fraction 250000
            // gives '2', then 50000 gives '5', and the text is "-1.25mm".
            for (uint64_t digit = NmPerMm / 10; frac != 0; digit /= 10) {
                *at++ = static_cast<char>('0' + frac / digit);
                frac %= digit;
            }
        }
        *at++ = 'm';
        *at++ = 'm';
        size_ = static_cast<size_t>(at - text_);
    }
    // The view points into this object's own buffer, so it is valid only while the MmText lives; a
    // temporary passed as in w_.Str("x", MmText(v)) lasts until the end of that full expression.
    operator std::string_view() const { return {text_, size_}; }

private:
    // Room for a sign, 19 whole digits, the point, 6 decimals and "mm".
    char text_[32];
    size_t size_;
};

// A double nanometre value is rounded to whole nanometres before it is formatted.
MmText Len(double nm) { return MmText(std::llround(nm)); }

double Normal(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    // Adding 360 to a tiny negative remainder can round up to 360.0 itself, which this brings back
    // to 0. Otherwise -90 gives 270 and 450 gives 90.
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

// Each row holds KiCad's short name, its long name and the host layer; both names map to the same
// host layer.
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

// The host layer of each KiCad layer name: the names of the table, "In1.Cu"
// to "In30.Cu" as "MidLayer1" to "MidLayer30", "User.1" to "User.9" as
// "Mechanical12" to "Mechanical20".
class LayerNames {
public:
    LayerNames() {
        for (const LayerMap& m : Layers) {
            // Where a row's two names are the same, emplace keeps only the first mapping.
            names_.emplace(m.kicad, m.host);
            names_.emplace(m.alias, m.host);
        }
        for (int n = 1; n <= 30; ++n)
            Add("In" + std::to_string(n) + ".Cu", "MidLayer" + std::to_string(n));
        // User.n maps to Mechanical(11 + n): User.1 becomes Mechanical12 and User.9 becomes
        // Mechanical20.
        for (int n = 1; n <= 9; ++n) Add("User." + std::to_string(n), "Mechanical" + std::to_string(11 + n));
    }
    std::string_view Host(std::string_view kicad) const {
        const auto found = names_.find(kicad);
        return found == names_.end() ? std::string_view() : found->second;
    }

private:
    // A deque never moves its elements when more are appended, so the views that names_ keeps into
    // the built names stay valid; the table's own names are string literals.
    std::deque<std::string> texts_;
    std::unordered_map<std::string_view, std::string_view> names_;

    void Add(std::string kicad, std::string host) {
        const std::string& k = texts_.emplace_back(std::move(kicad));
        names_.emplace(k, texts_.emplace_back(std::move(host)));
    }
};

// The host layer of a KiCad layer name; empty for none.
std::string_view HostLayer(std::string_view name) {
    // Built on the first call only; a function-local static is initialised once, even when threads
    // race.
    static const LayerNames names;
    return names.Host(name);
}

std::string_view LayerOf(const Node& n) {
    const std::string_view host = HostLayer(Text(n));
    if (!host.empty()) return host;
    // A bare number gets its own message; the lookup above has already refused it as a name.
    if (n.type() == Node::Atom && IsNumber(n)) n.Fail("expected a layer name, found the number " + std::string(n.Text()));
    // Fail does not return: it raises the InputError that Guarded and Read turn into a ReadError.
    n.Fail("unknown layer " + Quoted(n.Text()));
}

// The host swaps these between the sides when it places a bottom-side part.
std::string_view OtherSide(std::string_view layer) {
    static const std::pair<std::string_view, std::string_view> pairs[] = {{"TopLayer", "BottomLayer"},
                                                                          {"TopOverlay", "BottomOverlay"},
                                                                          {"TopPaste", "BottomPaste"},
                                                                          {"TopSolder", "BottomSolder"}};
    for (const auto& [a, b] : pairs) {
        if (layer == a) return b;
        if (layer == b) return a;
    }
    // Layers outside the four pairs, such as Mechanical1 or MultiLayer, come back unchanged.
    return layer;
}

// ---- the description ----

// The description, written value by value in the order of its text: into
// a tree that takes the whole description, or element by element, each
// value finished at the top of the tree handed over and the tree cleared.
class Writer {
public:
    using Each = std::function<void(const hostpcb::JsonValue&, size_t)>;

    // Resets the depth and the element count, so each key's elements are numbered from 0, and a
    // later call with no callback writes into one whole tree.
    void Into(JsonTree& tree, const Each* each = nullptr) {
        tree_ = &tree;
        each_ = each;
        depth_ = 0;
        index_ = 0;
    }

    void Object() { Open(json::value_t::object); }
    void Object(std::string_view key) {
        tree_->SetKey(key);
        Object();
    }
    void Array() { Open(json::value_t::array); }
    void Array(std::string_view key) {
        tree_->SetKey(key);
        Array();
    }
    // Closing the last open container brings the depth back to 0, which in element mode hands the
    // finished element over.
    void End() {
        tree_->Close();
        --depth_;
        Done();
    }

    // A bare string at depth 0, as Nets writes, is a complete element of its own.
    void Str(std::string_view s) {
        tree_->String(s);
        Done();
    }
    void Str(std::string_view key, std::string_view s) {
        tree_->SetKey(key);
        Str(s);
    }
    // These keyed scalars never call Done: they are written only as members inside an open object,
    // where the depth is above 0.
    void Float(std::string_view key, double v) {
        tree_->SetKey(key);
        tree_->Float(v);
    }
    void Count(std::string_view key, uint64_t v) {
        tree_->SetKey(key);
        tree_->Unsigned(v);
    }
    void Flag(std::string_view key, bool v) {
        tree_->SetKey(key);
        tree_->Flag(v);
    }

private:
    JsonTree* tree_ = nullptr;
    const Each* each_ = nullptr;
    size_t depth_ = 0;
    size_t index_ = 0;

    void Open(json::value_t type) {
        tree_->Open(type);
        ++depth_;
    }
    void Done() {
        // With no callback, values build up in the one tree; with one, only a value completed at
        // the top level is passed on.
        if (depth_ != 0 || !each_) return;
        // The tree is finished before the callback sees its root and cleared afterwards, so a
        // handed-over value is valid only during the call, and the next element starts from an
        // empty tree.
        tree_->Finish();
        (*each_)(tree_->Root(), index_++);
        tree_->Clear();
    }
};

// ---- the reader ----

// Where a footprint puts its primitives: KiCad's placement, in KiCad's frame.
struct Placement {
    // Place chooses Local over Board on this flag, so a footprint's items stay relative to the
    // footprint's reference point.
    bool inFootprint = false;
    Point at;
    double angle = 0;  // degrees, counter-clockwise on screen
    // Local keeps KiCad's y on the bottom side, and Layer and OtherSide swap the sided layers.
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

// An arc of the host: centre, radius and angles, counter-clockwise.
struct HostArc {
    HostPoint centre;
    // Degrees, as Normal leaves them, in [0, 360) for the start; the end is start + 360 for a full
    // circle.
    double radius = 0;
    double startAngle = 0, endAngle = 0;
};

// A text of the host, as the description gives it.
struct HostText {
    std::string text;
    double x = 0, y = 0;
    // Nanometres; the stroke is written under the host's "width" key.
    int64_t height = 0, stroke = 0;
    double rotation = 0;
    bool mirrored = false;
    std::string_view layer;
};

// Texts of the file are looked up by their own text.
struct TextHash {
    using is_transparent = void;
    // With is_transparent and std::equal_to<>, find and count accept a string_view without
    // building a std::string, as in nets_.find(Text(code)).
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// One Reader serves one input: the board form fills board_ and the library form fills footprints_,
// and library_ tells Keys and NetOf which of the two this is.
class Reader final : public Description {
public:
    // A board, from its tree and the project file beside it (none for "").
    Reader(std::string file, std::unique_ptr<Tree> board, const std::string& projectPath)
        : file_(std::move(file)), board_(std::move(board)) {
        // The origin must be known before any coordinate is written, and the nets before any item
        // names one; faults here name the board file, as current_ is still empty.
        Guarded([&] {
            const Node& root = board_->Root();
            FindOrigin(root);
            CollectNets(root);
            ReadClasses(root, projectPath);
        });
    }

    // A footprint library, from the trees of its files.
    Reader(std::string file, std::vector<std::pair<std::string, std::unique_ptr<Tree>>> footprints)
        : file_(std::move(file)), footprints_(std::move(footprints)), library_(true) {}

    // The keys in the order that Whole writes them; an array key's elements come one by one from
    // Make.
    std::vector<std::pair<std::string, json::value_t>> Keys() const override {
        constexpr json::value_t text = json::value_t::string, list = json::value_t::array;
        // A library describes only its footprints, with "document" set to "library".
        if (library_) return {{"document", text}, {"fileName", text}, {"unit", text}, {"footprints", list}};
        return {{"fileName", text},   {"unit", text},  {"layers", list},     {"nets", list},
                {"classes", list},    {"rules", list}, {"components", list}, {"objects", list},
                {"sourceOrigin", json::value_t::object}};
    }

    // Writes one key's value into the tree given, with no callback.
    void Value(const std::string& key, JsonTree& tree) override {
        w_.Into(tree);
        Guarded([&] { Make(key); });
    }

    // A local tree serves every element in turn: Writer clears it after each one reaches the
    // callback.
    void Elements(const std::string& key, const Writer::Each& each) override {
        JsonTree tree;
        w_.Into(tree, &each);
        Guarded([&] { Make(key); });
    }

    void Whole(JsonTree& tree) override {
        w_.Into(tree);
        Guarded([&] {
            w_.Object();
            for (const auto& [key, type] : Keys()) {
                // An array is opened here because Make writes only its elements; for a string or
                // object key only the key is set, and Make writes the value in full.
                if (type == json::value_t::array) w_.Array(key);
                else tree.SetKey(key);
                Make(key);
                if (type == json::value_t::array) w_.End();
            }
            w_.End();
        });
        tree.Finish();
    }

    // The notes in the order of the file; an unknown token once, where it
    // first appears.
    Notes Noted() const override {
        Notes notes;
        std::vector<Note> sorted = notes_;
        // A stable sort orders the notes by their item's position while keeping the notes of one
        // item in the order they were made.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Note& a, const Note& b) { return a.order < b.order; });
        for (Note& n : sorted) notes.approximations.push_back(std::move(n.approximation));
        std::vector<Skip> skips = skips_;
        std::stable_sort(skips.begin(), skips.end(), [](const Skip& a, const Skip& b) { return a.order < b.order; });
        // An unknown token's line is kept only for its earliest item, however many items hold it.
        std::set<std::string> seen;
        for (Skip& s : skips)
            if (seen.insert(s.token).second) notes.skipped.push_back(std::move(s.line));
        return notes;
    }

private:
    // A fault of the file is a ReadError that names it.
    template <typename Make>
    void Guarded(Make make) {
        try {
            make();
        } catch (const InputError& e) {
            // During a library read current_ names the footprint file being read, so faults point
            // into that file rather than the library's path.
            throw ReadError(Located(current_.empty() ? file_ : current_, e));
        }
    }

    // The value of a key: a value of the top of the description, or an
    // array's elements one after another.
    void Make(const std::string& key) {
        // A key outside Keys writes nothing.
        if (key == "document") w_.Str("library");
        else if (key == "fileName") w_.Str(file_);
        else if (key == "unit") w_.Str("mm");
        else if (key == "footprints") Footprints();
        else if (key == "layers") ReadLayers(board_->Root());
        else if (key == "nets") Nets();
        else if (key == "classes") Classes();
        else if (key == "rules") Rules();
        else if (key == "components") Components(board_->Root());
        else if (key == "objects") Objects(board_->Root());
        else if (key == "sourceOrigin") SourceOrigin();
    }

    void Nets() {
        // Each name is an element of its own, in the order of the file.
        for (const std::string& name : netList_) w_.Str(name);
    }

    // Footprints become components, the rest objects: one walk each.
    void Components(const Node& root) {
        // order_ counts every child of the root, lists or not, and Objects counts the same way, so
        // notes from the two walks interleave by their position in the file.
        order_ = 0;
        for (const Node& item : root.Children()) {
            ++order_;
            if (item.IsList() && (Is(item.Head(), "footprint") || Is(item.Head(), "module"))) Footprint(item);
        }
    }

    void Objects(const Node& root) {
        order_ = 0;
        for (const Node& item : root.Children()) {
            ++order_;
            if (!item.IsList()) continue;
            const std::string_view h = item.Head();
            // Footprints are written by Components and are passed over here.
            if (Is(h, "footprint") || Is(h, "module")) continue;
            if (Is(h, "segment")) Track(item);
            else if (Is(h, "arc")) TrackArc(item);
            else if (Is(h, "via")) Via(item);
            else if (Is(h, "zone")) Zone(item, Placement{});
            else if (Is(h, "dimension")) Dimension(item);
            else if (IsDrawing(h)) Drawing(item, Placement{}, "");
            else if (!IsIgnoredBoardToken(h)) Skipped(item);
        }
    }

    void SourceOrigin() {
        w_.Object();
        // origin_ is where the host's (0, 0) lies in KiCad's frame, so KiCad's own (0, 0) lands at
        // (-origin_.x, origin_.y) in the host's frame; for an origin of (-25.4 mm, 100 mm) this is
        // x "25.4mm", y "100mm".
        w_.Str("x", MmText(-origin_.x));
        w_.Str("y", MmText(origin_.y));
        w_.End();
    }

    void Footprints() {
        order_ = 0;
        for (const auto& [path, tree] : footprints_) {
            const Node& root = tree->Root();
            // Set so that notes and faults name the footprint's own file; it is cleared once all
            // footprints are written.
            current_ = path;
            ++order_;
            w_.Object();
            // Copied, because owner_ keeps it for the notes of the footprint's pads.
            const std::string name(FootprintName(root));
            w_.Str("name", Clip(name, 250, "footprint names cut to 250 characters", root));
            owner_ = name;
            w_.Array("primitives");
            // A footprint of a library sits at the origin, on the top side, unturned, so its items
            // are written as stored.
            const Placement place{true, {}, 0, false};
            // With no board footprint given, reference and value fp_texts are drawn as primitives
            // like any other text.
            for (const Node& item : root.Children()) FootprintItem(item, place, nullptr);
            w_.End();
            w_.End();
        }
        current_.clear();
    }

private:
    // A note with the place of the item of the file it came from, so that
    // notes keep the order of the file.
    struct Note {
        size_t order;
        Approximation approximation;
    };
    struct Skip {
        // The token alone is what Noted deduplicates on; the line is the message shown.
        size_t order;
        std::string token;
        std::string line;
    };

    std::string file_;
    std::unique_ptr<Tree> board_;
    std::vector<std::pair<std::string, std::unique_ptr<Tree>>> footprints_;
    // When set, NetOf gives every item no net.
    bool library_ = false;
    std::string current_;  // the file being read, for notes and faults
    Writer w_;
    Point origin_;  // KiCad coordinates of the host's (0, 0): x, and y (y grows down in KiCad)
    TextMap nets_;  // KiCad net code -> name
    // The net names seen, for deduplication and as stable storage that NetOf can return views
    // into.
    TextSet netNames_;
    std::vector<std::string> netList_;  // the names in the order of the file
    size_t order_ = 0;                  // the item of the file being read
    std::vector<Note> notes_;
    std::vector<Skip> skips_;
    std::string owner_;  // the designator or footprint name of the footprint being read, for notes

    // Only the file and line of the node, without a column.
    std::string Where(const Node& n) const {
        return (current_.empty() ? file_ : current_) + ":" + std::to_string(n.Line());
    }

    void Approximate(const char* kind, std::string_view object, const Node& n) {
        // The object gains its place, as in "pad U1-3 (board.kicad_pcb:120)", and the note is
        // tagged with the item being read.
        notes_.push_back({order_, {kind, std::string(object) + " (" + Where(n) + ")"}});
    }

    void Skipped(const Node& item) {
        skips_.push_back({order_, std::string(item.Head()),
                          Where(item) + ": unknown token " + Quoted(item.Head()) + " skipped"});
    }

    // A text that is too long is noted with its quoted start and cut on a UTF-8 boundary, so the
    // result can be shorter than n bytes.
    std::string_view Clip(std::string_view s, size_t n, const char* kind, const Node& where) {
        if (s.size() <= n) return s;
        Approximate(kind, Quoted(s), where);
        return Cut(s, n);
    }

    // Board drawings only; a footprint's fp_ drawings are recognised by their prefix in
    // FootprintItem.
    static bool IsDrawing(std::string_view h) {
        return Is(h, "gr_line") || Is(h, "gr_arc") || Is(h, "gr_circle") || Is(h, "gr_rect") || Is(h, "gr_poly") ||
               Is(h, "gr_curve") || Is(h, "gr_text") || Is(h, "gr_text_box");
    }

    // Also used by FindOrigin, so lists such as setup or layers add no points to the board's
    // extent.
    static bool IsIgnoredBoardToken(std::string_view h) {
        static const std::unordered_set<std::string_view> ignored = {
            "version", "host", "generator", "generator_version", "general", "paper", "page", "title_block",
            "layers", "setup", "net", "net_class", "target", "group", "embedded_fonts", "embedded_files",
            "property"};
        return ignored.find(h) != ignored.end();
    }

    // ---- frame ----

    static void Extend(Point p, Point& lo, Point& hi) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }

    static Point Turn(Point p, double degrees) {
        // Quarter turns, as most parts are placed, exactly: what rounding
        // the turn by sine and cosine gives, without them.
        if (degrees == 0) return p;
        // A quarter turn counter-clockwise on screen, with y down, maps (x, y) to (y, -x): (1, 0),
        // to the right, becomes (0, -1), which is up.
        if (degrees == 90 || degrees == -270) return {p.y, -p.x};
        if (degrees == 180 || degrees == -180) return {-p.x, -p.y};
        if (degrees == 270 || degrees == -90) return {-p.y, p.x};
        const double a = degrees * std::numbers::pi / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        // Counter-clockwise on screen, with y growing down.
        return {std::llround(static_cast<double>(p.x) * c + static_cast<double>(p.y) * s),
                std::llround(-static_cast<double>(p.x) * s + static_cast<double>(p.y) * c)};
    }

    // Switching on the length compares each word against at most two candidates.
    static bool IsPointHead(std::string_view h) {
        switch (h.size()) {
        case 2: return Is(h, "at") || Is(h, "xy");
        case 3: return Is(h, "end") || Is(h, "mid");
        case 5: return Is(h, "start");
        case 6: return Is(h, "center");
        default: return false;
        }
    }

    // Every point of an item, placed; a footprint's items through its
    // placement, the footprint's own place aside. The item's nodes are
    // walked front to back, and a list that is a point, or whose points do
    // not count, is passed over whole.
    static void Points(const Node& item, const Placement& place, Point& lo, Point& hi, const Node* own = nullptr) {
        // ++n steps to the following node, into a list's elements, while Next() jumps past a node
        // and all it holds; the walk stops at item.Next(), the first node after the item.
        for (const Node* n = &item; n != item.Next();) {
            // Atoms and the footprint's own (at), which FootprintPoints has already counted, are
            // passed over.
            if (!n->IsList() || n == own) {
                n = n->Next();
                continue;
            }
            const std::string_view h = n->Head();
            // A nested footprint is taken with its own placement. The item itself is excluded,
            // because FootprintPoints calls this on the footprint and would otherwise call itself
            // again.
            if (n != &item && (Is(h, "footprint") || Is(h, "module"))) {
                FootprintPoints(*n, lo, hi);
                n = n->Next();
                continue;
            }
            if (IsPointHead(h)) {
                const kicad::Elements e = n->Children();
                auto x = e.begin();
                if (x != e.end()) ++x;
                auto y = x;
                if (y != e.end()) ++y;
                // A point list whose x and y are not both numbers falls through and has its
                // elements walked like any other list.
                if (Point p; y != e.end() && NumberPair(*x, *y, p)) {
                    // A footprint's points are turned by its angle and moved to its place; the
                    // bottom flag plays no part in the extent.
                    if (place.inFootprint) {
                        p = Turn(p, place.angle);
                        p = {p.x + place.at.x, p.y + place.at.y};
                    }
                    Extend(p, lo, hi);
                    n = n->Next();
                    continue;
                }
            }
            // Their contents never add to the extent and are passed over whole; any other list is
            // entered.
            if (Is(h, "model") || Is(h, "filled_polygon") || Is(h, "fill_segments")) n = n->Next();
            else ++n;
        }
    }

    static void FootprintPoints(const Node& fp, Point& lo, Point& hi) {
        const Node* at = fp.Find("at");
        // A footprint with no (at) adds nothing.
        if (!at) return;
        const Placement inner{true, PointOf(*at), AngleOf(*at), false};
        // The footprint's own place counts even when it has no items.
        Extend(inner.at, lo, hi);
        Points(fp, inner, lo, hi, at);
    }

    void FindOrigin(const Node& root) {
        Point lo{INT64_MAX, INT64_MAX}, hi{INT64_MIN, INT64_MIN};
        for (const Node& c : root.Children())
            if (c.IsList() && !IsIgnoredBoardToken(c.Head())) {
                if (Is(c.Head(), "footprint") || Is(c.Head(), "module")) FootprintPoints(c, lo, hi);
                else Points(c, Placement{}, lo, hi);
            }
        // A board with no points is treated as a single point at KiCad's (0, 0).
        if (lo.x > hi.x) lo = hi = {0, 0};
        // Extents over 5000 mm on either axis fail before any coordinate is written.
        if (hi.x - lo.x > MaxExtent || hi.y - lo.y > MaxExtent)
            root.Fail("the board is larger than the host can hold (5 m)");
        // down rounds toward minus infinity to a multiple of Grid: -1 becomes -2540000 and 2540001
        // becomes 2540000; up rounds toward plus infinity.
        const auto down = [](int64_t v) { return (v >= 0 ? v / Grid : -((-v + Grid - 1) / Grid)) * Grid; };
        const auto up = [&](int64_t v) { return -down(-v); };
        // x starts at the leftmost point, and y at the lowest point on screen (the largest KiCad
        // y), since host y grows upward from there. For points spanning x 100–150 mm and y 50–80
        // mm: 74.6 mm rounds down to 73.66 mm and 105.4 mm rounds up to 106.68 mm, so the point
        // (100, 80) lands at (26.34, 26.68) mm.
        origin_ = {down(lo.x - Margin), up(hi.y + Margin)};
    }

    // A board point, KiCad's frame, to the host's.
    HostPoint Board(Point p) const {
        // Shifts by the origin and flips y, so a larger KiCad y gives a smaller host y.
        return {static_cast<double>(p.x - origin_.x), static_cast<double>(origin_.y - p.y)};
    }

    // A point of a footprint's item in the host's frame of the footprint:
    // as the footprint is drawn on the top side, y up.
    static HostPoint Local(Point p, const Placement& place) {
        // On the top side y is negated to point up. A bottom-side footprint keeps KiCad's y, which
        // mirrors its items top to bottom; with Layer swapping their layers, they are described as
        // drawn on the top side.
        return {static_cast<double>(p.x), place.bottom ? static_cast<double>(p.y) : -static_cast<double>(p.y)};
    }

    HostPoint Place(Point p, const Placement& place) const {
        return place.inFootprint ? Local(p, place) : Board(p);
    }

    void Xy(HostPoint p) {
        // A point is written as an array of two mm texts, x then y.
        w_.Array();
        w_.Str(Len(p.x));
        w_.Str(Len(p.y));
        w_.End();
    }

    void Outline(const std::vector<HostPoint>& points) {
        w_.Array("outline");
        for (const HostPoint& p : points) Xy(p);
        w_.End();
    }

    static std::string_view Layer(const Node& n, const Placement& place) {
        const std::string_view l = LayerOf(n);
        // On the bottom side, sided layers are swapped to their top counterparts.
        return place.bottom ? OtherSide(l) : l;
    }

    // ---- layers, nets, classes ----

    void ReadLayers(const Node& root) {
        struct Entry {
            std::string_view layer;
            // Left empty for a copper side the file does not list, so no name is written for it.
            std::optional<std::string_view> name;  // none for a copper side the file does not list
        };
        std::vector<std::pair<int, Entry>> inner;
        std::optional<Entry> top, bottom;
        std::vector<Entry> others;
        std::set<std::string_view> listed;
        if (const Node* layers = root.Find("layers")) {
            for (const Node& l : layers->Children()) {
                if (!l.IsList()) continue;
                const Node& name = Arg(l, 1, "name");
                const std::string_view host = HostLayer(Text(name));
                if (host.empty()) {
                    Skipped(l);
                    continue;
                }
                // The short and long names of one layer map to the same host layer, so listing
                // both also fails here.
                if (!listed.insert(host).second) name.Fail("layer " + Quoted(name.Text()) + " is listed twice");
                const kicad::Elements e = l.Children();
                // The fourth element, when it is an atom, is the name to show; otherwise KiCad's
                // own name is shown. Either is cut to 255 bytes.
                const std::string_view shown = e.size() > 3 && !e[3].IsList() ? e[3].Text() : name.Text();
                const Entry entry{host, Cut(shown, 255)};
                if (host == "TopLayer") top = entry;
                else if (host == "BottomLayer") bottom = entry;
                else if (host.starts_with("MidLayer")) inner.emplace_back(std::stoi(std::string(host.substr(8))), entry);
                else others.push_back(entry);
            }
        }
        std::sort(inner.begin(), inner.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto put = [&](const Entry& e) {
            w_.Object();
            w_.Str("layer", e.layer);
            if (e.name) w_.Str("name", *e.name);
            w_.End();
        };
        // Top first, then the inner layers by number, then bottom, then the rest in file order;
        // top and bottom are always written, even when the file lists neither.
        if (top) put(*top);
        else put({"TopLayer", std::nullopt});
        for (const auto& [n, e] : inner) put(e);
        if (bottom) put(*bottom);
        else put({"BottomLayer", std::nullopt});
        for (const Entry& e : others) put(e);
    }

    void AddNet(std::string_view name) {
        // Only a name's first appearance is listed, which keeps the file's order.
        if (netNames_.emplace(name).second) netList_.emplace_back(name);
    }

    // The nets the board declares, then those that items name only by the
    // name after the code (KiCad 8), in the order of the file.
    void CollectNets(const Node& root) {
        for (const Node& n : root.Children()) {
            if (n.Head() != "net") continue;
            const std::string_view code = Text(Arg(n, 1, "number"));
            const std::string_view name = Clip(Text(Arg(n, 2, "name")), 255, "net names cut to 255 characters", n);
            // A net with an empty name, such as (net 0 ""), is neither mapped nor listed, so items
            // naming it resolve to no net in NetOf.
            if (name.empty()) continue;
            // A repeated code keeps the last name given for it, while both names stay in the list.
            nets_[std::string(code)] = std::string(name);
            AddNet(name);
        }
        const auto named = [&](const Node& item) {
            const Node* n = item.Find("net");
            if (!n) return;
            const kicad::Elements e = n->Children();
            // Only an undeclared code followed by an atom name counts; declared codes were taken
            // in the first pass.
            if (e.size() < 3 || e[1].IsList() || nets_.count(e[1].Text()) || e[2].IsList()) return;
            if (!e[2].Text().empty()) AddNet(e[2].Text());
        };
        // Pads and zones of footprints, and the board's tracks, arcs, vias and zones, are the
        // items searched; board drawings are not.
        for (const Node& item : root.Children()) {
            const std::string_view h = item.Head();
            if (Is(h, "footprint") || Is(h, "module")) {
                for (const Node& c : item.Children())
                    if (Is(c.Head(), "pad") || Is(c.Head(), "zone")) named(c);
            } else if (Is(h, "segment") || Is(h, "arc") || Is(h, "via") || Is(h, "zone")) {
                named(item);
            }
        }
    }

    // The net an item names, as "(net 3)" or "(net 3 "GND")"; empty for none.
    std::string_view NetOf(const Node& item) const {
        const Node* n = item.Find("net");
        // A library's footprints have no nets, so (net …) there is ignored.
        if (!n || library_) return {};
        const Node& code = Arg(*n, 1, "number");
        const auto found = nets_.find(Text(code));
        if (found != nets_.end()) return found->second;
        // KiCad 8 may name a net only by the name it gives after the code.
        const kicad::Elements e = n->Children();
        if (e.size() > 2) {
            const std::string_view name = Text(e[2]);
            if (name.empty()) return {};
            const auto found = netNames_.find(name);
            // A declared name is returned from netNames_; any other name is returned as the view
            // into the tree.
            return found != netNames_.end() ? std::string_view(*found) : name;
        }
        // An undeclared code 0 with no name means no net; any other undeclared code fails.
        if (code.Text() == "0") return {};
        code.Fail("net " + Quoted(code.Text()) + " is not declared");
    }

    struct NetClass {
        std::string name;
        // The defaults in nanometres: 0.2 mm clearance, 0.25 mm track, 0.8 mm via and 0.4 mm
        // drill.
        int64_t clearance = 200000, track = 250000, viaDiameter = 800000, viaDrill = 400000;
        std::vector<std::string> nets;
    };
    std::vector<NetClass> classes_;  // the Default class last

    void ReadClasses(const Node& root, const std::string& projectPath) {
        std::vector<NetClass> classes;
        for (const Node& c : root.Children()) {
            if (c.Head() != "net_class") continue;
            NetClass k;
            k.name = Text(Arg(c, 1, "name"));
            for (const Node& v : c.Children()) {
                if (!v.IsList()) continue;
                const std::string_view h = v.Head();
                if (Is(h, "clearance")) k.clearance = Nm(Arg(v, 1, "value"));
                else if (Is(h, "trace_width")) k.track = Nm(Arg(v, 1, "value"));
                else if (Is(h, "via_dia")) k.viaDiameter = Nm(Arg(v, 1, "value"));
                else if (Is(h, "via_drill")) k.viaDrill = Nm(Arg(v, 1, "value"));
                else if (Is(h, "add_net")) k.nets.emplace_back(Text(Arg(v, 1, "net")));
            }
            classes.push_back(std::move(k));
        }
        // The project file is read only when the board declares no classes.
        if (classes.empty() && !projectPath.empty()) classes = ProjectClasses(projectPath);
        // There is always at least one class, named "Default".
        if (classes.empty()) {
            classes.emplace_back();
            classes.back().name = "Default";
        }
        // stable_partition keeps the other classes in file order and moves every class named
        // "Default" after them, as Rules and Classes expect.
        std::stable_partition(classes.begin(), classes.end(), [](const NetClass& k) { return k.name != "Default"; });
        classes_ = std::move(classes);
    }

    void Classes() {
        for (const NetClass& k : classes_) {
            w_.Object();
            w_.Str("name", Cut(k.name, 255));
            w_.Array("members");
            // Members that name no net of the board are left out.
            for (const std::string& n : k.nets)
                if (netNames_.count(n)) w_.Str(n);
            w_.End();
            w_.End();
        }
    }

    void Rules() {
        for (const NetClass& k : classes_) {
            const bool all = k.name == "Default";
            // A name with an apostrophe would break the quoted scope below, so such a class writes
            // no rules.
            if (!all && k.name.find('\'') != std::string::npos) continue;
            // The Default class applies to everything; a class "Power" gives the scope
            // InNetClass('Power').
            const std::string scope = all ? "All" : "InNetClass('" + std::string(Cut(k.name, 255)) + "')";
            const std::string_view name = Cut(k.name, 200);
            // Opens the rule's object and writes its common members; each use closes it with End
            // after its own members.
            const auto rule = [&](const char* kind) {
                w_.Object();
                w_.Str("kind", kind);
                w_.Str("name", name);
                w_.Str("scope1", scope);
            };
            rule("clearance");
            w_.Str("gap", MmText(k.clearance));
            w_.End();
            rule("width");
            w_.Str("min", MmText(k.track));
            w_.Str("max", MmText(k.track));
            w_.Str("preferred", MmText(k.track));
            w_.End();
            rule("routingVia");
            w_.Str("hole", MmText(k.viaDrill));
            // The diameter is never written smaller than the drill.
            w_.Str("diameter", MmText(std::max(k.viaDiameter, k.viaDrill)));
            w_.End();
        }
    }

    static std::vector<NetClass> ProjectClasses(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A project file that cannot be opened gives no classes.
        if (!in) return {};
        std::vector<NetClass> classes;
        nlohmann::json project;
        try {
            project = nlohmann::json::parse(in);
        } catch (const nlohmann::json::exception& e) {
            // Malformed JSON ends the read: this is a ReadError, not an InputError with a line and
            // column.
            throw ReadError(path + ": malformed project file: " + e.what());
        }
        const auto mm = [](const nlohmann::json& v, int64_t def) {
            // Only numbers under 10^6 in magnitude are taken, read as mm: 0.2 gives 200000 nm.
            // Anything else keeps the default.
            return v.is_number() && std::fabs(v.get<double>()) < 1e6 ? std::llround(v.get<double>() * NmPerMm) : def;
        };
        const nlohmann::json* list = nullptr;
        // Every step of net_settings.classes is checked, so a missing or wrongly typed part gives
        // no classes.
        if (project.is_object() && project.contains("net_settings") && project["net_settings"].is_object() &&
            project["net_settings"].contains("classes"))
            list = &project["net_settings"]["classes"];
        if (!list || !list->is_array()) return {};
        for (const auto& c : *list) {
            // An entry without a string name is passed over.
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
        // A (width) of the item itself wins over a (width) inside its (stroke); with neither, the
        // default is used.
        if (const Node* w = item.Find("width")) return Nm(Arg(*w, 1, "value"));
        if (const Node* s = item.Find("stroke"))
            if (const Node* w = s->Find("width")) return Nm(Arg(*w, 1, "value"));
        return def;
    }

    // A track of the description, from p to q in the host's frame.
    void TrackItem(HostPoint p, HostPoint q, int64_t width, std::string_view layer, std::string_view net) {
        w_.Object();
        w_.Str("kind", "track");
        w_.Str("x1", Len(p.x));
        w_.Str("y1", Len(p.y));
        w_.Str("x2", Len(q.x));
        w_.Str("y2", Len(q.y));
        w_.Str("width", MmText(width));
        w_.Str("layer", layer);
        // A track with no net is written without a net member.
        if (!net.empty()) w_.Str("net", net);
        w_.End();
    }

    void Track(const Node& item) {
        const HostPoint a = Board(PointOf(Need(item, "start"))), b = Board(PointOf(Need(item, "end")));
        // A negative width becomes 0.
        const int64_t width = std::max<int64_t>(0, WidthOf(item, 0));
        const std::string_view layer = LayerOf(Arg(Need(item, "layer"), 1, "name"));
        TrackItem(a, b, width, layer, NetOf(item));
    }

    // The arc through three points, host frame; none when they lie on a line.
    static std::optional<HostArc> ArcThrough(HostPoint s, HostPoint m, HostPoint e) {
        const double ax = s.x, ay = s.y, bx = m.x, by = m.y, cx = e.x, cy = e.y;
        // d is twice the signed area of the triangle s, m, e; near zero the three points lie on a
        // line and no centre exists.
        const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
        if (std::fabs(d) < 1e-6) return std::nullopt;
        const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        // The circumcentre: for s (1, 0), m (0, 1), e (-1, 0), d is 4, the centre is (0, 0) and
        // the radius is 1, with angles 0 and 180.
        const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
        const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
        const double r = std::hypot(ax - ux, ay - uy);
        // Nearly collinear points give a huge radius; any radius beyond MaxExtent is treated as a
        // line.
        if (!std::isfinite(r) || r > static_cast<double>(MaxExtent)) return std::nullopt;
        double a0 = std::atan2(ay - uy, ax - ux) * 180 / std::numbers::pi;
        double a1 = std::atan2(cy - uy, cx - ux) * 180 / std::numbers::pi;
        // Counter-clockwise in the host's frame when the middle point turns left.
        const bool ccw = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0;
        if (!ccw) std::swap(a0, a1);
        HostArc arc{{ux, uy}, r, Normal(a0), Normal(a1)};
        // Equal angles come from start and end points that coincide, which makes the arc a full
        // circle.
        if (arc.startAngle == arc.endAngle) arc.endAngle = arc.startAngle + 360;
        return arc;
    }

    void ArcItem(const HostArc& arc, int64_t width, std::string_view layer, std::string_view net) {
        w_.Object();
        w_.Str("kind", "arc");
        w_.Str("x", Len(arc.centre.x));
        w_.Str("y", Len(arc.centre.y));
        w_.Str("radius", Len(arc.radius));
        // Angles are written as numbers, while lengths are mm texts.
        w_.Float("startAngle", arc.startAngle);
        w_.Float("endAngle", arc.endAngle);
        w_.Str("width", MmText(width));
        w_.Str("layer", layer);
        if (!net.empty()) w_.Str("net", net);
        w_.End();
    }

    void TrackArc(const Node& item) {
        const HostPoint s = Board(PointOf(Need(item, "start"))), m = Board(PointOf(Need(item, "mid"))),
                        e = Board(PointOf(Need(item, "end")));
        const int64_t width = std::max<int64_t>(0, WidthOf(item, 0));
        const std::string_view layer = LayerOf(Arg(Need(item, "layer"), 1, "name"));
        const std::string_view net = NetOf(item);
        // When the three points lie on a line, a straight track from start to end is written
        // instead.
        if (const std::optional<HostArc> arc = ArcThrough(s, m, e)) ArcItem(*arc, width, layer, net);
        else TrackItem(s, e, width, layer, net);
    }

    void Via(const Node& item) {
        const HostPoint p = Board(PointOf(Need(item, "at")));
        const int64_t size = Nm(Arg(Need(item, "size"), 1, "size"));
        // With no (drill), the hole is half the via's size.
        int64_t drill = item.Find("drill") ? Nm(Arg(*item.Find("drill"), 1, "drill")) : size / 2;
        // The checks come after both values are read, so a negative size with no drill also fails
        // here.
        if (size < 0 || drill < 0) item.Fail("a via's size and drill cannot be negative");
        if (drill > size) {
            Approximate("via holes larger than the via cut to its size", "via", item);
            drill = size;
        }
        std::string_view from, to;
        if (const Node* layers = item.Find("layers")) {
            from = LayerOf(Arg(*layers, 1, "layer"));
            to = LayerOf(Arg(*layers, 2, "layer"));
            if (from == to) layers->Fail("a via's two layers are the same");
            // A via from F.Cu to B.Cu goes through the board and gets no from or to; any other
            // pair is written in the order the file gives it.
            if (from == "TopLayer" && to == "BottomLayer") from = to = {};
        }
        // The micro flag only adds a note; the via is written like the others.
        if (item.HasWord("micro")) Approximate("micro vias held as blind vias", "via", item);
        const std::string_view net = NetOf(item);
        w_.Object();
        w_.Str("kind", "via");
        w_.Str("x", Len(p.x));
        w_.Str("y", Len(p.y));
        w_.Str("size", MmText(size));
        w_.Str("hole", MmText(drill));
        if (!from.empty()) {
            w_.Str("from", from);
            w_.Str("to", to);
        }
        if (!net.empty()) w_.Str("net", net);
        w_.End();
    }

    // A point of a drawing, in the footprint's frame for a custom pad's shape.
    static Point Pt(const Node& list, const Placement& place) {
        const Point p = PointOf(list);
        // A custom pad's shape is turned by the pad's own angle and moved to the pad's place,
        // which gives a point in the footprint's frame.
        if (!place.inPad) return p;
        const Point t = Turn(p, place.padAngle);
        return {t.x + place.padAt.x, t.y + place.padAt.y};
    }

    // ---- zones ----

    std::vector<HostPoint> OutlineOf(const Node& pts, const Placement& place, const Node& item) {
        std::vector<HostPoint> outline;
        for (const Node& p : pts.Children()) {
            if (Is(p.Head(), "xy")) {
                outline.push_back(Place(Pt(p, place), place));
            } else if (Is(p.Head(), "arc")) {
                // An outline arc adds its start, middle and end as three corners.
                for (const char* k : {"start", "mid", "end"}) outline.push_back(Place(Pt(Need(p, k), place), place));
                Approximate("outline arcs held as straight edges", item.Head(), p);
            }
        }
        return outline;
    }

    void Zone(const Node& item, const Placement& place) {
        std::vector<std::string_view> layers;
        if (const Node* l = item.Find("layer")) layers.push_back(Layer(Arg(*l, 1, "layer"), place));
        if (const Node* l = item.Find("layers")) {
            bool head = true;
            for (const Node& name : l->Children()) {
                // The first element is the head "layers" and is passed over.
                if (std::exchange(head, false)) continue;
                const std::string_view text = Text(name);
                // These two wildcards stand for the top and bottom copper only; no inner layer is
                // added for them.
                if (text == "*.Cu" || text == "F&B.Cu") {
                    layers.push_back("TopLayer");
                    layers.push_back("BottomLayer");
                } else {
                    layers.push_back(Layer(name, place));
                }
            }
        }
        const bool keepout = item.Find("keepout") != nullptr;
        // Keep-out areas carry no net.
        const std::string_view net = keepout ? std::string_view() : NetOf(item);
        bool first = true;
        for (const Node& poly : item.Children()) {
            if (poly.Head() != "polygon") continue;
            const std::vector<HostPoint> outline = OutlineOf(Need(poly, "pts"), place, item);
            // A polygon of fewer than 3 corners is dropped with a note, and it does not count as
            // the first outline.
            if (outline.size() < 3) {
                Approximate("zones of fewer than 3 corners left out", "zone", item);
                continue;
            }
            // Every outline after the first written one is noted, once per outline.
            if (!first) Approximate("zone outlines beyond the first held as zones of their own", "zone", item);
            first = false;
            for (const std::string_view layer : layers) {
                w_.Object();
                if (keepout) {
                    // The note is made once for each layer of each outline.
                    Approximate("keep-out areas held as cut-out regions", "keep-out area", item);
                    w_.Str("kind", "region");
                    Outline(outline);
                    w_.Str("layer", layer);
                    w_.Count("regionKind", 1);
                    w_.End();
                    continue;
                }
                w_.Str("kind", "polygon");
                Outline(outline);
                w_.Str("layer", layer);
                if (!net.empty()) w_.Str("net", net);
                const Node* fill = item.Find("fill");
                const Node* mode = fill ? fill->Find("mode") : nullptr;
                if (mode && Text(Arg(*mode, 1, "mode")) == "hatch") {
                    const Node* th = fill->Find("hatch_thickness");
                    const Node* gap = fill->Find("hatch_gap");
                    // Without a thickness, the hatch lines are 254000 nm (0.254 mm) wide.
                    const int64_t width = th ? Nm(Arg(*th, 1, "value")) : 254000;
                    w_.Str("hatch", "90");
                    // The grid pitch is the line width plus the gap, never negative.
                    w_.Str("grid", MmText(std::max<int64_t>(0, width + (gap ? Nm(Arg(*gap, 1, "value")) : 0))));
                    w_.Str("trackWidth", MmText(std::max<int64_t>(0, width)));
                } else if (const Node* mt = item.Find("min_thickness")) {
                    w_.Str("trackWidth", MmText(std::max<int64_t>(0, Nm(Arg(*mt, 1, "value")))));
                }
                w_.End();
            }
        }
    }

    // ---- drawings ----

    void Line(Point a, Point b, int64_t width, std::string_view layer, const Placement& place,
              std::string_view net = {}) {
        // Both ends go through Place, so board and footprint drawings share this path.
        TrackItem(Place(a, place), Place(b, place), width, layer, net);
    }

    void Region(const std::vector<HostPoint>& outline, std::string_view layer, std::string_view net) {
        w_.Object();
        w_.Str("kind", "region");
        Outline(outline);
        w_.Str("layer", layer);
        if (!net.empty()) w_.Str("net", net);
        w_.End();
    }

    static bool Filled(const Node& item, bool def) {
        if (const Node* f = item.Find("fill")) {
            const kicad::Elements e = f->Children();
            // (fill solid) and (fill yes) count as filled; (fill none) and a bare (fill) do not.
            // With no (fill) list at all, the default given is used.
            const std::string_view v = e.size() > 1 ? e[1].Text() : "";
            return v == "solid" || v == "yes";
        }
        return def;
    }

    // A drawing of the board, of a footprint or of a custom pad (`net` given).
    void Drawing(const Node& item, const Placement& place, std::string_view net, std::string_view padLayer = {}) {
        const std::string_view h = item.Head();
        if (Is(h, "gr_text") || Is(h, "fp_text")) {
            TextItem(item, place, std::nullopt);
            return;
        }
        if (Is(h, "gr_text_box") || Is(h, "fp_text_box")) {
            Approximate("text boxes left out", h, item);
            return;
        }
        // A custom pad's shapes have no layer of their own and take the layer handed in.
        const std::string_view layer = padLayer.empty() ? Layer(Arg(Need(item, "layer"), 1, "layer"), place) : padLayer;
        const int64_t width = std::max<int64_t>(0, WidthOf(item, 0));
        // The kind after "gr_" or "fp_"; a custom pad's shapes may be any list.
        const std::string_view kind = h.size() > 3 ? h.substr(3) : std::string_view();
        if (kind == "line") {
            Line(Pt(Need(item, "start"), place), Pt(Need(item, "end"), place), width, layer, place, net);
        } else if (kind == "rect") {
            const Point a = Pt(Need(item, "start"), place), b = Pt(Need(item, "end"), place);
            // A filled rectangle is written as a region, and its four edges are always written as
            // tracks as well.
            if (Filled(item, false)) {
                const HostPoint p = Place(a, place), q = Place(b, place);
                // The corners in order: p, (q.x, p.y), q, (p.x, q.y).
                Region({p, {q.x, p.y}, q, {p.x, q.y}}, layer, net);
            }
            // c and d are the two other corners, in KiCad's frame, so the edges go through Place
            // like single lines.
            const Point c{b.x, a.y}, d{a.x, b.y};
            Line(a, c, width, layer, place, net);
            Line(c, b, width, layer, place, net);
            Line(b, d, width, layer, place, net);
            Line(d, a, width, layer, place, net);
        } else if (kind == "circle") {
            const Point c = Pt(Need(item, "center"), place), e = Pt(Need(item, "end"), place);
            const HostPoint p = Place(c, place);
            // The radius is the distance from the centre to the end point.
            const double r = std::hypot(static_cast<double>(e.x - c.x), static_cast<double>(e.y - c.y));
            // A disc is a ring of half its radius as wide as the radius.
            const bool disc = Filled(item, false);
            w_.Object();
            w_.Str("kind", "arc");
            w_.Str("x", Len(p.x));
            w_.Str("y", Len(p.y));
            w_.Str("radius", Len(disc ? r / 2 : r));
            w_.Count("startAngle", 0);
            w_.Count("endAngle", 360);
            // A disc of radius 1 mm with stroke w becomes a ring of radius 0.5 mm and width 1 mm +
            // w, which covers from the centre out to 1 mm + w/2.
            w_.Str("width", Len(disc ? r + static_cast<double>(width) : static_cast<double>(width)));
            w_.Str("layer", layer);
            if (!net.empty()) w_.Str("net", net);
            w_.End();
        } else if (kind == "arc") {
            ArcDrawing(item, place, net, layer, width);
        } else if (kind == "poly") {
            const std::vector<HostPoint> outline = OutlineOf(Need(item, "pts"), place, item);
            // A polygon with no (fill) list counts as filled.
            const bool filled = Filled(item, !item.Find("fill"));
            if (outline.size() >= 3 && filled) Region(outline, layer, net);
            // Edges are drawn when the outline has a stroke or is not filled.
            if (width > 0 || !filled) {
                const size_t n = outline.size();
                // The closing edge is added only when there are more than 2 points: 4 points give
                // 0-1, 1-2, 2-3 and 3-0, while 2 points give 0-1 only.
                for (size_t i = 0; i + 1 < n || (i + 1 == n && n > 2); ++i)
                    TrackItem(outline[i], outline[(i + 1) % n], width, layer, net);
            }
        } else if (kind == "curve") {
            std::vector<Point> p;
            for (const Node& c : Need(item, "pts").Children())
                if (Is(c.Head(), "xy")) p.push_back(Pt(c, place));
            // A curve must have exactly four control points.
            if (p.size() != 4) item.Fail("a curve has four points");
            Approximate("curves drawn as 16 straight tracks", "curve", item);
            Point last = p[0];
            for (int i = 1; i <= 16; ++i) {
                // The cubic Bézier is sampled at t = 1/16, 2/16, …, 1; each track joins the
                // previous sample to the next, starting from the first point.
                const double t = i / 16.0, u = 1 - t;
                const auto at = [&](auto get) {
                    return std::llround(u * u * u * static_cast<double>(get(p[0])) +
                                        3 * u * u * t * static_cast<double>(get(p[1])) +
                                        3 * u * t * t * static_cast<double>(get(p[2])) +
                                        t * t * t * static_cast<double>(get(p[3])));
                };
                const Point next{at([](Point q) { return q.x; }), at([](Point q) { return q.y; })};
                Line(last, next, width, layer, place, net);
                last = next;
            }
        }
    }

    void ArcDrawing(const Node& item, const Placement& place, std::string_view net, std::string_view layer,
                    int64_t width) {
        Point s, m, e;
        // The three-point form, as used for board arcs.
        if (item.Find("mid")) {
            s = Pt(Need(item, "start"), place);
            m = Pt(Need(item, "mid"), place);
            e = Pt(Need(item, "end"), place);
        } else {
            // The older form: the centre, the start point and the angle swept,
            // clockwise on screen for a positive angle.
            const Point c = Pt(Need(item, "start"), place);
            // In this form "start" holds the centre and "end" holds the arc's first point.
            s = Pt(Need(item, "end"), place);
            const double sweep = Number(Arg(Need(item, "angle"), 1, "angle"));
            const Point rel{s.x - c.x, s.y - c.y};
            // Turn takes positive angles counter-clockwise, so the sweep is negated; the middle
            // point lies at half the sweep.
            const Point mr = Turn(rel, -sweep / 2), er = Turn(rel, -sweep);
            m = {c.x + mr.x, c.y + mr.y};
            e = {c.x + er.x, c.y + er.y};
        }
        // The arc is fitted in the host's frame; points on a line give a straight line from start
        // to end.
        if (const std::optional<HostArc> arc = ArcThrough(Place(s, place), Place(m, place), Place(e, place)))
            ArcItem(*arc, width, layer, net);
        else
            Line(s, e, width, layer, place, net);
    }

    // ---- texts ----

    struct TextStyle {
        // Defaults in nanometres: 1 mm high and wide, with a 0.15 mm stroke.
        int64_t height = 1000000, width = 1000000, stroke = 150000;
        int hJustify = 0, vJustify = 0;  // -1 left/top, 1 right/bottom
        bool mirrored = false, hidden = false;
    };

    // "(hide yes)" among the elements (KiCad 8).
    static bool HideYes(const Node& list) {
        const Node* h = list.Find("hide");
        if (!h) return false;
        const kicad::Elements e = h->Children();
        return e.size() > 1 && e[1].Text() == "yes";
    }

    static TextStyle StyleOf(const Node& item) {
        TextStyle s;
        // Either a bare "hide" word or (hide yes) hides the text, on the item itself or on its
        // effects.
        if (item.HasWord("hide") || HideYes(item)) s.hidden = true;
        const Node* effects = item.Find("effects");
        if (!effects) return s;
        if (effects->HasWord("hide") || HideYes(*effects)) s.hidden = true;
        if (const Node* font = effects->Find("font")) {
            if (const Node* size = font->Find("size")) {
                s.height = std::max<int64_t>(0, Nm(Arg(*size, 1, "height")));
                s.width = std::max<int64_t>(0, Nm(Arg(*size, 2, "width")));
            }
            const Node* thickness = font->Find("thickness");
            // Without a thickness the stroke is 15% of the height: 1 mm gives 0.15 mm.
            s.stroke = thickness ? std::max<int64_t>(0, Nm(Arg(*thickness, 1, "value"))) : s.height * 15 / 100;
        }
        if (const Node* j = effects->Find("justify")) {
            // Each axis keeps one justification, and left or top is tested before right or bottom.
            s.hJustify = j->HasWord("left") ? -1 : j->HasWord("right") ? 1 : 0;
            s.vJustify = j->HasWord("top") ? -1 : j->HasWord("bottom") ? 1 : 0;
            s.mirrored = j->HasWord("mirror");
        }
        return s;
    }

    static std::string Special(std::string s) {
        const auto replace = [&](const std::string& from, const std::string& to) {
            // The search resumes after the inserted text, so a replacement is never scanned again:
            // "%R-%V" becomes ".Designator-.Comment".
            for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
                s.replace(at, from.size(), to);
        };
        replace("${REFERENCE}", ".Designator");
        replace("%R", ".Designator");
        replace("${VALUE}", ".Comment");
        replace("%V", ".Comment");
        return s;
    }

    // The lines of a text, as a line reader gives them: none for an empty
    // text, and no empty line after a last line end.
    static std::vector<std::string_view> LinesOf(std::string_view text) {
        // "a\n\nb" gives "a", "" and "b"; "a\n" gives "a" alone.
        std::vector<std::string_view> lines;
        while (!text.empty()) {
            const size_t end = text.find('\n');
            lines.push_back(text.substr(0, end));
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        return lines;
    }

    // The host texts that show a KiCad text: one per line, each centred where
    // KiCad centres that line.
    std::vector<HostText> TextsOf(const Node& item, std::string_view text, const Placement& place) {
        const Node& at = Need(item, "at");
        const Point p = PointOf(at);
        const double angle = AngleOf(at);
        const TextStyle st = StyleOf(item);
        std::vector<std::string_view> lines = LinesOf(text);
        // An empty text still gives one host text, with no characters.
        if (lines.empty()) lines.emplace_back();
        if (lines.size() > 1) Approximate("multi-line texts held as one text per line", "text", item);
        const std::string_view layer = LayerOf(Arg(Need(item, "layer"), 1, "layer"));
        // KiCad's angle turns the text on screen; a mirrored text reads
        // right to left along it, which is the host's mirrored text turned
        // the other way.
        const double a = angle * std::numbers::pi / 180;
        // The angle runs counter-clockwise in the host's y-up frame; v is u turned a quarter
        // counter-clockwise.
        const double ux = std::cos(a), uy = std::sin(a);  // along the text, host frame
        const double vx = -uy, vy = ux;                   // up from the baseline
        const double reading = st.mirrored ? -1 : 1;
        // The justification point, in the host's frame: on the board, or
        // from the footprint's reference point, turned with it.
        double px = 0, py = 0;
        // Inside a footprint the point is turned by the footprint's angle around its reference
        // point, in the y-up frame; it is turned back into the footprint's frame below.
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
        std::vector<HostText> result;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string line = Special(std::string(lines[i]));
            const double chars = static_cast<double>(line.size());
            // The host width is estimated from the line's byte count, not from its characters.
            const double w = chars * static_cast<double>(st.height) * 2 / 3;
            const double h = static_cast<double>(st.height);
            // From the justification point to this line's centre, KiCad's measures.
            const double along = -st.hJustify * chars * kicadWidth / 2 * reading;
            const double blockHeight = pitch * static_cast<double>(lines.size() - 1) + h;
            // Line i sits (n − 1)/2 − i pitches above the block's centre: for three lines, pitch,
            // 0 and −pitch. Top justification (-1) moves the whole block down by half its height.
            const double up = st.vJustify * blockHeight / 2 +
                              (static_cast<double>(lines.size() - 1) / 2 - static_cast<double>(i)) * pitch;
            const double cx = px + ux * along + vx * up;
            const double cy = py + uy * along + vy * up;
            // The host text of that centre: rotation r, mirrored left to right
            // about its point when mirrored.
            const double r = st.mirrored ? -angle : angle;
            const double ra = r * std::numbers::pi / 180;
            // The host's point lies half the width back along the rotation and half the height
            // down from the line's centre; a mirror flips the offset along the text.
            double ox = std::cos(ra) * w / 2 - std::sin(ra) * h / 2;
            const double oy = std::sin(ra) * w / 2 + std::cos(ra) * h / 2;
            if (st.mirrored) ox = -ox;
            HostText t{std::string(Cut(line, 255)), cx - ox, cy - oy, st.height, st.stroke, r, st.mirrored, layer};
            if (place.inFootprint) {
                // Back into the footprint's frame: turn back, then undo the
                // bottom side's mirror.
                const double fa = -place.angle * std::numbers::pi / 180;
                // A turn by the footprint's angle the other way; on the bottom side y is then
                // flipped to match Local.
                const double lx = t.x * std::cos(fa) - t.y * std::sin(fa);
                const double ly = t.x * std::sin(fa) + t.y * std::cos(fa);
                t.x = lx;
                t.y = place.bottom ? -ly : ly;
                if (place.bottom) {
                    // The rotation becomes relative to the footprint. On the bottom side, the
                    // extra 180 degrees and the flipped mirror undo the side change that the host
                    // applies when it places the part.
                    t.rotation = st.mirrored ? r - 180 + place.angle : r - 180 - place.angle;
                    t.mirrored = !st.mirrored;
                    t.layer = OtherSide(layer);
                } else {
                    t.rotation = st.mirrored ? r + place.angle : r - place.angle;
                }
            }
            result.push_back(std::move(t));
        }
        return result;
    }

    // A host text's members; a text object's own begin with its kind and text.
    void TextMembers(const HostText& t, bool object) {
        // Only a text object carries its kind and text; a footprint's designatorText and
        // commentText carry only the placement.
        if (object) {
            w_.Str("kind", "text");
            w_.Str("text", t.text);
        }
        w_.Str("x", Len(t.x));
        w_.Str("y", Len(t.y));
        w_.Str("height", MmText(t.height));
        // The host's "width" is the stroke, not the text's extent.
        w_.Str("width", MmText(t.stroke));
        w_.Float("rotation", Normal(t.rotation));
        if (t.mirrored) w_.Flag("mirrored", true);
        w_.Str("layer", t.layer);
    }

    // A text item, its own text or the one given.
    void TextItem(const Node& item, const Placement& place, std::optional<std::string_view> given) {
        // An fp_text holds its kind, such as reference, at element 1 and its text at element 2; a
        // gr_text holds its text at element 1.
        const size_t first = Is(item.Head(), "fp_text") ? 2 : 1;
        const std::string_view text = given ? *given : Text(Arg(item, first, "text"));
        // A hidden text writes nothing.
        if (StyleOf(item).hidden) return;
        for (const HostText& t : TextsOf(item, text, place)) {
            w_.Object();
            TextMembers(t, true);
            w_.End();
        }
    }

    // ---- dimensions ----

    void Dimension(const Node& item) {
        Approximate("dimensions drawn as lines and text", "dimension", item);
        const Placement none;
        // With no (layer), Mechanical5, the host layer of Dwgs.User, is used.
        std::string_view layer = item.Find("layer") ? LayerOf(Arg(*item.Find("layer"), 1, "layer")) : "Mechanical5";
        if (const Node* text = item.Find("gr_text")) {
            TextItem(*text, none, std::nullopt);
            // The dimension's own text is written first; its layer then holds for the dimension's
            // lines.
            layer = LayerOf(Arg(Need(*text, "layer"), 1, "layer"));
        }
        // 0.15 mm unless the item or its (style (thickness)) gives a width.
        int64_t width = WidthOf(item, 150000);
        if (const Node* style = item.Find("style"))
            if (const Node* th = style->Find("thickness")) width = Nm(Arg(*th, 1, "value"));
        width = std::max<int64_t>(0, width);
        // The older form lists its lines; the newer one its two points and the height.
        bool older = false;
        // Any one of these parts marks the older form; each part with exactly two points becomes a
        // line.
        for (const char* part : {"feature1", "feature2", "crossbar", "arrow1a", "arrow1b", "arrow2a", "arrow2b"}) {
            const Node* n = item.Find(part);
            if (!n) continue;
            older = true;
            std::vector<Point> pts;
            for (const Node& c : Need(*n, "pts").Children())
                if (Is(c.Head(), "xy")) pts.push_back(PointOf(c));
            if (pts.size() == 2) Line(pts[0], pts[1], width, layer, none);
        }
        // The older form writes nothing more.
        if (older) return;
        const Node* pts = item.Find("pts");
        if (!pts) return;
        std::vector<Point> p;
        for (const Node& c : pts->Children())
            if (Is(c.Head(), "xy")) p.push_back(PointOf(c));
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
        // Two extension lines and the crossbar are drawn; arrows are not.
        Line(p[0], a, width, layer, none);
        Line(p[1], b, width, layer, none);
        Line(a, b, width, layer, none);
    }

    // ---- footprints ----

    static std::string_view FootprintName(const Node& fp) {
        const kicad::Elements e = fp.Children();
        // Element 1, when it is an atom; empty otherwise.
        return e.size() > 1 && !e[1].IsList() ? e[1].Text() : std::string_view();
    }

    // The list's elements 1 and 2 when it has them: a property's name and
    // value, an fp_text's kind and text.
    static bool NamedAs(const Node& list, std::string_view name) {
        const kicad::Elements e = list.Children();
        auto at = e.begin();
        // Element 1 must equal the name, and element 2 must exist for the match to hold.
        if (at == e.end() || ++at == e.end() || at->Text() != name) return false;
        return ++at != e.end();
    }

    // KiCad 8 holds the reference and value as properties with a place.
    static const Node* Property(const Node& fp, std::string_view name) {
        for (const Node& c : fp.Children())
            if (Is(c.Head(), "property") && NamedAs(c, name) && c.Find("at")) return &c;
        return nullptr;
    }

    static const Node* FpText(const Node& fp, std::string_view kind) {
        for (const Node& c : fp.Children())
            if (Is(c.Head(), "fp_text") && NamedAs(c, kind)) return &c;
        // With no fp_text of that kind, a property named "Reference" or "Value" that has a place
        // is used.
        return Property(fp, kind == "reference" ? "Reference" : "Value");
    }

    void Footprint(const Node& fp) {
        const Node& at = Need(fp, "at");
        Placement place{true, PointOf(at), AngleOf(at), false};
        const std::string_view side = LayerOf(Arg(Need(fp, "layer"), 1, "layer"));
        // Only a footprint on F.Cu or B.Cu is accepted; it fails otherwise.
        if (side != "TopLayer" && side != "BottomLayer") Need(fp, "layer").Fail("a footprint lies on F.Cu or B.Cu");
        place.bottom = side == "BottomLayer";
        const Node* ref = FpText(fp, "reference");
        const Node* value = FpText(fp, "value");
        // The text is element 2 of both an fp_text and a property; with neither, the designator is
        // empty.
        const std::string_view designator = ref ? Text(Arg(*ref, 2, "text")) : "";
        const std::string_view comment = value ? Text(Arg(*value, 2, "text")) : "";
        owner_ = designator;
        w_.Object();
        w_.Str("designator", Clip(designator, 255, "designators cut to 255 characters", fp));
        w_.Str("comment", Clip(comment, 255, "comments cut to 255 characters", fp));
        w_.Str("pattern", Clip(FootprintName(fp), 250, "footprint names cut to 250 characters", fp));
        const HostPoint p = Board(place.at);
        w_.Str("x", Len(p.x));
        w_.Str("y", Len(p.y));
        w_.Float("rotation", Normal(place.angle));
        if (place.bottom) w_.Str("side", "bottom");
        // A missing or hidden reference or value turns its text off.
        w_.Flag("nameOn", ref && !StyleOf(*ref).hidden);
        w_.Flag("commentOn", value && !StyleOf(*value).hidden);
        if (ref) {
            w_.Object("designatorText");
            // Only the first line of a multi-line designator or comment is written.
            TextMembers(TextsOf(*ref, designator, place).front(), false);
            w_.End();
        }
        if (value) {
            w_.Object("commentText");
            TextMembers(TextsOf(*value, comment, place).front(), false);
            w_.End();
        }
        // Element 1 of (model) is the model's path, cut to 255 bytes.
        if (const Node* model = fp.Find("model"); model && model->Children().size() > 1)
            w_.Str("model", Cut(Text(model->Children()[1]), 255));
        w_.Array("primitives");
        // Passing the footprint tells FootprintItem that its reference and value texts were
        // already written above.
        for (const Node& item : fp.Children()) FootprintItem(item, place, &fp);
        w_.End();
        w_.End();
    }

    void FootprintItem(const Node& item, const Placement& place, const Node* board) {
        if (!item.IsList()) return;
        const std::string_view h = item.Head();
        if (Is(h, "pad")) {
            Pad(item, place);
        } else if (Is(h, "fp_text")) {
            const std::string_view kind = Text(Arg(item, 1, "kind"));
            // On a board these two texts are written as designatorText and commentText, so they
            // are not repeated as primitives.
            if (board && (kind == "reference" || kind == "value")) return;
            TextItem(item, place, std::nullopt);
        } else if (Is(h, "property")) {
            // Only a library footprint draws its Reference and Value properties, showing their
            // values; on a board they feed designatorText and commentText.
            if (library_ && item.Find("at") && (NamedAs(item, "Reference") || NamedAs(item, "Value")))
                TextItem(item, place, Text(item.Children()[2]));
        } else if (h.starts_with("fp_")) {
            // Any other fp_-prefixed item is a drawing.
            Drawing(item, place, {});
        } else if (Is(h, "zone")) {
            Zone(item, place);
        } else if (!IsIgnoredFootprintToken(h)) {
            Skipped(item);
        }
    }

    static bool IsIgnoredFootprintToken(std::string_view h) {
        static const std::unordered_set<std::string_view> ignored = {
            "layer", "at", "tedit", "tstamp", "uuid", "descr", "tags", "path", "attr", "model", "version",
            "generator", "generator_version", "locked", "placed", "solder_mask_margin", "solder_paste_margin",
            "solder_paste_ratio", "solder_paste_margin_ratio", "clearance", "zone_connect", "thermal_width",
            "thermal_gap", "autoplace_cost90", "autoplace_cost180", "sheetname", "sheetfile", "group",
            "private_layers", "net_tie_pad_groups", "embedded_fonts", "embedded_files", "component_classes",
            "duplicate_pad_numbers_are_jumpers", "jumper_pad_groups", "dimension"};
        return ignored.find(h) != ignored.end();
    }

    // ---- pads ----

    void Pad(const Node& pad, const Placement& place) {
        // Copied, so that the note lambda below can combine it with owner_.
        const std::string name(Clip(Text(Arg(pad, 1, "number")), 20, "pad names cut to 20 characters", pad));
        const std::string_view type = Text(Arg(pad, 2, "type"));
        const std::string_view shape = Text(Arg(pad, 3, "shape"));
        // A note of this pad, named only when there is one.
        const auto note = [&](const char* kind) {
            Approximate(kind, "pad " + (owner_.empty() ? "" : owner_ + "-") + name, pad);
        };
        const Node& at = Need(pad, "at");
        const Point local = PointOf(at);
        const double angle = AngleOf(at);
        const Node* sizeNode = pad.Find("size");
        if (!sizeNode) pad.Fail("pad " + Quoted(name) + " has no size");
        int64_t sx = Nm(Arg(*sizeNode, 1, "width")), sy = Nm(Arg(*sizeNode, 2, "height"));
        if (sx < 0 || sy < 0) sizeNode->Fail("a pad's size cannot be negative");
        // Pad angles in a board file include the footprint's rotation.
        const double own = library_ ? angle : angle - place.angle;
        // The pad's place is written relative to the footprint, through Local.
        const HostPoint hp = Local(local, place);
        // The layers the pad has copper on.
        bool front = false, back = false, allCopper = false;
        std::string_view other;  // the first other layer: a pad without copper lies there
        if (const Node* layers = pad.Find("layers")) {
            bool head = true;
            for (const Node& n : layers->Children()) {
                if (std::exchange(head, false)) continue;
                const std::string_view l = Text(n);
                // Wildcard copper means both sides. Other wildcards, such as "*.Mask", are passed
                // over; the first named non-copper layer is kept for pads without copper.
                if (l == "*.Cu" || l == "F&B.Cu") allCopper = true;
                else if (l == "F.Cu") front = true;
                else if (l == "B.Cu") back = true;
                else if (l.find('*') != std::string_view::npos) continue;
                else if (HostLayer(l).empty()) n.Fail("unknown layer " + Quoted(l));
                else if (other.empty()) other = HostLayer(l);
            }
        }
        int64_t hole = 0;
        if (const Node* drill = pad.Find("drill")) {
            std::vector<int64_t> d;
            bool head = true;
            // The head and anything that is not a number, such as "oval" or an (offset) list, are
            // passed over.
            for (const Node& n : drill->Children())
                if (!std::exchange(head, false) && IsNumber(n)) d.push_back(Nm(n));
            // An oval hole is written as a round hole of its smaller size: (drill oval 1 2) gives
            // 1 mm.
            if (!d.empty()) hole = d.size() > 1 ? std::min(d[0], d[1]) : d[0];
            if (drill->HasWord("oval") && d.size() > 1 && d[0] != d[1])
                note("oblong holes held as round holes");
            const Node* off = drill->Find("offset");
            if (off && (Nm(Arg(*off, 1, "x")) != 0 || Nm(Arg(*off, 2, "y")) != 0))
                note("pad offsets from the hole left out");
        }
        if (hole < 0) pad.Fail("a pad's drill cannot be negative");
        const bool through = type == "thru_hole" || type == "np_thru_hole";
        // Surface and connector pads have no hole.
        if (!through) hole = 0;
        if (type == "np_thru_hole") {
            note("non-plated holes held as plated pads");
            // A non-plated pad is made at least as large as its hole.
            sx = std::max(sx, hole);
            sy = std::max(sy, hole);
        } else if (type != "thru_hole" && type != "smd" && type != "connect") {
            Arg(pad, 2, "type").Fail("unknown pad type " + Quoted(type));
        }
        // A hole larger than the smaller side of its pad is cut to that side.
        if (through && hole > std::min(sx, sy)) {
            note("holes larger than their pad cut to the pad");
            hole = std::min(sx, sy);
        }
        std::string_view layer;
        // Holed pads are MultiLayer. Otherwise F.Cu, or all copper without B.Cu, gives the top;
        // B.Cu alone gives the bottom; a pad without copper goes to its first other layer, or to
        // the top.
        if (through) layer = "MultiLayer";
        else if (front || (allCopper && !back)) layer = "TopLayer";
        else if (back) layer = "BottomLayer";
        else layer = other.empty() ? "TopLayer" : other;
        // Sided layers are swapped for a bottom-side footprint, as its items are described as
        // drawn on the top side.
        if (layer != "MultiLayer" && place.bottom) layer = OtherSide(layer);
        if (type == "connect") note("connector pads held as surface pads");
        std::string_view hostShape = "rectangle";
        std::optional<int> cornerRadius;
        if (shape == "circle") {
            hostShape = "round";
            // A circle is round with both sides equal to its width.
            sy = sx;
        } else if (shape == "oval") {
            hostShape = "round";
        } else if (shape == "rect") {
            hostShape = "rectangle";
        } else if (shape == "roundrect") {
            const Node* ratio = pad.Find("roundrect_rratio");
            const double r = ratio ? Number(Arg(*ratio, 1, "ratio")) : 0.25;
            hostShape = "roundedRectangle";
            // The ratio is clamped to 0–0.5 and scaled by 200, so the default 0.25 gives 50.
            cornerRadius = static_cast<int>(std::lround(std::clamp(r, 0.0, 0.5) * 200));
        } else if (shape == "trapezoid") {
            note("trapezoid pads held as rectangles");
        } else if (shape == "custom") {
            note("custom pads drawn as their anchor and copper shapes");
            const Node* options = pad.Find("options");
            const Node* anchor = options ? options->Find("anchor") : nullptr;
            // The anchor is a rectangle only when its second element reads "rect"; otherwise it is
            // round.
            const bool rect = anchor && anchor->Children().size() > 1 && anchor->Children()[1].Text() == "rect";
            hostShape = rect ? "rectangle" : "round";
        } else {
            Arg(pad, 3, "shape").Fail("unknown pad shape " + Quoted(shape));
        }
        if (pad.Find("chamfer_ratio") && pad.Find("chamfer"))
            note("chamfered pads held without their chamfers");
        const std::string_view net = NetOf(pad);
        const Node* mask = pad.Find("solder_mask_margin");
        const Node* paste = pad.Find("solder_paste_margin");
        const int64_t maskMargin = mask ? Nm(Arg(*mask, 1, "value")) : 0;
        const int64_t pasteMargin = paste ? Nm(Arg(*paste, 1, "value")) : 0;
        if (pad.Find("solder_paste_margin_ratio") || pad.Find("solder_paste_ratio"))
            note("paste margin ratios left out");
        w_.Object();
        w_.Str("kind", "pad");
        w_.Str("name", name);
        w_.Str("x", Len(hp.x));
        w_.Str("y", Len(hp.y));
        w_.Str("layer", layer);
        if (cornerRadius) w_.Count("cornerRadius", static_cast<uint64_t>(*cornerRadius));
        w_.Str("shape", hostShape);
        w_.Array("size");
        w_.Str(MmText(sx));
        w_.Str(MmText(sy));
        w_.End();
        if (hole > 0) w_.Str("hole", MmText(hole));
        // Bottom-side pads turn the other way, as Local mirrors their footprint.
        w_.Float("rotation", Normal(place.bottom ? -own : own));
        if (!net.empty()) w_.Str("net", net);
        // A plane object is written only when the pad gives a mask or paste margin, and only the
        // margins given are written.
        if (mask || paste) {
            w_.Object("plane");
            if (mask) w_.Str("solderMask", MmText(maskMargin));
            if (paste) w_.Str("pasteMask", MmText(pasteMargin));
            w_.End();
        }
        w_.End();
        // A custom pad's shapes follow the pad as primitives of their own.
        if (shape == "custom") CustomShapes(pad, place, local, own, layer, net);
    }

    // A custom pad's shapes, in the pad's frame, as copper of the footprint.
    void CustomShapes(const Node& pad, const Placement& place, Point at, double own, std::string_view layer,
                      std::string_view net) {
        const Node* shapes = pad.Find("primitives");
        if (!shapes) return;
        std::vector<std::string_view> layers = {layer};
        // A holed custom pad's shapes are drawn on both the top and bottom copper.
        if (layer == "MultiLayer") layers = {"TopLayer", "BottomLayer"};
        // A copy of the footprint's placement, so the shapes keep its side while taking the pad's
        // frame.
        Placement inPad = place;
        inPad.inPad = true;
        inPad.padAt = at;
        inPad.padAngle = own;
        for (const Node& s : shapes->Children())
            if (s.IsList())
                for (const std::string_view l : layers) Drawing(s, inPad, net, l);
    }
};

// Zone fills: KiCad computes them again from the zone's outline, and the
// host pours its polygons from their outlines. The reader never looks into
// them, and on a large board they are most of the file.
constexpr std::string_view Unread[] = {"filled_polygon", "fill_segments"};

std::unique_ptr<Tree> ReadFile(const std::string& path) {
    try {
        // Zone fills are passed to the parser as lists it need not read.
        return kicad::ParseFile(path, Unread);
    } catch (const FileError& e) {
        // A file that cannot be read gives a message with no line or column.
        throw ReadError(path + ": " + e.what());
    } catch (const InputError& e) {
        throw ReadError(Located(path, e));
    }
}

std::unique_ptr<Tree> ParseText(const std::string& name, const std::string& text) {
    try {
        return Parse(text, Unread);
    } catch (const InputError& e) {
        throw ReadError(Located(name, e));
    }
}

// The first word of a file, without reading all of it.
std::string FirstWord(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // At most 63 bytes are read; a file that cannot be opened reads nothing and gives "".
    char buffer[64] = {};
    in.read(buffer, sizeof buffer - 1);
    std::string_view s(buffer, static_cast<size_t>(in.gcount()));
    size_t at = s.find_first_not_of(" \t\r\n");
    // The text must open with '(' after any white space.
    if (at == std::string_view::npos || s[at] != '(') return "";
    s.remove_prefix(at + 1);
    at = s.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos) return "";
    s.remove_prefix(at);
    // The word ends at white space, a parenthesis or a quote: "(kicad_pcb (version" gives
    // "kicad_pcb".
    return std::string(s.substr(0, s.find_first_of(" \t\r\n()\"")));
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

InputKind KindOf(const std::string& path) {
    std::error_code ec;
    // Only a directory whose name ends in .pretty is a library; error codes keep the filesystem
    // calls from throwing.
    if (fs::is_directory(path, ec))
        return EndsWith(path, ".pretty") || EndsWith(path, ".pretty/") ? InputKind::Footprints : InputKind::None;
    if (!fs::is_regular_file(path, ec)) return InputKind::None;
    // The kind comes from the file's first word, not from its extension.
    const std::string word = FirstWord(path);
    if (word == "kicad_pcb") return InputKind::Board;
    if (word == "footprint" || word == "module") return InputKind::Footprints;
    return InputKind::None;
}

std::unique_ptr<Description> Read(const std::string& path) {
    if (KindOf(path) == InputKind::Board) {
        std::unique_ptr<Tree> tree = ReadFile(path);
        // A project file beside the board with the same stem is read for net classes when it
        // exists.
        const fs::path project = fs::path(path).replace_extension(".kicad_pro");
        std::error_code ec;
        return std::make_unique<Reader>(path, std::move(tree), fs::is_regular_file(project, ec) ? project.string() : "");
    }
    std::vector<std::string> files;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        // Only .kicad_mod files are taken, sorted so that the footprints come out in a stable
        // order.
        for (const auto& entry : fs::directory_iterator(path, ec))
            if (entry.path().extension() == ".kicad_mod") files.push_back(entry.path().string());
        // A failed iteration ends the read, even after some files were found.
        if (ec) throw ReadError(path + ": cannot be read: " + ec.message());
        std::sort(files.begin(), files.end());
    } else {
        // Any path that is not a board or a directory is read as a single footprint file; the head
        // check below refuses anything else.
        files.push_back(path);
    }
    std::vector<std::pair<std::string, std::unique_ptr<Tree>>> footprints;
    for (const std::string& f : files) {
        std::unique_ptr<Tree> tree = ReadFile(f);
        const Node& root = tree->Root();
        if (root.Head() != "footprint" && root.Head() != "module") {
            try {
                // Fail is called inside a try so that its fault can be located in the footprint's
                // own file.
                root.Fail("expected a footprint, found " + Quoted("(" + std::string(root.Head())));
            } catch (const InputError& e) {
                throw ReadError(Located(f, e));
            }
        }
        footprints.emplace_back(f, std::move(tree));
    }
    return std::make_unique<Reader>(path, std::move(footprints));
}

std::unique_ptr<Description> ReadText(const std::string& name, const std::string& text) {
    std::unique_ptr<Tree> tree = ParseText(name, text);
    const std::string_view head = tree->Root().Head();
    // A board given as text is read with no project file.
    if (head == "kicad_pcb") return std::make_unique<Reader>(name, std::move(tree), "");
    if (head == "footprint" || head == "module") {
        std::vector<std::pair<std::string, std::unique_ptr<Tree>>> one;
        one.emplace_back(name, std::move(tree));
        return std::make_unique<Reader>(name, std::move(one));
    }
    // Any other head fails, located in the name given.
    try {
        tree->Root().Fail("expected a board or a footprint, found " + Quoted("(" + std::string(head)));
    } catch (const InputError& e) {
        throw ReadError(Located(name, e));
    }
}

namespace {

// A kind's line for one object: "1 oblong hole held as a round hole".
std::string One(const std::string& kind) {
    // Each plural kind paired with its form for a single object.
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
    // A kind with no singular form is used unchanged.
    return kind;
}

}  // namespace

std::vector<std::string> Summary(const Notes& notes, bool each) {
    std::vector<std::string> lines;
    // Each approximation gets its own line, with its kind and place.
    if (each) {
        for (const Approximation& a : notes.approximations) lines.push_back(a.kind + ": " + a.object);
    } else {
        // Kinds are counted in the order they first appear; a linear search is used, as there are
        // few kinds.
        std::vector<std::pair<std::string, size_t>> counts;
        for (const Approximation& a : notes.approximations) {
            auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == a.kind; });
            if (found == counts.end()) counts.emplace_back(a.kind, 1);
            else ++found->second;
        }
        // "3 oblong holes held as round holes", or for one, "1 oblong hole held as a round hole".
        for (const auto& [kind, n] : counts) lines.push_back(std::to_string(n) + " " + (n == 1 ? One(kind) : kind));
    }
    // The skipped-token lines always follow, whether the notes are listed one by one or counted.
    lines.insert(lines.end(), notes.skipped.begin(), notes.skipped.end());
    return lines;
}

}  // namespace kicad
