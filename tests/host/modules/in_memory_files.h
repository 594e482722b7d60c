// Files held in memory by path, as the checks of a launch's files read them.
#pragma once

#include "host/modules/launch_files.h"

#include <map>
#include <optional>
#include <string>

namespace vexa::host::test_images {

using InMemoryFiles = std::map<std::string, std::string>;

// Reads and existence checks of `files`, which must outlive the access.
inline FileAccess accessTo(const InMemoryFiles& files) {
    return FileAccess{[&files](const std::string& path) -> std::optional<std::string> {
                          const auto found = files.find(path);
                          if (found == files.end()) {
                              return std::nullopt;
                          }
                          return found->second;
                      },
                      [&files](const std::string& path) { return files.count(path) != 0; }};
}

}  // namespace vexa::host::test_images
