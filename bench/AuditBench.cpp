// What the audit of an export costs next to the export: the video board of
// the real boards beside the project (or $TILED_BOARD) tiled 16 times,
// exported through the plug-in (ExportTiledBoard), then audited against the
// host (AuditTiledBoard: the host's objects listed, the file pcbhost wrote
// for the board and its report read once, every object looked up). The audit
// should take at most a fifth of the export's time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Audit.h"
#include "ExportSupport.h"
#include "TileBoard.h"
#include "shell/ExportRun.h"

namespace {

namespace fs = std::filesystem;

struct TTiledBoard {
    std::string Target;
    pcbapi::THandle Board = 0;
};

// The tiled board, opened once for both benchmarks and exported once.
const TTiledBoard* Tiled(benchmark::State& state) {
    static TTiledBoard tiled;
    if (tiled.Board != 0) return &tiled;
    const char* chosen = std::getenv("TILED_BOARD");
    const fs::path source = chosen ? fs::path(chosen) : fs::path(ORVEX_SHARED_DIR) / "boards" / "video.json";
    if (!fs::exists(source)) {
        state.SkipWithError(("no board at " + source.string()).c_str());
        return nullptr;
    }
    const fs::path dir = fs::temp_directory_path() / ("audit_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    bench::TileBoardFile(source.string(), 16, (dir / "board.json").string());
    char error[1024] = {};
    tiled.Board = bench::OpenDocument()((dir / "board.json").c_str(), error, sizeof error);
    if (tiled.Board == 0) {
        state.SkipWithError(error);
        return nullptr;
    }
    // The export in this process has no host program to move its file into
    // place: the file to audit comes from pcbhost.
    tiled.Target = (dir / "board.pcb").string();
    const std::string command = "'" PCBHOST "' --negative-coords leave export '" + (dir / "board.json").string() +
                                "' '" + tiled.Target + "' > /dev/null";
    if (std::system(command.c_str()) != 0 || !fs::exists(tiled.Target)) {
        state.SkipWithError(("pcbhost did not export " + tiled.Target).c_str());
        tiled.Board = 0;
        return nullptr;
    }
    return &tiled;
}

void ExportTiledBoard(benchmark::State& state) {
    const TTiledBoard* tiled = Tiled(state);
    if (!tiled) return;
    bench::ExportEachIteration(state, tiled->Target);
}

void AuditTiledBoard(benchmark::State& state) {
    const TTiledBoard* tiled = Tiled(state);
    if (!tiled) return;
    size_t objects = 0, unexplained = 0;
    bool readable = true;
    for (auto _ : state) {
        const auto listed = hostapp::ListBoardObjects(bench::ListObjects(), tiled->Board);
        objects = listed.size();
        const hostapp::TAuditResult result = hostapp::AuditFiles(listed, tiled->Target);
        unexplained = result.Unexplained;
        readable = result.Error.empty();
    }
    if (!readable) state.SkipWithError("the audit could not read the file");
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["unexplained"] = static_cast<double>(unexplained);
}

}  // namespace

BENCHMARK(ExportTiledBoard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AuditTiledBoard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
