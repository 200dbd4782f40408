#pragma once

// Two configuration images compared byte by byte; a failure names every offset that differs.

#include "config/ConfigParameter.h"

#include <gtest/gtest.h>

#include <sstream>

inline testing::AssertionResult sameImage(const config::ConfigParameter& actual,
                                          const config::ConfigParameter& expected) {
    std::ostringstream diff;
    for (std::size_t i = 0; i < config::ConfigSize; ++i) {
        if (actual[i] != expected[i]) {
            diff << std::hex << " [0x" << i << "] is 0x" << int{actual[i]} << ", expected 0x"
                 << int{expected[i]} << ";";
        }
    }
    if (diff.str().empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "images differ:" << diff.str();
}
