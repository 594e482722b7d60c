// Documents from a folder of real-world XML files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexa::bench {

// The folder's *.xml files, by name. Throws std::filesystem::filesystem_error
// when the folder cannot be read.
std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& directory);

// The file's bytes; throws std::runtime_error when it cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace vexa::bench
