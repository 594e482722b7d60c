#include "host/command_guard.h"

#include <exception>
#include <new>

#include "host/exit_status.h"

namespace vexa::host {

namespace {

// Saying it may fail as well, out of memory; then there is nothing left to tell.
void sayQuietly(const std::function<void(const std::string&)>& say, const char* reason, const char* detail) {
    try {
        say(detail == nullptr ? std::string(reason) : std::string(reason) + ": " + detail);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the status says it still
    }
}

}  // namespace

int runGuarded(const std::function<int()>& command, const std::function<void(const std::string&)>& say) {
    try {
        return command();
    } catch (const std::bad_alloc&) {
        sayQuietly(say, "it ran out of memory", nullptr);
    } catch (const std::exception& error) {
        sayQuietly(say, "an error of the host", error.what());
    } catch (...) {
        sayQuietly(say, "an error of the host that names nothing", nullptr);
    }
    return exit_status::HostFailure;
}

}  // namespace vexa::host
