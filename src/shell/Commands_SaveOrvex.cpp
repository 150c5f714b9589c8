#include "shell/Commands_SaveOrvex.h"

#include <vector>

#include "board/PcbApiBinding.h"
#include "common/Strings.h"
#include "shell/ExportRun.h"
#include "shell/FileHelpers.h"
#include "shell/HostServices.h"
#include "shell/ServerFramework.h"

namespace shell {

const TExportCommand BoardExport{
    "PCB", "PCB",
    "Dialog=FileOpenSave|Mode=1|Prompt=VORN Layout File|DocumentType=All|FileType1=VORN PCB File (*.pcb)|"
    "FileType2=All Files (*.*)|Path="};

const TExportCommand LibraryExport{
    "PCBLib", "LIA",
    "Dialog=FileOpenSave|Mode=1|Prompt=VORN Library Name|DocumentType=All|FileType1=VORN Library File (*.lia)|"
    "FileType2=All Files (*.*)|Path="};

namespace {

constexpr int32_t DialogBufferSize = 4096;

// The part of the file name (not of its directory) after its last point.
std::string FileExtension(const std::string& fileName) {
    const std::string name = ExtractFileName(fileName);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void ExportCommand(const TExportCommand& command, common::TParameterBuffer& parameters) {
    host::IHostView* view = CurrentView();
    if (!view) return;
    if (!common::SameText(DocumentKind(view->GetOwnerDocument()), command.DocumentKind)) return;

    // The name goes to the export uncut: a name cut to 255 characters could
    // be another file, so the export refuses a longer one.
    std::string fileName = common::TParameterString(parameters.Text()).Get("FileName");
    const bool named = !fileName.empty() && common::UpperCase(FileExtension(fileName)) == command.Extension;
    if (!named && !AskTargetFileName(command, fileName)) return;

    // The export of a recognised format answers true, so "Result" becomes
    // "True": when that cannot be handed back, the target is left alone.
    constexpr const char* TooSmall = "the parameter string with \"Result\" does not fit into the caller's buffer";
    if (!parameters.CanSet("Result", "True")) throw EParameterBufferTooSmall(TooSmall);
    const bool result = ExportFileFromPcb(fileName, FormatDescription);
    if (!parameters.Set("Result", result ? "True" : "False")) throw EParameterBufferTooSmall(TooSmall);
}

}  // namespace

void ExportBoardCommand(host::IHostView*, common::TParameterBuffer& parameters) {
    ExportCommand(BoardExport, parameters);
}

void ExportLibraryCommand(host::IHostView*, common::TParameterBuffer& parameters) {
    ExportCommand(LibraryExport, parameters);
}

bool AskTargetFileName(const TExportCommand& command, std::string& fileName) {
    const std::string text = std::string(command.DialogParameters) + fileName;
    std::vector<char> buffer(DialogBufferSize, '\0');
    text.copy(buffer.data(), buffer.size() - 1);
    pcb::PcbApi_SendCommand("Client:RunCommonDialog", buffer.data(), DialogBufferSize, 0);
    buffer.back() = '\0';

    // An answer that fills the whole buffer may have been cut by the dialog:
    // its path could name another file, so it is refused like a long name.
    const std::string answerText = buffer.data();
    const common::TParameterString answer(answerText);
    if (answer.Get("Result") != "True") return false;
    fileName = answer.Get("Path");
    if (answerText.size() + 1 >= buffer.size()) {
        ShowErrorBox("Unable to Export - the file dialog's answer fills its whole buffer of " +
                     std::to_string(DialogBufferSize) + " characters and may be cut");
        return false;
    }
    return true;
}

}  // namespace shell
