// pcbhost: the simulated host application. It opens a board description in
// its PCB editor module, loads the export plug-in and calls the plug-in's
// exported functions as the real host does.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Audit.h"
#include "Client.h"
#include "CommandLine.h"
#include "Exports.h"
#include "HostOs.h"
#include "OutputFile.h"
#include "Presenter.h"
#include "Progress.h"
#include "ResultLine.h"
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

using QueryBoard_t = int32_t(PCBAPI_CALL*)(uint8_t mode, pcbapi::THandle board, pcbapi::TBoardRecord* record);
QueryBoard_t g_QueryBoard = nullptr;
HostPcb_Describe_t g_DescribeJson = nullptr;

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
    Bind(module, "PcbApi_QueryBoard", g_QueryBoard);
    Bind(module, "HostPcb_DescribeJson", g_DescribeJson);
    Bind(module, "HostPcb_LoadNotes", g_LoadNotes);
    if (!pcb.OpenDocument) return error = path + " is no PCB editor module", false;
    return true;
}

void PCBAPI_CALL PrintNote(const char* text, void*) { std::fprintf(stderr, "%s\n", text); }

// The description of a KiCad file, written whole so that OUT is either as it
// was or complete.
int RunConvert(const TOptions& options) {
    if (kicad::KindOf(options.Board) == kicad::InputKind::None)
        return Fail(options.Board + ": is no KiCad board (.kicad_pcb) or footprint library (.pretty, .kicad_mod)");
    hostpcb::JsonTree description;
    kicad::Notes notes;
    try {
        const std::unique_ptr<kicad::Description> reading = kicad::Read(options.Board);
        reading->Whole(description);
        notes = reading->Noted();
    } catch (const kicad::ReadError& e) {
        return Fail(e.what());
    }
    if (options.Verbosity != TVerbosity::Quiet)
        for (const std::string& line : kicad::Summary(notes, options.Verbosity == TVerbosity::Verbose))
            std::fprintf(stderr, "%s\n", line.c_str());
    std::string why;
    if (!WriteOutputFile(options.Target, hostpcb::ToJson(description.Root()).dump(2) + "\n", why))
        return Fail("cannot write " + options.Target + ": " + why);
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
// The box is the plug-in's; the system's reason, when the target cannot be
// written, the host finds itself.
int ExportFailed(std::FILE* out, const std::string& target) {
    // What the call printed comes first, wherever the two streams end up.
    std::fflush(out);
    const std::string reason = target.empty() ? "" : WhyCannotWrite(target);
    const std::string why = reason.empty() ? "" : ": cannot write " + target + ": " + reason;
    std::fprintf(stderr, "pcbhost: the plug-in showed an error box: the export failed%s\n", why.c_str());
    return 6;
}

// The export to standard output goes to a file in a directory of its own,
// removed when pcbhost ends, however it ends (an error box in test mode ends
// the process from inside the plug-in). The plug-in's temporary files go
// there too.
bool MakeScratchTarget(const std::string& board, std::string& target, std::string& error) {
    std::error_code failed;
    std::string base = std::filesystem::temp_directory_path(failed).string();
    if (failed) return error = "no temporary directory: " + failed.message(), false;
    // The scratch file's name is the target's name in the file's first line.
    if (base.find('"') != std::string::npos || common::HasControlCharacters(base))
        return error = "the temporary directory " + common::PrintableText(base) +
                       " holds a double quote or a control character, which the target's name cannot hold: "
                       "set TMPDIR to another directory for the target -",
               false;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    const std::string directory = MakeScratchDirectory(base, error);
    if (directory.empty()) return false;
    SetEnvironment("TMPDIR", directory.c_str());
    std::string stem = std::filesystem::path(board).stem().string();
    if (stem.empty() || stem.find('"') != std::string::npos || common::HasControlCharacters(stem)) stem = "board";
    target = AbsolutePath(directory + "/" + stem + ".pcb");
    if (target.size() > MaxLengthPrefixed)
        return error = "the target - would be written as " + target + ", over the 255 characters the host passes: " +
                       "set TMPDIR to a shorter directory",
               false;
    return true;
}

// The file's bytes on standard output; the system's reason in `error`.
bool CopyToStdout(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return error = "cannot read " + file, false;
    std::fflush(stdout);
    BinaryStdout();
    char buffer[65536];
    errno = 0;
    bool written = true;
    while (written && (in.read(buffer, sizeof buffer) || in.gcount() > 0))
        written = std::fwrite(buffer, 1, static_cast<size_t>(in.gcount()), stdout) == static_cast<size_t>(in.gcount());
    if (written && std::fflush(stdout) == 0) return true;
    return error = std::strerror(errno != 0 ? errno : EIO), false;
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

// What the result line needs from before the call, and from the passes
// during it (the progress display tells when the board was shifted); nothing
// when quiet.
struct TSummaryScope {
    explicit TSummaryScope(const TCall& call) {
        if (call.Options.Verbosity == TVerbosity::Quiet) return;
        Summary.emplace(call.Client.ListObjects(), call.Client.Board);
        g_Progress->OnFinish = [this](const std::string& caption) { Summary->PassFinished(caption); };
    }
    ~TSummaryScope() { g_Progress->OnFinish = nullptr; }
    TSummaryScope(const TSummaryScope&) = delete;
    TSummaryScope& operator=(const TSummaryScope&) = delete;

    std::optional<TExportSummary> Summary;
};

bool BoardImperial(pcbapi::THandle board) {
    pcbapi::TBoardRecord record;
    return !g_QueryBoard || g_QueryBoard(1, board, &record) != 0 || record.DisplayUnitImperial != 0;
}

// After a call that wrote its target: what was written and what it cost,
// on standard error.
void PrintResultLine(const TCall& call, const TSummaryScope& scope, const std::string& target, bool toStdout) {
    const std::optional<TExportSummary>& summary = scope.Summary;
    if (!summary) return;
    const std::string report = ReportFileName(target);
    std::ifstream in(report, std::ios::binary);
    const bool reportKept = in.is_open();
    const std::string reportText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string shownTarget = toStdout ? "the file to standard output (its report is not kept)" : ShownPath(target);
    const std::string shownReport = toStdout || !reportKept ? "" : ShownPath(report);
    const std::string line = summary->Line(shownTarget, shownReport, reportText, BoardImperial(call.Client.Board),
                                           call.Presenter.NegativeCoordsAnswer());
    std::fflush(call.Out);
    std::fprintf(stderr, "%s\n", line.c_str());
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
    const TSummaryScope summary(call);
    const bool result = exportFile(LengthPrefixed(target).data(), LengthPrefixed(format).data()) != 0;
    Result(call, "ExportFileFromPcb: %s\n", result ? "True" : "False");
    if (call.Presenter.ErrorBoxShown()) return ExportFailed(call.Out, target);
    if (!result) return 3;
    const TFileStamp after = StampOf(target);
    if (!after.Exists || after == before) return NothingWritten(call, toStdout ? "standard output" : target);
    int status = options.Check ? CheckTarget(target, call.Out) : 0;
    if (status == 0 && (options.Audit || !options.AuditJson.empty()))
        status = RunAudit(call.Client.ListObjects(), g_LoadNotes, call.Client.Board, target, options.Audit,
                          options.AuditJson, call.Out);
    PrintResultLine(call, summary, target, toStdout);
    if (toStdout && !CopyToStdout(target, error)) return Fail("cannot write to standard output: " + error);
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
    const TSummaryScope summary(call);
    const int32_t result = saver(options.HasParameters ? options.Parameters.c_str() : nullptr);
    Result(call, "Orvex16Saver: %s\n", std::to_string(result).c_str());
    if (call.Presenter.ErrorBoxShown()) return ExportFailed(call.Out, target);
    const TFileStamp after = StampOf(target);
    if (target.empty() || !after.Exists || after == before) return NothingWritten(call, target, SaverDeclines(options));
    PrintResultLine(call, summary, target, false);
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
    const TSummaryScope summary(call);
    const int status = RunServerCommand(server, options.ServerCommand, options.Parameters, options.ParameterBuffer,
                                        call.Client.GetCurrentView(), call.Out, options.Verbosity, after);
    if (status != 0) return status;
    const bool fromDialog = call.Client.FileDialogShown && options.FileDialog.Confirm;
    const std::string& target = fromDialog ? chosen : named;
    if (call.Presenter.ErrorBoxShown()) return ExportFailed(call.Out, target);
    const TFileStamp now = StampOf(target);
    if (target.empty() || !now.Exists || now == (fromDialog ? chosenBefore : namedBefore))
        return NothingWritten(call, target, call.Client.FileDialogShown ? "" : CommandDeclines(call, after));
    PrintResultLine(call, summary, target, false);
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

    // With the file or the audit on standard output, everything else goes to
    // standard error.
    std::FILE* out = IsStdoutTarget(options.Target) || IsStdoutTarget(options.AuditJson) ? stderr : stdout;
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
        const HostPcb_Describe_t describe = options.Json ? g_DescribeJson : pcb.Describe;
        if (!describe) return Fail("the PCB editor module cannot describe boards");
        describe(client.Board, PrintLine, nullptr);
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

struct TNamedFile {
    std::string What, Path;
};

// The files a call may write, each with its report.
std::vector<TNamedFile> Outputs(const TOptions& options) {
    std::vector<TNamedFile> outputs;
    auto add = [&](const std::string& what, const std::string& path) {
        if (path.empty() || IsStdoutTarget(path)) return;
        outputs.push_back({what, path});
        outputs.push_back({"the report", ReportFileName(path)});
    };
    if (options.Command == "export") add("the target", options.Target);
    if (options.Command == "saver" || options.Command == "command")
        add("the FileName", common::TParameterString(options.Parameters).Get("FileName"));
    if (options.Command == "command" && options.FileDialog.Confirm)
        add("the file dialog's choice", options.FileDialog.Path);
    if (!options.AuditJson.empty() && !IsStdoutTarget(options.AuditJson))
        outputs.push_back({"the --audit-json file", options.AuditJson});
    return outputs;
}

// An output is never an input: the call would replace the board description
// (or one output another) and still end in success. The outputs of an export
// are compared with each other too; a command's FileName and its file
// dialog's choice are alternatives.
int RefuseSharedFiles(const TOptions& options) {
    const std::vector<TNamedFile> outputs = Outputs(options);
    auto same = [](const TNamedFile& a, const TNamedFile& b) {
        if (!SameFile(a.Path, b.Path)) return -1;
        return Fail(a.What + " " + a.Path + " and " + b.What + " " + b.Path + " are the same file");
    };
    if (IsStdoutTarget(options.Target) && IsStdoutTarget(options.AuditJson))
        return Fail("the target and the --audit-json file cannot both be standard output (-)");
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (const int status = same(outputs[i], {"the board description", options.Board}); status >= 0)
            return status;
        for (size_t j = i + 1; j < outputs.size() && options.Command == "export"; ++j)
            if (const int status = same(outputs[j], outputs[i]); status >= 0) return status;
    }
    return -1;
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
    if (const int status = RefuseSharedFiles(options); status >= 0) return status;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && !common::ParseSourceDateEpoch(epoch))
        return Fail("SOURCE_DATE_EPOCH=" + std::string(epoch) + " is no time: it takes the seconds since 1970, 0 to " +
                    std::to_string(common::LatestSourceDate));
    return -1;
}

}  // namespace
}  // namespace hostapp

int main(int argc, char** argv) {
    hostapp::OpenStandardStreams();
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
