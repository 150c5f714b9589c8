// The output layers of a picture: their names from the file's layer
// definitions, the colours a board designer expects of them, and the order
// in which they are painted (seen from the top: bottom layers first).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvexsvg {

inline constexpr const char* BackgroundColour = "#101418";
inline constexpr const char* HoleColour = "#3a3f44";
inline constexpr const char* MarkerColour = "#ff8c00";

struct TLayerLook {
    int64_t Number = 0;
    std::string Label;  // what the viewer shows: the layerDef's name
    const char* Colour = "#9aa0a6";
    double Opacity = 1;
    int Rank = 0;  // paint order, bottom first
};

class TLayerTable {
public:
    // A layerDef of the file; the first definition of a number holds.
    void Define(int64_t number, std::string_view name, std::string_view type);
    // How a layer is drawn. A number without layerDef gets the format's
    // standard name for it (when it has one) and, in a file that defines
    // layers, a note that its definition is missing.
    TLayerLook Look(int64_t number) const;
    bool Defines(int64_t number) const { return Definitions.count(number) != 0; }
    // The number of the layer of that name (case does not matter): a
    // layerDef's, else one of the format's standard names.
    std::optional<int64_t> Find(std::string_view name) const;
    // The layers that hold something, by number.
    std::vector<TLayerLook> Drawn(const std::map<int64_t, std::string>& contents) const;
    static std::vector<TLayerLook> InPaintOrder(std::vector<TLayerLook> layers);

private:
    struct TDefinition {
        std::string Name, Type;
    };
    std::map<int64_t, TDefinition> Definitions;
};

}  // namespace orvexsvg
