// The register file's vocabulary and its run-mode rule, in one place for the
// lookup and for the tools that explain it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "launcher/run_plugin_arguments.h"

namespace vexa::register_format {

// Element names compare exactly and case-sensitively.
inline constexpr const char* EntryElement = "Plugin";
inline constexpr const char* NumberElement = "Num";
inline constexpr const char* ModulePathElement = "FullPath";
inline constexpr const char* RunModeElement = "RunMode";
inline constexpr const char* InProcessMode = "InProcess";
inline constexpr const char* OutProcessMode = "OutProcess";
// A module path holding this is absolute; any other is relative to the install directory.
inline constexpr const char* DrivePathMark = ":\\";

// A file of the install directory: the directory, one backslash, the name.
inline std::string installPath(std::string_view installDirectory, std::string_view name) {
    std::string path(installDirectory);
    path += '\\';
    path += name;
    return path;
}

// A FullPath text holding DrivePathMark is used as it stands.
inline bool isAbsoluteModulePath(std::string_view text) {
    return text.find(DrivePathMark) != std::string_view::npos;
}

// The module path a FullPath text names: the text itself when it holds
// DrivePathMark, otherwise the text in the install directory.
inline std::string resolveModulePath(std::string_view installDirectory, const std::string& text) {
    if (isAbsoluteModulePath(text)) {
        return text;
    }
    return installPath(installDirectory, text);
}

// The in-process flag that a RunMode text stands for; none for any other
// text, which is compared untrimmed.
inline std::optional<bool> runsInProcess(std::string_view mode) {
    if (mode == InProcessMode) {
        return true;
    }
    if (mode == OutProcessMode) {
        return false;
    }
    return std::nullopt;
}

// Whether `selector` lets a run mode through. ForcedInProcess reads no run
// mode at all, so it accepts none here, like any value outside the table.
inline bool selectorAccepts(int selector, bool inProcess) {
    switch (selector) {
        case AnyRunMode: return true;
        case InProcessOnly: return inProcess;
        case OutOfProcessOnly: return !inProcess;
        default: return false;
    }
}

}  // namespace vexa::register_format
