// Whether this system knows an API set (api-ms-*, ext-ms-*), which no file
// of its name holds: a name the schema lacks fails the load with error 126.
#pragma once

#include <optional>
#include <string>

namespace vexa::host {

// Asked of the system's own loader, which resolves the name through the
// schema as a module's import would be: a documented query
// (IsApiSetImplemented) disagrees with Wine's loader on sets it does
// resolve. None when the loader fails for another reason than an unknown name.
std::optional<bool> systemKnowsApiSet(const std::string& name);

// The source of that answer, as the findings name it.
inline constexpr const char* ApiSetSource = "this system's loader, asked for that name in the system folder";

}  // namespace vexa::host
