// Whether the library beside the host imports the maker's log and lock
// libraries under the other compiler's names than theirs, read from the
// files themselves (host/maker_names.h says it).
#pragma once

#include <string>

namespace vexa::host {

// The sentence of describeMakerNamesMismatch for the library at
// `libraryPath` and the log and lock libraries in its folder; empty when
// the names agree or the files do not tell.
std::string makerNamesFinding(const std::string& libraryPath);

}  // namespace vexa::host
