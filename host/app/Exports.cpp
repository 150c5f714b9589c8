/*
 * Holds the C-linkage entry points that plug-ins look up in the host executable. They reach the
 * host objects through two file-level pointers that SetExportedClient and SetExportedPresenter
 * fill. Until those are set, the client export returns null and the dialog exports answer without
 * asking anyone. String results go into the caller's buffer through CopyText, and a null name is
 * taken as empty.
 */
#include "Exports.h"

#include <cstdio>
#include <string>

#include "HostOs.h"
#include "OutputFile.h"
#include "common/Strings.h"

#if defined(_WIN32)
#define HOST_EXPORT extern "C" __declspec(dllexport)
#else
#define HOST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace hostapp {
namespace {
TClient* g_Client = nullptr;
TPresenter* g_Presenter = nullptr;

// Position just after the last '/' or '\', on every platform: "dir\sub/name.ext" gives 8, so the
// name is "name.ext", and a name with no delimiter starts at 0.
size_t NameStart(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

void SetExportedClient(TClient* client) { g_Client = client; }
void SetExportedPresenter(TPresenter* presenter) { g_Presenter = presenter; }

}  // namespace hostapp

using hostapp::CopyText;

HOST_EXPORT host::IHostClient* PCBAPI_CALL ClientAPI_GetClientInterface() { return hostapp::g_Client; }

HOST_EXPORT void PCBAPI_CALL ClientAPI_ForceFileNameExtension(const char* fileName, const char* extension,
                                                               char* buffer, int32_t size) {
    CopyText(hostapp::ForceExtension(fileName ? fileName : "", extension ? extension : ""), buffer, size);
}

// The host's file system maps every name onto the file of that name.
HOST_EXPORT void PCBAPI_CALL VFSAPI_VFSAssign(const char* fileName, char* buffer, int32_t size) {
    CopyText(fileName ? fileName : "", buffer, size);
}

HOST_EXPORT void PCBAPI_CALL VFSAPI_VFS_ExtractFileName(const char* fileName, char* buffer, int32_t size) {
    const std::string name = fileName ? fileName : "";
    CopyText(name.substr(hostapp::NameStart(name)), buffer, size);
}

HOST_EXPORT void PCBAPI_CALL VFSAPI_VFS_DeleteFile(const char* fileName, int32_t) {
    if (fileName) hostapp::DeleteFileIfExists(fileName);
}

namespace hostapp {
namespace {
// The workspace names a footprint that nothing else names "Unnamed".
class TWorkspace final : public host::IHostWorkspace {
public:
    int32_t PCBAPI_CALL GetDefaultFootprintName(char* buffer, int32_t size) override {
        return CopyText("Unnamed", buffer, size);
    }
};
TWorkspace g_Workspace;
}  // namespace
}  // namespace hostapp

HOST_EXPORT host::IHostWorkspace* PCBAPI_CALL WorkspaceAPI_GetWorkspace() { return &hostapp::g_Workspace; }

HOST_EXPORT int32_t PCBAPI_CALL DialogAPI_ShowModal(ui::IDialogForm* form) {
    if (!form) return ui::mrCancel;
    // With no presenter the form is asked to close and its own result is returned, so a modal
    // dialog never waits for input.
    if (!hostapp::g_Presenter) {
        form->CloseRequested();
        return form->Result();
    }
    return hostapp::g_Presenter->ShowModal(*form);
}

HOST_EXPORT int32_t PCBAPI_CALL DialogAPI_MessageBox(ui::MessageBoxKind kind, const char* caption, const char* text) {
    // With no presenter, a question is answered No and every other kind of box OK.
    if (!hostapp::g_Presenter) return kind == ui::MessageBoxKind::Question ? ui::mrNo : ui::mrOK;
    return hostapp::g_Presenter->ShowMessageBox(kind, caption ? caption : "", text ? text : "");
}
