/*
 * Builds the SaveVORNPCB server module and the exported factory the host calls to get it, turning
 * any construction failure into a status code.
 */
#include "shell/Main_SaveOrvex.h"

namespace shell {

TSaveVORNPCBerServerModule::TSaveVORNPCBerServerModule(host::IHostClient* client)
    : TServerModule(client, "SaveVORNPCB", SaveVORNPCBCommands()) {}

host::IHostDocument* TSaveVORNPCBerServerModule::CreateServerDocument(const char*, const char*) { return nullptr; }

int32_t ServerFactory(host::IHostClient* client, host::IPluginServerModule** module) {
    if (!module) return host::StatusInvalidPointer;
    *module = nullptr;
    try {
        *module = new TSaveVORNPCBerServerModule(client);
        return host::StatusOk;
    } catch (...) {
        return StatusOf(std::current_exception());
    }
}

}  // namespace shell
