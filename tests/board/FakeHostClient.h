// A host client whose only server is the PCB editor, answering with the
// object interface it is given; everything else is absent.
#pragma once

#include <cstring>

#include "shell/HostClient.h"
#include "shell/ModuleState.h"

namespace boardtest {

// Answers to the name "PCB" and hands out whatever object interface the test stored in Objects,
// which is null until set.
class TFakePcbModule : public host::IServerModule {
public:
    host::IPcbServerObjects* Objects = nullptr;
    int32_t PCBAPI_CALL GetName(char* buffer, int32_t size) override {
        // Copies at most size bytes and returns 3, the length of "PCB", whatever the buffer size.
        std::strncpy(buffer, "PCB", static_cast<size_t>(size));
        return 3;
    }
    host::IPcbServerObjects* PCBAPI_CALL GetPcbObjects() override { return Objects; }
};

class TFakeHostClient : public host::IHostClient {
public:
    TFakePcbModule Pcb;
    // Apart from the module lookup, every call returns null or 0 or does nothing, so code that
    // needs views, documents or messages finds them absent.
    host::IHostView* PCBAPI_CALL GetCurrentView() override { return nullptr; }
    void PCBAPI_CALL SetCurrentView(host::IHostView*) override {}
    host::IServerModule* PCBAPI_CALL GetServerModuleByName(const char* name) override {
        // Only the exact, case-sensitive name "PCB" finds the module.
        return std::strcmp(name, "PCB") == 0 ? &Pcb : nullptr;
    }
    host::IHostDocument* PCBAPI_CALL GetOpenDocumentByPath(const char*) override { return nullptr; }
    int32_t PCBAPI_CALL GetDocumentKindOfFile(const char*, char*, int32_t) override { return 0; }
    host::IHostDocument* PCBAPI_CALL OpenDocument(const char*, const char*) override { return nullptr; }
    void PCBAPI_CALL ShowDocument(host::IHostDocument*) override {}
    void PCBAPI_CALL SendCommandToServer(const char*, host::IHostView*) override {}
    void PCBAPI_CALL DispatchCommand(const char*, char*, int32_t, host::IHostView*) override {}
    host::IMessageList* PCBAPI_CALL GetMessageList() override { return nullptr; }
    int32_t PCBAPI_CALL GetProductName(char*, int32_t) override { return 0; }
    void PCBAPI_CALL UpdateStatusDisplay(host::IHostView*) override {}
    void PCBAPI_CALL SetStatusBarText(int32_t, const char*) override {}
};

// Installs the client in the module state for the scope's lifetime.
class TClientScope {
public:
    explicit TClientScope(host::IPcbServerObjects* objects) {
        Client.Pcb.Objects = objects;
        // The objects are stored before the client is installed, so the module already answers
        // when the code under test first reaches it.
        shell::ModuleState().HostClient = &Client;
    }
    // Clears the client on exit rather than putting back any client installed before, so an outer
    // scope's client is not restored.
    ~TClientScope() { shell::ModuleState().HostClient = nullptr; }
    // Module state holds the address of Client, so the scope is neither copied nor moved.
    TClientScope(const TClientScope&) = delete;
    TClientScope& operator=(const TClientScope&) = delete;
    TFakeHostClient Client;
};

}  // namespace boardtest
