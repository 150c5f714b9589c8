// pcbhost's command line: the commands, the answers to the plug-in's dialogs
// and how much the host prints.
#pragma once

#include <cstdint>
#include <string>

#include "CommonDialog.h"
#include "Presenter.h"

namespace hostapp {

struct TOptions {
    std::string Command, Board, Target, ServerCommand, Parameters, Format, PluginPath, PcbModulePath;
    int32_t ParameterBuffer = 4096;
    bool HasParameters = false, HasFormat = false, TestMode = false, TraceProgress = false, DescribeAfter = false;
    bool Check = false, Audit = false;
    bool Json = false;  // describe --json
    std::string AuditJson;
    TVerbosity Verbosity = TVerbosity::Normal;
    TDialogAnswers Answers;
    TFileDialogAnswer FileDialog;
};

// The most a length-prefixed string holds. The host hands file names and
// format descriptions over in that form; a longer one is refused rather than
// cut, since a cut file name could name another file.
constexpr size_t MaxLengthPrefixed = 255;

// The target that stands for standard output.
inline bool IsStdoutTarget(const std::string& target) { return target == "-"; }

// Parses the command line into `options`. Returns -1 when the host is to
// run, otherwise the exit status (0 after --help or --version, 2 after a bad
// command line, which it has reported in one line on standard error).
int ParseCommandLine(int argc, char** argv, TOptions& options);

}  // namespace hostapp
