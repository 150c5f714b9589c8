#include "common/TextFile.h"

#include "platform/FileFaults.h"
#include "platform/Platform.h"

namespace common {

static bool g_IOErrorPending = false;

bool IOResult() {
    const bool pending = g_IOErrorPending;
    g_IOErrorPending = false;
    return pending;
}

void SetIOError() { g_IOErrorPending = true; }

TTextFile::~TTextFile() {
    if (!File) return;
    Drain();
    std::fclose(File);
}

void TTextFile::Fail() {
    Failed = true;
    SetIOError();
}

// Lines are gathered up to this size before they are written.
constexpr size_t DrainSize = 1 << 16;

void TTextFile::Rewrite(const std::string& fileName) {
    Close();
    File = fileName.empty() ? nullptr : std::fopen(fileName.c_str(), "wb");
    Failed = false;
    Pending.clear();
    if (!File) Fail();
}

void TTextFile::WriteLine(std::string_view line) {
    if (!File || platform::FileOperationFails()) return Fail();
    Pending.append(line);
    Pending.append("\r\n", 2);
    if (Pending.size() >= DrainSize) Drain();
}

void TTextFile::Drain() {
    if (!Pending.empty() && std::fwrite(Pending.data(), 1, Pending.size(), File) != Pending.size()) Fail();
    Pending.clear();
}

void TTextFile::Flush() {
    if (!File) return;
    Drain();
    if (platform::FileOperationFails() || std::fflush(File) != 0) Fail();
}

// A file only handed to the disk when it closes could still be lost with the
// machine after it has replaced an older one; syncing first makes the
// replacement safe.
bool TTextFile::Close() {
    if (!File) return !Failed;
    Drain();
    if (platform::FileOperationFails() || !platform::SyncFile(File)) Fail();
    if (std::fclose(File) != 0) Fail();
    File = nullptr;
    return !Failed;
}

}  // namespace common
