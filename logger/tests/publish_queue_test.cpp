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

// A bound of one message loses nothing while the client takes each message
// as it comes: the ones handed over wait for their acknowledgement outside it.
TEST(PublishQueue, OnlyWaitingMessagesCountTowardsTheBound) {
    PublishQueue queue(1);
    int id = 10;
    for (const char* message : {"a", "b", "c", "d"}) {
        queue.accept(message);
        handOverAll(queue, id);
    }
    EXPECT_EQ(queue.dropped(), 0u);
    EXPECT_EQ(queue.inFlight(), 4u);
    queue.accept("e");
    queue.accept("f"); // e waited and goes
    EXPECT_EQ(queue.dropped(), 1u);
    EXPECT_EQ(queue.next(), "f");
    // Back after a lost connection, the handed ones are the oldest: over the
    // bound they go first.
    queue.connectionLost();
    EXPECT_EQ(queue.waiting(), 1u);
    EXPECT_EQ(queue.next(), "f");
    EXPECT_EQ(queue.dropped(), 5u);
    expectBalanced(queue);
}

TEST(PublishQueue, TheByteBoundCountsEachMessageWithItsOverhead) {
    const std::size_t each = 100 + PublishQueue::kOverheadBytes;
    PublishQueue queue(1000, 3 * each);
    for (char c = 'a'; c <= 'e'; ++c) {
        queue.accept(std::string(100, c));
        expectBalanced(queue);
    }
    EXPECT_EQ(queue.waiting(), 3u);
    EXPECT_EQ(queue.waitingBytes(), 3 * each);
    EXPECT_EQ(queue.next(), std::string(100, 'c'));
    // One message larger than the whole bound is dropped itself.
    queue.accept(std::string(4 * each, 'x'));
    EXPECT_EQ(queue.waiting(), 3u);
    EXPECT_EQ(queue.dropped(), 3u);
    int id = 1;
    handOverAll(queue, id);
    EXPECT_EQ(queue.waitingBytes(), 0u);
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
