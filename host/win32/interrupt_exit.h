// Ctrl-C and Ctrl-Break end the host with an exit status of its own, so
// that a script tells an interrupted command from one that finished (the
// default handler of some systems, Wine's among them, ends it with 0).
#pragma once

namespace vexa::host {

// For the rest of the process.
void exitWithOwnStatusOnInterrupt();

}  // namespace vexa::host
