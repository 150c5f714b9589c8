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
    if (File) std::fclose(File);
}

void TTextFile::Fail() {
    Failed = true;
    SetIOError();
}

void TTextFile::Rewrite(const std::string& fileName) {
    Close();
    File = fileName.empty() ? nullptr : std::fopen(fileName.c_str(), "wb");
    Failed = false;
    if (!File) Fail();
}

void TTextFile::WriteLine(std::string_view line) {
    if (!File || platform::FileOperationFails()) return Fail();
    if (std::fwrite(line.data(), 1, line.size(), File) != line.size() || std::fwrite("\r\n", 1, 2, File) != 2)
        Fail();
}

void TTextFile::Flush() {
    if (File && (platform::FileOperationFails() || std::fflush(File) != 0)) Fail();
}

// A file only handed to the disk when it closes could still be lost with the
// machine after it has replaced an older one; syncing first makes the
// replacement safe.
bool TTextFile::Close() {
    if (!File) return !Failed;
    if (platform::FileOperationFails() || !platform::SyncFile(File)) Fail();
    if (std::fclose(File) != 0) Fail();
    File = nullptr;
    return !Failed;
}

}  // namespace common
