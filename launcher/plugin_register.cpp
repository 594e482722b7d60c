#include "launcher/plugin_register.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include "launcher/register_format.h"
#include "launcher/run_plugin_arguments.h"
#include "owners/unique_file.h"
#include "xml/xml_document.h"

namespace vexa {

namespace {

using namespace register_format;

// atoi, except that digits beyond the int range give false rather than a
// value that could name another plugin.
bool convertLikeAtoi(const std::string& text, int& value) {
    errno = 0;
    const long long converted = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || converted < INT_MIN || converted > INT_MAX) {
        return false;
    }
    value = static_cast<int>(converted);
    return true;
}

using StepKind = LookupStep::Kind;

// Reports the lookup's steps when someone listens; otherwise each report is
// one test of a null pointer, and nothing is computed for it.
class StepReporter {
public:
    explicit StepReporter(const LookupObserver* observer) : observer_(observer) {}

    bool listening() const { return observer_ != nullptr && observer_->report != nullptr; }

    void report(StepKind kind, std::int32_t offset = 0, std::string_view text = {}, std::string_view path = {},
                bool absolute = false) const {
        if (!listening()) {
            return;
        }
        LookupStep step{kind, offset, text, path, absolute};
        observer_->report(observer_->context, step);
    }

private:
    const LookupObserver* observer_;
};

std::int32_t offsetOf(const xml::XmlDocument& document, xml::ElementIndex element) {
    return document.record(element).startOffset;
}

// Why an entry that has no Num of `pluginNumber` is passed over. Its Num, if
// any, is the selected child after readChildInt.
void reportPassedEntry(const xml::XmlDocument& document, bool numberRead, const StepReporter& steps) {
    if (!steps.listening()) {
        return;
    }
    const std::int32_t entry = offsetOf(document, document.currentIndex());
    if (numberRead) {
        steps.report(StepKind::EntryOtherNumber, entry);
    } else if (document.childIndex() != 0) {
        steps.report(StepKind::EntryNumberOutOfRange, entry);
    } else {
        steps.report(StepKind::EntryWithoutNumber, entry);
    }
}

// Moves the document's current element to the entry numbered `pluginNumber`.
bool enterEntry(xml::XmlDocument& document, int pluginNumber, const StepReporter& steps) {
    if (!document.findChildElement(EntryElement)) {
        steps.report(StepKind::NoEntry);
        return false;
    }
    for (;;) {
        document.enterElement();
        int number = 0;
        const bool numberRead = PluginRegister::readChildInt(&document, NumberElement, number);
        if (numberRead && number == pluginNumber) {
            if (steps.listening()) {
                steps.report(StepKind::EntryChosen, offsetOf(document, document.currentIndex()));
            }
            return true;
        }
        reportPassedEntry(document, numberRead, steps);
        document.leaveElement();
        if (!document.findChildElement(EntryElement)) {
            steps.report(StepKind::NoMatchingEntry);
            return false;
        }
    }
}

StepKind runModeStep(const std::optional<bool>& mode, int selector) {
    if (!mode) {
        return StepKind::UnknownRunMode;
    }
    return selectorAccepts(selector, *mode) ? StepKind::AcceptedRunMode : StepKind::RefusedRunMode;
}

// Only the `RunMode` children after the selected `FullPath` are looked at.
bool chooseRunMode(xml::XmlDocument& document, int selector, bool& inProcess, const StepReporter& steps) {
    while (document.findChildElement(RunModeElement)) {
        const std::string text = document.childText();
        const std::optional<bool> mode = runsInProcess(text);
        if (steps.listening()) {
            steps.report(runModeStep(mode, selector), offsetOf(document, document.childIndex()), text);
        }
        if (mode && selectorAccepts(selector, *mode)) {
            inProcess = *mode;
            return true;
        }
    }
    steps.report(StepKind::NoRunModeAccepted);
    return false;
}

// Selects the current element's first child of that name.
bool selectFirstChild(xml::XmlDocument& document, const char* childName) {
    document.rewindChildren();
    return document.findChildElement(childName);
}

bool resolveEntry(const char* registerText, const char* installDirectory, int pluginNumber, int selector,
                  std::string& modulePath, bool& inProcess, const StepReporter& steps) {
    xml::XmlDocument document;
    // parseText answers whether the document is valid, not only whether it parsed.
    if (!document.parseText(registerText)) {
        steps.report(StepKind::InvalidDocument);
        return false;
    }
    if (!enterEntry(document, pluginNumber, steps)) {
        return false;
    }
    // The first entry of that number decides, even when it fails from here on.
    if (!PluginRegister::readChildString(&document, ModulePathElement, modulePath)) {
        steps.report(StepKind::NoModulePath);
        return false;
    }
    if (steps.listening()) {
        const std::string text = modulePath;
        modulePath = resolveModulePath(installDirectory, text);
        steps.report(StepKind::ModulePathResolved, 0, text, modulePath, isAbsoluteModulePath(text));
    } else {
        modulePath = resolveModulePath(installDirectory, modulePath);
    }
    if (selector == ForcedInProcess) {
        steps.report(StepKind::ForcedInProcess);
        inProcess = true;
        return true;
    }
    return chooseRunMode(document, selector, inProcess, steps);
}

}  // namespace

bool PluginRegister::readRegister(const char* installDirectory, RegisterBuffer& buffer) {
    buffer.fill('\0');
    const UniqueFile file(std::fopen(installPath(installDirectory, RegisterFileName).c_str(), "rb"));
    if (!file) {
        return false;
    }
    // A short or failed read leaves the rest zero; a longer register is cut.
    std::fread(buffer.data(), 1, buffer.size() - 1, file.get());
    return true;
}

bool PluginRegister::lookup(const char* installDirectory, int pluginNumber, int selector, std::string& modulePath,
                            bool& inProcess, const LookupObserver* observer) const {
    if (installDirectory == nullptr) {
        return false;
    }
    // Running out of memory is one more reason the register could not be read;
    // nothing may escape towards the host.
    try {
        RegisterBuffer buffer;
        if (!readRegister(installDirectory, buffer)) {
            StepReporter(observer).report(StepKind::RegisterUnreadable);
            return false;
        }
        return lookupInText(buffer.data(), installDirectory, pluginNumber, selector, modulePath, inProcess, observer);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool PluginRegister::lookupInText(const char* registerText, const char* installDirectory, int pluginNumber,
                                  int selector, std::string& modulePath, bool& inProcess,
                                  const LookupObserver* observer) const {
    if (registerText == nullptr || installDirectory == nullptr) {
        return false;
    }
    try {
        return resolveEntry(registerText, installDirectory, pluginNumber, selector, modulePath, inProcess,
                            StepReporter(observer));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool PluginRegister::readChildInt(xml::XmlDocument* document, const char* childName, int& value) {
    if (document == nullptr || childName == nullptr) {
        return false;
    }
    value = 0;
    if (!selectFirstChild(*document, childName)) {
        return false;
    }
    return convertLikeAtoi(document->childText(), value);
}

bool PluginRegister::readChildString(xml::XmlDocument* document, const char* childName, std::string& value) {
    if (document == nullptr || childName == nullptr) {
        return false;
    }
    if (!selectFirstChild(*document, childName)) {
        return false;
    }
    value = document->childText();
    return true;
}

}  // namespace vexa
