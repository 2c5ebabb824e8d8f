/*
 * Takes factory mode as requested if the option was given or the environment value is exactly "1";
 * a null value counts as not set.
 */
#include "compass25/factory_mode.h"

#include <string_view>

namespace compass {

bool factoryModeRequested(bool optionGiven, const char* environmentValue) {
    return optionGiven ||
           (environmentValue != nullptr && std::string_view(environmentValue) == "1");
}

} // namespace compass
