#include "shell/ExportRun.h"

#include <cstdio>
#include <cstring>

#include "board/PcbApiBinding.h"
#include "common/NumberFormat.h"
#include "common/ParameterString.h"
#include "common/Strings.h"
#include "common/TextFile.h"
#include "platform/Platform.h"
#include "shell/FileHelpers.h"
#include "shell/ModuleState.h"
#include "translator/Save.h"

namespace shell {

const char FormatDescription[] = "V-ORN ASCII File (*.PCB)";

bool RecognisedPcbFormat(const std::string& description) { return description == FormatDescription; }

namespace {

// Restores the decimal separator on every way out of the run.
class TDecimalSeparatorScope {
public:
    TDecimalSeparatorScope() : Saved(common::DecimalSeparator()) { common::SetDecimalSeparator('.'); }
    ~TDecimalSeparatorScope() { common::SetDecimalSeparator(Saved); }
    TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
    TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
    char Saved;
};

// Disposes of the scratch board on every way out of the run.
class TScratchBoardScope {
public:
    TScratchBoardScope() { PrepareScratchBoard(); }
    ~TScratchBoardScope() { DisposeScratchBoard(); }
    TScratchBoardScope(const TScratchBoardScope&) = delete;
    TScratchBoardScope& operator=(const TScratchBoardScope&) = delete;
};

// Makes sure the target's directory exists, asking before creating it.
// A name without a directory part counts as a missing directory; there is
// nothing to create for it, so a Yes ends in "Unable to Create Directory"
// rather than in a file relative to wherever the host happens to run.
bool TargetDirectoryReady(const std::string& directory) {
    if (platform::DirectoryExists(directory)) return true;
    if (!AskYesNo("Directory does not exist, Create?")) return false;
    if (!directory.empty()) platform::ForceDirectories(directory);
    if (!platform::DirectoryExists(directory)) {
        ShowErrorBox("Unable to Create Directory");
        return false;
    }
    return true;
}

// The target name goes into the file's first line exactly as received, and
// the file is written under exactly that name. A name for which either cannot
// be done is refused before anything is written, rather than shortened or
// broken: more than 255 characters (the host's file names hold no more, and a
// cut name could be another file), a double quote or a control character
// (they would end or split the quoted name; Windows allows neither in a file
// name), or a trailing backslash (it would escape the closing quote, and on
// Windows names a directory). Empty text when the name is fine.
std::string TargetNameFault(const std::string& name) {
    if (name.size() > common::MaxShortString)
        return "Unable to Export - the file name has " + std::to_string(name.size()) +
               " characters, at most 255 can be written: " + common::PrintableText(name);
    if (name.find('"') != std::string::npos || common::HasControlCharacters(name))
        return "Unable to Export - a file name cannot hold a double quote or a control character: " +
               common::PrintableText(name);
    if (!name.empty() && name.back() == '\\')
        return "Unable to Export - a file name cannot end in a backslash: " + common::PrintableText(name);
    return {};
}

// Before the translation starts, proves that its result can take the
// target's place, leaving the target itself untouched: a temporary file can
// be opened for writing, and the target can be replaced (or another user's
// lock holds it, which the notice reports). A target that cannot be replaced
// gets the box its failed replacement would get at the end, now, before the
// board is changed for nothing. False ends the run.
bool ReadyToReplaceTarget(const std::string& targetFileName) {
    const std::string tempFileName = MakeTempFileName();
    common::TTextFile proof;
    proof.Rewrite(tempFileName);
    const bool opened = proof.Close();
    common::IOResult();
    if (!tempFileName.empty()) platform::DeleteFile(tempFileName);
    if (!opened) {
        ShowErrorBox("Unable to open file for writing");
        return false;
    }
    if (ProveTargetReplaceable(targetFileName)) return true;
    ShowErrorBox("File Error - Failed to Export " + targetFileName);
    return false;
}

}  // namespace

bool ExportFileFromPcb(const std::string& targetFileName, const std::string& description) {
    const bool result = RecognisedPcbFormat(description);
    if (!result) return result;
    if (const std::string fault = TargetNameFault(targetFileName); !fault.empty()) {
        ShowErrorBox(fault);
        return result;
    }
    if (!TargetDirectoryReady(ExtractFilePath(targetFileName))) return result;

    TDecimalSeparatorScope separator;
    if (!ReadyToReplaceTarget(targetFileName)) return result;
    TScratchBoardScope scratchBoard;
    translator::TOrvexExporter exporter;
    exporter.ExportBoard(targetFileName);
    return result;
}

int32_t Orvex16Saver(const char* parameters) {
    if (host::IHostClient* client = ModuleState().HostClient) client->GetServerModuleByName("PCB");
    pcb::RebindHostPcb();
    if (!parameters) return 0;

    // "ProjectFileName" is part of the call's parameters but plays no part here.
    const common::TParameterString params(parameters);
    const std::string fileName = params.Get("FileName");
    const std::string fileType = params.Get("FileType");
    if (fileName.empty() || fileType.empty()) return 0;

    platform::SetCursor(platform::Cursor::Wait);
    struct TArrowCursor {
        ~TArrowCursor() { platform::SetCursor(platform::Cursor::Arrow); }
    } arrow;
    if (fileType == "LIA") ExportFileFromPcb(fileName, FormatDescription);
    return 0;
}

}  // namespace shell
