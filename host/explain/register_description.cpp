// The texts the host prints for a register and for a choice.
#include <cctype>

#include "host/explain/register_explanation.h"
#include "host/explain/register_wording.h"
#include "host/selector_names.h"
#include "launcher/contracts/plugin_instance.h"
#include "launcher/contracts/runtime.h"
#include "launcher/register_format.h"

namespace vexa::host {

namespace {

using namespace detail;
using namespace register_format;

std::string describeTopLevelElements(const RegisterReading& reading) {
    constexpr std::size_t Shown = 5;
    const auto& elements = reading.topLevelElements;
    if (elements.empty()) {
        return {};
    }
    std::string out = "Top-level elements:";
    for (std::size_t index = 0; index < elements.size() && index < Shown; ++index) {
        out +=
            (index == 0 ? " " : ", ") + elements[index].first + " (" + describePosition(elements[index].second) + ")";
    }
    if (elements.size() > Shown) {
        out += " and " + std::to_string(elements.size() - Shown) + " more";
    }
    return out + "\n";
}

std::string describeNul(const RegisterReading& reading) {
    if (!reading.utf16.empty()) {
        return "It is saved as " + reading.utf16 +
               ": the lookup reads the register's bytes as narrow text, so the NUL byte at offset " +
               std::to_string(*reading.nulOffset) +
               " ends it at once. Save it in the ANSI code page (or as UTF-8 when it holds ASCII alone).\n";
    }
    return "A NUL byte at offset " + std::to_string(*reading.nulOffset) + " (" + describePosition(reading.nulPosition) +
           ") ends the text: the lookup sees nothing after it.\n";
}

// Elements never closed, at most a few of them.
constexpr std::size_t UnclosedElementsShown = 5;

std::string describeInvalidity(const RegisterReading& reading) {
    if (reading.unclosedElements.empty()) {
        return "It is not a valid document: " + reading.errorText + ".\n";
    }
    const bool one = reading.unclosedElements.size() == 1;
    return "It is not a valid document: " + describeElements(reading.unclosedElements, UnclosedElementsShown) +
           (one ? " is" : " are") + " never closed by " + (one ? "its own end tag" : "their own end tags") +
           " (the reader says: " + reading.errorText + ").\n";
}

}  // namespace

std::string describeInstallDirectoryValue(const std::string& directory, bool expandable) {
    std::string out;
    const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    if (!directory.empty() && (isBlank(directory.front()) || isBlank(directory.back()))) {
        const char* where = isBlank(directory.front()) && isBlank(directory.back()) ? "begins and ends"
                            : isBlank(directory.front())                            ? "begins"
                                                                                    : "ends";
        out += "The value " + quoted(directory) + " " + where +
               " with a blank, which runPlugin keeps as part of the path.\n";
    }
    if (expandable) {
        out += "The value is of type REG_EXPAND_SZ, which runPlugin uses as it stands, unexpanded";
        out +=
            directory.find('%') != std::string::npos ? ": a %NAME% in it names a folder of that very name.\n" : ".\n";
    }
    return out;
}

std::string describeRegister(const RegisterReading& reading) {
    std::string out = "Install directory: " + shownPath(reading.installDirectory) + "\n";
    if (!reading.refusal.empty()) {
        out += "Register: " + reading.registerPath + " " + reading.refusal +
               ": explain reads nothing from it, as a read could wait forever or never end; keep the "
               "register in a file.\n";
        return out;
    }
    if (!reading.opened) {
        out += "Register: " + reading.registerPath + " cannot be opened (" + reading.openError +
               "), so every lookup fails.\n";
        return out;
    }
    out += "Register: " + reading.registerPath + ", " + std::to_string(reading.fileSize) + " bytes\n";
    if (reading.cut) {
        out += "It is longer than " + std::to_string(RegisterTextLimit) + " bytes: the lookup reads only the first " +
               std::to_string(RegisterTextLimit) + ", up to " + describePosition(reading.textEnd) +
               ", and never sees the rest.\n";
    }
    if (reading.nulOffset) {
        out += describeNul(reading);
    }
    if (!reading.valid) {
        out += describeInvalidity(reading);
        if (reading.wholeFileValid == true) {
            out += "The whole file would be valid: the cut after byte " + std::to_string(RegisterTextLimit) +
                   " leaves elements open, so every lookup fails whatever entries stand before it.\n";
        } else {
            // What follows an element never closed only looks top-level.
            if (reading.unclosedElements.empty()) {
                out += describeTopLevelElements(reading);
            }
            out += "Every lookup fails.\n";
        }
        return out;
    }
    out += "Root element: " + reading.rootName + " (" + describePosition(reading.rootPosition) + ")";
    if (reading.rootName == EntryElement) {
        out += "; a root named Plugin is not an entry itself, only its Plugin children are";
    }
    out += "\n";
    for (const auto& nearMiss : reading.nearMissEntries) {
        out += "<" + nearMiss.first + "> (" + describePosition(nearMiss.second) +
               ") is not an entry: element names compare case-sensitively, and only <Plugin> is one.\n";
    }
    if (reading.entries.empty()) {
        out += "No entries: the root has no Plugin child, so every lookup fails.\n";
    } else {
        out += std::to_string(reading.entries.size()) + (reading.entries.size() == 1 ? " entry" : " entries") +
               ", the Plugin children of the root in document order:\n";
    }
    for (std::size_t ordinal = 1; ordinal <= reading.entries.size(); ++ordinal) {
        const RegisterEntry& entry = reading.entries[ordinal - 1];
        out += "  " + describeEntryName(reading, ordinal) + "\n";
        out += "    " + describeNumber(entry) + "\n";
        for (std::size_t earlier = 1; earlier < ordinal; ++earlier) {
            if (entry.number && reading.entries[earlier - 1].number == entry.number) {
                out += "    the same Num as " + describeEntryName(reading, earlier) +
                       ", which is the one used: this entry is never looked at\n";
                break;
            }
        }
        if (entry.modulePathText) {
            out += "    FullPath " + quoted(*entry.modulePathText) + " -> module " + entry.modulePath + "\n";
        } else {
            out += "    FullPath: none, so a lookup that comes to this entry fails\n";
        }
        if (entry.runModes.empty()) {
            out += "    RunMode: none\n";
        }
        for (const auto& nearMiss : entry.nearMissChildren) {
            out += "    <" + nearMiss.first + "> (" + describePosition(nearMiss.second) +
                   ") is never read: element names compare case-sensitively\n";
        }
        for (const RunModeChild& mode : entry.runModes) {
            out += "    " + describeRunMode(mode);
            if (mode.beforeModulePath) {
                out += ": stands before FullPath, never seen";
            } else if (!runsInProcess(mode.text)) {
                out += ": neither \"InProcess\" nor \"OutProcess\", always passed over";
            }
            out += "\n";
        }
    }
    for (const TextPosition& stray : reading.strayPluginElements) {
        out += "The Plugin element at " + describePosition(stray) + " is not a child of the root: not an entry.\n";
    }
    return out;
}

std::string describeChoice(const RegisterReading& reading, int pluginNumber, int selector, const LaunchChoice& choice) {
    std::string out = "Plugin " + std::to_string(pluginNumber) + ", selector " + describeSelector(selector) + ": ";
    if (!choice.accepted) {
        out += "not started\n";
    } else {
        out += choice.inProcess ? "starts in-process\n" : "starts out of process\n";
    }
    for (const std::string& reason : choice.reasons) {
        out += "  - " + reason + "\n";
    }
    if (!choice.accepted) {
        out += "runPlugin logs that the register lookup failed and returns false.\n";
    } else if (choice.inProcess) {
        out += "runPlugin loads " + choice.modulePath + " into the calling process, calls its " + PluginFactoryName +
               ", then setParameter (unless the "
               "parameter is 0), init and run.\n";
    } else {
        out += "runPlugin starts " + installPath(reading.installDirectory, RuntimeExecutableName) + " " +
               std::to_string(pluginNumber) + " hidden and waits for its " + std::to_string(ResultMessageSize) +
               "-byte result on " + ResultPipeName + ".\n";
    }
    return out;
}

}  // namespace vexa::host
