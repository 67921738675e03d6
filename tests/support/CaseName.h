#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace skorvalin::test {

// Names a parameterised case after its description, for readable test lists.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string name = std::to_string(info.index);
        if constexpr (requires { info.param.What; }) {
            name += '_';
            for (const char* c = info.param.What; *c; ++c)
                name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    }
};

}  // namespace skorvalin::test
