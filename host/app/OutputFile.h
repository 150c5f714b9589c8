// Writing a whole output file so that a failure never leaves half of it.
#pragma once

#include <string>

namespace hostapp {

// Puts `text` into the file at `path`: the file then holds either its old
// content or all of `text`. The text goes to a new file beside it, created
// exclusively, which takes the name once it is complete (keeping the old
// file's permissions). A path that names a device or a FIFO is written in
// place, and "-" writes to standard output. False with the system's reason
// in `error`.
bool WriteOutputFile(const std::string& path, const std::string& text, std::string& error);

// Why a file cannot be written at `path`, found by looking without touching
// it: the system's reason (a directory there, a file where a directory should
// be, no permission, a read-only or full disk where it or the temporary
// directory lies), or "" when nothing is found.
std::string WhyCannotWrite(const std::string& path);

// `name` with its extension (after the last dot of its file name) replaced
// by `extension`, or with `extension` added when it has none.
std::string ForceExtension(std::string name, const std::string& extension);

// The name of the report the plug-in writes beside a target: the target's
// name with the extension Rep, or a further ".Rep" when it has that already.
std::string ReportFileName(const std::string& target);

}  // namespace hostapp
