// orvexcheck FILE... [--svg PICTURE]: checks output files of the exporter and
// prints every finding as FILE:LINE:COL: error|warning: ..., then a summary
// line per file; with --svg also draws the one file it checks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Checker.h"
#include "svg/Picture.h"

namespace {

const char* const Usage =
    "usage: orvexcheck FILE...\n"
    "       orvexcheck FILE --svg PICTURE.svg\n"
    "\n"
    "Checks files in the Orvex ASCII board format: bytes and line ends, strings and\n"
    "parentheses, the order of the sections, that every style, pattern, component,\n"
    "net, net class and layer is defined once and that every reference names one.\n"
    "Prints each finding as FILE:LINE:COL: error: ... or ... warning: ..., then one\n"
    "summary line per file.\n"
    "\n"
    "--svg PICTURE.svg  also draws what the file describes, read from the file alone:\n"
    "                   one group per layer, a legend with the layers' colours, and a\n"
    "                   marker wherever a reference names nothing. The picture is\n"
    "                   drawn also when the file has errors.\n"
    "\n"
    "exit status: 0 no file has an error, 1 a file has an error, 2 a file cannot be\n"
    "read, the picture cannot be written, or a bad command line\n";

int BadCommandLine(const char* message) {
    std::fprintf(stderr, "orvexcheck: %s\n\n%s", message, Usage);
    return 2;
}

// Draws the file into the picture, replacing it whole.
bool DrawPicture(const std::string& file, const std::string& picture) {
    std::string text, error;
    if (!orvexreader::LoadFile(file, text, error)) return false;  // the check has said why
    orvexreader::TDiagnostics ignored;  // the check has reported them
    const orvexreader::TDocument document = orvexreader::Parse(std::move(text), ignored);
    const orvexsvg::TPicture drawing = orvexsvg::Draw(document, file);
    if (!orvexsvg::WriteFileAtomically(picture, drawing.Svg, error)) {
        std::fprintf(stderr, "orvexcheck: cannot write the picture %s: %s\n", picture.c_str(), error.c_str());
        return false;
    }
    std::printf("%s: picture of %s\n", picture.c_str(), file.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    std::vector<std::string> files;
    const char* picture = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--svg") == 0) {
            if (picture) return BadCommandLine("--svg is given twice");
            if (i + 1 == argc) return BadCommandLine("--svg needs the name of the picture to write");
            picture = argv[++i];
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) return BadCommandLine("no file to check");
    if (picture && files.size() != 1) return BadCommandLine("--svg draws one file: name exactly one FILE");
    int status = 0;
    for (const std::string& file : files) {
        const orvexcheck::TResult result = orvexcheck::CheckFile(file);
        std::fputs(orvexcheck::Report(file, result).c_str(), stdout);
        if (!result.Readable)
            status = 2;
        else if (result.Errors != 0 && status == 0)
            status = 1;
    }
    if (picture && status != 2 && !DrawPicture(files.front(), picture)) status = 2;
    return status;
}
