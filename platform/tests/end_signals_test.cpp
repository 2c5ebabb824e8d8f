/*
 * Raises real signals in the test process and checks what EndSignals hands out, and which signal
 * actions stand while it lives and afterwards. Two helpers ask the system itself about the handler
 * and the descriptor, so the checks do not rest on the watch alone. Each raise comes after a watch
 * is set up, because the default action of these signals would end the test program.
 */
#include "platform/end_signals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>

namespace compass {
namespace {

bool handled(int signal) {
    // With no new action given, sigaction only reports the current one. The default action lacks
    // SA_SIGINFO and so counts as not handled.
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction != nullptr;
}

bool readable(const EndSignals& watch) {
    // A zero timeout makes poll answer at once, so a watch with nothing pending gives false
    // instead of blocking.
    pollfd fd{watch.descriptor(), POLLIN, 0};
    return ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

class EndSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalsTest, EverySignalIsTakenWhileTheRecorderKeepsCatching) {
    const int signal = GetParam();
    {
        const EndSignals watch(EndSignals::Afterwards::KeepCatching);
        ASSERT_TRUE(watch.watching());
        EXPECT_FALSE(watch.take());
        EXPECT_FALSE(readable(watch));
        ASSERT_EQ(::raise(signal), 0);
        // The same signal twice before any take must come out twice, not merged into one.
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(readable(watch));
        EXPECT_EQ(watch.take(), signal);
        EXPECT_EQ(watch.take(), signal);
        EXPECT_FALSE(watch.take());
        EXPECT_TRUE(handled(signal));
    }
    EXPECT_FALSE(handled(signal));
}

// A window's second signal must end it even while its loop is stuck.
TEST_P(EndSignalsTest, TheFirstSignalGivesAWindowTheDefaultActionsBack) {
    const int signal = GetParam();
    const EndSignals watch(EndSignals::Afterwards::DefaultAction);
    ASSERT_TRUE(watch.watching());
    for (const int each : {SIGTERM, SIGHUP, SIGINT}) {
        EXPECT_TRUE(handled(each)) << each;
    }
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(watch.take(), signal);
    for (const int each : {SIGTERM, SIGHUP, SIGINT}) {
        EXPECT_FALSE(handled(each)) << each;
    }
}

// Blocked by whoever started the program, they would never come.
TEST(EndSignals, SignalsBlockedBeforeAreLetThrough) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &set, nullptr), 0);
    const EndSignals watch(EndSignals::Afterwards::KeepCatching);
    // With a null set the call changes nothing and only reads the mask.
    sigset_t now;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &now), 0);
    EXPECT_FALSE(sigismember(&now, SIGHUP));
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_EQ(watch.take(), SIGHUP);
}

// substr(3) cuts off "SIG", which leaves TERM, HUP and INT as test names.
INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& entry) { return signalName(entry.param).substr(3); });

TEST(EndSignals, NamesTheSignal) {
    EXPECT_EQ(signalName(SIGTERM), "SIGTERM");
    EXPECT_EQ(signalName(SIGHUP), "SIGHUP");
    EXPECT_EQ(signalName(SIGINT), "SIGINT");
    EXPECT_EQ(signalName(SIGUSR1), "signal " + std::to_string(SIGUSR1));
}

} // namespace
} // namespace compass
