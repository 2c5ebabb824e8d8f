// Windows only: POSIX systems keep no list of COM ports.
#include "platform/com_ports.h"
#include "serial_comm_values.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace compass::platform {
namespace {

#ifdef _WIN32

std::vector<std::string> namesOf(const std::vector<ComPort>& ports) {
    std::vector<std::string> names;
    for (const ComPort& port : ports) {
        names.push_back(port.name);
    }
    return names;
}

// The ports the serial drivers registered, by number, each once, however
// many drivers' devices name it; a value that is no text is none.
TEST(ComPorts, TheRegisteredNamesByNumber) {
    const testing::SerialCommValues values({{L"\\Device\\CompassTest10", L"COM210"},
                                            {L"\\Device\\CompassTest2", L"COM202"},
                                            {L"\\Device\\CompassTestAgain", L"COM202"},
                                            {L"\\Device\\CompassTest31", L"COM231"}});
    if (!values.ok()) {
        GTEST_SKIP() << "HKLM cannot be written here (Wine's user can)";
    }
    const std::vector<ComPort> ports = comPorts();
    std::vector<std::string> ours;
    for (const std::string& name : namesOf(ports)) {
        if (name.starts_with("COM2") && name.size() == 6) {
            ours.push_back(name);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"COM202", "COM210", "COM231"}));
    // No device of the set-up API stands behind them.
    for (const ComPort& port : ports) {
        if (port.name == "COM210") {
            EXPECT_EQ(port, (ComPort{"COM210", "", "", "", ""}));
        }
    }
    // The whole list is in order too.
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(), [](const auto& a, const auto& b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    }));
}

#endif

} // namespace
} // namespace compass::platform
