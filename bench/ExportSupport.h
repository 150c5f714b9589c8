// What the export benchmarks share: the host's PCB editor module loaded into
// the benchmark's own process, boards opened in it from a scratch folder, and
// the plug-in's export of the open board.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "host/pcb/HostPcbModule.h"

namespace bench {

// The host module's entry that opens a board description; the module is
// loaded, and the plug-in bound to it, on the first call.
HostPcb_OpenDocument_t OpenDocument();
// The host module's entry that lists (or counts) a board's objects; the
// module is loaded by OpenDocument.
HostPcb_ListObjects_t ListObjects();

// A board description opened in the host from a scratch folder of its own,
// and the file in that folder the benchmark exports to.
struct TOpenedBoard {
    std::filesystem::path Directory;
    std::string Target;  // empty when the host refused the description
};

// Writes `description` into the folder `name`_<pid> and opens it; when the
// host refuses it, the benchmark is skipped with the host's message.
TOpenedBoard OpenBoard(benchmark::State& state, std::string_view name, const std::string& description);

// Exports the open board to `target` once per iteration.
void ExportEachIteration(benchmark::State& state, const std::string& target);

}  // namespace bench
