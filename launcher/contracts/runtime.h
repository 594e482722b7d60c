// Portable standard C++: this file includes no Windows header.
//
// What the launcher and the product's runtime executable agree on: the
// program's name in the install directory and the pipe it answers on.
#pragma once

namespace vexa {

inline constexpr const char* RuntimeExecutableName = "VexaRunTime.exe";

// One name for the whole machine and a single instance, so that only one
// launch at a time can wait for an answer.
inline constexpr const char* ResultPipeName = "\\\\.\\Pipe\\resultpipe";
// The answer is one signed 32-bit integer, little-endian. The type is DWORD's.
inline constexpr unsigned long ResultMessageSize = 4;

}  // namespace vexa
