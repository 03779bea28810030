#include "commands/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "commands/command.h"
#include "commands/options.h"
#include "text/text.h"

namespace xtalyx {

// The registered subcommands, one line each: the file NAME.cpp defines
// `Subcommand NAMECommand()`.
#define XTALYX_SUBCOMMANDS(X)                                                                      \
    X(bragg)                                                                                       \
    X(angle)                                                                                       \
    X(optics)                                                                                      \
    X(reflect)                                                                                     \
    X(list)                                                                                        \
    X(lines)                                                                                       \
    X(crystals)                                                                                    \
    X(materials)                                                                                   \
    X(filter)                                                                                      \
    X(curve)                                                                                       \
    X(monochromator)

#define XTALYX_DECLARE(name) Subcommand name##Command();
XTALYX_SUBCOMMANDS(XTALYX_DECLARE)
#undef XTALYX_DECLARE

namespace {

#define XTALYX_ENTRY(name) name##Command,
Subcommand (*const SUBCOMMANDS[])() = {XTALYX_SUBCOMMANDS(XTALYX_ENTRY)};
#undef XTALYX_ENTRY

const char* const HELP = "help";
const char* const VERSION_TEXT = "xtalyx " XTALYX_VERSION;

// Help keeps to this many columns.
constexpr std::size_t HELP_WIDTH = 100;

// A paragraph broken at blanks into lines of at most `width` characters (a
// word longer than that on a line of its own), joined by "\n" and `indent`.
std::string wrapped(const std::string& text, std::size_t width, const std::string& indent = "") {
    std::string result, line;
    for (const std::string& word : split(text, ' ')) {
        if (word.empty()) {
            continue;
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            result += (result.empty() ? "" : "\n" + indent) + line;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return result + (result.empty() ? "" : "\n" + indent) + line;
}

// CLI11's help with the descriptions and the footer wrapped to HELP_WIDTH; a
// footer's lines that begin with a blank (the examples) stay as they are.
class WrappingFormatter : public CLI::Formatter {
  public:
    // A flag's default value ("--harmonics{5}") is its description's to say.
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        const std::string::size_type open = name.find('{');
        const std::string::size_type close = name.find('}', open);
        if (open != std::string::npos && close != std::string::npos) {
            name.erase(open, close - open + 1);
        }
        return name;
    }
    std::string make_option_desc(const CLI::Option* option) const override {
        return wrapped(CLI::Formatter::make_option_desc(option), HELP_WIDTH - get_column_width());
    }
    std::string make_subcommand(const CLI::App* sub) const override {
        std::stringstream out;
        CLI::detail::format_help(out, sub->get_display_name(true),
                                 wrapped(sub->get_description(), HELP_WIDTH - get_column_width()),
                                 get_column_width());
        return out.str();
    }
    std::string make_description(const CLI::App* app) const override {
        return wrapped(trimmed(CLI::Formatter::make_description(app)), HELP_WIDTH) + "\n";
    }
    std::string make_footer(const CLI::App* app) const override {
        std::string text;
        for (const std::string& line : split(app->get_footer(), '\n')) {
            text += (line.empty() || line[0] == ' ' ? line : wrapped(line, HELP_WIDTH)) + "\n";
        }
        return app->get_footer().empty() ? std::string() : text;
    }
};

bool findSubcommand(const std::string& name, Subcommand& found) {
    for (Subcommand (*make)() : SUBCOMMANDS) {
        const Subcommand s = make();
        if (name == s.name) {
            found = s;
            return true;
        }
    }
    return false;
}

std::string overview() {
    std::string text =
        "Usage: xtalyx COMMAND [OPTIONS] [ARGUMENTS]\n"
        "       xtalyx -b | -a | -r | -x   (the interactive dialogue, see xtalyx(1))\n"
        "\nCommands:\n";
    // The names in a column as wide as the longest and two blanks.
    std::size_t column = std::strlen(HELP);
    for (Subcommand (*make)() : SUBCOMMANDS) {
        column = std::max(column, std::strlen(make().name));
    }
    column += 2;
    const auto entry = [&](const char* name, const char* summary) {
        return "  " + std::string(name) + std::string(column - std::strlen(name), ' ') +
               wrapped(summary, HELP_WIDTH - 2 - column, std::string(2 + column, ' ')) + "\n";
    };
    for (Subcommand (*make)() : SUBCOMMANDS) {
        const Subcommand s = make();
        text += entry(s.name, s.summary);
    }
    text += entry(HELP, "This overview, or 'xtalyx help COMMAND' for one command") +
            "\n'xtalyx COMMAND --help' shows a command's options and an example.\n";
    return text;
}

int report(const std::string& command, const Failure& failure) {
    std::fprintf(stderr, "xtalyx %s: %s\n", command.c_str(), failure.message.c_str());
    return failure.status;
}

// Standard output holds the results alone; a failed write (a full disk, a
// closed pipe) is a failed run.
int writeResults(const std::string& command, const std::string& text) {
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const std::string why = errno != 0 ? std::strerror(errno) : "write error";
        return report(command, calculationError("cannot write the results: " + why));
    }
    return 0;
}

// The command, or the subcommand of it that the arguments chose
// (xtalyx curve rocking), with its name as typed.
const CLI::App& chosen(const CLI::App& app, std::string& name) {
    name = app.get_name();
    const CLI::App* at = &app;
    for (std::vector<CLI::App*> below = at->get_subcommands(); !below.empty();
         below = at->get_subcommands()) {
        at = below.front();
        name += " " + at->get_name();
    }
    return *at;
}

// CLI11's parse errors in the commands' words.
Failure parseFailure(const CLI::App& command, const CLI::ParseError& e) {
    std::string name;
    const CLI::App& app = chosen(command, name);
    const std::string help = "'" + name + " --help'";
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        std::vector<std::string> extra = app.remaining();
        if (extra.empty()) {
            extra = command.remaining(true);
        }
        const std::string word = extra.empty() ? std::string() : extra.front();
        // The options of the command and of those above it (--data, --crystals).
        std::vector<std::string> options;
        for (const CLI::App* at = &app; at != nullptr; at = at->get_parent()) {
            for (const CLI::Option* o : at->get_options()) {
                for (const std::string& name : o->get_lnames()) {
                    options.push_back("--" + name);
                }
            }
        }
        const std::string hint = word.compare(0, 2, "--") == 0
                                     ? didYouMean(word.substr(0, word.find('=')), options)
                                     : std::string();
        return usageError("unknown argument '" + word + "'" + hint +
                          ": expected an option or argument of " + help);
    }
    const std::string what = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        const std::string option = what.substr(0, what.find(':'));
        const CLI::Option* o = app.get_option_no_throw(option);
        if (o != nullptr && what.find("missing") != std::string::npos) {
            return usageError("option " + option + " without a value: expected " + option + " " +
                              o->get_type_name());
        }
        if (o != nullptr) {
            return usageError("option " + option + " given more than once: expected it once");
        }
    }
    return usageError(what + ": expected the usage of " + help);
}

std::vector<std::string> subcommandNames() {
    std::vector<std::string> names;
    for (Subcommand (*make)() : SUBCOMMANDS) {
        names.push_back(make().name);
    }
    return names;
}

std::string nameList(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

int runHelp(int argc, char** argv) {
    if (argc == 1) {
        return writeResults(HELP, overview());
    }
    Subcommand s{};
    if (argc > 2) {
        return report(HELP, usageError("'" + std::string(argv[2]) +
                                       "': expected one command name, as in xtalyx help bragg"));
    }
    if (!findSubcommand(argv[1], s)) {
        const std::vector<std::string> names = subcommandNames();
        return report(HELP, usageError("'" + std::string(argv[1]) + "' is no command" +
                                       didYouMean(argv[1], names) + ": expected " +
                                       nameList(names) + ", as in xtalyx help bragg"));
    }
    char option[] = "--help";
    char* arguments[] = {argv[1], option};
    return runCommand(2, arguments, DataPaths{});
}

} // namespace

std::string commandSuggestion(const char* word) {
    if (word[0] == '-') {
        return std::string();
    }
    std::vector<std::string> names = subcommandNames();
    names.push_back(HELP);
    return didYouMean(word, names);
}

bool isCommandName(const char* word) {
    Subcommand s{};
    return word == std::string(HELP) || findSubcommand(word, s);
}

int runCommand(int argc, char** argv, const DataPaths& data) {
    const std::string name = argv[0];
    if (name == HELP) {
        return runHelp(argc, argv);
    }
    Subcommand s{};
    if (!findSubcommand(name, s)) {
        return report(HELP, usageError("'" + name + "': expected a command (see xtalyx help)"));
    }
    CLI::App app(s.summary, "xtalyx " + name);
    CommandRun run;
    DataPaths paths = data;
    try {
        app.formatter(std::make_shared<WrappingFormatter>());
        app.set_help_flag("-h,--help", "Print this help and exit");
        app.set_version_flag("--version", VERSION_TEXT, "Print the version and exit");
        // The commands of the libraries' tables take no quantities.
        const bool listing = name == "lines" || name == "crystals" || name == "materials";
        app.footer((listing ? std::string() : std::string(UNITS_HELP) + "\n\n") + "Example:\n  " +
                   s.example);
        // Options of every command; a curve's subcommand takes them too.
        app.fallthrough();
        app.add_option("--data", paths.atomData,
                       "The atomic data file (default: ./atomsf.dat when run by a bare name "
                       "and there is one, else the one beside the program or installed with it)")
            ->type_name("FILE");
        app.add_option("--crystals", paths.crystalLibrary,
                       "The folder of the crystal library (default: found as the data file)")
            ->type_name("DIR");
        run = s.define(app);
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return writeResults(name, app.help());
    } catch (const CLI::CallForVersion& e) {
        return writeResults(name, std::string(e.what()) + "\n");
    } catch (const CLI::ParseError& e) {
        return report(name, parseFailure(app, e));
    } catch (const CLI::Error& e) {
        return report(name, calculationError(e.what()));
    }
    std::string ran;
    const Outcome<PlotLayout, Failure> layout = resolvePlotLayout(chosen(app, ran));
    if (!layout) {
        return report(name, layout.error());
    }
    std::optional<PlotRequest> plot;
    std::optional<Failure> lateFailure;
    std::vector<std::string> notices;
    CommandContext context{paths.atomData, paths.crystalLibrary, paths.attenuation, paths.materials,
                           &plot,          &lateFailure,         &notices,          paths.thermal};
    const CommandResult result = run(context);
    if (!result) {
        return report(name, result.error());
    }
    const int status = writeResults(name, *result);
    if (status != 0) {
        return status;
    }
    for (const std::string& notice : notices) {
        std::fprintf(stderr, "xtalyx %s: note: %s\n", name.c_str(), notice.c_str());
    }
    if (lateFailure) {
        return report(name, *lateFailure);
    }
    if (!plot) {
        return status;
    }
    // The numbers are out; a picture that cannot be drawn fails the run.
    plot->figure.layout = *layout;
    if (const std::optional<PlotError> error = plotToFile(plot->figure, plot->path)) {
        return report(name, calculationError("no plot drawn: " + error->message));
    }
    // gnuplot's text plot ends without a line end.
    return plot->path == "-" ? writeResults(name, "\n") : 0;
}

} // namespace xtalyx
