// Portable standard C++: this file includes no Windows header.
//
// Which entry and run mode the lookup takes, worked out step by step in its
// own order, then checked against the lookup itself.
#include <algorithm>

#include "host/register_explanation.h"
#include "host/register_wording.h"
#include "host/selector_names.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "launcher/run_selector.h"

namespace vexa::host {

namespace {

using namespace detail;
using namespace register_format;

// The run mode texts a selector lets through, for the reasons.
std::string acceptedModes(int selector) {
    switch (selector) {
    case run_selector::anyMode:
        return "InProcess or OutProcess";
    case run_selector::inProcessOnly:
        return "only InProcess";
    case run_selector::outProcessOnly:
        return "only OutProcess";
    default:
        return "no run mode";
    }
}

// Goes through the entry's run modes in document order and stops at the first one the selector
// accepts; later ones get no reason. If none is accepted, `accepted` keeps its initial false.
void chooseRunMode(const RegisterEntry& entry, int selector, LaunchChoice& choice) {
    const std::string selectorText = describeSelector(selector);
    bool anySeen = false;
    for (const RunModeChild& mode : entry.runModes) {
        if (mode.beforeModulePath) {
            choice.reasons.push_back(describeRunMode(mode) + " stands before FullPath and is never seen");
            continue;
        }
        // Set for unknown and refused modes too. It only tells apart the two closing reasons: run
        // modes that were all turned down, and none after FullPath at all.
        anySeen = true;
        // Three outcomes: true for in-process, false for out of process, and empty for a text that
        // is neither, such as "inprocess".
        const std::optional<bool> inProcess = runsInProcess(mode.text);
        if (!inProcess) {
            choice.reasons.push_back(describeRunMode(mode) +
                                     " is neither \"InProcess\" nor \"OutProcess\" (exact, case-sensitive, "
                                     "untrimmed) and is passed over");
            continue;
        }
        if (!selectorAccepts(selector, *inProcess)) {
            choice.reasons.push_back(describeRunMode(mode) + " is passed over: selector " + selectorText +
                                     " accepts " + acceptedModes(selector));
            continue;
        }
        choice.reasons.push_back(describeRunMode(mode) + " is accepted by selector " + selectorText);
        choice.accepted = true;
        choice.inProcess = *inProcess;
        return;
    }
    choice.reasons.push_back(anySeen ? "no RunMode after FullPath is accepted by selector " + selectorText
                                     : "the entry has no RunMode after its FullPath");
}

void chooseFromEntries(const RegisterReading& reading, int pluginNumber, int selector, LaunchChoice& choice) {
    const auto& entries = reading.entries;
    // An empty optional equals no int, so an entry without a usable Num does not match even plugin
    // 0.
    const auto matches = [pluginNumber](const RegisterEntry& entry) { return entry.number == pluginNumber; };
    const auto first = std::find_if(entries.begin(), entries.end(), matches);
    if (first == entries.end()) {
        choice.reasons.push_back("no entry has Num " + std::to_string(pluginNumber));
        // Names only the entries that can match no number at all; those that merely have another
        // Num are left out.
        for (std::size_t ordinal = 1; ordinal <= entries.size(); ++ordinal) {
            const RegisterEntry& entry = entries[ordinal - 1];
            if (!entry.numberText) {
                choice.reasons.push_back(describeEntryName(reading, ordinal) + " has no Num and never matches");
            } else if (!entry.number) {
                choice.reasons.push_back(describeEntryName(reading, ordinal) + ": " + describeNumber(entry));
            }
        }
        return;
    }
    // Ordinals count from 1, as describeEntryName expects: the entry at index 0 is entry 1.
    const std::size_t chosen = static_cast<std::size_t>(first - entries.begin()) + 1;
    const RegisterEntry& entry = *first;
    choice.reasons.push_back(describeEntryName(reading, chosen) + " is the first with Num " +
                             std::to_string(pluginNumber));
    for (auto later = std::find_if(first + 1, entries.end(), matches); later != entries.end();
         later = std::find_if(later + 1, entries.end(), matches)) {
        choice.reasons.push_back(describeEntryName(reading, static_cast<std::size_t>(later - entries.begin()) + 1) +
                                 " has Num " + std::to_string(pluginNumber) +
                                 " as well and is never looked at: the first entry of a number decides");
    }
    // The search ends here even if a later entry with the same number has a FullPath.
    if (!entry.modulePathText) {
        choice.reasons.push_back("it has no FullPath, so the lookup fails");
        return;
    }
    // Set before the run mode is decided, so a choice that ends up refused can still carry a path.
    // Callers must go by `accepted`.
    choice.modulePath = entry.modulePath;
    // "C:\p\a.dll" holds the mark and stays as written, while "p\a.dll" is joined to the install
    // directory. The mark is looked for anywhere in the text, not only at its second character.
    choice.reasons.push_back(entry.modulePathText->find(drivePathMark) != std::string::npos
                                 ? "its FullPath " + quoted(*entry.modulePathText) + " holds \":\\\" and is used as it stands"
                                 : "its FullPath " + quoted(*entry.modulePathText) +
                                       " is taken relative to the install directory: " + entry.modulePath);
    // Must come before chooseRunMode: this selector accepts an entry even when it has no RunMode,
    // or only unknown ones.
    if (selector == run_selector::forceInProcess) {
        choice.reasons.push_back("selector " + describeSelector(selector) + " reads no RunMode and runs it in-process");
        choice.accepted = true;
        choice.inProcess = true;
        return;
    }
    chooseRunMode(entry, selector, choice);
}

// Runs the library's own lookup for the same number and selector and compares the outcomes. On a
// difference the library's answer replaces the one worked out here, while the reasons stay as they
// were and `disagreement` says what the library does.
void checkAgainstLookup(const RegisterReading& reading, int pluginNumber, int selector, LaunchChoice& choice) {
    std::string modulePath;
    bool inProcess = false;
    const bool found =
        PluginRegister().lookup(reading.installDirectory.c_str(), pluginNumber, selector, modulePath, inProcess);
    // Two refusals agree whatever path and mode they hold; those are compared only when both
    // accept.
    if (found == choice.accepted && (!found || (inProcess == choice.inProcess && modulePath == choice.modulePath))) {
        return;
    }
    choice.disagreement = found ? std::string("the library's lookup starts it ") +
                                      (inProcess ? "in-process" : "out of process") + " from " + modulePath
                                : "the library's lookup does not start it";
    // The library decides; the explanation above may have missed something.
    choice.accepted = found;
    // When the library finds nothing there is no path or mode to take over, so the choice keeps
    // the ones worked out here.
    if (found) {
        choice.inProcess = inProcess;
        choice.modulePath = modulePath;
    }
}

}  // namespace

LaunchChoice chooseLaunch(const RegisterReading& reading, int pluginNumber, int selector) {
    LaunchChoice choice;
    // The order matters: `valid` tells something only about an opened register, and `entries` only
    // about a valid one.
    if (!reading.opened) {
        choice.reasons.push_back("the register cannot be opened");
    } else if (!reading.valid) {
        choice.reasons.push_back("the register is not a valid document");
    } else if (reading.entries.empty()) {
        choice.reasons.push_back("the root element has no Plugin child");
    } else {
        chooseFromEntries(reading, pluginNumber, selector, choice);
    }
    // Comes last and on every path, even for a register that did not open, because it may overturn
    // `accepted`.
    checkAgainstLookup(reading, pluginNumber, selector, choice);
    return choice;
}

}  // namespace vexa::host
