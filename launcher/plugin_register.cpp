// Portable standard C++: this file includes no Windows header.
#include "plugin_register.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "register_format.h"
#include "run_selector.h"
#include "xml/xml_document.h"

namespace vexa {

namespace {

using namespace register_format;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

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

// Moves the document's current element to the entry numbered `pluginNumber`.
bool enterEntry(xml::XmlDocument& document, int pluginNumber) {
    if (!document.findChildElement(entryElement)) {
        return false;
    }
    for (;;) {
        document.enterElement();
        int number = 0;
        if (PluginRegister::readChildInt(&document, numberElement, number) && number == pluginNumber) {
            return true;
        }
        document.leaveElement();
        if (!document.findChildElement(entryElement)) {
            return false;
        }
    }
}

// Only the `RunMode` children after the selected `FullPath` are looked at.
bool chooseRunMode(xml::XmlDocument& document, int selector, bool& inProcess) {
    while (document.findChildElement(runModeElement)) {
        const std::optional<bool> mode = runsInProcess(document.childText());
        if (mode && selectorAccepts(selector, *mode)) {
            inProcess = *mode;
            return true;
        }
    }
    return false;
}

// Selects the current element's first child of that name.
bool selectFirstChild(xml::XmlDocument& document, const char* childName) {
    document.rewindChildren();
    return document.findChildElement(childName);
}

bool resolveEntry(const char* registerText, const char* installDirectory, int pluginNumber, int selector,
                  std::string& modulePath, bool& inProcess) {
    xml::XmlDocument document;
    // parseText answers whether the document is valid, not only whether it parsed.
    if (!document.parseText(registerText)) {
        return false;
    }
    if (!enterEntry(document, pluginNumber)) {
        return false;
    }
    // The first entry of that number decides, even when it fails from here on.
    if (!PluginRegister::readChildString(&document, modulePathElement, modulePath)) {
        return false;
    }
    modulePath = resolveModulePath(installDirectory, modulePath);
    if (selector == run_selector::forceInProcess) {
        inProcess = true;
        return true;
    }
    return chooseRunMode(document, selector, inProcess);
}

}  // namespace

bool PluginRegister::readRegister(const char* installDirectory, RegisterBuffer& buffer) {
    buffer.fill('\0');
    const UniqueFile file(std::fopen(installPath(installDirectory, registerFileName).c_str(), "rb"));
    if (!file) {
        return false;
    }
    // A short or failed read leaves the rest zero; a longer register is cut.
    std::fread(buffer.data(), 1, buffer.size() - 1, file.get());
    return true;
}

bool PluginRegister::lookup(const char* installDirectory, int pluginNumber, int selector,
                            std::string& modulePath, bool& inProcess) const {
    if (installDirectory == nullptr) {
        return false;
    }
    // Running out of memory is one more reason the register could not be read;
    // nothing may escape towards the host.
    try {
        RegisterBuffer buffer;
        if (!readRegister(installDirectory, buffer)) {
            return false;
        }
        return lookupInText(buffer.data(), installDirectory, pluginNumber, selector, modulePath, inProcess);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool PluginRegister::lookupInText(const char* registerText, const char* installDirectory, int pluginNumber,
                                  int selector, std::string& modulePath, bool& inProcess) const {
    if (registerText == nullptr || installDirectory == nullptr) {
        return false;
    }
    try {
        return resolveEntry(registerText, installDirectory, pluginNumber, selector, modulePath, inProcess);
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
