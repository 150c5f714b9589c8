/*
 * Reads whole input files and streams into memory, never more than LargestFile bytes, and tells
 * whether two paths name one file. On POSIX, ReadFile opens the path without blocking and checks
 * the open descriptor with fstat: it must be a regular file no larger than LargestFile. It then
 * hands the descriptor to ReadStream through a FILE. On Windows the file type is checked by path
 * before fopen, and only ReadStream bounds the size. OpenStandardStreams protects only files
 * opened after it runs.
 */
#include "Input.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvexcheck {

namespace {

const char* const TooLarge = "is larger than 4 GiB, more than orvexcheck can hold";

}  // namespace

#if defined(_WIN32)

void OpenStandardStreams() {}

bool ReadFile(const std::string& path, std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (failure) return error = failure.message(), false;
    if (fs::is_directory(status)) return error = "is a directory", false;
    if (!fs::is_regular_file(status)) return error = "is no regular file", false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return error = std::strerror(errno), false;
    const bool read = ReadStream(file, text, error);
    std::fclose(file);
    return read;
}

#else

void OpenStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // A descriptor counts as closed only when F_GETFD fails with EBADF; any other failure
        // leaves it as it is.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one.
        const int opened = open("/dev/null", O_RDWR);
        // open takes the lowest free descriptor, which is fd itself when all below it are open; a
        // result above 2 fills no standard stream and is closed again.
        if (opened > 2) close(opened);
    }
}

bool ReadFile(const std::string& path, std::string& text, std::string& error) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return error = std::strerror(errno), false;
    struct stat info {};
    bool read = false;
    if (fstat(fd, &info) != 0)
        error = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        error = "is a directory";
    else if (!S_ISREG(info.st_mode))
        error = "is no regular file";
    else if (static_cast<unsigned long long>(info.st_size) > LargestFile)
        error = TooLarge;
    else if (std::FILE* file = fdopen(fd, "rb"); !file)
        error = std::strerror(errno);
    else {
        // Once fdopen succeeds the FILE owns fd and fclose closes it; every failure before that
        // falls through to close(fd) below.
        text.reserve(static_cast<size_t>(info.st_size));
        read = ReadStream(file, text, error);
        std::fclose(file);
        return read;
    }
    close(fd);
    return false;
}

#endif

bool ReadStream(std::FILE* stream, std::string& text, std::string& error) {
    text.clear();
    char chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
        // A file that grows while it is read, or a stream without end.
        if (n > LargestFile - text.size()) return error = TooLarge, false;
        text.append(chunk, n);
    }
    if (std::ferror(stream)) return error = std::strerror(errno), false;
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code failure;
    if (fs::exists(a, failure) && fs::exists(b, failure)) {
        const bool same = fs::equivalent(a, b, failure);
        if (!failure) return same;
    }
    // Reached when either path is missing or equivalent fails: an output not yet created is
    // compared by normalized absolute path, so "out/../a.txt" matches "a.txt" in the current
    // directory.
    return fs::absolute(a, failure).lexically_normal() == fs::absolute(b, failure).lexically_normal();
}

}  // namespace orvexcheck
