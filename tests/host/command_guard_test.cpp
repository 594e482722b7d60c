// What escapes a command of the host: one line and an exit status of its own.
#include "host/command_guard.h"

#include "host/exit_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::host {
namespace {

struct GuardCase {
    const char* name;
    std::function<int()> command;
    int status;
    std::vector<std::string> said;
};

TEST(CommandGuard, WhatEscapesACommandIsSaidOnceWithAStatusOfItsOwn) {
    const std::vector<GuardCase> cases = {
        {"a status", [] { return exit_status::SetupError; }, exit_status::SetupError, {}},
        {"an allocation that failed",
         []() -> int { throw std::bad_alloc(); },
         exit_status::HostFailure,
         {"it ran out of memory"}},
        {"an exception of the library",
         []() -> int { throw std::length_error("basic_string::_M_create"); },
         exit_status::HostFailure,
         {"an error of the host: basic_string::_M_create"}},
        {"anything else",
         []() -> int { throw 7; },
         exit_status::HostFailure,
         {"an error of the host that names nothing"}},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> said;
        EXPECT_EQ(runGuarded(c.command, [&said](const std::string& reason) { said.push_back(reason); }), c.status);
        EXPECT_EQ(said, c.said);
    }
}

TEST(CommandGuard, ASayingThatFailsStillGivesTheStatus) {
    const int status =
        runGuarded([]() -> int { throw std::bad_alloc(); }, [](const std::string&) { throw std::bad_alloc(); });
    EXPECT_EQ(status, exit_status::HostFailure);
}

}  // namespace
}  // namespace vexa::host
