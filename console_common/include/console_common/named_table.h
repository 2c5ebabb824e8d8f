#pragma once

#include <span>
#include <string_view>

namespace compass {

// The entry of a table whose `name` is `name`; null when none is.
template <typename Entry>
const Entry* findNamed(std::span<const Entry> table, std::string_view name) {
    for (const Entry& entry : table) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace compass
