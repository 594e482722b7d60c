// What a process says when code it runs raises an exception that nobody
// handles: one line with the exception's code, its name where it has a
// well-known one, and the module and offset of the code that raised it.
#pragma once

#include <windows.h>

#include <cstddef>

namespace vexa::host {

// Writes the line for `record` into `line` (always terminated). It allocates
// nothing, as it runs in a process whose heap may be what failed.
void describeException(const EXCEPTION_RECORD& record, char* line, std::size_t size);

// What the process undoes before an unhandled exception ends it, as no
// destructor runs then; null for nothing.
using BeforeEnd = void (*)(void* context);

// From now on an exception that nobody handles in this process writes
// `prefix`, the description and a line end to `output`, calls `beforeEnd`
// with `context`, and ends the process at once with `exitStatus`: no DLL is
// told, so a plugin's broken state runs no more of its code. Neither
// `prefix`, `output` nor `context` is copied.
void endOnUnhandledException(HANDLE output, const char* prefix, unsigned int exitStatus, BeforeEnd beforeEnd = nullptr,
                             void* context = nullptr);

}  // namespace vexa::host
