// The checker of output files: reads a file with the format reader and tells
// whether it is well formed and whether every name it uses is defined.
//
// Beyond the reader's checks of bytes, lines, strings and parentheses:
// - the top level is (asciiHeader ...), (library "Library_1" ...) and, for a
//   PCB design, (netlist "Netlist_1" ...) and (pcbDesign "PcbDesign_1" ...),
//   in that order and nothing else; a file without the last two is a footprint
//   library file;
// - pad, via and text styles, pattern definitions, component definitions,
//   component instances, nets, net classes and layer numbers are each defined
//   once, names compared without regard to case;
// - every padStyleRef, viaStyleRef, textStyleRef, patternRef, compRef,
//   refDesRef, netNameRef, node and classNameRef names a definition, and a
//   component definition's numPins and numPads agree with its compPin records
//   and its padPinMap.
// Where the format writes a reference that a reader may still resolve - a
// layer number of the design's contents that has no layerDef, a
// class-to-class rule that names a net class by its full rather than its
// shortened name - the finding is a warning. A valid construct that a reader
// may not expect - a style or pattern of the library naming a layer number
// the design does not define - is a note, counted apart.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "reader/Reader.h"

namespace orvexcheck {

struct TCounts {
    size_t PadStyles = 0, ViaStyles = 0, TextStyles = 0, Patterns = 0, CompDefs = 0;
    size_t CompInsts = 0, Nets = 0, NetClasses = 0, Layers = 0;
};

struct TResult {
    bool Readable = true;
    std::string ReadError;  // why the file could not be read
    bool Balanced = true;    // false: parentheses unpaired, nothing checked beyond the reader
    bool PcbDesign = false;  // holds a netlist or a pcbDesign section
    TCounts Counts;
    std::vector<orvexreader::TDiagnostic> Findings;  // by line and column
    size_t Errors = 0, Warnings = 0, Notes = 0;
    size_t Dropped = 0;  // findings counted but not kept
};

TResult CheckText(std::string text);
TResult CheckFile(const std::string& path);

// The findings as orvexcheck prints them: "FILE:LINE:COL: error: ...",
// "... warning: ..." and "... note: ..." lines, then one summary line.
std::string Report(std::string_view fileName, const TResult& result);

}  // namespace orvexcheck
