#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Harness.h"
#include "board/PcbApiBinding.h"
#include "host/pcb/HostPcbModule.h"
#include "platform/DialogToolkit.h"
#include "shell/ExportRun.h"
#include "shell/ModuleState.h"

#define HARNESS_EXPORT extern "C" __attribute__((visibility("default")))

namespace fuzzharness {
namespace {

namespace fs = std::filesystem;

TNegativeCoords g_Answer = TNegativeCoords::Skip;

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

// The host's PCB editor module, loaded once; a scratch directory that is also
// the system temporary directory, so that every temporary file the plug-in
// leaves behind shows.
struct THost {
    HostPcb_OpenDocument_t OpenDocument = nullptr;
    HostPcb_CloseDocument_t CloseDocument = nullptr;
    fs::path Dir;

    THost() {
        void* module = ::dlopen(HOST_PCB_MODULE, RTLD_NOW | RTLD_GLOBAL);
        if (!module) throw std::runtime_error(::dlerror());
        OpenDocument = reinterpret_cast<HostPcb_OpenDocument_t>(::dlsym(module, "HostPcb_OpenDocument"));
        CloseDocument = reinterpret_cast<HostPcb_CloseDocument_t>(::dlsym(module, "HostPcb_CloseDocument"));
        if (!OpenDocument || !CloseDocument) throw std::runtime_error("no document functions in " HOST_PCB_MODULE);
        Dir = fs::temp_directory_path() / ("orvex-export-harness-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir / "tmp");
        ::setenv("TMPDIR", (Dir / "tmp").c_str(), 1);
        ::unsetenv("MARNEL_TESTMODE");
        shell::InitializeModuleState();
        pcb::RebindHostPcb();
    }
    ~THost() { fs::remove_all(Dir); }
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

}  // namespace

void ExportDescription(const uint8_t* data, size_t size, TNegativeCoords answer) {
    THost& host = Host();
    const fs::path description = host.Dir / "board.json";
    std::ofstream(description, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                      static_cast<std::streamsize>(size));
    char error[512] = {};
    const pcbapi::THandle board = host.OpenDocument(description.c_str(), error, sizeof error);
    if (board == 0) return;

    g_Answer = answer;
    const fs::path target = host.Dir / "board.pcb";
    fs::remove(target);
    shell::ExportFileFromPcb(target.string(), shell::FormatDescription);
    // Closed, so that a long run holds one board at a time.
    host.CloseDocument(board);
    if (!fs::is_empty(host.Dir / "tmp")) std::abort();  // a temporary file was left behind
    if (fs::exists(target) && FirstLine(target) != "ORVEX_ASCII \"" + target.string() + "\"\r") std::abort();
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
