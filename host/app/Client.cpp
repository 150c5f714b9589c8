/*
 * Implements the simulated host client a plug-in talks to: a list of documents, each owning its
 * one view, a message list, and a dispatcher that handles the common file dialog here and hands
 * every other command to the PCB editor module. OpenBoard loads the board through the module,
 * records it as a document and makes its view current; ShowDocument and SetCurrentView later move
 * the current view. Host actions are printed only at Verbose, messages at Normal and Verbose.
 */
#include "Client.h"

#include <cstdarg>
#include <cstring>

#include "common/ParameterString.h"
#include "common/Strings.h"

namespace hostapp {

// A null buffer or non-positive size writes nothing and returns 0; otherwise one character is kept
// for the terminator, so "PCB" into size 3 gives "PC" and returns 2, and size 1 gives an empty
// string.
int32_t CopyText(const std::string& text, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

TDocument::TDocument(std::string kind, std::string fileName, std::string serverName)
    : Kind(std::move(kind)), FileName(std::move(fileName)), ServerName(std::move(serverName)) {}

int32_t TDocument::GetKind(char* buffer, int32_t size) { return CopyText(Kind, buffer, size); }
int32_t TDocument::GetFileName(char* buffer, int32_t size) { return CopyText(FileName, buffer, size); }
int32_t TDocument::GetServerName(char* buffer, int32_t size) { return CopyText(ServerName, buffer, size); }

void TMessageList::AddMessage(const char* messageClass, const char* text, const char* source, const char* document,
                              const char* crossRefCommand, const char* crossRefParameters, int32_t imageIndex) {
    // The first locked-file notice is kept before the verbosity check, so it is recorded even when
    // Quiet prints nothing; later notices leave it unchanged.
    if (LockedFile.empty() && messageClass && text && std::strcmp(messageClass, "[Locked File]") == 0)
        LockedFile = text;
    if (Verbosity == TVerbosity::Quiet) return;
    std::fprintf(Out, "Message %s %s\n", messageClass, text);
    if (Verbosity == TVerbosity::Verbose)
        std::fprintf(Out, "  source: %s; document: %s; cross-reference: %s %s; image %d\n", source, document,
                     crossRefCommand, crossRefParameters, static_cast<int>(imageIndex));
    // Flushed per message so messages stay in order with other output on the same stream.
    std::fflush(Out);
}

int32_t TServerModule::GetName(char* buffer, int32_t size) { return CopyText(Name, buffer, size); }

TClient::TClient(const TPcbModule& pcb, std::FILE* out, TVerbosity verbosity)
    : Pcb(pcb),
      Out(out),
      Verbosity(verbosity),
      Messages(out, verbosity),
      PcbServer("PCB", pcb.GetServerObjects ? pcb.GetServerObjects() : nullptr) {}

host::IServerModule* TClient::GetServerModuleByName(const char* name) {
    return name && common::SameText(name, "PCB") ? &PcbServer : nullptr;
}

host::IHostDocument* TClient::GetOpenDocumentByPath(const char* path) {
    if (!path) return nullptr;
    // Linear search with SameText on the stored file names; the first match wins.
    for (auto& document : Documents)
        if (common::SameText(document->FileName, path)) return document.get();
    return nullptr;
}

// The host knows reports and other texts as text documents, boards by their
// editor.
int32_t TClient::GetDocumentKindOfFile(const char* path, char* buffer, int32_t size) {
    const std::string name = path ? path : "";
    // The extension is whatever follows the last dot of the whole path: "x.PcbDoc" gives "PCB",
    // while "report.Rep" and a name without a dot give "Text".
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return CopyText(common::SameText(extension, "PcbDoc") ? "PCB" : "Text", buffer, size);
}

host::IHostDocument* TClient::OpenDocument(const char* kind, const char* path) {
    if (!kind || !path || !*path) return nullptr;
    // An open document is returned as it is, whatever kind is asked for, so a path never gets two
    // entries; nothing is read from disk for a new one.
    if (host::IHostDocument* open = GetOpenDocumentByPath(path)) return open;
    const std::string serverName = common::SameText(kind, "Text") ? "TextEdit" : kind;
    Trace("Opened document %s (%s)\n", path, kind);
    return AddDocument(kind, path, serverName);
}

void TClient::ShowDocument(host::IHostDocument* document) {
    if (!document) return;
    char name[4096];
    document->GetFileName(name, sizeof name);
    Trace("Shown document %s\n", name);
    CurrentView = document->GetFirstView();
}

void TClient::SendCommandToServer(const char* command, host::IHostView*) {
    Trace("Command %s\n", command ? command : "");
}

// "Client:" commands run in the client; the editor's own commands go to the
// PCB editor module.
void TClient::DispatchCommand(const char* command, char* parameters, int32_t size, host::IHostView*) {
    const std::string name = command ? command : "";
    if (common::SameText(name, "Client:RunCommonDialog")) {
        // Recorded so the caller can tell whether the plug-in asked; the answer is written into
        // the caller's parameter buffer of `size` characters.
        FileDialogShown = true;
        RunCommonDialog(FileDialog, parameters, size, Verbosity == TVerbosity::Quiet ? nullptr : Out);
        return;
    }
    // A module without RunCommand drops every command silently.
    if (Pcb.RunCommand) Pcb.RunCommand(name.c_str(), parameters, size);
}

int32_t TClient::GetProductName(char* buffer, int32_t size) { return CopyText("PCB Host", buffer, size); }

void TClient::UpdateStatusDisplay(host::IHostView* view) {
    char name[4096] = {};
    if (view && view->GetOwnerDocument()) view->GetOwnerDocument()->GetFileName(name, sizeof name);
    Trace("Status display updated for %s\n", name);
}

void TClient::SetStatusBarText(int32_t panel, const char* text) {
    Trace("Status bar panel %d: \"%s\"\n", static_cast<int>(panel), text ? text : "");
}

void TClient::Trace(const char* format, ...) {
    if (Verbosity != TVerbosity::Verbose) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(Out, format, arguments);
    va_end(arguments);
}

TDocument* TClient::AddDocument(std::string kind, std::string fileName, std::string serverName) {
    // Held by unique_ptr so the document and view pointers handed to the plug-in stay valid when
    // the vector grows.
    Documents.push_back(std::make_unique<TDocument>(std::move(kind), std::move(fileName), std::move(serverName)));
    return Documents.back().get();
}

bool TClient::OpenBoard(const std::string& path, std::string& error) {
    if (!Pcb.OpenDocument || !Pcb.GetDocumentInfo) {
        error = "the PCB editor module cannot open documents";
        return false;
    }
    char message[4096] = {};
    Board = Pcb.OpenDocument(path.c_str(), message, sizeof message);
    // A zero handle is the module's failure; its message, or a generic one when it left none,
    // becomes the error.
    if (Board == 0) {
        error = message[0] ? message : path + ": cannot open";
        return false;
    }
    if (message[0] && Verbosity != TVerbosity::Quiet) std::fprintf(stderr, "pcbhost: note: %s\n", message);
    char fileName[4096] = {};
    uint8_t isLibrary = 0;
    // The document is registered under the file name the editor reports rather than the path
    // given, and its kind follows the library flag.
    Pcb.GetDocumentInfo(Board, fileName, sizeof fileName, &isLibrary);
    BoardKind = isLibrary ? "PCBLib" : "PCB";
    TDocument* document = AddDocument(BoardKind, fileName, "PCB");
    CurrentView = document->GetFirstView();
    return true;
}

}  // namespace hostapp
