/*
 * Checks that a text such as 9600,N,8,1 is read into line settings as a whole or not at all, and
 * that formatting the result gives the same text back. One table drives both directions, so a row
 * with an expected value tests the parser and the formatter together.
 */
#include "link/line_settings.h"

#include <gtest/gtest.h>
#include <optional>

namespace compass {
namespace {

using Stop = LineSettings::StopBits;

TEST(LineSettings, ReadsEveryFieldOrNothing) {
    struct Case {
        const char* text;
        std::optional<LineSettings> expected;
    };
    const Case cases[] = {
        {"9600,N,8,1", LineSettings{9600, 'N', 8, Stop::One}},
        {"1200,N,8,1", LineSettings{1200, 'N', 8, Stop::One}},
        {"38400,E,7,2", LineSettings{38400, 'E', 7, Stop::Two}},
        {"300,O,5,1.5", LineSettings{300, 'O', 5, Stop::OneAndHalf}},
        {"115200,M,6,1", LineSettings{115200, 'M', 6, Stop::One}},
        {"4800,S,8,1", LineSettings{4800, 'S', 8, Stop::One}},
        {"", std::nullopt},
        {"9600", std::nullopt},
        {"9600,N,8", std::nullopt},
        {"9600,N,8,1,", std::nullopt},
        {"0,N,8,1", std::nullopt},
        {"-9600,N,8,1", std::nullopt},
        {" 9600,N,8,1", std::nullopt},
        {"9600,n,8,1", std::nullopt},
        {"9600,X,8,1", std::nullopt},
        {"9600,N,9,1", std::nullopt},
        {"9600,N,4,1", std::nullopt},
        {"9600,N,8,3", std::nullopt},
        {"9600,NN,8,1", std::nullopt},
        {"96x0,N,8,1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseLineSettings(c.text), c.expected) << '"' << c.text << '"';
        if (c.expected) {
            // Accepted texts must come back unchanged, so 300,O,5,1.5 has to print its stop bits
            // as 1.5 and not as 1 or 2.
            EXPECT_EQ(formatLineSettings(*c.expected), c.text);
        }
    }
}

} // namespace
} // namespace compass
