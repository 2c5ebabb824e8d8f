#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace compass {

// What a control of a window shows of its console's state and what it does
// to it. A window draws and wires its controls from one table of these,
// each keyed by the control's typed handle (`Handle`, the window's enum of
// controls), so a binding of a control the window has not does not compile;
// a null entry means the control has nothing of that kind.
template <typename Console, typename Handle> struct ControlBinding {
    Handle control;
    std::string (*text)(const Console&) = nullptr;
    std::string (*tooltip)(const Console&) = nullptr;
    // A tooltip that takes a look at the system (a device lookup, say): made
    // when it is about to show, not at every draw.
    std::string (*lookedUpTooltip)(const Console&) = nullptr;
    bool (*visible)(const Console&) = nullptr;
    bool (*enabled)(const Console&) = nullptr;
    void (*click)(Console&) = nullptr;
    void (*typed)(Console&, std::string_view) = nullptr;
};

// Null when the control has no binding in the table.
template <typename Console, typename Handle>
const ControlBinding<Console, Handle>*
findBinding(std::span<const ControlBinding<Console, Handle>> table, Handle control) {
    for (const ControlBinding<Console, Handle>& binding : table) {
        if (binding.control == control) {
            return &binding;
        }
    }
    return nullptr;
}

// The texts the table shows of the console, by the control's name as
// `nameOf` gives it, in table order.
template <typename Console, typename Handle, typename NameOf>
std::vector<std::pair<std::string, std::string>>
shownTexts(std::span<const ControlBinding<Console, Handle>> table, const Console& console,
           NameOf nameOf) {
    std::vector<std::pair<std::string, std::string>> shown;
    for (const ControlBinding<Console, Handle>& binding : table) {
        if (binding.text) {
            shown.emplace_back(std::string(nameOf(binding.control)), binding.text(console));
        }
    }
    return shown;
}

} // namespace compass
