// The findings of a file check hold the parts a case expects, each after the
// one before it: the order is the order in which the launch meets them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::host::test_images {

inline void expectInOrder(const std::string& findings, const std::vector<std::string>& parts) {
    std::size_t from = 0;
    for (const std::string& part : parts) {
        const std::size_t at = findings.find(part, from);
        EXPECT_NE(at, std::string::npos) << "missing, or before the part above it: " << part << "\nin:\n" << findings;
        if (at != std::string::npos) {
            from = at + part.size();
        }
    }
}

}  // namespace vexa::host::test_images
