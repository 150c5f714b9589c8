// The plug-in's server module as the host holds it: created through the
// plug-in's exported ServerFactory when the host loads the library, and
// released when the host is done with the library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Presenter.h"
#include "shell/PluginFramework.h"

namespace hostapp {

class TPluginServer {
public:
    // A plug-in without ServerFactory has no module; neither has one whose
    // factory failed (Status tells why).
    TPluginServer(void* plugin, host::IHostClient* client);
    ~TPluginServer();
    TPluginServer(const TPluginServer&) = delete;
    TPluginServer& operator=(const TPluginServer&) = delete;

    bool Exported = false;
    int32_t Status = host::StatusOk;
    host::IPluginServerModule* Module = nullptr;
};

// Runs COMMAND ("Command" or "Server:Command") of the module with a copy of
// PARAMETERS in a buffer of `bufferSize` characters, as the host's command
// system does, and prints the status and the parameter string afterwards
// (verbose: the module's commands first). Leaves the parameter string
// afterwards in `after`. Returns pcbhost's exit status.
int RunServerCommand(TPluginServer& server, const std::string& command, const std::string& parameters,
                     int32_t bufferSize, host::IHostView* context, std::FILE* out, TVerbosity verbosity,
                     std::string& after);

}  // namespace hostapp
