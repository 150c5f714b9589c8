// Command tables: the commands a server module offers by name, and the table
// of this library's module "SaveVORNPCB".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/ParameterString.h"
#include "shell/HostClient.h"

namespace shell {

// Runs one command for the context view with the caller's parameter string.
using TCommandHandler = void (*)(host::IHostView* context, common::TParameterBuffer& parameters);

struct TCommand {
    std::string Name;
    TCommandHandler Handler = nullptr;
};

// Kept sorted by name, names compared without regard to case, so that a
// look-up is a binary search.
class TCommandTable {
public:
    // A name already in the table (in any case) keeps its first handler.
    void Add(std::string_view name, TCommandHandler handler);
    // None for a name not in the table.
    const TCommand* Find(std::string_view name) const;
    const std::vector<TCommand>& Commands() const { return Entries; }

private:
    std::vector<TCommand> Entries;
};

// "SaveVORNPCBFile" and "SaveVORNLibrary".
TCommandTable SaveVORNPCBCommands();

}  // namespace shell
