// The server module "SaveVORNPCB" and the factory through which the host
// creates it when it loads the library.
#pragma once

#include "shell/ServerFramework.h"

namespace shell {

// The module has no documents and no views of its own: its factory of server
// documents returns none.
class TSaveVORNPCBerServerModule final : public TServerModule {
public:
    explicit TSaveVORNPCBerServerModule(host::IHostClient* client);
    host::IHostDocument* PCBAPI_CALL CreateServerDocument(const char* kind, const char* fileName) override;
};

// Sets `*module` to none, creates the module for the client (which becomes
// the library's HostClient) and hands it out. Returns StatusOk, or the status
// code of the error that creating it raised, with `*module` still none;
// without a place for the module, StatusInvalidPointer.
int32_t ServerFactory(host::IHostClient* client, host::IPluginServerModule** module);

}  // namespace shell
