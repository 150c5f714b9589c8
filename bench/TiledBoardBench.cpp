// How loading and exporting grow with the board: a real board description
// tiled 1 to 100 times is loaded by the host's PCB editor module and exported
// through the plug-in, and a description of N tracks in one array is loaded.
// Each run happens in a child process of its own, so that its time and its
// peak resident memory (the counter "peak_MiB") are its own. Time and memory
// per copy (or per track) should stay flat as N grows. The runs that export
// also time the plug-in's export call alone ("export_s", its CPU time
// "export_cpu_s") and divide it by the host objects of the board
// ("us_per_object", "cpu_us_per_object").
//
// The board is $TILED_BOARD, else video.json of the real boards beside the
// project; without it the tiled benchmarks are skipped.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ExportSupport.h"
#include "TileBoard.h"
#include "shell/ExportRun.h"

namespace {

namespace fs = std::filesystem;

fs::path WorkDirectory() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tiled_board_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// What a child measured of its own work and hands back through a pipe.
struct ExportTiming {
    double seconds = 0;     // the export call's wall-clock time
    double cpuSeconds = 0;  // and its CPU time
    double objects = 0;     // the host objects of the board
};

struct Outcome {
    bool ok = false;
    double seconds = 0;     // wall-clock
    double cpuSeconds = 0;  // user and system: what the run costs on a busy machine
    double peakMiB = 0;
    ExportTiming exportCall;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double ProcessCpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Runs `work` in a child process: its exit status says whether it worked,
// and what it fills in of an ExportTiming comes back with it.
template <typename F>
Outcome InChild(F work) {
    std::fflush(nullptr);
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        ExportTiming timing;
        const bool ok = work(timing);
        const bool sent = ::write(channel[1], &timing, sizeof timing) == static_cast<ssize_t>(sizeof timing);
        ::_exit(ok && sent ? 0 : 1);
    }
    ::close(channel[1]);
    Outcome o;
    if (pid > 0 && ::read(channel[0], &o.exportCall, sizeof o.exportCall) != static_cast<ssize_t>(sizeof o.exportCall))
        o.exportCall = {};
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return {};
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    o.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return o;
}

// Opens the board; returns its handle, 0 after saying why it failed.
pcbapi::THandle Load(const fs::path& board) {
    char error[2048] = {};
    const pcbapi::THandle handle = bench::OpenDocument()(board.c_str(), error, sizeof error);
    if (handle == 0) std::fprintf(stderr, "%s\n", error);
    return handle;
}

// Exports the open board, timing the call alone.
ExportTiming TimedExport(pcbapi::THandle board, const std::string& target) {
    ExportTiming timing;
    timing.objects = static_cast<double>(bench::ListObjects()(board, nullptr, nullptr));
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    shell::ExportFileFromPcb(target, shell::FormatDescription);
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    return timing;
}

void Measure(benchmark::State& state, const fs::path& board, bool exportToo) {
    bench::OpenDocument();
    const std::string target = (WorkDirectory() / "board.pcb").string();
    Outcome last;
    for (auto _ : state) {
        last = InChild([&](ExportTiming& timing) {
            const pcbapi::THandle handle = Load(board);
            if (handle == 0) return false;
            if (exportToo) timing = TimedExport(handle, target);
            return true;
        });
        if (!last.ok) {
            state.SkipWithError("the child failed: see its message above");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["cpu_s"] = last.cpuSeconds;
    state.counters["peak_MiB"] = last.peakMiB;
    state.counters["MiB_per_unit"] = last.peakMiB / static_cast<double>(state.range(0));
    if (exportToo && last.exportCall.objects > 0) {
        state.counters["export_s"] = last.exportCall.seconds;
        state.counters["export_cpu_s"] = last.exportCall.cpuSeconds;
        state.counters["us_per_object"] = last.exportCall.seconds * 1e6 / last.exportCall.objects;
        state.counters["cpu_us_per_object"] = last.exportCall.cpuSeconds * 1e6 / last.exportCall.objects;
    }
    state.SetComplexityN(state.range(0));
}

fs::path SourceBoard() {
    if (const char* b = std::getenv("TILED_BOARD")) return b;
    return fs::path(ORVEX_SHARED_DIR) / "boards" / "video.json";
}

// The tiled board of N copies, written once by a child process (so that the
// benchmark process stays small for the children it forks).
fs::path TiledBoard(int copies) {
    const fs::path path = WorkDirectory() / ("tiled" + std::to_string(copies) + ".json");
    if (!fs::exists(path)) {
        const fs::path source = SourceBoard();
        const Outcome o = InChild([&](ExportTiming&) {
            bench::TileBoardFile(source.string(), copies, path.string());
            return true;
        });
        if (!o.ok) throw std::runtime_error("cannot tile " + source.string());
    }
    return path;
}

void Tiled(benchmark::State& state, bool exportToo) {
    if (!fs::exists(SourceBoard())) {
        state.SkipWithError(("no board " + SourceBoard().string()).c_str());
        return;
    }
    Measure(state, TiledBoard(static_cast<int>(state.range(0))), exportToo);
}
void BM_LoadTiledBoard(benchmark::State& state) { Tiled(state, false); }
void BM_LoadAndExportTiledBoard(benchmark::State& state) { Tiled(state, true); }

// One array of N tracks: a description the loader once read in time
// quadratic in the array's length.
void BM_LoadLongArray(benchmark::State& state) {
    const fs::path path = WorkDirectory() / ("tracks" + std::to_string(state.range(0)) + ".json");
    if (!fs::exists(path)) {
        std::ofstream out(path);
        out << R"({"objects": [)";
        for (int64_t i = 0; i < state.range(0); ++i) out << (i ? "," : "") << R"({"kind":"track","x2":100})";
        out << "]}";
    }
    Measure(state, path, false);
}

void Copies(benchmark::internal::Benchmark* b) {
    for (int n : {1, 2, 4, 8, 16, 32, 64, 100}) b->Arg(n);
    b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_LoadTiledBoard)->Apply(Copies);
BENCHMARK(BM_LoadAndExportTiledBoard)->Apply(Copies);
BENCHMARK(BM_LoadLongArray)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Arg(320000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(WorkDirectory(), ignored);
    return 0;
}
