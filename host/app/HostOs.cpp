/*
 * Wraps the system calls the host needs behind one set of functions, with a Windows and a POSIX
 * implementation. They cover module loading, the executable's directory, absolute paths, file
 * stamps, standard streams and a scratch directory owned by the process. MakeScratchDirectory
 * records the scratch directory's name in a file-level variable, and RemoveScratchDirectory clears
 * it. On POSIX that variable is a fixed array, so a signal handler can read it. SameFile builds on
 * StampOf and AbsolutePath, comparing two names by file identity first and by name only when
 * neither file exists.
 */
#include "HostOs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#endif

namespace hostapp {

#if defined(_WIN32)

void* LoadModule(const std::string& path, std::string& error) {
    HMODULE module = ::LoadLibraryA(path.c_str());
    // `error` is written only on failure; on success it keeps whatever it held.
    if (!module) error = "cannot load " + path + " (error " + std::to_string(::GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

std::string ExecutableDirectory() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string result(path);
    const size_t slash = result.find_last_of("\\/");
    // When no delimiter is found, including when the call leaves the buffer empty, the current
    // directory ".\" stands in.
    return slash == std::string::npos ? std::string(".\\") : result.substr(0, slash + 1);
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

unsigned long ProcessIdentifier() { return ::GetCurrentProcessId(); }

void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

namespace {
bool IsDelimiter(char c) { return c == '\\' || c == '/'; }
}  // namespace

// "C:\..." and "\\server\..." are absolute; everything else ("name",
// "dir\name", "\name", "C:name") the system completes.
std::string AbsolutePath(const std::string& path) {
    // "C:\x" is a drive path and "\\srv\share" a UNC path, both kept. "C:name" is neither, because
    // path[2] is not a delimiter, and the system completes it.
    const bool drive = path.size() >= 3 && path[1] == ':' && IsDelimiter(path[2]);
    const bool unc = path.size() >= 2 && IsDelimiter(path[0]) && IsDelimiter(path[1]);
    if (path.empty() || drive || unc) return path;
    // The sizing call returns the length needed including the terminator, and the second returns
    // the length without it. So a result of zero, or one not below `size`, means the text did not
    // fit, and the input is returned unchanged.
    const DWORD size = ::GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::string full(size, '\0');
    const DWORD length = ::GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

TFileStamp StampOf(const std::string& path) {
    // Access 0 asks only for metadata. FILE_FLAG_BACKUP_SEMANTICS lets directories be opened too,
    // which SameFile needs when it stamps parent directories.
    HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    // The file is known to exist, but every identity field stays zero.
    if (!known) return {true};
    // Two 32-bit halves make one 64-bit value: high 1 and low 2 give 0x100000002.
    auto join = [](DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; };
    return {true, info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
            join(info.nFileSizeHigh, info.nFileSizeLow),
            join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

void BinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }

namespace {
std::string g_Scratch;
}  // namespace

void RemoveScratchDirectory() {
    if (g_Scratch.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_Scratch, ignored);
    g_Scratch.clear();
}

std::string MakeScratchDirectory(const std::string& base, std::string& error) {
    // Tries pcbhost-<pid>-0 up to pcbhost-<pid>-99. Any failure of CreateDirectoryA, whatever its
    // cause, moves on to the next number.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string directory =
            base + "pcbhost-" + std::to_string(ProcessIdentifier()) + "-" + std::to_string(attempt);
        if (!::CreateDirectoryA(directory.c_str(), nullptr)) continue;
        g_Scratch = directory;
        // Cleanup at exit is registered only once a directory has actually been made.
        std::atexit(RemoveScratchDirectory);
        return directory;
    }
    error = "cannot make a directory in " + base;
    return {};
}

// A Windows program started without a console has no standard handles, and
// the C runtime then writes nowhere; no file takes their place.
void OpenStandardStreams() {}

#else

void* LoadModule(const std::string& path, std::string& error) {
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at its first
    // call. RTLD_LOCAL keeps the module's symbols away from modules loaded later.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) error = ::dlerror();
    return module;
}

void* ModuleSymbol(void* module, const char* name) { return ::dlsym(module, name); }

std::string ExecutableDirectory() {
    char path[PATH_MAX] = {};
    // readlink does not add a terminator, so the length it returns is used. A failure leaves the
    // result empty, which gives "./".
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string result = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    const size_t slash = result.rfind('/');
    return slash == std::string::npos ? std::string("./") : result.substr(0, slash + 1);
}

bool StderrIsTerminal() { return ::isatty(2) != 0; }

unsigned long ProcessIdentifier() { return static_cast<unsigned long>(::getpid()); }

void SetEnvironment(const char* name, const char* value) { ::setenv(name, value, 1); }

// The current directory joined with the path, "." and ".." taken away the
// way the file dialogs do, by the names alone.
std::string AbsolutePath(const std::string& path) {
    // With the current directory "/home/u", "a/../b" joins to "/home/u/a/../b". The parts home, u
    // and a are kept, ".." drops a, and b is added, giving "/home/u/b".
    if (path.empty() || path[0] == '/') return path;
    char directory[PATH_MAX];
    if (!::getcwd(directory, sizeof directory)) return path;
    std::vector<std::string> parts;
    const std::string joined = std::string(directory) + "/" + path;
    // Starts past the leading '/' of the current directory. Empty parts from doubled slashes are
    // dropped, except the last one, so "dir/" keeps its trailing slash as ".../dir/".
    size_t start = 1;
    while (start <= joined.size()) {
        const size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (part != "." && (!part.empty() || end == joined.size())) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    // When ".." has removed every part, the root "/" is left.
    return result.empty() ? "/" : result;
}

TFileStamp StampOf(const std::string& path) {
    struct stat info {};
    // A path stat cannot read gives the all-zero stamp with Exists false.
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size),
            static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec)};
}

void BinaryStdout() {}

namespace {
// Kept where a signal handler can read it without allocating.
char g_Scratch[PATH_MAX];

// Only calls a signal handler may make: the directory's entries are read
// with getdents64, not through a DIR stream, which allocates.
void RemoveScratchNow() {
    if (g_Scratch[0] == '\0') return;
    const int directory = ::open(g_Scratch, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        // getdents64 fills the buffer with variable-length records, and each record's d_reclen
        // leads to the next one.
        alignas(dirent64) char entries[8192];
        for (ssize_t n; (n = ::getdents64(directory, entries, sizeof entries)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                // unlinkat with flags 0 removes only files, so a subdirectory would stay and rmdir
                // would then leave the scratch directory in place.
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) ::unlinkat(directory, name, 0);
            }
        }
        ::close(directory);
    }
    ::rmdir(g_Scratch);
}

constexpr int EndingSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

extern "C" void RemoveScratchAndEnd(int signal) {
    RemoveScratchNow();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
}  // namespace

void RemoveScratchDirectory() {
    RemoveScratchNow();
    // Cleared so that a later call, such as the atexit one after an explicit removal, does
    // nothing.
    g_Scratch[0] = '\0';
}

std::string MakeScratchDirectory(const std::string& base, std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string directory =
            base + "pcbhost-" + std::to_string(ProcessIdentifier()) + "-" + std::to_string(attempt);
        // Checked before mkdir, so the copy into g_Scratch below, terminator included, always
        // fits.
        if (directory.size() >= sizeof g_Scratch) return error = "the name of " + base + " is too long", "";
        if (::mkdir(directory.c_str(), 0700) != 0) {
            // Only a name already taken leads to the next number; any other error stops the loop
            // at once with the system's reason.
            if (errno == EEXIST) continue;
            return error = "cannot make a directory in " + base + ": " + std::strerror(errno), "";
        }
        std::memcpy(g_Scratch, directory.c_str(), directory.size() + 1);
        std::atexit(RemoveScratchDirectory);
        for (const int signal : EndingSignals) {
            struct sigaction action {}, before {};
            ::sigaction(signal, nullptr, &before);
            // A signal the process was started to ignore stays ignored.
            if (before.sa_handler == SIG_IGN) continue;
            action.sa_handler = RemoveScratchAndEnd;
            ::sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        return directory;
    }
    error = "cannot make a directory in " + base;
    return {};
}

void OpenStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails with EBADF only for a closed descriptor; an open one, or any other error,
        // is left alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one, as the lower ones are open.
        if (::open("/dev/null", O_RDWR) != fd) std::_Exit(2);
    }
}

#endif

// Also false when there was nothing to delete.
bool DeleteFileIfExists(const std::string& path) { return std::remove(path.c_str()) == 0; }

namespace {
bool SameIdentity(const TFileStamp& a, const TFileStamp& b) {
    // Two stamps that do not both exist never count as the same file.
    return a.Exists && b.Exists && a.Volume == b.Volume && a.Index == b.Index;
}

size_t NameStart(const std::string& path) {
    const size_t slash = path.find_last_of(
#if defined(_WIN32)
        "\\/"
#else
        "/"
#endif
    );
    return slash == std::string::npos ? 0 : slash + 1;
}

bool SameName(const std::string& a, const std::string& b) {
#if defined(_WIN32)
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
#else
    return a == b;
#endif
}
}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    const TFileStamp first = StampOf(a), second = StampOf(b);
    // If just one of the two exists, they are different files. If both exist, only device and
    // index decide.
    if (first.Exists || second.Exists) return SameIdentity(first, second);
    const std::string x = AbsolutePath(a), y = AbsolutePath(b);
    const size_t i = NameStart(x), j = NameStart(y);
    if (!SameName(x.substr(i), y.substr(j))) return false;
    // Neither file exists, so the names are compared (ignoring case on Windows) and then the
    // directories' identities. For example, "out.txt" and "./out.txt" share both in an existing
    // current directory.
    const TFileStamp xDirectory = StampOf(x.substr(0, i)), yDirectory = StampOf(y.substr(0, j));
    if (xDirectory.Exists || yDirectory.Exists) return SameIdentity(xDirectory, yDirectory);
    // When neither directory exists either, only the whole absolute paths are compared.
    return SameName(x, y);
}

}  // namespace hostapp
