// Every pad, via and track end of KiCad's demo boards lies, in the host, where
// KiCad itself puts it (../shared/kicad/reference), after the frame change of
// docs/kicad-input.md, within one host unit, on the corresponding layer and
// with the same net.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoBoards.h"
#include "Layers.h"
#include "kicad/KicadReader.h"
#include "Loader.h"
#include "Module.h"

namespace {

namespace fs = std::filesystem;
using namespace hostpcb;

using kicadtest::Demos;
using kicadtest::DemoBoards;
// Each demo board's reference is a JSON file in this directory, named after the board's file stem
// with spaces turned into underscores (see ReferenceOf).
const fs::path References = fs::path(ORVEX_SHARED_DIR) / "kicad" / "reference";

// A KiCad point in nm, y down, as the host holds it: the source origin plus
// the length in host units (2.54 nm), y up.
struct Frame {
    // The host position of the KiCad origin, in host units, taken from the loaded document's
    // sourceOrigin.
    double x0, y0;
    // Adds because x points the same way in both frames: with x0 = 100, a KiCad x of 254000 nm
    // gives 100 + 100000 = 100100.
    double X(int64_t nm) const { return x0 + static_cast<double>(nm) / 2.54; }
    // Subtracts because KiCad's y grows downward and the host's grows upward: with y0 = 100, a
    // KiCad y of 254000 nm gives 100 - 100000 = -99900.
    double Y(int64_t nm) const { return y0 - static_cast<double>(nm) / 2.54; }
};

// Maps KiCad layer names to the host's names; any name not listed comes back unchanged. For inner
// layers the "In" prefix and the ".Cu" suffix are dropped: "In1.Cu" has size 6, so substr(2, 1)
// gives "1" and the result is "MidLayer1". "In12.Cu" gives "MidLayer12".
std::string HostLayerOf(const std::string& kicad) {
    if (kicad == "F.Cu") return "TopLayer";
    if (kicad == "B.Cu") return "BottomLayer";
    if (kicad == "F.Paste") return "TopPaste";
    if (kicad == "B.Paste") return "BottomPaste";
    if (kicad == "F.Mask") return "TopSolder";
    if (kicad == "B.Mask") return "BottomSolder";
    if (kicad.rfind("In", 0) == 0) return "MidLayer" + kicad.substr(2, kicad.size() - 5);
    return kicad;
}

// One host object as the checks compare it. x2 and y2 equal x1 and y1 except for tracks, where
// they hold the far end. owner and name are filled only for pads.
struct HostItem {
    double x1, y1, x2, y2;
    std::string layer, net, owner, name;
};

// Gives an empty string when the object has no net or its net handle is not found. An empty name
// then compares against the reference's net name like any other.
std::string NetName(const Database& db, const Object& o) {
    const Object* net = o.net ? db.Find(o.net) : nullptr;
    return net ? net->netData()->name : "";
}

// Walks the board's objects of one kind through the host API iterator and copies out the fields
// the checks need.
std::vector<HostItem> Items(const Database& db, const Document& doc, uint8_t kind) {
    std::vector<HostItem> items;
    pcbapi::THandle it = PcbApi_CreateIterator(doc.board, kind, 0, 0);
    for (pcbapi::THandle h = PcbApi_GetFirstObject(it); h != 0; h = PcbApi_GetNextObject(it)) {
        const Object& o = *db.Find(h);
        // x2 and y2 start at the object's own position, so every non-track item is a point.
        HostItem item{o.p.x, o.p.y, o.p.x, o.p.y, LayerName(o.layer), NetName(db, o), "", ""};
        if (kind == KindTrack) {
            item.x2 = o.track()->p2.x;
            item.y2 = o.track()->p2.y;
        }
        if (kind == KindPad) {
            item.name = o.pad()->name;
            // A pad that belongs to a component takes that component's name text as its owner; a
            // free pad keeps an empty owner.
            if (const Object* c = o.component ? db.Find(o.component) : nullptr)
                item.owner = db.Find(c->comp()->nameText)->text()->text;
        }
        items.push_back(std::move(item));
    }
    // Every iterator created above is released here, after the walk ends.
    PcbApi_DestroyIterator(it);
    return items;
}

// One host unit either way counts as equal; the bound itself is included.
bool Near(double a, double b) { return std::fabs(a - b) <= 1.0; }

// What KiCad computes for a demo board (file names have '_' for ' '), or
// null when it is not at hand.
nlohmann::json ReferenceOf(const fs::path& board) {
    std::string name = board.stem().string();
    std::replace(name.begin(), name.end(), ' ', '_');
    std::ifstream in(References / (name + ".json"));
    // A missing reference file yields a null value, which both tests turn into a skip.
    return in ? nlohmann::json::parse(in) : nlohmann::json();
}

class DemoBoard : public testing::TestWithParam<std::string> {};

TEST_P(DemoBoard, LiesWhereKicadPutsIt) {
    const fs::path board = GetParam();
    const nlohmann::json ref = ReferenceOf(board);
    if (ref.is_null()) GTEST_SKIP() << "no reference for " << board;

    std::string error;
    // The board loads into the shared database; on failure the result is null and the reason is in
    // error.
    Document* doc = LoadDocument(State().db, board.string(), error);
    ASSERT_NE(doc, nullptr) << error;
    // Without a source origin there is no frame to carry KiCad coordinates into the host.
    ASSERT_TRUE(doc->sourceOrigin);
    const Frame frame{static_cast<double>(doc->sourceOrigin->first), static_cast<double>(doc->sourceOrigin->second)};
    const Database& db = State().db;

    // Keyed by (designator, pad number). It is a multimap because a footprint can have several
    // pads with the same number.
    std::multimap<std::pair<std::string, std::string>, HostItem> pads;
    for (HostItem& p : Items(db, *doc, KindPad)) pads.emplace(std::make_pair(p.owner, p.name), p);
    size_t checked = 0;
    for (const auto& fp : ref["footprints"]) {
        for (const auto& pad : fp["pads"]) {
            const double x = frame.X(pad["x"]), y = frame.Y(pad["y"]);
            const std::string attribute = pad["attribute"];
            // Plated and non-plated through-hole pads both count as MultiLayer, whatever layers
            // they list.
            const bool through = attribute == "PTH" || attribute == "NPTH";
            const auto& layers = pad["layers"];
            const bool front = std::find(layers.begin(), layers.end(), "F.Cu") != layers.end();
            const bool back = std::find(layers.begin(), layers.end(), "B.Cu") != layers.end();
            // A pad without copper (paste only) lies on its first layer.
            const std::string layer = through ? "MultiLayer"
                                      : front ? "TopLayer"
                                      : back  ? "BottomLayer"
                                              : HostLayerOf(layers.at(0));
            const auto range = pads.equal_range({fp["reference"], pad["number"]});
            // Any one of the same-numbered pads matching position, layer and net is enough.
            const bool found = std::any_of(range.first, range.second, [&](const auto& p) {
                return Near(p.second.x1, x) && Near(p.second.y1, y) && p.second.layer == layer &&
                       p.second.net == pad["net"];
            });
            EXPECT_TRUE(found) << fp["reference"] << " pad " << pad["number"] << " at " << x << " " << y << " on "
                               << layer << " net " << pad["net"];
            // Counts every reference item checked, whether it matched or not.
            ++checked;
        }
    }
    // Vias are matched on position and net only, not on layer.
    const std::vector<HostItem> vias = Items(db, *doc, KindVia);
    for (const auto& v : ref["vias"]) {
        const double x = frame.X(v["x"]), y = frame.Y(v["y"]);
        EXPECT_TRUE(std::any_of(vias.begin(), vias.end(), [&](const HostItem& h) {
            return Near(h.x1, x) && Near(h.y1, y) && h.net == v["net"];
        })) << "via at " << x << " " << y;
        ++checked;
    }
    std::map<std::pair<std::string, std::string>, std::vector<HostItem>> tracks;
    // Tracks are grouped by (layer, net), so each reference track scans only the host tracks it
    // could match.
    for (HostItem& t : Items(db, *doc, KindTrack)) tracks[{t.layer, t.net}].push_back(t);
    for (const auto& t : ref["tracks"]) {
        const double x1 = frame.X(t["start"][0]), y1 = frame.Y(t["start"][1]);
        const double x2 = frame.X(t["end"][0]), y2 = frame.Y(t["end"][1]);
        // operator[] inserts an empty list for a layer and net the host lacks, so that track fails
        // instead of throwing.
        const auto& list = tracks[{HostLayerOf(t["layer"]), t["net"]}];
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const HostItem& h) {
            // Ends are compared in order: a host track running from the reference's end to its
            // start would not match.
            return Near(h.x1, x1) && Near(h.y1, y1) && Near(h.x2, x2) && Near(h.y2, y2);
        })) << "track from " << x1 << " " << y1 << " on " << t["layer"] << " net " << t["net"];
        ++checked;
    }
    // Guards against a reference that lists nothing, which would otherwise pass with no check
    // made.
    EXPECT_GT(checked, 0u);
    // Closes the document in the shared database before the next board is loaded.
    State().db.CloseDocument(*doc);
}

// A length of the description, as whole nanometres ("0.25mm").
int64_t Nanometres(const nlohmann::ordered_json& length) {
    const std::string s = length.get<std::string>();
    // Drops the two-character unit and scales millimetres to nanometres, rounding to the nearest
    // whole one: "0.25mm" gives 0.25 × 1e6 = 250000.
    return std::llround(std::stod(s.substr(0, s.size() - 2)) * 1e6);
}

// The net classes KiCad gives the board (from the project file beside a KiCad
// 6 board, from the board itself for KiCad 5) are the board's classes, each
// with its members and its clearance, track width and via as rules.
TEST_P(DemoBoard, HasKicadsNetClasses) {
    const fs::path board = GetParam();
    const nlohmann::json ref = ReferenceOf(board);
    if (ref.is_null()) GTEST_SKIP() << "no reference for " << board;
    hostpcb::JsonTree tree;
    // Reads the board through the KiCad reader into a tree, which is then turned into JSON to
    // compare with the reference.
    kicad::Read(board.string())->Whole(tree);
    const nlohmann::ordered_json description = hostpcb::ToJson(tree.Root());
    std::map<std::string, std::map<std::string, int64_t>> rules;
    for (const auto& rule : description["rules"]) {
        // operator[] creates an entry for every rule name seen, so each distinct name counts
        // toward the size check below.
        auto& values = rules[rule["name"]];
        if (rule["kind"] == "clearance") values["clearance"] = Nanometres(rule["gap"]);
        if (rule["kind"] == "width") values["track_width"] = Nanometres(rule["preferred"]);
        if (rule["kind"] == "routingVia") {
            values["via_diameter"] = Nanometres(rule["diameter"]);
            values["via_drill"] = Nanometres(rule["hole"]);
        }
    }
    // There must be exactly one distinct rule name per KiCad net class.
    ASSERT_EQ(rules.size(), ref["net_classes"].size());
    for (const auto& kicadClass : ref["net_classes"]) {
        const std::string className = kicadClass["name"];
        SCOPED_TRACE(className);
        for (const char* key : {"clearance", "track_width", "via_diameter", "via_drill"})
            EXPECT_EQ(rules[className][key], kicadClass[key].get<int64_t>()) << key;
        // The Default class is compared by its values only; its members are not looked up among
        // the classes.
        if (className == "Default") continue;
        const auto found = std::find_if(description["classes"].begin(), description["classes"].end(),
                                        [&](const auto& c) { return c["name"] == className; });
        ASSERT_NE(found, description["classes"].end());
        std::vector<std::string> ours = (*found)["members"], theirs = kicadClass["members"];
        // Both member lists are sorted so that order does not matter.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs);
    }
}

// Test names may hold only letters, digits and underscores, so every other character of the stem
// becomes '_': "a b-c.kicad_pcb" gives "a_b_c".
std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = fs::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kicad, DemoBoard, testing::ValuesIn(DemoBoards()), TestName);
// Lets the suite have no instances, for example when DemoBoards() finds no boards, without gtest
// reporting an error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DemoBoard);

}  // namespace
