// orvexcheck FILE... [--svg PICTURE [--layers LIST]]: checks output files of
// the exporter and prints every finding as FILE:LINE:COL: error|warning|note:
// ..., then a summary line per file; with --svg also draws the one file it
// checks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Checker.h"
#include "svg/Picture.h"

namespace {

const char* const Usage =
    "usage: orvexcheck FILE...\n"
    "       orvexcheck FILE --svg PICTURE.svg [--layers LIST]\n"
    "\n"
    "Checks files in the Orvex ASCII board format: bytes and line ends, strings and\n"
    "parentheses, the order of the sections, that every style, pattern, component,\n"
    "net, net class and layer is defined once and that every reference names one.\n"
    "Prints each finding as FILE:LINE:COL: error: ..., ... warning: ... (most likely\n"
    "a mistake) or ... note: ... (valid, but perhaps unexpected), then one summary\n"
    "line per file.\n"
    "\n"
    "--svg PICTURE.svg  also draws what the file describes, read from the file alone:\n"
    "                   one group per layer, a legend with the layers' colours, and a\n"
    "                   marker wherever a reference names nothing. The picture is\n"
    "                   drawn also when the file has errors.\n"
    "--layers LIST      draws only these layers: numbers or names, separated by\n"
    "                   commas (--layers 1,Top Silk,3)\n"
    "\n"
    "exit status: 0 no file has an error, 1 a file has an error, 2 a file cannot be\n"
    "read, the picture cannot be written, or a bad command line\n";

int BadCommandLine(const char* message) {
    std::fprintf(stderr, "orvexcheck: %s\n\n%s", message, Usage);
    return 2;
}

// "1,Top Silk,3" as its entries.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> entries;
    size_t start = 0;
    for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        entries.push_back(list.substr(start, comma - start));
    entries.push_back(list.substr(start));
    return entries;
}

// Draws the file into the picture, replacing it whole.
bool DrawPicture(const std::string& file, const std::string& picture, const orvexsvg::TOptions& options) {
    std::string text, error;
    if (!orvexreader::LoadFile(file, text, error)) return false;  // the check has said why
    orvexreader::TDiagnostics ignored;  // the check has reported them
    const orvexreader::TDocument document = orvexreader::Parse(std::move(text), ignored);
    const orvexsvg::TPicture drawing = orvexsvg::Draw(document, file, options);
    if (!drawing.Error.empty()) {
        std::fprintf(stderr, "orvexcheck: --layers: %s\n", drawing.Error.c_str());
        return false;
    }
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
    const char* layers = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--svg") == 0) {
            if (picture) return BadCommandLine("--svg is given twice");
            if (i + 1 == argc) return BadCommandLine("--svg needs the name of the picture to write");
            picture = argv[++i];
        } else if (std::strcmp(argv[i], "--layers") == 0) {
            if (layers) return BadCommandLine("--layers is given twice");
            if (i + 1 == argc) return BadCommandLine("--layers needs a list of layers");
            layers = argv[++i];
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) return BadCommandLine("no file to check");
    if (picture && files.size() != 1) return BadCommandLine("--svg draws one file: name exactly one FILE");
    if (layers && !picture) return BadCommandLine("--layers chooses the layers of the picture: it needs --svg");
    orvexsvg::TOptions options;
    if (layers) options.Layers = SplitList(layers);
    int status = 0;
    for (const std::string& file : files) {
        const orvexcheck::TResult result = orvexcheck::CheckFile(file);
        std::fputs(orvexcheck::Report(file, result).c_str(), stdout);
        if (!result.Readable)
            status = 2;
        else if (result.Errors != 0 && status == 0)
            status = 1;
    }
    if (picture && status != 2 && !DrawPicture(files.front(), picture, options)) status = 2;
    return status;
}
