// What the walk through a footprint library collects of each footprint, and
// the numbered pads that its pattern definition leaves for its component
// definition.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/PcbApi.h"

namespace translator {

// One object of a footprint, with the kind and layer the writers dispatch on,
// read once when the footprint is collected.
struct TLibraryPrimitive {
    pcbapi::THandle Handle = 0;
    uint8_t Kind = 0;
    uint8_t Layer = 0;
};

// The extent of a footprint's objects relative to the footprint's origin.
// Taken off the origin, an extent may pass the range of a host length.
struct TFootprintExtents {
    int64_t Left = 0, Bottom = 0, Right = 0, Top = 0;
};

// One footprint of a library document, in the order of the walk.
struct TLibraryPattern {
    // The footprint's name as the host reports it.
    std::string Name;
    // Every object of the footprint, in host order.
    std::vector<TLibraryPrimitive> Primitives;
    // The names the file gives the footprint's pattern definition and its
    // component definition (upper case, not yet escaped): the base name is the
    // original name, the definition name the base with a counter, unique in
    // the file.
    std::string PatternBaseName, PatternDefName;
    std::string CompDefBaseName, CompDefName;
};

// The pads of one footprint in pad-name order: first each pad's name, then,
// once the pattern is written, its pad number in decimal.
struct TComponentPads {
    std::vector<std::pair<std::string, pcbapi::THandle>> Pads;
};

// The order of pad names: natural and without regard to case. Numbers
// compare by value (a longer run of digits is larger); the punctuation of
// codes 58 to 64, 91 to 96 and 123 to 126 sorts before the space and the other
// punctuation, which sort before digits, which sort before letters. -1, 0 or 1.
int PadNameCompare(std::string_view a, std::string_view b);

}  // namespace translator
