// Where the running program lies: the modules it is built with lie beside it.
#pragma once

#include <string>

namespace vexa::support {

// The program's own file; empty when its path does not fit MAX_PATH.
std::string programPath();
// Its folder, without a trailing backslash.
std::string programFolder();
// A file in that folder.
std::string inProgramFolder(const std::string& fileName);

}  // namespace vexa::support
