// Portable standard C++: this file includes no Windows header.
//
// Where the log library stand-in writes: the environment variable that names
// its file. Programs that read the log back (the host, the tests) share it.
#pragma once

namespace vexa::log_stand_in {

// Read at every call, so a process may point it elsewhere between calls;
// started processes inherit it. Unset, the lines go to OutputDebugStringA.
inline constexpr const char* logFileVariable = "VEXA_LOG_FILE";

}  // namespace vexa::log_stand_in
