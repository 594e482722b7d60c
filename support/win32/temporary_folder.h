// The temporary folder that scratch files and directories go in.
#pragma once

#include <string>

namespace vexa::support {

// With its trailing backslash; empty when the platform gives none that fits.
std::string temporaryFolder();

}  // namespace vexa::support
