// Every fault test of the EachConsole suite runs against both consoles.
#include "fault_fixture.h"

namespace compass::faults {

INSTANTIATE_TEST_SUITE_P(Faults, EachConsole,
                         ::testing::Values(Program::Compass25, Program::Compass20), programName);

} // namespace compass::faults
