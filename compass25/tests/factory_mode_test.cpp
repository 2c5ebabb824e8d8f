/*
 * Checks when factory mode is granted: the option is enough by itself, even against an environment
 * of 0, and without it the text 1 grants it while yes does not.
 */
#include "compass25/factory_mode.h"

#include <gtest/gtest.h>

namespace compass {
namespace {

TEST(FactoryMode, AskedForByOptionOrEnvironment) {
    struct Case {
        bool option;
        const char* environment;
        bool factory;
    };
    const Case cases[] = {
        {false, nullptr, false}, {true, nullptr, true}, {false, "1", true}, {false, "0", false},
        {false, "", false},      {false, "yes", false}, {true, "0", true},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is not allowed, hence the word unset.
        EXPECT_EQ(factoryModeRequested(c.option, c.environment), c.factory)
            << "option " << c.option << ", environment "
            << (c.environment ? c.environment : "unset");
    }
}

} // namespace
} // namespace compass
