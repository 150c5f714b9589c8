// End to end: a board with texts of every kind on both sides (free texts,
// texts among a part's primitives, designators and comments), exported by the
// host program and read back with the format's reader. Every text's box, as
// a reader places the file's text, lies where the host has the text.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "CheckOutput.h"
#include "Fixture.h"
#include "RunCommand.h"
#include "reader/Placement.h"
#include "reader/Reader.h"

namespace hostpcb::test {
namespace {

namespace fs = std::filesystem;
using orvexreader::TDocument;
using orvexreader::TItem;
using orvexreader::TPlacementMap;

// Parts on both sides at the quarter turns and at 30 degrees, each with a
// shown designator and comment (turned by 30 degrees), and a plain and a
// mirrored text among its primitives; free texts on both overlays, plain and
// mirrored. A part's designator and comment are drawn as its footprint has
// them, unmirrored: the file marks an attribute flipped by the part's side.
std::string Board() {
    std::string parts;
    int n = 0;
    for (const char* side : {"top", "bottom"})
        for (const char* rotation : {"0", "90", "180", "270", "30"}) {
            const std::string name = std::string(side == std::string("top") ? "T" : "B") + rotation;
            if (n++ > 0) parts += ",\n";
            parts += R"({"designator": ")" + name + R"(", "comment": "v)" + name + R"(", "x": )" +
                     std::to_string(1000 + 500 * n) + R"(, "y": 2000, "rotation": )" + rotation +
                     R"(, "side": ")" + side + R"(", "commentOn": true, "pattern": "P",
  "designatorText": {"x": -100, "y": 120}, "commentText": {"x": 40, "y": -80, "rotation": 30},
  "primitives": [{"kind": "pad", "name": "1", "size": 60, "hole": 30},
    {"kind": "text", "text": "plain", "x": 5, "y": 70, "rotation": 90, "layer": "TopOverlay"},
    {"kind": "text", "text": "backwards", "x": -50, "y": -70, "mirrored": true, "layer": "TopOverlay"}]})";
        }
    return R"({"components": [)" + parts + R"(],
  "objects": [
    {"kind": "text", "text": "top0", "x": 500, "y": 500, "layer": "TopOverlay"},
    {"kind": "text", "text": "top30m", "x": 900, "y": 500, "rotation": 30, "mirrored": true, "layer": "TopOverlay"},
    {"kind": "text", "text": "bottom0m", "x": 1300, "y": 500, "mirrored": true, "layer": "BottomOverlay"},
    {"kind": "text", "text": "bottom90m", "x": 1700, "y": 500, "rotation": 90, "mirrored": true, "layer": "BottomOverlay"},
    {"kind": "text", "text": "bottom180m", "x": 2100, "y": 500, "rotation": 180, "mirrored": true, "layer": "BottomOverlay"},
    {"kind": "text", "text": "bottom270", "x": 2500, "y": 500, "rotation": 270, "layer": "BottomOverlay"}]})";
}

struct TBox {
    double Left = 0, Bottom = 0, Right = 0, Top = 0;  // mil
};

// What the host holds of one text: its string's length and its box without
// the half stroke width that bounds add.
struct THostText {
    size_t Length = 0;
    TBox Box;
    bool Found = false;
};

THostText HostText(THandle text) {
    pcbapi::TTextRecord r;
    PcbApi_QueryText(1, text, &r);
    pcbapi::TRect rect;
    PcbApi_QueryObjectBoundingRectangle(text, &rect);
    const double half = r.Width / 2.0;
    return {r.Text.Str().size(),
            {(rect.Left + half) / 1e4, (rect.Bottom + half) / 1e4, (rect.Right - half) / 1e4, (rect.Top - half) / 1e4}};
}

// The host's texts by name: a free text by its string, a part's text by the
// part's designator and its string, or "RefDes" and "Value" for the
// designator and comment.
std::map<std::string, THostText> HostTexts(THandle board) {
    std::map<std::string, THostText> texts;
    for (THandle text : Walk(board, KindText, 1)) {
        pcbapi::TTextRecord r;
        PcbApi_QueryText(1, text, &r);
        texts["free " + r.Text.Str()] = HostText(text);
    }
    for (THandle part : Walk(board, KindComponent, 0)) {
        pcbapi::TComponentRecord c;
        PcbApi_QueryComponent(1, part, &c);
        pcbapi::TTextRecord designator;
        PcbApi_QueryText(1, c.NameText, &designator);
        const std::string name = designator.Text.Str() + " ";
        for (THandle text : Walk(part, KindText, 0)) {
            pcbapi::TTextRecord r;
            PcbApi_QueryText(1, text, &r);
            const std::string what = text == c.NameText ? "RefDes" : text == c.CommentText ? "Value" : r.Text.Str();
            texts[name + what] = HostText(text);
        }
    }
    return texts;
}

// The file read back as a reader of the format reads it.
class TFileTexts {
public:
    explicit TFileTexts(const TDocument& document) : Doc(document) {
        for (const TItem& top : Doc.TopLevel()) {
            if (Is(top, "library"))
                for (const TItem& item : Doc.ItemsOf(top)) {
                    const TItem* name = Doc.FirstString(item);
                    if (Is(item, "textStyleDef") && name) Heights[std::string(Doc.Text(*name))] = StyleHeight(item);
                    if (Is(item, "patternDefExtended") && name) Patterns[std::string(Doc.Text(*name))] = &item;
                }
            if (Is(top, "pcbDesign")) Design = &top;
        }
    }

    // Calls `check(name, box)` for every text and shown attribute of the design.
    template <typename F>
    void ForEachText(const std::map<std::string, THostText>& host, F check) const {
        ASSERT_NE(Design, nullptr);
        for (const TItem& item : Doc.ItemsOf(*Design)) {
            if (Is(item, "layerContents"))
                for (const TItem& text : Doc.ItemsOf(item))
                    if (Is(text, "text")) Check(host, "free " + String(text), text, {}, check);
            if (!Is(item, "multiLayer")) continue;
            for (const TItem& pattern : Doc.ItemsOf(item)) {
                if (!Is(pattern, "pattern")) continue;
                const std::string designator = Reference(pattern, "refDesRef");
                const TPlacementMap place = MapOf(pattern);
                const auto definition = Patterns.find(Reference(pattern, "patternRef"));
                ASSERT_NE(definition, Patterns.end()) << designator;
                const TItem* graphics = Doc.Child(*definition->second, "patternGraphicsDef");
                ASSERT_NE(graphics, nullptr);
                for (const TItem& layer : Doc.ItemsOf(*graphics))
                    if (Is(layer, "layerContents"))
                        for (const TItem& text : Doc.ItemsOf(layer))
                            if (Is(text, "text")) Check(host, designator + " " + String(text), text, place, check);
                // An attribute's point is relative to the pattern's; its turn and flip are its own.
                const TPlacementMap at{1, 0, 0, 1, place.E, place.F};
                if (const TItem* instance = Doc.Child(pattern, "patternGraphicsRef"))
                    for (const TItem& attr : Doc.ItemsOf(*instance))
                        if (Is(attr, "attr")) Check(host, designator + " " + String(attr), attr, at, check);
            }
        }
    }

private:
    bool Is(const TItem& item, std::string_view keyword) const {
        return item.Kind == orvexreader::TItemKind::Record && Doc.Text(item) == keyword;
    }
    // The first quoted string among a record's items.
    std::string String(const TItem& record) const {
        for (const TItem& item : Doc.ItemsOf(record))
            if (item.Kind == orvexreader::TItemKind::String) return std::string(Doc.Text(item));
        return {};
    }
    std::string Reference(const TItem& record, std::string_view keyword) const {
        const TItem* child = Doc.Child(record, keyword);
        return child ? String(*child) : std::string();
    }
    std::optional<double> Number(const TItem* record, size_t index = 0) const {
        if (!record || record->First == orvexreader::NoItem) return std::nullopt;
        const TItem* atom = &Doc.At(record->First);
        for (; index > 0 && atom->Next != orvexreader::NoItem; --index) atom = &Doc.At(atom->Next);
        if (index > 0 || atom->Kind != orvexreader::TItemKind::Atom) return std::nullopt;
        const std::string text(Doc.Text(*atom));
        size_t end = 0;
        const double value = std::stod(text, &end);
        const std::string unit = text.substr(end);
        if (unit.empty() || unit == "mil") return value;
        if (unit == "mm") return value / 0.0254;
        return std::nullopt;
    }
    // The glyph height of a style: 3/4 of its stroke font's height.
    double StyleHeight(const TItem& style) const {
        const TItem* font = Doc.Child(style, "font");
        return Number(font ? Doc.Child(*font, "fontHeight") : nullptr).value_or(0) * 0.75;
    }
    orvexreader::TPlacement PlacementOf(const TItem& record) const {
        const TItem* pt = Doc.Child(record, "pt");
        const TItem* flipped = Doc.Child(record, "isFlipped");
        return {Number(pt, 0).value_or(NAN), Number(pt, 1).value_or(NAN),
                Number(Doc.Child(record, "rotation")).value_or(0),
                flipped && flipped->First != orvexreader::NoItem && Doc.Text(Doc.At(flipped->First)) == "True"};
    }
    TPlacementMap MapOf(const TItem& record) const { return orvexreader::MapOf(PlacementOf(record)); }

    static TPlacementMap After(const TPlacementMap& outer, const TPlacementMap& in) {
        return {outer.A * in.A + outer.B * in.C, outer.A * in.B + outer.B * in.D, outer.C * in.A + outer.D * in.C,
                outer.C * in.B + outer.D * in.D, outer.A * in.E + outer.B * in.F + outer.E,
                outer.C * in.E + outer.D * in.F + outer.F};
    }

    template <typename F>
    void Check(const std::map<std::string, THostText>& host, const std::string& name, const TItem& record,
               const TPlacementMap& place, F check) const {
        const auto text = host.find(name);
        ASSERT_NE(text, host.end()) << "the file has a text the host does not: " << name;
        const auto height = Heights.find(Reference(record, "textStyleRef"));
        ASSERT_NE(height, Heights.end()) << name;
        const double h = height->second, length = static_cast<double>(text->second.Length) * h * 2 / 3;
        const TPlacementMap map = After(place, MapOf(record));
        TBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {length, 0.0}, {0.0, h}, {length, h}}) {
            const double px = map.A * x + map.B * y + map.E, py = map.C * x + map.D * y + map.F;
            box = {std::min(box.Left, px), std::min(box.Bottom, py), std::max(box.Right, px), std::max(box.Top, py)};
        }
        check(name, box);
    }

    const TDocument& Doc;
    const TItem* Design = nullptr;
    std::map<std::string, double> Heights;
    std::map<std::string, const TItem*> Patterns;
};

TEST(TextsExport, EveryTextReadBackLiesWhereTheHostHasIt) {
    const fs::path dir = fs::temp_directory_path() / ("texts-export-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp");
    const std::string board = Board();
    std::ofstream(dir / "board.json") << board;
    const fs::path target = dir / "board.pcb";
    const testsupport::TCommandResult run = testsupport::RunCommand(
        "TMPDIR='" + (dir / "tmp").string() + "' '" PCBHOST "' export '" + (dir / "board.json").string() + "' '" +
        target.string() + "' 2>&1");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));

    std::string text, error;
    ASSERT_TRUE(orvexreader::LoadFile(target.string(), text, error)) << error;
    orvexreader::TDiagnostics diagnostics;
    const TDocument document = orvexreader::Parse(std::move(text), diagnostics);
    std::map<std::string, THostText> host = HostTexts(Open(board));
    ASSERT_EQ(host.size(), 6u + 10 * 4);

    // Lengths are written to a thousandth of a mil.
    constexpr double Near = 0.002;
    TFileTexts(document).ForEachText(host, [&](const std::string& name, const TBox& box) {
        THostText& expected = host.at(name);
        expected.Found = true;
        EXPECT_NEAR(box.Left, expected.Box.Left, Near) << name;
        EXPECT_NEAR(box.Bottom, expected.Box.Bottom, Near) << name;
        EXPECT_NEAR(box.Right, expected.Box.Right, Near) << name;
        EXPECT_NEAR(box.Top, expected.Box.Top, Near) << name;
    });
    for (const auto& [name, expected] : host) EXPECT_TRUE(expected.Found) << "not in the file: " << name;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace hostpcb::test
