// Reads KiCad's board files (.kicad_pcb) and footprint files (.kicad_mod, a
// .pretty folder of them) into a board description: the document the
// description loader reads, so that a KiCad board enters the host's
// database on the same path as a description, and `pcbhost convert` writes
// that description out. docs/kicad-input.md gives the mapping.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/JsonTree.h"

namespace kicad {

enum class InputKind { None, Board, Footprints };

// What `path` holds: a board (its first token is "(kicad_pcb"), footprints
// (a .pretty folder, or a file whose first token is "(footprint" or
// "(module"), or neither.
InputKind KindOf(const std::string& path);

// Something KiCad has that the host holds only approximately.
struct Approximation {
    std::string kind;    // "oblong holes held as round holes"
    std::string object;  // "pad J1-3 (line 812)"
};

struct Reading {
    // The description, finished once read.
    std::unique_ptr<hostpcb::JsonTree> description = std::make_unique<hostpcb::JsonTree>();
    std::vector<Approximation> approximations;
    // Tokens of newer versions skipped: "FILE:LINE: unknown token ...".
    std::vector<std::string> skipped;
};

// A fault of the input: "FILE:LINE:COLUMN: what is wrong".
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The description of the board or footprints at `path`; throws ReadError.
Reading Read(const std::string& path);

// The description of a board or footprint file from its text, without a
// project file; `name` names it in messages.
Reading ReadText(const std::string& name, const std::string& text);

// The lines the load prints: one per kind ("13 oblong holes held as round
// holes"), or one per object when `each`, then the skipped tokens.
std::vector<std::string> Summary(const Reading& reading, bool each);

}  // namespace kicad
