// The host's plug-in framework as a plug-in meets it: the plug-in publishes a
// server module through its exported ServerFactory, and the host runs the
// module's commands by name through the module's command table.
//
// This header is the contract between the two sides, in the form of
// HostClient.h: abstract interfaces called across the module boundary with
// the host's calling convention, texts as zero-terminated 8-bit strings. The
// plug-in never links against the host: the host hands its client to
// ServerFactory, the plug-in hands its module back, and each side calls the
// other only through these interfaces.
//
// Ownership: the module and its command table belong to the plug-in. The host
// holds the module from ServerFactory until it calls Release; the command
// table lives as long as the module. No exception crosses the boundary: a
// failure inside the plug-in comes back as a status code.
#pragma once

#include <cstdint>

#include "shell/HostClient.h"

namespace host {

// Status codes: 0 success; a failure has its top bit set (the host's error
// code form: failure bit, facility, code).
constexpr int32_t StatusOk = 0;
constexpr int32_t StatusFailed = static_cast<int32_t>(0x80004005);
constexpr int32_t StatusInvalidPointer = static_cast<int32_t>(0x80004003);
constexpr int32_t StatusOutOfMemory = static_cast<int32_t>(0x8007000E);
constexpr int32_t StatusInvalidArgument = static_cast<int32_t>(0x80070057);
constexpr int32_t StatusBufferTooSmall = static_cast<int32_t>(0x8007007A);

class ICommandTable {
public:
    // The commands in the table's order: sorted by name, case ignored.
    virtual int32_t PCBAPI_CALL GetCommandCount() = 0;
    virtual int32_t PCBAPI_CALL GetCommandName(int32_t index, char* buffer, int32_t size) = 0;
    // Runs the command of that name (case ignored) for the context view. The
    // caller's parameter string is in `parameters`, a buffer of `size`
    // characters that the command may rewrite; it never writes past `size`
    // characters, terminator included. A name not in the table does nothing.
    // After a command the host's status display is refreshed. Returns
    // StatusOk, or the status code of a failure inside the command.
    virtual int32_t PCBAPI_CALL LaunchCommand(const char* name, char* parameters, int32_t size,
                                              IHostView* context) = 0;

protected:
    ~ICommandTable() = default;
};

// A plug-in's server module: the host's server-module interface (its name;
// no PCB objects) with what the framework adds.
class IPluginServerModule : public IServerModule {
public:
    virtual ICommandTable* PCBAPI_CALL GetCommandTable() = 0;
    // The factory of the server's own documents: a new document of the kind
    // for the file, or none for a server without documents.
    virtual IHostDocument* PCBAPI_CALL CreateServerDocument(const char* kind, const char* fileName) = 0;
    // The host is done with the module; the module frees itself.
    virtual void PCBAPI_CALL Release() = 0;

protected:
    ~IPluginServerModule() = default;
};

// Exported by a plug-in as "ServerFactory": creates its server module for the
// host's client and stores it at `*module`. Returns StatusOk; on failure an
// error code, with `*module` left none.
using ServerFactory_t = int32_t(PCBAPI_CALL*)(IHostClient* client, IPluginServerModule** module);

}  // namespace host
