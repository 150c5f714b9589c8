// Line-oriented 8-bit text output files with CR LF line ends.
//
// Lines are written without checking each write. All text files of the
// library share one pending I/O error: a failing open, write, flush or close
// sets it, and reading it with IOResult clears it.
//
// Each file also remembers for itself whether anything went wrong since it
// was opened, so that a file is put in place of an older one only when it is
// complete: Close reports it, whatever happened to the shared error meanwhile.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace common {

class TTextFile {
public:
    TTextFile() = default;
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;
    ~TTextFile();

    // Creates or truncates the file and opens it for writing.
    void Rewrite(const std::string& fileName);
    bool IsOpen() const { return File != nullptr; }
    void WriteLine(std::string_view line);
    void Flush();
    // Flushes the file to disk and closes it. True when the file is complete:
    // it was opened, and every write, flush and the close succeeded.
    bool Close();

private:
    void Fail();
    // Hands the lines gathered so far to the C library: one call per block
    // rather than two per line.
    void Drain();

    std::FILE* File = nullptr;
    bool Failed = false;
    std::string Pending;
};

// The pending I/O error, cleared by reading it: true when one was pending.
bool IOResult();
// Sets the pending I/O error.
void SetIOError();

}  // namespace common
