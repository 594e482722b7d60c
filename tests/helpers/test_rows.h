// The rows of parameterised tests are named by their `name`: the test's name
// takes it (RowName), and a failure shows the row by it. A test file makes
// the printer visible to its rows with `using vexa::support::operator<<;`
// in the namespace that declares them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vexa::support {

struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

template <typename Row, typename = decltype(Row::name)>
std::ostream& operator<<(std::ostream& stream, const Row& row) {
    return stream << row.name;
}

}  // namespace vexa::support
