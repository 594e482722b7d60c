#include "launcher/out_of_process_launch.h"

namespace vexa {

// The runtime launch is not built yet. Until it is, a plugin registered for
// the runtime process is reported as not started, so that no host is told
// that a plugin runs when none does.
bool loadOutProc(const char*, int) {
    return false;
}

}  // namespace vexa
