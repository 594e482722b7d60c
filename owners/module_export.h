// Loading a module and taking its exports as the function types their
// contracts give them.
#pragma once

#include <windows.h>

namespace vexa {

// A module named by its full path finds its own imports in its folder, then
// in the program's folder and the system folders: never in the current
// directory or along PATH, where anyone may have put a DLL of the same name.
// A path that is not fully qualified fails to load with these flags.
inline constexpr DWORD OwnFolderSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// GetProcAddress hands every export out under one generic function type.
// The detour through void (*)() is the conversion that compilers accept
// without a cast-function-type warning. Null when the module lacks the export.
template <typename Function>
Function moduleFunction(HMODULE module, const char* exportName) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, exportName)));
}

}  // namespace vexa
