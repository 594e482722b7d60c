// Names each case of a parameterized test after its table row's `name`.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {

struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

}  // namespace vexa::test
