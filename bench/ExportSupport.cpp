/*
 * Loads the host's PCB editor module into this process once, hands out two of its entries by name,
 * opens board descriptions from a scratch folder per process and runs the plug-in's export once
 * per iteration. OpenDocument and ListObjects both go through HostModule, so whichever is called
 * first loads the module and rebinds the plug-in. OpenBoard leaves Target empty when the host
 * refuses a description, and callers test that before exporting.
 */
#include "ExportSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "board/PcbApiBinding.h"
#include "shell/ExportRun.h"

namespace fs = std::filesystem;

// The boards lie in the positive quadrant: the negative-coordinates dialog
// is never shown. Message boxes are answered without a window.
extern "C" __attribute__((visibility("default"))) int32_t DialogAPI_MessageBox(int32_t, const char*, const char*) {
    // Every message box gets 1 as its answer.
    return 1;
}

namespace bench {

namespace {

void* HostModule() {
    // The lambda runs on the first call only; if dlopen fails it throws with dlerror's text, and
    // the static is then left uninitialised, so the next call tries again. The plug-in is rebound
    // only after a successful load.
    static void* module = [] {
        void* loaded = ::dlopen(HOST_PCB_MODULE, RTLD_NOW | RTLD_GLOBAL);
        if (!loaded) throw std::runtime_error(::dlerror());
        pcb::RebindHostPcb();
        return loaded;
    }();
    return module;
}

}  // namespace

HostPcb_OpenDocument_t OpenDocument() {
    return reinterpret_cast<HostPcb_OpenDocument_t>(::dlsym(HostModule(), "HostPcb_OpenDocument"));
}

HostPcb_ListObjects_t ListObjects() {
    return reinterpret_cast<HostPcb_ListObjects_t>(::dlsym(HostModule(), "HostPcb_ListObjects"));
}

TOpenedBoard OpenBoard(benchmark::State& state, std::string_view name, const std::string& description) {
    TOpenedBoard opened;
    // Each run of a benchmark that passes the same name reuses one folder, such as
    // export_bench_1234, and its board.json is overwritten.
    opened.Directory = fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
    fs::create_directories(opened.Directory);
    const fs::path board = opened.Directory / "board.json";
    std::ofstream(board) << description;
    char error[1024] = {};
    // A zero handle means the host refused the description, and `error` holds its message.
    if (OpenDocument()(board.c_str(), error, sizeof error) == 0) {
        state.SkipWithError(error);
        return opened;
    }
    opened.Target = (opened.Directory / "board.pcb").string();
    return opened;
}

void ExportEachIteration(benchmark::State& state, const std::string& target) {
    for (auto _ : state) shell::ExportFileFromPcb(target, shell::FormatDescription);
}

}  // namespace bench
