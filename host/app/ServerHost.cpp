/*
 * Drives a plug-in's server interface. TPluginServer looks up ServerFactory in the loaded module,
 * creates the server and releases it on destruction. RunServerCommand reads the server's name and
 * command list, resolves an optional "server:" prefix, launches one command in a zero-filled
 * parameter buffer and reads back what the command left there. It returns 0 on success, 2 for
 * problems found before the launch, and 4 when the factory or the command reports an error.
 */
#include "ServerHost.h"

#include <cstring>
#include <vector>

#include "HostOs.h"
#include "common/Strings.h"

namespace hostapp {
namespace {

// The text up to its terminator, never past the buffer.
std::string TextOf(const std::vector<char>& buffer) {
    // strnlen stops at the end of the buffer when the callee wrote no terminator.
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

template <typename Read>
std::string ReadText(Read read) {
    // A fixed 4096-character, zero-filled buffer; longer names end wherever the callee cut them.
    std::vector<char> buffer(4096, '\0');
    read(buffer.data(), static_cast<int32_t>(buffer.size()));
    return TextOf(buffer);
}

std::string StatusText(int32_t status) {
    char text[16];
    // The unsigned cast prints negative statuses as their 32-bit pattern; for example, -1 gives
    // "0xFFFFFFFF".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

}  // namespace

TPluginServer::TPluginServer(void* plugin, host::IHostClient* client) {
    auto factory = reinterpret_cast<host::ServerFactory_t>(ModuleSymbol(plugin, "ServerFactory"));
    if (!factory) return;
    // Exported separates a module without the symbol (exit 2) from one whose factory failed (exit
    // 4).
    Exported = true;
    Status = factory(client, &Module);
    // Clearing Module on failure keeps the destructor from releasing it and makes RunServerCommand
    // report Status instead.
    if (Status != host::StatusOk) Module = nullptr;
}

TPluginServer::~TPluginServer() {
    if (Module) Module->Release();
}

int RunServerCommand(TPluginServer& server, const std::string& command, const std::string& parameters,
                     int32_t bufferSize, host::IHostView* context, std::FILE* out, TVerbosity verbosity,
                     std::string& after) {
    if (!server.Exported) {
        std::fprintf(stderr, "pcbhost: the plug-in exports no ServerFactory\n");
        return 2;
    }
    if (!server.Module) {
        std::fprintf(out, "ServerFactory: error %s\n", StatusText(server.Status).c_str());
        return 4;
    }
    const std::string name = ReadText([&](char* b, int32_t s) { server.Module->GetName(b, s); });
    host::ICommandTable* table = server.Module->GetCommandTable();
    std::string commands;
    for (int32_t i = 0; i < table->GetCommandCount(); ++i)
        commands += " " + ReadText([&](char* b, int32_t s) { table->GetCommandName(i, b, s); });
    if (verbosity == TVerbosity::Verbose) std::fprintf(out, "Server %s, commands:%s\n", name.c_str(), commands.c_str());

    std::string commandName = command;
    const size_t colon = command.find(':');
    // A "Server:Command" prefix must match the server's own name, compared with SameText; for
    // example, "SRV:Run" launches "Run" on a server named "srv".
    if (colon != std::string::npos) {
        if (!common::SameText(command.substr(0, colon), name)) {
            std::fprintf(stderr, "pcbhost: no server module %s\n", command.substr(0, colon).c_str());
            return 2;
        }
        commandName = command.substr(colon + 1);
    }
    // One character is reserved for the terminator: with a buffer of 10, parameters of 10
    // characters are rejected and 9 are accepted.
    if (parameters.size() >= static_cast<size_t>(bufferSize)) {
        std::fprintf(stderr, "pcbhost: the parameters do not fit into a buffer of %d characters\n",
                     static_cast<int>(bufferSize));
        return 2;
    }
    std::vector<char> buffer(static_cast<size_t>(bufferSize), '\0');
    parameters.copy(buffer.data(), parameters.size());
    const int32_t status = table->LaunchCommand(commandName.c_str(), buffer.data(), bufferSize, context);
    const std::string outcome = status == host::StatusOk ? "done" : "error " + StatusText(status);
    // Read back even when the command failed, so the caller sees whatever the command left in the
    // buffer.
    after = TextOf(buffer);
    if (verbosity != TVerbosity::Quiet) {
        std::fprintf(out, "%s: %s\n", command.c_str(), outcome.c_str());
        std::fprintf(out, "Parameters: %s\n", after.c_str());
    }
    return status == host::StatusOk ? 0 : 4;
}

}  // namespace hostapp
