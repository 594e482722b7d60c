#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vexa::support {

// The report of a step that a test relies on, such as a scratch install's:
// the step fails the test.
inline void failTheTest(const std::string& problem) {
    FAIL() << problem;
}

}  // namespace vexa::support
