// A readable account of what the editor holds for a board: how a user checks
// a board description before exporting it. The same account as JSON, for
// scripts: every line's values under names, built from the same fields, so
// that the two never disagree.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "Bounds.h"
#include "Loader.h"
#include "Module.h"
#include "Scope.h"

namespace hostpcb {
namespace {

using Json = nlohmann::ordered_json;
using Emit = std::function<void(const std::string&)>;

// A number as the text shows it, and the same number in the JSON.
Json NumberOf(const std::string& text) { return Json(std::strtod(text.c_str(), nullptr)); }

// Lengths in the board's display unit.
struct Units {
    bool imperial = true;

    // The number alone: "12.5".
    std::string Number(double units) const {
        char buffer[64];
        // RoundCoord's result divided by 10000 is shown directly as mils; the metric branch
        // multiplies mils by 0.0254 to get millimetres. Example: 125000 becomes 12.5, shown as
        // "12.5" in mils or "0.3175" in mm.
        double v = RoundCoord(units) / 10000.0;
        if (imperial)
            std::snprintf(buffer, sizeof buffer, "%.4f", v);
        else
            std::snprintf(buffer, sizeof buffer, "%.5f", v * 0.0254);
        // The fixed formats always write a decimal point, so trimming zeros never removes integer
        // digits: "100.0000" becomes "100." and then "100", and "12.5000" becomes "12.5".
        std::string s = buffer;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        // A tiny negative value such as -0.00001 prints as "-0.0000" and trims to "-0", which is
        // shown as "0".
        if (s == "-0") s = "0";
        return s;
    }
    // Chooses between mils and millimetres. Describe sets imperial from the document, and every
    // Line reads it through a reference, so the Units must outlive the Lines built on it.
    const char* Name() const { return imperial ? "mil" : "mm"; }
    // The number and unit with no space between them, as "12.5mil". Line::Length builds the same
    // form itself so that it can keep the bare number for the JSON.
    std::string Len(double units) const { return Number(units) + Name(); }
};

// Degrees as %g writes them, without a negative zero.
std::string Angle(double degrees) {
    char buffer[64];
    // -0.0 compares equal to 0, so it prints as plain "0". %g keeps six significant digits, so
    // 12.3456789 shows as "12.3457" and 90 shows as "90".
    std::snprintf(buffer, sizeof buffer, "%g", degrees == 0 ? 0.0 : degrees);
    return buffer;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The pad shapes by their names in the board description.
const char* PadShapeName(uint8_t shape) {
    static const char* const names[] = {"none",       "round",      "rectangle",   "octagon",    "circle",
                                        "arc",        "terminator", "roundRect",   "rotatedRect", "roundedRectangle"};
    // The shape byte indexes the ten names. Any larger value shows as "unknown" instead of reading
    // past the array.
    return shape < std::size(names) ? names[shape] : "unknown";
}

// One line of the account: its words, and the values among them as the
// fields of a JSON object.
class Line {
public:
    // Keeps a reference to the Units, not a copy.
    explicit Line(const Units& u) : u_(u) {}

    // Words of the text alone.
    Line& Word(const std::string& word) { return Append(word); }
    // A word stuck to the one before it (",").
    Line& Stick(const std::string& word) {
        // Adds no separating space, so Stick(",") after a length gives "200mil,". The JSON is not
        // touched.
        text_ += word;
        return *this;
    }
    Line& Plain(const char* key, const std::string& value) {
        // The same string goes into the JSON field and, after a space, into the text. A later call
        // with the same key replaces the field.
        fields_[key] = value;
        return Append(value);
    }
    Line& Name(const char* key, const std::string& value) {
        // The JSON keeps the value unquoted; only the text wraps it in double quotes.
        fields_[key] = value;
        return Append(Quoted(value));
    }
    Line& Length(const char* key, double units) {
        // The JSON number is parsed back from the rounded text instead of taken from units. A
        // script therefore reads exactly the digits a user sees, e.g. 12.5 for "12.5mil".
        const std::string number = u_.Number(units);
        fields_[key] = NumberOf(number);
        return Append(number + u_.Name());
    }
    Line& Degrees(const char* key, double degrees) {
        const std::string text = Angle(degrees);
        // As with lengths, the JSON holds the number parsed from the printed angle, so 12.3456789
        // is stored as 12.3457.
        fields_[key] = NumberOf(text);
        return Append(text);
    }
    Line& Count(const char* key, int64_t n) {
        fields_[key] = n;
        return Append(std::to_string(n));
    }
    // A flag that shows as `word` when set; the JSON has it either way.
    Line& Flag(const char* key, bool set, const std::string& word) {
        // An unset flag adds no word to the text but still appears in the JSON as false.
        fields_[key] = set;
        return set ? Append(word) : *this;
    }
    // A value of the JSON alone.
    Line& Field(const char* key, Json value) {
        fields_[key] = std::move(value);
        return *this;
    }

    const std::string& Text() const { return text_; }
    Json& Fields() { return fields_; }

private:
    Line& Append(const std::string& word) {
        // Puts one space before every word except the first.
        if (!text_.empty()) text_ += ' ';
        text_ += word;
        return *this;
    }

    const Units& u_;
    std::string text_;
    // Starts as an empty object, so a Line with no fields still yields {} and not null.
    Json fields_ = Json::object();
};

// Where the account goes: lines of text, or one JSON document.
class Account {
public:
    Account(bool json, Emit emit) : json_(json), emit_(std::move(emit)) {}

    // A line of the text alone.
    void Text(const std::string& text) {
        // In JSON mode plain text lines are dropped. The values they carry reach the document
        // through a Line's fields instead.
        if (!json_) emit_(text);
    }
    // A line of the text with its fields appended to `list` of the JSON;
    // the fields' place in the JSON, for what comes under them.
    hostpcb::Json* Put(hostpcb::Json& list, const std::string& indent, Line& line) {
        // In text mode the line is emitted at once with its indent. The null return tells callers
        // to put nested lines into a scratch array that is then discarded.
        if (!json_) {
            emit_(indent + line.Text());
            return nullptr;
        }
        // The returned pointer addresses the new last element. Callers use it before pushing to
        // the same list again, because a push can move the elements.
        list.push_back(std::move(line.Fields()));
        return &list.back();
    }
    hostpcb::Json& Document() { return document_; }
    void Finish() {
        // The whole document goes out in a single call, indented by two spaces. Text mode emits
        // nothing here.
        if (json_) emit_(document_.dump(2));
    }

private:
    bool json_;
    Emit emit_;
    hostpcb::Json document_ = hostpcb::Json::object();
};

std::string NetName(const Database& db, THandle net) {
    const Object* n = db.Find(net);
    // Empty when the handle finds nothing or the object has no net data. Callers treat that as "no
    // net".
    return n && n->netData() ? n->netData()->name : "";
}

// One line for a primitive: its kind, where it is and what it is.
Line PrimitiveLine(const Database& db, const Units& u, const Object& o) {
    // Every branch starts after the kind word and adds its own words. Layer and net are appended
    // after the switch, for every kind.
    Line s(u);
    s.Plain("kind", KindName(o.kind));
    switch (o.kind) {
    case KindPad:
        // A pad reads like: "1" at 100mil 200mil shape round 60mil x 60mil. Shape and size come
        // from the pad's top record only.
        s.Name("name", o.pad()->name).Word("at").Length("x", o.p.x).Length("y", o.p.y);
        s.Word("shape").Plain("shape", PadShapeName(o.pad()->top.shape));
        s.Length("width", o.pad()->top.x).Word("x").Length("height", o.pad()->top.y);
        // Hole, rotation and stack mode appear only when nonzero. Otherwise their JSON keys are
        // absent as well.
        if (o.pad()->hole) s.Word("hole").Length("hole", o.pad()->hole);
        if (o.pad()->rotation != 0) s.Word("rotation").Degrees("rotation", o.pad()->rotation);
        if (o.pad()->stackMode) s.Word("stack mode").Count("stack_mode", o.pad()->stackMode);
        break;
    case KindVia:
        s.Word("at").Length("x", o.p.x).Length("y", o.p.y).Word("size").Length("size", o.via()->size);
        s.Word("hole").Length("hole", o.via()->hole);
        // The text shows the via's layer span as one word, "start-end". The JSON splits it into
        // from_layer and to_layer, and to_layer is set through Field because the text already
        // holds it.
        s.Plain("from_layer", LayerName(o.via()->startLayer)).Stick("-" + LayerName(o.via()->endLayer));
        s.Field("to_layer", LayerName(o.via()->endLayer));
        break;
    case KindTrack:
        s.Length("x1", o.p.x).Length("y1", o.p.y).Word("to").Length("x2", o.track()->p2.x).Length("y2", o.track()->p2.y);
        s.Word("width").Length("width", o.track()->width);
        break;
    case KindArc:
        s.Word("at").Length("x", o.p.x).Length("y", o.p.y).Word("radius").Length("radius", o.arc()->radius);
        s.Degrees("start_angle", o.arc()->start).Word("to").Degrees("end_angle", o.arc()->end).Word("degrees");
        s.Word("width").Length("width", o.arc()->width);
        break;
    case KindText:
        s.Name("text", o.text()->text).Word("at").Length("x", o.p.x).Length("y", o.p.y);
        s.Word("height").Length("height", o.text()->size);
        if (o.text()->rotation != 0) s.Word("rotation").Degrees("rotation", o.text()->rotation);
        s.Flag("mirrored", o.text()->mirrored, "mirrored");
        break;
    case KindFill:
        s.Length("x1", o.p.x).Length("y1", o.p.y).Word("to").Length("x2", o.fill()->p2.x).Length("y2", o.fill()->p2.y);
        if (o.fill()->rotation != 0) s.Word("rotation").Degrees("rotation", o.fill()->rotation);
        break;
    case KindPolygon:
    case KindBoardOutline:
    case KindSplitPlane:
    case KindRegion:
    case KindComponentBody:
        // Shared by every outline-like kind. Only the number of outline segments is described, not
        // the points.
        s.Word("of").Count("segments", static_cast<int64_t>(o.shape()->outline.size())).Word("segments");
        break;
    case KindDimension:
        // Stick(",") after y gives "at 10mil 20mil, 2 references, drawn by 3 objects". drawn_by
        // counts the object's children.
        s.Word("type").Count("type", o.dim()->type).Word("at").Length("x", o.p.x).Length("y", o.p.y).Stick(",");
        s.Count("references", static_cast<int64_t>(o.dim()->references.size())).Word("references,");
        s.Word("drawn by").Count("drawn_by", static_cast<int64_t>(o.children.size())).Word("objects");
        break;
    case KindCoordinate:
        s.Word("at").Length("x", o.p.x).Length("y", o.p.y).Stick(",");
        s.Word("drawn by").Count("drawn_by", static_cast<int64_t>(o.children.size())).Word("objects");
        break;
    default:
        s.Word("at").Length("x", o.p.x).Length("y", o.p.y);
        break;
    }
    // Vias skip the layer word because their span was written above. Objects whose layer has no
    // name get neither the word nor the JSON key.
    if (!LayerName(o.layer).empty() && o.kind != KindVia) s.Word("on").Plain("layer", LayerName(o.layer));
    std::string net = NetName(db, o.net);
    if (!net.empty()) s.Word("net").Plain("net", net);
    return s;
}

void DescribeLayers(const Document& doc, const Units& u, Account& a) {
    std::string stack;
    Json& layers = a.Document()["layer_stack"] = Json::array();
    // Looks for the head of the electrical stack: a layer with no previous link but a next one.
    // The first such layer in the map's order wins, and later candidates are ignored.
    THostLayer start = 0;
    for (const auto& [layer, s] : doc.layers)
        if (IsElectricalLayer(layer) && s.previous == 0 && s.next != 0) start = start ? start : layer;
    int steps = 0;
    // Follows the next links from the head. The 200-step cap ends the walk even if the links form
    // a loop. A next link that names no known layer also ends it.
    for (THostLayer l = start; l != 0 && steps < 200; ++steps) {
        const LayerState& s = doc.layers.at(l);
        Line entry(u);
        entry.Plain("layer", LayerName(l));
        // The layer's own name is shown only when it differs from the standard layer name.
        if (s.name != LayerName(l)) entry.Name("name", s.name);
        entry.Flag("disabled", !s.enabled, "(disabled)");
        // Only internal planes carry a net name.
        if (IsInternalPlane(l)) entry.Word("net").Plain("net", s.netName);
        // All layers share one comma-separated text line. Their entries are therefore pushed into
        // the JSON directly instead of through Account::Put.
        stack += (stack.empty() ? "" : ", ") + entry.Text();
        layers.push_back(std::move(entry.Fields()));
        auto next = doc.layers.find(s.next);
        l = next == doc.layers.end() ? 0 : s.next;
    }
    // When no layer qualifies as the head, the stack is empty and shows "(none)".
    a.Text("Layer stack: " + (stack.empty() ? std::string("(none)") : stack));
    Json& pairs = a.Document()["layer_pairs"] = Json::array();
    // Each pair gets its own unindented line, "Layer pair: low - high".
    for (const auto& pair : doc.layerPairs) {
        Line line(u);
        line.Word("Layer pair:").Plain("low", LayerName(pair.LowLayer)).Word("-").Plain("high", LayerName(pair.HighLayer));
        a.Put(pairs, "", line);
    }
}

void DescribeCounts(const Content& c, const Units& u, Account& a) {
    a.Text("Objects: " + std::to_string(c.all.size()));
    // total counts every object of the content, including those whose kind is not listed below.
    Json& counts = a.Document()["objects"] = {{"total", c.all.size()}, {"kinds", Json::array()}};
    // Kinds are walked from 1 upward, so kind 0 is never listed. Kinds with no objects are
    // skipped.
    for (int kind = 1; kind < KindCount; ++kind) {
        const auto& objects = c.byKind[kind];
        if (objects.empty()) continue;
        std::map<THostLayer, size_t> perLayer;
        // std::map keeps the layers in ascending order, so the breakdown always lists them in the
        // same order.
        for (const auto& [h, o] : objects) ++perLayer[o->layer];
        Line line(u);
        line.Plain("kind", KindName(static_cast<uint8_t>(kind))).Stick(":").Count("count", static_cast<int64_t>(objects.size()));
        std::string layers;
        Json byLayer = Json::object();
        for (const auto& [layer, n] : perLayer) {
            // Objects on a layer with no name still count toward the kind's total. They appear in
            // neither the breakdown text nor its JSON, so the per-layer numbers can add up to less
            // than the count.
            if (LayerName(layer).empty()) continue;
            layers += (layers.empty() ? "" : ", ") + LayerName(layer) + " " + std::to_string(n);
            byLayer[LayerName(layer)] = n;
        }
        if (!layers.empty()) line.Word("(" + layers + ")");
        line.Field("layers", std::move(byLayer));
        a.Put(counts["kinds"], "  ", line);
    }
}

void DescribeComponents(const Database& db, const Units& u, const Content& c, Account& a) {
    const auto& components = c.byKind[KindComponent];
    // The key is set before the empty check, so the JSON always has a components array, even for a
    // board with none. The other sections follow the same rule.
    Json& list = a.Document()["components"] = Json::array();
    if (components.empty()) return;
    a.Text("Components:");
    for (const auto& [h, o] : components) {
        Line line(u);
        line.Name("designator", DesignatorOf(db, *o));
        const Object* comment = db.Find(o->comp()->commentText);
        // The comment is added only when its text object exists and holds non-empty text.
        if (comment && comment->text() && !comment->text()->text.empty()) line.Name("comment", comment->text()->text);
        line.Word("pattern").Name("pattern", o->comp()->pattern).Word("at").Length("x", o->p.x).Length("y", o->p.y);
        if (o->comp()->rotation != 0) line.Word("rotation").Degrees("rotation", o->comp()->rotation);
        // Any layer other than BottomLayer counts as the top side.
        line.Plain("side", o->layer == BottomLayer ? "bottom" : "top").Word("side").Stick(",");
        line.Count("primitive_count", static_cast<int64_t>(o->children.size())).Word("primitives");
        Json none = Json::array();
        // In text mode entry is null, so the children go into the local none array and are
        // discarded. Their lines are still emitted, indented four spaces.
        Json* entry = a.Put(list, "  ", line);
        Json& primitives = entry ? ((*entry)["primitives"] = Json::array()) : none;
        for (const auto& [ch, child] : o->children) {
            Line child_line = PrimitiveLine(db, u, *child);
            a.Put(primitives, "    ", child_line);
        }
    }
}

void DescribeFreeObjects(const Database& db, const Units& u, const Content& c, Account& a) {
    bool any = false;
    Json& list = a.Document()["free_objects"] = Json::array();
    for (const auto& [h, o] : c.all) {
        // Objects owned by a parent are left out here. So are nets, classes, rules and components,
        // which have their own sections.
        if (!o->IsFree() || o->kind == KindNet || o->kind == KindClass || o->kind == KindRule ||
            o->kind == KindComponent)
            continue;
        // The heading is emitted once, on the first match. When nothing qualifies, no heading
        // appears at all.
        if (!any) a.Text("Free objects:");
        any = true;
        Line line = PrimitiveLine(db, u, *o);
        Json* entry = a.Put(list, "  ", line);
        // Childless objects get no children key.
        if (o->children.empty()) continue;
        Json none = Json::array();
        Json& children = entry ? ((*entry)["children"] = Json::array()) : none;
        for (const auto& [ch, child] : o->children) {
            Line child_line = PrimitiveLine(db, u, *child);
            a.Put(children, "    ", child_line);
        }
    }
}

std::string PadOwner(const Database& db, const Object& pad) {
    const Object* c = db.Find(pad.component);
    std::string name = Quoted(pad.pad()->name);
    // A component's pad reads as designator and pad name, e.g. U1-3. A pad whose component is not
    // found reads as free pad "3", with the name quoted.
    return c ? DesignatorOf(db, *c) + "-" + pad.pad()->name : "free pad " + name;
}

void DescribeNets(const Database& db, const Units& u, const Content& c, Account& a) {
    const auto& nets = c.byKind[KindNet];
    Json& list = a.Document()["nets"] = Json::array();
    if (nets.empty()) return;
    a.Text("Nets:");
    for (const auto& [h, net] : nets) {
        std::string pads;
        Json padList = Json::array();
        // Each child of a net is treated as a pad. The same owner string feeds both the text and
        // the JSON list.
        for (const auto& [ph, pad] : net->children) {
            pads += (pads.empty() ? "" : ", ") + PadOwner(db, *pad);
            padList.push_back(PadOwner(db, *pad));
        }
        Line line(u);
        line.Name("name", net->netData()->name).Stick(":").Count("pad_count", static_cast<int64_t>(net->children.size()));
        line.Word("pads").Field("pads", std::move(padList));
        // A net without pads shows "0 pads" with no parenthesis, and an empty pads array in the
        // JSON.
        if (!pads.empty()) line.Word("(" + pads + ")");
        a.Put(list, "  ", line);
    }
}

void DescribeClasses(const Content& c, const Units& u, Account& a) {
    const auto& classes = c.byKind[KindClass];
    Json& list = a.Document()["classes"] = Json::array();
    if (classes.empty()) return;
    a.Text("Classes:");
    for (const auto& [h, o] : classes) {
        const ClassData& d = *o->cls();
        std::string members;
        // Members are joined with ", " in their stored order.
        for (const std::string& m : d.members) members += (members.empty() ? "" : ", ") + m;
        Line line(u);
        line.Name("name", d.name).Word("of kind").Count("member_kind", d.memberKind);
        line.Flag("all", d.superClass, "(all)").Stick(":");
        // Field passes the member list into the JSON as an array. The text shows "no members" when
        // the list is empty.
        line.Word(members.empty() ? std::string("no members") : members).Field("members", d.members);
        a.Put(list, "  ", line);
    }
}

// A rule's values, named as the text names them.
void RuleValues(const RuleData& r, Line& line) {
    // Each listed rule kind reads its values from fixed positions, so values must hold at least as
    // many entries as that case uses. Kind 22 reads its room instead of values.
    const auto& v = r.values;
    switch (r.ruleKind) {
    case 0: line.Word("gap").Length("gap", v[0]); break;
    case 2:
        line.Word("min").Length("min", v[0]).Word("max").Length("max", v[1]).Word("preferred").Length("preferred", v[2]);
        break;
    case 3: line.Word("max").Length("max", v[0]).Word("min").Length("min", v[1]); break;
    case 11: line.Word("hole").Length("hole", v[0]).Word("diameter").Length("diameter", v[1]); break;
    case 12:
    case 13:
    case 14: line.Word("expansion").Length("expansion", v[0]); break;
    case 22:
        line.Word("room").Length("x1", r.room.X1).Length("y1", r.room.Y1).Word("to").Length("x2", r.room.X2);
        line.Length("y2", r.room.Y2).Plain("side", r.room.Side == TopLayer ? "top" : "bottom");
        break;
    // For an unlisted kind the empty word leaves the text empty, and the values JSON stays {}.
    default: line.Word(""); break;
    }
}

// How many objects of the board a scope selects, by kind.
void Selection(const Database& db, const Document& doc, const Content& c, const ScopeExpr* scope, Line& line) {
    // A null scope means it did not parse. It selects nothing and carries parses false.
    if (!scope) {
        line.Word("nothing (does not parse)").Field("parses", false).Field("selects", 0);
        return;
    }
    std::map<uint8_t, size_t> counts;
    size_t total = 0;
    for (const auto& [h, o] : c.all) {
        // Rules and classes are never counted, even when the scope matches them.
        if (o->kind == KindRule || o->kind == KindClass || !ScopeSelects(db, &doc, *scope, *o)) continue;
        ++counts[o->kind];
        ++total;
    }
    line.Field("parses", true);
    // With zero matches the text reads "nothing", with selects 0 and an empty kinds object.
    if (total == 0) {
        line.Word("nothing").Field("selects", 0).Field("kinds", Json::object());
        return;
    }
    std::string s = "(";
    Json kinds = Json::object();
    bool first = true;
    // Kinds are listed in ascending kind number, as "selects 5 objects (A 3, B 2)", and the same
    // counts go into kinds.
    for (const auto& [kind, n] : counts) {
        s += (first ? "" : ", ") + std::string(KindName(kind)) + " " + std::to_string(n);
        kinds[KindName(kind)] = n;
        first = false;
    }
    line.Count("selects", static_cast<int64_t>(total)).Word("objects").Word(s + ")").Field("kinds", std::move(kinds));
}

void DescribeRules(const Database& db, const Units& u, const Document& doc, const Content& c, Account& a) {
    const auto& rules = c.byKind[KindRule];
    Json& list = a.Document()["rules"] = Json::array();
    if (rules.empty()) return;
    a.Text("Rules:");
    for (const auto& [h, o] : rules) {
        const RuleData& r = *o->rule();
        Line line(u);
        line.Name("name", r.name).Word("kind").Count("kind", r.ruleKind).Word("priority").Count("priority", r.priority);
        line.Flag("disabled", !r.enabled, "(disabled)").Stick(":");
        Line values(u);
        RuleValues(r, values);
        // The values are built on a separate Line. Their text joins this line, while their fields
        // nest under values in the JSON.
        line.Word(values.Text()).Field("values", std::move(values.Fields()));
        Json none = Json::array();
        Json* entry = a.Put(list, "  ", line);
        // Rule kinds 0, 1, 15 and 24 get scope2 as well. Every other kind describes scope1 only.
        const bool pair = r.ruleKind == 0 || r.ruleKind == 1 || r.ruleKind == 15 || r.ruleKind == 24;
        for (int i = 1; i <= (pair ? 2 : 1); ++i) {
            const std::string key = "scope" + std::to_string(i);
            Line scope(u);
            scope.Word(key).Name("text", i == 1 ? r.scope1 : r.scope2).Word("selects");
            Selection(db, doc, c, (i == 1 ? r.parsed1 : r.parsed2).get(), scope);
            // In JSON each scope becomes a scope1 or scope2 object inside the rule. In text it
            // follows the rule's line as its own line, indented four spaces.
            if (entry)
                (*entry)[key] = std::move(scope.Fields());
            else
                a.Text("    " + scope.Text());
        }
    }
}

void DescribeFootprint(const Database& db, const Units& u, const Content& c, bool current, Account& a) {
    // Describe creates this array before the loop, and each footprint appends one entry to it.
    Json& list = a.Document()["footprints"];
    Line line(u);
    line.Word("Footprint").Name("name", c.footprintName).Flag("current", current, "(current)").Stick(":");
    line.Count("object_count", static_cast<int64_t>(c.all.size())).Word("objects");
    Json none = Json::array();
    Json* entry = a.Put(list, "", line);
    Json& primitives = entry ? ((*entry)["primitives"] = Json::array()) : none;
    for (const auto& [h, o] : c.all) {
        Line primitive = PrimitiveLine(db, u, *o);
        a.Put(primitives, "  ", primitive);
    }
}

void Describe(const Database& db, const Document& doc, Account& a) {
    const Units u{doc.imperial};
    Line title(u);
    title.Word(doc.isLibrary ? "Library" : "Board").Field("document", doc.isLibrary ? "library" : "board");
    title.Name("file", doc.fileName).Stick(",").Word("display unit").Plain("display_unit", u.Name());
    a.Text(title.Text());
    // The title's fields replace the whole document, so this must happen before any other key is
    // added. ordered_json then keeps the keys in the order the text shows them.
    a.Document() = std::move(title.Fields());
    if (doc.sourceOrigin) {
        Line origin(u);
        origin.Word("The origin of the source file lies at").Length("source_origin_x", doc.sourceOrigin->first);
        origin.Length("source_origin_y", doc.sourceOrigin->second);
        a.Text(origin.Text());
        // update merges the origin keys into the top-level object.
        a.Document().update(origin.Fields());
    }
    DescribeLayers(doc, u, a);
    if (doc.isLibrary) {
        Line origin(u);
        origin.Word("Footprints:").Count("footprint_count", static_cast<int64_t>(doc.contents.size())).Stick(",");
        // Both coordinates use the same LibraryOrigin value.
        origin.Word("their origin at").Length("origin_x", LibraryOrigin).Length("origin_y", LibraryOrigin);
        a.Text(origin.Text());
        a.Document().update(origin.Fields());
        a.Document()["footprints"] = Json::array();
        // The footprint at index doc.current is marked current. A library returns here, so extent
        // and the remaining sections are only written for boards.
        for (size_t i = 0; i < doc.contents.size(); ++i) DescribeFootprint(db, u, *doc.contents[i], i == doc.current, a);
        return;
    }
    // A board describes only the content at doc.current.
    const Content& c = *doc.contents[doc.current];
    pcbapi::TRect r = BoardBounds(db, doc).Rect();
    Line extent(u);
    extent.Word("Extent:").Length("left", r.Left).Length("bottom", r.Bottom).Word("to").Length("right", r.Right);
    extent.Length("top", r.Top);
    a.Text(extent.Text());
    a.Document()["extent"] = std::move(extent.Fields());
    // The order of these calls fixes both the order of the text and the order of the JSON keys.
    DescribeCounts(c, u, a);
    DescribeComponents(db, u, c, a);
    DescribeFreeObjects(db, u, c, a);
    DescribeNets(db, u, c, a);
    DescribeClasses(c, u, a);
    DescribeRules(db, u, doc, c, a);
}

void DescribeBoard(pcbapi::THandle board, bool json, void(PCBAPI_CALL* line)(const char* text, void* context),
                   void* context) {
    // With no callback there is nowhere to report anything, so the call returns silently.
    if (!line) return;
    // Captures line and context by reference. emit is only called before this function returns.
    Emit emit = [&](const std::string& s) { line(s.c_str(), context); };
    const Document* doc = State().db.FindBoard(board);
    // An unknown handle produces one message and no description: a JSON object with an error key
    // in JSON mode, or a plain sentence otherwise.
    if (!doc) {
        emit(json ? Json({{"error", "No open board has the handle " + std::to_string(board) + "."}}).dump()
                  : "No open board has the handle " + std::to_string(board) + ".");
        return;
    }
    Account account(json, emit);
    Describe(State().db, *doc, account);
    // Needed in JSON mode, where nothing is emitted until Finish.
    account.Finish();
}

}  // namespace

}  // namespace hostpcb

// Each text line goes to the callback as soon as it is built, and context is passed back
// unchanged.
extern "C" void PCBAPI_CALL HostPcb_Describe(pcbapi::THandle board,
                                             void(PCBAPI_CALL* line)(const char* text, void* context),
                                             void* context) {
    hostpcb::DescribeBoard(board, false, line, context);
}

extern "C" void PCBAPI_CALL HostPcb_DescribeJson(pcbapi::THandle board,
                                                 void(PCBAPI_CALL* line)(const char* text, void* context),
                                                 void* context) {
    // The whole JSON document arrives in a single call of the callback.
    hostpcb::DescribeBoard(board, true, line, context);
}
