// The names under which the host program takes and shows selector values.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/run_plugin_arguments.h"

namespace vexa::host {

struct SelectorName {
    std::string_view name;
    int value;
};

inline constexpr std::array<SelectorName, 4> SelectorNames{{
    {"any", AnyRunMode},
    {"in-process", InProcessOnly},
    {"out-of-process", OutOfProcessOnly},
    {"forced-in-process", ForcedInProcess},
}};

inline std::optional<int> selectorByName(std::string_view name) {
    for (const SelectorName& entry : SelectorNames) {
        if (entry.name == name) {
            return entry.value;
        }
    }
    return std::nullopt;
}

// "any (0)" for a value with a name, "7" for one without.
inline std::string describeSelector(int selector) {
    for (const SelectorName& entry : SelectorNames) {
        if (entry.value == selector) {
            return std::string(entry.name) + " (" + std::to_string(selector) + ")";
        }
    }
    return std::to_string(selector);
}

}  // namespace vexa::host
