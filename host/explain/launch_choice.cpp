// Which entry and run mode the lookup takes: the library's lookup reports
// its steps, and each one is told with the places that the reading found.
// What the lookup never looks at (later entries of the same number, RunModes
// before FullPath) comes from the reading alone.
#include <algorithm>
#include <cstdint>

#include "host/explain/register_explanation.h"
#include "host/explain/register_wording.h"
#include "host/selector_names.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "launcher/run_plugin_arguments.h"

namespace vexa::host {

namespace {

using namespace detail;
using StepKind = LookupStep::Kind;

// A step kept beyond its report, whose texts live only as long as the report.
struct RecordedStep {
    StepKind kind;
    std::int32_t offset;
    std::string text;
    std::string path;
    bool absolute;
};

void recordStep(void* context, const LookupStep& step) {
    static_cast<std::vector<RecordedStep>*>(context)->push_back(
        RecordedStep{step.kind, step.offset, std::string(step.text), std::string(step.path), step.absolute});
}

// The run mode texts a selector lets through, for the reasons.
std::string acceptedModes(int selector) {
    switch (selector) {
        case AnyRunMode: return "InProcess or OutProcess";
        case InProcessOnly: return "only InProcess";
        case OutOfProcessOnly: return "only OutProcess";
        default: return "no run mode";
    }
}

class Narration {
public:
    Narration(const RegisterReading& reading, int pluginNumber, int selector, LaunchChoice& choice)
        : reading_(reading), pluginNumber_(pluginNumber), selectorText_(describeSelector(selector)),
          acceptedModes_(acceptedModes(selector)), choice_(choice) {}

    void tell(const RecordedStep& step) {
        switch (step.kind) {
            case StepKind::RegisterUnreadable:
                return say(reading_.refusal.empty()
                               ? "the register cannot be opened"
                               : "the register " + reading_.refusal + ", which explain does not read");
            case StepKind::InvalidDocument: return say("the register is not a valid document");
            case StepKind::NoEntry:
                return say("the root element has no Plugin child" +
                           nearMisses(reading_.nearMissEntries, " differs from <Plugin> in letter case only"));
            case StepKind::EntryWithoutNumber:
            case StepKind::EntryNumberOutOfRange:
            case StepKind::EntryOtherNumber: return notePassedEntry(step);
            case StepKind::NoMatchingEntry: return tellNoMatchingEntry();
            case StepKind::EntryChosen: return tellChosenEntry(step);
            case StepKind::NoModulePath: return say("it has no FullPath, so the lookup fails");
            case StepKind::ModulePathResolved: return tellModulePath(step);
            case StepKind::ForcedInProcess:
                return say("selector " + selectorText_ + " reads no RunMode and runs it in-process");
            case StepKind::UnknownRunMode:
            case StepKind::RefusedRunMode:
            case StepKind::AcceptedRunMode: return tellRunMode(step);
            case StepKind::NoRunModeAccepted: return tellNoRunModeAccepted();
        }
    }

private:
    void say(const std::string& reason) { choice_.reasons.push_back(reason); }

    // The entry's ordinal, from 1; 0 when the reading has no entry there,
    // which the same text never gives. The lookup reports every entry it
    // passes, so a linear search each time would grow with the square of
    // the entries; the reading lists them in document order, so their
    // offsets are sorted.
    std::size_t entryAt(std::int32_t offset) const {
        const auto& entries = reading_.entries;
        const auto found =
            std::lower_bound(entries.begin(), entries.end(), offset,
                             [](const RegisterEntry& entry, std::int32_t wanted) { return entry.offset < wanted; });
        if (found == entries.end() || found->offset != offset) {
            return 0;
        }
        return static_cast<std::size_t>(found - entries.begin()) + 1;
    }

    // What letter case alone keeps from being an entry, or a child the lookup
    // reads, to follow a reason; empty when nothing does.
    static std::string nearMisses(const std::vector<std::pair<std::string, TextPosition>>& elements,
                                  const char* differs) {
        return elements.empty() ? std::string() : ": " + describeElements(elements) + differs;
    }

    std::string entryName(std::size_t ordinal, std::int32_t offset) const {
        return ordinal != 0 ? describeEntryName(reading_, ordinal) : "the entry at offset " + std::to_string(offset);
    }

    // An entry passed over is worth a word only when it could never match,
    // and only once no entry has matched.
    void notePassedEntry(const RecordedStep& step) {
        const std::size_t ordinal = entryAt(step.offset);
        if (step.kind == StepKind::EntryWithoutNumber) {
            passedEntries_.push_back(entryName(ordinal, step.offset) + " has no Num and never matches" +
                                     (ordinal != 0 ? nearMisses(reading_.entries[ordinal - 1].nearMissChildren,
                                                                " differs in letter case only")
                                                   : std::string()));
        } else if (step.kind == StepKind::EntryNumberOutOfRange) {
            passedEntries_.push_back(
                entryName(ordinal, step.offset) + ": " +
                (ordinal != 0 ? describeNumber(reading_.entries[ordinal - 1]) : "its Num lies beyond the int range"));
        }
    }

    void tellNoMatchingEntry() {
        say("no entry has Num " + std::to_string(pluginNumber_));
        for (const std::string& reason : passedEntries_) {
            say(reason);
        }
    }

    void tellChosenEntry(const RecordedStep& step) {
        chosen_ = entryAt(step.offset);
        say(entryName(chosen_, step.offset) + " is the first with Num " + std::to_string(pluginNumber_));
        if (chosen_ == 0) {
            return;
        }
        const auto& entries = reading_.entries;
        for (std::size_t later = chosen_ + 1; later <= entries.size(); ++later) {
            if (entries[later - 1].number == pluginNumber_) {
                say(describeEntryName(reading_, later) + " has Num " + std::to_string(pluginNumber_) +
                    " as well and is never looked at: the first entry of a number decides");
            }
        }
    }

    void tellModulePath(const RecordedStep& step) {
        const std::string fullPath = "its FullPath " + quoted(step.text);
        say(step.absolute
                ? fullPath + " holds \":\\\" and is used as it stands"
                : fullPath + " is taken relative to the install directory: " + step.path + serverPathNote(step.text));
    }

    // A server path is absolute to Windows, and its writer may well expect
    // it to stand; the lookup lets only a path with ":\" stand.
    static std::string serverPathNote(const std::string& text) {
        const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
        if (text.size() < 2 || !isSeparator(text[0]) || !isSeparator(text[1])) {
            return {};
        }
        return "; a server path (\\\\server\\...) is joined as well, as only a FullPath that holds \":\\\" is "
               "used as it stands: name the module by a drive letter mapped to the share";
    }

    // The RunModes before FullPath, which the lookup passes by unseen, in
    // their place: before every RunMode it does see.
    void tellRunModesNeverSeen() {
        if (neverSeenTold_ || chosen_ == 0) {
            return;
        }
        neverSeenTold_ = true;
        for (const RunModeChild& mode : reading_.entries[chosen_ - 1].runModes) {
            if (mode.beforeModulePath) {
                say(describeRunMode(mode) + " stands before FullPath and is never seen");
            }
        }
    }

    std::string runModeName(const RecordedStep& step) const {
        if (chosen_ != 0) {
            for (const RunModeChild& mode : reading_.entries[chosen_ - 1].runModes) {
                if (mode.offset == step.offset) {
                    return describeRunMode(mode);
                }
            }
        }
        return "RunMode " + quoted(step.text) + " (offset " + std::to_string(step.offset) + ")";
    }

    void tellRunMode(const RecordedStep& step) {
        tellRunModesNeverSeen();
        runModeSeen_ = true;
        const std::string mode = runModeName(step);
        if (step.kind == StepKind::UnknownRunMode) {
            say(mode +
                " is neither \"InProcess\" nor \"OutProcess\" (exact, case-sensitive, untrimmed) and is "
                "passed over");
        } else if (step.kind == StepKind::RefusedRunMode) {
            say(mode + " is passed over: selector " + selectorText_ + " accepts " + acceptedModes_);
        } else {
            say(mode + " is accepted by selector " + selectorText_);
        }
    }

    void tellNoRunModeAccepted() {
        tellRunModesNeverSeen();
        say(runModeSeen_ ? "no RunMode after FullPath is accepted by selector " + selectorText_
                         : "the entry has no RunMode after its FullPath");
    }

    const RegisterReading& reading_;
    int pluginNumber_;
    std::string selectorText_;
    std::string acceptedModes_;
    LaunchChoice& choice_;
    std::vector<std::string> passedEntries_;
    // The chosen entry's ordinal, 0 before one is chosen.
    std::size_t chosen_ = 0;
    bool runModeSeen_ = false;
    bool neverSeenTold_ = false;
};

}  // namespace

LaunchChoice chooseLaunch(const RegisterReading& reading, int pluginNumber, int selector) {
    std::vector<RecordedStep> steps;
    const LookupObserver observer{recordStep, &steps};
    std::string modulePath;
    bool inProcess = false;
    LaunchChoice choice;
    if (reading.opened) {
        choice.accepted = PluginRegister().lookupInText(reading.text.c_str(), reading.installDirectory.c_str(),
                                                        pluginNumber, selector, modulePath, inProcess, &observer);
    } else {
        steps.push_back(RecordedStep{StepKind::RegisterUnreadable, 0, {}, {}, false});
    }
    choice.inProcess = choice.accepted && inProcess;
    choice.modulePath = modulePath;
    Narration narration(reading, pluginNumber, selector, choice);
    for (const RecordedStep& step : steps) {
        narration.tell(step);
    }
    return choice;
}

}  // namespace vexa::host
