// Portable standard C++: this file includes no Windows header.
//
// Documents from a folder of real-world XML files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexa::bench {

// Every *.xml file directly in `directory`, by name. Throws
// std::runtime_error when the folder cannot be read.
std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& directory);

// The file's bytes; throws std::runtime_error when it cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace vexa::bench
