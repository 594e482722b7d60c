// Portable standard C++: this file includes no Windows header.
//
// The host program's exit statuses, for scripts that run it.
#pragma once

namespace vexa::host::exit_status {

// The plugin started; explain: it would start, or the register is valid.
inline constexpr int started = 0;
// The plugin did not start; explain: it would not, or the register is unusable.
inline constexpr int notStarted = 1;
inline constexpr int usageError = 2;
// The library, or the install directory that explain needs, cannot be found.
inline constexpr int setupError = 3;

}  // namespace vexa::host::exit_status
