/*
 * Implements the module base and the command launcher that the host calls through. Constructing a
 * TServerModule stores its client in ModuleState, and other host calls in the library go through
 * that client. The launcher owns the command table. LaunchCommand finds a command by name and runs
 * its handler over the caller's parameter buffer. It then turns any exception into a status code
 * through StatusOf and refreshes the host's status display. CopyOut follows the host's text-result
 * convention for every name handed out.
 */
#include "shell/ServerFramework.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/Strings.h"
#include "shell/FileHelpers.h"
#include "shell/ModuleState.h"

namespace shell {
namespace {

// It copies at most size - 1 characters and always terminates them. For example, "SaveVORNPCB" (11
// characters) with size 8 gives "SaveVOR" and returns 7. A null buffer or a size of zero or less
// writes nothing and returns 0.
int32_t CopyOut(const std::string& text, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

host::IHostClient* RequireClient(host::IHostClient* client) {
    if (!client) throw std::invalid_argument("a server module needs the host's client");
    return client;
}

}  // namespace

// An invalid_argument, such as RequireClient's missing client, maps to StatusInvalidArgument. Any
// other exception, including one not derived from std::exception, maps to StatusFailed.
int32_t StatusOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EParameterBufferTooSmall&) {
        return host::StatusBufferTooSmall;
    } catch (const std::bad_alloc&) {
        return host::StatusOutOfMemory;
    } catch (const std::invalid_argument&) {
        return host::StatusInvalidArgument;
    } catch (...) {
        return host::StatusFailed;
    }
}

void RefreshStatusDisplay() {
    host::IHostClient* client = ModuleState().HostClient;
    if (!client) return;
    if (host::IHostView* view = client->GetCurrentView()) {
        client->UpdateStatusDisplay(view);
        return;
    }
    for (int32_t panel = 1; panel <= 3; ++panel) client->SetStatusBarText(panel, "");
}

std::string TCommandLauncher::CommandNames() const {
    std::string names;
    for (const TCommand& command : Table.Commands()) names += (names.empty() ? "" : ", ") + command.Name;
    return names;
}

int32_t TCommandLauncher::GetCommandCount() { return static_cast<int32_t>(Table.Commands().size()); }

int32_t TCommandLauncher::GetCommandName(int32_t index, char* buffer, int32_t size) {
    // An out-of-range index gives empty text and returns 0 rather than failing.
    if (index < 0 || index >= GetCommandCount()) return CopyOut("", buffer, size);
    return CopyOut(Table.Commands()[static_cast<size_t>(index)].Name, buffer, size);
}

// The status display is refreshed also after a command that failed: what the
// command changed before it failed shows either way.
int32_t TCommandLauncher::LaunchCommand(const char* name, char* parameters, int32_t size, host::IHostView* context) {
    // A name the module does not know is a caller's mistake (a misspelt
    // command in a script): it fails and says so rather than doing nothing.
    const TCommand* command = name ? Table.Find(name) : nullptr;
    if (!command) {
        try {
            // In the host's test mode ShowErrorBox writes the text to standard output and ends the
            // process, so no status is returned then.
            ShowErrorBox("Unknown command " + common::PrintableText(name ? name : "") +
                         " - this server's commands are " + CommandNames());
        } catch (...) {
            // The status code says it all the same.
        }
        return host::StatusInvalidArgument;
    }
    int32_t status = host::StatusOk;
    try {
        // The handler writes its results through this wrapper over the caller's buffer and size;
        // an EParameterBufferTooSmall raised inside becomes StatusBufferTooSmall.
        common::TParameterBuffer buffer(parameters, size);
        command->Handler(context, buffer);
    } catch (...) {
        status = StatusOf(std::current_exception());
    }
    try {
        RefreshStatusDisplay();
    } catch (...) {
        // A refresh failure is reported only when the command itself succeeded, so the command's
        // own failure status is never overwritten.
        if (status == host::StatusOk) status = StatusOf(std::current_exception());
    }
    return status;
}

TServerModule::TServerModule(host::IHostClient* client, std::string name, TCommandTable commands)
    : Name(std::move(name)), Launcher(std::move(commands)) {
    // RequireClient throws before the assignment, so a null client leaves the library's previous
    // HostClient in place.
    ModuleState().HostClient = RequireClient(client);
}

int32_t TServerModule::GetName(char* buffer, int32_t size) { return CopyOut(Name, buffer, size); }

}  // namespace shell
