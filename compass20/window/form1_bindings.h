#pragma once

#include "compass20/console20.h"

#include <span>
#include <string>
#include <string_view>

namespace compass::compass20 {

// What a control of the window shows of the console's state and what it does
// to it. The window draws and wires its controls from this table alone; a
// null entry means the control has nothing of that kind.
struct Binding {
    std::string_view control;
    std::string (*text)(const Console20&) = nullptr;
    std::string (*tooltip)(const Console20&) = nullptr;
    void (*click)(Console20&) = nullptr;
    void (*typed)(Console20&, std::string_view) = nullptr;
};

std::span<const Binding> form1Bindings();

// Null when the control has no binding.
const Binding* findBinding(std::string_view control);

} // namespace compass::compass20
