// orvexcheck [-q] [--strict] [--json] FILE... [--svg PICTURE [--layers LIST]]:
// checks output files of the exporter and prints every finding as
// FILE:LINE:COL: error|warning|note: ..., then a summary line per file (or
// all of it as JSON); with --svg also draws the one file it checks. "-" as
// FILE is standard input, as PICTURE standard output.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "Checker.h"
#include "Input.h"
#include "cli/HelpFormat.h"
#include "svg/Picture.h"

namespace {

// Shown by --help as the program's description, through the CLI::App built in ParseCommandLine.
const char* const Description =
    "Checks files in the Orvex ASCII board format: bytes and line ends, strings and\n"
    "parentheses, the order of the sections, that every style, pattern, component,\n"
    "net, net class and layer is defined once and that every reference names one,\n"
    "and that every value is one a reader can use: numbers finite in their unit,\n"
    "no negative width or size, whole numbers whole, points with x and y, known\n"
    "units and words (file unit, shape types, True/False ...), no pattern that\n"
    "places itself. Prints each finding as FILE:LINE:COL: error: ..., ... warning:\n"
    "... (most likely a mistake) or ... note: ... (valid, but perhaps unexpected),\n"
    "then one summary line per file. A file whose first line is not the magic line\n"
    "is one error and not checked further; LF line ends are one error with their\n"
    "count. FILE - reads standard input; a directory, device or FIFO is refused.";

const char* const Usage =
    "Usage: orvexcheck [-q] [--strict] [--json] FILE...\n"
    "  or:  orvexcheck [-q] [--strict] [--json] FILE --svg PICTURE.svg [--layers LIST]\n";

// Handed to clihelp::Configure along with Usage; the JSON it describes is what main builds from
// ReportJson and the picture fields.
const char* const ExitStatus =
    "exit status: 0 no file has an error, 1 a file has an error (with --strict also\n"
    "a warning), 2 a file cannot be read, the picture cannot be written, or a bad\n"
    "command line\n"
    "\n"
    "--json prints one JSON object: {\"files\": [...], \"picture\": {\"file\", \"of\"}}\n"
    "(\"picture\" only when one was written). Each file is {\"file\", \"readable\",\n"
    "then \"error\" when it cannot be read, else \"checked\" (false with a \"reason\";\n"
    "true with \"kind\": \"PCB design\" or \"library only\" and \"counts\": padStyles,\n"
    "viaStyles, textStyles, patterns, componentDefinitions and, for a PCB design,\n"
    "componentInstances, nets, netClasses, layers), \"findings\": [{\"line\",\n"
    "\"column\", \"severity\", \"message\"}] (line and column 0: the whole file or\n"
    "line), \"more\" (findings not listed), \"errors\", \"warnings\", \"notes\"}; with\n"
    "-q neither \"findings\" nor \"more\".";

// What the command line asks for; each option is one field here and one
// add_option in ParseCommandLine.
struct TOptions {
    // Checked in the order given; with --svg there is exactly one, and Files.front() is the file
    // drawn and named in the picture line.
    std::vector<std::string> Files;
    std::string Picture;  // empty: no picture
    std::string Layers;   // empty: every layer
    bool Quiet = false;   // the summary lines only
    bool Strict = false;  // a warning fails as an error does
    bool Json = false;
};

// As a FILE it means standard input, and as the --svg PICTURE it means standard output; at most
// one FILE may be it.
constexpr const char* StandardStream = "-";

// Every refused command line ends here: one line on standard error and exit status 2, as the help
// text promises.
int BadCommandLine(const std::string& message) {
    std::fprintf(stderr, "orvexcheck: %s (see orvexcheck --help)\n", message.c_str());
    return 2;
}

// The parser's message in one line, in the words of the rest of orvexcheck.
std::string Explain(const CLI::ParseError& error, const CLI::App& app) {
    // --svg and --layers throw when given twice, and the parser's message names the option before
    // ": At Most 1 required"; only that prefix is kept. Otherwise an argument the parser left over
    // is reported as the unknown option.
    const std::string message = error.what();
    if (const size_t at = message.find(": At Most 1 required"); at != std::string::npos)
        return message.substr(0, at) + " is given twice";
    if (const std::vector<std::string> extra = app.remaining(); !extra.empty())
        return "unknown option " + extra.front();
    return message;
}

// -1 when orvexcheck is to run, otherwise its exit status.
int ParseCommandLine(int argc, char** argv, TOptions& options) {
    CLI::App app(Description, "orvexcheck");
    clihelp::Configure(app, Usage, ExitStatus, std::string("orvexcheck ") + ORVEX_VERSION);
    app.add_option("FILE", options.Files, "the files to check; - reads standard input");
    // The value is optional to the parser, so that a missing one is named
    // here rather than taken from the next argument.
    app.add_option("--svg", options.Picture,
                   "also draw what the file describes, read from the file\n"
                   "alone: one group per layer, a legend with the layers'\n"
                   "colours, and a marker wherever a reference names\n"
                   "nothing; drawn also when the file has errors.\n"
                   "PICTURE - writes standard output (the findings then go\n"
                   "to standard error); a PICTURE that is the checked file\n"
                   "is refused")
        ->option_text("PICTURE")
        ->expected(0, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_option("--layers", options.Layers,
                   "draw only these layers: numbers or names, separated by\n"
                   "commas (--layers 1,Top Silk,3)")
        ->option_text("LIST")
        ->expected(0, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_flag("-q,--quiet", options.Quiet, "print only the summary line of each file");
    app.add_flag("--strict", options.Strict, "a warning fails the check as an error does (exit\nstatus 1), for CI");
    app.add_flag("--json", options.Json,
                 "print what is found as one JSON object (see below)\ninstead of lines of text");
    // A non-negative result ends the run with that status, as the error callback's 2 does;
    // otherwise the checks below, which the parser cannot express, come next.
    const int parsed =
        clihelp::Parse(app, argc, argv, [&](const CLI::ParseError& error) { return BadCommandLine(Explain(error, app)); });
    if (parsed >= 0) return parsed;
    // expected(0, 1) lets a bare --svg parse with an empty value, so a count above zero with
    // nothing stored means the name was missing.
    if (app.count("--svg") > 0 && options.Picture.empty())
        return BadCommandLine("--svg needs the name of the picture to write");
    if (app.count("--layers") > 0 && options.Layers.empty()) return BadCommandLine("--layers needs a list of layers");
    if (options.Files.empty()) return BadCommandLine("no file to check");
    // The picture is drawn from the text of one file, so several files with --svg are refused.
    if (!options.Picture.empty() && options.Files.size() != 1)
        return BadCommandLine("--svg draws one file: name exactly one FILE");
    // Standard input can be consumed only once, so "- -" is refused.
    size_t fromStdin = 0;
    for (const std::string& file : options.Files) fromStdin += file == StandardStream;
    if (fromStdin > 1) return BadCommandLine("standard input (-) can be read once");
    if (!options.Layers.empty() && options.Picture.empty())
        return BadCommandLine("--layers chooses the layers of the picture: it needs --svg");
    // Files is not empty here, after the check above; with --svg it holds the only file.
    const std::string& file = options.Files.front();
    // SameFile is consulted only for two named paths, so standard input or output skip it; writing
    // the picture over its input would replace the file being checked.
    if (!options.Picture.empty() && options.Picture != StandardStream && file != StandardStream &&
        orvexcheck::SameFile(file, options.Picture))
        return BadCommandLine("the picture " + options.Picture + " would replace the checked file " + file +
                              ": they are the same file");
    return -1;
}

// On Windows the C streams translate line ends; binary mode keeps CR LF bytes as they are, so the
// check sees the real line ends and the SVG is written unchanged. Elsewhere nothing needs doing.
void BinaryMode(std::FILE* stream) {
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

// A file as the findings name it.
std::string DisplayName(const std::string& file) { return file == StandardStream ? "<stdin>" : file; }

// Named files go to ReadFile; "-" reads standard input in binary mode, for the same reason.
bool Load(const std::string& file, std::string& text, std::string& error) {
    if (file != StandardStream) return orvexcheck::ReadFile(file, text, error);
    BinaryMode(stdin);
    return orvexcheck::ReadStream(stdin, text, error);
}

// "1,Top Silk,3" as its entries; empty: every layer.
std::vector<std::string> SplitList(const std::string& list) {
    // Splits at every comma and keeps empty entries: "1,,3" gives "1", "" and "3", and a trailing
    // comma gives an empty last entry. Spaces stay part of an entry, as in "Top Silk".
    std::vector<std::string> entries;
    if (list.empty()) return entries;
    size_t start = 0;
    for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        entries.push_back(list.substr(start, comma - start));
    entries.push_back(list.substr(start));
    return entries;
}

// Draws the file's text into the picture, replacing it whole.
bool DrawPicture(const std::string& file, std::string text, const TOptions& options) {
    // Parses the text again rather than reusing the check's document; its diagnostics are dropped
    // because Check has already reported them.
    const std::string& picture = options.Picture;
    orvexreader::TDiagnostics ignored;  // the check has reported them
    const orvexreader::TDocument document = orvexreader::Parse(std::move(text), ignored);
    orvexsvg::TOptions drawOptions;
    drawOptions.Layers = SplitList(options.Layers);
    const orvexsvg::TPicture drawing = orvexsvg::Draw(document, DisplayName(file), drawOptions);
    // Draw reports a problem only through Error, which is shown as a --layers problem; then no
    // picture is written and main sets status 2.
    if (!drawing.Error.empty()) {
        std::fprintf(stderr, "orvexcheck: --layers: %s\n", drawing.Error.c_str());
        return false;
    }
    // A short write or a failing flush counts as a failure, so the exit status shows it.
    if (picture == StandardStream) {
        BinaryMode(stdout);
        if (std::fwrite(drawing.Svg.data(), 1, drawing.Svg.size(), stdout) != drawing.Svg.size() ||
            std::fflush(stdout) != 0) {
            std::fprintf(stderr, "orvexcheck: cannot write the picture to standard output\n");
            return false;
        }
        return true;
    }
    // A named picture goes through orvexsvg::WriteFileAtomically, and its error text follows the
    // picture's name.
    std::string error;
    if (!orvexsvg::WriteFileAtomically(picture, drawing.Svg, error)) {
        std::fprintf(stderr, "orvexcheck: cannot write the picture %s: %s\n", picture.c_str(), error.c_str());
        return false;
    }
    return true;
}

// One file read and checked; running out of memory makes it unreadable
// rather than ending orvexcheck.
orvexcheck::TResult Check(const std::string& file, std::string* keep) {
    // keep gets a copy of the text before it is moved into CheckText, so DrawPicture parses the
    // very bytes that were checked.
    orvexcheck::TResult result;
    try {
        std::string text;
        if (!Load(file, text, result.ReadError)) {
            result.Readable = false;
            return result;
        }
        if (keep) *keep = text;
        return orvexcheck::CheckText(std::move(text));
    } catch (const std::bad_alloc&) {
        // Resetting the result drops anything filled in before memory ran out, so the file reports
        // only its read error.
        result = {};
        result.Readable = false;
        result.ReadError = "out of memory";
        return result;
    }
}

// 2 for an unreadable file, 1 for an error (or, with strict, also a warning), else 0; main keeps
// the largest over all files, so one unreadable file among failing ones gives 2.
int Status(const orvexcheck::TResult& result, bool strict) {
    if (!result.Readable) return 2;
    return result.Errors != 0 || (strict && result.Warnings != 0) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    orvexcheck::OpenStandardStreams();
    TOptions options;
    if (const int status = ParseCommandLine(argc, argv, options); status >= 0) return status;
    // A picture on standard output leaves it to the picture alone.
    std::FILE* out = options.Picture == StandardStream ? stderr : stdout;
    int status = 0;
    std::string drawn, json;
    for (const std::string& file : options.Files) {
        // drawn is filled only when a picture is asked for, and then there is one file, so it ends
        // up holding that file's text.
        const orvexcheck::TResult result = Check(file, options.Picture.empty() ? nullptr : &drawn);
        // Each file's JSON object is joined with ", " and wrapped into the files array after the
        // loop.
        if (options.Json)
            json += (json.empty() ? "" : ", ") + orvexcheck::ReportJson(DisplayName(file), result, options.Quiet);
        else
            std::fputs(orvexcheck::Report(DisplayName(file), result, options.Quiet).c_str(), out);
        status = std::max(status, Status(result, options.Strict));
    }
    bool drew = false;
    // A file with errors is still drawn, but not when reading failed (status 2), since drawn was
    // then never filled; a failed drawing raises the status to 2.
    if (!options.Picture.empty() && status != 2) {
        try {
            drew = DrawPicture(options.Files.front(), std::move(drawn), options);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "orvexcheck: out of memory while drawing the picture\n");
        }
        if (!drew) status = 2;
    }
    // The names the output uses for the picture and its file: <stdout> and <stdin> stand for the
    // standard streams.
    const std::string picture = options.Picture == StandardStream ? "<stdout>" : options.Picture;
    const std::string of = DisplayName(options.Files.front());
    if (options.Json) {
        // The "picture" member is added only after a successful drawing, as the help text
        // describes.
        json = "{\"files\": [" + json + "]";
        if (drew) json += ", \"picture\": {\"file\": " + orvexcheck::JsonString(picture) + ", \"of\": " + orvexcheck::JsonString(of) + "}";
        std::fputs((json + "}\n").c_str(), out);
    } else if (drew && options.Picture != StandardStream && !options.Quiet) {
        std::fprintf(out, "%s: picture of %s\n", picture.c_str(), of.c_str());
    }
    return status;
}
