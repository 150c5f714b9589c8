// The work of each fuzz target, one function per target. The libFuzzer
// programs (built with clang by `make fuzz`) call them with generated input;
// the replay test of the ordinary test suite calls them with every file of the
// corpus and every reproducer, so that a fault once found stays fixed.
//
// A harness returns normally for any input. A fault shows as a sanitizer
// report, a crash, or an abort where a harness finds an invariant broken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzharness {

// The host's loader reads the bytes as a board description into a database
// of its own.
void LoadDescription(const uint8_t* data, size_t size);

// The KiCad reader reads the bytes as a board or footprint file; what it
// makes is loaded into a database of its own.
void LoadKicad(const uint8_t* data, size_t size);

// The plug-in's parameter-string parser reads the bytes, looks names up and
// rebuilds the string.
void ParseParameters(const uint8_t* data, size_t size);

// How the negative-coordinates dialog is answered in an export.
enum class TNegativeCoords { LeaveAsIs, Skip, Shift };

// Opens the bytes as a board description in the host's PCB editor module,
// loaded into this process, and, when it loads, exports the board through the
// plug-in's entry point into a scratch directory, the harness standing in for
// the host program with every function an export uses. A board the editor
// accepts must come out as a placed file and report, with no temporary file
// left, the magic line naming the target and no error from the output
// checker.
void ExportDescription(const uint8_t* data, size_t size, TNegativeCoords answer);

}  // namespace fuzzharness
