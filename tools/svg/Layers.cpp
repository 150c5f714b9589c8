/*
 * Describes how each layer number of a picture is drawn: its label, colour, opacity and paint
 * rank. Layer definitions come from Define; a number without one falls back to the format's
 * standard name. Look picks a look in a fixed order: first the fixed look for a known name, then
 * the plane or inner-signal rules by name prefix or layer type, and last a drawing colour cycled
 * by number. Find turns a name into a number. Drawn and InPaintOrder give the list that
 * Picture.cpp paints.
 */
#include "Layers.h"

#include <algorithm>

#include "reader/Reader.h"

namespace orvexsvg {

namespace {

// The format's twenty standard layers, numbered as every file numbers them.
constexpr const char* StandardNames[] = {"TOP",      "Bottom",   "Board", "Top Mask", "Bot Mask",
                                         "Top Silk", "Bot Silk", "Top Paste", "Bot Paste", "Top Assy",
                                         "Bot Assy", "INT1",     "INT2",  "INT3",     "INT4",
                                         "INT5",     "INT6",     "INT7",  "INT8",     "MECH4"};

// Indexed by the inner layer's number minus one and cycled every eight, so INT9 would share INT1's
// colour.
constexpr const char* InnerColours[] = {"#e0a030", "#40b050", "#d05cb0", "#30b0c0",
                                        "#b0b030", "#8a6ae0", "#e06a6a", "#60a0ff"};
// Cycled by layer number modulo six for layers that no other rule matches.
constexpr const char* DrawingColours[] = {"#d070a0", "#a0d070", "#70a0d0", "#d0a070", "#a070d0", "#70d0a0"};

// A look fixed by layer name; Rank is the paint position, where lower ranks are painted first.
struct TFixedLook {
    const char* Name;
    const char* Colour;
    double Opacity;
    int Rank;
};

// Seen from the top: bottom assembly, paste, mask, silk and copper first,
// planes and inner layers, top copper, mask, paste, silk, assembly, the
// other drawing layers, and the board outline over all.
constexpr TFixedLook FixedLooks[] = {
    {"TOP", "#d83a3a", 0.8, 20},         {"Bottom", "#3d68e0", 0.8, 5},     {"Board", "#f0d000", 1, 30},
    {"Top Mask", "#b458d6", 0.35, 22},   {"Bot Mask", "#7a5cc8", 0.35, 2},  {"Top Silk", "#f2f2f2", 1, 24},
    {"Bot Silk", "#c7a3ea", 1, 3},       {"Top Paste", "#a8a8a8", 0.5, 23}, {"Bot Paste", "#7d7d7d", 0.5, 1},
    {"Top Assy", "#5fd3d3", 1, 25},      {"Bot Assy", "#3a9191", 1, 0},
};

// True only when name is prefix (compared by SameName) followed by at least one digit and nothing
// else, with the digits in number: "INT12" gives 12, while "INT" and "INT1a" give false. Parsing
// stops once the value passes 1000, which keeps it far from overflow.
bool StartsWith(std::string_view name, std::string_view prefix, int64_t& number) {
    if (name.size() <= prefix.size() || !orvexreader::SameName(name.substr(0, prefix.size()), prefix)) return false;
    number = 0;
    for (const char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9' || number > 1000) return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

}  // namespace

// emplace leaves an existing entry untouched, so a repeated layerDef for a number is ignored.
void TLayerTable::Define(int64_t number, std::string_view name, std::string_view type) {
    Definitions.emplace(number, TDefinition{std::string(name), std::string(type)});
}

// Finds the name and type from the layerDef, or else from the standard names. It then overrides
// the defaults with the first matching rule and returns early for a fixed look.
TLayerLook TLayerTable::Look(int64_t number) const {
    TLayerLook look;
    look.Number = number;
    const auto definition = Definitions.find(number);
    std::string name, type;
    if (definition != Definitions.end()) {
        name = definition->second.Name;
        type = definition->second.Type;
        look.Label = name;
    } else {
        // Only numbers 1 to 20 have a standard name; any other undefined number is labelled "layer
        // N".
        if (number >= 1 && number <= 20) name = StandardNames[number - 1];
        look.Label = name.empty() ? "layer " + std::to_string(number) : name;
        // The note appears only when the file defines layers at all, because a file without
        // layerDefs relies wholly on the standard numbering.
        if (!Definitions.empty()) look.Label += " (no layerDef)";
    }
    // Other drawing layers (mechanical, drill drawing, ...) in turn by their number.
    look.Colour = DrawingColours[static_cast<uint64_t>(number) % std::size(DrawingColours)];
    // Rank 26 puts these layers above top assembly (25) and below the board outline (30).
    look.Rank = 26;
    for (const TFixedLook& fixed : FixedLooks) {
        if (orvexreader::SameName(name, fixed.Name) || (name == "BOARD" && std::string_view(fixed.Name) == "Board")) {
            look.Colour = fixed.Colour;
            look.Opacity = fixed.Opacity;
            look.Rank = fixed.Rank;
            return look;
        }
    }
    int64_t index = 0;
    if (StartsWith(name, "PLANE", index) || type == "Plane") {
        look.Colour = "#2fa37a";
        look.Opacity = 0.5;
        look.Rank = 8;
    } else if (StartsWith(name, "INT", index) || type == "Signal") {
        // index is zero for a Signal-typed layer whose name has no INT digits, so it takes the
        // first colour, as INT1 does.
        look.Colour = InnerColours[static_cast<size_t>(std::max<int64_t>(index - 1, 0)) % std::size(InnerColours)];
        look.Opacity = 0.8;
        look.Rank = 10;
    }
    return look;
}

// Layer definitions are searched in ascending number order before the standard names, so a defined
// name wins over a standard name, and the lowest number wins among duplicate names.
std::optional<int64_t> TLayerTable::Find(std::string_view name) const {
    for (const auto& [number, definition] : Definitions)
        if (orvexreader::SameName(definition.Name, name)) return number;
    for (size_t i = 0; i < std::size(StandardNames); ++i)
        if (orvexreader::SameName(StandardNames[i], name)) return static_cast<int64_t>(i + 1);
    return std::nullopt;
}

// The map keeps the result in ascending number order, and layers whose content string is empty are
// left out.
std::vector<TLayerLook> TLayerTable::Drawn(const std::map<int64_t, std::string>& contents) const {
    std::vector<TLayerLook> layers;
    for (const auto& [number, elements] : contents)
        if (!elements.empty()) layers.push_back(Look(number));
    return layers;
}

// The sort is stable so that layers of equal rank, such as all rank-26 drawing layers, stay in
// number order.
std::vector<TLayerLook> TLayerTable::InPaintOrder(std::vector<TLayerLook> layers) {
    std::stable_sort(layers.begin(), layers.end(), [](const TLayerLook& a, const TLayerLook& b) { return a.Rank < b.Rank; });
    return layers;
}

}  // namespace orvexsvg
