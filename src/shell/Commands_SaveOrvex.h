// The commands of the server module "SaveVORNPCB": each exports the document
// of the current view when it is of its kind, into the file the caller named
// in "FileName" or, without a name of the right extension, into the file the
// user chooses in the host's common file dialog, and reports "Result".
#pragma once

#include <string>

#include "common/ParameterString.h"
#include "shell/HostClient.h"

namespace shell {

// What tells the two commands apart.
struct TExportCommand {
    const char* DocumentKind;  // of the current view's document, case ignored
    const char* Extension;     // of a "FileName" taken without the dialog, upper case
    const char* DialogParameters;  // of the common file dialog, up to its preset "Path="
};

extern const TExportCommand BoardExport;    // "PCB" documents into .PCB files
extern const TExportCommand LibraryExport;  // "PCBLib" documents into .LIA files

// "SaveVORNPCBFile" and "SaveVORNLibrary". Throws EParameterBufferTooSmall
// (the buffer unchanged) when "Result" does not fit into the caller's buffer.
void ExportBoardCommand(host::IHostView* context, common::TParameterBuffer& parameters);
void ExportLibraryCommand(host::IHostView* context, common::TParameterBuffer& parameters);

// Shows the host's common file dialog with `fileName` preset. True with
// `fileName` set to the chosen path (its first 255 characters); false, and
// `fileName` unchanged, when the user did not confirm.
bool AskTargetFileName(const TExportCommand& command, std::string& fileName);

}  // namespace shell
