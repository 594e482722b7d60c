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
// Launch: the plugin raised an exception that nobody handled, which would
// have ended the host's process.
inline constexpr int PluginCrashed = 4;
// Ctrl-C or Ctrl-Break ended the command.
inline constexpr int Interrupted = 130;
// The host itself failed (it ran out of memory, say); one line says what.
// Far from the others, so that a status added for the launch never meets it.
inline constexpr int HostFailure = 70;

}  // namespace vexa::host::exit_status
