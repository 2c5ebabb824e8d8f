/*
 * Checks how a list of command-line words becomes an Options value. parseOptions answers with a
 * variant: Options when the list is accepted, HelpRequested for --help, and a string when it is
 * refused. The first test reads fields back out of accepted lists; the second checks only that a
 * refused list gives the string, not what the string says.
 */
#include "sim/options.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace compass::sim {
namespace {

TEST(Options, DefaultsAndValues) {
    const auto defaults = parseOptions({});
    // std::get throws when the variant holds another alternative, so the kind is asserted before
    // the fields are read.
    ASSERT_TRUE(std::holds_alternative<Options>(defaults));
    const Options& d = std::get<Options>(defaults);
    EXPECT_EQ(d.protocol, 25);
    EXPECT_EQ(d.port, 1);
    EXPECT_EQ(d.baud, 9600);
    EXPECT_FALSE(d.fps);
    EXPECT_EQ(d.address, 1);
    EXPECT_FALSE(d.faults.any());
    EXPECT_FALSE(d.pauseMs);
    EXPECT_EQ(d.pacing, Pacing::Byte);
    EXPECT_TRUE(d.mismatch);
    EXPECT_EQ(d.hardIron.x, 0);
    EXPECT_EQ(d.hardIron.y, 0);
    EXPECT_EQ(d.hardIron.z, 0);

    const auto parsed = parseOptions(
        {"--protocol", "20",  "--port",         "4",        "--baud",  "1200", "--fps",   "2.5",
         "--address",  "255", "--ports-folder", "/x/ports", "--split", "0.5",  "--noise", "0.25",
         "--seed",     "9",   "--pause",        "5",        "--pace",  "frame"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.protocol, 20);
    EXPECT_EQ(o.port, 4);
    EXPECT_EQ(o.baud, 1200);
    EXPECT_EQ(o.fps, 2.5);
    EXPECT_EQ(o.address, 255);
    EXPECT_EQ(o.portsFolder, "/x/ports");
    EXPECT_EQ(o.faults.split, 0.5);
    EXPECT_EQ(o.faults.noise, 0.25);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.pauseMs, 5.0);
    EXPECT_EQ(o.pacing, Pacing::Frame);
    // A pause of zero is accepted, while the refused cases below include -1. Naming byte pacing
    // outright gives the same value as the default.
    EXPECT_EQ(std::get<Options>(parseOptions({"--pace", "byte", "--pause", "0"})).pacing,
              Pacing::Byte);
    const auto offset = parseOptions({"--hard-iron", "0.1,-0.05,2"});
    ASSERT_TRUE(std::holds_alternative<Options>(offset));
    EXPECT_EQ(std::get<Options>(offset).hardIron.x, 0.1);
    EXPECT_EQ(std::get<Options>(offset).hardIron.y, -0.05);
    EXPECT_EQ(std::get<Options>(offset).hardIron.z, 2);
    // The nine numbers fill the matrix row by row: the second lands in m[0][1], the fifth in
    // m[1][1] and the seventh in m[2][0]. A matrix must be symmetric to be accepted, so reading by
    // columns would give the same result.
    const auto iron =
        parseOptions({"--soft-iron", "1.1,0.05,-0.02,0.05,0.9,0,-0.02,0,1", "--tumble", "30"});
    ASSERT_TRUE(std::holds_alternative<Options>(iron));
    EXPECT_EQ(std::get<Options>(iron).softIron.m[0][1], 0.05);
    EXPECT_EQ(std::get<Options>(iron).softIron.m[2][0], -0.02);
    EXPECT_EQ(std::get<Options>(iron).softIron.m[1][1], 0.9);
    EXPECT_EQ(std::get<Options>(iron).tumble, 30);
    // --back-after is accepted here because --vanish-after comes with it; alone it is refused
    // below.
    const auto unplug = parseOptions({"--vanish-after", "10", "--back-after", "2.5"});
    ASSERT_TRUE(std::holds_alternative<Options>(unplug));
    EXPECT_EQ(std::get<Options>(unplug).vanishAfter, 10.0);
    EXPECT_EQ(std::get<Options>(unplug).backAfter, 2.5);
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseOptions({"--help"})));
    // A switch without a value, anywhere among the others.
    const auto unchanged = parseOptions({"--baud", "38400", "--no-mismatch", "--port", "2"});
    ASSERT_TRUE(std::holds_alternative<Options>(unchanged));
    EXPECT_FALSE(std::get<Options>(unchanged).mismatch);
    EXPECT_EQ(std::get<Options>(unchanged).port, 2);
}

TEST(Options, RefusesWhatMakesNoSense) {
    // Some lists fail only through a combination: split and merge shares of 0.6 each are fine
    // alone but add up to 1.2, more than the frames there are. The symmetric matrix
    // 1,2,0,2,1,0,0,0,1 fails because its upper left block has the determinant 1*1 - 2*2 = -3. A
    // hard-iron part of 2 passes above, 2.5 does not.
    const std::vector<std::vector<std::string>> cases = {
        {"--protocol", "21"},
        {"--port", "0"},
        {"--port", "x"},
        {"--address", "256"},
        {"--baud", "0"},
        {"--fps", "0"},
        {"--split", "1.5"},
        {"--hard-iron", "0.1,0.2"},
        {"--hard-iron", "0.1,0.2,0.3,0.4"},
        {"--hard-iron", "0.1,,0.3"},
        {"--hard-iron", "0.1,0.2,2.5"},
        {"--soft-iron", "1,0,0,0,1,0,0,0"},
        {"--soft-iron", "1,0,0,0,1,0,0,0,1,0"},
        {"--soft-iron", "1,0.2,0,0,1,0,0,0,1"}, // not symmetric
        {"--soft-iron", "1,0,0,0,-1,0,0,0,1"},  // not positive definite
        {"--soft-iron", "1,2,0,2,1,0,0,0,1"},   // nor this
        {"--soft-iron", "0,0,0,0,0,0,0,0,0"},
        {"--soft-iron", "5,0,0,0,1,0,0,0,1"},
        {"--tumble", "0"},
        {"--tumble", "x"},
        {"--noise", "-0.1"},
        {"--split", "0.6", "--merge", "0.6"},
        {"--port"},
        {"--colour", "red"},
        {"--protocol", "20", "--bad-checksum", "0.1"},
        {"--ports-folder", ""},
        {"--pause", "-1"},
        {"--pause", "5ms"},
        {"--pace", "line"},
        {"--vanish-after", "0"},
        {"--vanish-after", "2", "--back-after", "-1"},
        {"--back-after", "2"}, // nothing to come back from
        {"--replay", "run.raw", "--vanish-after", "2"},
    };
    for (const auto& args : cases) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parseOptions(args))) << args[0];
    }
}

} // namespace
} // namespace compass::sim
