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

    std::string fileName = common::ShortStr(common::TParameterString(parameters.Text()).Get("FileName"));
    const bool named = !fileName.empty() && common::UpperCase(FileExtension(fileName)) == command.Extension;
    if (!named && !AskTargetFileName(command, fileName)) return;

    const bool result = ExportFileFromPcb(fileName, FormatDescription);
    if (!parameters.Set("Result", result ? "True" : "False"))
        throw EParameterBufferTooSmall("the parameter string with \"Result\" does not fit into the caller's buffer");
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

    const common::TParameterString answer(buffer.data());
    if (common::ShortStr(answer.Get("Result")) != "True") return false;
    fileName = common::ShortStr(answer.Get("Path"));
    return true;
}

}  // namespace shell
