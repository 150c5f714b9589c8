/*
 * Tests how the loader reports faults and what it builds from a board description. A table of
 * faulty descriptions runs twice: once as text through LoadError, and once through
 * ParsedDescription, which hands an already parsed nlohmann document to LoadDescription value by
 * value; both routes must give the same message. The later tests cover the accepted length forms,
 * the defaults of an empty board, and layer stack links. They load the bundled examples both ways
 * and compare their HostPcb_Describe lines. They also check what closing a document frees, that
 * handles are never reused, and how HostPcb_OpenDocument writes its error into a caller's buffer.
 */
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "Fixture.h"

namespace hostpcb::test {
namespace {

// A parsed document as the loader's tree, with the types reading its text
// would give: a number without a sign is unsigned, and a float that is not
// finite is written as null.
void Fill(JsonTree& tree, const nlohmann::ordered_json& v) {
    // Objects recurse: Open starts the container, SetKey names each member before its value is
    // filled, and Close ends it. ordered_json keeps the text's key order, so the tree receives
    // keys in the order they were written.
    if (v.is_object()) {
        tree.Open(json::value_t::object);
        for (const auto& [key, member] : v.items()) {
            tree.SetKey(key);
            Fill(tree, member);
        }
        tree.Close();
    } else if (v.is_array()) {
        // Elements of an array go in as values with no key, in array order, so index i in the tree
        // is index i in the text.
        tree.Open(json::value_t::array);
        for (const auto& element : v) Fill(tree, element);
        tree.Close();
    } else if (v.is_string()) {
        tree.String(v.get_ref<const std::string&>());
    } else if (v.is_boolean()) {
        tree.Flag(v.get<bool>());
    } else if (v.is_number_integer() && v.get<int64_t>() >= 0) {
        tree.Unsigned(v.get<uint64_t>());
    } else if (v.is_number_integer()) {
        tree.Integer(v.get<int64_t>());
    } else if (v.is_number_float() && std::isfinite(v.get<double>())) {
        tree.Float(v.get<double>());
    } else {
        tree.Null();
    }
}

// A document parsed already, each value made into a tree as the loader
// asks for it.
class ParsedDescription : public DescriptionMaker {
public:
    // The document is held by reference, not copied, so it must outlive the maker; in the tests
    // below it is a local of the calling test.
    explicit ParsedDescription(const nlohmann::ordered_json& document) : document_(document) {}

    // Keys reports each top-level key with the type its value would have in the loader's tree, and
    // builds a whole finished tree per key just to read that type. For example, "nets": ["GND"]
    // gives ("nets", array), listed in document order.
    std::vector<std::pair<std::string, json::value_t>> Keys() const override {
        std::vector<std::pair<std::string, json::value_t>> keys;
        for (const auto& [key, value] : document_.items()) {
            JsonTree tree;
            Fill(tree, value);
            tree.Finish();
            keys.emplace_back(key, tree.Root().type());
        }
        return keys;
    }
    // Value fills the caller's tree with one key's value. The caller opens and finishes the tree;
    // ordered_json::at throws for a key the document lacks.
    void Value(const std::string& key, JsonTree& tree) override { Fill(tree, document_.at(key)); }
    // Elements builds a fresh finished tree for each array element and passes its root with an
    // index counting from 0. The loader can then report paths such as objects[3] just as it does
    // for text.
    void Elements(const std::string& key, const std::function<void(const JsonValue&, size_t)>& each) override {
        size_t i = 0;
        for (const auto& element : document_.at(key)) {
            JsonTree tree;
            Fill(tree, element);
            tree.Finish();
            each(tree.Root(), i++);
        }
    }

private:
    // Reference member: a ParsedDescription must not be used after the document it was made from
    // is destroyed.
    const nlohmann::ordered_json& document_;
};

// One row of the fault table: the description labels the row in failure output, json is loaded as
// if it were the file board.json, and message is what must follow that name.
struct ErrorCase {
    const char* description;
    const char* json;
    const char* message;  // the whole message after "board.json"
};

// Messages begin either with ":line:column:" for faults of the text itself or with ": path:" for
// faults found in the values. The text test compares only a prefix, so a row may stop early, as
// the first row stops after "malformed JSON: ".
const ErrorCase ErrorCases[] = {
    {"malformed JSON", "{\n  \"nets\": [\"GND\",]\n}", ":2:18: malformed JSON: "},
    {"top level not an object", "[1, 2]", ": (top): expected an object, found an array"},
    {"unknown top-level key", R"json({"netz": []})json", ": netz: unknown key \"netz\""},
    {"wrong type", R"json({"nets": "GND"})json", ": nets: expected an array, found a string"},
    {"unknown object kind", R"json({"objects": [{"kind": "track"}, {"kind": "trak"}]})json",
     ": objects[1].kind: unknown object kind \"trak\""},
    {"missing kind", R"json({"objects": [{"x1": 0}]})json", ": objects[0]: missing key \"kind\""},
    {"unknown key of an object", R"json({"objects": [{"kind": "track", "widht": 10}]})json",
     ": objects[0].widht: unknown key \"widht\""},
    // Of several faults among an object's keys, the one reported does not
    // depend on the order of the text: the first key in byte order.
    {"two unknown keys", R"json({"objects": [{"kind": "track", "zwidth": 10, "widht": 10}]})json",
     ": objects[0].widht: unknown key \"widht\""},
    {"key that is a known key and a NUL", R"json({"objects": [{"kind": "track", "x1\u0000": 10}]})json",
     ": objects[0].x1\\u0000: unknown key \"x1\\u0000\""},
    {"two unknown stack layers", R"json({"objects": [{"kind": "pad", "stackMode": 2, "stack": {"Zed": {}, "Alpha": {}}}]})json",
     ": objects[0].stack.Alpha: unknown layer \"Alpha\""},
    {"two via sizes below the hole",
     R"json({"objects": [{"kind": "via", "size": 50, "hole": 28, "stackMode": 1, "sizes": {"TopLayer": 20, "BottomLayer": 20}}]})json",
     ": objects[0].sizes.BottomLayer: a via's size on a layer must be 0 (its own size) or at least its hole"},
    {"unknown layer", R"json({"objects": [{"kind": "track"}, {"kind": "arc"}, {"kind": "fill"}, {"kind": "track", "layer": "TopLayr"}]})json",
     ": objects[3].layer: unknown layer \"TopLayr\""},
    {"system layer", R"json({"objects": [{"kind": "track", "layer": "ConnectLayer"}]})json",
     ": objects[0].layer: layer ConnectLayer holds no board objects"},
    {"pad naming a missing net", R"json({"nets": ["GND"], "objects": [{"kind": "pad", "net": "VCC"}]})json",
     ": objects[0].net: unknown net \"VCC\""},
    {"component pad naming a missing net",
     R"json({"components": [{"designator": "U1", "primitives": [{"kind": "pad", "net": "X"}]}]})json",
     ": components[0].primitives[0].net: unknown net \"X\""},
    {"class member naming a missing component",
     R"json({"classes": [{"name": "C", "memberKind": "component", "members": ["U9"]}]})json",
     ": classes[0].members[0]: unknown component \"U9\""},
    {"pad stack mode out of range", R"json({"objects": [{"kind": "pad", "stackMode": 3}]})json",
     ": objects[0].stackMode: 3 is out of range (0 to 2)"},
    {"pad shape out of range", R"json({"objects": [{"kind": "pad", "shape": 12}]})json",
     ": objects[0].shape: 12 is out of range (0 to 9)"},
    {"unknown pad shape", R"json({"objects": [{"kind": "pad", "shape": "oval"}]})json",
     ": objects[0].shape: unknown pad shape \"oval\""},
    {"length with an unknown unit", R"json({"objects": [{"kind": "track", "width": "10cm"}]})json",
     ": objects[0].width: unknown length unit \"cm\" (use mil, mm, in or u, in lower case)"},
    {"length unit in upper case", R"json({"objects": [{"kind": "track", "width": "0.2MM"}]})json",
     ": objects[0].width: unknown length unit \"MM\" (use mil, mm, in or u, in lower case)"},
    {"length unit word in mixed case", R"json({"objects": [{"kind": "track", "x1": "0.4In"}]})json",
     ": objects[0].x1: unknown length unit \"In\" (use mil, mm, in or u, in lower case)"},
    {"inch length beyond the range", R"json({"objects": [{"kind": "track", "x1": "214.75in"}]})json",
     ": objects[0].x1: length out of range"},
    {"schema that is no string", R"json({"$schema": 3})json", ": $schema: expected a string, found a number"},
    {"document unit in upper case", R"json({"unit": "MM"})json", ": unit: unknown unit \"MM\" (one of mil, mm, or 0 to 1)"},
    {"length out of range", R"json({"objects": [{"kind": "track", "x1": 1e9}]})json", ": objects[0].x1: length out of range"},
    {"sixteen digits of units", R"json({"objects": [{"kind": "track", "x1": "2147483648000000u"}]})json",
     ": objects[0].x1: length out of range"},
    {"units beyond the range", R"json({"objects": [{"kind": "track", "x1": "-2147483648u"}]})json",
     ": objects[0].x1: length out of range"},
    {"rule scope that does not parse", R"json({"rules": [{"kind": "clearance", "scope1": "InNet('GND' Or All"}]})json",
     ": rules[0].scope1: scope does not parse: missing \")\" at character 13"},
    {"rule scope naming a missing net", R"json({"rules": [{"kind": "width", "scope1": "InNet('GND')"}]})json",
     ": rules[0].scope1: the scope names an unknown net \"GND\""},
    {"unknown rule kind", R"json({"rules": [{"kind": "clearence"}]})json", ": rules[0].kind: unknown rule kind \"clearence\""},
    {"rule value of another kind", R"json({"rules": [{"kind": "clearance", "expansion": 4}]})json",
     ": rules[0].expansion: unknown key \"expansion\""},
    {"duplicate net", R"json({"nets": ["A", {"name": "A"}]})json", ": nets[1]: net \"A\" is listed twice"},
    {"via with one layer", R"json({"objects": [{"kind": "via", "from": "BottomLayer"}]})json",
     ": objects[0]: a via needs two different end layers"},
    {"plane net missing", R"json({"layers": [{"layer": "InternalPlane1", "net": "GND"}]})json",
     ": layers[0].net: unknown net \"GND\""},
    {"dimension reference out of range",
     R"json({"objects": [{"kind": "dimension", "references": [{"x": 0, "y": 0, "object": 4}]}]})json",
     ": objects[0].references[0].object: no object 4 in \"objects\""},
    {"key given twice", R"json({"objects": [{"kind": "track"}, {"kind": "track", "width": 10, "width": 20}]})json",
     ": objects[1].width: the key \"width\" is given twice"},
    {"top-level key given twice", R"json({"nets": [], "nets": ["A"]})json", ": nets: the key \"nets\" is given twice"},
    {"footprints on a board", R"json({"footprints": []})json", ": footprints: only a library document has footprints"},
    {"nets in a library", R"json({"document": "library", "nets": []})json",
     ": nets: a library document has no nets; put objects into footprints"},
    {"polygon in a footprint", R"json({"document": "library", "footprints": [{"name": "A", "primitives": [{"kind": "polygon"}]}]})json",
     ": footprints[0].primitives[0].kind: a polygon cannot be part of a footprint"},
    // Numbers that are no lengths, and numbers beyond a double.
    {"NaN in host units", R"json({"objects": [{"kind": "track", "x1": "nanu", "y1": 0, "x2": 100, "y2": 0}]})json",
     ": objects[0].x1: \"nanu\" is no length"},
    {"NaN as a text's coordinate", R"json({"objects": [{"kind": "text", "x": "nanu"}]})json", ": objects[0].x: \"nanu\" is no length"},
    {"NaN in mil", R"json({"objects": [{"kind": "via", "size": "nan"}]})json", ": objects[0].size: \"nan\" is no length"},
    {"infinity in mm", R"json({"objects": [{"kind": "arc", "radius": "-infmm"}]})json", ": objects[0].radius: \"-infmm\" is no length"},
    {"length string beyond a double", R"json({"objects": [{"kind": "track", "y2": "1e999u"}]})json",
     ": objects[0].y2: length out of range"},
    {"number beyond a double", R"json({"grid": 1e999})json", ":1:10: number out of range: 1e999"},
    {"negative number beyond a double", "{\n  \"objects\": [{\"kind\": \"track\", \"x1\": -2e400}]}",
     ":2:39: number out of range: -2e400"},
    // Sizes that cannot be negative.
    {"negative text height", R"json({"objects": [{"kind": "text", "text": "A", "height": -60, "width": -10}]})json",
     ": objects[0].height: a text height cannot be negative"},
    {"negative text height at the limit", R"json({"objects": [{"kind": "text", "height": -214748.3647}]})json",
     ": objects[0].height: a text height cannot be negative"},
    {"negative stroke width", R"json({"objects": [{"kind": "text", "width": "-1u"}]})json",
     ": objects[0].width: a stroke width cannot be negative"},
    {"negative designator height",
     R"json({"components": [{"designator": "U1", "designatorText": {"height": -60}}]})json",
     ": components[0].designatorText.height: a text height cannot be negative"},
    {"negative track width", R"json({"objects": [{"kind": "track", "width": -10}]})json",
     ": objects[0].width: a width cannot be negative"},
    {"negative arc radius", R"json({"objects": [{"kind": "arc", "radius": "-1mm"}]})json",
     ": objects[0].radius: a radius cannot be negative"},
    {"negative outline arc radius",
     R"json({"objects": [{"kind": "region", "outline": [[0, 0], [10, 0], {"x": 10, "y": 10, "radius": -5}]}]})json",
     ": objects[0].outline[2].radius: a radius cannot be negative"},
    {"negative snap grid", R"json({"grid": -5})json", ": grid: a grid cannot be negative"},
    {"negative visible grid", R"json({"grid": {"visible2": -100}})json", ": grid.visible2: a grid cannot be negative"},
    {"negative polygon grid",
     R"json({"objects": [{"kind": "polygon", "outline": [[0, 0], [10, 0], [10, 10]], "grid": -1}]})json",
     ": objects[0].grid: a grid cannot be negative"},
    {"negative dimension text height", R"json({"objects": [{"kind": "dimension", "textHeight": -60}]})json",
     ": objects[0].textHeight: a text height cannot be negative"},
    {"negative clearance rule", R"json({"rules": [{"kind": "clearance", "gap": -1}]})json",
     ": rules[0].gap: a clearance cannot be negative"},
    {"negative plane air gap", R"json({"objects": [{"kind": "via", "plane": {"airGap": -1}}]})json",
     ": objects[0].plane.airGap: a width or gap cannot be negative"},
    // Holes larger than their pads.
    {"hole larger than the pad", R"json({"objects": [{"kind": "pad", "size": 10, "hole": 50}]})json",
     ": objects[0].hole: the hole is larger than the pad"},
    {"hole wider than the pad's narrow side", R"json({"objects": [{"kind": "pad", "size": [60, 40], "hole": 41}]})json",
     ": objects[0].hole: the hole is larger than the pad"},
    {"hole larger than the mid layers' pad",
     R"json({"objects": [{"kind": "pad", "size": 60, "hole": 30, "stackMode": 1, "mid": {"size": 20}}]})json",
     ": objects[0].hole: the hole is larger than the pad"},
    {"hole larger than the pad at the limit", R"json({"objects": [{"kind": "pad", "size": [60, 40], "hole": 214748.3647}]})json",
     ": objects[0].hole: the hole is larger than the pad"},
    {"via smaller than its hole on a layer",
     R"json({"objects": [{"kind": "via", "size": 50, "hole": 28, "stackMode": 1, "sizes": {"BottomLayer": 20}}]})json",
     ": objects[0].sizes.BottomLayer: a via's size on a layer must be 0 (its own size) or at least its hole"},
    // Description text in messages: control characters escaped, long texts cut.
    {"control characters in a name", R"json({"nets": ["GND"], "objects": [{"kind": "track", "net": "G\r\nND"}]})json",
     ": objects[0].net: unknown net \"G\\r\\nND\""},
    {"escape and quote in a name", R"json({"objects": [{"kind": "track", "layer": "Top\u001b[31m\"Layer"}]})json",
     ": objects[0].layer: unknown layer \"Top\\u001B[31m\\\"Layer\""},
    {"control character in a key", R"json({"objects": [{"kind": "track", "wid\tth": 10}]})json",
     ": objects[0].wid\\tth: unknown key \"wid\\tth\""},
    {"long unknown key",
     R"json({"zkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk": 1})json",
     ": zkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\u2026: unknown key \"zkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\u2026\""},
    {"long value in a key given twice",
     R"json({"objects": [{"kind": "track", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx": 1, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx": 2}]})json",
     ": objects[0].xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u2026: the key \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u2026\" is given twice"},
    {"control character in a scope",
     R"json({"rules": [{"kind": "clearance", "scope1": "InNet('\u0007')"}]})json",
     ": rules[0].scope1: the scope names an unknown net \"\\u0007\""},
    {"control character where a scope goes on",
     R"json({"rules": [{"kind": "clearance", "scope1": "All \u0001"}]})json",
     ": rules[0].scope1: scope does not parse: unexpected \"\\u0001\" at character 5"},
    {"raw control character in the JSON text", "{\"nets\": [\"a\tb\"]}",
     ":1:13: malformed JSON: syntax error while parsing value - invalid string: control character U+0009 (HT) must be "
     "escaped to \\u0009 or \\t; last read: '\"a<U+0009>'"},
};

// Parameterized over ErrorCases: each row runs both tests below, once per row.
class LoaderErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(LoaderErrors, NameFilePlaceAndFault) {
    const ErrorCase& c = GetParam();
    // LoadError loads the text as board.json and returns the loader's message; it is empty when
    // the load succeeds.
    std::string error = LoadError(c.json);
    std::string expected = std::string("board.json") + c.message;
    // Only the first expected.size() characters are compared. substr from position 0 never throws,
    // so a shorter or empty error simply fails the comparison.
    EXPECT_EQ(error.substr(0, expected.size()), expected) << c.description;
}

// A description made value by value (as the KiCad reader makes one) fails
// as its text does, with the same message. Faults of the text
// itself (a place given as line and column, a key given twice) have no
// parsed form.
TEST_P(LoaderErrors, SameFromAParsedDescription) {
    const ErrorCase& c = GetParam();
    // With exceptions turned off, a text that nlohmann cannot parse comes back as a discarded
    // value instead of throwing, so the test can skip it.
    const auto parsed = nlohmann::ordered_json::parse(c.json, nullptr, false);
    // The expected message is the whole one the text route gives, not the table's prefix, so both
    // routes must agree to the last character.
    const std::string expected = LoadError(c.json);
    // Three kinds of row are skipped. These are rows whose text does not parse, rows whose message
    // begins with a line number (message[0] is ':' so a digit at [1] means ":2:18:"), and rows for
    // a repeated key, which the parsed form cannot carry.
    if (parsed.is_discarded() || std::isdigit(static_cast<unsigned char>(c.message[1])) ||
        expected.find("is given twice") != std::string::npos)
        GTEST_SKIP() << "a fault of the text";
    // A top-level array such as [1, 2] parses, but it has no keys to offer through Keys, so that
    // row is skipped too.
    if (!parsed.is_object()) GTEST_SKIP() << "a made description is an object";
    std::string error;
    ParsedDescription maker(parsed);
    // The same name "board.json" is passed so that the two messages start alike; the load must
    // fail and return no document.
    EXPECT_EQ(LoadDescription(State().db, "board.json", maker, error), nullptr);
    EXPECT_EQ(error, expected) << c.description;
}

// Makes one case of each test per row of ErrorCases.
INSTANTIATE_TEST_SUITE_P(Table, LoaderErrors, testing::ValuesIn(ErrorCases));

TEST(Loader, UnreadableFileIsNamed) {
    std::string error;
    // A path under a directory that does not exist cannot be opened; the message names the path as
    // given, and no document is returned.
    EXPECT_EQ(LoadDocument(State().db, "/nonexistent/board.json", error), nullptr);
    EXPECT_EQ(error, "/nonexistent/board.json: cannot open the file");
}

TEST(Loader, RejectedDescriptionLeavesNoObjects) {
    // NewHandle before and after the load brackets every handle the failing load could have handed
    // out.
    THandle before = State().db.NewHandle();
    // The track and its net are read before the "bogus" kind fails the load, so objects were made
    // and must be undone.
    LoadError(R"json({"nets": ["A"], "objects": [{"kind": "track", "net": "A"}, {"kind": "bogus"}]})json");
    THandle after = State().db.NewHandle();
    // Every handle strictly between the two brackets must find nothing, so a rejected description
    // leaves no object behind.
    for (THandle h = before + 1; h < after; ++h) EXPECT_EQ(State().db.Find(h), nullptr) << h;
}

TEST(Loader, LengthForms) {
    // Lengths are mil when bare and otherwise carry a unit. Host units are 10000 to the mil, and a
    // value in u is taken as host units directly.
    THandle board = Open(R"json({"objects": [
        {"kind": "track", "width": 10},
        {"kind": "track", "width": "0.254mm"},
        {"kind": "track", "width": "12.5mil"},
        {"kind": "track", "width": "1234u"},
        {"kind": "track", "width": "0.4in"},
        {"kind": "track", "width": "0.0005in"},
        {"kind": "track", "width": "1e-3in"},
        {"kind": "track", "width": "007u", "x1": "-1234u"},
        {"kind": "track", "width": "12e2u", "x1": "-0u"},
        {"kind": "track", "width": "12.6u", "x1": "-2147483647u"}]})json");
    std::vector<int32_t> widths, xs;
    for (THandle h : Walk(board, KindTrack, 0)) {
        pcbapi::TTrackRecord t;
        ASSERT_EQ(PcbApi_QueryTrack(1, h, &t), 0);
        widths.push_back(t.Width);
        xs.push_back(t.Common.X);
    }
    // Traced: 10 is 10 mil, giving 100000. "0.254mm" is 10 mil, giving 100000. "0.4in" is 400 mil,
    // giving 4000000. "0.0005in" is half a mil, giving 5000. "1e-3in" is 1 mil, giving 10000.
    // "007u" gives 7, "12e2u" gives 1200, and "12.6u" is rounded to 13.
    EXPECT_EQ(widths, (std::vector<int32_t>{100000, 100000, 125000, 1234, 4000000, 5000, 10000, 7, 1200, 13}));
    // For the last three tracks, x1 appears as Common.X. "-0u" reads as 0, and -2147483647u is
    // accepted, while the table shows -2147483648u is out of range.
    EXPECT_EQ(std::vector<int32_t>(xs.end() - 3, xs.end()), (std::vector<int32_t>{-1234, 0, -2147483647}));
}

// An editor's "$schema" key is accepted and ignored.
TEST(Loader, SchemaKeyIsIgnored) {
    // A string "$schema" is accepted, whatever path it names; the table shows that a "$schema"
    // which is not a string is still an error.
    const THandle board = Open(R"json({"$schema": "../docs/board.schema.json", "nets": ["GND"]})json");
    EXPECT_NE(board, 0u);
}

TEST(Loader, SmallBoardGetsDefaults) {
    // An empty object is a complete board: every field checked below comes from defaults.
    THandle board = Open(R"json({})json");
    pcbapi::TBoardRecord b;
    ASSERT_EQ(PcbApi_QueryBoard(1, board, &b), 0);
    EXPECT_EQ(b.FileName.Str(), "board.json");
    EXPECT_EQ(b.IsLibrary, 0);
    EXPECT_EQ(b.DisplayUnitImperial, 1);
    pcbapi::TLayerRecord top, bottom;
    PcbApi_QueryLayer(1, board, 1, &top);
    PcbApi_QueryLayer(1, board, 32, &bottom);
    // The default stack holds only the top layer (1) and the bottom layer (32), linked to each
    // other, with 0 marking the ends.
    EXPECT_EQ(top.PreviousLayer, 0);
    EXPECT_EQ(top.NextLayer, 32);
    EXPECT_EQ(bottom.PreviousLayer, 1);
    EXPECT_EQ(bottom.NextLayer, 0);
    EXPECT_EQ(top.Name.Str(), "TopLayer");
    pcbapi::TInternalPlaneRecord plane;
    // InternalPlane1 (39) exists even when unlisted: it has no net ("(No Net)") and no links, so
    // it stays out of the stack.
    ASSERT_EQ(PcbApi_QueryInternalPlane(1, board, 39, &plane), 0);
    EXPECT_EQ(plane.NetName.Str(), "(No Net)");
    EXPECT_EQ(plane.Layer.PreviousLayer, 0);
    EXPECT_EQ(plane.Layer.NextLayer, 0);
}

TEST(Loader, LayerStackFollowsTheList) {
    // The stack order is the order of "layers", not the layer numbers: MidLayer1 (2) comes after
    // InternalPlane1 (39) and before BottomLayer (32).
    THandle board = Open(R"json({"nets": ["GND"], "layers": [
        {"layer": "TopLayer"}, {"layer": "InternalPlane1", "net": "GND"}, {"layer": "MidLayer1"}, {"layer": "BottomLayer"}]})json");
    pcbapi::TLayerRecord mid;
    PcbApi_QueryLayer(1, board, 2, &mid);
    EXPECT_EQ(mid.PreviousLayer, 39);
    EXPECT_EQ(mid.NextLayer, 32);
    pcbapi::TInternalPlaneRecord plane;
    PcbApi_QueryInternalPlane(1, board, 39, &plane);
    EXPECT_EQ(plane.NetName.Str(), "GND");
    // A plane listed in the stack with a net is enabled and takes that net's name.
    EXPECT_EQ(plane.Layer.Enabled, 1);
}

// Describe callback: the context is the caller's vector of strings, and each text is copied into
// it, so the pointer need not outlive the call.
void PCBAPI_CALL Collect(const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

// Parameterized over the names of files in HOSTPCB_EXAMPLES_DIR.
class Examples : public testing::TestWithParam<const char*> {};

TEST_P(Examples, LoadAndDescribeCleanly) {
    const std::string path = std::string(HOSTPCB_EXAMPLES_DIR) + "/" + GetParam();
    char error[1024] = {};
    // The C entry point writes any load error into the buffer, which is printed if the handle is
    // 0.
    THandle board = HostPcb_OpenDocument(path.c_str(), error, sizeof error);
    ASSERT_NE(board, 0u) << error;
    // Opening a document makes its board the current one.
    EXPECT_EQ(PcbApi_GetCurrentBoardHandle(), board);
    std::vector<std::string> lines;
    HostPcb_Describe(board, Collect, &lines);
    ASSERT_FALSE(lines.empty());
    // "does not parse" is the wording of a bad rule scope, so no line of the description may carry
    // it.
    for (const std::string& line : lines) EXPECT_EQ(line.find("does not parse"), std::string::npos) << line;
}

TEST_P(Examples, DescribeAlikeFromAParsedDescription) {
    const std::string path = std::string(HOSTPCB_EXAMPLES_DIR) + "/" + GetParam();
    std::ifstream in(path);
    // parse without a callback throws on bad JSON; the bundled examples are expected to parse.
    const auto parsed = nlohmann::ordered_json::parse(in);
    std::string error;
    // The same file is loaded twice into the shared database, once from its text and once value by
    // value, giving two separate documents.
    Document* fromText = LoadDocument(State().db, path, error);
    ASSERT_NE(fromText, nullptr) << error;
    ParsedDescription maker(parsed);
    Document* fromParsed = LoadDescription(State().db, path, maker, error);
    ASSERT_NE(fromParsed, nullptr) << error;
    std::vector<std::string> text, parsedLines;
    HostPcb_Describe(fromText->board, Collect, &text);
    HostPcb_Describe(fromParsed->board, Collect, &parsedLines);
    EXPECT_FALSE(text.empty());
    // The two describe outputs must match line for line, so both routes build the same board.
    EXPECT_EQ(text, parsedLines);
}

INSTANTIATE_TEST_SUITE_P(Bundled, Examples, testing::Values("demo.json", "library.json"));

TEST(Loader, DemoHoldsWhatItSays) {
    const std::string path = std::string(HOSTPCB_EXAMPLES_DIR) + "/demo.json";
    char error[1024] = {};
    THandle board = HostPcb_OpenDocument(path.c_str(), error, sizeof error);
    ASSERT_NE(board, 0u) << error;
    THandle u1 = ComponentByDesignator(board, "U1");
    pcbapi::TComponentRecord c;
    PcbApi_QueryComponent(1, u1, &c);
    // Layer 32 is the bottom layer, so U1 is placed on the bottom side.
    EXPECT_EQ(c.Common.Layer, 32);
    EXPECT_EQ(c.Rotation, 270);
    EXPECT_EQ(c.Pattern.Str(), "SO8");
    bool blind = false;
    for (THandle v : Walk(board, KindVia, 0)) {
        pcbapi::TViaRecord r;
        PcbApi_QueryVia(1, v, &r);
        // A via from layer 1 to MidLayer1 (2) is a blind via; at least one via in the demo must be
        // one.
        blind = blind || (r.StartLayer == 1 && r.EndLayer == 2);
    }
    EXPECT_TRUE(blind);
    // isLibrary starts at 1, so reading 0 afterwards proves the call wrote the value.
    uint8_t isLibrary = 1;
    char name[256];
    // Document info reports the board's name as stored, which differs from the .json file it was
    // loaded from.
    EXPECT_EQ(HostPcb_GetDocumentInfo(board, name, sizeof name, &isLibrary), 1);
    EXPECT_STREQ(name, "demo.PcbDoc");
    EXPECT_EQ(isLibrary, 0);
}

TEST(Loader, ClosedDocumentTakesItsObjectsAndIteratorsWithIt) {
    const std::string demo = std::string(HOSTPCB_EXAMPLES_DIR) + "/demo.json";
    char error[1024] = {};
    const THandle other = Open(R"json({"nets": ["A"], "objects": [{"kind": "track", "net": "A"}]})json");
    // The live count is taken after the other document is opened and before demo is, so closing
    // demo must bring the count back to exactly this number.
    const size_t live = State().db.LiveObjects();
    const THandle board = HostPcb_OpenDocument(demo.c_str(), error, sizeof error);
    ASSERT_NE(board, 0u) << error;
    const std::vector<THandle> objects = Walk(board, 0, 0);
    ASSERT_FALSE(objects.empty());
    // The iterator is created and stepped once before closing, so it holds a place in the closed
    // board.
    const THandle iterator = PcbApi_CreateIterator(board, 0, 0, 0);
    ASSERT_NE(PcbApi_GetFirstObject(iterator), 0u);
    ASSERT_NE(State().server.GetBoardByHandle(board), nullptr);

    // Closing returns 1 for an open document; the checks after it show that its objects, its
    // iterator's place and its server board all go with it.
    EXPECT_EQ(HostPcb_CloseDocument(board), 1);
    EXPECT_EQ(State().db.LiveObjects(), live);
    for (THandle h : objects) EXPECT_EQ(State().db.Find(h), nullptr) << h;
    EXPECT_EQ(PcbApi_GetNextObject(iterator), 0u);
    EXPECT_EQ(HostPcb_GetDocumentInfo(board, nullptr, 0, nullptr), 0);
    EXPECT_EQ(State().server.GetBoardByHandle(board), nullptr);
    // A second close of the same handle finds nothing and returns 0.
    EXPECT_EQ(HostPcb_CloseDocument(board), 0);
    // The other document is untouched and current again.
    EXPECT_EQ(PcbApi_GetCurrentBoardHandle(), other);
    EXPECT_EQ(Walk(other, KindTrack, 0).size(), 1u);
}

TEST(Loader, HandlesStayUniqueAfterTheLastObjectIsGone) {
    // The test uses a database of its own rather than the shared state, so the only document
    // loaded into it is the one closed below.
    Database db;
    std::string error;
    Document* first = LoadDocumentText(db, "a.json", R"json({"objects": [{"kind": "track"}]})json", error);
    ASSERT_NE(first, nullptr) << error;
    // The handle of the first entry of the document's all is taken as its track.
    const THandle track = first->Current().all.begin()->first;
    db.CloseDocument(*first);
    // After the close no object is live in this database at all.
    EXPECT_EQ(db.LiveObjects(), 0u);
    Document* second = LoadDocumentText(db, "b.json", R"json({"objects": [{"kind": "arc"}]})json", error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(db.Find(track), nullptr);
    const THandle arc = second->Current().all.begin()->first;
    // Even with nothing live, the next load hands out a larger handle, so handles do not restart
    // from the number of live objects.
    EXPECT_GT(arc, track);
    ASSERT_NE(db.Find(arc), nullptr);
    EXPECT_EQ(db.Find(arc)->kind, KindArc);
}

TEST(Loader, OpenDocumentReportsErrorsIntoTheBuffer) {
    const std::string file = testing::TempDir() + "hostpcb_loader.json";
    const char* path = file.c_str();
    std::FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    // The file names net GND but declares no nets, so the load fails on objects[0].net.
    std::fputs("{\"objects\": [{\"kind\": \"pad\", \"net\": \"GND\"}]}", f);
    std::fclose(f);
    char error[256];
    EXPECT_EQ(HostPcb_OpenDocument(path, error, sizeof error), 0u);
    // The message written into the buffer starts with the full path as passed, followed by the
    // fault.
    EXPECT_EQ(std::string(error), std::string(path) + ": objects[0].net: unknown net \"GND\"");
    char small[8];
    HostPcb_OpenDocument(path, small, sizeof small);
    // An 8-byte buffer receives the first 7 characters and a terminating NUL; the cut message is
    // still a valid C string.
    EXPECT_EQ(std::string(small), std::string(path).substr(0, 7));
    // The scratch file is removed by hand, as it sits in the shared temporary directory.
    std::remove(path);
}

}  // namespace
}  // namespace hostpcb::test
