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
// - every value a reader needs is usable: numbers finite in their unit,
//   lengths and widths that cannot be negative not negative, whole numbers
//   whole, points with both coordinates, words of the format's enumerations
//   (file units, shape types, flags ...) known, and no pattern definition
//   placing itself, directly or through others.
// A file whose first line is not the magic line is no file of the format:
// that one error is reported and nothing else. Bare LF line ends are one
// error with their count, not one per line.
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
    bool OrvexFile = true;  // false: line 1 is not the magic line, nothing checked beyond it
    bool Balanced = true;   // false: parentheses unpaired, nothing checked beyond the reader
    bool PcbDesign = false;  // holds a netlist or a pcbDesign section
    TCounts Counts;
    std::vector<orvexreader::TDiagnostic> Findings;  // by line and column
    size_t Errors = 0, Warnings = 0, Notes = 0;
    size_t Dropped = 0;  // findings counted but not kept
};

TResult CheckText(std::string text);
// A regular file only (ReadFile of Input.h): a directory, device or FIFO, or a
// file too large to hold, is unreadable.
TResult CheckFile(const std::string& path);

// The findings as orvexcheck prints them: "FILE:LINE:COL: error: ...",
// "... warning: ..." and "... note: ..." lines, then one summary line; with
// `summaryOnly` the summary line alone.
std::string Report(std::string_view fileName, const TResult& result, bool summaryOnly = false);

// The same as one JSON object: {"file", "readable", then either "error" or
// "checked" (false with a "reason": "not an Orvex file", "unbalanced
// parentheses"; when true "kind": "PCB design" or "library only", "counts"),
// "findings" (each "line", "column", "severity", "message"; line and column 0
// for the whole file or line), "more" (findings counted but not listed),
// "errors", "warnings", "notes"}; with `summaryOnly` no findings.
std::string ReportJson(std::string_view fileName, const TResult& result, bool summaryOnly = false);

// A text as a JSON string, quotes included; bytes that are no UTF-8 are
// taken as Latin-1.
std::string JsonString(std::string_view text);

}  // namespace orvexcheck
