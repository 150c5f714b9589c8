/*
 * Maps host layer values to names and back, sorts them into classes and swaps them between board
 * sides. Values up to 82 are ids of a fixed table. Named ids come from FixedLayers, and the
 * numbered families occupy fixed id ranges. Higher positions of a family are a family base in the
 * bits above the low 16, with the position in the low 16 bits. LayerName and LayerFromName walk
 * the same ranges in opposite directions, and the class tests look only at id ranges and base
 * bits.
 */
#include "Layers.h"

#include <array>
#include <cctype>
#include <charconv>

namespace hostpcb {
namespace {

using namespace pcbapi;

// Names of the ids that are not numbered families.
struct FixedLayer {
    // A host value with its name, as LayerName writes it and as LayerFromName matches it
    // regardless of case.
    THostLayer layer;
    const char* name;
};
// Searched front to back in both directions before any family range is tried.
constexpr std::array<FixedLayer, 23> FixedLayers{{
    {1, "TopLayer"},          {32, "BottomLayer"},     {33, "TopOverlay"},    {34, "BottomOverlay"},
    {35, "TopPaste"},         {36, "BottomPaste"},     {37, "TopSolder"},     {38, "BottomSolder"},
    {55, "DrillGuide"},       {56, "KeepOutLayer"},    {73, "DrillDrawing"},  {74, "MultiLayer"},
    {75, "ConnectLayer"},     {76, "BackGroundLayer"}, {77, "DRCErrorLayer"}, {78, "HighlightLayer"},
    {79, "GridColor1"},       {80, "GridColor10"},     {81, "PadHoleLayer"},  {82, "ViaHoleLayer"},
    {HostTopPadMaster, "TopPadMaster"}, {HostBottomPadMaster, "BottomPadMaster"}, {HostDRCDetails, "DRCDetails"},
}};

// Unequal lengths end the test before any byte is looked at; otherwise each byte goes through
// std::tolower as an unsigned char, because a negative char value is not a valid argument to
// tolower.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The number after a family prefix ("MidLayer12" -> 12), none when the name
// does not start with the prefix or the rest is no plain number.
std::optional<int> FamilyNumber(std::string_view name, std::string_view prefix) {
    // A name no longer than the prefix has no digits, and this test also keeps digits[0] below
    // from reading an empty view.
    if (name.size() <= prefix.size() || !EqualNoCase(name.substr(0, prefix.size()), prefix)) return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    // Four or more digits, or a leading zero, are refused, so "MidLayer012" and "MidLayer0" name
    // nothing and each number has one spelling.
    if (digits.size() > 3 || digits[0] == '0') return std::nullopt;
    int n = 0;
    // from_chars must consume every remaining byte: "MidLayer3x" stops at 'x' and is refused.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

}  // namespace

// Fixed names are tried first, then the three numbered families inside the id table. For example,
// id 2 is MidLayer1, id 39 is InternalPlane1 and id 57 is Mechanical1.
std::string LayerName(THostLayer layer) {
    for (const auto& f : FixedLayers)
        if (f.layer == layer) return f.name;
    if (layer >= 2 && layer <= 31) return "MidLayer" + std::to_string(layer - 1);
    if (layer >= 39 && layer <= 54) return "InternalPlane" + std::to_string(layer - 38);
    if (layer >= 57 && layer <= 72) return "Mechanical" + std::to_string(layer - 56);
    // Beyond the table a value splits into a family base (the bits above the low 16) and a
    // position (the low 16 bits).
    int n = layer & 0xFFFF;
    switch (layer & ~0xFFFF) {
    case HostMidLayerBase:
        // Position 32 and up continue the mid layers past the table's 30. Position 36 is
        // MidLayer35, the inverse of LayerFromName's base + n + 1.
        if (n >= 32 && n <= HostMaxSignalPosition - 1) return "MidLayer" + std::to_string(n - 1);
        break;
    case HostInternalPlaneBase:
        // Planes and mechanical layers beyond the table start at position 17, where the table's 16
        // stop, and their position is their number.
        if (n >= 17 && n <= HostMaxInternalPlane) return "InternalPlane" + std::to_string(n);
        break;
    case HostMechanicalLayerBase:
        if (n >= 17 && n <= HostMaxMechanicalLayer) return "Mechanical" + std::to_string(n);
        break;
    default:
        break;
    }
    // Any other value, including a family base with a position that the table range already covers
    // (such as mid base + 5), names no layer.
    return "";
}

// Works in the reverse direction of LayerName: fixed names first, then each family by its number.
// Low numbers map to table ids and higher ones to base plus position.
std::optional<THostLayer> LayerFromName(std::string_view name) {
    for (const auto& f : FixedLayers)
        if (EqualNoCase(name, f.name)) return f.layer;
    if (auto n = FamilyNumber(name, "MidLayer")) {
        // MidLayer1 to MidLayer30 are ids 2 to 31. From MidLayer31 on, the value is the mid base
        // plus number + 1, so MidLayer31 is base + 32.
        if (*n <= 30) return *n + 1;
        if (*n <= HostMaxSignalPosition - 2) return HostMidLayerBase + *n + 1;
    }
    if (auto n = FamilyNumber(name, "InternalPlane")) {
        // InternalPlane1 to 16 are ids 39 to 54; below, Mechanical1 to 16 are ids 57 to 72 in the
        // same way.
        if (*n <= 16) return *n + 38;
        if (*n <= HostMaxInternalPlane) return HostInternalPlaneBase + *n;
    }
    if (auto n = FamilyNumber(name, "Mechanical")) {
        if (*n <= 16) return *n + 56;
        if (*n <= HostMaxMechanicalLayer) return HostMechanicalLayerBase + *n;
    }
    // A number above the family's maximum, or a name of no family, gives none.
    return std::nullopt;
}

// Ids 1 to 32 run from TopLayer through the table's mid layers to BottomLayer; any position under
// the mid base counts as well.
bool IsSignalLayer(THostLayer layer) {
    return (layer >= 1 && layer <= 32) || (layer & ~0xFFFF) == HostMidLayerBase;
}

bool IsInternalPlane(THostLayer layer) {
    return (layer >= FirstPlaneId && layer <= LastPlaneId) || (layer & ~0xFFFF) == HostInternalPlaneBase;
}

bool IsElectricalLayer(THostLayer layer) { return IsSignalLayer(layer) || IsInternalPlane(layer); }

bool IsCopperOrMulti(THostLayer layer) { return IsElectricalLayer(layer) || layer == MultiLayer; }

static bool IsMechanical(THostLayer layer) {
    return (layer >= 57 && layer <= 72) || (layer & ~0xFFFF) == HostMechanicalLayerBase;
}

// A filter is 0 or a class value, tested with the predicates above, or else a single layer,
// matched by equality.
bool LayerMatches(THostLayer filter, THostLayer layer) {
    switch (filter) {
    case 0:
    case HostAllLayers:
        return true;
    case HostMidLayers:
        // Of the signal layers, only the two outer ones are left out.
        return IsSignalLayer(layer) && layer != TopLayer && layer != BottomLayer;
    case HostSignalLayers:
        return IsSignalLayer(layer);
    case HostInternalPlaneLayers:
        return IsInternalPlane(layer);
    case HostElectricalLayers:
        return IsElectricalLayer(layer);
    case HostMechanicalLayers:
        return IsMechanical(layer);
    default:
        return filter == layer;
    }
}

// Swaps each top/bottom pair of copper, overlay, paste and solder ids. Mid layers, planes,
// mechanical layers and every other value stay as they are; for example, 35 (TopPaste) becomes 36
// (BottomPaste).
THostLayer FlippedLayer(THostLayer layer) {
    switch (layer) {
    case 1: return 32;
    case 32: return 1;
    case 33: return 34;
    case 34: return 33;
    case 35: return 36;
    case 36: return 35;
    case 37: return 38;
    case 38: return 37;
    default: return layer;
    }
}


}  // namespace hostpcb
