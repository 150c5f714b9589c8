/*
 * Writes the host's output files and explains why one cannot be written. WriteOutputFile sends "-"
 * to standard output and writes devices and other non-regular files in place. A regular file is
 * instead written to a uniquely named temporary file beside it, which is then renamed over the
 * target. WhyCannotWrite checks the target itself and the directories above it, then test-writes
 * both the target's directory and the temporary directory. ForceExtension and ReportFileName
 * derive file names.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/Strings.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace hostapp {
namespace {

namespace fs = std::filesystem;

std::string SystemReason(int code) { return std::generic_category().message(code); }

// Writes, flushes and hands the text to the disk; the reason in `error`.
bool WriteAndSync(std::FILE* file, const std::string& text, std::string& error) {
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
#if defined(_WIN32)
    ok = ok && ::_commit(::_fileno(file)) == 0;
#else
    // A device or a FIFO cannot be synced, and needs not be.
    ok = ok && (::fsync(::fileno(file)) == 0 || errno == EINVAL || errno == EROFS);
#endif
    // A failure that left errno at 0 is reported as an I/O error.
    if (!ok) error = SystemReason(errno != 0 ? errno : EIO);
    return ok;
}

bool WriteInPlace(std::FILE* file, const std::string& text, std::string& error) {
    // A null file means fopen failed, and the reason comes from the errno it left.
    if (!file) return error = SystemReason(errno), false;
    const bool written = WriteAndSync(file, text, error);
    errno = 0;
    // A close failure is reported only when the write succeeded, so the first error is the one
    // kept.
    if (std::fclose(file) != 0 && written) return error = SystemReason(errno != 0 ? errno : EIO), false;
    return written;
}

unsigned long ProcessNumber() {
#if defined(_WIN32)
    return static_cast<unsigned long>(::_getpid());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Writes a block to a new file in the directory, then removes it.
std::string ProbeDirectory(const fs::path& directory) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path probe =
            directory / (".pcbhost-probe-" + std::to_string(ProcessNumber()) + "-" + std::to_string(attempt));
        // "x" fails with EEXIST on a name already taken, and the next number is tried.
        std::FILE* file = std::fopen(probe.string().c_str(), "wbx");
        if (!file && errno == EEXIST) continue;
        std::string reason;
        const bool written = WriteInPlace(file, std::string(4096, ' '), reason);
        if (file) std::remove(probe.string().c_str());
        return written ? "" : reason;
    }
    // When all 100 names are taken, no reason is found and the directory counts as writable.
    return "";
}

}  // namespace

std::string WhyCannotWrite(const std::string& path) {
    std::error_code failed;
    const fs::file_status status = fs::status(path, failed);
    if (fs::is_directory(status)) return SystemReason(EISDIR);
    if (fs::is_character_file(status)) return "a character device, not a regular file";
    if (fs::is_block_file(status)) return "a block device, not a regular file";
    if (fs::exists(status) && !fs::is_regular_file(status)) return "not a regular file";
    // A missing file, or a missing directory on its path, is not reported here; the walk below and
    // the probe judge those.
    if (failed && failed != std::errc::no_such_file_or_directory && failed != std::errc::not_a_directory)
        return failed.message();
    const fs::path directory = fs::path(path).parent_path();
    // A file where a directory should be: said alike on every system (Windows
    // reports it as a missing file).
    for (fs::path up = directory; !up.empty(); up = up.parent_path()) {
        const fs::file_status above = fs::status(up, failed);
        if (fs::exists(above)) {
            if (!fs::is_directory(above)) return SystemReason(ENOTDIR);
            break;
        }
        // A root is its own parent, which ends the walk.
        if (up == up.parent_path()) break;
    }
    if (std::string reason = ProbeDirectory(directory.empty() ? fs::path(".") : directory); !reason.empty())
        return reason;
    // The plug-in writes the file in the temporary directory first.
    const fs::path temporary = fs::temp_directory_path(failed);
    // Without a known temporary directory, no reason is given.
    if (failed) return "";
    if (std::string reason = ProbeDirectory(temporary); !reason.empty())
        return reason + " (in the temporary directory " + temporary.string() + ")";
    return "";
}

bool WriteOutputFile(const std::string& path, const std::string& text, std::string& error) {
    if (path == "-") {
        // Text already buffered is written out before the mode changes.
        std::fflush(stdout);
#if defined(_WIN32)
        ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
        return error = SystemReason(errno != 0 ? errno : EIO), false;
    }
    std::error_code failed;
    const fs::file_status status = fs::status(path, failed);
    if (fs::is_directory(status)) return error = SystemReason(EISDIR), false;
    if (fs::exists(status) && !fs::is_regular_file(status))
        return WriteInPlace(std::fopen(path.c_str(), "wb"), text, error);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary =
            path + "." + std::to_string(ProcessNumber()) + "-" + std::to_string(attempt) + ".tmp";
        // "x": created exclusively, never an existing file or what a link points to.
        std::FILE* file = std::fopen(temporary.c_str(), "wbx");
        if (!file && errno == EEXIST) continue;
        if (!WriteInPlace(file, text, error)) {
            if (file) std::remove(temporary.c_str());
            return false;
        }
        // A replaced file's permissions are carried over to the temporary file before the rename.
        if (fs::exists(status)) fs::permissions(temporary, status.permissions(), failed);
        fs::rename(temporary, path, failed);
        if (!failed) return true;
        std::remove(temporary.c_str());
        return error = failed.message(), false;
    }
    return error = "no temporary name beside it is free", false;
}

std::string ForceExtension(std::string name, const std::string& extension) {
    const size_t slash = name.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // Only a dot after the last delimiter starts an extension. "a/b.txt" with "Rep" gives
    // "a/b.Rep", while "dir.v2/name" gives "dir.v2/name.Rep".
    if (dot != std::string::npos && dot >= start) name.erase(dot);
    return name + "." + extension;
}

std::string ReportFileName(const std::string& target) {
    const std::string report = ForceExtension(target, "Rep");
    // When the report name equals the target by SameText, as for the target "x.Rep", ".Rep" is
    // appended instead, giving "x.Rep.Rep", so the report never names the target itself.
    return common::SameText(report, target) ? target + ".Rep" : report;
}

}  // namespace hostapp
