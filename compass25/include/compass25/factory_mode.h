#pragma once

namespace compass {

// Factory mode shows the factory controls that the window otherwise keeps
// hidden. It is asked for by the command-line option "--factory" or by the
// environment variable COMPASS_FACTORY=1; `environmentValue` is that
// variable's value, null when unset.
bool factoryModeRequested(bool optionGiven, const char* environmentValue);

} // namespace compass
