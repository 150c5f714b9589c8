#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "Harness.h"
#include "board/PcbApiBinding.h"
#include "host/app/Client.h"
#include "host/pcb/HostPcbModule.h"
#include "orvexcheck/Checker.h"
#include "platform/DialogToolkit.h"
#include "shell/ExportRun.h"
#include "shell/ModuleState.h"

#define HARNESS_EXPORT extern "C" __attribute__((visibility("default")))

namespace fuzzharness {
namespace {

namespace fs = std::filesystem;

TNegativeCoords g_Answer = TNegativeCoords::Skip;
host::IHostClient* g_Client = nullptr;

const char* RadioFor(TNegativeCoords answer) {
    switch (answer) {
        case TNegativeCoords::LeaveAsIs: return "xrbLeaveAsIs";
        case TNegativeCoords::Skip: return "xrbSkip";
        case TNegativeCoords::Shift: return "xrbShift";
    }
    return "";
}

int32_t FindControl(ui::IDialogForm& form, const char* name) {
    for (int32_t i = 0; i < form.ControlCount(); ++i)
        if (std::strcmp(form.Control(i)->Name(), name) == 0) return i;
    return -1;
}

template <typename Function>
Function ModuleFunction(void* module, const char* name) {
    auto function = reinterpret_cast<Function>(::dlsym(module, name));
    if (!function) throw std::runtime_error(std::string("no ") + name + " in " HOST_PCB_MODULE);
    return function;
}

// The host's PCB editor module, loaded once; a scratch directory that is also
// the system temporary directory, so that every temporary file the plug-in
// leaves behind shows. Each export gets a client of its own, as the host
// program has, so that a long run holds the documents of one board at a time.
struct THost {
    hostapp::TPcbModule Pcb;
    HostPcb_CloseDocument_t CloseDocument = nullptr;
    std::FILE* ClientOutput = nullptr;
    std::unique_ptr<hostapp::TClient> Client;
    fs::path Dir;

    THost() {
        void* module = ::dlopen(HOST_PCB_MODULE, RTLD_NOW | RTLD_GLOBAL);
        if (!module) throw std::runtime_error(::dlerror());
        Pcb.OpenDocument = ModuleFunction<HostPcb_OpenDocument_t>(module, "HostPcb_OpenDocument");
        Pcb.GetDocumentInfo = ModuleFunction<HostPcb_GetDocumentInfo_t>(module, "HostPcb_GetDocumentInfo");
        Pcb.RunCommand = ModuleFunction<HostPcb_RunCommand_t>(module, "HostPcb_RunCommand");
        Pcb.SetClient = ModuleFunction<HostPcb_SetClient_t>(module, "HostPcb_SetClient");
        Pcb.GetServerObjects = ModuleFunction<HostPcb_GetServerObjects_t>(module, "HostPcb_GetServerObjects");
        CloseDocument = ModuleFunction<HostPcb_CloseDocument_t>(module, "HostPcb_CloseDocument");
        ClientOutput = std::fopen("/dev/null", "w");
        if (!ClientOutput) throw std::runtime_error("cannot open /dev/null");
        Dir = fs::temp_directory_path() / ("orvex-export-harness-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir / "tmp");
        ::setenv("TMPDIR", (Dir / "tmp").c_str(), 1);
        ::unsetenv("MARNEL_TESTMODE");
        shell::InitializeModuleState();
        pcb::RebindHostPcb();
    }
    ~THost() { fs::remove_all(Dir); }

    // Opens the description in a new client, which the plug-in gets as the
    // host's; false when the editor refuses it.
    bool OpenBoard(const fs::path& description) {
        Client = std::make_unique<hostapp::TClient>(Pcb, ClientOutput, hostapp::TVerbosity::Quiet);
        g_Client = Client.get();
        Pcb.SetClient(g_Client);
        shell::ModuleState().HostClient = g_Client;
        std::string error;
        return Client->OpenBoard(description.string(), error);
    }
};

THost& Host() {
    static THost host;
    return host;
}

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

// The run's invariant is broken: says which and stops, so that the fuzzer
// keeps the input.
[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "export harness: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void ExportDescription(const uint8_t* data, size_t size, TNegativeCoords answer) {
    THost& host = Host();
    const fs::path description = host.Dir / "board.json";
    std::ofstream(description, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                      static_cast<std::streamsize>(size));
    const fs::path target = host.Dir / "board.pcb";
    const fs::path report = host.Dir / "board.Rep";
    fs::remove(target);
    fs::remove(report);
    if (!host.OpenBoard(description)) return;

    g_Answer = answer;
    shell::ExportFileFromPcb(target.string(), shell::FormatDescription);
    // Closed, so that a long run holds one board at a time.
    host.CloseDocument(host.Client->Board);
    if (!fs::is_empty(host.Dir / "tmp")) Broken("a temporary file was left behind");
    // The harness answers every dialog so that the export goes on: a board the
    // editor accepts must come out as a placed file with its report.
    if (!fs::exists(target)) Broken("no file placed for an accepted board");
    if (!fs::exists(report)) Broken("no report beside the placed file");
    if (FirstLine(target) != "ORVEX_ASCII \"" + target.string() + "\"\r") Broken("the magic line is wrong");
    const orvexcheck::TResult checked = orvexcheck::CheckFile(target.string());
    if (!checked.Readable || checked.Errors != 0)
        Broken("the placed file fails the output check:\n" + orvexcheck::Report(target.string(), checked));
}

}  // namespace fuzzharness

// The host program's dialog toolkit: the negative-coordinates dialog gets the
// answer of the run, every other form is closed, an error or warning box is
// acknowledged and a question answered No.
HARNESS_EXPORT int32_t PCBAPI_CALL DialogAPI_ShowModal(ui::IDialogForm* form) {
    using namespace fuzzharness;
    const int32_t radio = FindControl(*form, RadioFor(g_Answer));
    const int32_t ok = FindControl(*form, "btnOK");
    if (radio >= 0 && ok >= 0) {
        form->Click(radio);
        form->Click(ok);
    }
    if (form->Result() == ui::mrNone) form->CloseRequested();
    return form->Result();
}

HARNESS_EXPORT int32_t PCBAPI_CALL DialogAPI_MessageBox(ui::MessageBoxKind kind, const char*, const char*) {
    return kind == ui::MessageBoxKind::Question ? ui::mrNo : ui::mrOK;
}

// The rest of what the host program offers to a plug-in's export: its client,
// the file-name services and the workspace, as the host program has them.
HARNESS_EXPORT host::IHostClient* PCBAPI_CALL ClientAPI_GetClientInterface() {
    return fuzzharness::g_Client;
}

HARNESS_EXPORT void PCBAPI_CALL ClientAPI_ForceFileNameExtension(const char* fileName, const char* extension,
                                                                  char* buffer, int32_t size) {
    std::filesystem::path name = fileName ? fileName : "";
    name.replace_extension(extension ? extension : "");
    hostapp::CopyText(name.string(), buffer, size);
}

HARNESS_EXPORT void PCBAPI_CALL VFSAPI_VFSAssign(const char* fileName, char* buffer, int32_t size) {
    hostapp::CopyText(fileName ? fileName : "", buffer, size);
}

HARNESS_EXPORT void PCBAPI_CALL VFSAPI_VFS_ExtractFileName(const char* fileName, char* buffer, int32_t size) {
    hostapp::CopyText(std::filesystem::path(fileName ? fileName : "").filename().string(), buffer, size);
}

HARNESS_EXPORT void PCBAPI_CALL VFSAPI_VFS_DeleteFile(const char* fileName, int32_t) {
    std::error_code ignored;
    if (fileName) std::filesystem::remove(fileName, ignored);
}

namespace {
class THarnessWorkspace final : public host::IHostWorkspace {
public:
    int32_t PCBAPI_CALL GetDefaultFootprintName(char* buffer, int32_t size) override {
        return hostapp::CopyText("Unnamed", buffer, size);
    }
};
}  // namespace

HARNESS_EXPORT host::IHostWorkspace* PCBAPI_CALL WorkspaceAPI_GetWorkspace() {
    static THarnessWorkspace workspace;
    return &workspace;
}
