/*
 * Builds pcbhost's command line with CLI11, checks what the parser itself does not, and fills
 * TOptions for the caller. Each option is declared on the main program and on every command it
 * applies to, all bound to one TValues, so it may stand before or after the command; fallthrough
 * lets an option after a command that does not declare it reach the main program. After the parse,
 * counts from both places are added to refuse a value given twice or empty, then flags are matched
 * to their commands. ParseCommandLine returns -1 to go on, or the exit status to end with, 2 for
 * each refusal made here.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/HelpFormat.h"

namespace hostapp {
namespace {

const char* const MainUsage =
    "Usage: pcbhost [options] export BOARD TARGET\n"
    "  or:  pcbhost [options] saver BOARD [PARAMETERS]\n"
    "  or:  pcbhost [options] command BOARD COMMAND [PARAMETERS]\n"
    "  or:  pcbhost [options] describe BOARD\n"
    "  or:  pcbhost [options] convert BOARD OUT.json\n";

const char* const Description =
    "Converts a board description (a JSON file, see docs/board-format.md) into a\n"
    "file in the Orvex ASCII board format with the export plug-in, the way the\n"
    "host application calls it: pcbhost opens BOARD in the host's PCB editor,\n"
    "loads the plug-in and calls one of its entry points. Options go before or\n"
    "after the command; each command's --help lists the options it takes.";

const char* const BoardHelp =
    "the board description (JSON), or a KiCad board or\n"
    "footprint library (docs/kicad-input.md)";

const char* const ExitStatus =
    "exit status: 0 done, 1 an error box in test mode, 2 bad command line or board\n"
    "description, 3 the export reported false, 4 the export raised an error,\n"
    "5 --check found an error in the target or could not read it, 6 the plug-in\n"
    "showed an error box (the export failed), 7 nothing was written to the target,\n"
    "8 the audit found objects left out for no known reason (or could not read\n"
    "the target)";

// Which commands an option applies to.
enum TApplies : unsigned {
    // Bits tested by AddUserOptions and AddTestingOptions; convert is added with none set, so it
    // gets only the options declared unconditionally: --verbose, --quiet and --pcb-module.
    ForExport = 1,
    ForSaver = 2,
    ForCommand = 4,
    ForDescribe = 8,
    ForPlugin = ForExport | ForSaver | ForCommand,
    // The main program gets ForAll so that any command's option can be given before the command's
    // name.
    ForAll = ForPlugin | ForDescribe,
};

// The options' values as typed; each option is added to the main program
// (so that it may come before the command) and to every command it applies
// to, all bound to these same values.
struct TValues {
    // Defaults match the help texts: a file-dialog value still at "cancel" means no path is
    // chosen, and "ok" confirms the dialog's preselection.
    std::string CreateDir = "no", NegativeCoords = "ok", ViewReport, StatusButton = "close", FileDialog = "cancel";
    std::string Format, PluginPath, PcbModulePath, AuditJson;
    // Limited by CLI::Range to 1 through 1 << 20 when given.
    int ParameterBuffer = 4096;
    bool TestMode = false, TraceProgress = false, DescribeAfter = false, Check = false, Verbose = false,
         Quiet = false, Audit = false, Json = false;
};

// True for options that take a value, false for flags and positionals; it chooses both which
// options get the repeat policy and which ones MisgivenValue and EmptyInlineValue check.
bool TakesValue(const CLI::Option* option) { return option->nonpositional() && option->get_expected_min() > 0; }

// The options a user answers dialogs and chooses output with.
void AddUserOptions(CLI::App& app, unsigned command, TValues& v) {
    const char* const Dialogs = "Answers to the plug-in's dialogs";
    const char* const Output = "What pcbhost prints";
    // Dialog answers go only to commands that call the plug-in; describe and convert get none.
    if (command & ForPlugin) {
        app.add_option("--create-dir", v.CreateDir, "answer to \"Directory does not exist, Create?\" (default no)")
            ->check(CLI::IsMember({"yes", "no"}))
            ->option_text("yes|no")
            ->group(Dialogs);
        app.add_option("--negative-coords", v.NegativeCoords,
                       "answer to the negative-coordinates dialog: leave, skip,\n"
                       "shift, ok (confirm the preselection; default) or cancel\n"
                       "(closes it without OK: the last confirmed answer stands)")
            ->check(CLI::IsMember({"leave", "skip", "shift", "ok", "cancel"}))
            ->option_text("MODE")
            ->group(Dialogs);
    }
    if (command & ForCommand)
        app.add_option("--file-dialog", v.FileDialog,
                       "answer to the common file dialog: cancel (default) or\n"
                       "the path to choose (./cancel for a file named cancel)")
            ->option_text("ANSWER")
            ->group(Dialogs);
    // --check and the audit options exist only on export and the main program; given with another
    // command they still parse through the main program, and ParseCommandLine refuses them
    // afterwards.
    if (command & ForExport) {
        app.add_flag("--check", v.Check, "check the target with orvexcheck and print its findings")->group(Output);
        app.add_flag("--audit", v.Audit, "print which of the host's objects the file holds and why\nthe others were left out")
            ->group(Output);
        app.add_option("--audit-json", v.AuditJson, "write that audit as JSON to FILE")->option_text("FILE")->group(Output);
    }
    app.add_flag("-v,--verbose", v.Verbose, "print every dialog's layout and every host action")->group(Output);
    app.add_flag("-q,--quiet", v.Quiet, "print nothing but errors and what an option asks for")->group(Output);
    if (command & ForPlugin) {
        app.add_flag("--trace-progress", v.TraceProgress, "print every progress display when it closes")
            ->group(Output);
        app.add_flag("--describe-after", v.DescribeAfter, "print what the host holds for the board afterwards")
            ->group(Output);
    }
    // --json likewise exists only on describe and the main program and is refused later for other
    // commands.
    if (command & ForDescribe)
        app.add_flag("--json", v.Json, "print the account as one JSON document (see\ndocs/board-format.md)")->group(Output);
}

// What only a test of the plug-in needs: answers no user gives, other
// modules, another caller's buffer. A group of their own, last.
void AddTestingOptions(CLI::App& app, unsigned command, TValues& v) {
    const char* const Testing = "Testing the plug-in";
    if (command & ForPlugin) {
        app.add_option("--view-report", v.ViewReport, "the status dialog's check box (default: as shown)")
            ->check(CLI::IsMember({"on", "off"}))
            ->option_text("on|off")
            ->group(Testing);
        app.add_option("--status-button", v.StatusButton,
                       "how the status dialog is closed: close (default),\n"
                       "escape or window (its close button)")
            ->check(CLI::IsMember({"close", "escape", "window"}))
            ->option_text("HOW")
            ->group(Testing);
        app.add_flag("--test-mode", v.TestMode,
                     "the host's unattended test mode: an error box ends\n"
                     "pcbhost with 1 (on Windows the registry key\n"
                     "HKLM\\Software\\Marnel\\TestMode, set by the administrator)")
            ->group(Testing);
    }
    if (command & ForCommand)
        app.add_option("--parameter-buffer", v.ParameterBuffer,
                       "the size of the command's parameter buffer, 1 to\n"
                       "1048576 (default 4096)")
            ->check(CLI::Range(1, 1 << 20))
            ->option_text("SIZE")
            ->group(Testing);
    if (command & ForExport)
        app.add_option("--format", v.Format, "format description to pass (default: the plug-in's own)")
            ->option_text("TEXT")
            ->group(Testing);
    if (command & ForPlugin)
        app.add_option("--plugin", v.PluginPath, "the plug-in library (default: beside pcbhost)")
            ->option_text("PATH")
            ->group(Testing);
    // Declared whatever the bits, so every command, convert included, takes it.
    app.add_option("--pcb-module", v.PcbModulePath, "the PCB editor module (default: beside pcbhost)")
        ->option_text("PATH")
        ->group(Testing);
}

void AddOptions(CLI::App& app, unsigned command, TValues& v) {
    AddUserOptions(app, command, v);
    AddTestingOptions(app, command, v);
    // A value given twice is refused after the parse, in pcbhost's words.
    for (CLI::Option* option : app.get_options(TakesValue))
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::App* AddCommand(CLI::App& app, const char* name, const char* description, unsigned applies, TValues& values) {
    CLI::App* command = app.add_subcommand(name, description);
    command->group("Commands");
    AddOptions(*command, applies, values);
    return command;
}

// Where --help shows how to use the program or the command.
std::string HelpHint(const CLI::App* command) {
    // A command has a parent, so its hint is "pcbhost export --help"; the main program has none
    // and gets "pcbhost --help".
    return command && command->get_parent() ? "pcbhost " + command->get_name() + " --help" : "pcbhost --help";
}

int BadCommandLine(const std::string& message, const CLI::App* command) {
    std::fprintf(stderr, "pcbhost: %s (see %s)\n", message.c_str(), HelpHint(command).c_str());
    // 2 is the exit status the help text gives for a bad command line.
    return 2;
}

// What an option's value is, after "needs": "a FILE", "an ANSWER", "yes|no".
std::string ValueWanted(const CLI::Option* option) {
    const std::string text = option->get_option_text();
    // A text with alternatives is used bare, giving "--create-dir needs yes|no"; otherwise the
    // article follows the first letter, so "FILE" gives "a FILE" and "ANSWER" gives "an ANSWER".
    // Only capital vowels are tested, as the option texts are upper case.
    if (text.find('|') != std::string::npos) return text;
    return (text.find_first_of("AEIOU") == 0 ? "an " : "a ") + text;
}

std::string NeedsValue(const CLI::Option* option) { return option->get_name() + " needs " + ValueWanted(option); }

// "--name=" with nothing after the sign: the parser would take the next
// argument for the value, even an option (a variable left unset in a script
// would turn "--audit-json=$FILE --check" into an audit named "--check").
std::string EmptyInlineValue(const CLI::App& app, int argc, char** argv) {
    // Runs over the raw arguments in order; the first empty inline value of an option that takes
    // one is the fault.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Arguments after "--" are positionals and are not looked at.
        if (argument == "--") break;
        // At least four characters: two dashes, one letter of name and the sign, as "--x="; a flag
        // ending in "=" passes because TakesValue is false for it.
        if (argument.size() < 4 || argument.rfind("--", 0) != 0 || argument.back() != '=') continue;
        const std::string name = argument.substr(0, argument.size() - 1);
        const CLI::Option* option = app.get_option_no_throw(name);
        // The main program is asked first, then each declared command until one knows the name;
        // the accept-all filter lists commands whether or not they were chosen.
        for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
            if (!option) option = command->get_option_no_throw(name);
        if (option && TakesValue(option)) return NeedsValue(option);
    }
    return "";
}

// An option that takes a value is given once, before or after the command,
// and never with an empty value; a flag may be repeated.
std::string MisgivenValue(const CLI::App& app, const CLI::App& command) {
    for (const CLI::Option* option : command.get_options(TakesValue)) {
        const CLI::Option* before = app.get_option_no_throw(option->get_name());
        // Both places are bound to the same variable, so "--format a export --format b" would keep
        // b silently without this sum; here it is refused as "--format is given twice".
        const size_t count = option->count() + (before ? before->count() : 0);
        if (count > 1) return option->get_name() + " is given twice";
        if (count == 0) continue;
        // With a count of one only one of the two holds the value; an empty value such as --format
        // "" is refused with NeedsValue.
        const CLI::Option* given = option->count() ? option : before;
        for (const std::string& value : given->results())
            if (value.empty()) return NeedsValue(option);
    }
    return "";
}

// The parser's message in one line, in the words of the rest of pcbhost.
std::string Explain(const CLI::ParseError& error, CLI::App& app) {
    const std::string name = error.get_name();
    // Matched by name or by exit code, so either form of the extras error is explained.
    if (name == "ExtrasError" || error.get_exit_code() == static_cast<int>(CLI::ExitCodes::ExtrasError)) {
        std::vector<std::string> extra = app.remaining();
        // Leftovers of the main program come first; otherwise those of the first chosen command
        // that has any.
        for (const CLI::App* command : app.get_subcommands())
            if (extra.empty()) extra = command->remaining();
        if (!extra.empty()) {
            const std::string& first = extra.front();
            // A lone "-" is not taken for an option: as a target it means standard output, so it
            // is reported as an argument.
            if (first.size() > 1 && first[0] == '-') return "unknown option " + first;
            // With no command chosen, the first leftover stands where the command's name goes.
            if (app.get_subcommands().empty()) return "unknown command \"" + first + "\"";
            return "unexpected argument \"" + first + "\"";
        }
    }
    if (name == "RequiredError" && app.get_subcommands().empty()) return "no command given";
    // Any other error keeps the parser's own text.
    return error.what();
}

}  // namespace

int ParseCommandLine(int argc, char** argv, TOptions& options) {
    CLI::App app(Description, "pcbhost");
    clihelp::Configure(app, MainUsage, ExitStatus, std::string("pcbhost ") + ORVEX_VERSION);
    // Zero commands get past the parser; a parse that ends with none chosen is refused below with
    // "no command given".
    app.require_subcommand(0, 1);
    app.fallthrough();
    TValues v;
    AddOptions(app, ForAll, v);

    CLI::App* exportCommand = AddCommand(app, "export",
                                         "convert BOARD into the Orvex file TARGET, its report\n"
                                         "beside it: ExportFileFromPcb(TARGET, format description)",
                                         ForExport, v);
    exportCommand->add_option("BOARD", options.Board, BoardHelp)->required();
    exportCommand
        ->add_option("TARGET", options.Target,
                     "the file to write; - writes it to standard output\n"
                     "(and its report nowhere)")
        ->required();

    CLI::App* saver = AddCommand(app, "saver",
                                 "call Orvex16Saver(PARAMETERS): it exports a footprint\n"
                                 "library, e.g. saver examples/library.json\n"
                                 "\"FileName=./lib.pcb|FileType=LIA\"; without PARAMETERS\n"
                                 "it passes a null pointer",
                                 ForSaver, v);
    saver->add_option("BOARD", options.Board, BoardHelp)->required();
    saver->add_option("PARAMETERS", options.Parameters, "the parameter string");

    CLI::App* command = AddCommand(app, "command",
                                   "run COMMAND of the plug-in's server module\n"
                                   "(\"SaveVORNPCBFile\", \"SaveVORNLibrary\", also as\n"
                                   "\"SaveVORNPCB:SaveVORNPCBFile\") with PARAMETERS, e.g.\n"
                                   "\"FileName=./out.pcb\", and print them afterwards",
                                   ForCommand, v);
    command->add_option("BOARD", options.Board, BoardHelp)->required();
    command->add_option("COMMAND", options.ServerCommand, "the command's name")->required();
    command->add_option("PARAMETERS", options.Parameters, "the parameter string");

    CLI::App* describe = AddCommand(app, "describe",
                                    "print what the host holds for the board (no plug-in\n"
                                    "involved)",
                                    ForDescribe, v);
    describe->add_option("BOARD", options.Board, BoardHelp)->required();

    CLI::App* convert = AddCommand(app, "convert",
                                   "write the board description the host makes of a KiCad\n"
                                   "board or footprint library (docs/kicad-input.md); - writes\n"
                                   "it to standard output",
                                   0, v);
    convert->add_option("BOARD", options.Board, "the KiCad board (.kicad_pcb) or footprints (.pretty, .kicad_mod)")
        ->required();
    convert->add_option("OUT", options.Target, "the description to write")->required();

    // Checked before the parse, which would otherwise take the following argument as the value.
    if (const std::string fault = EmptyInlineValue(app, argc, argv); !fault.empty())
        return BadCommandLine(fault, &app);
    // Each parse error is reported against the command chosen so far, so the hint names that
    // command's help.
    const int parsed = clihelp::Parse(app, argc, argv, [&](const CLI::ParseError& error) {
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        return BadCommandLine(Explain(error, app), chosen.empty() ? &app : chosen.front());
    });
    // A non-negative result ends the run with that status; only a negative one goes on to the
    // checks.
    if (parsed >= 0) return parsed;
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    if (chosen.empty()) return BadCommandLine("no command given", &app);
    const CLI::App* chosenCommand = chosen.front();
    options.Command = chosenCommand->get_name();
    // Counts the option in the main program and in the chosen command; "PARAMETERS" exists only on
    // commands, so the main program's lookup finds nothing for it.
    auto given = [&](const std::string& name) {
        size_t count = 0;
        for (const CLI::App* where : {static_cast<const CLI::App*>(&app), chosenCommand})
            if (const CLI::Option* option = where->get_option_no_throw(name)) count += option->count();
        return count > 0;
    };

    // Done before the other checks, so a repeated or empty value is named before any mismatch of
    // flags.
    if (const std::string fault = MisgivenValue(app, *chosenCommand); !fault.empty())
        return BadCommandLine(fault, chosenCommand);
    if (v.Verbose && v.Quiet) return BadCommandLine("--verbose and --quiet exclude each other", chosenCommand);
    options.Verbosity = v.Verbose ? TVerbosity::Verbose : v.Quiet ? TVerbosity::Quiet : TVerbosity::Normal;
    // These flags parse anywhere because the main program declares them; here each is tied to its
    // command.
    if (v.Json && options.Command != "describe") return BadCommandLine("--json goes with describe only", chosenCommand);
    if (v.Check && options.Command != "export") return BadCommandLine("--check goes with export only", chosenCommand);
    if ((v.Audit || !v.AuditJson.empty()) && options.Command != "export")
        return BadCommandLine("--audit and --audit-json go with export only", chosenCommand);
    options.Answers.CreateDirectory = v.CreateDir == "yes";
    ParseNegativeCoordsAnswer(v.NegativeCoords, options.Answers.NegativeCoords);
    ParseStatusAnswer(v.StatusButton, v.ViewReport, options.Answers.Status);
    // Any answer but "cancel" is a path to choose, so "./cancel" picks a file named cancel.
    options.FileDialog = v.FileDialog == "cancel" ? TFileDialogAnswer{} : TFileDialogAnswer{true, v.FileDialog};
    options.ParameterBuffer = v.ParameterBuffer;
    // HasFormat tells the caller to pass the given description instead of the plug-in's own; an
    // empty one was already refused.
    options.HasFormat = given("--format");
    options.Format = v.Format;
    // HasParameters separates an absent parameter string, for which saver passes a null pointer,
    // from one given.
    options.HasParameters = given("PARAMETERS");
    options.TestMode = v.TestMode;
    options.TraceProgress = v.TraceProgress;
    options.DescribeAfter = v.DescribeAfter;
    options.Check = v.Check;
    options.Audit = v.Audit;
    options.AuditJson = v.AuditJson;
    options.Json = v.Json;
    options.PluginPath = v.PluginPath;
    options.PcbModulePath = v.PcbModulePath;
    // Checked last, after every value is copied; the length is that of the raw text as typed.
    if (options.Format.size() > MaxLengthPrefixed)
        return BadCommandLine("the format description has more than 255 characters", chosenCommand);
    // -1 is the one result that tells the caller to run the command.
    return -1;
}

}  // namespace hostapp
