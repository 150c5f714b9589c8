// How the export of a footprint library grows with the number of footprints:
// libraries of N footprints, each with eight pads, a silkscreen outline, an
// arc and a designator. The time per footprint should stay flat as N grows.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "board/PcbApiBinding.h"
#include "host/pcb/HostPcbModule.h"
#include "shell/ExportRun.h"
#include "shell/ModuleState.h"
#include "tests/board/FakeHostClient.h"

namespace {

namespace fs = std::filesystem;

// Message boxes are answered without a window.
extern "C" __attribute__((visibility("default"))) int32_t DialogAPI_MessageBox(int32_t, const char*, const char*) {
    return 1;
}

// The host's client as far as the export of a library needs it: the command
// dispatch runs the editor's footprint navigation.
class TLibraryClient final : public boardtest::TFakeHostClient {
public:
    explicit TLibraryClient(HostPcb_RunCommand_t run) : Run(run) {}
    void PCBAPI_CALL DispatchCommand(const char* command, char* parameters, int32_t size, host::IHostView*) override {
        Run(command, parameters, size);
    }

private:
    HostPcb_RunCommand_t Run;
};

std::string LibraryDescription(int footprints) {
    std::ostringstream json;
    json << R"({ "document": "library", "footprints": [)";
    for (int i = 0; i < footprints; ++i) {
        json << (i ? "," : "") << R"({ "name": "FP)" << i << R"(", "primitives": [)";
        for (int p = 0; p < 8; ++p)
            json << R"({ "kind": "pad", "name": ")" << p + 1 << R"(", "x": )" << (p % 4) * 100 << R"(, "y": )"
                 << (p / 4) * 300 << R"(, "size": )" << 50 + i % 7 << R"(, "hole": 30 },)";
        json << R"({ "kind": "track", "x1": -50, "y1": -50, "x2": 350, "y2": -50, "layer": "TopOverlay" },
                  { "kind": "track", "x1": -50, "y1": 350, "x2": 350, "y2": 350, "layer": "TopOverlay" },
                  { "kind": "arc", "x": -80, "y": 0, "radius": 10, "layer": "TopOverlay" },
                  { "kind": "text", "text": ".Designator", "x": 0, "y": 400 } ] })";
    }
    json << "] }";
    return json.str();
}

void* HostModule() {
    static void* module = [] {
        void* handle = ::dlopen(HOST_PCB_MODULE, RTLD_NOW | RTLD_GLOBAL);
        if (!handle) throw std::runtime_error(::dlerror());
        pcb::RebindHostPcb();
        return handle;
    }();
    return module;
}

void BM_ExportLibrary(benchmark::State& state) {
    const auto open = reinterpret_cast<HostPcb_OpenDocument_t>(::dlsym(HostModule(), "HostPcb_OpenDocument"));
    TLibraryClient client(reinterpret_cast<HostPcb_RunCommand_t>(::dlsym(HostModule(), "HostPcb_RunCommand")));
    const fs::path dir = fs::temp_directory_path() / ("library_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path library = dir / "library.json";
    std::ofstream(library) << LibraryDescription(static_cast<int>(state.range(0)));
    char error[1024] = {};
    if (open(library.c_str(), error, sizeof error) == 0) {
        state.SkipWithError(error);
        return;
    }
    shell::ModuleState().HostClient = &client;
    const std::string target = (dir / "library.pcb").string();
    for (auto _ : state) shell::ExportFileFromPcb(target, shell::FormatDescription);
    shell::ModuleState().HostClient = nullptr;
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = static_cast<double>(fs::file_size(target));
    fs::remove_all(dir);
}

BENCHMARK(BM_ExportLibrary)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
