// Runs a shell command for the end-to-end tests and collects what it writes
// to standard output (a command that wants its errors too adds 2>&1).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct TCommandResult {
    int Status = -1;  // the exit status; -1 when the command did not exit normally
    std::string Output;
};

inline TCommandResult RunCommand(const std::string& command) {
    TCommandResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.Output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testsupport
