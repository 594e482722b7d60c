// The host program's exit statuses, for scripts that run it.
#pragma once

namespace vexa::host::exit_status {

// The plugin started; explain: it would start, or the register is valid.
inline constexpr int Started = 0;
// The plugin did not start; explain: it would not, or the register is unusable.
inline constexpr int NotStarted = 1;
inline constexpr int UsageError = 2;
// The library, or the install directory that explain needs, cannot be found.
inline constexpr int SetupError = 3;

}  // namespace vexa::host::exit_status
