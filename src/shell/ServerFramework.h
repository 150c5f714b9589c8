// The plug-in's side of the host's plug-in framework (PluginFramework.h): the
// base of a server module, the launcher that runs its commands, and the
// process control around a command.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "shell/ComTable.h"
#include "shell/PluginFramework.h"

namespace shell {

// A command's result does not fit into the caller's parameter buffer.
class EParameterBufferTooSmall : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host's status code for an error raised inside the plug-in.
int32_t StatusOf(std::exception_ptr error);

// The process control after a command: the host refreshes its status display
// through the current view, or, without one, clears status-bar panels 1 to 3.
void RefreshStatusDisplay();

class TCommandLauncher final : public host::ICommandTable {
public:
    explicit TCommandLauncher(TCommandTable table) : Table(std::move(table)) {}

    int32_t PCBAPI_CALL GetCommandCount() override;
    int32_t PCBAPI_CALL GetCommandName(int32_t index, char* buffer, int32_t size) override;
    int32_t PCBAPI_CALL LaunchCommand(const char* name, char* parameters, int32_t size,
                                      host::IHostView* context) override;

private:
    // The table's command names, for a message.
    std::string CommandNames() const;

    TCommandTable Table;
};

// A server module of this library. Creating one makes its client the
// library's HostClient; a module needs a client, so none is an invalid
// argument. Derived modules supply the factory of server documents.
class TServerModule : public host::IPluginServerModule {
public:
    TServerModule(host::IHostClient* client, std::string name, TCommandTable commands);
    TServerModule(const TServerModule&) = delete;
    TServerModule& operator=(const TServerModule&) = delete;

    int32_t PCBAPI_CALL GetName(char* buffer, int32_t size) override;
    host::IPcbServerObjects* PCBAPI_CALL GetPcbObjects() override { return nullptr; }
    host::ICommandTable* PCBAPI_CALL GetCommandTable() override { return &Launcher; }
    void PCBAPI_CALL Release() override { delete this; }

protected:
    virtual ~TServerModule() = default;

private:
    std::string Name;
    TCommandLauncher Launcher;
};

}  // namespace shell
