#include "logger/publish_queue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass::logger {
namespace {

// Hands over every waiting message and returns them, each under the next id.
std::vector<std::string> handOverAll(PublishQueue& queue, int& nextId) {
    std::vector<std::string> sent;
    while (queue.hasWaiting()) {
        sent.push_back(queue.next());
        queue.handedOver(nextId++);
    }
    return sent;
}

void expectBalanced(const PublishQueue& queue) {
    EXPECT_EQ(queue.accepted(), queue.published() + queue.dropped() + queue.held());
}

TEST(PublishQueue, FullQueueDropsTheOldestWaiting) {
    PublishQueue queue(3);
    for (const char* message : {"a", "b", "c", "d", "e"}) {
        queue.accept(message);
        expectBalanced(queue);
    }
    EXPECT_EQ(queue.held(), 3u);
    EXPECT_EQ(queue.dropped(), 2u);
    int id = 1;
    EXPECT_EQ(handOverAll(queue, id), (std::vector<std::string>{"c", "d", "e"}));
}

TEST(PublishQueue, MessagesInFlightCountTowardsTheBound) {
    PublishQueue queue(3);
    queue.accept("a");
    queue.accept("b");
    int id = 10;
    handOverAll(queue, id); // a = 10, b = 11
    queue.accept("c");
    queue.accept("d"); // drops c: a and b are in flight and stay
    EXPECT_EQ(queue.held(), 3u);
    EXPECT_EQ(queue.dropped(), 1u);
    EXPECT_EQ(queue.next(), "d");
    queue.handedOver(id++);
    queue.accept("e"); // everything held is in flight: e itself cannot wait
    EXPECT_EQ(queue.dropped(), 2u);
    EXPECT_FALSE(queue.hasWaiting());
    expectBalanced(queue);
}

TEST(PublishQueue, LostConnectionPutsUnconfirmedMessagesBackInOrder) {
    PublishQueue queue;
    for (const char* message : {"a", "b", "c", "d"}) {
        queue.accept(message);
    }
    queue.next();
    queue.handedOver(7); // a
    queue.handedOver(3); // b: ids need not grow
    queue.handedOver(9); // c
    queue.confirmed(3);
    queue.connectionLost();
    EXPECT_EQ(queue.inFlight(), 0u);
    int id = 1;
    EXPECT_EQ(handOverAll(queue, id), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(queue.published(), 1u);
    expectBalanced(queue);
}

TEST(PublishQueue, ConfirmationsCountOnceAndOnlyForHeldIds) {
    PublishQueue queue;
    queue.accept("a");
    queue.handedOver(1);
    queue.confirmed(1);
    queue.confirmed(1);
    queue.confirmed(42);
    EXPECT_EQ(queue.published(), 1u);
    expectBalanced(queue);
}

TEST(PublishQueue, EndDropsWhatIsHeld) {
    PublishQueue queue(10);
    for (int i = 0; i < 6; ++i) {
        queue.accept(std::to_string(i));
    }
    queue.handedOver(1);
    queue.handedOver(2);
    queue.confirmed(1);
    queue.dropAll();
    EXPECT_EQ(queue.held(), 0u);
    EXPECT_EQ(queue.published(), 1u);
    EXPECT_EQ(queue.dropped(), 5u);
    EXPECT_EQ(queue.published() + queue.dropped(), queue.accepted());
}

} // namespace
} // namespace compass::logger
