// pcbhost: the simulated host application. It opens a board description in
// its PCB editor module, loads the export plug-in and calls the plug-in's
// exported functions as the real host does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Audit.h"
#include "Client.h"
#include "CommandLine.h"
#include "Exports.h"
#include "HostOs.h"
#include "Presenter.h"
#include "Progress.h"
#include "ServerHost.h"
#include "kicad/KicadReader.h"
#include "common/ParameterString.h"
#include "common/SourceDateEpoch.h"
#include "common/Strings.h"
#include "orvexcheck/Checker.h"

namespace hostapp {
namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "pcbhost: %s\n", message.c_str());
    return 2;
}

TProgressDisplay* g_Progress = nullptr;

void PCBAPI_CALL ProgressInit(const char* caption, int32_t total) { g_Progress->Init(caption, total); }
void PCBAPI_CALL ProgressUpdate() { g_Progress->Update(); }
void PCBAPI_CALL ProgressFinish() { g_Progress->Finish(); }

template <typename Function>
bool Bind(void* module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(ModuleSymbol(module, name));
    return function != nullptr;
}

HostPcb_LoadNotes_t g_LoadNotes = nullptr;

bool LoadPcbModule(const std::string& path, TPcbModule& pcb, std::string& error) {
    void* module = LoadModule(path, error);
    if (!module) return false;
    Bind(module, "HostPcb_OpenDocument", pcb.OpenDocument);
    Bind(module, "HostPcb_GetDocumentInfo", pcb.GetDocumentInfo);
    Bind(module, "HostPcb_RunCommand", pcb.RunCommand);
    Bind(module, "HostPcb_SetProgressSink", pcb.SetProgressSink);
    Bind(module, "HostPcb_SetClient", pcb.SetClient);
    Bind(module, "HostPcb_GetServerObjects", pcb.GetServerObjects);
    Bind(module, "HostPcb_Describe", pcb.Describe);
    Bind(module, "HostPcb_ListObjects", pcb.ListObjects);
    Bind(module, "HostPcb_LoadNotes", g_LoadNotes);
    if (!pcb.OpenDocument) return error = path + " is no PCB editor module", false;
    return true;
}

void PCBAPI_CALL PrintNote(const char* text, void*) { std::fprintf(stderr, "%s\n", text); }

// The description of a KiCad file, written whole beside OUT and renamed into
// place, so that OUT is either as it was or complete.
int RunConvert(const TOptions& options) {
    if (kicad::KindOf(options.Board) == kicad::InputKind::None)
        return Fail(options.Board + ": is no KiCad board (.kicad_pcb) or footprint library (.pretty, .kicad_mod)");
    kicad::Reading reading;
    try {
        reading = kicad::Read(options.Board);
    } catch (const kicad::ReadError& e) {
        return Fail(e.what());
    }
    if (options.Verbosity != TVerbosity::Quiet)
        for (const std::string& line : kicad::Summary(reading, options.Verbosity == TVerbosity::Verbose))
            std::fprintf(stderr, "%s\n", line.c_str());
    const std::string text = reading.description.dump(2) + "\n";
    if (IsStdoutTarget(options.Target)) {
        std::cout << text << std::flush;
        return std::cout ? 0 : Fail("cannot write to standard output");
    }
    const std::filesystem::path target(options.Target);
    const std::filesystem::path temporary =
        target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(ProcessIdentifier()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return Fail("cannot write " + options.Target);
        }
    }
    std::error_code failed;
    std::filesystem::rename(temporary, target, failed);
    if (failed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return Fail("cannot write " + options.Target + ": " + failed.message());
    }
    return 0;
}

std::FILE* g_DescribeOut = stdout;
void PCBAPI_CALL PrintLine(const char* text, void*) { std::fprintf(g_DescribeOut, "%s\n", text); }

// The length-prefixed form of a text of at most 255 characters.
std::vector<uint8_t> LengthPrefixed(const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), MaxLengthPrefixed);
    std::vector<uint8_t> result(n + 1);
    result[0] = static_cast<uint8_t>(n);
    std::memcpy(result.data() + 1, text.data(), n);
    return result;
}

// The target as the output checker sees it; 5 when it finds an error.
int CheckTarget(const std::string& target, std::FILE* out) {
    const orvexcheck::TResult result = orvexcheck::CheckFile(target);
    std::fputs(orvexcheck::Report(target, result).c_str(), out);
    return result.Readable && result.Errors == 0 ? 0 : 5;
}

using GetPcbExporterDescription_t = const char*(PCBAPI_CALL*)();
using ExportFileFromPcb_t = uint8_t(PCBAPI_CALL*)(const uint8_t*, const uint8_t*);
using Orvex16Saver_t = int32_t(PCBAPI_CALL*)(const char*);

// The plug-in's error box is its way of saying that the export failed (the
// call itself returns what the format test gave): 6, and nothing to check.
int ExportFailed(std::FILE* out) {
    // What the call printed comes first, wherever the two streams end up.
    std::fflush(out);
    std::fprintf(stderr, "pcbhost: the plug-in showed an error box: the export failed\n");
    return 6;
}

// The export to standard output goes to a file in a directory of its own,
// removed when pcbhost ends, however it ends (an error box in test mode ends
// the process from inside the plug-in).
std::string g_ScratchDirectory;

void RemoveScratchDirectory() {
    if (g_ScratchDirectory.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_ScratchDirectory, ignored);
    g_ScratchDirectory.clear();
}

bool MakeScratchTarget(const std::string& board, std::string& target, std::string& error) {
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    if (failed) return error = "no temporary directory: " + failed.message(), false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path directory =
            base / ("pcbhost-" + std::to_string(ProcessIdentifier()) + "-" + std::to_string(attempt));
        if (!std::filesystem::create_directory(directory, failed) || failed) continue;
        g_ScratchDirectory = directory.string();
        std::atexit(RemoveScratchDirectory);
        std::string stem = std::filesystem::path(board).stem().string();
        target = AbsolutePath((directory / ((stem.empty() ? "board" : stem) + ".pcb")).string());
        return true;
    }
    return error = "cannot make a directory in " + base.string(), false;
}

bool CopyToStdout(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::fflush(stdout);
    BinaryStdout();
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        if (std::fwrite(buffer, 1, static_cast<size_t>(in.gcount()), stdout) != static_cast<size_t>(in.gcount()))
            return false;
    return std::fflush(stdout) == 0;
}

// Why a call left its target as it was, from what the host saw during it.
struct TCall {
    const TOptions& Options;
    TClient& Client;
    const TPresenter& Presenter;
    std::FILE* Out;
};

std::string WhyNothingWritten(const TCall& call, const std::string& target, const std::string& ownReason) {
    if (!ownReason.empty()) return ownReason;
    if (!call.Presenter.Declined().empty()) {
        // The plug-in takes a name without a directory for a missing one.
        if (target.find_first_of("/\\") == std::string::npos)
            return call.Presenter.Declined() + " (a file name without a directory: write ./" + target + ")";
        return call.Presenter.Declined();
    }
    if (!call.Client.LockedFile().empty()) return call.Client.LockedFile();
    if (call.Client.FileDialogShown && !call.Client.FileDialog.Confirm) return "the file dialog was cancelled";
    return "the plug-in wrote no file";
}

int NothingWritten(const TCall& call, const std::string& target, const std::string& ownReason = {}) {
    std::fflush(call.Out);
    const std::string named = target.empty() ? "(no file named)" : target;
    std::fprintf(stderr, "pcbhost: nothing was written to %s: %s\n", named.c_str(),
                 WhyNothingWritten(call, target, ownReason).c_str());
    return 7;
}

// The result line of a call, unless quiet.
void Result(const TCall& call, const char* format, const char* value) {
    if (call.Options.Verbosity == TVerbosity::Quiet) return;
    std::fprintf(call.Out, format, value);
    std::fflush(call.Out);
}

int RunExport(const TCall& call, void* plugin, const std::string& pluginPath) {
    const TOptions& options = call.Options;
    GetPcbExporterDescription_t describe;
    ExportFileFromPcb_t exportFile;
    if (!Bind(plugin, "GetPcbExporterDescription", describe) || !Bind(plugin, "ExportFileFromPcb", exportFile))
        return Fail(pluginPath + " lacks the export functions");
    const bool toStdout = IsStdoutTarget(options.Target);
    std::string target = options.Target, error;
    if (toStdout && !MakeScratchTarget(options.Board, target, error)) return Fail(error);
    const std::string format = options.HasFormat ? options.Format : describe();
    const TFileStamp before = StampOf(target);
    const bool result = exportFile(LengthPrefixed(target).data(), LengthPrefixed(format).data()) != 0;
    Result(call, "ExportFileFromPcb: %s\n", result ? "True" : "False");
    if (call.Presenter.ErrorBoxShown()) return ExportFailed(call.Out);
    if (!result) return 3;
    const TFileStamp after = StampOf(target);
    if (!after.Exists || after == before) return NothingWritten(call, toStdout ? "standard output" : target);
    int status = options.Check ? CheckTarget(target, call.Out) : 0;
    if (status == 0 && (options.Audit || !options.AuditJson.empty()))
        status = RunAudit(call.Client.ListObjects(), call.Client.Board, target, options.Audit, options.AuditJson,
                          call.Out);
    if (toStdout && !CopyToStdout(target)) return Fail("cannot write to standard output");
    return status;
}

// Orvex16Saver exports only what its parameters name as a library file.
std::string SaverDeclines(const TOptions& options) {
    if (!options.HasParameters) return "Orvex16Saver was given no parameters";
    const common::TParameterString parameters(options.Parameters);
    if (parameters.Get("FileName").empty()) return "the parameters name no FileName";
    if (parameters.Get("FileType") != "LIA") return "Orvex16Saver writes only with FileType=LIA";
    return "";
}

int RunSaver(const TCall& call, void* plugin, const std::string& pluginPath) {
    const TOptions& options = call.Options;
    Orvex16Saver_t saver;
    if (!Bind(plugin, "Orvex16Saver", saver)) return Fail(pluginPath + " lacks Orvex16Saver");
    const std::string target = common::TParameterString(options.Parameters).Get("FileName");
    const TFileStamp before = StampOf(target);
    const int32_t result = saver(options.HasParameters ? options.Parameters.c_str() : nullptr);
    Result(call, "Orvex16Saver: %s\n", std::to_string(result).c_str());
    if (call.Presenter.ErrorBoxShown()) return ExportFailed(call.Out);
    const TFileStamp after = StampOf(target);
    if (target.empty() || !after.Exists || after == before) return NothingWritten(call, target, SaverDeclines(options));
    return 0;
}

// A command that sets no "Result" has not started an export: the current
// document is not of the kind it exports, or the module has no such command.
std::string CommandDeclines(const TCall& call, const std::string& parameters) {
    if (!common::TParameterString(parameters).Get("Result").empty()) return "";
    std::string name = call.Options.ServerCommand;
    if (const size_t colon = name.find(':'); colon != std::string::npos) name.erase(0, colon + 1);
    const bool library = call.Client.BoardKind == "PCBLib";
    if (common::SameText(name, "SaveVORNLibrary"))
        return library ? "" : "SaveVORNLibrary exports a footprint library, and the board is a PCB document";
    if (common::SameText(name, "SaveVORNPCBFile"))
        return library ? "SaveVORNPCBFile exports a PCB document, and the board is a footprint library" : "";
    return "the server module has no command \"" + name + "\"";
}

int RunCommand(const TCall& call, void* plugin) {
    const TOptions& options = call.Options;
    TPluginServer server(plugin, &call.Client);
    const std::string named = common::TParameterString(options.Parameters).Get("FileName");
    const std::string& chosen = options.FileDialog.Path;
    const TFileStamp namedBefore = StampOf(named), chosenBefore = StampOf(chosen);
    std::string after;
    const int status = RunServerCommand(server, options.ServerCommand, options.Parameters, options.ParameterBuffer,
                                        call.Client.GetCurrentView(), call.Out, options.Verbosity, after);
    if (status != 0) return status;
    if (call.Presenter.ErrorBoxShown()) return ExportFailed(call.Out);
    const bool fromDialog = call.Client.FileDialogShown && options.FileDialog.Confirm;
    const std::string& target = fromDialog ? chosen : named;
    const TFileStamp now = StampOf(target);
    if (target.empty() || !now.Exists || now == (fromDialog ? chosenBefore : namedBefore))
        return NothingWritten(call, target, call.Client.FileDialogShown ? "" : CommandDeclines(call, after));
    return 0;
}

int RunPlugin(const TCall& call) {
    std::string error;
    const std::string pluginPath =
        call.Options.PluginPath.empty() ? ExecutableDirectory() + PluginFileName : call.Options.PluginPath;
    void* plugin = LoadModule(pluginPath, error);
    if (!plugin) return Fail("cannot load the plug-in: " + error);
    if (call.Options.Command == "command") return RunCommand(call, plugin);
    if (call.Options.Command == "export") return RunExport(call, plugin, pluginPath);
    return RunSaver(call, plugin, pluginPath);
}

int Run(const TOptions& options) {
    std::string error;
    TPcbModule pcb;
    const std::string modulePath =
        options.PcbModulePath.empty() ? ExecutableDirectory() + PcbModuleFileName : options.PcbModulePath;
    if (!LoadPcbModule(modulePath, pcb, error)) return Fail("cannot load the PCB editor module: " + error);

    // With the file on standard output, everything else goes to standard error.
    std::FILE* out = IsStdoutTarget(options.Target) ? stderr : stdout;
    g_DescribeOut = out;
    const bool bar = options.Verbosity != TVerbosity::Quiet && StderrIsTerminal();
    static TProgressDisplay progress(bar ? stderr : nullptr, options.TraceProgress ? out : nullptr);
    g_Progress = &progress;
    static const HostPcbProgressSink sink{ProgressInit, ProgressUpdate, ProgressFinish};
    if (pcb.SetProgressSink) pcb.SetProgressSink(&sink);

    static TClient client(pcb, out, options.Verbosity);
    if (pcb.SetClient) pcb.SetClient(&client);
    if (!client.OpenBoard(options.Board, error)) return Fail(error);
    if (g_LoadNotes && options.Verbosity != TVerbosity::Quiet)
        g_LoadNotes(options.Verbosity == TVerbosity::Verbose, PrintNote, nullptr);
    if (options.Command == "describe") {
        if (!pcb.Describe) return Fail("the PCB editor module cannot describe boards");
        pcb.Describe(client.Board, PrintLine, nullptr);
        return 0;
    }

    static TPresenter presenter(options.Answers, out, options.Verbosity);
    SetExportedClient(&client);
    SetExportedPresenter(&presenter);
    if (options.TestMode) SetEnvironment("MARNEL_TESTMODE", "1");
    client.FileDialog = options.FileDialog;
    const int status = RunPlugin({options, client, presenter, out});
    if (options.DescribeAfter && pcb.Describe) {
        std::fprintf(out, "Board after the call:\n");
        pcb.Describe(client.Board, PrintLine, nullptr);
    }
    return status;
}

// What the command line names, as the host's file dialogs would hand it to
// the plug-in: absolute paths, and none longer than the host can pass.
int ResolveTargets(TOptions& options) {
    // Test mode ends the process from inside the plug-in, past every clean-up.
    if (options.TestMode && IsStdoutTarget(options.Target)) return Fail("--test-mode cannot go with the target -");
    if (options.Command == "export" && !IsStdoutTarget(options.Target)) {
        options.Target = AbsolutePath(options.Target);
        if (options.Target.size() > MaxLengthPrefixed)
            return Fail("the target name has " + std::to_string(options.Target.size()) +
                        " characters; the host passes at most 255");
    }
    if (options.FileDialog.Confirm) options.FileDialog.Path = AbsolutePath(options.FileDialog.Path);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && !common::ParseSourceDateEpoch(epoch))
        return Fail("SOURCE_DATE_EPOCH=" + std::string(epoch) + " is no time: it takes the seconds since 1970, 0 to " +
                    std::to_string(common::LatestSourceDate));
    return -1;
}

}  // namespace
}  // namespace hostapp

int main(int argc, char** argv) {
    hostapp::TOptions options;
    if (const int status = hostapp::ParseCommandLine(argc, argv, options); status >= 0) return status;
    if (options.Command == "convert") return hostapp::RunConvert(options);
    if (const int status = hostapp::ResolveTargets(options); status >= 0) return status;
    try {
        const int status = hostapp::Run(options);
        std::fflush(stdout);
        return status;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "pcbhost: the export raised an error: %s\n", e.what());
        return 4;
    }
}
