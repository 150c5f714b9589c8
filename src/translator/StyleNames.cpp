/*
 * Builds the name stems of pad, via and text styles from sizes rounded to whole mils, and turns
 * host codes into the words the style writers print. It also holds the style lists shared by the
 * exporters. Each list is a vector of name and representative handle, beside an index from the
 * upper-cased name to its position. AppendStyle keeps the two in step, and SearchStyles looks
 * candidates up through the index, so names that differ only in case count as one.
 */
#include "translator/StyleNames.h"

#include <algorithm>
#include <cmath>

#include "board/PCBProcs.h"
#include "common/Strings.h"
#include "common/TextFile.h"

namespace translator {
namespace {

using namespace pcb;

struct TShapeWords {
    std::string_view Letter;
    std::string_view TypeName;
};

// Indexed by the masked shape code. Several codes share a letter, such as "E" for Oval and
// Ellipse, so the letter alone does not tell them apart.
constexpr TShapeWords ShapeWords[] = {
    {"N", "MtHole"}, {"E", "Oval"},    {"S", "Rect"}, {"P", "Polygon"}, {"E", "Ellipse"},
    {"E", "Ellipse"}, {"D", "Direct"}, {"R", "RndRect"}, {"R", "Rect"}, {"RR", "RndRect"},
};
constexpr TShapeWords UnknownShapeWords = {"E", "Ellipse"};

const TShapeWords& WordsOf(uint8_t shape) {
    // Example: code 0x85 masks to 5 and reads entry 5. Code 0x8C masks to 12, past the table, and
    // reads as UnknownShapeWords.
    const unsigned code = shape & 0x7Fu;
    return code < std::size(ShapeWords) ? ShapeWords[code] : UnknownShapeWords;
}

std::string SideOfSurfacePad(TLayerId layer) {
    if (layer == TopLayer) return "TOP";
    if (layer == BottomLayer) return "BOT";
    return "MID";
}

}  // namespace

std::string RoundedMils(TCoord length) {
    // One mil is 10000 host units. So 123456 gives "12", and 25000, exactly halfway, gives "2"
    // under the default rounding mode.
    return std::to_string(static_cast<long long>(std::nearbyint(length / 10000.0)));
}

std::string_view PadShapeLetter(uint8_t shape) { return WordsOf(shape).Letter; }
std::string_view PadShapeTypeName(uint8_t shape) { return WordsOf(shape).TypeName; }

std::string PadStyleBaseName(const TPcbPad& pad) {
    if (pad.Layer() != MultiLayer)
        return "EF" + RoundedMils(pad.TopXSize()) + "X" + RoundedMils(pad.TopYSize()) + SideOfSurfacePad(pad.Layer());
    uint8_t shape = 0;
    TCoord x = 0, y = 0;
    // Stack modes 0 and 1 take the top shape and sizes, and mode 2 takes those on TopLayer. Any
    // other mode yields the bare stem "P:".
    switch (pad.StackMode()) {
        case 0:
        case 1:
            shape = pad.TopShape();
            x = pad.TopXSize();
            y = pad.TopYSize();
            break;
        case 2:
            shape = pad.ShapeOnLayer(TopLayer);
            x = pad.XSizeOnLayer(TopLayer);
            y = pad.YSizeOnLayer(TopLayer);
            break;
        default:
            return "P:";
    }
    return "P:" + std::string(PadShapeLetter(shape)) + "X" + RoundedMils(x) + "Y" + RoundedMils(y) + "D" +
           RoundedMils(pad.HoleSize());
}

std::string ViaStyleBaseName(const TPcbVia& via) {
    const std::string size = RoundedMils(via.Size());
    return "V:EX" + size + "Y" + size + "D" + RoundedMils(via.HoleSize());
}

std::string ViaSpanSuffix(const TPcbVia& via) {
    const TLayerId lo = std::min(via.StartLayer(), via.EndLayer());
    const TLayerId hi = std::max(via.StartLayer(), via.EndLayer());
    const bool fromTop = lo == TopLayer, toBottom = hi == BottomLayer;
    // A via from TopLayer to BottomLayer has no suffix. One from TopLayer to a middle layer is
    // "_Blind", and one between two middle layers is "_Buried".
    if (fromTop && toBottom) return "";
    return fromTop || toBottom ? "_Blind" : "_Buried";
}

bool IsThroughVia(const TPcbVia& via) {
    return std::min(via.StartLayer(), via.EndLayer()) == TopLayer &&
           std::max(via.StartLayer(), via.EndLayer()) == BottomLayer;
}

std::string TextStyleBaseName(const TPcbText& text) {
    return "T:H" + RoundedMils(text.Size()) + "W" + RoundedMils(text.Width());
}

std::string_view FontFamilyName(int32_t fontId) {
    if (fontId == 2) return "Sanserif";
    if (fontId == 3) return "Serif";
    return "Modern";
}

std::string_view ThermalTypeName(const TPadCache& cache) {
    if (cache.ConnectionStyle == 0) return "NoConnect";
    if (cache.ConnectionStyle == 2) return "Direct";
    // Any connection style other than 0 and 2 is a relief: two spokes write "Thrm2", and any other
    // count writes "Thrm4_45".
    return cache.SpokeCount == 2 ? "Thrm2" : "Thrm4_45";
}

TReliefDiameters ReliefDiameters(TCoord holeSize, const TPadCache& cache) {
    // The values are widened before doubling, so a hole and expansion near the host maximum sum
    // past 32 bits without wrapping.
    const int64_t inside = int64_t{holeSize} + 2 * int64_t{cache.ReliefExpansion};
    return {inside, inside + 2 * int64_t{cache.AirGap}};
}

TStyleSearch SearchStyles(const std::vector<TStyleEntry>& styles, const TStyleIndex& index,
                          const std::function<std::string(int)>& candidate,
                          const std::function<bool(THandle)>& matches) {
    // The walk ends at the first candidate not in the index, or at the first whose style's
    // representative matches. An indexed name whose representative differs moves the walk on to
    // the next n.
    for (int n = 0;; ++n) {
        std::string name = candidate(n);
        const auto found = index.find(common::UpperCase(name));
        if (found == index.end()) return {false, std::move(name)};
        // The index's position also picks the entry in styles, so it must point inside that
        // vector, as AppendStyle keeps it.
        if (matches(styles[found->second].Handle)) return {true, std::move(name), found->second};
    }
}

bool NoOutputErrorPending() {
    // A pending error is passed on through SetIOError and reported as false.
    if (!common::IOResult()) return true;
    common::SetIOError();
    return false;
}

void AppendStyle(std::vector<TStyleEntry>& styles, TStyleIndex& index, const std::string& name,
                 THandle representative) {
    // The position is taken before push_back, so it names the entry being added. emplace keeps an
    // existing entry with the same upper-cased name.
    index.emplace(common::UpperCase(name), styles.size());
    styles.push_back({name, representative});
}

}  // namespace translator
