#include "HostOs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

namespace hostapp {

#if defined(_WIN32)

void* LoadModule(const std::string& path, std::string& error) {
    HMODULE module = ::LoadLibraryA(path.c_str());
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
    const bool drive = path.size() >= 3 && path[1] == ':' && IsDelimiter(path[2]);
    const bool unc = path.size() >= 2 && IsDelimiter(path[0]) && IsDelimiter(path[1]);
    if (path.empty() || drive || unc) return path;
    const DWORD size = ::GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::string full(size, '\0');
    const DWORD length = ::GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

TFileStamp StampOf(const std::string& path) {
    HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known) return {true};
    auto join = [](DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; };
    return {true, info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
            join(info.nFileSizeHigh, info.nFileSizeLow),
            join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

void BinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }

// A Windows program started without a console has no standard handles, and
// the C runtime then writes nowhere; no file takes their place.
void OpenStandardStreams() {}

#else

void* LoadModule(const std::string& path, std::string& error) {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) error = ::dlerror();
    return module;
}

void* ModuleSymbol(void* module, const char* name) { return ::dlsym(module, name); }

std::string ExecutableDirectory() {
    char path[PATH_MAX] = {};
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
    if (path.empty() || path[0] == '/') return path;
    char directory[PATH_MAX];
    if (!::getcwd(directory, sizeof directory)) return path;
    std::vector<std::string> parts;
    const std::string joined = std::string(directory) + "/" + path;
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
    return result.empty() ? "/" : result;
}

TFileStamp StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size),
            static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec)};
}

void BinaryStdout() {}

void OpenStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one, as the lower ones are open.
        if (::open("/dev/null", O_RDWR) != fd) std::_Exit(2);
    }
}

#endif

bool DeleteFileIfExists(const std::string& path) { return std::remove(path.c_str()) == 0; }

namespace {
bool SameIdentity(const TFileStamp& a, const TFileStamp& b) {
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
    if (first.Exists || second.Exists) return SameIdentity(first, second);
    const std::string x = AbsolutePath(a), y = AbsolutePath(b);
    const size_t i = NameStart(x), j = NameStart(y);
    if (!SameName(x.substr(i), y.substr(j))) return false;
    const TFileStamp xDirectory = StampOf(x.substr(0, i)), yDirectory = StampOf(y.substr(0, j));
    if (xDirectory.Exists || yDirectory.Exists) return SameIdentity(xDirectory, yDirectory);
    return SameName(x, y);
}

}  // namespace hostapp
