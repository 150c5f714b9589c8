// Reads KiCad's board files (.kicad_pcb) and footprint files (.kicad_mod, a
// .pretty folder of them) into a board description: the document the
// description loader reads, so that a KiCad board enters the host's
// database on the same path as a description, and `pcbhost convert` writes
// that description out. docs/kicad-input.md gives the mapping.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/DescriptionMaker.h"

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

// What reading a file approximated and skipped.
struct Notes {
    std::vector<Approximation> approximations;
    // Tokens of newer versions skipped: "FILE:LINE: unknown token ...".
    std::vector<std::string> skipped;
};

// A fault of the input: "FILE:LINE:COLUMN: what is wrong".
struct ReadError : hostpcb::DescriptionError {
    using hostpcb::DescriptionError::DescriptionError;
};

// A KiCad file read: the board description it makes, each value made when
// it is asked for (a fault of the file found then is a ReadError).
class Description : public hostpcb::DescriptionMaker {
public:
    // The whole description into `tree`, finished, as `convert` writes it.
    virtual void Whole(hostpcb::JsonTree& tree) = 0;
    // What the values made so far approximated and skipped, in the order
    // of the file: all of it once the whole description is made.
    virtual Notes Noted() const = 0;
};

// The file or folder at `path`, parsed; throws ReadError.
std::unique_ptr<Description> Read(const std::string& path);

// A board or footprint file from its text, without a project file; `name`
// names it in messages.
std::unique_ptr<Description> ReadText(const std::string& name, const std::string& text);

// The lines the load prints: one per kind ("13 oblong holes held as round
// holes"), or one per object when `each`, then the skipped tokens.
std::vector<std::string> Summary(const Notes& notes, bool each);

}  // namespace kicad
