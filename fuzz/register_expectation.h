// The answer PluginRegister::lookup owes for a register text, worked out from
// the rules of plugin_register.h by walking the element tree (records, tag
// names, element texts) instead of by the navigation the lookup is built on,
// so that the two readings check each other.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/register_format.h"
#include "launcher/run_selector.h"
#include "xml/xml_document.h"

namespace vexa::fuzz {

struct LookupAnswer {
    bool found = false;
    std::string modulePath;
    bool inProcess = false;
};

namespace detail {

using xml::ElementIndex;
using xml::XmlDocument;

// A search name finds a tag name that it continues only with one of " =/[]",
// and the register's names hold none of those, so names compare exactly.
inline ElementIndex nextChildNamed(const XmlDocument& document, ElementIndex child, std::string_view name) {
    for (; child != 0; child = document.record(child).nextSibling) {
        if (document.tagName(child) == name) {
            return child;
        }
    }
    return 0;
}

inline ElementIndex firstChildNamed(const XmlDocument& document, ElementIndex parent, std::string_view name) {
    return nextChildNamed(document, document.record(parent).firstChild, name);
}

// Like atoi, but a text whose digits lie beyond the int range names no number.
inline bool namesNumber(const std::string& text, int number) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno != ERANGE && value == number;
}

inline ElementIndex entryNumbered(const XmlDocument& document, int pluginNumber) {
    const ElementIndex root = document.record(0).firstChild;
    for (ElementIndex entry = firstChildNamed(document, root, register_format::entryElement); entry != 0;
         entry = nextChildNamed(document, document.record(entry).nextSibling, register_format::entryElement)) {
        const ElementIndex number = firstChildNamed(document, entry, register_format::numberElement);
        if (number != 0 && namesNumber(document.elementText(number), pluginNumber)) {
            return entry;
        }
    }
    return 0;
}

// The first RunMode after the module path that the selector accepts.
inline std::optional<bool> acceptedRunMode(const XmlDocument& document, ElementIndex modulePath, int selector) {
    for (ElementIndex mode = nextChildNamed(document, document.record(modulePath).nextSibling,
                                            register_format::runModeElement);
         mode != 0;
         mode = nextChildNamed(document, document.record(mode).nextSibling, register_format::runModeElement)) {
        const std::optional<bool> inProcess = register_format::runsInProcess(document.elementText(mode));
        if (inProcess && register_format::selectorAccepts(selector, *inProcess)) {
            return inProcess;
        }
    }
    return std::nullopt;
}

}  // namespace detail

// `registerText` is what the lookup parses: the file's first bytes up to a NUL.
inline LookupAnswer expectedLookup(const std::string& registerText, const std::string& installDirectory,
                                   int pluginNumber, int selector) {
    xml::XmlDocument document;
    if (!document.parseText(registerText.c_str())) {
        return {};
    }
    // The first entry of the number decides.
    const xml::ElementIndex entry = detail::entryNumbered(document, pluginNumber);
    if (entry == 0) {
        return {};
    }
    const xml::ElementIndex modulePath = detail::firstChildNamed(document, entry, register_format::modulePathElement);
    if (modulePath == 0) {
        return {};
    }
    const std::string resolved = register_format::resolveModulePath(installDirectory, document.elementText(modulePath));
    if (selector == run_selector::forceInProcess) {
        return {true, resolved, true};
    }
    const std::optional<bool> inProcess = detail::acceptedRunMode(document, modulePath, selector);
    if (!inProcess) {
        return {};
    }
    return {true, resolved, *inProcess};
}

}  // namespace vexa::fuzz
