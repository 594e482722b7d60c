/*
 * Finds the running program through Windows and derives its folder and the paths beside it from
 * that, with an empty string for a failed or cut path.
 */
#include "support/win32/program_folder.h"

#include <windows.h>

namespace vexa::support {

std::string programPath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit returns MAX_PATH itself as its length.
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

std::string programFolder() {
    const std::string program = programPath();
    const std::string::size_type separator = program.find_last_of('\\');
    return separator == std::string::npos ? std::string() : program.substr(0, separator);
}

std::string inProgramFolder(const std::string& fileName) {
    return programFolder() + "\\" + fileName;
}

std::string absolutePath(const std::string& path) {
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // Here a result that does not fit returns the size it would need.
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(full, length);
}

}  // namespace vexa::support
