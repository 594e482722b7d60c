// The selector and parameter values as the numbers that cross runPlugin's
// binary interface. Tests that call the export the way any host can, with
// plain ints, spell them through these names; each number is pinned once
// against the public enum, so a renumbered enumerator fails to compile here
// rather than passing the tests that use the enum itself.
#pragma once

#include "launcher/run_plugin_arguments.h"

namespace vexa::test {

inline constexpr int AnyModeValue = 0;
inline constexpr int InProcessOnlyValue = 1;
inline constexpr int OutOfProcessOnlyValue = 2;
inline constexpr int ForcedInProcessValue = 5176;
inline constexpr int NoParameterValue = 0;

static_assert(AnyModeValue == vexa::AnyRunMode);
static_assert(InProcessOnlyValue == vexa::InProcessOnly);
static_assert(OutOfProcessOnlyValue == vexa::OutOfProcessOnly);
static_assert(ForcedInProcessValue == vexa::ForcedInProcess);
static_assert(NoParameterValue == vexa::NoParameter);

}  // namespace vexa::test
