// The runtime's end of the result pipe, shared by the product's runtime
// stand-in and the tests' runtime.
#pragma once

#include "owners/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vexa {

// Opens the pipe for writing. While another client holds its only instance,
// waits for it and tries again until `boundMs` has passed; the bound is
// checked between waits, and one wait lasts at most the pipe's default
// timeout. Empty once the bound has passed or on any other error, such as a
// pipe that is gone: the launch is then over and nobody waits for an answer.
UniqueHandle connectToResultPipe(DWORD boundMs);

// The result message: a signed 32-bit integer, little-endian.
std::string resultMessage(std::int32_t result);

// Writes `bytes` in one piece, so the launcher's single read sees them
// together; true when all of them were written.
bool writeMessage(const UniqueHandle& pipe, const std::string& bytes);

}  // namespace vexa
