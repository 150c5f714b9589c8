// The command-line conventions and the --help layout that pcbhost and
// orvexcheck share: the usage lines as each program writes them ("Usage:" and
// "or:", which help2man turns into the man page's synopsis), options with the
// values they take and nothing of the parser's own type names.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

namespace clihelp {

class THelpFormatter : public CLI::Formatter {
public:
    // `mainUsage`: the main program's usage lines; a command's are made from
    // its arguments.
    explicit THelpFormatter(std::string mainUsage) : MainUsage(std::move(mainUsage)) {
        label("Positionals", "Arguments");
        label("Subcommands", "Commands");
    }

    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (!app->get_parent()) return "\n" + MainUsage;
        std::string usage = "Usage: " + name + " [options]";
        for (const CLI::Option* argument : app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
            usage += " " + (argument->get_required() ? argument->get_name() : "[" + argument->get_name() + "]");
        return usage + "\n";
    }

    std::string make_option_opts(const CLI::Option* option) const override {
        if (!option->get_option_text().empty()) return " " + option->get_option_text();
        if (option->nonpositional() && option->get_type_size() != 0) return " " + option->get_type_name();
        return "";
    }

private:
    std::string MainUsage;
};

// Sets the layout, the help and version flags and the closing text of a
// program's command line, before its commands are added (they inherit it).
// Options are "--name" on every system: on Windows the parser would also take
// "/name" for one, and so an absolute path for an unknown option.
inline void Configure(CLI::App& app, const std::string& usage, const std::string& footer, const std::string& version) {
    app.allow_windows_style_options(false);
    app.formatter(std::make_shared<THelpFormatter>(usage));
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", version, "print the name and version and exit");
    app.footer(footer);
}

// Parses the command line: --help and --version print here and end the
// program with 0; a parse error goes to `reject`, which says why and returns
// the exit status. -1 when the program is to run.
template <class TReject>
int Parse(CLI::App& app, int argc, char** argv, TReject reject) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        return reject(error);
    }
    return -1;
}

}  // namespace clihelp
