// The host's common file dialog, headless: it prints what it was asked and
// answers as the command line says.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hostapp {

// The user's answer: confirm with a path, or cancel.
struct TFileDialogAnswer {
    bool Confirm = false;
    std::string Path;
};

// Runs "Client:RunCommonDialog": reads the dialog's parameters from the
// buffer and leaves "Result" ("True" or "False") and, when confirmed, "Path"
// in it, cut to the buffer's `size`. Prints what it was asked and answered
// to `out` unless that is null.
void RunCommonDialog(const TFileDialogAnswer& answer, char* parameters, int32_t size, std::FILE* out);

}  // namespace hostapp
