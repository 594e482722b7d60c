// Where the running program lies: the modules it is built with lie beside it.
// Paths reached from there through ".." are made whole here too.
#pragma once

#include <string>

namespace vexa::support {

// The program's own file; empty when its path does not fit MAX_PATH.
std::string programPath();
// Its folder, without a trailing backslash.
std::string programFolder();
// A file in that folder.
std::string inProgramFolder(const std::string& fileName);
// `path` made absolute against the current directory, with "." and ".."
// folded; empty when the result does not fit MAX_PATH.
std::string absolutePath(const std::string& path);

}  // namespace vexa::support
