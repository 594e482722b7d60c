/*
 * Asks Windows for the temporary folder and turns a failed or overlong answer into an empty
 * string.
 */
#include "support/win32/temporary_folder.h"

#include <windows.h>

namespace vexa::support {

std::string temporaryFolder() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

}  // namespace vexa::support
