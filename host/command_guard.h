// What escapes a command of the host, an allocation that failed or a fault
// of its own, ends the command with one line that says so and an exit
// status of its own, instead of the runtime's abort.
#pragma once

#include <functional>
#include <string>

namespace vexa::host {

// The exit status of `command`; when an exception escapes it, `say` gets
// what stopped the command ("it ran out of memory", ...) and the status is
// exit_status::HostFailure.
int runGuarded(const std::function<int()>& command, const std::function<void(const std::string& reason)>& say);

}  // namespace vexa::host
