// The host program's few system calls: loading modules, its own directory,
// the terminal test and the environment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hostapp {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, before
// anything else is opened: a file opened later would otherwise get one of
// those numbers, and what is printed would land in it.
void OpenStandardStreams();

// Loads a module by path; null with a message in `error` on failure.
void* LoadModule(const std::string& path, std::string& error);
void* ModuleSymbol(void* module, const char* name);
// The directory of the running executable, ending in a path delimiter.
std::string ExecutableDirectory();
bool StderrIsTerminal();
unsigned long ProcessIdentifier();
void SetEnvironment(const char* name, const char* value);
bool DeleteFileIfExists(const std::string& path);

// The absolute form of a path, as the host's file dialogs give it: a relative
// path is taken from the current directory. An absolute path is kept as given.
std::string AbsolutePath(const std::string& path);

// What identifies the file at a path and its content's version: equal stamps
// before and after a call mean the call has not written that file.
struct TFileStamp {
    bool Exists = false;
    uint64_t Volume = 0, Index = 0, Size = 0, Modified = 0;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp StampOf(const std::string& path);

// Makes a new directory of this process's own in `base` (which ends in a
// path delimiter), to be removed with the files in it however the process
// ends: at its exit, and on SIGHUP, SIGINT, SIGPIPE or SIGTERM, which then end
// the process as they would have. Empty, with the system's reason in `error`,
// when none can be made.
std::string MakeScratchDirectory(const std::string& base, std::string& error);
// Removes the scratch directory now.
void RemoveScratchDirectory();

// Whether two names name one file: the same file where one exists (device
// and inode, volume and index), otherwise the same name in the same
// directory, or failing that the same absolute path.
bool SameFile(const std::string& a, const std::string& b);

// Standard output in binary mode: the bytes of a file copied to it stay as
// they are (Windows would turn LF into CR LF).
void BinaryStdout();

#if defined(_WIN32)
constexpr const char* PluginFileName = "SaveVORNPCB.dll";
constexpr const char* PcbModuleFileName = "HostPcb.dll";
#else
constexpr const char* PluginFileName = "libSaveVORNPCB.so";
constexpr const char* PcbModuleFileName = "libHostPcb.so";
#endif

}  // namespace hostapp
