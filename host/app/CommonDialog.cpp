/*
 * Answers a plug-in's common file dialog from the command line. The dialog's parameters are parsed
 * from the caller's buffer and echoed to `out`. "Result" and, when the answer confirms, "Path" are
 * then written back into that same buffer.
 */
#include "CommonDialog.h"

#include "Client.h"
#include "common/ParameterString.h"

namespace hostapp {

void RunCommonDialog(const TFileDialogAnswer& answer, char* parameters, int32_t size, std::FILE* out) {
    common::TParameterString params(parameters ? parameters : "");
    std::string types;
    // File types arrive as FileType1, FileType2 and so on, and the first empty one ends the list,
    // so any after a missing number are not shown.
    for (int i = 1;; ++i) {
        const std::string type = params.Get("FileType" + std::to_string(i));
        if (type.empty()) break;
        types += " \"" + type + "\"";
    }
    if (out) {
        std::fprintf(out, "Common dialog %s \"%s\", mode %s, document type %s, file types%s, path \"%s\": ",
                     params.Get("Dialog").c_str(), params.Get("Prompt").c_str(), params.Get("Mode").c_str(),
                     params.Get("DocumentType").c_str(), types.c_str(), params.Get("Path").c_str());
        if (answer.Confirm)
            std::fprintf(out, "chose \"%s\"\n", answer.Path.c_str());
        else
            std::fprintf(out, "cancelled\n");
        std::fflush(out);
    }
    if (answer.Confirm) params.Set("Path", answer.Path);
    params.Set("Result", answer.Confirm ? "True" : "False");
    // With a null buffer the dialog is still printed, but nothing is handed back.
    if (parameters) CopyText(params.Text(), parameters, size);
}

}  // namespace hostapp
