// Running a plugin in the product's runtime process.
#pragma once

namespace vexa {

// Starts the runtime executable of `installDirectory` for `pluginNumber` and
// waits for the 4-byte result it sends over the result pipe. True when that
// result is non-zero.
bool loadOutProc(const char* installDirectory, int pluginNumber);

}  // namespace vexa
