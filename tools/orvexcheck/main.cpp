// orvexcheck FILE...: checks output files of the exporter and prints every
// finding as FILE:LINE:COL: error|warning: ..., then a summary line per file.
#include <cstdio>
#include <cstring>
#include <string>

#include "Checker.h"

namespace {

const char* const Usage =
    "usage: orvexcheck FILE...\n"
    "\n"
    "Checks files in the Orvex ASCII board format: bytes and line ends, strings and\n"
    "parentheses, the order of the sections, that every style, pattern, component,\n"
    "net, net class and layer is defined once and that every reference names one.\n"
    "Prints each finding as FILE:LINE:COL: error: ... or ... warning: ..., then one\n"
    "summary line per file.\n"
    "\n"
    "exit status: 0 no file has an error, 1 a file has an error, 2 a file cannot be\n"
    "read (or a bad command line)\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const orvexcheck::TResult result = orvexcheck::CheckFile(argv[i]);
        std::fputs(orvexcheck::Report(argv[i], result).c_str(), stdout);
        if (!result.Readable)
            status = 2;
        else if (result.Errors != 0 && status == 0)
            status = 1;
    }
    return status;
}
