/*
 * Turns the host's text calls into std::string results and hides whether a host service exists.
 * HostFunction looks up an export of the host executable by name. A wrapper whose lookup comes
 * back null does nothing and returns empty text. TextResult gives each call a zeroed buffer of
 * HostBufferSize characters and copies out what the host wrote there. Calls on the client go
 * through ModuleState().HostClient, which is set when a server module is created; without it they
 * return empty text or none.
 */
#include "shell/HostServices.h"

#include <vector>

#include "shell/ModuleState.h"

namespace shell {
namespace {

// A host text longer than 4095 characters is cut to 4095, since the last character is kept for the
// terminator.
constexpr int32_t HostBufferSize = 4096;

template <typename Function>
Function HostFunction(const char* name) {
    // The function type given must match the export's real signature; reinterpret_cast does not
    // check it, and a wrong type makes the call undefined.
    return reinterpret_cast<Function>(HostExecutableFunction(name));
}

template <typename Call>
std::string TextResult(Call call) {
    std::vector<char> buffer(HostBufferSize, '\0');
    call(buffer.data(), HostBufferSize);
    // Forcing the last character to zero keeps the copy below inside the buffer even when the host
    // fills all 4096 characters without a terminator.
    buffer.back() = '\0';
    // The string is built up to the first zero character, so a text with an embedded zero is cut
    // there.
    return buffer.data();
}

}  // namespace

std::string ForceFileNameExtension(const std::string& fileName, const std::string& extension) {
    auto force = HostFunction<host::ClientAPI_ForceFileNameExtension_t>("ClientAPI_ForceFileNameExtension");
    if (!force) return {};
    return TextResult([&](char* buffer, int32_t size) { force(fileName.c_str(), extension.c_str(), buffer, size); });
}

std::string VFSAssign(const std::string& fileName) {
    auto assign = HostFunction<host::VFSAPI_VFSAssign_t>("VFSAPI_VFSAssign");
    if (!assign) return {};
    return TextResult([&](char* buffer, int32_t size) { assign(fileName.c_str(), buffer, size); });
}

std::string VFSExtractFileName(const std::string& fileName) {
    auto extract = HostFunction<host::VFSAPI_VFS_ExtractFileName_t>("VFSAPI_VFS_ExtractFileName");
    if (!extract) return {};
    return TextResult([&](char* buffer, int32_t size) { extract(fileName.c_str(), buffer, size); });
}

void VFSDeleteFile(const std::string& fileName) {
    if (auto remove = HostFunction<host::VFSAPI_VFS_DeleteFile_t>("VFSAPI_VFS_DeleteFile")) remove(fileName.c_str(), 0);
}

std::string DocumentKind(host::IHostDocument* document) {
    if (!document) return {};
    return TextResult([&](char* buffer, int32_t size) { document->GetKind(buffer, size); });
}

std::string DocumentServerName(host::IHostDocument* document) {
    if (!document) return {};
    return TextResult([&](char* buffer, int32_t size) { document->GetServerName(buffer, size); });
}

std::string ProductName() {
    host::IHostClient* client = ModuleState().HostClient;
    if (!client) return {};
    return TextResult([&](char* buffer, int32_t size) { client->GetProductName(buffer, size); });
}

std::string WorkspaceFootprintName() {
    auto getWorkspace = HostFunction<host::WorkspaceAPI_GetWorkspace_t>("WorkspaceAPI_GetWorkspace");
    // Both a missing export and a null workspace end in empty text.
    host::IHostWorkspace* workspace = getWorkspace ? getWorkspace() : nullptr;
    if (!workspace) return {};
    return TextResult([&](char* buffer, int32_t size) { workspace->GetDefaultFootprintName(buffer, size); });
}

host::IHostView* CurrentView() {
    host::IHostClient* client = ModuleState().HostClient;
    return client ? client->GetCurrentView() : nullptr;
}

}  // namespace shell
