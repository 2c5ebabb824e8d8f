#include "compass25/factory_mode.h"

#include <algorithm>

namespace compass {

bool factoryModeRequested(std::span<const std::string_view> arguments,
                          const char* environmentValue) {
    if (environmentValue != nullptr && std::string_view(environmentValue) == "1") {
        return true;
    }
    return std::ranges::find(arguments, std::string_view("--factory")) != arguments.end();
}

} // namespace compass
