// The names of the log and lock libraries' members as each compiler gives
// them, and the sentence for a library that imports one compiler's names
// from DLLs that export the other's: the loader says only "error 127".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::host {

// What the library's build says of the names it imports ("gnu" or "msvc",
// the resource's MakerLibraryNames), its machine, and the exports of the
// log and lock libraries beside it (empty for one that is not there).
struct MakerNamesFacts {
    std::string libraryNames;
    std::uint16_t machine = 0;
    std::vector<std::string> logExports;
    std::vector<std::string> lockExports;
};

// One sentence, ending in a line break, when some member the library
// imports is missing from a log or lock library that has the other
// compiler's names of the members it misses; empty otherwise.
std::string describeMakerNamesMismatch(const MakerNamesFacts& facts);

}  // namespace vexa::host
