// Portable standard C++: this file includes no Windows header.
#pragma once

#include <string>

namespace vexa::benchmark {

// Replaces the file's contents with `bytes`, unchanged. `path` may be
// relative to the current directory. False when the file cannot be written.
bool writeFileBytes(const std::string& path, const std::string& bytes);

}  // namespace vexa::benchmark
