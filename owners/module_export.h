// A module's export as the function type its contract gives it.
#pragma once

#include <windows.h>

namespace vexa {

// GetProcAddress hands every export out under one generic function type.
// The detour through void (*)() is the conversion that compilers accept
// without a cast-function-type warning. Null when the module lacks the export.
template <typename Function>
Function moduleFunction(HMODULE module, const char* exportName) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, exportName)));
}

}  // namespace vexa
