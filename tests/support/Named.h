#pragma once
// Names a parameterised case after its `name` field.
#include <gtest/gtest.h>

#include <string>

namespace vexa::test {

struct Named {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& p) const {
        return std::string(p.param.name);
    }
};

}  // namespace vexa::test
