/*
 * Turns the host's argument list into either a HostCommand to carry out or one error text, and
 * builds the usage text. Parsing takes two steps: the arguments are first sorted into positional
 * words and option values without regard to the command, then the chosen command judges which of
 * them it accepts and what they mean. A HostCommand is passed along by value and filled on the
 * way, so settings made early, such as the output code page, reach the result. The first problem
 * found ends the parse, which makes the order of the checks decide which message the user sees.
 */
#include "host/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "host/selector_names.h"
#include "launcher/install_directory.h"

namespace vexa::host {

namespace {

// The names and the plain numbers lead to the same result: "--encoding gbk" and "--encoding 936"
// both give 936.
constexpr unsigned int Utf8CodePage = 65001;
constexpr unsigned int GbkCodePage = 936;

// A whole decimal int: optional sign, digits, nothing else, within range.
std::optional<long long> wholeNumber(const std::string& text, long long low, long long high) {
    // strtoll would skip leading blanks, so the character filter refuses " 5" first. A sign in the
    // wrong place, as in "5-3", passes the filter and is caught below, because strtoll stops at
    // the second sign.
    if (text.empty() || text.find_first_not_of("+-0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // A lone "+" converts nothing and leaves end at the start of the text, so the comparison with
    // the text's end refuses it too. Both bounds are inclusive.
    if (errno == ERANGE || end != text.c_str() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The bounds make the narrowing cast lossless: 2147483647 is accepted, 2147483648 gives nullopt.
std::optional<int> intArgument(const std::string& text) {
    const std::optional<long long> value = wholeNumber(text, INT_MIN, INT_MAX);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Names are tried first. A word that is no known name falls through to the number parser, which
// gives nullopt for it, while a number without a name, such as 7, is passed on as it is.
std::optional<int> selectorArgument(const std::string& text) {
    if (const std::optional<int> named = selectorByName(text)) {
        return named;
    }
    return intArgument(text);
}

// Only the spellings listed are known; "Gbk" falls through to the number parser and is refused.
std::optional<unsigned int> codePageArgument(const std::string& text) {
    if (text == "utf-8" || text == "utf8" || text == "UTF-8") {
        return Utf8CodePage;
    }
    if (text == "gbk" || text == "GBK") {
        return GbkCodePage;
    }
    const std::optional<long long> value = wholeNumber(text, 1, 65535);
    // wholeNumber allows a sign, so "+936" would otherwise pass as 936. An empty text has no
    // value, so the first test has already settled it before text[0] is read.
    if (!value || text[0] == '+' || text[0] == '-') {
        return std::nullopt;
    }
    return static_cast<unsigned int>(*value);
}

// The longest install directory runPlugin can read, without its NUL.
constexpr std::size_t InstallDirectoryLimit = InstallDirectoryBufferSize - 1;

// Why runPlugin would refuse `directory` as the registry's value; empty when
// it would take it. It takes "C:\..." or "\\server\..." only, as any other
// would resolve against the current drive or directory.
std::string installDirectoryError(const std::string& directory) {
    // Tested before the path check so that "--install-dir=" is told that a value is missing, not
    // that an empty path is relative.
    if (directory.empty()) {
        return "--install-dir needs a directory";
    }
    if (!isAbsoluteDirectory(directory.c_str())) {
        return "--install-dir '" + directory +
               "' is not an absolute path (C:\\... or \\\\server\\...): runPlugin refuses a relative install "
               "directory, which would name files of the current directory";
    }
    // The limit leaves out the terminating NUL, so a directory of exactly InstallDirectoryLimit
    // characters still fits the buffer.
    if (directory.size() > InstallDirectoryLimit) {
        return "--install-dir is longer than " + std::to_string(InstallDirectoryLimit) +
               " characters, more than runPlugin reads from the registry";
    }
    return {};
}

// An absent command marks the failure; parsed() below builds the opposite case, a command with an
// empty error.
ParsedCommandLine failure(std::string error) {
    return ParsedCommandLine{std::nullopt, std::move(error)};
}

// Splits "--name=value" and "--name value"; positional arguments stay in order.
struct SortedArguments {
    std::vector<std::string> positional;
    // An unset optional means the option was not given; an empty string means it was given without
    // content, as in "--install-dir=", which the checks later refuse.
    std::optional<std::string> installDirectory;
    std::optional<std::string> encoding;
    std::optional<std::string> hostFolder;
    std::optional<std::string> format;
    bool help = false;
    bool version = false;
    bool trialLoad = false;
    // When this is set, sorting stopped at the offending argument and the other fields cover only
    // the arguments before it, so it has to be tested first.
    std::string error;
};

// Options may stand before, between or after the positional words. When a value option is
// repeated, the last one wins, since each assignment replaces the one before.
SortedArguments sortArguments(const std::vector<std::string>& arguments) {
    SortedArguments sorted;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // After "--" every word is positional, so that a script can pass
        // any word.
        if (optionsEnded) {
            sorted.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            sorted.help = true;
            continue;
        }
        if (argument == "--version") {
            sorted.version = true;
            continue;
        }
        if (argument == "--load") {
            sorted.trialLoad = true;
            continue;
        }
        // Only a double dash starts an option here, so a negative number such as "-5" stays
        // positional and can serve as a parameter without "--" before it.
        if (argument.rfind("--", 0) != 0) {
            sorted.positional.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        // Without '=' the position is npos and substr gives the whole argument. Flags are compared
        // whole above, so "--load=1" gets this far and is reported as the unknown option '--load'.
        const std::string name = argument.substr(0, equals);
        std::optional<std::string>* target = nullptr;
        if (name == "--install-dir") {
            target = &sorted.installDirectory;
        } else if (name == "--encoding") {
            target = &sorted.encoding;
        } else if (name == "--host-folder") {
            target = &sorted.hostFolder;
        } else if (name == "--format") {
            target = &sorted.format;
        } else {
            sorted.error = "unknown option '" + name + "'";
            return sorted;
        }
        // The split is at the first '=', so a value may contain further ones. Without '=', the
        // next argument is consumed as the value whatever it looks like: in "--install-dir --help"
        // the directory is "--help" and no help is asked for.
        if (equals != std::string::npos) {
            *target = argument.substr(equals + 1);
        } else if (index + 1 < arguments.size()) {
            *target = arguments[++index];
        } else {
            sorted.error = "option '" + name + "' needs a value";
            return sorted;
        }
    }
    return sorted;
}

// The words after the command, in order: plugin number, selector,
// parameter. Empty when each word given is valid; otherwise why not.
std::string readPositional(const std::vector<std::string>& words, HostCommand& command) {
    // words[0] is the command itself, so the plugin number is words[1]. A word that was not given
    // leaves its field of the command as the caller passed it. The callers limit the number of
    // words; extra ones are not noticed here.
    if (words.size() > 1) {
        command.pluginNumber = intArgument(words[1]);
        if (!command.pluginNumber) {
            return "plugin number '" + words[1] + "' is not a whole number in the int range";
        }
    }
    if (words.size() > 2) {
        const std::optional<int> selector = selectorArgument(words[2]);
        if (!selector) {
            return "selector '" + words[2] +
                   "' is neither any, in-process, out-of-process, forced-in-process nor a whole number";
        }
        command.selector = *selector;
    }
    if (words.size() > 3) {
        const std::optional<int> parameter = intArgument(words[3]);
        if (!parameter) {
            return "parameter '" + words[3] + "' is not a whole number in the int range";
        }
        command.parameter = *parameter;
    }
    return {};
}

// Takes the outcome of readPositional: an error text discards the partly filled command, an empty
// one lets it through.
ParsedCommandLine parsed(HostCommand command, std::string error) {
    if (!error.empty()) {
        return failure(std::move(error));
    }
    return ParsedCommandLine{std::move(command), {}};
}

// The host's folder as --host-folder names it; empty error when it is an
// absolute folder, which is kept without trailing backslashes.
std::string hostFolderError(std::string& folder) {
    if (folder.empty()) {
        return "--host-folder needs a directory";
    }
    if (!isAbsoluteDirectory(folder.c_str())) {
        return "--host-folder '" + folder +
               "' is not an absolute path (C:\\... or \\\\server\\...): the host's folder is where its program lies";
    }
    // Trims the caller's string in place: "C:\Host\" becomes "C:\Host". Stopping at three
    // characters keeps the root "C:\" whole, because "C:" alone would mean the current directory
    // of that drive.
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return {};
}

// The options of explain alone; empty when there are none or they are valid.
std::string explainOptionsError(const SortedArguments& sorted, HostCommand& command) {
    if (sorted.format) {
        if (*sorted.format != "json" && *sorted.format != "text") {
            return "format '" + *sorted.format + "' is neither text nor json";
        }
        // Without --format the command keeps the json setting it came with.
        command.json = *sorted.format == "json";
    }
    if (sorted.hostFolder) {
        // Copied before the check because the check also trims, and the trimmed folder is the one
        // the command must carry.
        command.hostFolder = *sorted.hostFolder;
        return hostFolderError(*command.hostFolder);
    }
    return {};
}

ParsedCommandLine parseLaunch(const SortedArguments& sorted, HostCommand command) {
    const std::vector<std::string>& words = sorted.positional;
    // Refused before their values are looked at, so that the user learns the option does not
    // belong here instead of being asked to correct it. With both given, --host-folder is the one
    // named.
    if (sorted.hostFolder || sorted.format) {
        return failure(std::string(sorted.hostFolder ? "--host-folder" : "--format") +
                       " is an option of explain: a launch runs in this program's own process");
    }
    command.installDirectory = sorted.installDirectory;
    if (command.installDirectory) {
        std::string error = installDirectoryError(*command.installDirectory);
        if (!error.empty()) {
            return failure(std::move(error));
        }
    }
    if (words.size() < 2) {
        return failure("launch needs a plugin number");
    }
    // The count includes the word "launch": four words are the command, number, selector and
    // parameter.
    if (words.size() > 4) {
        return failure("launch takes at most a plugin number, a selector and a parameter");
    }
    // readPositional fills the command by reference, so it has to finish before the command is
    // moved into the result; as a nested argument of the same call the order would not be fixed.
    std::string error = readPositional(words, command);
    return parsed(std::move(command), std::move(error));
}

ParsedCommandLine parseExplain(const SortedArguments& sorted, HostCommand command) {
    const std::vector<std::string>& words = sorted.positional;
    // Three words include "explain" itself, so readPositional finds no parameter here. There is no
    // lower limit: without a number, pluginNumber stays unset and stands for the whole register.
    if (words.size() > 3) {
        return failure("explain takes at most a plugin number and a selector");
    }
    if (std::string error = explainOptionsError(sorted, command); !error.empty()) {
        return failure(std::move(error));
    }
    command.installDirectory = sorted.installDirectory;
    if (command.installDirectory) {
        std::string error = installDirectoryError(*command.installDirectory);
        if (!error.empty()) {
            return failure(std::move(error));
        }
    }
    std::string error = readPositional(words, command);
    command.trialLoad = sorted.trialLoad;
    // An invalid number also leaves pluginNumber unset; testing the error first keeps the message
    // about that number from being replaced by this one.
    if (error.empty() && command.trialLoad && !command.pluginNumber) {
        error = "--load needs a plugin number: it loads the module that the lookup chooses";
    }
    return parsed(std::move(command), std::move(error));
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    const SortedArguments sorted = sortArguments(arguments);
    if (!sorted.error.empty()) {
        return failure(sorted.error);
    }
    HostCommand command;
    // Checked ahead of help and version, so that their output carries the chosen code page too; a
    // bad encoding therefore fails even beside --help.
    if (sorted.encoding) {
        command.outputCodePage = codePageArgument(*sorted.encoding);
        if (!command.outputCodePage) {
            return failure("encoding '" + *sorted.encoding + "' is neither utf-8, gbk nor a code page number");
        }
    }
    // The option works beside other words, so "launch --help" shows the help, but the bare word
    // counts only when alone: "help launch" ends as the unknown command 'help'. Help wins when
    // --version is given as well.
    if (sorted.help || (sorted.positional.size() == 1 && sorted.positional[0] == "help")) {
        command.action = HostAction::Help;
        return ParsedCommandLine{command, {}};
    }
    if (sorted.version || (sorted.positional.size() == 1 && sorted.positional[0] == "version")) {
        command.action = HostAction::Version;
        return ParsedCommandLine{command, {}};
    }
    if (sorted.positional.empty()) {
        return failure("no command given");
    }
    const std::string& action = sorted.positional[0];
    if (action == "launch") {
        // Both commands share one option sorter, so an option meant for the other command is
        // recognised there and has to be refused here.
        if (sorted.trialLoad) {
            return failure("--load belongs to explain: launch loads the module anyway");
        }
        command.action = HostAction::Launch;
        return parseLaunch(sorted, command);
    }
    if (action == "explain") {
        command.action = HostAction::Explain;
        return parseExplain(sorted, command);
    }
    return failure("unknown command '" + action + "'");
}

// The option names, selector names and numbers, word order and exit statuses are written out by
// hand in this text, so a change to the parser, the selector names or the statuses has to be
// repeated here. The program name is inserted as passed in.
std::string usageText(const std::string& program) {
    return "Usage:\n"
           "  " +
           program +
           " launch NUMBER [SELECTOR [PARAMETER]] [--install-dir DIR]\n"
           "      Calls runPlugin(NUMBER, SELECTOR, PARAMETER) of VexaPluginLauncher.dll as a host does,\n"
           "      then prints the result and the log lines the call wrote. The install directory\n"
           "      comes from the registry (HKEY_LOCAL_MACHINE\\Software\\VexaSetupPath, in its\n"
           "      32-bit view on 64-bit Windows, where the product's setup writes it), or is DIR\n"
           "      for this process alone, without administrator rights; the maker's runtime of\n"
           "      an out-of-process launch may read the machine's value, so that one is refused.\n"
           "      SELECTOR defaults to any, PARAMETER to 0 (no parameter).\n"
           "  " +
           program +
           " explain [NUMBER [SELECTOR]] [--install-dir DIR] [--host-folder DIR] [--format json] [--load]\n"
           "      Launches nothing. Reads the register PluginsRegisterList.xml of the install\n"
           "      directory (the registry's, or DIR), lists its entries, and for NUMBER and\n"
           "      SELECTOR tells which entry and run mode runPlugin would choose, and why, and\n"
           "      checks the files that launch would open: the module, its factory and the DLLs\n"
           "      it imports or delay-loads, or the runtime and the DLLs beside it. Without\n"
           "      NUMBER, it does so for every plugin number of the register (selector any).\n"
           "      --host-folder DIR: the folder of the host that loads the library, whose DLLs\n"
           "      the plugins may use, instead of this program's. --format json: the findings\n"
           "      as one JSON document (docs/host.md), in ASCII. --load (with NUMBER): also\n"
           "      loads the module in a child process as the launch would, looks the factory\n"
           "      up, calls nothing of the plugin's, and tells what the system answered.\n"
           "  " +
           program +
           " --version\n"
           "      Prints this program's version and architecture (32-bit or 64-bit) and the\n"
           "      version of the VexaPluginLauncher.dll it would load, read from the library's\n"
           "      version resource.\n"
           "  " +
           program +
           " --help\n"
           "\n"
           "SELECTOR is one of\n"
           "  any                 0     the entry's first run mode (the default)\n"
           "  in-process          1     only RunMode InProcess\n"
           "  out-of-process      2     only RunMode OutProcess\n"
           "  forced-in-process   5176  in-process whatever the run modes say\n"
           "or any other whole number (which accepts no run mode).\n"
           "\n"
           "Options:\n"
           "  --encoding utf-8|gbk|CODEPAGE\n"
           "      The encoding of the output when it goes to a file or pipe; by default the\n"
           "      console's, or UTF-8 when there is no console. A console gets Unicode.\n"
           "  --  Ends the options: each word after it is a command, number or selector.\n"
           "\n"
           "The log lines are read from the file named by VEXA_LOG_FILE, which the log library\n"
           "appends to; when it is unset, a temporary file is used for the call.\n"
           "\n"
           "Exit status: 0 the plugin started (explain: it would start; without NUMBER, every\n"
           "plugin would), 1 it did not (or would not), 2 the arguments are wrong (or ask for an\n"
           "out-of-process launch with --install-dir), 3 the library or the install directory\n"
           "cannot be found, 4 the plugin raised an exception that nobody handled (launch),\n"
           "70 the host itself failed (a line says what stopped it), 130 Ctrl-C or Ctrl-Break\n"
           "ended it.\n";
}

}  // namespace vexa::host
