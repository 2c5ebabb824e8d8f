#include "compass25/factory_mode.h"

#include <gtest/gtest.h>
#include <vector>

namespace compass {
namespace {

TEST(FactoryMode, AskedForByOptionOrEnvironment) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* environment;
        bool factory;
    };
    const Case cases[] = {
        {{"compass25"}, nullptr, false},
        {{"compass25", "--factory"}, nullptr, true},
        {{"compass25", "-platform", "offscreen", "--factory"}, nullptr, true},
        {{"compass25"}, "1", true},
        {{"compass25"}, "0", false},
        {{"compass25"}, "", false},
        {{"compass25"}, "yes", false},
        {{"compass25", "--factory=1"}, nullptr, false},
        {{"compass25", "factory"}, nullptr, false},
        {{"compass25", "--factory"}, "0", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(factoryModeRequested(c.arguments, c.environment), c.factory)
            << c.arguments.size() << " arguments, environment "
            << (c.environment ? c.environment : "unset");
    }
}

} // namespace
} // namespace compass
