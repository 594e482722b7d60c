// The answer PluginRegister::lookup owes for a register text, worked out from
// the register's rules on the reference model of the reader (fuzz/reference/),
// by walking its records instead of by navigation, so that neither a fault of
// the reader nor one of the lookup's walk shows on both sides alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/reference/document.h"
#include "launcher/run_plugin_arguments.h"

namespace vexa::fuzz {

struct LookupAnswer {
    bool found = false;
    // Set on success, and on a failure after the entry's FullPath was read:
    // the lookup has then written the resolved path already.
    std::optional<std::string> modulePath;
    bool inProcess = false;
};

namespace expectation {

using reference::Document;

// The register's names hold none of the bytes that may continue a tag name
// in a search name, so a search by one of them finds exactly that tag name.
inline constexpr std::string_view EntryName = "Plugin";
inline constexpr std::string_view NumberName = "Num";
inline constexpr std::string_view ModulePathName = "FullPath";
inline constexpr std::string_view RunModeName = "RunMode";

inline const reference::Record& recordOf(const Document& document, std::int32_t index) {
    return document.records[static_cast<std::size_t>(index)];
}

inline std::int32_t nextNamed(const Document& document, std::int32_t element, std::string_view name) {
    for (; element != 0; element = recordOf(document, element).nextSibling) {
        if (reference::tagName(document, element) == name) {
            return element;
        }
    }
    return 0;
}

inline std::int32_t firstChildNamed(const Document& document, std::int32_t parent, std::string_view name) {
    return nextNamed(document, recordOf(document, parent).firstChild, name);
}

inline bool skippedByAtoi(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi's reading of the text, or none when its digits leave the int range.
inline std::optional<std::int32_t> numberOf(const std::string& text) {
    constexpr std::int64_t BeyondIntRange = std::int64_t{1} << 32;
    std::size_t at = 0;
    while (at < text.size() && skippedByAtoi(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > BeyondIntRange) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

inline std::int32_t entryNumbered(const Document& document, int pluginNumber) {
    const std::int32_t root = recordOf(document, 0).firstChild;
    for (std::int32_t entry = firstChildNamed(document, root, EntryName); entry != 0;
         entry = nextNamed(document, recordOf(document, entry).nextSibling, EntryName)) {
        const std::int32_t number = firstChildNamed(document, entry, NumberName);
        if (number != 0 && numberOf(reference::elementText(document, number)) == pluginNumber) {
            return entry;
        }
    }
    return 0;
}

inline std::string resolved(const std::string& installDirectory, const std::string& path) {
    if (path.find(":\\") != std::string::npos) {
        return path;
    }
    return installDirectory + "\\" + path;
}

// The first RunMode after the module path that the selector takes.
inline std::optional<bool> chosenRunMode(const Document& document, std::int32_t modulePath, int selector) {
    for (std::int32_t mode = nextNamed(document, recordOf(document, modulePath).nextSibling, RunModeName); mode != 0;
         mode = nextNamed(document, recordOf(document, mode).nextSibling, RunModeName)) {
        const std::string text = reference::elementText(document, mode);
        const bool inProcess = text == "InProcess";
        const bool outProcess = text == "OutProcess";
        const bool taken = (selector == AnyRunMode && (inProcess || outProcess)) ||
                           (selector == InProcessOnly && inProcess) || (selector == OutOfProcessOnly && outProcess);
        if (taken) {
            return inProcess;
        }
    }
    return std::nullopt;
}

}  // namespace expectation

// The text that the lookup parses from a register file's bytes: at most the
// read limit of them, up to the first NUL.
inline std::string registerTextOf(std::string_view fileBytes, std::size_t readLimit) {
    const std::string_view read = fileBytes.substr(0, readLimit);
    return std::string(read.substr(0, read.find('\0')));
}

// `document` is the model's parse of the register text.
inline LookupAnswer expectedLookup(const reference::Document& document, const std::string& installDirectory,
                                   int pluginNumber, int selector) {
    using namespace expectation;
    if (!document.valid) {
        return {};
    }
    // The first entry of the number decides.
    const std::int32_t entry = entryNumbered(document, pluginNumber);
    if (entry == 0) {
        return {};
    }
    const std::int32_t modulePath = firstChildNamed(document, entry, ModulePathName);
    if (modulePath == 0) {
        return {};
    }
    std::string path = resolved(installDirectory, reference::elementText(document, modulePath));
    if (selector == ForcedInProcess) {
        return {true, std::move(path), true};
    }
    const std::optional<bool> inProcess = chosenRunMode(document, modulePath, selector);
    if (!inProcess) {
        return {false, std::move(path), false};
    }
    return {true, std::move(path), *inProcess};
}

}  // namespace vexa::fuzz
