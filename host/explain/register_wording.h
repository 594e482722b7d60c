// Internal to the register explanation: the wording that the listing and
// the reasons share.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/explain/register_explanation.h"
#include "launcher/plugin_register.h"

namespace vexa::host::detail {

// The lookup reads this much of the register; the rest never counts.
inline constexpr std::size_t RegisterTextLimit = PluginRegister::RegisterBufferSize - 1;

std::string describePosition(TextPosition position);
// "<A> (line 1, column 1), <B> (line 2, column 3)": the first `shown` of the
// elements, and how many more there are.
std::string describeElements(const std::vector<std::pair<std::string, TextPosition>>& elements,
                             std::size_t shown = std::numeric_limits<std::size_t>::max());
// A register text as it can be shown on one line: control bytes escaped,
// other bytes as they stand.
std::string quoted(const std::string& text);
// A path as it stands, or quoted when blanks at its ends would not show.
std::string shownPath(const std::string& path);
// "entry 2 (line 9, column 3)"; `ordinal` counts from 1.
std::string describeEntryName(const RegisterReading& reading, std::size_t ordinal);
std::string describeRunMode(const RunModeChild& mode);
// What atoi makes of the entry's Num, when that is worth saying.
std::string describeNumber(const RegisterEntry& entry);

}  // namespace vexa::host::detail
